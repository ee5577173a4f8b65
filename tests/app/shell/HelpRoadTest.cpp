// The help side on the real main window: Help > Instruction manual and Error messages, a frame's "?"
// button, the quick-help frame's manual button and a message box's Help button all reach the reader
// with the manual and its destination; a missing reader or manual is told, never silently dropped.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "CommandFramework.h"
#include "FrameRegistry.h"
#include "InfoFrames.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "PanelFrames.h"
#include "ProjectTree.h"
#include "Settings.h"
#include "MeasureWindows.h"
#include "TFrameQuickHelp.h"
#include "TMainForm.h"
#include "UiHelpers.h"

namespace {

class HelpRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterInfoFrames();
        RegisterPanelFrames();
        // The installed data folder is where an installed program finds its manual.
        oldDataDirs_ = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(temp_.file(QStringLiteral("share"))));
        SetProgramStarter([this](const QString& program, const QStringList& arguments) {
            started << (QStringList{program} + arguments);
            return true;
        });
    }
    void TearDown() override
    {
        SetProgramStarter({});
        qputenv("XDG_DATA_DIRS", oldDataDirs_);
    }

    // The manual in the first resource folder, which must be this test's data folder.
    QString installManual()
    {
        const QString folder = ResourceFolders().value(0);
        EXPECT_TRUE(folder.startsWith(temp_.path())) << folder.toStdString();
        QDir().mkpath(folder);
        const QString manual = QDir(folder).filePath(ApplicationSettings.ManualFile);
        QFile file(manual);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n") > 0);
        return manual;
    }
    // The window shown (signed in), so that its frames exist.
    static bool showSignedIn(TMainForm& form, DialogScript& dialogs)
    {
        dialogs.SignIn();
        form.show();
        const bool shown = QTest::qWaitForWindowExposed(&form) && dialogs.pending() == 0;
        dialogs.shown.clear();
        return shown;
    }
    // A program named like a common reader, so that its destination form is the one it reads.
    QString installReader(const QString& name)
    {
        return temp_.writeProgram(name);
    }
    // Clicks a message box's Help button, then closes the box as by its OK button.
    static DialogScript::Answer pressHelpThenOK()
    {
        return [](QDialog& dialog) {
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text().remove(QLatin1Char('&')) == QLatin1String("Help"))
                    button->click();
            dialog.done(mrOK);
        };
    }

    AppEnvironment environment_;
    TempFolder temp_;
    QByteArray oldDataDirs_;
    QList<QStringList> started;
};

}  // namespace

TEST_F(HelpRoad, ManualOpensAtTheDestinationFromMenuFrameQuickHelpAndMessageBox)
{
    DialogScript dialogs;
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(showSignedIn(form, dialogs));
    const QString manual = installManual();
    ApplicationSettings.PDFreader = installReader(QStringLiteral("evince"));
    form.UpdateMenuState();

    QAction* instructions = form.Command(QStringLiteral("Handbuch1"));
    QAction* errors = form.Command(QStringLiteral("Fehlermeldungen1"));
    ASSERT_TRUE(instructions && instructions->isEnabled());
    ASSERT_TRUE(errors && errors->isEnabled());
    instructions->trigger();
    errors->trigger();

    TFrame* residuals = form.Frame(QStringLiteral("FrameResiduals"));
    ASSERT_TRUE(residuals);
    auto* frameHelp = residuals->findChild<QToolButton*>(QStringLiteral("spFrameHelp"));
    ASSERT_TRUE(frameHelp);
    frameHelp->click();

    auto* quickHelp = dynamic_cast<TFrameHelp*>(form.Frame(QStringLiteral("FrameHelp")));
    ASSERT_TRUE(quickHelp && quickHelp->Button1);
    QAction* helpWindow = form.Command(QStringLiteral("Hilfefenster1"));
    ASSERT_TRUE(helpWindow);
    helpWindow->trigger();
    ASSERT_TRUE(quickHelp->Button1->isEnabled());
    quickHelp->Button1->click();

    dialogs.Then(pressHelpThenOK());
    ShowMessageBox(QStringLiteral("Error 1004"), MessageKind::Error,
                   ButtonSet({MessageButton::OK, MessageButton::Help}), 1004);

    const QString reader = ApplicationSettings.PDFreader;
    const QList<QStringList> expected{
        {reader, manual},
        {reader, QStringLiteral("--named-dest=Hilfe_Fehlermeldungen"), manual},
        {reader, QStringLiteral("--named-dest=Fenster_Residuen"), manual},
        {reader, QStringLiteral("--named-dest=Hilfe"), manual},
        {reader, QStringLiteral("--named-dest=Fehler_1004"), manual},
    };
    EXPECT_EQ(started, expected);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Error 1004")});
}

