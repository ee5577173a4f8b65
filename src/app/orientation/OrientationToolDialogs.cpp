/*
 * Puts three orientation tool dialogs into the main window's registry, each under its class name
 * with a factory that builds it from the host services and a parent widget; the dialogs themselves
 * are made only when a factory is called.
 */
#include "OrientationToolDialogs.h"

#include "FrameRegistry.h"
#include "ImageToObjectForm.h"
#include "ImportOrientForm.h"
#include "MainServices.h"
#include "RotationForm.h"

void RegisterOrientationToolDialogs()
{
    RegisterDialog(QStringLiteral("TRotationForm"),
                   [](TMainServices& host, QWidget* parent) -> QDialog* { return new TRotationForm(host, parent); });
    RegisterDialog(QStringLiteral("TImageToObjectForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TImageToObjectForm(host, parent);
    });
    RegisterDialog(QStringLiteral("TImportOrientForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TImportOrientForm(host, parent);
    });
}
