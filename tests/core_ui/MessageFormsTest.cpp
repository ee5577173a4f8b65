#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>

#include "DialogTestSupport.h"
#include "FakeServices.h"
#include "MessageForms.h"
#include "Settings.h"

namespace {
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMessageForms(); }
    void TearDown() override
    {
        SetModalHook({});
        ResetMessageForms();
        ResetSettings();
    }
};

struct ButtonLayoutCase {
    const char* name;
    MessageKind kind;
    MessageButtons buttons;
    QString customCaption;
    MessageButtons customButtons;
    QStringList captions;
    std::vector<int> results;
    int width;
    QString title;
    bool icon = true;
};

QStringList captionsOf(const TMessageForm1& form)
{
    QStringList captions;
    for (int i = 0; i < form.ButtonCount(); ++i)
        captions << form.Button(i)->text();
    return captions;
}

std::vector<int> resultsOf(const TMessageForm1& form)
{
    std::vector<int> results;
    for (int i = 0; i < form.ButtonCount(); ++i)
        results.push_back(form.ButtonResult(i));
    return results;
}
}  // namespace

TEST_F(MessageBoxTest, LaysOutButtonsInFixedOrderWithWidth)
{
    using B = MessageButton;
    const MessageButtons all = 0x07FF;
    const std::vector<ButtonLayoutCase> cases = {
        {"warning OK adds error codes", MessageKind::Warning, ButtonSet({B::OK}), {}, 0,
         {"&OK", "&Error codes"}, {1, 0}, 300, "Warning"},
        {"information yes no help", MessageKind::Information, ButtonSet({B::Yes, B::No, B::Help}), {}, 0,
         {"&Yes", "&No", "&Help"}, {6, 7, 0}, 411, "Information"},
        {"selected all abort", MessageKind::Confirmation, ButtonSet({B::Yes, B::Abort, B::All}),
         QStringLiteral("selected"), ButtonSet({B::Yes}), {"Selected", "&All", "&Abort"}, {6, 8, 3}, 411,
         "Confirmation"},
        {"cancel and abort both read abort", MessageKind::Confirmation, ButtonSet({B::Cancel, B::Abort}), {}, 0,
         {"&Abort", "&Abort"}, {2, 3}, 300, "Confirmation"},
        {"error with empty set", MessageKind::Error, 0, {}, 0, {"&Error codes"}, {0}, 300, "Error"},
        {"no buttons at all", MessageKind::Information, 0, {}, 0, {}, {}, 300, "Information"},
        {"every button", MessageKind::Information, all, {}, 0,
         {"&OK", "&Yes", "&Yes to all", "&No", "&No to all", "&All", "&New Pt.Num.", "&Ignore", "&Abort", "&Abort",
          "&Help"},
         {1, 6, 10, 7, 9, 8, 4, 5, 2, 3, 0}, 13 * 24 + 11 * 97, "Information"},
        // An unknown kind shows no icon and keeps the caption of the call before.
        {"unknown kind", static_cast<MessageKind>(7), ButtonSet({B::OK}), {}, 0, {"&OK"}, {1}, 300, "Information",
         false},
    };
    for (const ButtonLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList captions;
        std::vector<int> results;
        std::vector<int> lefts;
        int width = 0;
        QString title;
        bool iconShown = false;
        ScopedModalHook hook([&](QDialog& dialog) {
            auto& form = static_cast<TMessageForm1&>(dialog);
            captions = captionsOf(form);
            results = resultsOf(form);
            for (int i = 0; i < form.ButtonCount(); ++i)
                lefts.push_back(form.Button(i)->x());
            width = form.width();
            title = form.windowTitle();
            iconShown = !form.Image1->isHidden() || !form.Image2->isHidden() || !form.Image3->isHidden() ||
                        !form.Image4->isHidden();
        });
        MessageForm1().CustomButtonCaption = c.customCaption;
        MessageForm1().CustomCaptionButtons = c.customButtons;
        ShowMessageBox(QStringLiteral("Transform selected or all points?"), c.kind, c.buttons, 0);
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(results, c.results);
        // The buttons set the width (never past the screen).
        const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
        EXPECT_EQ(width, std::min(c.width, screenWidth));
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(iconShown, c.icon);
        for (size_t i = 0; i < lefts.size(); ++i)
            EXPECT_EQ(lefts[i], static_cast<int>(i) * 121 + 24);
        // The buttons belong to one call only.
        EXPECT_EQ(MessageForm1().ButtonCount(), 0);
    }
}

