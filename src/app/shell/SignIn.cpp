/*
 * Decides whether the user may start the program, and runs the registration dialog that asks for
 * last name, first name and registration number. The rule functions check the trimmed entries
 * against a minimum length and against the identity stored in CurrentUser, and build the refusal
 * texts, captions and hints that the dialog shows. The dialog copies CurrentUser when shown. A key
 * that changes an entry, or New, clears the stored identity so that the next sign-in registers
 * anew, and closing without a sign-in puts the copy back. One dialog instance is kept, and SignIn
 * runs it modally only while its Tag is not set.
 */
#include "SignIn.h"
#include "FrameParts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

#include "ModalRun.h"
#include "UiHelpers.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"

#include <memory>

namespace {

double currentTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The current moment is encoded as a date-time number, the same form that LastLoginTime and
    // RegistrationTime hold.
    return EncodeDateTime(now.date(), now.time());
}
}  // namespace

// ---- Rules -------------------------------------------------------------------------------------

bool TrySignIn(UserParameters& user, const QString& name, const QString& firstName, const QString& regNumber,
               double now)
{
    // Entries are trimmed first, so "  Ann " counts as three characters and is stored as "Ann".
    const QString entries[] = {name.trimmed(), firstName.trimmed(), regNumber.trimmed()};
    for (const QString& entry : entries) {
        // A single short entry refuses the whole sign-in, before the stored identity is looked at.
        if (entry.size() < MinimumSignInLength)
            return false;
    }
    const QString* stored[] = {&user.Name, &user.FirstName, &user.RegNumber};
    for (int i = 0; i < 3; ++i) {
        // An empty stored field accepts any entry; a filled one must match exactly, case included.
        if (!stored[i]->isEmpty() && *stored[i] != entries[i])
            return false;
    }
    user.Name = entries[0];
    user.FirstName = entries[1];
    user.RegNumber = entries[2];
    user.LastLoginTime = now;
    // The registration time is set only on the first successful sign-in, while it is still 0;
    // later sign-ins change only the last login time.
    if (user.RegistrationTime == 0)
        user.RegistrationTime = now;
    return true;
}

void ForgetIdentity(UserParameters& user)
{
    // Clearing all five fields makes the user unregistered: SignInButtonCaption then reads
    // "Register", and TrySignIn accepts any three entries that are long enough.
    user.Name.clear();
    user.FirstName.clear();
    user.RegNumber.clear();
    user.RegistrationTime = 0;
    user.LastLoginTime = 0;
}

QString SignInButtonCaption(const UserParameters& user)
{
    // A registration time of 0 is the unregistered state.
    return user.RegistrationTime != 0 ? QStringLiteral("Login") : QStringLiteral("Register");
}

QString LastLoginText(const UserParameters& user)
{
    QString text;
    DateTimeToText(false, SystemFormatSettings(), text, user.LastLoginTime);
    return text;
}

std::vector<int> ShortSignInEntries(const QString& name, const QString& firstName, const QString& regNumber)
{
    std::vector<int> entries;
    const QString* texts[] = {&name, &firstName, &regNumber};
    // The result holds entry indices in order (0 last name, 1 first name, 2 registration number),
    // the same indices that signInEntryNames and the dialog's edit array use.
    for (int i = 0; i < 3; ++i)
        if (texts[i]->trimmed().size() < MinimumSignInLength)
            entries.push_back(i);
    return entries;
}

namespace {
// "last name", "first name, registration number"
QString signInEntryNames(const std::vector<int>& entries)
{
    // The table is indexed by those entry numbers, so each value in entries must be 0, 1 or 2.
    static const char* const names[] = {"last name", "first name", "registration number"};
    QStringList parts;
    for (int entry : entries)
        parts << QLatin1String(names[entry]);
    return parts.join(QStringLiteral(", "));
}
}  // namespace

QString SignInRuleText()
{
    return QStringLiteral("Each entry needs at least %1 characters.").arg(MinimumSignInLength);
}

