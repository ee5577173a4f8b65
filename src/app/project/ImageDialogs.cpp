/*
 * Registers the image dialogs' factories by name. The properties and image-list factories connect
 * to the new form's finished signal, so every close refreshes the trees and views whatever the
 * result.
 */
#include "ImageDialogs.h"

#include "AssignmentForm.h"
#include "FrameRegistry.h"
#include "ImagePointEditForm.h"
#include "ImagePropertiesForm.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "ProgramState.h"

void RegisterImageDialogs()
{
    // One instance for the run: every caller, frames included, finds the page and settings left last.
    RegisterDialog(QStringLiteral("TImagePropertiesForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        auto* form = new TImagePropertiesForm(parent);
        // The form is the connection's context, so the handler goes away with the form. Only OK
        // with an open project marks the project modified; the image tree and views are refreshed
        // on any result.
        QObject::connect(form, &QDialog::finished, form, [&host](int result) {
            if (result == mrOK && CurrentProject)
                CurrentProject->Modified = true;
            host.UpdateImageTree();
            host.RefreshViews();
        });
        return form;
    }, true);
    // No finished handler here: closing this editor neither marks the project nor refreshes
    // anything.
    RegisterDialog(QStringLiteral("TEdit2DpointForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TEdit2DpointForm(parent); });
    RegisterDialog(QStringLiteral("TImageListForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        auto* form = new TImageListForm(parent);
        QObject::connect(form, &QDialog::finished, form, [&host](int) {
            host.UpdateProjectTree();
            host.RefreshViews();
        });
        return form;
    });
}
