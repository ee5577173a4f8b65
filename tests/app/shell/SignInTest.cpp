/*
 * Tests for the sign-in rules and the registration dialog, and for the start screen, hint message,
 * number dialog and password prompt. The rule functions (TrySignIn, IsTypingKey, LastLoginText,
 * SignInButtonCaption, ForgetIdentity, StoreHintFlag) are called directly on local values. The
 * dialog tests set the global CurrentUser and then call SignIn or RunModal. A ScopedModalHook
 * callback runs while each dialog is modal, and it clicks buttons, types or sends raw events.
 * Whether an entry counts as typed depends on a released typing key: setText alone stands for
 * pasted text, which is compared with the stored identity. The fixture resets the global program
 * state, the forms and the user settings around every test, so nothing carries from one test to
 * the next.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "../core_ui/DialogTestSupport.h"
#include "AppTestSupport.h"
#include "FakeServices.h"
#include "MessageForms.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SignIn.h"
#include "StartScreen.h"
#include "TestSupport.h"
#include "UpdateCheck.h"
#include "UserSettings.h"

namespace {

// Every dialog test uses this fixture because the forms and CurrentUser are globals shared between
// tests.
class SignInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetSignInForms();
        ResetStartScreenForms();
        ResetUserSettingsState();
    }
    void TearDown() override
    {
        // The empty hook removes any callback still installed before the forms it could touch are
        // reset.
        SetModalHook({});
        ResetSignInForms();
        ResetStartScreenForms();
        ResetUserSettingsState();
        ResetProgramState();
    }
    // Both times are set to the same value, so a later login shows as LastLoginTime rising above
    // it and a new registration as RegistrationTime rising above it.
    static void setStored(const QString& name, const QString& first, const QString& number, double registered)
    {
        CurrentUser.Name = name;
        CurrentUser.FirstName = first;
        CurrentUser.RegNumber = number;
        CurrentUser.RegistrationTime = registered;
        CurrentUser.LastLoginTime = registered;
    }
    // Sends only a release of a plain letter, with no press and no change of text; the tests set
    // the text first and use this release to mark the entry as typed.
    static void releaseKey(QWidget* edit)
    {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(edit, &release);
    }
};

}  // namespace

// TrySignIn trims the entries before the two-character check, so " A " fails like "A". A stored
// field that is empty takes any entry, as "Xy" shows against an empty first name. Stored fields
// are compared case-sensitively, so "ab" is refused against "Ab".
TEST(SignInRules, EntriesAreTrimmedCheckedAndCompared)
{
    // Each case gives the stored last name, first name and number, the entered triple, and whether
    // the sign-in is accepted.
    struct Case {
        const char* stored[3];
        const char* entered[3];
        bool accepted;
    } cases[] = {
        {{"", "", ""}, {"Ab", "Cd", "12"}, true},
        {{"", "", ""}, {"A", "Cd", "12"}, false},
        {{"", "", ""}, {" A ", "Cd", "12"}, false},
        {{"Ab", "", "12"}, {" Ab ", "Xy", "12"}, true},
        {{"Ab", "Cd", "12"}, {"ab", "Cd", "12"}, false},
        {{"Ab", "Cd", "12"}, {"Ab", "Cd", "13"}, false},
    };
    for (const Case& c : cases) {
        UserParameters user;
        user.Name = QString::fromUtf8(c.stored[0]);
        user.FirstName = QString::fromUtf8(c.stored[1]);
        user.RegNumber = QString::fromUtf8(c.stored[2]);
        // 500.0 is the time of this sign-in, and an accepted sign-in copies it into the user.
        const bool accepted = TrySignIn(user, QString::fromUtf8(c.entered[0]), QString::fromUtf8(c.entered[1]),
                                        QString::fromUtf8(c.entered[2]), 500.0);
        EXPECT_EQ(accepted, c.accepted) << c.entered[0] << "/" << c.entered[1] << "/" << c.entered[2];
        // On acceptance the trimmed name is stored. Because every case starts with
        // RegistrationTime 0, both times become 500.
        if (accepted) {
            EXPECT_EQ(user.Name, QString::fromUtf8(c.entered[0]).trimmed());
            EXPECT_DOUBLE_EQ(user.RegistrationTime, 500.0);
            EXPECT_DOUBLE_EQ(user.LastLoginTime, 500.0);
        } else {
            EXPECT_EQ(user.Name, QString::fromUtf8(c.stored[0]));
            EXPECT_DOUBLE_EQ(user.LastLoginTime, 0.0);
        }
    }
    // With RegistrationTime 100 and a sign-in at 600, the registration time stays 100; only the
    // zero registration times above were replaced.
    UserParameters registered;
    registered.RegistrationTime = 100;
    EXPECT_TRUE(TrySignIn(registered, "Ab", "Cd", "12", 600));
    EXPECT_DOUBLE_EQ(registered.RegistrationTime, 100.0);
    EXPECT_EQ(SignInButtonCaption(registered), QStringLiteral("Login"));
    // ForgetIdentity empties the name and turns the caption from "Login" to "Register".
    ForgetIdentity(registered);
    EXPECT_EQ(SignInButtonCaption(registered), QStringLiteral("Register"));
    EXPECT_TRUE(registered.Name.isEmpty());
}

TEST(SignInRules, OnlyTypingKeysCountAndANewUserShowsTheZeroDate)
{
    const std::pair<int, bool> keys[] = {{Qt::Key_A, true},       {Qt::Key_Backspace, true}, {Qt::Key_Delete, true},
                                         {Qt::Key_V, true},       {Qt::Key_Return, false},   {Qt::Key_Enter, false},
                                         {Qt::Key_Tab, false},    {Qt::Key_Backtab, false},  {Qt::Key_Left, false},
                                         {Qt::Key_Shift, false},  {Qt::Key_Escape, false}};
    // Letters, Backspace, Delete and V count as typing; Return, Enter, Tab, Backtab, arrows, Shift
    // and Escape do not.
    for (const auto& [key, typing] : keys)
        EXPECT_EQ(IsTypingKey(key), typing) << key;

    UserParameters user;
    InitUserParameters(user);  // the placeholder identity of a first start
    // A LastLoginTime of zero shows as 1899-12-30 in the system's short date format, possibly
    // followed by more text.
    const QString zeroDate = LastLoginText(user);
    EXPECT_TRUE(zeroDate.startsWith(QDate(1899, 12, 30).toString(SystemFormatSettings().ShortDateFormat)))
        << zeroDate.toStdString();
    // Any other login time must give a different text, so the zero date is not shown for every
    // time.
    user.LastLoginTime = 40000.5;
    EXPECT_NE(LastLoginText(user), zeroDate);
}

// A first start on this computer offers the placeholder identity with "Register"; once a sign-in is
// stored the next start offers "Login" with its registration date.
TEST_F(SignInTest, AFreshInstallationOffersRegisterAndAStoredSignInLogin)
{
    AppEnvironment environment;  // an empty registry
    TempFolder folder;
    // The settings file lies in the temporary folder, so saving and loading touch only that file.
    ApplicationSettings.UserSettingsFile = folder.file(QStringLiteral("Tevo.pui"));
    QStringList history;
    InitUserParameters(CurrentUser);
    // Loading with nothing stored keeps the placeholder that InitUserParameters set: "No name",
    // "0000" and time 0. Time 0 gives the "Register" caption.
    LoadUserSettings(history);
    EXPECT_EQ(CurrentUser.Name, QStringLiteral("No name"));
    EXPECT_EQ(CurrentUser.RegNumber, QStringLiteral("0000"));
    EXPECT_DOUBLE_EQ(CurrentUser.RegistrationTime, 0.0);
    EXPECT_EQ(SignInButtonCaption(CurrentUser), QStringLiteral("Register"));

    ForgetIdentity(CurrentUser);  // as typing into the dialog does
    // ASSERT, because the save and reload below check only this sign-in.
    ASSERT_TRUE(TrySignIn(CurrentUser, QStringLiteral("Berg"), QStringLiteral("Jo"), QStringLiteral("77"), 40000.5));
    // Saving, resetting to the placeholder and loading again shows that the identity and its
    // registration time came back from the file, not from memory.
    SaveUserSettings(history);
    InitUserParameters(CurrentUser);
    LoadUserSettings(history);
    EXPECT_EQ(CurrentUser.Name, QStringLiteral("Berg"));
    EXPECT_DOUBLE_EQ(CurrentUser.RegistrationTime, 40000.5);
    EXPECT_EQ(SignInButtonCaption(CurrentUser), QStringLiteral("Login"));
}

// The release of the key that pressed Login reaches Edit1 after the dialog has closed. It must not
// count as typing that forgets the stored identity.
TEST_F(SignInTest, TheReleaseOfTheSigningKeyKeepsTheIdentity)
{
    setStored(QStringLiteral("Berg"), QStringLiteral("Jo"), QStringLiteral("77"), 40000.5);
    ScopedModalHook hook([&](QDialog&) {
        TRegistrationForm& form = RegistrationForm();
        form.BitBtn1->click();
        // The release of the key that pressed Login arrives after the dialog closed.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_L, Qt::NoModifier, QStringLiteral("l"));
        QCoreApplication::sendEvent(form.Edit1, &release);
    });
    EXPECT_TRUE(SignIn());
    EXPECT_EQ(CurrentUser.Name, QStringLiteral("Berg"));
    EXPECT_DOUBLE_EQ(CurrentUser.RegistrationTime, 40000.5);
}

TEST_F(SignInTest, LoginOnTheStoredIdentityKeepsTheRegistrationDate)
{
    setStored(QStringLiteral("Berg"), QStringLiteral("Jo"), QStringLiteral("77"), 40000.5);
    QString caption;
    ScopedModalHook hook([&](QDialog&) {
        TRegistrationForm& form = RegistrationForm();
        caption = form.BitBtn1->text();
        // The dialog opens with the stored last name in the first entry.
        EXPECT_EQ(form.Edit1->text(), QStringLiteral("Berg"));
        form.BitBtn1->click();
    });
    EXPECT_TRUE(SignIn());
    EXPECT_EQ(caption, QStringLiteral("Login"));
    EXPECT_DOUBLE_EQ(CurrentUser.RegistrationTime, 40000.5);
    // The login time is the current time, which is later than the stored 40000.5, while the
    // registration time stays the same.
    EXPECT_GT(CurrentUser.LastLoginTime, 40000.5);
    // Tag 1 marks a successful sign-in during this run.
    EXPECT_EQ(RegistrationForm().Tag, 1);
    // The hook ran only once, so the second SignIn returned true without opening the dialog.
    EXPECT_TRUE(SignIn());  // signed in during this run: not asked again
    EXPECT_EQ(hook.runs, 1);
}

TEST_F(SignInTest, NewThenRegisterGivesANewRegistrationDate)
{
    setStored(QStringLiteral("Berg"), QStringLiteral("Jo"), QStringLiteral("77"), 40000.5);
    QString caption;
    ScopedModalHook hook([&](QDialog&) {
        TRegistrationForm& form = RegistrationForm();
        // BitBtn2 empties the entries and turns the button into "Register". Entering the same
        // identity then gives a registration time later than the stored one.
        form.BitBtn2->click();
        caption = form.BitBtn1->text();
        EXPECT_TRUE(form.Edit1->text().isEmpty());
        form.Edit1->setText(QStringLiteral("Berg"));
        form.Edit2->setText(QStringLiteral("Jo"));
        form.Edit3->setText(QStringLiteral("77"));
        form.BitBtn1->click();
    });
    EXPECT_TRUE(SignIn());
    EXPECT_EQ(caption, QStringLiteral("Register"));
    EXPECT_GT(CurrentUser.RegistrationTime, 40000.5);
}

TEST_F(SignInTest, PastedTextIsComparedButTypedTextRegistersAnew)
{
    setStored(QStringLiteral("Berg"), QStringLiteral("Jo"), QStringLiteral("77"), 40000.5);
    bool stillOpen = false;
    {
        // The hook lives in this block so that it is removed before the second hook below is
        // installed.
        ScopedModalHook hook([&](QDialog& dialog) {
            TRegistrationForm& form = RegistrationForm();
            // "Stein" differs from the stored "Berg" without any key release, so Login refuses it
            // and the dialog stays open.
            form.Edit1->setText(QStringLiteral("Stein"));  // pasted: no key released
            form.BitBtn1->click();
            stillOpen = dialog.isVisible();
            // "B" counts as typed but has only one character, so the click is ignored and the
            // dialog stays open.
            form.Edit1->setText(QStringLiteral("B"));
            releaseKey(form.Edit1);
            form.BitBtn1->click();  // one character: nothing happens
            stillOpen = stillOpen && dialog.isVisible();
            // BitBtn4 aborts: SignIn returns false and Tag stays 0.
            form.BitBtn4->click();
        });
        EXPECT_FALSE(SignIn());
    }
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(RegistrationForm().Tag, 0);
    // Typing forgot the stored identity for a sign-in only: Abort keeps it.
    EXPECT_EQ(CurrentUser.Name, QStringLiteral("Berg"));
    EXPECT_DOUBLE_EQ(CurrentUser.RegistrationTime, 40000.5);

    ScopedModalHook hook([&](QDialog&) {
        TRegistrationForm& form = RegistrationForm();
        // The first name offered is still "Jo", so the aborted dialog did not empty the stored
        // identity.
        EXPECT_EQ(form.Edit2->text(), QStringLiteral("Jo"));  // the kept identity is offered again
        form.Edit1->setText(QStringLiteral("  Stein "));
        form.Edit2->setText(QStringLiteral("Jo"));
        form.Edit3->setText(QStringLiteral("78"));
        // The key release marks the entries as typed, so the button already reads "Register"
        // before the click, and the padded "  Stein " is stored as "Stein".
        releaseKey(form.Edit3);
        EXPECT_EQ(form.BitBtn1->text(), QStringLiteral("Register"));
        form.BitBtn1->click();
    });
    EXPECT_TRUE(SignIn());
    EXPECT_EQ(CurrentUser.Name, QStringLiteral("Stein"));
    EXPECT_EQ(CurrentUser.FirstName, QStringLiteral("Jo"));
}

namespace {
// Every text the dialog shows in its labels, so that a test reads what the user reads.
QString shownTexts(const QDialog& dialog)
{
    // Only labels visible relative to the dialog are read, which works while the dialog is open
    // inside the hook.
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisibleTo(&dialog))
            texts << label->text();
    // The texts are joined with '|' so that a contains() check matches one message without two
    // labels running into each other.
    return texts.join(QLatin1Char('|'));
}
}  // namespace

// A first start and "New": the entries are empty; Return (or Register) with entries too short says
// which ones, with the cursor in the first of them; once they are filled Return registers. The
// button tells what it will do.
TEST_F(SignInTest, SaysWhichEntryIsMissingAndAcceptsOnceFilled)
{
    InitUserParameters(CurrentUser);  // a fresh installation's placeholder identity
    QString registerHint;
    ScopedModalHook hook([&](QDialog& dialog) {
        TRegistrationForm& form = RegistrationForm();
        // BitBtn2 empties the entries, and the dialog shows the two-character hint.
        form.BitBtn2->click();
        EXPECT_TRUE(form.Edit1->text().isEmpty());
        EXPECT_EQ(form.BitBtn1->text(), QStringLiteral("Register"));
        registerHint = form.BitBtn1->toolTip();
        EXPECT_TRUE(shownTexts(dialog).contains(QStringLiteral("Each entry needs at least 2 characters.")));

        // keyClicks sends real key presses and releases, so "Berg" counts as typed.
        QTest::keyClicks(form.Edit1, QStringLiteral("Berg"));
        // With only the last name filled, Return keeps the dialog open and names the two missing
        // entries.
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_TRUE(shownTexts(dialog).contains(
            QStringLiteral("Missing: first name, registration number (at least 2 characters each).")))
            << shownTexts(dialog).toStdString();
        // Focus moves to the first missing entry, here the first name.
        EXPECT_EQ(dialog.focusWidget(), form.Edit2);

        QTest::keyClicks(form.Edit2, QStringLiteral("Jo"));
        // A one-character number is still too short, so the message names only the registration
        // number, in the singular.
        QTest::keyClicks(form.Edit3, QStringLiteral("7"));
        QTest::keyClick(form.Edit3, Qt::Key_Return);
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_TRUE(shownTexts(dialog).contains(
            QStringLiteral("Missing: registration number (at least 2 characters).")));
        EXPECT_EQ(dialog.focusWidget(), form.Edit3);

        // "New" empties the entries; Register names all three and goes to the first.
        form.BitBtn2->click();
        form.BitBtn1->click();
        EXPECT_TRUE(shownTexts(dialog).contains(
            QStringLiteral("Missing: last name, first name, registration number (at least 2 characters each).")));
        EXPECT_EQ(dialog.focusWidget(), form.Edit1);

        QTest::keyClicks(form.Edit1, QStringLiteral("Berg"));
        QTest::keyClicks(form.Edit2, QStringLiteral("Jo"));
        QTest::keyClicks(form.Edit3, QStringLiteral("77"));
        // All three entries are long enough, so this Return registers and closes the dialog.
        QTest::keyClick(form.Edit3, Qt::Key_Return);
    });
    EXPECT_TRUE(SignIn());
    // One run of the hook shows that every retry happened inside a single opening of the dialog.
    EXPECT_EQ(hook.runs, 1);
    EXPECT_EQ(CurrentUser.RegNumber, QStringLiteral("77"));
    EXPECT_TRUE(registerHint.contains(QStringLiteral("new user"))) << registerHint.toStdString();
}

// A returning user: Login says in its hint that it signs in as the stored user; an entry that differs
// from the stored one without typing (pasted) is named instead of refused silently.
TEST_F(SignInTest, ReturningUserIsToldWhichEntryDiffers)
{
    setStored(QStringLiteral("Berg"), QStringLiteral("Jo"), QStringLiteral("77"), 40000.5);
    QString loginHint, refusal;
    QWidget* focused = nullptr;
    {
        ScopedModalHook hook([&](QDialog& dialog) {
            TRegistrationForm& form = RegistrationForm();
            loginHint = form.BitBtn1->toolTip();
            // A first name that differs from the stored one and was never typed is named in the
            // refusal, and focus moves to Edit2.
            form.Edit2->setText(QStringLiteral("Ann"));  // pasted: no key released
            form.BitBtn1->click();
            refusal = shownTexts(dialog);
            focused = dialog.focusWidget();
            // BitBtn4 aborts, so SignIn returns false, and the texts read above are checked after
            // the dialog has closed.
            form.BitBtn4->click();
        });
        EXPECT_FALSE(SignIn());
    }
    EXPECT_TRUE(loginHint.contains(QStringLiteral("registered user"))) << loginHint.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("First name differs from the registered user: type it again")))
        << refusal.toStdString();
    EXPECT_EQ(focused, RegistrationForm().Edit2);
}

// A first start offers the placeholder identity with the zero date; typing over the entries, Tab
// from one to the next, replaces what they show and registers the typed identity.
TEST_F(SignInTest, FreshInstallationOffersThePlaceholderAndTypingReplacesIt)
{
    InitUserParameters(CurrentUser);
    // A second placeholder user gives the expected last-login text without reading CurrentUser,
    // which this dialog changes.
    UserParameters never;
    InitUserParameters(never);
    QStringList shown;
    QString lastLogin;
    ScopedModalHook hook([&](QDialog& dialog) {
        TRegistrationForm& form = RegistrationForm();
        shown = {form.Edit1->text(), form.Edit2->text(), form.Edit3->text()};
        lastLogin = form.Label5->text();
        // The first entry stands selected; Tab brings the others in selected as well.
        QTest::keyClicks(form.Edit1, QStringLiteral("Tester"));
        for (auto [edit, typed] : {std::pair{form.Edit2, QStringLiteral("Toni")}, {form.Edit3, QStringLiteral("12345")}}) {
            // The FocusIn event with the Tab reason selects the entry's text, so the typing below
            // replaces the placeholder instead of adding to it.
            QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(edit, &tabbedIn);
            QTest::keyClicks(edit, typed);
        }
        QTest::keyClick(form.Edit3, Qt::Key_Return);
        // Return registers and closes the dialog while the hook is still running.
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(SignIn());
    // The dialog first showed the placeholder identity and the zero login date.
    EXPECT_EQ(shown, QStringList({"No name", "No name", "0000"}));
    EXPECT_EQ(lastLogin, LastLoginText(never));
    EXPECT_FALSE(lastLogin.isEmpty());
    EXPECT_EQ(QStringList({CurrentUser.Name, CurrentUser.FirstName, CurrentUser.RegNumber}),
              QStringList({"Tester", "Toni", "12345"}));
}

// The last user's name stands selected when the dialog asks again, so typing replaces it.
TEST_F(SignInTest, TypingOverTheLastUsersNameReplacesIt)
{
    setStored(QStringLiteral("Berg"), QStringLiteral("Jo"), QStringLiteral("77"), 40000.5);
    QString typed;
    {
        ScopedModalHook hook([&](QDialog&) {
            TRegistrationForm& form = RegistrationForm();
            // "Berg" stands selected, so the typed "Lind" replaces it instead of being added to
            // it.
            QTest::keyClicks(form.Edit1, QStringLiteral("Lind"));
            typed = form.Edit1->text();
            form.BitBtn4->click();
        });
        EXPECT_FALSE(SignIn());
    }
    EXPECT_EQ(typed, QStringLiteral("Lind"));
}

TEST_F(SignInTest, HelpOpensTheRegistrationPageOfTheManual)
{
    // FakeServices records each manual topic requested while it exists.
    FakeServices services;
    ScopedModalHook hook([](QDialog&) {
        // BitBtn3 asks for the manual page, and BitBtn4 then aborts, so SignIn returns false.
        RegistrationForm().BitBtn3->click();
        RegistrationForm().BitBtn4->click();
    });
    EXPECT_FALSE(SignIn());
    EXPECT_EQ(services.manualTopics, QStringList({"Hilfe_Registrierung"}));
}

// ---- Start screen, hint and number dialog ------------------------------------------------------

TEST(HintFlagRule, GrowsOnceAndStoresOnlySmallNumbers)
{
    struct Case {
        std::vector<bool> before;
        int number;
        bool state;
        std::vector<bool> after;
    } cases[] = {
        {{}, 3, true, {false, false, false, true}},
        {{false, false}, 1, true, {false, true}},
        {{false, false}, 5, true, {false, false}},
        {{true}, 0, false, {false}},
        {{}, 300, true, {}},
        {{}, -1, true, {}},
    };
    // Not const, because StoreHintFlag changes c.before in place.
    for (Case& c : cases) {
        // An empty list grows to four entries for number 3, with only the last one set. In a list
        // of two, number 1 is set in place, but 5 leaves the list alone. Numbers 300 and -1 change
        // nothing, even in an empty list.
        StoreHintFlag(c.before, c.number, c.state);
        EXPECT_EQ(c.before, c.after) << c.number;
    }
}

TEST_F(SignInTest, HintMessageStoresItsFlagAndUnchecks)
{
    THintMessageForm& form = HintMessageForm();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Hint"));
    // HintNumber 2 with the box checked grows the empty HintFlags to three entries and sets the
    // last one.
    form.HintNumber = 2;
    ScopedModalHook hook([&](QDialog&) {
        form.CheckBox1->setChecked(true);
        form.BitBtn1->click();
    });
    EXPECT_EQ(RunModal(form), mrOK);
    EXPECT_EQ(HintFlags, (std::vector<bool>{false, false, true}));
    // After storing the flag, the form leaves its box unchecked.
    EXPECT_FALSE(form.CheckBox1->isChecked());
}

TEST_F(SignInTest, StartScreenClosesByItselfAndOnAClick)
{
    THelloForm& form = HelloForm();
    EXPECT_EQ(form.size(), QSize(425, 551));
    EXPECT_EQ(form.Timer1->interval(), StartScreenDelay);
    EXPECT_TRUE(form.Label7->text().startsWith(QStringLiteral("Version: ")));
    // ShowStartScreen shows the form without a modal loop and starts Timer1.
    form.ShowStartScreen(nullptr);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Timer1->isActive());
    // The timer is restarted at 20 ms so that the test does not wait for StartScreenDelay. The
    // loop processes events for at most five seconds until the timeout hides the form.
    form.Timer1->start(20);  // the same timer, sooner
    QElapsedTimer waited;
    waited.start();
    while (form.isVisible() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Timer1->isActive());

    ScopedModalHook hook([&](QDialog&) {
        EXPECT_FALSE(form.Timer1->isActive());  // the about window waits for a click
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(form.Label3, &press);
    });
    // The about window does not start the timer, and a mouse press on Label3 closes it with mrOK.
    EXPECT_EQ(form.ShowAbout(), mrOK);
}

// "Check for updates" (hand cursor) opens the update dialog modally over the start screen and over the
// about window; the dialog is freed when it closes, and the about window stays until its own click.
TEST_F(SignInTest, CheckForUpdatesOpensTheUpdateDialog)
{
    THelloForm& form = HelloForm();
    EXPECT_EQ(form.Panel2->text(), QStringLiteral("Check for updates"));
    EXPECT_EQ(form.Panel2->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QStringList shown;
    QPointer<QDialog> updates;
    // The hook is called both for the about window, which is the form itself, and for each update
    // dialog it opens. The hook runs again, nested, for the update dialog opened by the press on
    // Panel2.
    auto answer = [&](QDialog& dialog) {
        if (&dialog == &form) {
            QCoreApplication::sendEvent(form.Panel2, &press);
            EXPECT_TRUE(form.isVisible());
            QCoreApplication::sendEvent(form.Label3, &press);
            return;
        }
        shown << dialog.windowTitle();
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.parentWidget(), &form);
        EXPECT_NE(qobject_cast<TCheckVersionForm*>(&dialog), nullptr);
        // The QPointer becomes null once the dialog is deleted, which shows that the dialog is
        // freed after it closes.
        updates = &dialog;
        dialog.accept();
    };
    ScopedModalHook hook(answer);

    form.ShowStartScreen(nullptr);
    QCoreApplication::sendEvent(form.Panel2, &press);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Updates")});
    EXPECT_TRUE(updates.isNull());
    // The start screen is closed before the same form is shown as the about window.
    form.close();

    EXPECT_EQ(form.ShowAbout(), mrOK);
    EXPECT_EQ(shown, QStringList({QStringLiteral("Updates"), QStringLiteral("Updates")}));
    EXPECT_TRUE(updates.isNull());
    // One update dialog opens from the start screen and one from the about window, and the about
    // window itself counts as the third run.
    EXPECT_EQ(hook.runs, 3);  // two update dialogs and the about window
}

TEST_F(SignInTest, NumberDialogOffersTheLastEntryAgain)
{
    TDecodeNumbersForm& form = DecodeNumbersForm();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Select numbers"));
    {
        // The hook is scoped to this block so that the second run below gets its own hook.
        ScopedModalHook hook([&](QDialog&) {
            form.Edit1->setText(QStringLiteral("11,12,15-17"));
            form.BitBtn1->click();
        });
        EXPECT_EQ(RunModal(form), mrOK);
    }
    // "15-17" expands to every number in the range, and the single numbers keep their order.
    EXPECT_EQ(form.Numbers, (PointNumberArray{11, 12, 15, 16, 17}));
    QString offered;
    ScopedModalHook hook([&](QDialog& dialog) {
        offered = form.Edit1->text();
        form.Edit1->setText(QStringLiteral("4"));
        // The entry is changed and the dialog is rejected, yet NumberText keeps "4" even though
        // the result is mrCancel.
        dialog.reject();
    });
    EXPECT_EQ(RunModal(form), mrCancel);
    EXPECT_EQ(offered, QStringLiteral("11,12,15-17"));
    EXPECT_EQ(form.NumberText, QStringLiteral("4"));
}

TEST_F(SignInTest, NumberDialogSaysWhenARangeIsTooLongAndStaysOpen)
{
    TDecodeNumbersForm& form = DecodeNumbersForm();
    QStringList said;
    int tries = 0;
    ScopedModalHook hook([&](QDialog& dialog) {
        // The same hook answers the message about the range, which is another dialog opened while
        // the form is modal.
        if (&dialog != &form) {  // the message about the range
            said << static_cast<TMessageForm1&>(dialog).MessageLines().join(QLatin1Char(' '));
            dialog.reject();
            return;
        }
        // The range 1-9999999 is over the limit, so the message appears and the form stays open.
        form.Edit1->setText(QStringLiteral("3,1-9999999,7"));
        form.BitBtn1->click();
        ++tries;
        // The shorter entry is accepted within the same run, so tries stays 1. The numbers keep
        // the order entered, which gives 3, 1, 2 and not a sorted list.
        if (form.isVisible()) {  // still open: the user shortens the range
            form.Edit1->setText(QStringLiteral("3,1-2"));
            form.BitBtn1->click();
        }
    });
    EXPECT_EQ(RunModal(form), mrOK);
    EXPECT_EQ(tries, 1);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("at most 1000000 numbers"))) << said[0].toStdString();
    EXPECT_EQ(form.Numbers, (PointNumberArray{3, 1, 2}));
}

// The password prompt closes with OK only for the password of the settings; any other entry,
// one differing only in letter case among them, is emptied and the prompt stays open.
TEST_F(SignInTest, PasswordPromptTakesOnlyTheSettingsPassword)
{
    const QString password = ApplicationSettings.LoginPassword;
    // The password must not be empty, because the empty entry below must be refused.
    ASSERT_FALSE(password.isEmpty());
    TPasswordForm& form = PasswordForm();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Login"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Passwort"));
    EXPECT_EQ(form.Edit1->echoMode(), QLineEdit::Password);
    form.Edit1->setText(QStringLiteral("ab1"));
    // Password echo mode shows one star for each character typed.
    EXPECT_EQ(form.Edit1->displayText(), QStringLiteral("***"));  // a star for every character
    struct Case {
        QString typed;
        bool stillOpen;
    };
    // An upper-cased password, the password with a trailing space and an empty entry are each
    // refused, so the match is exact and the entry is not trimmed. Only the last case closes the
    // prompt.
    const Case cases[] = {{password.toUpper(), true}, {password + QLatin1Char(' '), true}, {QString(), true},
                          {password, false}};
    int tries = 0;
    ScopedModalHook hook([&](QDialog&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(tries);
            form.Edit1->setText(c.typed);
            form.BitBtn1->click();
            ++tries;
            EXPECT_EQ(form.isVisible(), c.stillOpen);
            // Each refused entry is emptied before the next try.
            if (c.stillOpen)
                EXPECT_TRUE(form.Edit1->text().isEmpty());
        }
    });
    EXPECT_EQ(RunModal(form), mrOK);
    EXPECT_EQ(tries, 4);

    // Another password in the settings is the one it takes; Cancel closes with nothing.
    ApplicationSettings.LoginPassword = QStringLiteral("other-one");
    // With another password in the settings, the old one is refused, and BitBtn2 then cancels.
    ScopedModalHook other([&](QDialog&) {
        form.Edit1->setText(password);
        form.BitBtn1->click();
        EXPECT_TRUE(form.isVisible());
        form.BitBtn2->click();
    });
    EXPECT_EQ(RunModal(form), mrCancel);
    // The original password is put back once the prompt has been checked against the other one.
    ApplicationSettings.LoginPassword = password;
}
