/*
 * Checks the main window's title, that a start project set before show() opens with no dialog, and
 * that OpenProject on a missing file returns nonzero, loads nothing and shows exactly one message.
 * AnsweredDialogs rejects every modal dialog and records its label texts, so nothing blocks.
 * ResetProgramState brackets the tests that load projects, because CurrentProject and
 * ProjectImages are shared globals.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QStatusBar>

#include "ModalRun.h"
#include "ProgramState.h"
#include "TMainForm.h"
#include "TestSupport.h"

namespace {

// Answers every modal dialog at once and keeps the texts it showed.
class AnsweredDialogs {
public:
    AnsweredDialogs()
    {
        SetModalHook([this](QDialog& dialog) {
            QStringList texts;
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                texts << label->text();
            shown << texts.join(QLatin1Char(' '));
            dialog.reject();
        });
    }
    // Clearing the hook keeps later tests from sending their dialogs into this destroyed object.
    ~AnsweredDialogs() { SetModalHook({}); }
    QStringList shown;
};

}  // namespace

TEST(MainForm, CarriesProgramTitle)
{
    TMainForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tevo 2.5"));
}

TEST(MainForm, OpensTheProjectNamedAtStart)
{
    ResetProgramState();
    AnsweredDialogs dialogs;
    TMainForm form;
    form.SetStartProject(QStringLiteral(TEVO_EXAMPLES_DIR "/demo/demo.tvj"));
    form.show();
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(ProjectImages.Count(), 4);
    EXPECT_TRUE(CurrentProject->FileName.endsWith(QStringLiteral("demo.tvj")));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(form.statusBar()->currentMessage().contains(QStringLiteral("4 images")));
    ResetProgramState();
}

TEST(MainForm, AMissingProjectIsReportedAndOpensNothing)
{
    ResetProgramState();
    AnsweredDialogs dialogs;
    TempFolder folder;
    TMainForm form;
    EXPECT_NE(form.OpenProject(folder.file(QStringLiteral("none.tvj"))), 0);
    EXPECT_EQ(CurrentProject, nullptr);
    EXPECT_EQ(ProjectImages.Count(), 0);
    ASSERT_EQ(dialogs.shown.size(), 1);
}