TEST_F(MessageBoxTest, ReturnsResultOfPressedButtonForEveryButtonSetInUse)
{
    for (const MessageButtons set : {4, 1028, 1027, 1044, 1105, 145}) {
        SCOPED_TRACE(set);
        // Learn the buttons of the set, then press each closing one in its own call.
        std::vector<int> results;
        {
            ScopedModalHook learn([&](QDialog& dialog) { results = resultsOf(static_cast<TMessageForm1&>(dialog)); });
            ShowMessageBox(QStringLiteral("Question"), MessageKind::Confirmation, set, 0);
        }
        ASSERT_FALSE(results.empty());
        for (size_t i = 0; i < results.size(); ++i) {
            if (results[i] == mrNone)
                continue;
            ScopedModalHook press(
                [&](QDialog& dialog) { static_cast<TMessageForm1&>(dialog).Button(static_cast<int>(i))->click(); });
            EXPECT_EQ(ShowMessageBox(QStringLiteral("Question"), MessageKind::Confirmation, set, 0), results[i]);
        }
        // The title bar closes with Cancel whatever the buttons.
        ScopedModalHook closeByTitleBar([](QDialog& dialog) { dialog.close(); });
        EXPECT_EQ(ShowMessageBox(QStringLiteral("Question"), MessageKind::Confirmation, set, 0), mrCancel);
    }
    ScopedModalHook closeByTitleBar([](QDialog& dialog) { dialog.close(); });
    EXPECT_EQ(ShowMessageBox(QStringLiteral("No buttons"), MessageKind::Information, 0, 0), mrCancel);
}

TEST_F(MessageBoxTest, HelpButtonsOpenManualAndKeepBoxOpen)
{
    struct ManualServices : FakeServices {
        QStringList files;
        void OpenManualAt(const QString& file, const QString& topic) override
        {
            files << file;
            FakeServices::OpenManualAt(file, topic);
        }
    } services;
    ApplicationSettings.ManualFile = QStringLiteral("Handbook.EN.pdf");

    // Presses the Help button (or "Error codes"), checks the box is still open, then presses OK.
    auto pressThenOk = [](const QString& helpCaption) {
        return [helpCaption](QDialog& dialog) {
            auto& form = static_cast<TMessageForm1&>(dialog);
            for (int i = 0; i < form.ButtonCount(); ++i)
                if (form.Button(i)->text() == helpCaption)
                    form.Button(i)->click();
            EXPECT_TRUE(form.isVisible());
            form.Button(0)->click();
        };
    };
    {
        ScopedModalHook hook(pressThenOk(QStringLiteral("&Help")));
        // Before any keyword is set, context 0 opens the manual at its start.
        EXPECT_EQ(ShowMessageBox(QStringLiteral("x"), MessageKind::Information, 1028, 0), mrOK);
        EXPECT_EQ(ShowMessageBox(QStringLiteral("x"), MessageKind::Information, 1028, 1008), mrOK);
        EXPECT_EQ(ShowMessageBoxHelp(QStringLiteral("x"), MessageKind::Information, 1028,
                                     QStringLiteral("Kameras_Kameraliste")),
                  mrOK);
        // The keyword stays for later calls without a help context.
        EXPECT_EQ(ShowMessageBox(QStringLiteral("x"), MessageKind::Information, 1028, 0), mrOK);
    }
    {
        ScopedModalHook hook(pressThenOk(QStringLiteral("&Error codes")));
        EXPECT_EQ(ShowMessageBox(QStringLiteral("x"), MessageKind::Error, 4, 1008), mrOK);
    }
    EXPECT_EQ(services.manualTopics,
              (QStringList{"", "1008", "Kameras_Kameraliste", "Kameras_Kameraliste", "Fehler"}));
    for (const QString& file : services.files)
        EXPECT_EQ(file, QStringLiteral("Handbook.EN.pdf"));
}

