/*
 * Registers five information frames with the frame registry under their slot names, each through a
 * factory lambda that builds the frame for a host and parent widget, and then adds the graphics
 * frame through its own registration. It also redraws the overlay of every project image that has
 * an image window.
 */
#include "InfoFrames.h"

#include "ChildForm.h"
#include "ContrastFrame.h"
#include "CoordinatesTableFrame.h"
#include "Frame3DGraphics.h"
#include "FrameRegistry.h"
#include "ImageInfoFrame.h"
#include "ImageRecord.h"
#include "ObjectInfoFrame.h"
#include "ProgramState.h"
#include "ResidualFrame.h"

void RegisterInfoFrames()
{
    RegisterFrame(QStringLiteral("FramePoints"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TFramePoints(host, parent); });
    RegisterFrame(QStringLiteral("FrameImageInfo"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TFrameImageInfo(host, parent); });
    RegisterFrame(QStringLiteral("FrameObjectInfo"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TFrameObjectInfo(host, parent); });
    RegisterFrame(QStringLiteral("FrameContrast"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TFrameContrast(host, parent); });
    RegisterFrame(QStringLiteral("FrameResiduals"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TFrameResiduals(host, parent); });
    RegisterGraphicsFrame();
}

void RedrawAllImageWindows()
{
    // An index without a record, or a record whose window is not a TChildForm1, is skipped. Every
    // redraw gets false.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (const TImageRecord* image = ProjectImages.Object(i))
            if (auto* window = dynamic_cast<TChildForm1*>(image->Window))
                window->RedrawImageWindow(false);
}
