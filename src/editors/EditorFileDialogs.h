#pragma once
// Open and save dialogs of the editors, run through RunModal so that tests can answer them.
#include <QList>
#include <QString>
#include <QStringList>

#include "SaveFileDialog.h"

class QFileSystemModel;
class QTreeView;
class QWidget;

struct TFileChoice {
    QString File;         // empty when cancelled
    int FilterIndex = 0;  // 1-based entry of the chosen file type
};

// The title names the dialog; initialFolder and initialFile preset it; filterIndex preselects an entry.
TFileChoice ChooseOpenFile(QWidget* parent, const QString& title, const QStringList& filters,
                           const QString& initialFolder, const QString& initialFile = {}, int filterIndex = 1);
// Asks before overwriting the file it returns, the entry's extension added or put in place; the
// folder must exist.
TFileChoice ChooseSaveFile(QWidget* parent, const QString& title, const QStringList& filters,
                           const QString& initialFile, int filterIndex, const QString& defaultSuffix,
                           const QList<EntryExtension>& entries = {});

// The folder tree of the browsers: folders only, from the root, one column; folders is set to its
// model. The tree scrolls to its current folder once the model has listed it.
QTreeView* CreateFolderTree(QWidget* parent, QFileSystemModel*& folders);
