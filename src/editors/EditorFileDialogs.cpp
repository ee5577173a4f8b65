/*
 * Runs the editors' open and save file dialogs and builds their folder tree. ChooseOpenFile and
 * ChooseSaveFile preset a dialog, then both pass it to run. run sets the filters and preselection,
 * runs it through RunModal and packs the chosen file and filter into a TFileChoice.
 * CreateFolderTree builds a folders-only file-system model and a single-column tree view over it.
 */
#include "EditorFileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTreeView>

#include "ModalRun.h"
#include "SaveFileDialog.h"

namespace {
TFileChoice run(QFileDialog& dialog, const QStringList& filters, int filterIndex)
{
    // The Qt-drawn dialog is used rather than the platform's native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    // filterIndex is 1-based; 0 or a value past the last filter keeps the dialog's own
    // preselection.
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(filterIndex - 1));
    // Only the save dialog has followEntry, so it is reached through a cast; open dialogs skip it.
    if (auto* saving = dynamic_cast<TSaveFileDialog*>(&dialog))
        saving->followEntry();
    TFileChoice choice;
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return choice;
    choice.File = dialog.selectedFiles().first();
    // Converts back to 1-based: the second filter gives 2, and a filter not in the list gives 0.
    choice.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return choice;
}
}  // namespace

TFileChoice ChooseOpenFile(QWidget* parent, const QString& title, const QStringList& filters,
                           const QString& initialFolder, const QString& initialFile, int filterIndex)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    // Only an existing file can be picked.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!initialFolder.isEmpty())
        dialog.setDirectory(initialFolder);
    if (!initialFile.isEmpty())
        dialog.selectFile(initialFile);
    return run(dialog, filters, filterIndex);
}

TFileChoice ChooseSaveFile(QWidget* parent, const QString& title, const QStringList& filters,
                           const QString& initialFile, int filterIndex, const QString& defaultSuffix,
                           const QList<EntryExtension>& entries)
{
    TSaveFileDialog dialog(parent, title, entries);
    dialog.setDefaultSuffix(defaultSuffix);
    if (!initialFile.isEmpty()) {
        const QFileInfo info(initialFile);
        // A folder that does not exist is not set, but the file name is still preselected.
        if (info.dir().exists())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    return run(dialog, filters, filterIndex);
}

QTreeView* CreateFolderTree(QWidget* parent, QFileSystemModel*& folders)
{
    folders = new QFileSystemModel(parent);
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders->setRootPath(QDir::rootPath());
    auto* tree = new QTreeView(parent);
    tree->setModel(folders);
    // Column 0 holds the folder name; the size, type and date columns are hidden.
    for (int c = 1; c < folders->columnCount(); ++c)
        tree->hideColumn(c);
    tree->setHeaderHidden(true);
    // The model lists folders in the background.
    QObject::connect(folders, &QFileSystemModel::directoryLoaded, tree, [tree] {
        if (tree->currentIndex().isValid())
            tree->scrollTo(tree->currentIndex());
    });
    return tree;
}
