// The options dialog driven as a user would, offscreen: pages, buttons, the validation chain,
// copies and the settings file, and the main road on the demo project.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>

#include "AlgorithmBlock.h"
#include "Bodies.h"
#include "FakeServices.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "OptionsForm.h"
#include "ParameterFile.h"
#include "PixelAccess.h"
#include "PointCloud.h"
#include "StyleLists.h"
#include "TemplateForm.h"
#include "TemplateList.h"
#include <QColorDialog>
#include "ProgramState.h"
#include "ProjectFile.h"
#include "TestSupport.h"
#include "Units.h"

namespace {

// Answers the modal runs in order; every message box text is kept.
class Answers {
public:
    using Answer = std::function<void(QDialog&)>;
    // Installs one modal hook for the object's lifetime. Each modal run first records the text of
    // a TMessageForm1, joining its lines with newlines, and then hands the dialog to the oldest
    // queued answer. With an empty queue the dialog is left to run by itself, so a test must queue
    // an answer for every dialog it expects to open.
    Answers()
    {
        SetModalHook([this](QDialog& dialog) {
            // Messages are recorded before the queue is checked, so a message box is counted even
            // when no answer was queued for it.
            if (auto* box = qobject_cast<TMessageForm1*>(&dialog))
                messages << box->MessageLines().join(QLatin1Char('\n'));
            if (queue_.empty())
                return;
            // The answer is moved out and popped before it is called. Run's action executes inside
            // the form's own modal run, and any message or file dialog it opens re-enters this
            // hook. That nested call must find the next answer at the front, not the one still
            // running.
            Answer answer = std::move(queue_.front());
            queue_.pop_front();
            answer(dialog);
        });
    }
    // Clearing the hook keeps a later modal run from calling into a destroyed Answers through the
    // captured this pointer.
    ~Answers() { SetModalHook({}); }
    // Returns *this so several answers can be chained in the order their dialogs will open, as the
    // font-then-colour case does.
    Answers& Then(Answer answer)
    {
        queue_.push_back(std::move(answer));
        return *this;
    }
    // Closes the next dialog with the given result code. The tests pass message-box codes such as
    // mrYes, mrNo and mrOK, or QDialog results.
    Answers& Press(int result)
    {
        return Then([result](QDialog& dialog) { dialog.done(result); });
    }
    // Drops the answers no dialog asked for.
    void Forget() { queue_.clear(); }
    // One entry per message box, in the order the boxes opened. Tests compare sizes and texts, and
    // clear it between loop cases.
    QStringList messages;

private:
    // First in, first out: answers are consumed strictly in the order the dialogs appear.
    std::deque<Answer> queue_;
};

// Looks a child up by object name anywhere below parent. A missing child is a non-fatal failure
// naming the object, and null is still returned, so callers either ASSERT on it or skip.
template <class T> T* child(QWidget& parent, const QString& name)
{
    T* widget = parent.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
}

// Shorthand for child<QPushButton> with a Latin-1 name.
QPushButton* button(QWidget& parent, const char* name)
{
    return child<QPushButton>(parent, QString::fromLatin1(name));
}

// Every test builds its own TOptionsForm1 on the shared FakeServices and drives it through Run.
// Members are destroyed in reverse order, so the modal hook goes before services and the temporary
// folder.
class OptionsFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Global settings are reset first, so values left over from another test cannot leak into
        // this one.
        ResetProgramState();
        // Qt's test mode redirects QStandardPaths writable locations away from the user's real
        // folders, which the demo-project test relies on.
        QStandardPaths::setTestModeEnabled(true);
        // Save and OK write the settings file into the temporary folder, where the tests read it
        // back.
        ApplicationSettings.ParameterFile = folder.file("Tevo.ini");
    }
    void TearDown() override { ResetProgramState(); }

    // Shows the dialog modally; the action runs while it is open.
    int Run(TOptionsForm1& form, std::function<void(TOptionsForm1&)> action)
    {
        // The action is queued as an answer, and the first modal run the hook sees is the form
        // itself, so the action executes while the form is open. The form is captured by reference
        // and the action by copy. Answers for dialogs the action opens must therefore be queued
        // inside the action, after this one has been popped.
        answers.Then([&form, action](QDialog&) { action(form); });
        // Returns the form's modal result; tests compare it with QDialog::Accepted or Rejected.
        return RunModal(form);
    }

    TempFolder folder;
    FakeServices services;
    Answers answers;
};

}  // namespace

TEST_F(OptionsFormTest, TopNodeShowsItsFirstPageAndHelpOpensIt)
{
    // The form asked for a top-level node. It is expected to report page 20 as shown, while page
    // 21 is visible and page 22 is not.
    TOptionsForm1 form(services);
    form.Tag = PageVisualisation;
    Run(form, [this](TOptionsForm1& f) {
        EXPECT_EQ(f.ShownPage(), 20);
        EXPECT_TRUE(f.Page(21)->isVisible());
        EXPECT_FALSE(f.Page(22)->isVisible());
        // Help is reached twice, by its button and by F1. Each call records the same manual topic
        // in the fake services, which is why two equal entries are expected.
        button(f, "BitBtn3")->click();
        QTest::keyClick(&f, Qt::Key_F1);
        f.BitBtn2Click();
    });
    // After the dialog closes, Tag is -1. The next Run with no page asked for relies on that to
    // reopen the page seen last.
    EXPECT_EQ(form.Tag, -1);
    EXPECT_EQ(services.manualTopics,
              QStringList({"Extras_Einstellungen_3D graphics", "Extras_Einstellungen_3D graphics"}));

    // The main window's command (no page asked for) returns to the page seen last.
    Run(form, [](TOptionsForm1& f) {
        EXPECT_TRUE(f.Page(21)->isVisible());
        auto* tree = f.findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        // The orientation node is the second child of the third top-level node. setCurrentItem
        // alone does not emit itemClicked, so the signal is emitted by hand, as a mouse click
        // would.
        QTreeWidgetItem* orientation = tree->topLevelItem(2)->child(1);
        tree->setCurrentItem(orientation);
        emit tree->itemClicked(orientation, 0);
        EXPECT_TRUE(f.Page(PageOrientation)->isVisible());
        f.BitBtn2Click();
    });
    // Tag is still -1 from the close above, so the form reopens on the orientation page chosen in
    // the previous run.
    Run(form, [](TOptionsForm1& f) {
        EXPECT_EQ(f.ShownPage(), PageOrientation);
        f.BitBtn2Click();
    });
}

TEST_F(OptionsFormTest, InvalidResidualFactorKeepsTheDialogOpenAndLaterValuesUnstored)
{
    // The opening values of two entries that come after ResidualFactor in the chain, to show a
    // refused entry stops the read before them.
    const double deformation = LayoutSettings.DeformationFactor;
    const double catchRadius = LayoutSettings.CatchRadiusImage;
    TOptionsForm1 form(services);
    form.Tag = PageDisplay;
    // The chain reads in order and stops at the first value it refuses. WinSizeX, before the bad
    // entry, already reaches the copies as 777. DeformationFactor and CatchRadiusImage, after it,
    // keep their opening values.
    const int result = Run(form, [&](TOptionsForm1& f) {
        f.ChainEdit("WinSizeX")->setText(QStringLiteral("777"));
        f.ChainEdit("ResidualFactor")->setText(QStringLiteral("wrong"));
        f.ChainEdit("DeformationFactor")->setText(QStringLiteral("9"));
        f.ChainEdit("CatchRadiusImage")->setText(QStringLiteral("44"));
        button(f, "OkButton")->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.Copies().Layout.DefaultWinSizeX, 777);
        EXPECT_EQ(f.Copies().Layout.DeformationFactor, deformation);
        EXPECT_EQ(f.Copies().Layout.CatchRadiusImage, catchRadius);
        // Corrected, OK closes and the values reach the settings.
        f.ChainEdit("ResidualFactor")->setText(QStringLiteral("2"));
        // With ResidualFactor corrected, the whole chain reads and OK closes. The values typed
        // before are still in their edits and reach the globals.
        button(f, "OkButton")->click();
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(LayoutSettings.DeformationFactor, 9.0);
    EXPECT_EQ(LayoutSettings.CatchRadiusImage, 44.0);
    // A refused value is marked in its edit; no message box is opened for it.
    EXPECT_TRUE(answers.messages.isEmpty());
}

// Each residual group holds its lower and upper limit side by side in one "Min/Max" row.
TEST_F(OptionsFormTest, ResidualGroupsPairMinAndMaxInOneRow)
{
    TOptionsForm1 form(services);
    form.Tag = PageDisplay;
    // Name pairs of the lower and upper limit edits, looked up through the validation chain.
    const char* const pairs[][2] = {{"ImageMinError", "ImageMaxError"},
                                    {"ObjectMinError", "ObjectMaxError"},
                                    {"DeformationMinError", "DeformationMaxError"}};
    for (const auto& pair : pairs) {
        QLineEdit* min = form.ChainEdit(pair[0]);
        QLineEdit* max = form.ChainEdit(pair[1]);
        ASSERT_TRUE(min && max) << pair[0];
        // Both edits must share one row widget, and that row must be the field of a QFormLayout
        // row on its parent, labelled "Min/Max".
        ASSERT_EQ(min->parentWidget(), max->parentWidget()) << pair[0];
        QWidget* row = min->parentWidget();
        auto* group = qobject_cast<QFormLayout*>(row->parentWidget()->layout());
        ASSERT_TRUE(group) << pair[0];
        auto* label = qobject_cast<QLabel*>(group->labelForField(row));
        ASSERT_TRUE(label) << pair[0];
        EXPECT_EQ(label->text(), QStringLiteral("Min/Max")) << pair[0];
    }
}

// Showing rounds a value to the decimals of its unit: what the user does not edit keeps every digit,
// through OK as through Save (0.001 mm shown in m with 4 decimals is "0.0000 m").
TEST_F(OptionsFormTest, EveryUneditedValueSurvivesShowingAndReadingBack)
{
    // Units and decimals are set so values are shown rounded. For example, 0.0012345678901 shown
    // with 2 decimals reads "0.00", so reading the edit text back would lose the value.
    LayoutSettings.MetricUnitsObject = 2;  // m
    LayoutSettings.DecimalsObject = 4;
    LayoutSettings.MetricUnitsImage = 1;  // mm
    LayoutSettings.DecimalsImage = 2;
    LayoutSettings.DecimalsAngle = 3;
    // The chain lists every edit the dialog reads. Each entry carries its reader kind, range, name
    // and optional accessors: Opt, Set and Get.
    const auto& chain = OptionsValidationChain();
    TOptionsCopies wanted;
    // wanted starts from the current globals; the loop then overwrites every chain value in it.
    BeginOptions(wanted);
    // A value of more digits than any edit shows, inside the entry's range; integers as integers.
    auto oddValue = [](const TChainEntry& e) {
        // Integer entries get an integer: 1234 when Min is 0 or below, else Min+7 (Min 3 gives
        // 10). Other entries get many digits: 0.0012345678901, or Min*1.2345678901 (Min 2 gives
        // 2.4691357802).
        const bool integer = e.Reader == ChainReader::Integer || e.Reader == ChainReader::PlainInt;
        if (integer)
            return e.Min <= 0 ? 1234.0 : e.Min + 7;
        return e.Min <= 0 ? 0.0012345678901 : e.Min * 1.2345678901;
    };
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const TChainEntry& e = chain[i];
        // Template-size entries are left out of the loop.
        if (e.Reader == ChainReader::TemplateSizes)
            continue;
        const double v = oddValue(e);
        // Every chosen value is checked against the entry's upper limit, so a refusal later can
        // only come from showing and reading back.
        ASSERT_LE(v, e.Max) << e.Name;
        // Optional values are set and switched on, so the dialog shows and reads them.
        if (e.Opt) {
            e.Opt(wanted)->Value = v;
            e.Opt(wanted)->Active = true;
        }
        // Entries kept per adjustment set are written into each set in turn by switching
        // CurrentAdjustmentSet. For entries without Set the bound is 0 and nothing is written.
        for (int set = 0; set < (e.Set ? AdjustmentSetCount : 0); ++set) {
            wanted.CurrentAdjustmentSet = set;
            e.Set(wanted, v);
        }
    }
    // These two limits are overridden after the loop with a value whose shown text rounds to zero.
    wanted.Layout.ObjectResidualLimit = 0.001;  // the demo's limits
    wanted.Layout.DeformationLimit = 0.001;
    // The wanted values become the globals the dialog opens with.
    LayoutSettings = wanted.Layout;
    FunctionSettings = wanted.Function;
    AlgorithmSettings = wanted.Algorithm;

    TOptionsForm1 form(services);
    form.Tag = PageDisplay;
    const int result = Run(form, [&](TOptionsForm1& f) {
        // The limit edit shows only the rounded text; the test expects the stored 0.001 to survive
        // anyway, as long as the edit is not changed.
        EXPECT_EQ(f.ChainEdit("ObjectResidualLimit")->text(), QStringLiteral("0.0000"));
        // Save opens a confirmation that is answered Yes, and then OK is pressed.
        answers.Press(mrYes);
        f.BitBtn1Click();  // Save
        f.OkButtonClick();
        // A non-empty style sheet on an edit marks a value the chain refused. Each such edit is
        // reported with its text.
        for (const TChainEntry& e : chain)
            if (QLineEdit* edit = f.ChainEdit(e.Name); edit && !edit->styleSheet().isEmpty())
                ADD_FAILURE() << "refused: " << e.Name << " " << edit->text().toStdString();
        // If OK was refused the form is still open, so Abort ends the run; the ASSERT on the
        // result then fails.
        if (f.isVisible())
            f.BitBtn2Click();
    });
    ASSERT_EQ(result, QDialog::Accepted);
    TOptionsCopies after;
    BeginOptions(after);
    // Get reads the current adjustment set. wanted was left on the last set by the loop, and the
    // dialog showed set 0, so both are compared at 0.
    after.CurrentAdjustmentSet = wanted.CurrentAdjustmentSet = 0;  // the set the dialog showed
    for (const TChainEntry& e : chain)
        if (e.Get)
            EXPECT_EQ(e.Get(after), e.Get(wanted)) << e.Name;

    // The settings file holds them too.
    const QString file = QString::fromUtf8(folder.read(QStringLiteral("Tevo.ini")));
    // The file stores the limit in full exponent form, not the rounded text shown in the edit.
    EXPECT_TRUE(file.contains(QStringLiteral("ObjectResidualLimit= 1.00000000000000E-0003"))) << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("DeformationLimit= 1.00000000000000E-0003")));
    // Reading the saved file into freshly reset globals proves the file, not memory, carries the
    // values; status 0 is the success the test expects.
    ResetProgramState();
    int status = -1;
    ReadParameterFile(folder.file("Tevo.ini"), status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(LayoutSettings.ObjectResidualLimit, 0.001);
    EXPECT_DOUBLE_EQ(LayoutSettings.CatchRadiusObject, wanted.Layout.CatchRadiusObject);
}