TEST_F(MessageBoxTest, MessageRaisedByHelpGetsItsOwnBox)
{
    // A missing manual is reported through the message box while the first box is still open.
    struct MissingManual : FakeServices {
        void OpenManualAt(const QString&, const QString&) override
        {
            ShowMessageBox(QStringLiteral("Help file not found\rTevomanual.EN.pdf"), MessageKind::Error, 4, 0);
        }
    } services;
    QStringList nestedLines;
    bool nestedCheckBox = true;
    int depth = 0;
    ScopedModalHook hook([&](QDialog& dialog) {
        auto& form = static_cast<TMessageForm1&>(dialog);
        if (++depth == 1) {
            form.CheckBox1->setChecked(true);
            form.Button(2)->click();  // Help
            EXPECT_EQ(captionsOf(form), (QStringList{"&Yes", "&No", "&Help"}));
            EXPECT_TRUE(form.CheckBox1->isChecked());
            form.Button(1)->click();  // No
        } else {
            nestedLines = form.MessageLines();
            nestedCheckBox = form.CheckBox1->isVisible();
            form.Button(0)->click();
        }
    });
    // The outer message is suppressible; the nested one is not and must not touch its flag.
    ShowAgainMessage = 1;
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Delete?"), MessageKind::Confirmation, 1027, 0), mrNo);
    EXPECT_EQ(nestedLines, (QStringList{"Help file not found", "Tevomanual.EN.pdf"}));
    EXPECT_FALSE(nestedCheckBox);
    EXPECT_FALSE(ShowAgainFlags[1]);
}

TEST_F(MessageBoxTest, SplitsTextIntoLinesAtCarriageReturns)
{
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"a\r\rb", {"a", "", "b"}},
        {"one line", {"one line"}},
        {"", {""}},
        {"a\r", {"a"}},
        {"a\r\nb", {"a", "\nb"}},
    };
    for (const auto& [text, lines] : cases) {
        QStringList shown;
        ScopedModalHook hook([&](QDialog& dialog) { shown = static_cast<TMessageForm1&>(dialog).MessageLines(); });
        ShowMessageBox(text, MessageKind::Information, 4, 0);
        EXPECT_EQ(shown, lines) << text.toStdString();
    }
}

TEST_F(MessageBoxTest, CustomCaptionHoldsForOneCallOnly)
{
    QStringList first, second;
    ScopedModalHook hook([&](QDialog& dialog) {
        (first.isEmpty() ? first : second) = captionsOf(static_cast<TMessageForm1&>(dialog));
    });
    MessageForm1().CustomButtonCaption = QStringLiteral("selected");
    MessageForm1().CustomCaptionButtons = ButtonSet({MessageButton::Yes});
    ShowMessageBox(QStringLiteral("x"), MessageKind::Confirmation, 145, 0);
    ShowMessageBox(QStringLiteral("x"), MessageKind::Confirmation, 145, 0);
    EXPECT_EQ(first, (QStringList{"Selected", "&All", "&Abort"}));
    EXPECT_EQ(second, (QStringList{"&Yes", "&All", "&Abort"}));
}

TEST_F(MessageBoxTest, DoNotShowAgainSuppressesNextShowing)
{
    // The caller's side of a suppressible message.
    auto showSuppressible = [](int n) {
        if (!ShowAgainFlags[static_cast<size_t>(n)])
            return false;
        ShowAgainMessage = n;
        ShowMessageBox(QStringLiteral("Image windows will not be created."), MessageKind::Information, 4, 0);
        return true;
    };
    bool tick = false;
    bool boxShown = false;
    ScopedModalHook hook([&](QDialog& dialog) {
        auto& form = static_cast<TMessageForm1&>(dialog);
        boxShown = form.CheckBox1->isVisible();
        EXPECT_FALSE(form.CheckBox1->isChecked());
        form.CheckBox1->setChecked(tick);
        form.Button(0)->click();
    });

    EXPECT_TRUE(showSuppressible(1));  // left unticked: shown again next time
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(ShowAgainMessage, 0);
    EXPECT_TRUE(ShowAgainFlags[1]);
    tick = true;
    EXPECT_TRUE(showSuppressible(1));
    EXPECT_FALSE(ShowAgainFlags[1]);
    EXPECT_EQ(hook.runs, 2);
    EXPECT_FALSE(showSuppressible(1));
    EXPECT_EQ(hook.runs, 2);
    // The other message is unaffected, and an ordinary message has no check box.
    EXPECT_TRUE(ShowAgainFlags[2]);
    tick = false;
    ShowMessageBox(QStringLiteral("plain"), MessageKind::Information, 4, 0);
    EXPECT_FALSE(boxShown);
    EXPECT_FALSE(ShowAgainFlags[1]);
    EXPECT_TRUE(ShowAgainFlags[2]);
}