TSignInRefusal SignInRefusal(const UserParameters& user, const QString& name, const QString& firstName,
                             const QString& regNumber)
{
    const std::vector<int> tooShort = ShortSignInEntries(name, firstName, regNumber);
    // With only the first name short, the text reads "Missing: first name (at least N
    // characters)." With two or three short, " each" is added, and Entry is the first short one.
    if (!tooShort.empty())
        return {QStringLiteral("Missing: %1 (at least %2 characters%3).")
                    .arg(signInEntryNames(tooShort))
                    .arg(MinimumSignInLength)
                    .arg(tooShort.size() == 1 ? QString() : QStringLiteral(" each")),
                tooShort.front()};
    // Text put in without typing (pasted) is compared with the stored identity.
    const QString entries[] = {name.trimmed(), firstName.trimmed(), regNumber.trimmed()};
    const QString* stored[] = {&user.Name, &user.FirstName, &user.RegNumber};
    std::vector<int> differing;
    // As in TrySignIn, only a field stored non-empty can differ, so the refusal names exactly the
    // entries TrySignIn would reject.
    for (int i = 0; i < 3; ++i)
        if (!stored[i]->isEmpty() && *stored[i] != entries[i])
            differing.push_back(i);
    if (differing.empty())
        return {};
    QString names = signInEntryNames(differing);
    // The first letter of the joined names is capitalised. Differing {0, 2} gives "Last name,
    // registration number differ from the registered user: type them again to register anew."
    names[0] = names[0].toUpper();
    const bool one = differing.size() == 1;
    return {names + (one ? QStringLiteral(" differs") : QStringLiteral(" differ")) +
                QStringLiteral(" from the registered user: type ") + (one ? QStringLiteral("it") : QStringLiteral("them")) +
                QStringLiteral(" again to register anew."),
            differing.front()};
}

QString SignInButtonHint(const UserParameters& user)
{
    // The hint follows the same test as SignInButtonCaption, so caption and tooltip always agree.
    return user.RegistrationTime != 0 ? QStringLiteral("Sign in as the registered user shown and start")
                                      : QStringLiteral("Register the three entries as a new user and start");
}

bool IsTypingKey(int key)
{
    // Keys that change no entry keep the identity: a Tab through it would replace the registration date.
    switch (key) {
    // Confirm, navigation, modifier and help keys return false. Every other key, Backspace and
    // Delete included, counts as typing.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_F1:
        return false;
    default:
        return true;
    }
}

// ---- Registration ------------------------------------------------------------------------------

TRegistrationForm::TRegistrationForm(QWidget* parent) : QDialog(parent)
{
    Label1 = new QLabel(this);
    Edit1 = new QLineEdit(this);
    Label2 = new QLabel(this);
    Edit2 = new QLineEdit(this);
    Label3 = new QLabel(this);
    Edit3 = new QLineEdit(this);
    Label4 = new QLabel(this);
    Label5 = new QLabel(this);
    LabelHint = new QLabel(this);
    LabelHint->setWordWrap(true);
    // Two lines kept free, so that a longer refusal neither moves the buttons nor is cut off.
    LabelHint->setMinimumHeight(2 * LabelHint->fontMetrics().lineSpacing() + 2);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QString(), this);
    BitBtn2 = new QPushButton(this);
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QString(), this);
    BitBtn4 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QString(), this);
    // As the default button, Return in an edit presses the sign-in button.
    BitBtn1->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(Label5, 3, 1);
    grid->addWidget(LabelHint, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    // With SetMinimumSize the dialog is never smaller than its contents need, so the hint's two
    // kept lines are not squeezed.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Key releases in the three edits come to eventFilter, which tells typing apart from other
    // keys.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3})
        edit->installEventFilter(this);
    SetCaptions();
}

TRegistrationForm::~TRegistrationForm() = default;

void TRegistrationForm::SetCaptions()
{
    setWindowTitle(QStringLiteral("Registration"));
    Label1->setText(QStringLiteral("Last name"));
    Label2->setText(QStringLiteral("First name"));
    Label3->setText(QStringLiteral("Reg. number"));
    Label4->setText(QStringLiteral("Last login"));
    BitBtn1->setText(QStringLiteral("Login"));
    BitBtn2->setText(QStringLiteral("New"));
    BitBtn3->setText(QStringLiteral("Help"));
    BitBtn4->setText(QStringLiteral("Abort"));
}

void TRegistrationForm::ShowLoginState()
{
    Label5->setText(LastLoginText(CurrentUser));
    // Caption and hint both follow RegistrationTime, so after New or typing the button reads
    // "Register".
    BitBtn1->setText(SignInButtonCaption(CurrentUser));
    BitBtn1->setToolTip(SignInButtonHint(CurrentUser));
}