TEST_F(OptionsFormTest, OkSetsTheAutosaveTimerInMilliseconds)
{
    TOptionsForm1 form(services);
    // The page number here is only used to open the form; the spin box is found by name anywhere
    // in it.
    form.Tag = 1;
    Run(form, [](TOptionsForm1& f) {
        f.findChild<QSpinBox*>(QStringLiteral("AutoSaveInterval"))->setValue(60);
        f.OkButtonClick();
    });
    // The spin value 60 is stored in milliseconds, 60 * 1000 = 60000. It is passed on to the fake
    // services' autosave timer.
    EXPECT_EQ(ApplicationSettings.AutoSaveInterval, 60000);
    EXPECT_EQ(services.autoSaveIntervalMs, 60000);
}

TEST_F(OptionsFormTest, DefaultResetsOnlyTheLayoutAndNoChangesNothing)
{
    // Two values in different groups: DecimalsObject is in the layout, PolynomialOrder is in the
    // function settings.
    LayoutSettings.DecimalsObject = 9;
    FunctionSettings.PolynomialOrder = 3;
    TOptionsForm1 form(services);
    Run(form, [this](TOptionsForm1& f) {
        // Answering No to the Default confirmation leaves the copy untouched, 9 here.
        answers.Press(mrNo);
        f.BitBtn4Click();
        EXPECT_EQ(f.Copies().Layout.DecimalsObject, 9);
        // Yes resets only the layout copy. OK then stores the layout defaults, while
        // PolynomialOrder keeps 3.
        answers.Press(mrYes);
        f.BitBtn4Click();
        f.OkButtonClick();
    });
    LayoutParameters defaults;
    InitLayoutParameters(defaults);
    EXPECT_EQ(LayoutSettings.DecimalsObject, defaults.DecimalsObject);
    EXPECT_EQ(FunctionSettings.PolynomialOrder, 3);
    // Both Default presses opened a message box, so two texts are recorded.
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(answers.messages[0], "Reset all values to default?");
}

// Abort (and Esc, its key) gives back the layout of the opening, undoing the Save; closing by the
// title bar only cancels, so the saved layout stays in force.
TEST_F(OptionsFormTest, SaveThenAbortEscOrTitleBarKeepsTheFileAndRestoresTheLayoutOnlyOnAbort)
{
    enum class Close { Abort, Escape, TitleBar };
    // Each way of closing runs against fresh globals and the same settings file, saved anew in
    // every pass.
    for (const Close how : {Close::Abort, Close::Escape, Close::TitleBar}) {
        const bool titleBar = how == Close::TitleBar;
        ResetProgramState();
        // ResetProgramState clears what SetUp set, so the settings file path is set again.
        ApplicationSettings.ParameterFile = folder.file("Tevo.ini");
        const int decimals = LayoutSettings.DecimalsImage;
        const std::uint8_t unknowns = FunctionSettings.ResectionUnknowns;
        TOptionsForm1 form(services);
        form.Tag = PageOrientation;
        Run(form, [&](TOptionsForm1& f) {
            f.findChild<QCheckBox*>(QStringLiteral("Affinity and shear"))->setChecked(true);
            f.ChainEdit("ManPointcode")->setText(QStringLiteral("4321"));
            // The first spin box on the display page is expected to hold the image decimals, as
            // the checks below show.
            f.Page(PageDisplay)->findChildren<QSpinBox*>().front()->setValue(decimals + 3);
            answers.Press(mrYes);
            f.BitBtn1Click();
            EXPECT_TRUE(f.isVisible());
            // Save already stores into the globals while the dialog stays open.
            EXPECT_EQ(LayoutSettings.DecimalsImage, decimals + 3);
            if (how == Close::TitleBar)
                f.close();
            else if (how == Close::Escape)
                QTest::keyClick(&f, Qt::Key_Escape);
            else
                button(f, "BitBtn2")->click();
            EXPECT_FALSE(f.isVisible());
        });
        // Abort and Esc bring the layout back to the opening decimals, while closing by the title
        // bar keeps the saved decimals + 3.
        EXPECT_EQ(LayoutSettings.DecimalsImage, titleBar ? decimals + 3 : decimals) << int(how);
        // In all three cases the function settings in memory end with the opening flags, even
        // though the affinity flag was saved.
        EXPECT_EQ(FunctionSettings.ResectionUnknowns, unknowns);

        // The file holds what Save wrote in every case: the decimals, the affinity flag and the
        // point code 4321.
        ResetProgramState();
        int status = -1;
        ReadParameterFile(folder.file("Tevo.ini"), status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(LayoutSettings.DecimalsImage, decimals + 3);
        EXPECT_TRUE(FunctionSettings.ResectionUnknowns & UnknownAffinity);
        EXPECT_EQ(AlgorithmSettings.Man_Pointcode, 4321);
    }
}

// "Don't erase", "RGB" and "Triangles" live for the session only: OK stores them, the settings
// file never carries them.
TEST_F(OptionsFormTest, SessionOnlySwitchesAreStoredButNeverSaved)
{
    TOptionsForm1 form(services);
    form.Tag = PageGraphics;
    Run(form, [&](TOptionsForm1& f) {
        // The three boxes are found by object name and ticked before Save and OK.
        for (const char* name : {"KeepEpipolarLines", "3D RGB", "3D Triangles"})
            child<QCheckBox>(f, QString::fromLatin1(name))->setChecked(true);
        answers.Press(mrYes);
        f.BitBtn1Click();  // Save
        f.OkButtonClick();
    });
    // OK stores the three switches in memory.
    EXPECT_EQ(LayoutSettings.KeepEpipolarLines, 1);
    EXPECT_EQ(LayoutSettings.ColoredPointCloud, 1);
    EXPECT_EQ(LayoutSettings.ShowTriangles, 1);

    ResetProgramState();
    int status = -1;
    ReadParameterFile(folder.file("Tevo.ini"), status);
    EXPECT_EQ(status, 0);
    // After a reset and reading the saved file they read 0, so the file did not carry the values
    // set to 1.
    EXPECT_EQ(LayoutSettings.KeepEpipolarLines, 0);
    EXPECT_EQ(LayoutSettings.ColoredPointCloud, 0);
    EXPECT_EQ(LayoutSettings.ShowTriangles, 0);
}

TEST_F(OptionsFormTest, UnitChoiceShowsValuesInTheNewUnitAtOnce)
{
    // 100 in mm with one decimal is shown as 100.0 when the dialog opens.
    LayoutSettings.CatchRadiusObject = 100.0;
    LayoutSettings.MetricUnitsObject = 1;
    LayoutSettings.DecimalsObject = 1;
    TOptionsForm1 form(services);
    form.Tag = PageDisplay;
    Run(form, [](TOptionsForm1& f) {
        EXPECT_DOUBLE_EQ(f.ChainEdit("CatchRadiusObject")->text().toDouble(), 100.0);
        QLabel* noiseUnit = child<QLabel>(f, QStringLiteral("NoiseX0Unit"));
        EXPECT_EQ(noiseUnit->text(), QStringLiteral("mm"));
        auto* unit = f.findChild<QComboBox*>(QStringLiteral("Object coordinatesUnit"));
        // Index 2 of the object unit list is expected to be m. activated is emitted only for user
        // choices, so it is emitted by hand after setCurrentIndex.
        unit->setCurrentIndex(2);
        emit unit->activated(2);
        // 100 mm shown in m is 100 / 1000 = 0.1.
        EXPECT_DOUBLE_EQ(f.ChainEdit("CatchRadiusObject")->text().toDouble(), 0.1);
        // The simulation page's noise follows the unit too, and says which.
        EXPECT_EQ(noiseUnit->text(), QStringLiteral("m"));
        // Only the NoiseX0 row carries a unit label of that kind; no NoiseA1Unit label exists.
        EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("NoiseA1Unit")), nullptr);
        f.BitBtn2Click();
    });
}

