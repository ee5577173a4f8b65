#include "SignIn.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    return EncodeDateTime(now.date(), now.time());
}
}  // namespace

// ---- Rules -------------------------------------------------------------------------------------

bool TrySignIn(UserParameters& user, const QString& name, const QString& firstName, const QString& regNumber,
               double now)
{
    const QString entries[] = {name.trimmed(), firstName.trimmed(), regNumber.trimmed()};
    for (const QString& entry : entries) {
        if (entry.size() < MinimumSignInLength)
            return false;
    }
    const QString* stored[] = {&user.Name, &user.FirstName, &user.RegNumber};
    for (int i = 0; i < 3; ++i) {
        if (!stored[i]->isEmpty() && *stored[i] != entries[i])
            return false;
    }
    user.Name = entries[0];
    user.FirstName = entries[1];
    user.RegNumber = entries[2];
    user.LastLoginTime = now;
    if (user.RegistrationTime == 0)
        user.RegistrationTime = now;
    return true;
}

void ForgetIdentity(UserParameters& user)
{
    user.Name.clear();
    user.FirstName.clear();
    user.RegNumber.clear();
    user.RegistrationTime = 0;
    user.LastLoginTime = 0;
}

QString SignInButtonCaption(const UserParameters& user)
{
    return user.RegistrationTime != 0 ? QStringLiteral("Login") : QStringLiteral("Register");
}

QString LastLoginText(const UserParameters& user)
{
    if (!HasSignedInBefore(user))
        return {};
    QString text;
    DateTimeToText(false, SystemFormatSettings(), text, user.LastLoginTime);
    return text;
}

bool HasSignedInBefore(const UserParameters& user)
{
    return user.LastLoginTime != 0;
}

bool IsTypingKey(int key)
{
    switch (key) {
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
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QString(), this);
    BitBtn2 = new QPushButton(this);
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QString(), this);
    BitBtn4 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QString(), this);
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
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { done(mrCancel); });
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
    BitBtn1->setText(SignInButtonCaption(CurrentUser));
}

void TRegistrationForm::showEvent(QShowEvent* event)
{
    // Nobody signed in yet: the placeholder identity is not offered, the edits start empty.
    if (!HasSignedInBefore(CurrentUser))
        ForgetIdentity(CurrentUser);
    signedIn_ = false;
    Edit1->setText(CurrentUser.Name);
    Edit2->setText(CurrentUser.FirstName);
    Edit3->setText(CurrentUser.RegNumber);
    ShowLoginState();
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
    if (!TrySignIn(CurrentUser, Edit1->text(), Edit2->text(), Edit3->text(), currentTime()))
        return;
    Tag = 1;
    signedIn_ = true;
    done(mrOK);
}

void TRegistrationForm::BitBtn2Click()
{
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    ForgetIdentity(CurrentUser);
    ShowLoginState();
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
}

// ---- Kept instances ----------------------------------------------------------------------------

namespace {
struct SignInKeptForms {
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
    if (form.Tag != 0)
        return true;
    return RunModal(form) == mrOK && form.Tag == 1;
}
