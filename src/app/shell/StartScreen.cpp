/*
 * Builds four small dialogs that are kept for the whole run. The first is a frameless start screen
 * that closes itself after a single-shot timer or at the first click. The second is a hint message
 * that stores its "Don't show again" state in a flag list. The third is a number-list dialog that
 * parses its entry into Numbers. The fourth is a password prompt checked against the settings.
 * Each accessor hands out one instance from a function-local static struct of unique_ptrs through
 * KeptForm, and ResetStartScreenForms destroys all four.
 */
#include "StartScreen.h"
#include "FrameParts.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "MessageForms.h"
#include "ModalRun.h"
#include "UiHelpers.h"
#include "PointConversions.h"
#include "Settings.h"
#include "StringUnit.h"
#include "UiHelperRules.h"
#include "UpdateCheck.h"
#include "UserSettings.h"

#include <memory>

// Example: for an empty list and hint 3, the list grows to 4 entries and entry 3 takes the state.
// For a list of 2 entries and hint 5, nothing is stored. A negative number, or one of 256 or more,
// is always ignored.
void StoreHintFlag(std::vector<bool>& flags, int hintNumber, bool dontShowAgain)
{
    // Only a number that can be stored sizes the list: a huge one would allocate for nothing.
    if (flags.empty() && hintNumber >= 0 && hintNumber < 256)
        flags.resize(static_cast<size_t>(hintNumber) + 1);
    // This bound also covers a non-empty list that is shorter than the number, because only an
    // empty list is ever resized.
    if (hintNumber >= 0 && hintNumber < 256 && static_cast<size_t>(hintNumber) < flags.size())
        flags[static_cast<size_t>(hintNumber)] = dontShowAgain;
}

// ---- Start screen ------------------------------------------------------------------------------

THelloForm::THelloForm(QWidget* parent) : QDialog(parent)
{
    // The start screen has no title bar and stays above the main window, so the only ways out are
    // a click, the timer or close().
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    // With zero outer margins the boxed frame fills the whole fixed-size dialog.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(1);
    Panel1 = frame;
    outer->addWidget(Panel1);
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(12, 12, 12, 12);

    Image1 = new QLabel(Panel1);
    Image1->setFixedSize(305, 300);
    Image1->setAlignment(Qt::AlignCenter);
    const QString picture = LocateResourceFile(QStringLiteral("TevoHello.jpg"));
    // The picture is scaled into the 305 by 300 label with its aspect ratio kept, so it is never
    // stretched.
    if (QPixmap pixmap(picture); !pixmap.isNull())
        Image1->setPixmap(pixmap.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        Image1->hide();  // no empty square where the picture is missing
    layout->addWidget(Image1, 0, Qt::AlignHCenter);
    layout->addStretch(1);  // the texts stand at the bottom

    Label3 = new QLabel(QStringLiteral("Tevo"), Panel1);
    QFont big = Label3->font();
    big.setPointSize(28);
    big.setBold(true);
    Label3->setFont(big);
    Label2 = new QLabel(QStringLiteral("Photogrammetric Calculation System"), Panel1);
    Label6 = new QLabel(QStringLiteral("This program may be used for teaching and study. It comes without any warranty, "
                                       "neither for the program nor for the results computed with it."),
                        Panel1);
    Label6->setWordWrap(true);
    int major = 0;
    int minor = 0;
    QString version;
    // Only the version text from this call is shown.
    GetFileVersionText(QString(), major, minor, version);
    Label7 = new QLabel(QStringLiteral("Version: ") + version, Panel1);
    Panel2 = new QLabel(QStringLiteral("Check for updates"), Panel1);
    Panel2->setCursor(Qt::PointingHandCursor);
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setAlignment(Qt::AlignCenter);
    // Each of these labels is centred and stacked below the stretch, in this order.
    for (QLabel* label : {Label3, Label2, Label6, Label7, Panel2}) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        layout->addWidget(label);
    }

    setFixedSize(StartScreenWidth, StartScreenHeight);

    // The dialog and each of its visible parts get this filter, so a mouse press anywhere reaches
    // eventFilter and is never swallowed by a child label first.
    for (QObject* clickable : std::initializer_list<QObject*>{this, Panel1, Image1, Label3, Label2, Label6, Label7, Panel2})
        clickable->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setInterval(StartScreenDelay);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // The countdown starts at construction. ShowStartScreen restarts it, so the delay counts from
    // the moment the screen is shown.
    Timer1->stop();
    Timer1->start();
}

THelloForm::~THelloForm() = default;

void THelloForm::ShowStartScreen(QWidget* mainWindow)
{
    // This centres the screen on the window. Example: a window centre of (800,500) and a rect
    // centre of (212,275) put the top-left corner at (588,225). Without a window, the screen stays
    // where it was.
    if (mainWindow)
        move(mainWindow->geometry().center() - rect().center());
    Timer1->stop();
    Timer1->start();
    show();
    raise();
}

int THelloForm::ShowAbout()
{
    // The timer is stopped first so the modal about box is not closed after the delay; only a
    // click ends it.
    Timer1->stop();
    return RunModal(*this);
}

void THelloForm::FormClick()
{
    // done(mrOK) ends a modal run with OK and also hides the non-modal start screen.
    done(mrOK);
}

void THelloForm::Timer1Timer()
{
    // close() reaches closeEvent, which stops the timer again.
    close();
}

void THelloForm::Panel2Click()
{
    // The update dialog lives on the stack and is freed when RunModal returns.
    TCheckVersionForm updates(this);
    updates.setObjectName(QStringLiteral("TCheckVersionForm"));
    RunModal(updates);
}

void THelloForm::done(int result)
{
    // A pending timeout is stopped so it cannot close the form again after it was already ended by
    // a click.
    Timer1->stop();
    QDialog::done(result);
}

