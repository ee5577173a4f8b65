#include "SaveFileDialog.h"

#include <QFileInfo>
#include <QLineEdit>

#include "MessageForms.h"
#include "StringUnit.h"

QString ReplaceFileQuestion(const QString& target)
{
    return QFileInfo(target).fileName() + QStringLiteral(" already exists.") + QLatin1Char('\n') +
           QStringLiteral("Do you want to replace it?");
}

bool ConfirmFileReplace(const QString& target)
{
    const QFileInfo info(target);
    if (target.isEmpty() || !info.exists() || info.isDir())
        return true;
    return ShowMessageBox(ReplaceFileQuestion(target), MessageKind::Warning,
                          ButtonSet({MessageButton::Yes, MessageButton::No}),
                          ReturnAnswer(QuestionYes::ReplacesOtherData)) == mrYes;
}

TSaveFileDialog::TSaveFileDialog(QWidget* parent, const QString& title, const QList<EntryExtension>& entries)
    : QFileDialog(parent, title), entries_(entries)
{
    setObjectName(QStringLiteral("SaveDialog1"));
    setOption(QFileDialog::DontUseNativeDialog);
    // The program's own question asks below, about the name written: Qt's asked about the name typed.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    if (!entries_.isEmpty())
        connect(this, &QFileDialog::filterSelected, this, [this] { followEntry(); });
}

void TSaveFileDialog::accept()
{
    if (!entries_.isEmpty()) {
        followEntry();
        forceEntry();
    }
    const QStringList files = selectedFiles();
    // A folder typed is opened by the dialog; an empty name is the dialog's to refuse.
    if (!files.isEmpty() && !QFileInfo(files.first()).isDir() && !mayWrite(files.first()))
        return;
    QFileDialog::accept();
}

void TSaveFileDialog::followEntry()
{
    if (!entries_.isEmpty())
        setDefaultSuffix(entry().Suffix);
}

bool TSaveFileDialog::mayWrite(const QString& target)
{
    return ConfirmFileReplace(target);
}

void TSaveFileDialog::forceEntry()
{
    const EntryExtension chosen = entry();
    const QStringList files = selectedFiles();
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

EntryExtension TSaveFileDialog::entry() const
{
    return entries_.value(nameFilters().indexOf(selectedNameFilter()));
}
