#pragma once
// The save dialog of commands whose file-type entries give the file its extension.

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QList>
#include <QString>

#include "StringUnit.h"

// The extension a save dialog's entry gives the name typed: added to a name without one, or, when the
// command writes it whatever is typed (Forced), put in place of the extension typed.
struct EntryExtension {
    QString Suffix;
    bool Forced = false;
};

// A save dialog whose default extension is that of the entry chosen when it is accepted; an entry
// that forces its extension puts it in place of the one typed.
class EntrySuffixDialog : public QFileDialog {
public:
    EntrySuffixDialog(QWidget* parent, const QString& title, const QList<EntryExtension>& entries)
        : QFileDialog(parent, title), entries_(entries)
    {
        if (!entries_.isEmpty())
            connect(this, &QFileDialog::filterSelected, this, [this] { followEntry(); });
    }
    void accept() override
    {
        if (!entries_.isEmpty()) {
            followEntry();
            forceEntry();
        }
        QFileDialog::accept();
    }
    void followEntry() { setDefaultSuffix(entry().Suffix); }

protected:
    // Mends a file replaced unasked: the overwrite question is about the name written, not the one typed.
    void forceEntry()
    {
        const EntryExtension chosen = entry();
        const QStringList files = selectedFiles();
        // A folder typed is opened by the dialog.
        if (!chosen.Forced || chosen.Suffix.isEmpty() || files.isEmpty() || QFileInfo(files.first()).isDir())
            return;
        QString written;
        ForceExtension(files.first(), QLatin1Char('.') + chosen.Suffix, true, written);
        if (written == files.first())
            return;
        // Clears a file chosen in the list and shows the new name; the name field keeps its text
        // while it has the focus, so it is set there too.
        selectFile(written);
        if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(written).fileName());
    }

private:
    EntryExtension entry() const { return entries_.value(nameFilters().indexOf(selectedNameFilter())); }

    QList<EntryExtension> entries_;
};