TEST_F(OptionsFormTest, TextSampleTakesFontAndColourAndOkStoresThem)
{
    LayoutSettings.FontColor = 0;
    TOptionsForm1 form(services);
    form.Tag = PageDisplay;
    QFont chosen(QStringLiteral("Sans"), 17);
    Run(form, [&](TOptionsForm1& f) {
        // One click on the sample opens a font dialog and then a colour dialog, so the answers are
        // queued in that order.
        answers
            .Then([&](QDialog& d) {
                auto& fonts = dynamic_cast<QFontDialog&>(d);
                fonts.setCurrentFont(chosen);
                fonts.accept();
            })
            .Then([](QDialog& d) {
                auto& colours = dynamic_cast<QColorDialog&>(d);
                colours.setCurrentColor(Qt::red);
                colours.accept();
            });
        QPushButton* sample = button(f, "FontSample");
        sample->click();
        // The sample button shows the chosen font and colour at once, before OK.
        EXPECT_EQ(sample->font().pointSize(), 17);
        EXPECT_EQ(sample->palette().color(QPalette::ButtonText), QColor(Qt::red));
        f.OkButtonClick();
    });
    EXPECT_EQ(LayoutSettings.FontSize, 17);
    // FromQColor converts the Qt colour to the TColor the layout stores.
    EXPECT_EQ(LayoutSettings.FontColor, FromQColor(QColor(Qt::red)));
}

TEST_F(OptionsFormTest, OkKeepsTheOutputFreeFormatsAndShowingKeepsTheUserButtons)
{
    LayoutSettings.ExportOptions.ImageLayout = QStringLiteral("IPXY");
    LayoutSettings.ExportOptions.FormatString = QStringLiteral("PXYZ");
    TExercise buttons;
    buttons.Name = QStringLiteral("Tool bar");
    // One user button whose second field, the menu path, is what the list is expected to show.
    buttons.Buttons.push_back({QStringLiteral("Open"), QStringLiteral("File|Open"), QStringLiteral("Open1")});
    TExercise* before = UserButtons();
    // The global user-button pointer is swapped for a local record and restored after the run.
    UserButtons() = &buttons;
    TOptionsForm1 form(services);
    Run(form, [](TOptionsForm1& f) {
        auto* list = f.findChild<QListWidget*>(QStringLiteral("ButtonList"));
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), "File|Open");
        // The menu page is expected to be disabled in this form.
        EXPECT_FALSE(f.Page(PageMenu)->isEnabled());
        f.OkButtonClick();
    });
    // OK keeps the same user-button record rather than replacing it.
    EXPECT_EQ(UserButtons(), &buttons);
    UserButtons() = before;
    // OK leaves the two free output formats as they were set.
    EXPECT_EQ(LayoutSettings.ExportOptions.ImageLayout, "IPXY");
    EXPECT_EQ(LayoutSettings.ExportOptions.FormatString, "PXYZ");
}

namespace {

// Template lists of the measuring windows, kept here as plain records.
class ListHost : public TTemplateHost {
public:
    // One record list per list number the form passes, so only two lists exist. The records are
    // owned here, and the form sees them through raw pointers.
    std::array<std::vector<std::unique_ptr<TTemplateRecord>>, 2> lists;
    // Every list is reported as present, so the form always shows both.
    bool ListExists(int) const override { return true; }
    // File paths of a list in list order, as the form asks for them.
    QStringList TemplateFiles(int list) const override
    {
        QStringList files;
        for (const auto& r : lists[list])
            files << r->TemplateFile;
        return files;
    }
    int TemplateCount(int list) const override { return static_cast<int>(lists[list].size()); }
    // An index outside the list gives null, so the form can probe rows safely.
    TTemplateRecord* Template(int list, int index) const override
    {
        return index >= 0 && index < TemplateCount(list) ? lists[list][index].get() : nullptr;
    }
    // A bad index deletes nothing and returns false. Otherwise erasing frees the record, so any
    // settings pointer to it must be dropped by the form.
    bool DeleteTemplate(int list, int index) override
    {
        if (!Template(list, index))
            return false;
        lists[list].erase(lists[list].begin() + index);
        return true;
    }
    // Adds a record named after the file under "/t/", with a grey square image of the given side.
    // Width and height both equal size, so 31 gives "31 x 31".
    TTemplateRecord* Add(int list, const QString& name, int size)
    {
        auto r = std::make_unique<TTemplateRecord>();
        r->TemplateFile = QStringLiteral("/t/") + name;
        r->TemplateName = name;
        r->TemplateImage = std::make_unique<TmcmImage>(size, size, IF_GREY8);
        r->TemplateWidth = r->TemplateHeight = size;
        lists[list].push_back(std::move(r));
        return lists[list].back().get();
    }
};

}  // namespace

TEST_F(OptionsFormTest, DeletedTemplateLeavesNoReferenceAndSizesMustMatch)
{
    ListHost host;
    InstallTemplateHost(&host);
    // A 31 x 31 template is made current, and a 21 x 21 weight image is added, so the two sizes
    // differ.
    TTemplateRecord* big = host.Add(TemplateListTemplates, QStringLiteral("big.bmp"), 31);
    host.Add(TemplateListWeights, QStringLiteral("weight.bmp"), 21);
    AlgorithmSettings.CurrentTemplate = big;
    AlgorithmSettings.TM_CurrentTemplate = 0;
    AlgorithmSettings.Corr_Template = 0;
    TOptionsForm1 form(services);
    form.Tag = 11;
    Run(form, [&](TOptionsForm1& f) {
        auto* weights = f.findChild<QListWidget*>(QStringLiteral("WeightList"));
        // Choosing the weight row by click makes the 21 x 21 image the weight. OK then refuses,
        // since 21 differs from 31, and shows one message answered with OK.
        weights->setCurrentRow(0);
        emit weights->itemClicked(weights->item(0));
        answers.Press(mrOK);
        f.OkButtonClick();
        EXPECT_TRUE(f.isVisible());
        // Deleting the current template removes the size clash, so the second OK closes.
        button(f, "DeleteTemplate")->click();
        f.OkButtonClick();
    });
    // The host is local, so it is uninstalled before the checks and before it goes out of scope.
    InstallTemplateHost(nullptr);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0], "The weight image must have the same size as the template");
    EXPECT_EQ(host.TemplateCount(TemplateListTemplates), 0);
    // The deleted record leaves no reference: the pointer becomes null and both indices -1.
    EXPECT_EQ(AlgorithmSettings.CurrentTemplate, nullptr);
    EXPECT_EQ(AlgorithmSettings.Corr_Template, -1);
    EXPECT_EQ(AlgorithmSettings.TM_CurrentTemplate, -1);
}

// The program's own template lists: a template taken with "File" is the current one after OK, shows
// again on reopening and can be deleted there.
TEST_F(OptionsFormTest, ALoadedTemplateStaysCurrentAfterOkAndCanBeDeleted)
{
    // The program's own template lists are installed here. The Uninstall guard below resets them
    // even when an ASSERT leaves the test early.
    InstallTemplateLists();
    struct Uninstall {
        ~Uninstall()
        {
            ResetTemplateLists();
            InstallTemplateHost(nullptr);
        }
    } uninstall;
    const QString file = folder.file("target.bmp");
    // A 9 x 7 grey image is written to disk for the file dialog to load.
    ASSERT_EQ(SaveImageFile(CreateImage(IF_GREY8, 9, 7, 128).get(), file), 0);
    // The "File" button has no object name, so it is found by its text.
    auto fileButton = [](QWidget& f) {
        for (QPushButton* b : f.findChildren<QPushButton*>())
            if (b->text() == "File")
                return b;
        return static_cast<QPushButton*>(nullptr);
    };
    auto sizeLabel = [](QWidget& f) { return f.findChild<QLabel*>(QStringLiteral("TemplateSize"))->text(); };
    TOptionsForm1 form(services);
    form.Tag = 11;
    Run(form, [&](TOptionsForm1& f) {
        answers.Then([&file](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_TRUE(files);
            files->selectFile(file);
            // QFileDialog's accept is not public, so it is called through QDialog; virtual
            // dispatch still runs the file dialog's own accept.
            static_cast<QDialog*>(files)->accept();
        });
        ASSERT_TRUE(fileButton(f));
        fileButton(f)->click();
        // The size label reads width x height of the loaded image, and the new row becomes
        // current.
        EXPECT_EQ(sizeLabel(f), "9 x 7");
        EXPECT_EQ(f.findChild<QListWidget*>(QStringLiteral("TemplateList"))->currentRow(), 0);
        f.OkButtonClick();
    });
    ASSERT_TRUE(AlgorithmSettings.CurrentTemplate && AlgorithmSettings.CurrentTemplate->TemplateImage);
    // OK stores the loaded record as current, with index 0.
    EXPECT_EQ(AlgorithmSettings.CurrentTemplate->TemplateImage->Width(), 9);
    EXPECT_EQ(AlgorithmSettings.TM_CurrentTemplate, 0);

    // Reopening the same form shows the stored template again, and Delete is enabled for it.
    Run(form, [&](TOptionsForm1& f) {
        EXPECT_EQ(sizeLabel(f), "9 x 7");
        QPushButton* remove = button(f, "DeleteTemplate");
        EXPECT_TRUE(remove->isEnabled());
        remove->click();
        // With the row deleted nothing is chosen, so the size reads "0 x 0".
        EXPECT_EQ(sizeLabel(f), "0 x 0");
        f.OkButtonClick();
    });
    EXPECT_EQ(TemplateHost().TemplateCount(TemplateListTemplates), 0);
    EXPECT_EQ(AlgorithmSettings.CurrentTemplate, nullptr);
    EXPECT_EQ(AlgorithmSettings.TM_CurrentTemplate, -1);
}