bool THelloForm::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the update panel opens the update dialog and leaves the screen open. A press
    // anywhere else ends the screen with OK. Returning true keeps the press from reaching the
    // widget.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Panel2)
            Panel2Click();
        else
            FormClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void THelloForm::closeEvent(QCloseEvent* event)
{
    Timer1->stop();
    QDialog::closeEvent(event);
}

// ---- Hint message ------------------------------------------------------------------------------

THintMessageForm::THintMessageForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Hint"));
    resize(263, 198);
    Panel1 = new QLabel(this);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setWordWrap(true);
    Panel1->setMinimumHeight(61);
    CheckBox1 = new QCheckBox(QStringLiteral("Don't show again"), this);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOK); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(CheckBox1);
    layout->addStretch(1);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
}

THintMessageForm::~THintMessageForm() = default;

void THintMessageForm::done(int result)
{
    // The flag is stored on every way out, and the box is then cleared so the next showing of this
    // kept form starts unchecked.
    StoreHintFlag(HintFlags, HintNumber, CheckBox1->isChecked());
    CheckBox1->setChecked(false);
    // OK is also the cancel button: every way out gives OK.
    QDialog::done(result == QDialog::Rejected ? mrOK : result);
}

// ---- Number dialog -----------------------------------------------------------------------------

TDecodeNumbersForm::TDecodeNumbersForm(QWidget* parent) : QDialog(parent)
{
    QString caption;
    // The caption is taken without its ampersand, since a window title shows no accelerator.
    RemoveAmpersands(QStringLiteral("Select num&bers"), caption);
    setWindowTitle(caption);
    resize(368, 40);
    Edit1 = new QLineEdit(this);
    Edit1->setToolTip(QStringLiteral("Format: 11,12,15-17"));
    Edit1->setPlaceholderText(QStringLiteral("11,12,15-17"));
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QString(), this);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QString(), this);
    BitBtn1->setDefault(true);
    // Only InvalidValue keeps the dialog open with a warning and the focus back in the entry. Any
    // other status from ParseNumberList closes with OK.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // A range too long to list was dropped: OK would select without it, unseen.
        if (BitBtn1Click() == Status::InvalidValue) {
            ShowMessageBox(QStringLiteral("Range too long: at most %1 numbers").arg(MaxNumberListCount),
                           MessageKind::Warning, ButtonBit(MessageButton::OK));
            Edit1->setFocus();
            return;
        }
        QDialog::done(mrOK);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        // Cancel also parses, so NumberText and Numbers keep what was typed.
        BitBtn1Click();
        QDialog::done(mrCancel);
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Edit1, 1);
    layout->addWidget(BitBtn1);
    layout->addWidget(BitBtn2);
}

TDecodeNumbersForm::~TDecodeNumbersForm() = default;

int TDecodeNumbersForm::BitBtn1Click()
{
    // Numbers is emptied before parsing so the result never mixes with the previous list.
    Numbers.clear();
    NumberText = Edit1->text();
    return ParseNumberList(NumberText, Numbers);
}

void TDecodeNumbersForm::reject()
{
    // Esc is the Cancel button: the entry is kept as well.
    BitBtn1Click();
    QDialog::done(mrCancel);
}

void TDecodeNumbersForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // The last entry, kept in NumberText by every way out, comes back on each real showing. A
    // minimize or restore leaves the text alone.
    Edit1->setText(NumberText);
    Edit1->setFocus();
    QDialog::showEvent(event);
}

// ---- Password prompt ---------------------------------------------------------------------------

TPasswordForm::TPasswordForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Login"));
    Label1 = new QLabel(QStringLiteral("Passwort"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setEchoMode(QLineEdit::Password);
    // Code 42 is the asterisk, so each typed character shows as "*".
    Edit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TPasswordForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
}

TPasswordForm::~TPasswordForm() = default;

void TPasswordForm::BitBtn1Click()
{
    // The comparison is exact and counts letter case. A wrong entry is emptied and the prompt
    // stays open for another try.
    if (Edit1->text() == ApplicationSettings.LoginPassword) {
        QDialog::done(mrOK);
        return;
    }
    Edit1->clear();
}

void TPasswordForm::reject()
{
    QDialog::done(mrCancel);
}

void TPasswordForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    Edit1->setFocus();
    QDialog::showEvent(event);
}

// ---- Kept instances ----------------------------------------------------------------------------

namespace {
struct KeptForms {
    std::unique_ptr<THelloForm> hello;
    std::unique_ptr<THintMessageForm> hint;
    std::unique_ptr<TDecodeNumbersForm> numbers;
    std::unique_ptr<TPasswordForm> password;
};
KeptForms& keptForms()
{
    // The static struct is built on the first call and destroys any forms still held when the
    // program ends.
    static KeptForms forms;
    return forms;
}
}  // namespace

THelloForm& HelloForm()
{
    // Each accessor goes through KeptForm, which is also handed ResetStartScreenForms.
    return KeptForm(keptForms().hello, ResetStartScreenForms);
}

THintMessageForm& HintMessageForm()
{
    return KeptForm(keptForms().hint, ResetStartScreenForms);
}

TDecodeNumbersForm& DecodeNumbersForm()
{
    return KeptForm(keptForms().numbers, ResetStartScreenForms);
}

TPasswordForm& PasswordForm()
{
    return KeptForm(keptForms().password, ResetStartScreenForms);
}

void ResetStartScreenForms()
{
    // After the reset, the next accessor call makes a fresh form, because the header states that
    // each form is made on first use.
    keptForms().hello.reset();
    keptForms().hint.reset();
    keptForms().numbers.reset();
    keptForms().password.reset();
}
