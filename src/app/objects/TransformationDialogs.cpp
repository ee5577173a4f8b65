/*
 * Registers the transformation dialog's factory. Each new form starts in mode 0, with the object
 * that is current when the form is created as its source.
 */
#include "TransformationDialogs.h"

#include "3DtransForm.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "ProgramState.h"

void RegisterTransformationDialogs()
{
    RegisterDialog(QStringLiteral("TPhoto3DtransForm1"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        auto* form = new TPhoto3DtransForm1(&host, parent);
        form->TransformMode = 0;
        form->SourceObject = CurrentObject;
        return form;
    });
}