// "File" offers the main window's image open dialog: its title and file types, "*.*" in the name
// box, starting where that dialog starts (the working folder), not in the settings' images folder.
TEST_F(OptionsFormTest, TheTemplateFileButtonOffersTheMainWindowsImageDialog)
{
    InstallTemplateLists();
    struct Uninstall {
        ~Uninstall()
        {
            ResetTemplateLists();
            InstallTemplateHost(nullptr);
        }
    } uninstall;
    // The settings' images folder is pointed at the temporary folder.
    LayoutSettings.ImageDirectory = folder.path();
    // Guards the check below: if the folders were the same, the start folder could not tell them
    // apart.
    ASSERT_NE(QDir(folder.path()).canonicalPath(), QDir::current().canonicalPath());
    QString title;
    QStringList filters;
    QString name;
    QString start;
    TOptionsForm1 form(services);
    form.Tag = 11;
    Run(form, [&](TOptionsForm1& f) {
        answers.Then([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_TRUE(files);
            title = files->windowTitle();
            filters = files->nameFilters();
            start = files->directory().absolutePath();
            // fileNameEdit is the name box of Qt's own file dialog; it is read only when present.
            if (auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name = edit->text();
            // Rejecting the file dialog is the user's Cancel.
            dialog.reject();
        });
        QPushButton* file = nullptr;
        for (QPushButton* b : f.findChildren<QPushButton*>())
            if (b->text() == "File")
                file = b;
        ASSERT_TRUE(file);
        file->click();
        f.OkButtonClick();
    });
    EXPECT_EQ(title, QStringLiteral("Open image file"));
    EXPECT_EQ(filters, ImageOpenFileFilters());
    EXPECT_EQ(name, QStringLiteral("*.*"));
    // The dialog starts in the process's current folder, not in ImageDirectory.
    EXPECT_EQ(start, QDir::currentPath());
    // Cancel loads nothing.
    EXPECT_EQ(TemplateHost().TemplateCount(TemplateListTemplates), 0);
}

// A row chosen with the arrow keys counts like a click: size and current record follow it, OK stores
// the record with its own index, and Delete removes that row and leaves no current template.
TEST_F(OptionsFormTest, KeyboardChoiceOfATemplateOrWeightRowMakesItCurrent)
{
    ListHost host;
    InstallTemplateHost(&host);
    // Two templates and two weight images of sides 11 and 15, so each row's size label tells the
    // rows apart.
    host.Add(TemplateListTemplates, QStringLiteral("first.bmp"), 11);
    TTemplateRecord* second = host.Add(TemplateListTemplates, QStringLiteral("second.bmp"), 15);
    host.Add(TemplateListWeights, QStringLiteral("w1.bmp"), 11);
    TTemplateRecord* w2 = host.Add(TemplateListWeights, QStringLiteral("w2.bmp"), 15);
    // Centre of a row in viewport coordinates, where a mouse click selects that row.
    auto rowOf = [](QListWidget* list, int row) { return list->visualItemRect(list->item(row)).center(); };
    auto label = [](QWidget& f, const char* name) { return f.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    TOptionsForm1 form(services);
    form.Tag = 11;
    Run(form, [&](TOptionsForm1& f) {
        for (const char* name : {"TemplateList", "WeightList"}) {
            auto* list = f.findChild<QListWidget*>(QString::fromLatin1(name));
            ASSERT_TRUE(list);
            const char* size = QByteArray(name) == "TemplateList" ? "TemplateSize" : "WeightSize";
            // A click on row 0 shows "11 x 11". The Down key then moves to row 1, and its size,
            // "15 x 15", must follow without a click.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowOf(list, 0));
            EXPECT_EQ(label(f, size), "11 x 11") << name;
            QTest::keyClick(list, Qt::Key_Down);
            EXPECT_EQ(list->currentRow(), 1) << name;
            EXPECT_EQ(label(f, size), "15 x 15") << name;
        }
        f.OkButtonClick();
    });
    // OK stores the rows reached by keyboard, each with its own index 1.
    EXPECT_EQ(AlgorithmSettings.CurrentTemplate, second);
    EXPECT_EQ(AlgorithmSettings.TM_CurrentTemplate, 1);
    EXPECT_EQ(AlgorithmSettings.CurrentWeight, w2);
    EXPECT_EQ(AlgorithmSettings.TM_CurrentWeight, 1);

    Run(form, [&](TOptionsForm1& f) {
        auto* list = f.findChild<QListWidget*>(QStringLiteral("TemplateList"));
        // Up returns to row 0, "11 x 11", and Delete removes that row.
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_EQ(label(f, "TemplateSize"), "11 x 11");
        button(f, "DeleteTemplate")->click();
        EXPECT_EQ(label(f, "TemplateSize"), "0 x 0");
        f.OkButtonClick();
    });
    InstallTemplateHost(nullptr);
    ASSERT_EQ(host.TemplateCount(TemplateListTemplates), 1);
    // The remaining record moves to index 0. It is not made current, while the weight choice stays
    // w2.
    EXPECT_EQ(host.Template(TemplateListTemplates, 0), second);
    EXPECT_EQ(AlgorithmSettings.CurrentTemplate, nullptr);
    EXPECT_EQ(AlgorithmSettings.TM_CurrentTemplate, -1);
    EXPECT_EQ(AlgorithmSettings.CurrentWeight, w2);
}

// Tab into a list with nothing chosen makes its first row current but chooses nothing: the size stays
// "0 x 0", OK closes without the size message and stores no current record for that list.
TEST_F(OptionsFormTest, TabIntoATemplateOrWeightListChoosesNothing)
{
    struct Case {
        const char* list;
        const char* size;
        // When set, the big template is current with index 0; otherwise no template is current.
        bool templateCurrent;  // the 31 x 31 template is the current one
    };
    const Case cases[] = {
        {"WeightList", "WeightSize", true},  // a 21 x 21 weight image would block OK
        {"TemplateList", "TemplateSize", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ListHost host;
        // Each case has its own host, with a 31 x 31 template and a 21 x 21 weight image.
        InstallTemplateHost(&host);
        TTemplateRecord* big = host.Add(TemplateListTemplates, QStringLiteral("big.bmp"), 31);
        host.Add(TemplateListWeights, QStringLiteral("weight.bmp"), 21);
        AlgorithmSettings.CurrentTemplate = c.templateCurrent ? big : nullptr;
        AlgorithmSettings.CurrentWeight = nullptr;
        AlgorithmSettings.TM_CurrentTemplate = c.templateCurrent ? 0 : -1;
        AlgorithmSettings.TM_CurrentWeight = -1;
        TOptionsForm1 form(services);
        form.Tag = 11;
        const int result = Run(form, [&](TOptionsForm1& f) {
            auto* list = f.findChild<QListWidget*>(QString::fromLatin1(c.list));
            if (!list) {
                ADD_FAILURE() << "no list";
                static_cast<QDialog&>(f).reject();
                return;
            }
            // A focus-in event with the Tab reason is sent straight to the list, as keyboard focus
            // would arrive.
            QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(list, &tabbedIn);
            EXPECT_EQ(f.findChild<QLabel*>(QString::fromLatin1(c.size))->text(), "0 x 0");
            // Queued only in case a size message opens; if none does, Forget drops it after the
            // run.
            answers.Press(mrOK);  // a size message, should one come
            f.OkButtonClick();
            // If OK was refused the form is closed with reject, so the result check fails instead
            // of the run hanging.
            if (f.isVisible())
                static_cast<QDialog&>(f).reject();
        });
        answers.Forget();
        InstallTemplateHost(nullptr);
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(AlgorithmSettings.CurrentWeight, nullptr);
        EXPECT_EQ(AlgorithmSettings.TM_CurrentWeight, -1);
        // The template state is the one set before opening, so tabbing into the list changed no
        // stored choice.
        EXPECT_EQ(AlgorithmSettings.CurrentTemplate, c.templateCurrent ? big : nullptr);
        EXPECT_EQ(AlgorithmSettings.TM_CurrentTemplate, c.templateCurrent ? 0 : -1);
        // Pointers into the host are cleared before the host is destroyed at the end of this pass.
        AlgorithmSettings.CurrentTemplate = AlgorithmSettings.CurrentWeight = nullptr;  // the host goes
        answers.messages.clear();
    }
}

// "File", "Delete", "Create" and the correlation template act on their lists and that choice alone: values
// typed on the other pages and not yet stored stay in their edits, and OK stores them.
TEST_F(OptionsFormTest, TemplateActionsKeepWhatWasTypedOnEveryPage)
{
    InstallTemplateLists();
    struct Uninstall {
        ~Uninstall()
        {
            ResetTemplateLists();
            InstallTemplateHost(nullptr);
        }
    } uninstall;
    const QString file = folder.file("target.bmp");
    ASSERT_EQ(SaveImageFile(CreateImage(IF_GREY8, 9, 7, 128).get(), file), 0);
    auto fileButton = [](QWidget& f) {
        for (QPushButton* b : f.findChildren<QPushButton*>())
            if (b->text() == "File")
                return b;
        return static_cast<QPushButton*>(nullptr);
    };
    // Sends one key to the correlation template combo box, moving its choice by one entry.
    auto corrChoice = [](QWidget& f, Qt::Key key) {
        auto* combo = f.findChild<QComboBox*>(QStringLiteral("CorrTemplate"));
        ASSERT_TRUE(combo);
        QTest::keyClick(combo, key);
    };
    struct Case {
        const char* name;
        bool loaded;  // a 9 x 7 template is in the list and current
        std::function<void(QWidget&)> act;
        // Number of template records expected after OK, then the stored correlation template index
        // and reference window width.
        int templates;  // in the list after OK
        int corrTemplate;
        int refSizeX;  // the reference window stored by OK
    };
    const Case cases[] = {
        {"File", false,
         [&](QWidget& f) {
             answers.Then([&file](QDialog& dialog) {
                 auto* files = qobject_cast<QFileDialog*>(&dialog);
                 ASSERT_TRUE(files);
                 files->selectFile(file);
                 static_cast<QDialog*>(files)->accept();
             });
             ASSERT_TRUE(fileButton(f));
             fileButton(f)->click();
         },
         1, -1, 13},
        {"Delete", true, [](QWidget& f) { button(f, "DeleteTemplate")->click(); }, 0, -1, 13},
        {"Create", false,
         [&](QWidget& f) {
             const QString made = folder.file("made.bmp");
             answers
                 .Then([](QDialog& dialog) {
                     auto* create = dynamic_cast<TCreateTemplateForm*>(&dialog);
                     ASSERT_TRUE(create);
                     ASSERT_TRUE(create->CreateClick());
                     create->SaveClick();
                 })
                 .Then([made](QDialog& dialog) {
                     auto* files = qobject_cast<QFileDialog*>(&dialog);
                     ASSERT_TRUE(files);
                     files->selectFile(made);
                     dialog.done(QDialog::Accepted);
                 });
             button(f, "CreateTemplate")->click();
         },
         1, -1, 13},
        // The template's size becomes the reference window; back at "<Delete>" the window typed before.
        {"correlation template", true, [&](QWidget& f) { corrChoice(f, Qt::Key_Up); }, 1, 0, 9},
        {"correlation template and back", true,
         [&](QWidget& f) {
             corrChoice(f, Qt::Key_Up);
             corrChoice(f, Qt::Key_Down);
         },
         1, -1, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with empty lists and the same settings, so no case sees another's
        // template.
        ResetTemplateLists();
        AlgorithmSettings.CurrentTemplate = nullptr;
        AlgorithmSettings.TM_CurrentTemplate = -1;
        AlgorithmSettings.Corr_Template = -1;
        AlgorithmSettings.Corr_RefWindowSizeX = 13;
        AlgorithmSettings.WallisMean = 120;
        AlgorithmSettings.TM_Pointcode = 30;
        if (c.loaded) {
            // Loaded cases put the 9 x 7 file into the list and make it current at index 0.
            AlgorithmSettings.CurrentTemplate = TemplateHost().LoadTemplate(file, TemplateListTemplates);
            ASSERT_TRUE(AlgorithmSettings.CurrentTemplate);
            AlgorithmSettings.TM_CurrentTemplate = 0;
        }
        TOptionsForm1 form(services);
        form.Tag = 11;
        const int result = Run(form, [&](TOptionsForm1& f) {
            // Values are typed on other pages before the action; they must survive it and be
            // stored by OK.
            f.ChainEdit("WallisMean")->setText(QStringLiteral("100"));
            f.ChainEdit("TMPointcode")->setText(QStringLiteral("77"));
            c.act(f);
            EXPECT_EQ(f.ChainEdit("WallisMean")->text(), "100");
            EXPECT_EQ(f.ChainEdit("TMPointcode")->text(), "77");
            f.OkButtonClick();
            if (f.isVisible())
                static_cast<QDialog&>(f).reject();
        });
        answers.Forget();
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(AlgorithmSettings.WallisMean, 100.0);
        EXPECT_EQ(AlgorithmSettings.TM_Pointcode, 77);
        EXPECT_EQ(TemplateHost().TemplateCount(TemplateListTemplates), c.templates);
        EXPECT_EQ(AlgorithmSettings.Corr_Template, c.corrTemplate);
        EXPECT_EQ(AlgorithmSettings.Corr_RefWindowSizeX, c.refSizeX);
        // The pointer is cleared before the next ResetTemplateLists frees the record.
        AlgorithmSettings.CurrentTemplate = nullptr;  // the lists go
    }
}

// The unit lists, the text sample and the "Parameters" choice show again only what they change: values
// typed on the other pages and not yet stored stay in their edits, and OK stores them. A value typed in
// the unit family that changes is taken in the unit it was typed in and shown in the new one.
TEST_F(OptionsFormTest, UnitFontAndParameterChoicesKeepWhatWasTypedOnOtherPages)
{
    // Returns an action that presses one key on a named combo box. A key press on a closed combo
    // changes its choice as a user would.
    auto unitList = [](const char* name, Qt::Key key) {
        return [name, key](TOptionsForm1& f) {
            auto* combo = child<QComboBox>(f, QString::fromLatin1(name));
            ASSERT_TRUE(combo);
            QTest::keyClick(combo, key);
        };
    };
    double gon10 = 0.0;
    // The expected angle is taken from parsing "10" with the unit index the dialog opens with (2,
    // gon), so the stored value matches whatever base the parser uses.
    ASSERT_TRUE(ParseValueUnit(QStringLiteral("10"), AngleFamily, 2, gon10));
    struct Case {
        const char* name;
        int page;
        std::function<void(TOptionsForm1&)> act;
        const char* familyEdit;  // an edit of the unit family that changes, typed before
        const char* familyTyped;
        const char* familyShown;  // what it shows afterwards
        std::function<double()> familyStored;
        double familyExpected;
    };
    // Image unit: 0.5 typed in mm shows as 0.0005 in the next unit with 4 decimals, 0.5 / 1000,
    // and is still stored as 0.5.
    const Case cases[] = {
        {"image unit", PageDisplay, unitList("Image coordinatesUnit", Qt::Key_Down), "ResidualLimit", "0.5",
         "0.0005", [] { return LayoutSettings.ResidualLimit; }, 0.5},
        {"object unit", PageDisplay, unitList("Object coordinatesUnit", Qt::Key_Down), "CatchRadiusObject", "20",
         "0.0200", [] { return LayoutSettings.CatchRadiusObject; }, 20.0},
        {"angle unit", PageDisplay, unitList("AngleUnit", Qt::Key_Up), "NoiseOmega", "10", nullptr,
         [] { return FunctionSettings.NoiseOmega.Value; }, gon10},
        {"text sample", PageDisplay,
         [this](TOptionsForm1& f) {
             // The font and colour dialogs are both accepted unchanged.
             answers.Then([](QDialog& d) { d.accept(); }).Then([](QDialog& d) { d.accept(); });
             button(f, "FontSample")->click();
         },
         nullptr, nullptr, nullptr, nullptr, 0.0},
        {"Parameters", 15, unitList("CorrectionParameters", Qt::Key_Down), nullptr, nullptr, nullptr, nullptr, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from reset globals with mm, 4 decimals and gon, so the shown texts
        // above follow.
        ResetProgramState();
        LayoutSettings.MetricUnitsImage = 1;  // mm
        LayoutSettings.DecimalsImage = 4;
        LayoutSettings.MetricUnitsObject = 1;  // mm
        LayoutSettings.DecimalsObject = 4;
        LayoutSettings.AngleUnits = 2;  // gon
        LayoutSettings.CatchRadiusImage = 15;
        LayoutSettings.ResidualLimit = 0.1;
        LayoutSettings.CatchRadiusObject = 5;
        AlgorithmSettings.WallisMean = 120;
        AlgorithmSettings.TM_Pointcode = 30;
        TOptionsForm1 form(services);
        form.Tag = c.page;
        const int result = Run(form, [&](TOptionsForm1& f) {
            f.ChainEdit("CatchRadiusImage")->setText(QStringLiteral("20"));
            f.ChainEdit("WallisMean")->setText(QStringLiteral("100"));
            f.ChainEdit("TMPointcode")->setText(QStringLiteral("77"));
            // The family edit is typed before the action so that the unit change has to convert
            // the typed text, not the stored value.
            if (c.familyEdit)
                f.ChainEdit(c.familyEdit)->setText(QString::fromLatin1(c.familyTyped));
            c.act(f);
            EXPECT_EQ(f.ChainEdit("CatchRadiusImage")->text(), "20");
            EXPECT_EQ(f.ChainEdit("WallisMean")->text(), "100");
            EXPECT_EQ(f.ChainEdit("TMPointcode")->text(), "77");
            if (c.familyShown)
                EXPECT_EQ(f.ChainEdit(c.familyEdit)->text(), QString::fromUtf8(c.familyShown));
            f.OkButtonClick();
            if (f.isVisible())
                static_cast<QDialog&>(f).reject();
        });
        answers.Forget();
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(LayoutSettings.CatchRadiusImage, 20.0);
        EXPECT_EQ(AlgorithmSettings.WallisMean, 100.0);
        EXPECT_EQ(AlgorithmSettings.TM_Pointcode, 77);
        // The stored value is compared within 1e-12, since converting to another unit and back may
        // leave rounding error.
        if (c.familyStored)
            EXPECT_NEAR(c.familyStored(), c.familyExpected, 1e-12);
    }
}

// No button is the default: Return in an edit (a "Reset" value, a factor, a point code) leaves the
// dialog open, stores nothing and does not reset the mask.
TEST_F(OptionsFormTest, ReturnInAnEditLeavesTheDialogOpen)
{
    AlgorithmSettings.FilterFactor = 1;
    AlgorithmSettings.WallisMean = 120;
    TOptionsForm1 form(services);
    form.Tag = 9;
    const int result = Run(form, [&](TOptionsForm1& f) {
        // "1" is typed and Return pressed in each edit in turn. Edits missing from the form are
        // reported by child and skipped.
        for (const char* name : {"ResetValue", "FilterFactor", "WallisMean", "TMPointcode", "CorrThreshold"}) {
            auto* edit = child<QLineEdit>(f, QString::fromLatin1(name));
            if (!edit)
                continue;
            QTest::keyClicks(edit, QStringLiteral("1"));
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_TRUE(f.isVisible()) << name;
            // Once the dialog has closed, the remaining edits are not touched.
            if (!f.isVisible())
                return;
        }
        f.BitBtn2Click();
    });
    // Only the final Abort closes the form, so the result is Rejected and neither value changed.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(AlgorithmSettings.FilterFactor, 1);
    EXPECT_EQ(AlgorithmSettings.WallisMean, 120.0);
}

// The ">>" buttons are pressed with the mouse in the active dialog, as a user does: the press takes
// the focus from the recipe edit, which drops its selection; the letter replaces the selection all
// the same.
TEST_F(OptionsFormTest, RecipeButtonsInsertTheirLetterAndSwitchToTheRecipe)
{
    TOptionsForm1 form(services);
    form.Tag = 8;
    Run(form, [](TOptionsForm1& f) {
        // The dialog must be the active window for a mouse press to move focus as a user's would;
        // the press takes focus from the recipe edit.
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        auto* recipe = f.findChild<QLineEdit*>(QStringLiteral("Process"));
        const auto press = [&f](const char* name) {
            QPushButton* insert = button(f, name);
            QTest::mouseClick(insert, Qt::LeftButton, {}, insert->rect().center());
        };
        recipe->setText(QString());
        // Ellipse is chosen first, so the switch to Automatically after an insert can be seen.
        f.findChild<QRadioButton*>(QStringLiteral("Ellipse"))->setChecked(true);
        recipe->setFocus(Qt::MouseFocusReason);
        press("InsertS");
        EXPECT_EQ(recipe->text(), "S");
        EXPECT_TRUE(f.findChild<QRadioButton*>(QStringLiteral("Automatically"))->isChecked());
        recipe->setText(QStringLiteral("SE"));
        recipe->setFocus(Qt::MouseFocusReason);
        // Cursor after "S" in "SE": inserting "T" there gives "STE".
        recipe->setCursorPosition(1);
        press("InsertT");
        EXPECT_EQ(recipe->text(), "STE");
        // The selected "X" of "SEX" is replaced by the letter.
        recipe->setText(QStringLiteral("SEX"));
        recipe->setFocus(Qt::MouseFocusReason);
        // Selection from index 2, length 1, covers "X". The letter replaces it, giving "SES", and
        // the cursor ends after it at 3.
        recipe->setSelection(2, 1);
        ASSERT_EQ(recipe->selectedText(), "X");
        press("InsertS");
        EXPECT_EQ(recipe->text(), "SES");
        EXPECT_EQ(recipe->cursorPosition(), 3);
        f.OkButtonClick();
    });
    EXPECT_EQ(AlgorithmSettings.Process, "SES");
    // With Automatically checked, OK is expected to store Algorithm 1 along with the recipe.
    EXPECT_EQ(AlgorithmSettings.Algorithm, 1);
}

TEST_F(OptionsFormTest, DemoProjectResectionUnknownsThroughTheDialog)
{
    auto project = std::make_unique<TProjectParameters>();
    // Access is validated before the demo project is read; a status of 0 or below is accepted.
    project->AccessValidated = true;
    int status = 0;
    ReadProjectFile(project.get(), QStringLiteral(TEVO_EXAMPLES_DIR "/demo/demo.tvj"), status, false);
    ASSERT_LE(status, 0);
    // Modified is cleared after reading, so the check after OK shows the dialog set it.
    project->Modified = false;
    CurrentProject = std::move(project);
    const QString settingsFile =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("Tevo.ini"));
    QDir().mkpath(QFileInfo(settingsFile).path());
    ApplicationSettings.ParameterFile = settingsFile;
    // Only translation and rotation are unknowns, so the principal box opens unticked.
    FunctionSettings.ResectionUnknowns = UnknownTranslation | UnknownRotation;

    TOptionsForm1 form(services);
    form.Tag = PageOrientation;
    Run(form, [](TOptionsForm1& f) {
        auto* principal = f.findChild<QCheckBox*>(QStringLiteral("Principal distance, Principal point"));
        ASSERT_NE(principal, nullptr);
        EXPECT_FALSE(principal->isChecked());
        // The click at x 6, half height, is meant to land on the box's indicator, as a user's
        // click would; OK is clicked with the mouse too.
        QTest::mouseClick(principal, Qt::LeftButton, {}, QPoint(6, principal->height() / 2));
        QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    });
    EXPECT_TRUE(FunctionSettings.ResectionUnknowns & UnknownPrincipal);
    EXPECT_TRUE(CurrentProject->Modified);

    form.Tag = PageOrientation;
    Run(form, [this](TOptionsForm1& f) {
        EXPECT_TRUE(f.findChild<QCheckBox*>(QStringLiteral("Principal distance, Principal point"))->isChecked());
        answers.Press(mrYes);
        // Save is answered Yes and Abort follows, so the file gets the stored flags, and the
        // values in force after Abort are captured below.
        f.BitBtn1Click();
        f.BitBtn2Click();
    });
    const LayoutParameters layout = LayoutSettings;
    const FunctionParameters function = FunctionSettings;
    const int code = AlgorithmSettings.Man_Pointcode;
    // Both groups are reset before reading, so matching values come from the file.
    ResetSettings();
    ResetAlgorithmSettings();
    status = -1;
    ReadParameterFile(settingsFile, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(FunctionSettings.ResectionUnknowns, function.ResectionUnknowns);
    EXPECT_EQ(LayoutSettings.DecimalsObject, layout.DecimalsObject);
    EXPECT_EQ(LayoutSettings.CatchRadiusObject, layout.CatchRadiusObject);
    EXPECT_EQ(AlgorithmSettings.Man_Pointcode, code);
    // The file lies outside the temporary folder, so it is removed by hand.
    QFile::remove(settingsFile);
}

TEST_F(OptionsFormTest, GraphicsColourActsOnTheBodyAtOnceAndZeroGridSwitchesTheGridOff)
{
    std::unique_ptr<TBodyRecord> body = std::make_unique<TBodyRecord>();
    // The body is added to the project and made current, so colour choices on the graphics page
    // can reach it.
    ProjectObjects.AddBody(body, QStringLiteral("Body"), true);
    CurrentObject = ProjectObjects.Object(0);
    // The grid is shown with spacing 10 before the dialog opens.
    LayoutSettings.RasterLine.Show = 1;
    LayoutSettings.RasterLine.Value = 10.0;
    const QColor chosen(10, 20, 30);

    TOptionsForm1 form(services);
    form.Tag = PageGraphics;
    Run(form, [&](TOptionsForm1& f) {
        const QList<TColorPanel*> panels = f.Page(PageGraphics)->findChildren<TColorPanel*>();
        ASSERT_GE(panels.size(), 4);
        answers.Then([&](QDialog& dialog) {
            auto& colours = static_cast<QColorDialog&>(dialog);
            colours.setCurrentColor(chosen);
            static_cast<QDialog&>(colours).done(QDialog::Accepted);
        });
        // The fourth colour panel on the graphics page opens the colour dialog answered with the
        // chosen colour.
        panels[3]->click();  // "Object points"
        f.ChainEdit("GridSpacing")->setText(QStringLiteral("0"));
        // ReadOptions reads the chain into the copies without closing. Spacing 0 switches the grid
        // off in the copy.
        ASSERT_TRUE(f.ReadOptions());
        EXPECT_EQ(f.Copies().Layout.RasterLine.Show, 0);
        EXPECT_EQ(f.Copies().Layout.PointColor, FromQColor(chosen));  // the tied 3D "Points" panel
        f.BitBtn2Click();
    });
    // The body took the colour at once, and Abort does not take it back, while the grid switch
    // returns to the stored 1.
    EXPECT_EQ(CurrentObject->PointStyle.Point.Color, FromQColor(chosen));
    EXPECT_EQ(LayoutSettings.RasterLine.Show, 1);  // aborted
}

TEST_F(OptionsFormTest, MenuPageNodesShowWhetherTheirItemIsVisible)
{
    QMainWindow main;
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open"));
    file->addSeparator();
    // A hidden action, a hidden submenu holding a visible action, and a hidden top menu. These
    // cover each visibility the tree must show.
    file->addAction(QStringLiteral("&Secret"))->setVisible(false);
    QMenu* recent = file->addMenu(QStringLiteral("&Recent"));
    recent->menuAction()->setVisible(false);
    recent->addAction(QStringLiteral("One"));
    main.menuBar()->addMenu(QStringLiteral("&Tools"))->menuAction()->setVisible(false);

    // The two images must tell the nodes apart.
    EXPECT_NE(MenuNodeImage(1).pixmap(16, 16).toImage(), MenuNodeImage(2).pixmap(16, 16).toImage());
    TOptionsForm1 form(services, &main);
    form.Tag = PageMenu;
    Run(form, [](TOptionsForm1& f) {
        auto* tree = f.findChild<QTreeWidget*>(QStringLiteral("TreeView2"));
        ASSERT_NE(tree, nullptr);
        // The first top-level node holds one child per top menu: File and Tools, hidden or not.
        ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
        QTreeWidgetItem* fileNode = tree->topLevelItem(0)->child(0);
        ASSERT_EQ(fileNode->childCount(), 3);  // the separator is skipped
        const struct {
            QTreeWidgetItem* node;
            QString text;
            int image;
        } cases[] = {{fileNode, QStringLiteral("File"), 2},
                     {tree->topLevelItem(0)->child(1), QStringLiteral("Tools"), 1},
                     {fileNode->child(0), QStringLiteral("Open"), 2},
                     {fileNode->child(1), QStringLiteral("Secret"), 1},
                     {fileNode->child(2), QStringLiteral("Recent"), 1},
                     {fileNode->child(2)->child(0), QStringLiteral("One"), 2}};
        for (const auto& c : cases) {
            EXPECT_EQ(c.node->text(0), c.text);
            // QIcon cache keys match only for copies of one icon, so MenuNodeImage must hand out
            // the same icon each time.
            EXPECT_EQ(c.node->icon(0).cacheKey(), MenuNodeImage(c.image).cacheKey()) << c.text.toStdString();
        }
        f.BitBtn2Click();
    });
}

namespace {

// The colour panel in the row of a show box, on the Graphics grid or the 3D graphics form.
TColorPanel* panelBeside(QCheckBox* box)
{
    // On a grid the panel sits in column 1 of the box's row. In a form layout it is the field of
    // the row the box is in.
    QLayout* layout = box->parentWidget()->layout();
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(box), &row, &column, &rows, &columns);
        return qobject_cast<TColorPanel*>(grid->itemAtPosition(row, 1)->widget());
    }
    auto* form = qobject_cast<QFormLayout*>(layout);
    int row = -1;
    QFormLayout::ItemRole role{};
    form->getWidgetPosition(box, &row, &role);
    return qobject_cast<TColorPanel*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
}

}  // namespace

// A colour chosen in either of two tied panels shows in both and reaches the current body at once.
TEST_F(OptionsFormTest, TiedColourPanelsRecolourTheCurrentBodyFromEitherPage)
{
    auto body = std::make_unique<TBodyRecord>();
    body->PointCloud = std::make_unique<TPointCloud>();
    ProjectObjects.AddBody(body, QStringLiteral("Body"), true);
    CurrentObject = ProjectObjects.Object(0);
    const struct {
        const char* graphics;
        const char* threeD;
        bool fromGraphics;
        TColor (*bodyColour)();
    } cases[] = {
        {"Object points", "3D Points", true, [] { return CurrentObject->PointStyle.Point.Color; }},
        {"Object points", "3D Points", false, [] { return CurrentObject->PointStyle.Point.Color; }},
        {"Point cloud/DTM", "3D Point cloud/DTM", true, [] { return CurrentObject->PointCloud->CloudStyle.Point.Color; }},
        {"Point cloud/DTM", "3D Point cloud/DTM", false, [] { return CurrentObject->PointCloud->CloudStyle.Point.Color; }},
    };
    // One form is reused for all four cases, so its state between runs is part of what is tested.
    TOptionsForm1 form(services);
    form.Tag = PageGraphics;
    int n = 0;
    for (const auto& c : cases) {
        // A different colour in each pass, (10,20,30) then (11,21,31) and so on, so a colour left
        // by the pass before cannot pass the checks.
        const QColor chosen(10 + n, 20 + n, 30 + n);
        ++n;
        Run(form, [&](TOptionsForm1& f) {
            TColorPanel* graphics = panelBeside(child<QCheckBox>(f, QString::fromLatin1(c.graphics)));
            TColorPanel* threeD = panelBeside(child<QCheckBox>(f, QString::fromLatin1(c.threeD)));
            ASSERT_TRUE(graphics && threeD);
            answers.Then([&](QDialog& dialog) {
                static_cast<QColorDialog&>(dialog).setCurrentColor(chosen);
                dialog.done(QDialog::Accepted);
            });
            (c.fromGraphics ? graphics : threeD)->click();
            EXPECT_EQ(graphics->Color(), FromQColor(chosen)) << c.graphics << c.fromGraphics;
            EXPECT_EQ(threeD->Color(), FromQColor(chosen)) << c.graphics << c.fromGraphics;
            f.BitBtn2Click();
        });
        // Not undone by Abort.
        EXPECT_EQ(c.bodyColour(), FromQColor(chosen)) << c.graphics << " from graphics: " << c.fromGraphics;
    }
}

TEST_F(OptionsFormTest, MeasuringMarkStyleGivesThePreviewItsCursorAndShowingSetsTheErrorScale)
{
    // Slots 11 to 13 of a stand-in cursor table.
    OptionsCursorTable() = [](int slot) {
        switch (slot) {
        case 11: return QCursor(Qt::CrossCursor);
        case 12: return QCursor(Qt::PointingHandCursor);
        case 13: return QCursor(Qt::SizeAllCursor);
        default: return QCursor(Qt::ForbiddenCursor);
        }
    };
    LayoutSettings.MeasurementCursor = 2;
    // The error scale starts at 1.0, and showing is expected to set it from the object residual
    // factor, 7.5.
    LayoutSettings.ObjectResidualFactor = 7.5;
    LayoutSettings.ErrorScale = 1.0;
    TOptionsForm1 form(services);
    form.Tag = 4;
    Run(form, [](TOptionsForm1& f) {
        EXPECT_EQ(f.Copies().Layout.ErrorScale, 7.5);
        auto* style = child<QSpinBox>(f, QStringLiteral("MeasurementCursor"));
        auto* preview = child<QLabel>(f, QStringLiteral("CursorPreview"));
        ASSERT_TRUE(style && preview);
        EXPECT_EQ(style->value(), 2);
        EXPECT_EQ(preview->cursor().shape(), Qt::PointingHandCursor);
        const struct {
            int style;
            Qt::CursorShape shape;
        } cases[] = {{3, Qt::SizeAllCursor}, {1, Qt::CrossCursor}, {2, Qt::PointingHandCursor}};
        for (const auto& c : cases) {
            // Each spin change reaches the copy and the preview's cursor at once, before OK.
            style->setValue(c.style);
            EXPECT_EQ(f.Copies().Layout.MeasurementCursor, c.style);
            EXPECT_EQ(preview->cursor().shape(), c.shape) << c.style;
        }
        style->setValue(3);
        f.OkButtonClick();
    });
    OptionsCursorTable() = {};
    EXPECT_EQ(LayoutSettings.MeasurementCursor, 3);
}

// Every noise value and "Max. Sigma" is read as an optional value: an invalid one keeps the dialog
// open with its edit marked and focused; "0" is taken with its box's state.
// After a refused OK only the edit the chain stopped at is marked: an entry before it that was
// refused once and corrected since reads again and loses its mark.
TEST_F(OptionsFormTest, RefusedOkMarksOnlyTheEditTheChainStoppedAt)
{
    const struct {
        int page;
        const char* first;
        const char* firstBad;
        const char* firstGood;
        // Each case types a bad value into an earlier entry and a later one. ChainIndex checks the
        // order, so the first OK stops at the earlier edit.
        const char* second;  // later in the chain
        const char* secondBad;
        const char* secondGood;
    } cases[] = {
        {PagePointMeasurement, "CatchRadiusImage", "0", "15", "ManPointcode", "-1", "0"},
        {PageDisplay, "ObjectMinError", "-1", "0", "CatchRadiusObject", "0", "1"},
        {PageDisplay, "FilterFactor", "0", "25", "WallisC", "2.5", "1"},
        {19, "SigmaX", "abc", "0", "PointSize3D", "-1", "2"},
    };
    const auto& chain = OptionsValidationChain();
    TOptionsForm1 form(services);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Globals are reset per case, but the form is reused, so the marks of the case before must
        // not carry over.
        ResetProgramState();
        form.Tag = c.page;
        const int result = Run(form, [&](TOptionsForm1& f) {
            QLineEdit* first = f.ChainEdit(c.first);
            QLineEdit* second = f.ChainEdit(c.second);
            ASSERT_TRUE(first && second);
            ASSERT_LT(ChainIndex(c.first), ChainIndex(c.second));
            first->setText(QString::fromLatin1(c.firstBad));
            second->setText(QString::fromLatin1(c.secondBad));
            f.OkButtonClick();
            ASSERT_TRUE(f.isVisible());
            // The first OK stops at the earlier entry and marks it red.
            EXPECT_TRUE(first->styleSheet().contains(QStringLiteral("color: red")));
            first->setText(QString::fromLatin1(c.firstGood));
            f.OkButtonClick();
            ASSERT_TRUE(f.isVisible());
            // With the earlier entry corrected, OK stops at the later one. Every other chain edit,
            // including the corrected one, has lost its mark.
            EXPECT_TRUE(second->styleSheet().contains(QStringLiteral("color: red")));
            for (const TChainEntry& e : chain)
                if (QLineEdit* edit = f.ChainEdit(e.Name); edit && edit != second)
                    EXPECT_TRUE(edit->styleSheet().isEmpty()) << e.Name;
            second->setText(QString::fromLatin1(c.secondGood));
            f.OkButtonClick();
            // With both entries corrected, OK reads the whole chain, clears the mark and closes,
            // so the result is Accepted.
            EXPECT_TRUE(second->styleSheet().isEmpty());
            if (f.isVisible())
                f.BitBtn2Click();
        });
        EXPECT_EQ(result, int(QDialog::Accepted));
    }
}

TEST_F(OptionsFormTest, InvalidNoiseValueIsMarkedAndFocusedUnderTheNoiseGroup)
{
    const struct {
        const char* name;
        const char* text;
        bool valid;
    } cases[] = {{"NoiseA1", "abc", false}, {"NoiseC2", "", false},   {"MaxSigma", "x", false},
                 {"SigmaX", "", false},     {"NoiseB2", "0", true},   {"MaxSigma", "2.5", true}};
    TOptionsForm1 form(services);
    for (const auto& c : cases) {
        ResetProgramState();
        // B2Noise starts switched on, so accepting "0" can show that the switch keeps its state.
        FunctionSettings.B2Noise = {1, 0.25};
        form.Tag = 19;
        const int result = Run(form, [&](TOptionsForm1& f) {
            auto* noise = f.Page(19)->findChild<QGroupBox*>(QStringLiteral("Noise"));
            ASSERT_NE(noise, nullptr);
            EXPECT_EQ(noise->title(), QStringLiteral("Noise"));
            QStringList groups;
            // The Noise group holds four inner groups in this title order.
            for (QGroupBox* inner : noise->findChildren<QGroupBox*>())
                groups << inner->title();
            EXPECT_EQ(groups, QStringList({"Object coordinates", "Image coordinates", "Exterior orientation",
                                           "Camera parameters"}));
            QLineEdit* edit = f.ChainEdit(c.name);
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromLatin1(c.text));
            f.OkButtonClick();
            EXPECT_EQ(f.isVisible(), !c.valid) << c.name << " " << c.text;
            if (!c.valid) {
                EXPECT_TRUE(edit->styleSheet().contains(QStringLiteral("red"))) << c.name;
                // A refused value leaves focus on its own edit; Abort then closes, so the result
                // is Rejected.
                EXPECT_EQ(f.focusWidget(), edit) << c.name;
                f.BitBtn2Click();
            }
        });
        EXPECT_EQ(result, c.valid ? int(QDialog::Accepted) : int(QDialog::Rejected)) << c.name;
        if (c.valid && QByteArray(c.name) == "NoiseB2") {
            // "0" is stored as the value while the box's switch stays on.
            EXPECT_EQ(FunctionSettings.B2Noise.Value, 0.0);
            EXPECT_EQ(FunctionSettings.B2Noise.Active, 1);
        }
        if (c.valid && QByteArray(c.name) == "MaxSigma")
            EXPECT_EQ(FunctionSettings.MaxSigmaLevel, 2.5);
    }
}

// The "Parameters" choice only shows: the boxes keep showing the working copy's flags, and the
// "Selection" group is enabled for "Selection" alone.
TEST_F(OptionsFormTest, CorrectionChoiceShowsTheWorkingCopyFlagsAgain)
{
    LayoutSettings.ImageCorrections = 0x2 | 0x8;  // principal point and decentring
    TOptionsForm1 form(services);
    form.Tag = 15;
    Run(form, [](TOptionsForm1& f) {
        auto* choice = child<QComboBox>(f, QStringLiteral("CorrectionParameters"));
        // Falls back to the page's first group box if none is titled "Selection".
        auto* selection = f.Page(15)->findChild<QGroupBox*>();
        for (QGroupBox* box : f.Page(15)->findChildren<QGroupBox*>())
            if (box->title() == QStringLiteral("Selection"))
                selection = box;
        auto box = [&f](const char* text) {
            return child<QCheckBox>(f, QStringLiteral("Correction ") + QString::fromLatin1(text));
        };
        // The flags given open the choice on "Selection".
        ASSERT_EQ(choice->currentIndex(), int(CorrectionChoice::Selection));
        box("Affinity and shear")->setChecked(true);  // typed, not stored: shown again from the copy
        const struct {
            CorrectionChoice choice;
            bool enabled;
        } steps[] = {{CorrectionChoice::All, false}, {CorrectionChoice::Selection, true},
                     {CorrectionChoice::None, false}, {CorrectionChoice::Selection, true}};
        for (const auto& step : steps) {
            // activated is emitted by hand after each index change, as a user's choice would emit
            // it.
            choice->setCurrentIndex(int(step.choice));
            emit choice->activated(int(step.choice));
            EXPECT_EQ(selection->isEnabled(), step.enabled) << int(step.choice);
            EXPECT_TRUE(box("Principal point")->isChecked()) << int(step.choice);
            EXPECT_TRUE(box("Decentring distortion")->isChecked()) << int(step.choice);
            // The affinity box was ticked only in the edit. Every choice reshows the flags from
            // the copy, so it reads unticked again.
            EXPECT_FALSE(box("Affinity and shear")->isChecked()) << int(step.choice);
        }
        f.OkButtonClick();
    });
    // OK stores the copy's flags, not the tick shown before.
    EXPECT_EQ(LayoutSettings.ImageCorrections, 0x2 | 0x8);
}

// The 3D graphics page holds the viewer's test-graphics switch (a setting without key): OK stores it.
TEST_F(OptionsFormTest, ThreeDPageStoresTheTestGraphicsSwitch)
{
    TOptionsForm1 form(services);
    // Same form, two passes: the second pass expects the box ticked by the first, which OK stored.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        form.Tag = PageVisualisation;
        Run(form, [on](TOptionsForm1& f) {
            auto* box = f.Page(21)->findChild<QCheckBox*>(QStringLiteral("3D Test graphics"));
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(), QStringLiteral("Test graphics"));
            // In the first pass the box opens unticked from the reset globals; in the second it
            // opens ticked, as stored.
            EXPECT_EQ(box->isChecked(), !on);  // as stored by the run before
            box->setChecked(on);
            f.OkButtonClick();
        });
        EXPECT_EQ(LayoutSettings.TestGraphics, on ? 1 : 0);
    }
}