// The program's teaching file sends Measure > Image coordinates to its place in the manual: the
// quick-help frame's E-Learning button, Ctrl+F1 in the main window and in an image window open the
// reader there.
// The measuring frames' "?" gives the help frame the frame's place in the manual, not the first page.
TEST_F(HelpRoad, AMeasuringFramesHelpLeadsTheManualButtonToItsTopic)
{
    RegisterMeasureFrames();
    DialogScript dialogs;
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(showSignedIn(form, dialogs));
    const QString manual = installManual();
    ApplicationSettings.PDFreader = installReader(QStringLiteral("evince"));
    form.UpdateMenuState();

    TFrame* measure = form.Frame(QStringLiteral("FrameImageMeas"));
    ASSERT_TRUE(measure);
    QToolButton* frameHelp = nullptr;
    for (QToolButton* button : measure->findChildren<QToolButton*>())
        if (button->text() == QLatin1String("?"))
            frameHelp = button;
    ASSERT_TRUE(frameHelp);
    frameHelp->click();
    auto* quickHelp = dynamic_cast<TFrameHelp*>(form.Frame(QStringLiteral("FrameHelp")));
    ASSERT_TRUE(quickHelp && quickHelp->Button1 && quickHelp->Button1->isEnabled());
    quickHelp->Button1->click();

    const QList<QStringList> expected{{ApplicationSettings.PDFreader,
                                       QStringLiteral("--named-dest=Messen_Bildkoordinaten"), manual}};
    EXPECT_EQ(started, expected);
}

TEST_F(HelpRoad, ELearningAndCtrlF1OpenTheTeachingFilesPlaceInTheManual)
{
    DialogScript dialogs;
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(showSignedIn(form, dialogs));
    const QString manual = installManual();
    ApplicationSettings.PDFreader = installReader(QStringLiteral("evince"));
    QFile teaching(QStringLiteral(TEVO_DATA_DIR) + QStringLiteral("/Tevoteaching.txt"));
    ASSERT_TRUE(teaching.open(QIODevice::ReadOnly));
    form.TeachingList = QString::fromUtf8(teaching.readAll()).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    form.TeachingFolder = QFileInfo(manual).absolutePath();
    ApplicationSettings.QuickHelpFile = QStringLiteral(TEVO_DATA_DIR) + QStringLiteral("/TevoQuickHelp.EN.rtf");

    auto* quickHelp = dynamic_cast<TFrameHelp*>(form.Frame(QStringLiteral("FrameHelp")));
    ASSERT_TRUE(quickHelp && quickHelp->Button3);
    QAction* helpWindow = form.Command(QStringLiteral("Hilfefenster1"));
    ASSERT_TRUE(helpWindow);
    helpWindow->trigger();

    QAction* coordinates = nullptr;
    for (QAction* action : form.findChildren<QAction*>())
        if (MenuItemPath(action) == QLatin1String("Measure:Image coordinates:"))
            coordinates = action;
    ASSERT_TRUE(coordinates);
    form.BeginMenuCommand(coordinates, 0);
    EXPECT_EQ(TeachingDocument, manual + QStringLiteral("#Messen_Bildkoordinaten"));
    ASSERT_TRUE(quickHelp->Button3->isEnabled());
    quickHelp->Button3->click();
    QTest::keyClick(&form, Qt::Key_F1, Qt::ControlModifier);
    static_cast<TImageWindowHost&>(form).OpenTeachingDocument();

    const QStringList atThePlace{ApplicationSettings.PDFreader, QStringLiteral("--named-dest=Messen_Bildkoordinaten"),
                                 manual};
    EXPECT_EQ(started, QList<QStringList>({atThePlace, atThePlace, atThePlace}));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
    form.EndMenuCommand();
}

