/*
 * Registers one widget factory for the point selection panel under the tree, and three frame
 * factories under the names the main window later looks up: FrameHelp, FrameCoord1 and
 * FrameZoomImages. Each factory builds its widget from the host and parent it is given.
 */
#include "PanelFrames.h"

#include "FrameRegistry.h"
#include "TFrameMouseCoordinates.h"
#include "TFramePointSelect.h"
#include "TFrameQuickHelp.h"
#include "TFrameZoomImages.h"

void RegisterPanelFrames()
{
    RegisterTreePanel([](TMainServices& host, QWidget* parent) -> QWidget* {
        return new TFramePointSelect(host, parent);
    });
    RegisterFrame(QStringLiteral("FrameHelp"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TFrameHelp(host, parent); });
    RegisterFrame(QStringLiteral("FrameCoord1"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TFrameCoord1(host, parent); });
    RegisterFrame(QStringLiteral("FrameZoomImages"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TFrameZoomImages(host, parent); });
}