TEST_F(MessageBoxTest, ClosingByTitleBarAlsoRecordsTheTick)
{
    ScopedModalHook hook([](QDialog& dialog) {
        static_cast<TMessageForm1&>(dialog).CheckBox1->setChecked(true);
        dialog.close();
    });
    ShowAgainMessage = 2;
    EXPECT_EQ(ShowMessageBox(QStringLiteral("x"), MessageKind::Warning, 4, 0), mrCancel);
    EXPECT_FALSE(ShowAgainFlags[2]);
    EXPECT_TRUE(ShowAgainFlags[1]);
}

TEST_F(MessageBoxTest, QuestionFormButtonModes)
{
    TMessageForm& form = MessageForm();
    form.EditValue1->hide();
    form.LabelValue1->hide();
    form.ButtonMode = 3;
    QString first, second;
    QWidget* focused = nullptr;
    {
        ScopedModalHook hook([&](QDialog& dialog) {
            first = form.BitBtn1->text();
            second = form.BitBtn2->text();
            focused = dialog.focusWidget();
            form.BitBtn2->click();
        });
        EXPECT_EQ(RunModal(form), mrAbort);
    }
    EXPECT_EQ(first, QStringLiteral("&OK"));
    EXPECT_EQ(second, QStringLiteral("&Abort"));
    EXPECT_EQ(focused, form.EditValue2);
    EXPECT_EQ(form.ButtonMode, 4);
    EXPECT_TRUE(form.EditValue1->isHidden());

    // Mode 4 after the close: Yes and No; the first button shows the value rows again for the next use.
    ScopedModalHook hook([&](QDialog&) {
        first = form.BitBtn1->text();
        form.BitBtn1->click();
    });
    EXPECT_EQ(RunModal(form), mrYes);
    EXPECT_EQ(first, QStringLiteral("&Yes"));
    EXPECT_FALSE(form.EditValue1->isHidden());
    EXPECT_FALSE(form.LabelValue1->isHidden());
}

