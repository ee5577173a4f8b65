#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>

#include "AppTestSupport.h"
#include "CommandFramework.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "ProgramWindows.h"
#include "QuickHelp.h"
#include "Settings.h"
#include "TFrameQuickHelp.h"
#include "TMainForm.h"

namespace {

QStringList plain(const std::vector<TRichParagraph>& paragraphs)
{
    QStringList lines;
    for (const TRichParagraph& p : paragraphs)
        lines << p.PlainText();
    return lines;
}

std::vector<TRichParagraph> lines(const QStringList& texts)
{
    return ReadRichText(texts.join(QLatin1Char('\n')).toUtf8());
}

// The quick help as shipped with the program.
QString shippedQuickHelp()
{
    return QStringLiteral(TEVO_DATA_DIR "/TevoQuickHelp.EN.rtf");
}

QString joined(const std::vector<TRichParagraph>& paragraphs)
{
    return plain(paragraphs).join(QLatin1Char('\n'));
}

// Every command of the main menu (items the command table runs, sub-menus walked): its menu path and
// its caption, the keyword of its quick-help topic.
void collectMenuCommands(const QList<QAction*>& items, QList<std::pair<QString, QString>>& commands)
{
    for (QAction* item : items) {
        if (item->isSeparator())
            continue;
        if (item->menu()) {
            collectMenuCommands(item->menu()->actions(), commands);
            continue;
        }
        if (TMainForm::CommandServiceOf(item->objectName()).Kind != TMainForm::TCommandService::None)
            commands.push_back({QuickHelpMenuKeyword(MenuItemPath(item)), QString(item->text()).remove(u'&')});
    }
}

// The main window signed in and shown with the shipped quick help; no project open.
struct QuickHelpWindow {
    AppEnvironment environment;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;
    TFrameHelp* help = nullptr;
    bool shown = false;
    QuickHelpWindow()
    {
        RegisterProgramWindows();
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        ApplicationSettings.LoadWindows = 2;  // the projects open without pictures
        form->resize(1366, 768);
        form->show();
        ApplicationSettings.QuickHelpFile = shippedQuickHelp();
        help = dynamic_cast<TFrameHelp*>(form->Frame(QStringLiteral("FrameHelp")));
        shown = QTest::qWaitForWindowExposed(form.get()) && help && QFileInfo::exists(shippedQuickHelp());
    }
    ~QuickHelpWindow()
    {
        if (form)
            form->close();
    }
    QString text() const { return help->RichEdit1->toPlainText(); }
};

}  // namespace

TEST(QuickHelpRichText, ReadsParagraphsWithTheirFormatsAndSkipsTablesAndUnknownWords)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
        "{\\*\\generator Writer 1.0;}\\viewkind4\\pard\\f0\\fs20 [StartProject]\\par\n"
        "Plain \\b bold\\b0  \\i italic\\i0  \\ul under\\ulnone  \\cf1 red\\cf0  end\\par\n"
        "{\\b group}after \\'e4\\u8364?\\tab x\\par\n"
        "\\cf2 blue \\{brace\\}\\\\\\par\n"
        "}";
    const std::vector<TRichParagraph> p = ReadRichText(rtf);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].PlainText(), QStringLiteral("[StartProject]"));
    EXPECT_EQ(p[1].PlainText(), QStringLiteral("Plain bold italic under red end"));
    EXPECT_EQ(p[2].PlainText(), QStringLiteral("groupafter ä€\tx"));
    EXPECT_EQ(p[3].PlainText(), QStringLiteral("blue {brace}\\"));

    struct Expect { QString text; bool b, i, u, colored; std::uint32_t color; };
    const Expect runs[] = {{QStringLiteral("Plain "), false, false, false, false, 0},
                           {QStringLiteral("bold"), true, false, false, false, 0},
                           {QStringLiteral(" "), false, false, false, false, 0},
                           {QStringLiteral("italic"), false, true, false, false, 0},
                           {QStringLiteral(" "), false, false, false, false, 0},
                           {QStringLiteral("under"), false, false, true, false, 0},
                           {QStringLiteral(" "), false, false, false, false, 0},
                           {QStringLiteral("red"), false, false, false, true, 0x0000FF},
                           {QStringLiteral(" end"), false, false, false, false, 0}};
    ASSERT_EQ(p[1].Runs.size(), std::size(runs));
    for (size_t k = 0; k < std::size(runs); ++k) {
        SCOPED_TRACE(k);
        const TRichRun& r = p[1].Runs[k];
        EXPECT_EQ(r.Text, runs[k].text);
        EXPECT_EQ(r.Bold, runs[k].b);
        EXPECT_EQ(r.Italic, runs[k].i);
        EXPECT_EQ(r.Underline, runs[k].u);
        EXPECT_EQ(r.HasColor, runs[k].colored);
        if (r.HasColor)
            EXPECT_EQ(r.Color, runs[k].color);
    }
    // The group's bold ends with the group.
    ASSERT_GE(p[2].Runs.size(), 2u);
    EXPECT_TRUE(p[2].Runs[0].Bold);
    EXPECT_FALSE(p[2].Runs[1].Bold);
    EXPECT_EQ(p[3].Runs[0].Color, 0xFF0000u);
}

