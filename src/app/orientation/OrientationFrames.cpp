/*
 * Puts the resection frame and the intersection dialog into the main window's registry, each under
 * a name with a factory that builds it from the host services and a parent widget.
 */
#include "OrientationFrames.h"

#include "FrameRegistry.h"
#include "IntersectionForm.h"
#include "MainServices.h"
#include "ResectionFrame.h"

void RegisterOrientationFrames()
{
    RegisterFrame(QStringLiteral("FrameResect"),
                  [](TMainServices& host, QWidget* parent) -> TFrame* { return new TFrameResect(host, parent); });
    RegisterDialog(QStringLiteral("TIntersectForm"),
                   [](TMainServices& host, QWidget* parent) -> QDialog* { return new TIntersectForm(host, parent); });
}