// The question with a value starts in its edit, whatever its buttons: letters are typed there,
// Return answers with the first button, Alt presses a button by its letter and Esc cancels. A
// question without a value answers its letters. Typed as a user types: into the widget with the focus.
TEST_F(MessageBoxTest, QuestionFormTypesIntoItsEditAndAnswersAltReturnAndEsc)
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct Case {
        const char* name;
        std::uint8_t mode;
        bool withEdit;
        bool clickIntoEdit;
        std::vector<Key> keys;
        int result;
        QString value;
    };
    const QString proposal = QStringLiteral("Anaglyphs 12_13");
    const Case cases[] = {
        {"Y and N are typed, Return answers Yes", 4, true, false,
         {{Qt::Key_End}, {Qt::Key_Y}, {Qt::Key_N}, {Qt::Key_Return}}, mrYes, proposal + "yn"},
        {"Alt+Y", 4, true, false, {{Qt::Key_Y, Qt::AltModifier}}, mrYes, proposal},
        {"Alt+N", 4, true, false, {{Qt::Key_N, Qt::AltModifier}}, mrNo, proposal},
        {"Return", 4, true, false, {{Qt::Key_Return}}, mrYes, proposal},
        {"Esc", 4, true, false, {{Qt::Key_Escape}}, mrCancel, proposal},
        {"a name edited after a click, then Alt+Y", 4, true, true,
         {{Qt::Key_End}, {Qt::Key_N}, {Qt::Key_Y}, {Qt::Key_Y, Qt::AltModifier}}, mrYes, proposal + "ny"},
        {"OK's value: letters are typed, Alt+O answers", 3, true, false,
         {{Qt::Key_End}, {Qt::Key_A}, {Qt::Key_O, Qt::AltModifier}}, mrOK, proposal + "a"},
        {"OK's value: Alt+A aborts", 3, true, false, {{Qt::Key_A, Qt::AltModifier}}, mrAbort, proposal},
        {"no value: N answers", 4, false, false, {{Qt::Key_N}}, mrNo, proposal},
        {"no value: Y answers", 4, false, false, {{Qt::Key_Y}}, mrYes, proposal},
        {"no value: Return answers Yes", 4, false, false, {{Qt::Key_Return}}, mrYes, proposal},
    };
    TMessageForm& form = MessageForm();
    form.LabelMessage->setText(QStringLiteral("Create new image?"));
    form.LabelValue1->setText(QStringLiteral("File name"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first button shows both value rows again after each use.
        form.LabelValue2->hide();
        form.EditValue2->hide();
        form.EditValue1->setText(proposal);
        form.EditValue1->setVisible(c.withEdit);
        form.LabelValue1->setVisible(c.withEdit);
        form.ButtonMode = c.mode;
        bool closed = false;
        ScopedModalHook hook([&](QDialog& dialog) {
            if (c.clickIntoEdit)
                QTest::mouseClick(form.EditValue1, Qt::LeftButton);
            for (const Key& k : c.keys) {
                QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, k.key, k.modifiers);
                if (!dialog.isVisible())
                    break;
            }
            closed = !dialog.isVisible();
        });
        EXPECT_EQ(RunModal(form), c.result);
        EXPECT_TRUE(closed);  // by the keys, not by the hook's closing
        EXPECT_EQ(form.EditValue1->text().toStdString(), c.value.toStdString());
    }
    form.LabelValue2->show();
    form.EditValue2->show();
}

// The kept question form starts every question empty: a value typed into one question (a file name)
// never comes up in the next one, nor a row or the buttons the earlier one hid or changed.
TEST_F(MessageBoxTest, EveryQuestionStartsWithoutTheValuesOfTheOneBefore)
{
    {
        TMessageForm& form = MessageForm();
        form.LabelMessage->setText(QStringLiteral("Create rectified image?"));
        form.LabelValue1->setText(QStringLiteral("File name"));
        form.EditValue1->setText(QStringLiteral("Rectification from image 1"));
        form.LabelValue2->hide();
        form.EditValue2->hide();
        form.ButtonMode = 3;
        ScopedModalHook hook([&](QDialog&) {
            form.EditValue2->setText(QStringLiteral("typed"));
            form.BitBtn2->click();
        });
        EXPECT_EQ(RunModal(form), mrAbort);
    }
    TMessageForm& next = MessageForm();
    EXPECT_EQ(next.EditValue1->text(), QString());
    EXPECT_EQ(next.EditValue2->text(), QString());
    EXPECT_EQ(next.LabelMessage->text(), QString());
    EXPECT_EQ(next.LabelValue1->text(), QString());
    EXPECT_FALSE(next.EditValue2->isHidden());
    EXPECT_FALSE(next.LabelValue2->isHidden());
    EXPECT_EQ(next.ButtonMode, 4);
}