TEST(QuickHelpRichText, PlainTextFilesAndBrokenInputStillGiveLines)
{
    EXPECT_EQ(plain(ReadRichText("a\r\nb\n\nc\n")), (QStringList{"a", "b", "", "c"}));
    // Windows-1252 when the bytes are not UTF-8.
    EXPECT_EQ(plain(ReadRichText("gr\xfc\xdf")), QStringList{QStringLiteral("grüß")});
    // Unbalanced braces, a cut escape and a huge parameter neither crash nor hang.
    EXPECT_EQ(plain(ReadRichText("{\\rtf1 a}}}\\par b\\'")), (QStringList{"a", "b"}));
    EXPECT_EQ(plain(ReadRichText("{\\rtf1 x\\fs99999999999999 y")), QStringList{"xy"});
    EXPECT_TRUE(ReadRichText("").empty());
}

TEST(QuickHelpSections, SectionNamesFollowTheTopics)
{
    EXPECT_EQ(QuickHelpSectionName(18, QStringLiteral("New project")), QStringLiteral("Menu_New project"));
    EXPECT_EQ(QuickHelpSectionName(4, QString()), QStringLiteral("MeasureImagePoints"));
    EXPECT_EQ(QuickHelpSectionName(2, QStringLiteral("ignored")), QStringLiteral("StartProject"));
    EXPECT_EQ(QuickHelpSectionName(38, QString()), QStringLiteral("MeasureGCP"));
    EXPECT_TRUE(QuickHelpSectionName(39, QString()).isEmpty());
    EXPECT_TRUE(QuickHelpSectionName(-1, QString()).isEmpty());
}

// A menu command's topic is named by its caption: the commands of one caption in several menus (Image
// coordinates, Properties, Filter, Resection ...) share it. The welcome topic has its one section.
TEST(QuickHelpSections, MenuCommandsAreLookedUpByTheirCaption)
{
    struct KeywordCase {
        const char* path;
        const char* keyword;
    };
    const KeywordCase keywords[] = {
        {"Measure:Image coordinates:", "Measure > Image coordinates"},
        {"Orientation:Bundle adjustment:Input data:", "Orientation > Bundle adjustment > Input data"},
        {"Properties:", "Properties"},  // a tree popup's item has no menu above it
        {"", ""},
    };
    for (const KeywordCase& c : keywords)
        EXPECT_EQ(QuickHelpMenuKeyword(QLatin1String(c.path)), QLatin1String(c.keyword)) << c.path;

    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("h.rtf"), "[StartProject]\nwelcome\n[Menu_Image coordinates]\nany\n"
                                                      "[Menu_Measure > Image coordinates]\nmeasure\n"));
    const QString file = folder.file(QStringLiteral("h.rtf"));
    TQuickHelpCache cache;
    struct LoadCase {
        int topic;
        const char* keyword;
        const char* expected;
    };
    const LoadCase loads[] = {
        {18, "Image coordinates", "any"},
        {18, "VRML", "No quick help available for this function"},
        {2, "", "welcome"},
    };
    for (const LoadCase& c : loads) {
        bool read = false;
        EXPECT_EQ(joined(LoadQuickHelp(cache, file, c.topic, QLatin1String(c.keyword), &read)),
                  QLatin1String(c.expected))
            << c.topic << " " << c.keyword;
        EXPECT_TRUE(read) << c.topic << " " << c.keyword;
    }
}

