/*
 * Registers factories by name for the camera and image dialogs. Each factory builds or fetches its
 * dialog and, where there is a result to apply, connects the finished signal to code that adds the
 * chosen files, marks the project modified and refreshes the host's views. The connections use the
 * form as their context, so they end with it. The editor's factory returns one shared form, and
 * the camera table gets no result handling.
 */
#include "CameraDialogs.h"

#include "BrowserForm.h"
#include "CameraBrowserForm.h"
#include "CameraBrowserRules.h"
#include "CameraNewForm.h"
#include "CameraTable.h"
#include "EditCameraForm.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "ProjectForm.h"

void RegisterCameraDialogs()
{
    RegisterDialog(QStringLiteral("TCameraNewForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        auto* form = new TCameraNewForm(parent);
        // Views are refreshed on any result, but the project is marked modified only on Accepted.
        QObject::connect(form, &QDialog::finished, form, [&host](int result) {
            if (result == QDialog::Accepted)
                MarkProjectModifiedFlag();
            host.RefreshViews();
        });
        return form;
    });
    // The camera manager's editor, shared so that the page last chosen carries over. The camera
    // parameter command edits the current camera; its callers mark what OK changed.
    RegisterDialog(
        QStringLiteral("TEditCameraForm"),
        [](TMainServices&, QWidget*) -> QDialog* {
            TEditCameraForm& form = EditCameraForm();
            // Set on each request because the same form is returned every time.
            form.FollowCurrentCamera = true;
            return &form;
        },
        true);
    RegisterDialog(QStringLiteral("TCameraBrowserForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        auto* form = new TCameraBrowserForm(parent);
        // Unlike the new-camera dialog, a cancel here neither adds files nor refreshes the views.
        QObject::connect(form, &QDialog::finished, form, [&host, form](int result) {
            if (result == QDialog::Accepted) {
                AddCameraFilesToProject(form->SelectedFiles);
                MarkProjectModifiedFlag();
                host.RefreshViews();
            }
        });
        return form;
    });
    RegisterDialog(QStringLiteral("TBrowserForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        auto* form = new TBrowserForm(parent);
        QObject::connect(form, &QDialog::finished, form, [&host, form](int result) {
            // Two results accept, mrOK and mrAll; whether it was mrAll is passed to
            // AddBrowserImages as its flag.
            if (result != mrOK && result != mrAll)
                return;
            AddBrowserImages(form->SelectedFiles(), result == mrAll);
            MarkProjectModifiedFlag();
            host.RefreshViews();
        });
        return form;
    });
    RegisterDialog(QStringLiteral("TProjectForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        auto* form = new TProjectForm(parent);
        // Any result refreshes the views, and the project is never marked modified here.
        QObject::connect(form, &QDialog::finished, form, [&host](int) { host.RefreshViews(); });
        return form;
    });
    RegisterDialog(QStringLiteral("TCameraTableForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TCameraTableForm(parent); });
}