// The wait note is not modal and its abort button stays disabled: polling never reports an abort.
TEST_F(MessageBoxTest, WaitWindowIsANonModalNoteWithADisabledAbortButton)
{
    TMessageWindow& window = MessageWindow();
    window.ShowWaitMessage(QStringLiteral("Process running: \rImport"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(window.BitBtn1->isEnabled());
    EXPECT_EQ(window.Label1->text(), QStringLiteral("Process running: \nImport"));

    QTimer::singleShot(0, window.BitBtn1, [&window] { QTest::mouseClick(window.BitBtn1, Qt::LeftButton); });
    bool aborted = false;
    for (int step = 0; step < 20 && !aborted; ++step) {
        QTest::qSleep(5);
        aborted = window.Aborted();
    }
    EXPECT_FALSE(aborted);
    EXPECT_TRUE(window.isVisible());  // the caller hides it
    window.hide();
}

// A run the user may stop (a project being opened): while the note shows, it alone takes input (a
// click on another window of the program goes nowhere), its abort button is enabled, and the
// button's click or a close by the title bar reaches the caller that polls. The caller's hide ends
// that run: the next note is the plain one again.
TEST_F(MessageBoxTest, WaitWindowOfARunTheUserMayStopTakesItsAbortWhileTheCallerPolls)
{
    QPushButton other(QStringLiteral("Other"));
    other.resize(120, 40);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    int otherClicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&otherClicks] { ++otherClicks; });

    TMessageWindow& window = MessageWindow();
    const struct Case {
        const char* name;
        bool byTitleBar;
    } cases[] = {{"abort button", false}, {"title bar", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.AllowAbort();
        window.ShowWaitMessage(QStringLiteral("Loading project: \rStart"));
        ASSERT_TRUE(window.isVisible());
        EXPECT_TRUE(window.BitBtn1->isEnabled());
        EXPECT_EQ(QApplication::activeModalWidget(), &window);

        QTimer::singleShot(0, &window, [&] {
            QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(60, 20));
            if (c.byTitleBar)
                window.windowHandle()->close();
            else
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                                  window.BitBtn1->mapTo(&window, window.BitBtn1->rect().center()));
        });
        bool aborted = false;
        for (int step = 0; step < 20 && !aborted; ++step) {
            QTest::qSleep(10);
            aborted = window.Aborted();
        }
        EXPECT_TRUE(aborted);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(otherClicks, 0);
    }

    window.ShowWaitMessage(QStringLiteral("Process running: \rImport"));
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(window.BitBtn1->isEnabled());
    EXPECT_FALSE(window.Aborted());
    window.hide();
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(otherClicks, 1);  // the click above does reach the window when nothing blocks it
}

// A pop-up still open when such a run starts (a menu, the completion list of a file dialog's name
// field) is closed: open, it would take the first click, the one meant for the abort button.
TEST_F(MessageBoxTest, WaitWindowOfARunTheUserMayStopClosesAPopupLeftOpen)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);

    TMessageWindow& window = MessageWindow();
    window.AllowAbort();
    window.ShowWaitMessage(QStringLiteral("Loading project: \rObjects"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTimer::singleShot(0, &window, [&window] {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          window.BitBtn1->mapTo(&window, window.BitBtn1->rect().center()));
    });
    bool aborted = false;
    for (int step = 0; step < 20 && !aborted; ++step) {
        QTest::qSleep(10);
        aborted = window.Aborted();
    }
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(menu.isVisible());
    window.hide();
}

// The callers' two lines, "Process running: " and what runs, end at a carriage return as in the
// message box; the note shows them on two lines, not run together on one.
TEST_F(MessageBoxTest, WaitWindowBreaksItsTextAtCarriageReturns)
{
    struct Case {
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("Process running: \rImporting data"), QStringLiteral("Process running: \nImporting data")},
        {QStringLiteral("Process running: \rVRML export\r"), QStringLiteral("Process running: \nVRML export")},
        {QStringLiteral("Loading project: \nImages"), QStringLiteral("Loading project: \nImages")},
    };
    TMessageWindow& window = MessageWindow();
    for (const Case& c : cases) {
        window.ShowWaitMessage(c.text);
        EXPECT_EQ(window.Label1->text(), c.shown) << c.text.toStdString();
    }
    window.hide();
}

