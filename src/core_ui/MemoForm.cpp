/*
 * A dialog that loads a protocol text file, decodes it and shows it in an editable fixed-pitch
 * memo whose lines can be counted, sorted and saved. ShowTextFile reads and decodes the file,
 * fills the memo through SetLines and runs the dialog modally. showEvent then counts the lines for
 * the label. Sorting and saving go through Lines, which reads the memo as edited. Lines and
 * SetLines share one rule: every line in the memo ends with a line break.
 */
#include "MemoForm.h"
#include "EditText.h"
#include "FrameParts.h"

#include "MessageForms.h"
#include "ModalRun.h"
#include "OutputFile.h"
#include "SaveFileDialog.h"
#include "Services.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>

namespace {
// Characters 0x80..0x9F of Windows-1252; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// UTF-8 when the bytes are valid UTF-8 (a BOM skipped), otherwise Windows-1252.
QString decodeText(const QByteArray& bytes)
{
    // A stateless decoder takes the whole array in one call, and hasError then reports any invalid
    // sequence; that result chooses the fallback below.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    // The fallback maps each byte to exactly one character, so the text gets the byte count. For
    // example, byte 0x93 takes entry 0x13 of the table, and byte 0xE9 becomes U+00E9.
    text.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = (byte >= 0x80 && byte < 0xA0) ? QChar(kCp1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

// Gives ShowReadError a number for a failed open: 3 when the file's directory is missing, 5 for a
// permissions error, and otherwise 0, which the caller replaces with 100.
int openErrorNumber(const QString& fileName, QFileDevice::FileError error)
{
    const QFileInfo info(fileName);
    if (!info.absoluteDir().exists())
        return 3;
    if (error == QFileDevice::PermissionsError)
        return 5;
    return 0;
}
}  // namespace

TMemoForm::TMemoForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Output"));
    resize(810, 483);

    Memo1 = new QPlainTextEdit(this);
    QFont font(QStringLiteral("Courier New"), 8);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    Memo1->setFont(font);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(38);
    // This text is replaced at every real show by showEvent.
    Label1 = new QLabel(QStringLiteral("0 Zeilen"), Panel1);
    BitBtn2 = new QPushButton(QStringLiteral("a - Z"), Panel1);
    BitBtn3 = new QPushButton(QStringLiteral("Z - a"), Panel1);
    BitBtn4 = new QPushButton(QStringLiteral("Save"), Panel1);
    BitBtn1 = new QPushButton(QStringLiteral("Close"), Panel1);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { SortLines(true); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { SortLines(false); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);

    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(8, 4, 8, 4);
    panelLayout->addWidget(Label1);
    panelLayout->addStretch();
    panelLayout->addWidget(BitBtn2);
    panelLayout->addWidget(BitBtn3);
    panelLayout->addWidget(BitBtn4);
    panelLayout->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo1, 1);
    layout->addWidget(Panel1);

    SaveDialog1 = new TSaveFileDialog(this, QStringLiteral("Save file"));
    SaveDialog1->setDefaultSuffix(QStringLiteral("txt"));
    SaveDialog1->setNameFilter(QStringLiteral("*.txt"));
}

TMemoForm::~TMemoForm() = default;

void TMemoForm::ShowTextFile(const QString& file)
{
    const QFileInfo info(file);
    // isFile is false both for a missing path and for a directory, so neither opens the window.
    if (!info.isFile()) {
        // The output window stays shut; the note tells why the button did nothing.
        Services().ShowStatusNote(QStringLiteral("No protocol yet: ") + info.fileName());
        return;
    }
    // The last write of the file failed: what it holds is an earlier run's protocol.
    const QString failure = LastOutputFailure(file);
    if (!failure.isEmpty()) {
        ShowMessageBox(QStringLiteral("The protocol of the last calculation was not written:\r%1\rThe file %2 holds "
                                      "an earlier one and is not shown.")
                           .arg(failure, file),
                       MessageKind::Error, ButtonSet({MessageButton::OK}), 0);
        return;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        const int status = openErrorNumber(file, in.error());
        ShowReadError(status ? status : 100, file);
        return;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        ShowMessageBox(QStringLiteral("Error 100 reading file\r%1").arg(file), MessageKind::Error,
                       ButtonSet({MessageButton::OK}), 0);
        return;
    }
    Services().ShowStatusNote(QString());  // an earlier "No protocol yet" no longer holds
    setWindowTitle(file);
    // The memo is filled before RunModal, so the count in showEvent sees the new lines.
    SetLines(SplitTextLines(decodeText(bytes)));
    // The save dialog then starts in the protocol's own folder.
    SaveDialog1->setDirectory(info.absolutePath());
    RunModal(*this);
}

QStringList TMemoForm::Lines() const
{
    QStringList lines = EditText(*Memo1).split(QLatin1Char('\n'));
    // The memo ends every line with a break; the empty piece after the last one is no line.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TMemoForm::SetLines(const QStringList& lines)
{
    // An empty list leaves the memo empty instead of holding a lone break. Otherwise a and b
    // become "a\nb\n", which Lines reads back unchanged.
    Memo1->setPlainText(lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TMemoForm::SortLines(bool ascending)
{
    QStringList lines = Lines();
    // QString orders by UTF-16 code, so capitals come before small letters and a prefix comes first.
    if (ascending)
        std::sort(lines.begin(), lines.end());
    else
        std::sort(lines.begin(), lines.end(), std::greater<QString>());
    SetLines(lines);
}

int TMemoForm::SaveLines(const QString& fileName, QString* message) const
{
    QByteArray bytes;
    for (const QString& line : Lines()) {
        // Each line is written as UTF-8 followed by CR LF, whatever breaks the decoded file had.
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return WriteOutputFile(fileName, bytes, message);
}

void TMemoForm::showEvent(QShowEvent* event)
{
    // Minimising or restoring does not recount the lines.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // The count comes from Lines, so edits made since the last show are included.
    Label1->setText(QString::number(Lines().size()) + QStringLiteral(" Rows"));
    QDialog::showEvent(event);
}

void TMemoForm::BitBtn4Click()
{
    if (RunModal(*SaveDialog1) != QDialog::Accepted)
        return;
    // value(0) yields an empty name when nothing was selected, and then nothing is written.
    const QString fileName = SaveDialog1->selectedFiles().value(0);
    if (fileName.isEmpty())
        return;
    QString reason;
    const int status = SaveLines(fileName, &reason);
    // The reason goes on a line of its own only when WriteOutputFile gave one. For example, status
    // 5 without a reason shows "Error 5 writing file" and the name.
    if (status != 0)
        ShowMessageBox(QStringLiteral("Error %1 writing file\r%2%3")
                           .arg(status)
                           .arg(fileName, reason.isEmpty() ? QString() : QStringLiteral("\r") + reason),
                       MessageKind::Error, ButtonSet({MessageButton::OK}), 0);
}
