#pragma once
// The one question before a file the user named is written over, and the save dialog that asks it
// about the name it will write.

#include <QFileDialog>
#include <QList>
#include <QString>

// "<name> already exists." and "Do you want to replace it?" on two lines.
QString ReplaceFileQuestion(const QString& target);
// Asks before a file the user named is written over; Return answers No. True when nothing lies under
// the name (or only a folder, which no writer replaces) or the user answered Yes.
bool ConfirmFileReplace(const QString& target);

// The extension a save dialog's entry gives the name typed: added to a name without one, or, when the
// command writes it whatever is typed (Forced), put in place of the extension typed.
struct EntryExtension {
    QString Suffix;
    bool Forced = false;
};

// Every save dialog of the program: Qt's own widgets (so that tests can answer it), which asks
// through ConfirmFileReplace about the name the command will write, the entry's extension added or
// put in place; No leaves the dialog open for another name. selectedFiles() then holds that name.
class TSaveFileDialog : public QFileDialog {
public:
    TSaveFileDialog(QWidget* parent, const QString& title, const QList<EntryExtension>& entries = {});

    void accept() override;
    // The default extension follows the entry chosen.
    void followEntry();

protected:
    // Whether the name about to be written may be; asks by default.
    virtual bool mayWrite(const QString& target);
    // The chosen entry's forced extension put in place of the one typed, shown in the name field.
    void forceEntry();

private:
    EntryExtension entry() const;

    QList<EntryExtension> entries_;
};