// Box and wait window stand over the main window, not over a dialog that happens to be active;
// the box's title bar carries the help icon beside system menu, minimise and maximise.
TEST_F(MessageBoxTest, BoxAndWaitWindowAreCentredOverTheMainWindow)
{
    QMainWindow main;
    main.setGeometry(100, 100, 800, 600);
    main.show();
    QDialog other;
    other.setGeometry(950, 600, 200, 120);
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_EQ(QApplication::activeWindow(), &other);
    const QPoint centre = main.frameGeometry().center();
    auto offCentre = [&](const QWidget& window) {
        return (window.frameGeometry().center() - centre).manhattanLength();
    };

    int boxOff = -1;
    Qt::WindowFlags flags;
    {
        ScopedModalHook hook([&](QDialog& dialog) {
            boxOff = offCentre(dialog);
            flags = dialog.windowFlags();
            dialog.reject();
        });
        ShowMessageBox(QStringLiteral("Overwrite?"), MessageKind::Confirmation, 1027, 0);
    }
    EXPECT_LE(boxOff, 6);  // rounding of the two centres
    for (Qt::WindowType icon : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                Qt::WindowContextHelpButtonHint})
        EXPECT_TRUE(flags.testFlag(icon)) << icon;

    TMessageWindow& wait = MessageWindow();
    wait.ShowWaitMessage(QStringLiteral("Process running: \rImport"));
    EXPECT_LE(offCentre(wait), 6);
    wait.hide();
}

TEST_F(MessageBoxTest, RunsItsOwnModalLoopWithoutHook)
{
    // The ordinary path: a press arriving through the event loop ends the modal run.
    QTimer::singleShot(0, [] { MessageForm1().Button(1)->click(); });
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Overwrite?"), MessageKind::Confirmation, 1027, 0), mrNo);
}

// The buttons give the width; the box is as tall as built (214) and grows when the text, folded to
// that width, needs more.
TEST_F(MessageBoxTest, TakesItsWidthFromTheButtonsAndGrowsForItsText)
{
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"short", QStringLiteral("Saved.")},
        {"one long line", QString(QStringLiteral("A line of words that goes on. ")).repeated(12)},
        {"many lines", QStringLiteral("line\r").repeated(20)},
    };
    QSize sizes[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        ScopedModalHook hook([&](QDialog& dialog) {
            sizes[i] = dialog.size();
        });
        ShowMessageBox(cases[i].text, MessageKind::Information, ButtonSet({MessageButton::OK}), 0);
    }
    // A short text: the box as built.
    EXPECT_EQ(sizes[0], QSize(300, 214));
    // A long line does not widen the box: it is folded, which makes the box taller.
    for (const QSize& size : sizes)
        EXPECT_EQ(size.width(), 300);
    EXPECT_GT(sizes[1].height(), 214);
    // Many lines make the box taller.
    EXPECT_GT(sizes[2].height(), sizes[1].height());
}

