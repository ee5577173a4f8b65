/*
 * Adds the object editors and their tools to the main window's dialog registry by name; each
 * factory makes a new form for the given parent. The properties and filter factories connect to
 * the form's finished signal to mark the project and refresh the trees and views. The properties
 * factory also sets the two hooks through which its object points page checks for registered
 * dialogs and runs them modally.
 */
#include "ObjectDialogs.h"

#include "ConvertTrianglesForm.h"
#include "FilterPointsForm.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "ObjectCoordinatesPage.h"
#include "ObjectPropertiesForm.h"
#include "PointAttributeForm.h"
#include "PointEditForm.h"
#include "PointRasterForm.h"
#include "ProgramState.h"
#include "SelectionForm.h"
#include "StyleForm.h"
#include "TransformPointsForm.h"

void RegisterObjectDialogs()
{
    RegisterDialog(QStringLiteral("TObjectPropertiesForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        auto* form = new TObjectPropertiesForm(parent);
        // The object points page opens the raster and transform dialogs by their registered names.
        ObjectPageDialogs().Available = [](const QString& name) { return IsRegistered(name); };
        // Gives 0 when the name is not registered or the factory returns null, otherwise
        // RunModal's result. prepare, if set, configures the dialog before it runs, and the
        // unique_ptr deletes the dialog when the lambda returns.
        ObjectPageDialogs().Run = [&host](const QString& name, QWidget* owner, const std::function<void(QDialog&)>& prepare) {
            const DialogFactory* factory = FindDialogFactory(name);
            if (!factory)
                return 0;
            std::unique_ptr<QDialog> dialog((*factory)(host, owner));
            if (!dialog)
                return 0;
            if (prepare)
                prepare(*dialog);
            return RunModal(*dialog);
        };
        // Objects may have been made, renamed or deleted also when the dialog is closed.
        QObject::connect(form, &QDialog::finished, form, [&host](int result) {
            // Any close refreshes the object tree and views; only Accepted marks the project
            // modified.
            if (result == QDialog::Accepted)
                MarkProjectModifiedFlag();
            host.UpdateObjectTree();
            host.RefreshViews();
        });
        return form;
    });
    RegisterDialog(QStringLiteral("TFilterPointsForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        auto* form = new TFilterPointsForm(parent);
        // The dialog ends with OK once it changed the project: nothing may show deleted records.
        QObject::connect(form, &QDialog::finished, form, [&host](int result) {
            // A cancelled filter leaves everything as it was: no mark and no refresh.
            if (result != QDialog::Accepted)
                return;
            MarkProjectModifiedFlag();
            host.UpdateProjectTree();
            host.RefreshViews();
        });
        return form;
    });
    RegisterDialog(QStringLiteral("TSelectForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TSelectForm(parent); });
    RegisterDialog(QStringLiteral("TEdit3DPointForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TEdit3DPointForm(parent); });
    RegisterDialog(QStringLiteral("TPointAttributeForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TPointAttributeForm(parent); });
    RegisterDialog(QStringLiteral("TGraphStyleForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TGraphStyleForm(parent); });
    RegisterDialog(QStringLiteral("TPointRasterForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TPointRasterForm(parent); });
    // The tool name of the object page makes the same form class as the transform command below.
    RegisterDialog(QStringLiteral("TTransformPointsForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TTransCoordForm(parent); });
    // The main window's transform command: no point list, every point of the current object.
    RegisterDialog(QStringLiteral("TTransCoordForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TTransCoordForm(parent); });
    RegisterDialog(QStringLiteral("TConvertTrianglesForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TConvertTrianglesForm(parent); });
}