TEST(QuickHelpSections, SectionRulesTable)
{
    struct Case {
        const char* what;
        QStringList file;
        QString name;
        QStringList expected;
        bool found;
    };
    const Case cases[] = {
        {"own lines only", {"[A]", "a1", "a2", "[B]", "b1"}, "A", {"a1", "a2"}, true},
        {"heading without regard to case", {"x", "[MeasureImagePoints]", "m"}, "measureimagepoints", {"m"}, true},
        {"last section to the end without its empty lines", {"[A]", "a", "[B]", "b1", "", "b2", "", "  ", "\t"},
         "B", {"b1", "", "b2"}, true},
        {"heading on the last line", {"[A]", "a", "[B]"}, "B", {}, true},
        {"heading before the last line keeps it", {"[A]", "[B]", "[C]"}, "B", {"[C]"}, true},
        {"empty section", {"[A]", "[B]", "b", "c"}, "A", {}, true},
        {"first of two equal headings", {"[A]", "1", "[A]", "2"}, "A", {"1"}, true},
        {"line with a bracket inside does not end it", {"[A]", "see [B]", "[B]"}, "A", {"see [B]"}, true},
        {"missing", {"[A]", "a"}, "Z", {}, false},
        {"menu section", {"[Menu_New project]", "Creates a project.", "[Menu_Open]"}, "Menu_New project",
         {"Creates a project."}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TRichParagraph> p = lines(c.file);
        const TQuickHelpSection s = FindQuickHelpSection(p, c.name);
        EXPECT_EQ(s.Heading >= 0, c.found);
        if (!c.found)
            continue;
        QStringList got;
        for (int k = s.First; k < s.End; ++k)
            got << p[size_t(k)].PlainText();
        EXPECT_EQ(got, c.expected);
    }
}

TEST(QuickHelpFile, MessagesForMissingFileMissingSectionAndUnreadableFile)
{
    TempFolder folder;
    TQuickHelpCache cache;
    const QString missing = folder.file(QStringLiteral("none.rtf"));
    bool read = true;
    EXPECT_EQ(plain(LoadQuickHelp(cache, missing, 2, {}, &read)), QStringList{"Help file not found: " + missing});
    EXPECT_FALSE(read);

    ASSERT_TRUE(folder.write(QStringLiteral("help.rtf"), "{\\rtf1 [StartProject]\\par Start here.\\par}"));
    const QString file = folder.file(QStringLiteral("help.rtf"));
    EXPECT_EQ(plain(LoadQuickHelp(cache, file, 2, {})), QStringList{"Start here."});
    EXPECT_EQ(plain(LoadQuickHelp(cache, file, 4, {})), QStringList{"No quick help available for this function"});

    // A folder of the help file's name cannot be read as a file.
    const QString dirName = folder.file(QStringLiteral("dir.rtf"));
    ASSERT_TRUE(QDir().mkpath(dirName));
    read = true;
    EXPECT_EQ(plain(LoadQuickHelp(cache, dirName, 2, {}, &read)), QStringList{"File could not be loaded: " + dirName});
    EXPECT_FALSE(read);
}

TEST(QuickHelpFile, ReadAgainOnlyWhenTheFileChanges)
{
    TempFolder folder;
    TQuickHelpCache cache;
    ASSERT_TRUE(folder.write(QStringLiteral("h.rtf"), "[StartProject]\nold\n"));
    const QString file = folder.file(QStringLiteral("h.rtf"));
    EXPECT_EQ(plain(LoadQuickHelp(cache, file, 2, {})), QStringList{"old"});
    EXPECT_EQ(plain(LoadQuickHelp(cache, file, 1, {})), QStringList{"No quick help available for this function"});
    EXPECT_EQ(cache.Loads(), 1);
    ASSERT_TRUE(folder.write(QStringLiteral("h.rtf"), "[StartProject]\nnew text\n"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QFileInfo(file).lastModified().addSecs(5), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_EQ(plain(LoadQuickHelp(cache, file, 2, {})), QStringList{"new text"});
    EXPECT_EQ(cache.Loads(), 2);
}

TEST(QuickHelpFile, HtmlKeepsFormatsAndEscapesText)
{
    const auto p = ReadRichText("{\\rtf1{\\colortbl;\\red0\\green128\\blue0;}\\b a<b\\b0 \\cf1\\i c&\\par}");
    const QString html = QuickHelpHtml(p);
    EXPECT_TRUE(html.contains(QStringLiteral("<b>a&lt;b</b>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<i><span style=\"color:#008000\">c&amp;</span></i>"))) << html.toStdString();
}

// The shipped quick help: every command of the main menu has a topic under its caption; a caption that
// several commands share covers each of them by its menu path; none is the old filler that only repeated
// the caption, and no topic names a command that is not there (Orientation > Bundle adjustment >
// Adjustment never shows: the program has no adjustment of its own).
TEST(QuickHelpShipped, EveryMenuCommandHasItsTopicAndNoneIsFiller)
{
    QuickHelpWindow window;
    ASSERT_TRUE(window.shown);
    QList<std::pair<QString, QString>> commands;
    collectMenuCommands(window.form->menuBar()->actions(), commands);
    ASSERT_GT(commands.size(), 100);

    int status = 0;
    TQuickHelpCache cache;
    const std::vector<TRichParagraph>& paragraphs = cache.Paragraphs(shippedQuickHelp(), status);
    ASSERT_EQ(status, 0);
    QHash<QString, QStringList> pathsOfCaption;
    for (const auto& [path, caption] : std::as_const(commands))
        pathsOfCaption[caption] << path;
    QStringList missing, filler, uncovered;
    for (auto it = pathsOfCaption.cbegin(); it != pathsOfCaption.cend(); ++it) {
        const TQuickHelpSection section = FindQuickHelpSection(paragraphs, QStringLiteral("Menu_") + it.key());
        if (section.Heading < 0) {
            missing << it.key();
            continue;
        }
        QString text;
        for (int k = section.First; k < section.End; ++k)
            text += paragraphs[size_t(k)].PlainText() + QLatin1Char(' ');
        // The filler: "<command>: choose the settings ... and confirm them."
        if (text.contains(QStringLiteral("choose the settings"), Qt::CaseInsensitive) ||
            text.contains(QStringLiteral("confirm them"), Qt::CaseInsensitive) ||
            text.simplified().size() < 60 * it.value().size())
            filler << it.key();
        if (it.value().size() > 1)
            for (const QString& path : it.value())
                if (!text.contains(path + QLatin1Char(':')))
                    uncovered << path;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(filler.isEmpty()) << filler.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(uncovered.isEmpty()) << uncovered.join(QLatin1Char('\n')).toStdString();

    QStringList stale;
    for (const TRichParagraph& p : paragraphs) {
        const QString line = p.PlainText().trimmed();
        if (line.startsWith(QStringLiteral("[Menu_")) && line.endsWith(QLatin1Char(']')) &&
            !pathsOfCaption.contains(line.mid(6, line.size() - 7)))
            stale << line;
    }
    EXPECT_TRUE(stale.isEmpty()) << stale.join(QLatin1Char('\n')).toStdString();
}

// The welcome text (F1, Help > Help window), one text with or without a project, says what to do
// in both states: where the exercises are, and that they wait until the project is closed; what a
// double click in the project tree does as the tree does it.
TEST(QuickHelpShipped, WelcomeTextSaysWhatToDoWithAndWithoutAProject)
{
    TQuickHelpCache cache;
    const QString welcome = joined(LoadQuickHelp(cache, shippedQuickHelp(), QuickHelpWelcomeTopic, {}));
    for (const char* phrase : {"Without a project", "Project > Open project", "Project > New project",
                               "Help > Exercises", "With a project open", "close the project first", "\"Bitmap:\"",
                               "right-click > Activate"})
        EXPECT_TRUE(welcome.contains(QLatin1String(phrase))) << phrase << "\n" << welcome.toStdString();
    // A double click on the image itself opens its properties, not its window.
    EXPECT_FALSE(welcome.contains(QStringLiteral("double-clicking an image")));
}

// On the main window: F1 shows the welcome text with or without a project; a menu command shows the
// topic of its own path, also one that begins no command (Windows > Cascade) and one whose caption
// other menus share (Project > Import > Image coordinates).
TEST(QuickHelpShipped, FrameShowsTheWelcomeAndEachCommandsOwnTopic)
{
    QuickHelpWindow window;
    ASSERT_TRUE(window.shown);
    TMainForm& form = *window.form;
    form.Command(QStringLiteral("Hilfefenster1"))->trigger();
    ASSERT_FALSE(form.DockOf(window.help)->isHidden());
    const QString welcome = window.text();
    EXPECT_TRUE(welcome.startsWith(QStringLiteral("Welcome."))) << welcome.toStdString();

    // The demo's window layout hides the help frame; F1 shows it again with the same welcome.
    TempFolder folder;
    const QString demo = CopyDemoProject(folder);
    ASSERT_EQ(form.OpenProject(demo, true, 1), 0);
    form.HandleShortcutKey(Qt::Key_F1, 0);
    ASSERT_FALSE(form.DockOf(window.help)->isHidden());
    EXPECT_EQ(window.text(), welcome);

    QString during;
    window.dialogs.Then([&](QDialog& dialog) {
        during = window.text();
        dialog.reject();
    });
    form.Command(QStringLiteral("ImportBildkoordinaten1"))->trigger();
    EXPECT_TRUE(during.contains(QStringLiteral("Reads measured image coordinates"))) << during.toStdString();
    EXPECT_TRUE(during.contains(QStringLiteral("Measure > Image coordinates:"))) << "one topic for the caption";

    form.Command(QStringLiteral("Kaskadieren1"))->trigger();
    EXPECT_TRUE(window.text().contains(QStringLiteral("Lays all image windows over each other")))
        << window.text().toStdString();

    // F1 greets anew, also after the project is closed.
    form.HandleShortcutKey(Qt::Key_F1, 0);
    EXPECT_EQ(window.text(), welcome);
    ASSERT_TRUE(form.SaveOrCloseProject(false, false, true, false));
    form.UpdateMenuState();
    form.HandleShortcutKey(Qt::Key_F1, 0);
    EXPECT_EQ(window.text(), welcome);
}

// A menu command's topic is the section of its caption, also where the help file has one of its menu
// path: Project > New project (no command of its own begun) and Project > Open project (begun).
TEST(QuickHelpShipped, AMenuCommandShowsTheSectionOfItsCaption)
{
    QuickHelpWindow window;
    ASSERT_TRUE(window.shown);
    TMainForm& form = *window.form;
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("h.rtf"), "[StartProject]\nwelcome\n[Menu_Project > New project]\nnew by path\n"
                                                      "[Menu_New project]\nnew by caption\n"
                                                      "[Menu_Project > Open project]\nopen by path\n"
                                                      "[Menu_Open project]\nopen by caption\n"));
    ApplicationSettings.QuickHelpFile = folder.file(QStringLiteral("h.rtf"));
    form.Command(QStringLiteral("Hilfefenster1"))->trigger();
    ASSERT_EQ(window.text(), QStringLiteral("welcome"));
    form.Command(QStringLiteral("NeuesProjekt1"))->trigger();
    ASSERT_TRUE(CurrentProject);
    EXPECT_EQ(window.text(), QStringLiteral("new by caption"));
    QString during;
    window.dialogs.Then([&](QDialog& dialog) {
        during = window.text();
        dialog.reject();
    });
    form.Command(QStringLiteral("Projektladen1"))->trigger();
    EXPECT_EQ(during, QStringLiteral("open by caption"));
}

// Help > Exercises and Help > Assistant keep their rule (greyed while a project is open) and then
// say why: in their status tip, shown while the mouse is over the greyed item, and their tool tip.
TEST(QuickHelpShipped, GreyedExercisesAndAssistantSayCloseTheProjectFirst)
{
    QuickHelpWindow window;
    ASSERT_TRUE(window.shown);
    TMainForm& form = *window.form;
    QAction* exercises = form.Command(QStringLiteral("Uebungen1"));
    QAction* assistant = form.Command(QStringLiteral("Assistent1"));
    ASSERT_TRUE(exercises && assistant);
    const QString why = QStringLiteral("Close the project first");
    for (QAction* item : {exercises, assistant}) {
        EXPECT_TRUE(item->isEnabled());
        EXPECT_FALSE(item->statusTip().contains(why)) << item->statusTip().toStdString();
    }

    TempFolder folder;
    ASSERT_EQ(form.OpenProject(CopyDemoProject(folder), true, 1), 0);
    for (QAction* item : {exercises, assistant}) {
        EXPECT_FALSE(item->isEnabled());
        EXPECT_TRUE(item->statusTip().startsWith(why)) << item->statusTip().toStdString();
        EXPECT_EQ(item->toolTip(), item->statusTip());
    }

    // The mouse over the greyed item in the open Help menu puts the tip into the status bar.
    QMenu* help = form.Command(QStringLiteral("Hilfe1"))->menu();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->toolTipsVisible());
    help->popup(form.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    auto moveTo = [help](const QAction* item) {
        const QPoint at = help->actionGeometry(const_cast<QAction*>(item)).center();
        QMouseEvent move(QEvent::MouseMove, at, help->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(help, &move);
    };
    moveTo(exercises);
    EXPECT_EQ(form.statusBar()->currentMessage(), exercises->statusTip());
    moveTo(assistant);
    EXPECT_EQ(form.statusBar()->currentMessage(), assistant->statusTip());
    moveTo(form.Command(QStringLiteral("Hilfefenster1")));
    EXPECT_FALSE(form.statusBar()->currentMessage().contains(why));
    help->hide();

    ASSERT_TRUE(form.SaveOrCloseProject(false, false, true, false));
    form.UpdateMenuState();
    EXPECT_TRUE(exercises->isEnabled());
    EXPECT_FALSE(exercises->statusTip().contains(why));
}

// The quick help of Close and Exit names the buttons of "Save modified project?" as the box shows
// them: a caption it names is one the box has.
TEST(QuickHelpShipped, CloseAndExitNameTheSaveQuestionsButtonsAsCaptioned)
{
    QuickHelpWindow window;
    ASSERT_TRUE(window.shown);
    TempFolder folder;
    ASSERT_EQ(window.form->OpenProject(CopyDemoProject(folder), true, 1), 0);
    CurrentProject->Modified = true;
    QStringList captions;
    window.dialogs.Then([&](QDialog& dialog) {
        if (auto* box = qobject_cast<TMessageForm1*>(&dialog))
            for (int i = 0; i < box->ButtonCount(); ++i)
                captions << box->Button(i)->text().remove(QLatin1Char('&'));
        dialog.done(mrCancel);
    });
    window.form->Command(QStringLiteral("Projektschliessen1"))->trigger();
    ASSERT_TRUE(captions.contains(QStringLiteral("Yes"))) << captions.join(u'|').toStdString();

    int status = 0;
    TQuickHelpCache cache;
    const std::vector<TRichParagraph>& paragraphs = cache.Paragraphs(shippedQuickHelp(), status);
    ASSERT_EQ(status, 0);
    for (const char* topic : {"Menu_Close project", "Menu_Exit"}) {
        SCOPED_TRACE(topic);
        const TQuickHelpSection section = FindQuickHelpSection(paragraphs, QLatin1String(topic));
        ASSERT_GE(section.Heading, 0);
        QString text;
        for (int k = section.First; k < section.End; ++k)
            text += paragraphs[size_t(k)].PlainText() + QLatin1Char(' ');
        ASSERT_TRUE(text.contains(QStringLiteral("Save modified project?")));
        for (const char* word : {"Yes", "No", "OK", "Cancel", "Abort"})
            if (text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(word)))))
                EXPECT_TRUE(captions.contains(QLatin1String(word))) << word << " in: " << text.toStdString();
    }
    CurrentProject->Modified = false;
}