// The keyboard reaches every question through the box itself: Return presses the default button
// (No where the caller names it), Space the focused one, Esc a refusing button, and a button's
// underlined letter presses it, alone or with Alt.
TEST_F(MessageBoxTest, EveryQuestionAnswersReturnEscAndItsLetters)
{
    using B = MessageButton;
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct Case {
        const char* name;
        MessageKind kind;
        MessageButtons buttons;
        std::optional<MessageButton> byDefault;
        std::vector<Key> keys;
        int result;
    };
    const MessageKind ask = MessageKind::Confirmation;
    const Case cases[] = {
        {"Return takes the first button", ask, ButtonSet({B::Yes, B::No}), {}, {{Qt::Key_Return}}, mrYes},
        {"Return takes the named default", ask, ButtonSet({B::Yes, B::No, B::Help}), B::No, {{Qt::Key_Return}}, mrNo},
        {"Return keeps the work asked for", ask, ButtonSet({B::Yes, B::No, B::Abort}),
         ReturnAnswer(QuestionYes::KeepsRequestedWork), {{Qt::Key_Return}}, mrYes},
        {"Return refuses to replace other data", ask, ButtonSet({B::Yes, B::No, B::All, B::Help}),
         ReturnAnswer(QuestionYes::ReplacesOtherData), {{Qt::Key_Return}}, mrNo},
        {"Enter of the keypad", ask, ButtonSet({B::Yes, B::No, B::All, B::Help}), B::No,
         {{Qt::Key_Enter, Qt::KeypadModifier}}, mrNo},
        {"Space presses the default, which has the focus", ask, ButtonSet({B::Yes, B::No}), B::No,
         {{Qt::Key_Space}}, mrNo},
        {"a plain message closes with Return", MessageKind::Information, ButtonSet({B::OK}), {},
         {{Qt::Key_Return}}, mrOK},
        {"Esc is No without Cancel or Abort", ask, ButtonSet({B::Yes, B::No, B::All, B::Help}), B::No,
         {{Qt::Key_Escape}}, mrNo},
        {"Esc is Cancel", MessageKind::Warning, ButtonSet({B::Yes, B::Cancel, B::Ignore, B::Help}), {},
         {{Qt::Key_Escape}}, mrCancel},
        {"Esc is Abort", ask, ButtonSet({B::Yes, B::Abort, B::All}), {}, {{Qt::Key_Escape}}, mrAbort},
        {"Esc is the only button of an error", MessageKind::Error, ButtonSet({B::OK}), {}, {{Qt::Key_Escape}}, mrOK},
        {"a letter alone", ask, ButtonSet({B::Yes, B::No, B::All, B::Help}), B::No, {{Qt::Key_A}}, mrAll},
        {"a letter with Alt", ask, ButtonSet({B::Yes, B::No}), B::No, {{Qt::Key_Y, Qt::AltModifier}}, mrYes},
        {"N presses No", ask, ButtonSet({B::Yes, B::No, B::Abort, B::Help}), {}, {{Qt::Key_N}}, mrNo},
        {"a shared letter moves the focus, Return presses the focused button", ask,
         ButtonSet({B::Yes, B::YesToAll, B::No}), B::No, {{Qt::Key_Y}, {Qt::Key_Y}, {Qt::Key_Return}}, mrYesToAll},
        {"Help's letter keeps the box open", MessageKind::Information, ButtonSet({B::OK, B::Help}), {},
         {{Qt::Key_H}, {Qt::Key_Return}}, mrOK},
    };
    FakeServices services;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.manualTopics.clear();
        ScopedModalHook hook([&](QDialog& dialog) {
            for (const Key& k : c.keys) {
                // As a user types: into the widget with the focus, which passes on what it does not use.
                QWidget* focus = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
                QTest::keyClick(focus, Qt::Key(k.key), k.modifiers);
                if (!dialog.isVisible())
                    break;
            }
        });
        const int result = c.byDefault ? ShowMessageBoxHelp(QStringLiteral("Overwrite point 7 ?"), c.kind, c.buttons,
                                                             *c.byDefault, QStringLiteral("Messen_Vorwärtsschnitt"))
                                       : ShowMessageBoxHelp(QStringLiteral("Overwrite point 7 ?"), c.kind, c.buttons,
                                                            QStringLiteral("Messen_Vorwärtsschnitt"));
        EXPECT_EQ(result, c.result);
        const bool helpAsked = c.keys.front().key == Qt::Key_H;
        EXPECT_EQ(services.manualTopics, helpAsked ? QStringList{QStringLiteral("Messen_Vorwärtsschnitt")} : QStringList());
    }
}

// A question of a few long lines is shown whole: the box is as tall as its lines once folded to
// the width it can have, and no scroll bar hides the last of them.
TEST_F(MessageBoxTest, ShowsAQuestionWholeWithoutScrolling)
{
    const QString texts[] = {
        QStringLiteral("Object \"Control points\" already holds points 1-8 (8 points).\r"
                       "Replace their coordinates with the intersected values and add the 16 new points?\r\r"
                       "No keeps the object as it is: nothing is stored.\r"
                       "For the results alone, choose or type another object."),
        QStringLiteral("Save displayed orientation values?"),
        QStringLiteral("line\r").repeated(12),
        QString(QStringLiteral("A line of words that goes on. ")).repeated(12),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(30).toStdString());
        bool scrolls = true;
        int hidden = -1;
        ScopedModalHook hook([&](QDialog& dialog) {
            auto& form = static_cast<TMessageForm1&>(dialog);
            QCoreApplication::processEvents();  // the memo lays its text out at its final size
            scrolls = form.Memo1->verticalScrollBar()->isVisible();
            hidden = form.Memo1->verticalScrollBar()->maximum();
        });
        ShowMessageBox(text, MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}), 0);
        EXPECT_FALSE(scrolls);
        EXPECT_EQ(hidden, 0);
    }
}