// A click on a size spin's arrow acts on the current body at once (and Abort keeps it); a size typed
// into the spin, or shown by the dialog, leaves the body alone.
TEST_F(OptionsFormTest, SizeSpinClicksActOnTheCurrentBodyAtOnceTypingAndShowingDoNot)
{
    std::unique_ptr<TBodyRecord> body = std::make_unique<TBodyRecord>();
    // The body's sizes differ from the layout's, 9 and 8 against 4 and 2, so any write by showing
    // would show.
    body->PointStyle.Point.Size = 9;
    body->PointCloud = std::make_unique<TPointCloud>();
    body->PointCloud->CloudStyle.Point.Size = 8;
    ProjectObjects.AddBody(body, QStringLiteral("Body"), true);
    CurrentObject = ProjectObjects.Object(0);
    LayoutSettings.ObjectPoint.Size = 4;
    LayoutSettings.PointCloud.Point.Size = 2;

    TOptionsForm1 form(services);
    form.Tag = PageGraphics;
    Run(form, [&](TOptionsForm1& f) {
        // Showing the layout's sizes does not touch the body.
        EXPECT_EQ(CurrentObject->PointStyle.Point.Size, 9);
        EXPECT_EQ(CurrentObject->PointCloud->CloudStyle.Point.Size, 8);
        const struct {
            const char* row;
            int expected;
            std::function<int()> bodySize;
        } rows[] = {
            {"Object points", 5, [] { return CurrentObject->PointStyle.Point.Size; }},
            {"Point cloud/DTM", 3, [] { return CurrentObject->PointCloud->CloudStyle.Point.Size; }},
        };
        // The first group box on the graphics page holds a grid; each row's size spin is in column
        // 3.
        auto* grid = qobject_cast<QGridLayout*>(f.Page(PageGraphics)->findChild<QGroupBox*>()->layout());
        ASSERT_TRUE(grid);
        for (const auto& r : rows) {
            QCheckBox* show = child<QCheckBox>(*f.Page(PageGraphics), QString::fromLatin1(r.row));
            ASSERT_TRUE(show);
            int index = grid->indexOf(show), row = 0, column = 0, rs = 0, cs = 0;
            grid->getItemPosition(index, &row, &column, &rs, &cs);
            auto* spin = qobject_cast<QSpinBox*>(grid->itemAtPosition(row, 3)->widget());
            ASSERT_TRUE(spin);
            const int before = r.bodySize();
            spin->selectAll();
            // Typing 12 changes the spin, and setValue changes it too, but neither reaches the
            // body.
            QTest::keyClicks(spin, QStringLiteral("12"));
            ASSERT_EQ(spin->value(), 12);
            EXPECT_EQ(r.bodySize(), before) << r.row;
            spin->setValue(r.expected - 1);
            EXPECT_EQ(r.bodySize(), before) << r.row;
            // Only a step acts on the body: setValue(expected - 1), then one step up. Object
            // points go 4 to 5, the point cloud 2 to 3.
            spin->stepUp();  // what a click on the up arrow does
            EXPECT_EQ(r.bodySize(), r.expected) << r.row;
        }
        f.BitBtn2Click();
    });
    // Not undone by Abort.
    EXPECT_EQ(CurrentObject->PointStyle.Point.Size, 5);
    EXPECT_EQ(CurrentObject->PointCloud->CloudStyle.Point.Size, 3);
}