void TRegistrationForm::ShowRefusal(const TSignInRefusal& refusal)
{
    // An empty refusal text means no refusal: the rule text is shown instead, in the normal
    // colour.
    refused_ = !refusal.Text.isEmpty();
    LabelHint->setText(refused_ ? refusal.Text : SignInRuleText());
    QPalette palette = LabelHint->palette();
    // The normal colour is taken from the dialog's palette, so clearing a refusal takes the red
    // away.
    palette.setColor(QPalette::WindowText, refused_ ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
    LabelHint->setPalette(palette);
}

void TRegistrationForm::showEvent(QShowEvent* event)
{
    // Restoring from minimised is not a new showing: the entries and the saved copy of the user
    // are left as they are.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // This copy is what done restores when the dialog closes without a sign-in.
    shownUser_ = std::make_unique<UserParameters>(CurrentUser);
    signedIn_ = false;
    Edit1->setText(CurrentUser.Name);
    Edit2->setText(CurrentUser.FirstName);
    Edit3->setText(CurrentUser.RegNumber);
    // The last user's name stands selected: Return signs in again, typing starts another name.
    Edit1->selectAll();
    ShowLoginState();
    ShowRefusal({});
    QDialog::showEvent(event);
}

bool TRegistrationForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only typing while the dialog still asks forgets the identity; a release arriving after the
    // sign-in closed the dialog must not undo it.
    if (event->type() == QEvent::KeyRelease && (watched == Edit1 || watched == Edit2 || watched == Edit3) &&
        !signedIn_ && isVisible() && IsTypingKey(static_cast<QKeyEvent*>(event)->key()))
        Edit1KeyUp();
    return QDialog::eventFilter(watched, event);
}

void TRegistrationForm::BitBtn1Click()
{
    // The refusal supplies the text and the entry at fault. TrySignIn then applies the same rules
    // and stores the identity only when they pass.
    const TSignInRefusal refusal = SignInRefusal(CurrentUser, Edit1->text(), Edit2->text(), Edit3->text());
    if (!refusal.Text.isEmpty() ||
        !TrySignIn(CurrentUser, Edit1->text(), Edit2->text(), Edit3->text(), currentTime())) {
        // Said under the entries, with the cursor in the first one at fault.
        ShowRefusal(refusal);
        QLineEdit* edits[] = {Edit1, Edit2, Edit3};
        // With a negative Entry, no edit takes the focus.
        if (refusal.Entry >= 0) {
            edits[refusal.Entry]->setFocus(Qt::OtherFocusReason);
            edits[refusal.Entry]->selectAll();
        }
        return;
    }
    // Tag 1 tells SignIn that the user is signed in. signedIn_ keeps done from restoring the copy,
    // and keeps eventFilter from forgetting the identity on a late key release.
    Tag = 1;
    signedIn_ = true;
    done(mrOK);
}

void TRegistrationForm::done(int result)
{
    // Typing or New forgets the identity only for a sign-in that follows: leaving without one
    // erased the stored user, and the next start asked to register again.
    if (!signedIn_ && shownUser_)
        CurrentUser = *shownUser_;
    // The copy is dropped on every close, so the next show takes a fresh one.
    shownUser_.reset();
    QDialog::done(result);
}

void TRegistrationForm::BitBtn2Click()
{
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    // The identity is forgotten now, but done puts it back unless a sign-in follows.
    ForgetIdentity(CurrentUser);
    ShowLoginState();
    ShowRefusal({});
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TRegistrationForm::BitBtn3Click()
{
    Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Hilfe_Registrierung"));
}

void TRegistrationForm::Edit1KeyUp()
{
    // Typing starts a new identity: any three entries are then registered anew.
    ForgetIdentity(CurrentUser);
    ShowLoginState();
    // A refusal on show follows the typing, so that it never names an entry already mended.
    if (refused_)
        ShowRefusal(SignInRefusal(CurrentUser, Edit1->text(), Edit2->text(), Edit3->text()));
}

// ---- Kept instances ----------------------------------------------------------------------------

namespace {
struct SignInKeptForms {
    // One dialog is kept for the whole run. ResetSignInForms destroys it, so the next
    // RegistrationForm call builds a new one.
    std::unique_ptr<TRegistrationForm> registration;
};
SignInKeptForms& signInKeptForms()
{
    static SignInKeptForms forms;
    return forms;
}
}  // namespace

TRegistrationForm& RegistrationForm()
{
    return KeptForm(signInKeptForms().registration, ResetSignInForms);
}

void ResetSignInForms()
{
    signInKeptForms().registration.reset();
}

bool SignIn()
{
    TRegistrationForm& form = RegistrationForm();
    // Once a sign-in has set Tag to 1, later calls return true without showing the dialog.
    if (form.Tag != 0)
        return true;
    // Both tests are needed: a dialog result of OK counts only together with the Tag that
    // BitBtn1Click sets on a sign-in.
    return RunModal(form) == mrOK && form.Tag == 1;
}