TEST_F(HelpRoad, MissingReaderOrManualIsTold)
{
    DialogScript dialogs;
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(showSignedIn(form, dialogs));

    // No reader: the menu items are off, and the other help buttons say why nothing opens.
    installManual();
    ApplicationSettings.PDFreader = temp_.file(QStringLiteral("no reader"));
    form.UpdateMenuState();
    ASSERT_TRUE(form.Command(QStringLiteral("Handbuch1")));
    EXPECT_FALSE(form.Command(QStringLiteral("Handbuch1"))->isEnabled());
    TFrame* residuals = form.Frame(QStringLiteral("FrameResiduals"));
    ASSERT_TRUE(residuals);
    auto* frameHelp = residuals->findChild<QToolButton*>(QStringLiteral("spFrameHelp"));
    ASSERT_TRUE(frameHelp);
    dialogs.Press(mrOK);
    frameHelp->click();
    dialogs.Then(pressHelpThenOK()).Press(mrOK);
    ShowMessageBox(QStringLiteral("Error 7"), MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}),
                   7);
    const QString noReader = QStringLiteral("No program found for displaying help file");
    EXPECT_EQ(dialogs.shown, QStringList({noReader, QStringLiteral("Error 7"), noReader}));

    // A reader but no manual: Help > Instruction manual names the file it looked for.
    QFile::remove(QDir(ResourceFolders().value(0)).filePath(ApplicationSettings.ManualFile));
    ApplicationSettings.PDFreader = installReader(QStringLiteral("okular"));
    form.UpdateMenuState();
    QAction* instructions = form.Command(QStringLiteral("Handbuch1"));
    ASSERT_TRUE(instructions && instructions->isEnabled());
    dialogs.shown.clear();
    dialogs.Press(mrOK);
    instructions->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("Help file not found"))) << dialogs.shown[0].toStdString();
    EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("Tevomanual.pdf"))) << dialogs.shown[0].toStdString();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(dialogs.pending(), 0);
}

// F1 with the focus in a docked frame does what the frame's "?" does (the manual at the frame's page,
// or the frame's quick help leading the manual button to its topic) instead of the general quick help;
// outside the frames it still shows the quick help.
TEST_F(HelpRoad, F1InADockedFrameDoesWhatItsQuestionMarkDoes)
{
    RegisterMeasureFrames();
    DialogScript dialogs;
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(showSignedIn(form, dialogs));
    const QString manual = installManual();
    const QString reader = ApplicationSettings.PDFreader = installReader(QStringLiteral("evince"));
    ApplicationSettings.QuickHelpFile = QStringLiteral(TEVO_DATA_DIR) + QStringLiteral("/TevoQuickHelp.EN.rtf");
    form.UpdateMenuState();
    QApplication::setActiveWindow(&form);
    auto* quickHelp = dynamic_cast<TFrameHelp*>(form.Frame(QStringLiteral("FrameHelp")));
    ASSERT_TRUE(quickHelp && quickHelp->Button1);
    auto pressF1In = [&](QWidget* inside) {
        inside->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([inside] { return inside->hasFocus(); }, 2000));
        QTest::keyClick(inside, Qt::Key_F1);
    };

    struct Case {
        const char* Frame;
        const char* Destination;
    } const cases[] = {
        {"FrameResiduals", "Fenster_Residuen"},          // its "?" opens the manual there
        {"FrameImageMeas", "Messen_Bildkoordinaten"},    // its "?" shows its quick help
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Frame);
        started.clear();
        TFrame* frame = form.Frame(QLatin1String(c.Frame));
        ASSERT_TRUE(frame);
        form.ShowFrame(frame, true);
        // An edit field when the frame has one: it takes the key's release for itself.
        QWidget* inside = nullptr;
        for (QLineEdit* edit : frame->findChildren<QLineEdit*>())
            if (!inside && edit->isVisible() && edit->isEnabled())
                inside = edit;
        for (QWidget* w : frame->findChildren<QWidget*>())
            if (!inside && w->isVisible() && w->focusPolicy() != Qt::NoFocus && !qobject_cast<QAbstractButton*>(w))
                inside = w;
        ASSERT_TRUE(inside);
        ASSERT_NO_FATAL_FAILURE(pressF1In(inside));
        // The manual opened at once, or the quick help's manual button opens it at the frame's topic.
        if (started.isEmpty() && quickHelp->isVisible() && quickHelp->Button1->isEnabled())
            quickHelp->Button1->click();
        EXPECT_EQ(started, QList<QStringList>{QStringList({reader, QStringLiteral("--named-dest=") +
                                                                      QLatin1String(c.Destination),
                                                           manual})});
        EXPECT_NE(quickHelp->ShownTopic(), 2);
        form.ShowFrame(frame, false);
    }

    // Outside the frames: the general quick help.
    started.clear();
    ASSERT_NO_FATAL_FAILURE(pressF1In(&form.ProjectTree().View()));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(quickHelp->ShownTopic(), 2);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
}