// The "Used images" list: selecting a row gives its image the row's box at once (Abort keeps it); a
// box ticked or unticked in a row already selected waits for the next selection of that row or OK.
TEST_F(OptionsFormTest, ImageRowsTakeTheirBoxWhenSelected)
{
    for (int number = 1; number <= 3; ++number) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->ImageActive = true;
        // Three active images, numbered 1 to 3, are added to the project.
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    auto active = [](int number) { return GetImageRecord(ProjectImages, number)->ImageActive; };
    struct Case {
        const char* name;
        bool selectAgain;  // row 1, then row 2 again
        bool ok;
        bool expected;  // image 2 active afterwards
    };
    const Case cases[] = {
        {"untick the selected row, Abort", false, false, true},
        {"untick the selected row, select it again, Abort", true, false, false},
        {"untick the selected row, OK", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int number = 1; number <= 3; ++number)
            GetImageRecord(ProjectImages, number)->ImageActive = true;
        TOptionsForm1 form(services);
        form.Tag = 23;
        Run(form, [&](TOptionsForm1& f) {
            auto* list = child<QTableWidget>(f, QStringLiteral("ImageList"));
            ASSERT_TRUE(list);
            // Selecting row 1 selects image 2; the image is still active.
            list->setCurrentCell(1, 2);
            ASSERT_TRUE(active(2));
            // Unticking the row already selected changes nothing yet.
            list->item(1, 0)->setCheckState(Qt::Unchecked);
            EXPECT_TRUE(active(2));
            if (c.selectAgain) {
                // Selecting row 0 and then row 1 again applies the unticked box to image 2 at
                // once.
                list->setCurrentCell(0, 2);
                list->setCurrentCell(1, 2);
                EXPECT_FALSE(active(2));
            }
            if (c.ok)
                f.OkButtonClick();
            else
                f.BitBtn2Click();
        });
        // Only image 2 can change: it stays active after Abort unless its row was selected again,
        // and OK applies the box.
        EXPECT_EQ(active(2), c.expected);
        EXPECT_TRUE(active(1));
        EXPECT_TRUE(active(3));
    }
}

