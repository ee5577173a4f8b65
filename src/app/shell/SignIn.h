#pragma once
// The student sign-in: last name, first name and registration number checked against the stored
// identity (CurrentUser).

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
struct UserParameters;

// ---- Rules -------------------------------------------------------------------------------------

// Entries shorter than this (after trimming) are not accepted.
inline constexpr int MinimumSignInLength = 2;

// Signs the entries in when each has at least MinimumSignInLength characters after trimming and
// each stored field is empty or equal to its entry (letter case counting): the identity takes the
// trimmed entries, the last login becomes now, and a first sign-in also sets the registration
// date. False (identity unchanged) otherwise.
bool TrySignIn(UserParameters& user, const QString& name, const QString& firstName, const QString& regNumber,
               double now);
// Forgets the stored identity: empty names and number, both dates 0.
void ForgetIdentity(UserParameters& user);
// "Login" for a registered identity, "Register" for a new one.
QString SignInButtonCaption(const UserParameters& user);
// The last login in the system's date and time format (the zero date for one who never signed in).
QString LastLoginText(const UserParameters& user);
// The entries (0 last name, 1 first name, 2 registration number) shorter than
// MinimumSignInLength after trimming, in that order.
std::vector<int> ShortSignInEntries(const QString& name, const QString& firstName, const QString& regNumber);
// The rule as the dialog states it before anything is tried.
QString SignInRuleText();
// Why TrySignIn refuses the entries: a text naming the entries at fault and the first of them (0 last
// name, 1 first name, 2 registration number); an empty text and -1 when it would accept them.
struct TSignInRefusal {
    QString Text;
    int Entry = -1;
};
TSignInRefusal SignInRefusal(const UserParameters& user, const QString& name, const QString& firstName,
                             const QString& regNumber);
// What BitBtn1 does, for its hint.
QString SignInButtonHint(const UserParameters& user);
// Whether releasing the key counts as typing into an identity edit. Keys that only confirm, leave
// or move (Return, Escape, Tab, arrows, modifiers) do not: the release of the Return that signed in
// reaches the edit after the sign-in.
bool IsTypingKey(int key);


// ---- Forms -------------------------------------------------------------------------------------

class TRegistrationForm : public QDialog {
    Q_OBJECT
public:
    explicit TRegistrationForm(QWidget* parent = nullptr);
    ~TRegistrationForm() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // last name
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;  // first name
    QLabel* Label3 = nullptr;
    QLineEdit* Edit3 = nullptr;  // registration number
    QLabel* Label4 = nullptr;    // "Last login"
    QLabel* Label5 = nullptr;    // its date and time
    QLabel* LabelHint = nullptr; // the rule, or why the entries were refused
    QPushButton* BitBtn1 = nullptr;  // "Login" / "Register"
    QPushButton* BitBtn2 = nullptr;  // "New"
    QPushButton* BitBtn3 = nullptr;  // "Help"
    QPushButton* BitBtn4 = nullptr;  // "Abort"

    // 1 after a successful sign-in in this run; the main window clears it before asking.
    int Tag = 0;

    void SetCaptions();
    void ShowLoginState();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Edit1KeyUp();
    // Under the entries: why they are refused, or the rule when nothing is wrong (or not yet tried).
    void ShowRefusal(const TSignInRefusal& refusal);

    // Closed without a sign-in (Abort, Esc, title bar): the identity stored before is kept.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool signedIn_ = false;  // this showing ended in a sign-in: later key releases are not typing
    bool refused_ = false;   // the hint says why the last try failed
    std::unique_ptr<UserParameters> shownUser_;  // the identity as it was when the dialog was shown
};

// The instances kept for the whole run (made on first use).
TRegistrationForm& RegistrationForm();
// Destroys the kept forms (tests).
void ResetSignInForms();

// The main window's sign-in: when nobody has signed in during this run, the registration dialog
// runs modally. True when the user is signed in; false when the dialog was left without success
// (the program then ends).
bool SignIn();
