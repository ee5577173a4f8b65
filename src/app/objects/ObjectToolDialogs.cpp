/*
 * Registers two dialog factories by name, so the main window can create the object calculation
 * form or the bundle adjustment input form when asked, each given the host services and its
 * parent.
 */
#include "ObjectToolDialogs.h"

#include "AxOriInputForm.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "ObjectCalculationForm.h"

void RegisterObjectToolDialogs()
{
    RegisterDialog(QStringLiteral("TObjectCalculationForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TObjectCalculationForm(&host, parent);
    });
    RegisterDialog(QStringLiteral("TAxOriInputForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TAxOriInputForm(&host, parent);
    });
}