// "Used images" holds one row per project image in the project's order; a header click sorts, a
// second click reverses, and the next showing starts in the project's order again.
TEST_F(OptionsFormTest, UsedImagesStandInProjectOrderUntilAHeaderClick)
{
    // Images are added in the order 2, 4, 1, 3, which is not sorted, so the project order and a
    // sorted order differ.
    for (int number : {2, 4, 1, 3}) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    TOptionsForm1 form(services);
    form.Tag = 23;
    Run(form, [&](TOptionsForm1& f) {
        auto* list = child<QTableWidget>(f, QStringLiteral("ImageList"));
        ASSERT_TRUE(list);
        auto rows = [list] {
            std::vector<int> numbers;
            for (int r = 0; r < list->rowCount(); ++r)
                numbers.push_back(list->item(r, 0)->data(Qt::DisplayRole).toInt());
            return numbers;
        };
        QHeaderView* header = list->horizontalHeader();
        auto clickNumbers = [header] {
            // The click lands 5 px inside the first header section, at half the header height.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        };
        const struct {
            const char* step;
            std::function<void()> act;
            std::vector<int> expected;
        } steps[] = {
            {"shown", [] {}, {2, 4, 1, 3}},
            {"number clicked", clickNumbers, {1, 2, 3, 4}},
            {"number clicked again", clickNumbers, {4, 3, 2, 1}},
            {"shown again", [&f] { f.ShowOptions(); }, {2, 4, 1, 3}},
            {"number clicked after showing", clickNumbers, {1, 2, 3, 4}},
        };
        for (const auto& step : steps) {
            step.act();
            EXPECT_EQ(rows(), step.expected) << step.step;
        }
        f.BitBtn2Click();
    });
}

TEST_F(OptionsFormTest, RefusedIntegerTurnsRedAndItsHintGivesTheIntegerRange)
{
    TOptionsForm1 form(services);
    form.Tag = PagePointMeasurement;
    Run(form, [&](TOptionsForm1& f) {
        const struct {
            const char* edit;
            const char* text;
            const char* hint;
        } cases[] = {
            {"ManPointcode", "-1", "Integer: [0...2147483647]"},
            {"CatchRadiusEpipolar", "9000", "Integer: [0...8000]"},
            {"CatchRadiusPointImages", "2", "Integer: [3...8000]"},
        };
        for (const auto& c : cases) {
            // Each case starts from a fresh showing, so marks and texts of the case before are
            // gone.
            f.ShowOptions();
            QLineEdit* edit = f.ChainEdit(c.edit);
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->toolTip(), QString::fromLatin1(c.hint)) << c.edit;
            edit->setText(QString::fromLatin1(c.text));
            // ReadOptions refuses each out-of-range value and marks its edit red.
            EXPECT_FALSE(f.ReadOptions()) << c.edit;
            EXPECT_TRUE(edit->styleSheet().contains(QStringLiteral("color: red"))) << c.edit;
        }
        // 0 is a point code.
        f.ShowOptions();
        f.ChainEdit("ManPointcode")->setText(QStringLiteral("0"));
        // 0 is at the lower limit of the point code range, so it reads.
        EXPECT_TRUE(f.ReadOptions());
        f.BitBtn2Click();
    });
}

