/*
 * Fills the main window's frame and dialog registry with one factory per stereo model tool; each
 * factory builds a new widget under the given parent, and only the frame and the absolute
 * orientation dialog receive the host services.
 */
#include "ModelFrames.h"

#include "AbsoluteOrientationForm.h"
#include "FrameRegistry.h"
#include "FrameRelOri.h"
#include "MainServices.h"
#include "ModelPropertiesForm.h"

void RegisterModelFrames()
{
    RegisterFrame(QStringLiteral("FrameRelOri"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TFrameRelOri(host, parent); });
    // The host argument goes unused here: the properties dialog is built from its parent alone.
    RegisterDialog(QStringLiteral("TModelPropertiesForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TModelPropertiesForm(parent); });
    RegisterDialog(QStringLiteral("TAbsoluteOrientationForm"),
                   [](TMainServices& host, QWidget* parent) -> QDialog* {
                       return new TAbsoluteOrientationForm(parent, &host);
                   });
}
