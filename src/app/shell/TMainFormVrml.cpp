// File > Export > VRML and Graphics > VRML viewer: the scene written by the VRML writer.
#include "TMainForm.h"

#include "MessageForms.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "UiHelpers.h"
#include "VrmlExport.h"

#include <QFileInfo>

namespace {

const QString vrmlHelpKeyword = QStringLiteral("Projekt_Exportieren_VRML");

}  // namespace

void TMainForm::ExportVRML1Click()
{
    if (!CurrentProject)
        return;
    const QStringList filters{QStringLiteral("VRML (*.wrl)"), QStringLiteral("All files (*.*)")};
    QString chosen;
    int index = 1;
    if (!ChooseDataFile(true, QStringLiteral("Save file"), filters, 1, QString(), chosen, index, QString(),
                        {{QStringLiteral("wrl"), true}, {}}))
        return;
    // Only the VRML entry writes; "All files" writes nothing.
    if (index != 1)
        return;
    QString file;
    ForceExtension(chosen, QStringLiteral(".wrl"), true, file);
    TVrmlCounts counts;
    ShowWaitMessage(QStringLiteral("Process running: \rVRML export"));
    const int status = WriteVrmlFile(file, &ProjectObjects, counts, this, [this] { return WaitAborted(); });
    HideWaitMessage();
    // An abort keeps the earlier file and needs no message.
    if (status == VrmlCancelled)
        return;
    if (status != 0) {
        ShowMessageBoxHelp(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" writing file"),
                           MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}), vrmlHelpKeyword);
        return;
    }
    ShowMessageBoxHelp(QString::number(counts.Points) + QStringLiteral(" Points\n") + QString::number(counts.Polygons) +
                           QStringLiteral(" Polygons\n") + QString::number(counts.Textures) +
                           QStringLiteral(" Textures\n") + QString::number(counts.Rays) +
                           QStringLiteral(" Image rays\n created as VRML"),
                       MessageKind::Information, ButtonSet({MessageButton::OK, MessageButton::Help}), vrmlHelpKeyword);
}

void TMainForm::GrafikVRMLViewer1Click()
{
    if (!CurrentProject)
        return;
    // Unsaved, the bare name wrote the scene into whatever folder was current: another project's, or unwritable.
    // A read-only project folder (an installed example) refused the scene, and the viewer never came up.
    const QString own = CurrentProject->Directory;
    const QString folder = own.isEmpty() || !QFileInfo(own).isWritable() ? UserDataFolder() : own;
    ApplicationSettings.VrmlFile = folder + QStringLiteral("$$Tevo$$.wrl");
    const QString file = ApplicationSettings.VrmlFile;
    TVrmlCounts counts;
    // A failed write is said: otherwise the viewer silently does not come up.
    if (const int status = WriteVrmlFile(file, &ProjectObjects, counts, this)) {
        ShowMessageBox(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" writing file"),
                       MessageKind::Error, ButtonSet({MessageButton::OK}));
        return;
    }
    const QString& viewer =
        ApplicationSettings.VrmlViewer.isEmpty() ? ApplicationSettings.Browser : ApplicationSettings.VrmlViewer;
    if (!StartProgramCommand(viewer, {QFileInfo(file).absoluteFilePath()}))
        ShowMessageBox(QStringLiteral("The VRML viewer ") + viewer + QStringLiteral(" could not be started."),
                       MessageKind::Error, ButtonSet({MessageButton::OK}));
}