// The axis length and grid spacing edits are hinted as lengths, their range after the word, also when
// the dialog is shown again.
TEST_F(OptionsFormTest, AxisLengthAndGridSpacingAreHintedAsLengths)
{
    TOptionsForm1 form(services);
    form.Tag = 2;  // Graphics
    Run(form, [](TOptionsForm1& f) {
        // The hints are checked in two passes, the second after ShowOptions shows the dialog
        // again.
        for (int showing = 0; showing < 2; ++showing) {
            for (const char* name : {"AxisLength", "GridSpacing"}) {
                QLineEdit* edit = f.ChainEdit(name);
                ASSERT_TRUE(edit);
                EXPECT_TRUE(edit->isVisible()) << name;
                EXPECT_EQ(edit->toolTip(), QStringLiteral("Length [m]: 0 ... 1e+30")) << name;
            }
            f.ShowOptions();
        }
        f.BitBtn2Click();
    });
}

// The image catch radius is a number of pixels: shown with "px" and no decimals, hinted in px, read
// with or without the unit; the range holds.
TEST_F(OptionsFormTest, ImageCatchRadiusIsShownAndHintedInPixels)
{
    LayoutSettings.CatchRadiusImage = 15;
    TOptionsForm1 form(services);
    form.Tag = 4;  // Cursor
    Run(form, [](TOptionsForm1& f) {
        QLineEdit* edit = f.ChainEdit("CatchRadiusImage");
        ASSERT_TRUE(edit);
        EXPECT_TRUE(edit->isVisible());
        // Shown with " px" and no decimals, so 15 reads "15 px".
        EXPECT_EQ(edit->text(), QStringLiteral("15 px"));
        EXPECT_EQ(edit->toolTip(), QStringLiteral("[px]: 1 ... 8000"));
        // "0 px" is below the range of 1 to 8000 and 9000 is above it; both are refused.
        for (const char* refused : {"0 px", "9000"}) {
            edit->setText(QString::fromLatin1(refused));
            EXPECT_FALSE(f.ReadOptions()) << refused;
        }
        edit->setText(QStringLiteral("44"));
        EXPECT_TRUE(f.ReadOptions());
        // A value typed without its unit is taken as pixels.
        EXPECT_EQ(f.Copies().Layout.CatchRadiusImage, 44.0);
        edit->setText(QStringLiteral("23 px"));
        f.OkButtonClick();
    });
    EXPECT_EQ(LayoutSettings.CatchRadiusImage, 23.0);
}

// "Area" from and to and "Contrast" take any Int32, negative values and both ends of the range included.
TEST_F(OptionsFormTest, BlobAreaSpinsTakeTheWholeInt32Range)
{
    // A negative area and the Int32 minimum as contrast, to show the spins take values at the ends
    // of the range.
    AlgorithmSettings.BlobMinSize = -40;
    AlgorithmSettings.Blob_Contrast = std::numeric_limits<std::int32_t>::min();
    TOptionsForm1 form(services);
    form.Tag = 13;  // Interest operators
    Run(form, [](TOptionsForm1& f) {
        for (const char* name : {"BlobMinSize", "BlobMaxSize", "Blob_Contrast"}) {
            auto* spin = f.findChild<QSpinBox*>(QString::fromLatin1(name));
            ASSERT_TRUE(spin) << name;
            // Each spin's range must be the whole Int32 range, so no value is clamped when shown.
            EXPECT_EQ(spin->minimum(), std::numeric_limits<std::int32_t>::min()) << name;
            EXPECT_EQ(spin->maximum(), std::numeric_limits<std::int32_t>::max()) << name;
        }
        EXPECT_EQ(f.findChild<QSpinBox*>(QStringLiteral("BlobMinSize"))->value(), -40);
        EXPECT_EQ(f.findChild<QSpinBox*>(QStringLiteral("Blob_Contrast"))->value(),
                  std::numeric_limits<std::int32_t>::min());
        f.findChild<QSpinBox*>(QStringLiteral("BlobMinSize"))->setValue(std::numeric_limits<std::int32_t>::min());
        f.findChild<QSpinBox*>(QStringLiteral("BlobMaxSize"))->setValue(-7);
        f.OkButtonClick();
    });
    // OK stores both ends and the negative value unchanged.
    EXPECT_EQ(AlgorithmSettings.BlobMinSize, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(AlgorithmSettings.BlobMaxSize, -7);
    EXPECT_EQ(AlgorithmSettings.Blob_Contrast, std::numeric_limits<std::int32_t>::min());
}
