// The options dialog's stereo group reaches the main program's anaglyph colour dialog, and the
// adjustment group's quality label stays whole and its Max. error in the right unit on the 3D
// calculation page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>

#include "AnaglyphColors.h"
#include "AnaglyphColorsForm.h"
#include "AppTestSupport.h"
#include "EditorDialogs.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "OptionsForm.h"
#include "Settings.h"

namespace {

// Registry, colour dialog and its runner back to the start before and after each test.
struct OptionsStereoEnvironment {
    // The environment is a member, so it is built before the constructor body and destroyed after
    // the destructor body; both resets run inside it.
    AppEnvironment environment;
    OptionsStereoEnvironment()
    {
        // The colour form state and the dialog slot are reset again in the destructor, so a test
        // leaves neither behind for the next one.
        ResetAnaglyphColorsForm();
        AnaglyphColorsDialog() = nullptr;
    }
    ~OptionsStereoEnvironment()
    {
        // Registrations made by a test, such as the editor dialogs, are removed here.
        ClearRegistry();
        AnaglyphColorsDialog() = nullptr;
        ResetAnaglyphColorsForm();
    }
};

// Returns null when the factory is not registered or the built dialog is not a TOptionsForm1. In
// the latter case the dialog is deleted when the local unique_ptr goes out of scope. It is
// released only on a successful cast, which hands ownership to the returned pointer. The dialog is
// built with no parent.
std::unique_ptr<TOptionsForm1> optionsStereoDialog(TMainServices& host)
{
    const DialogFactory* factory = FindDialogFactory(QStringLiteral("TOptionsForm1"));
    if (!factory)
        return nullptr;
    std::unique_ptr<QDialog> dialog((*factory)(host, nullptr));
    auto* options = qobject_cast<TOptionsForm1*>(dialog.get());
    if (options)
        dialog.release();
    return std::unique_ptr<TOptionsForm1>(options);
}

}  // namespace

TEST(OptionsStereoGroup, DotsOpenTheColourDialogAndTheListTakesItsPresetOnlyAfterOk)
{
    OptionsStereoEnvironment clean;
    // The options dialog and the colour dialog are reached through the registry, so the editor
    // dialogs are registered first.
    RegisterEditorDialogs();
    TDetachedMainServices host;
    std::unique_ptr<TOptionsForm1> options = optionsStereoDialog(host);
    ASSERT_TRUE(options);
    // Tag selects which page the options dialog opens on.
    options->Tag = Page3DCalculation;
    // Mode 2 is the starting value, against which the aborted colour dialog is checked.
    LayoutSettings.AnaglyphMode = 2;

    DialogScript dialogs;
    // The handlers run in queue order: first the options dialog, then the two colour dialogs
    // opened from inside it by the two clicks. Swapping them would give a colour handler the
    // options dialog.
    dialogs.Then([](QDialog& dialog) {
        auto& f = static_cast<TOptionsForm1&>(dialog);
        auto* mode = f.findChild<QComboBox*>(QStringLiteral("AnaglyphMode"));
        auto* dots = f.findChild<QPushButton*>(QStringLiteral("AnaglyphColors"));
        ASSERT_TRUE(mode && dots);
        EXPECT_TRUE(dots->isVisible());
        EXPECT_EQ(mode->currentIndex(), 2);
        QTest::mouseClick(dots, Qt::LeftButton);  // aborted below: the list stays
        EXPECT_EQ(mode->currentIndex(), 2);
        QTest::mouseClick(dots, Qt::LeftButton);  // OK with "User"
        EXPECT_EQ(mode->currentIndex(), kAnaglyphUserPreset);
        f.OkButtonClick();
    });
    dialogs.Then([](QDialog& dialog) {
        auto* colors = qobject_cast<TAnaglyphColorsForm*>(&dialog);
        ASSERT_TRUE(colors);
        // Index 5 is chosen but then aborted, so the mode list must stay at 2.
        colors->ComboBox1->setCurrentIndex(5);
        QTest::mouseClick(colors->ButtonAbort, Qt::LeftButton);
    });
    dialogs.Then([](QDialog& dialog) {
        auto* colors = qobject_cast<TAnaglyphColorsForm*>(&dialog);
        ASSERT_TRUE(colors);
        colors->ComboBox1->setCurrentIndex(kAnaglyphUserPreset);
        QTest::mouseClick(colors->ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(RunModal(*options), QDialog::Accepted);
    // Nothing is pending, so all three handlers ran, which means the dots opened the colour dialog
    // twice.
    EXPECT_EQ(dialogs.pending(), 0);
    // The preset reaches both the colour settings and the layout setting after OK on both dialogs.
    EXPECT_EQ(AnaglyphColors().Preset, kAnaglyphUserPreset);
    EXPECT_EQ(LayoutSettings.AnaglyphMode, kAnaglyphUserPreset);
}

// Nothing is registered in this test, and the dots button is expected to stay hidden.
TEST(OptionsStereoGroup, WithoutTheMainProgramTheDotsStayHidden)
{
    OptionsStereoEnvironment clean;
    TDetachedMainServices host;
    TOptionsForm1 options(host);
    options.Tag = Page3DCalculation;
    DialogScript dialogs;
    dialogs.Then([](QDialog& dialog) {
        auto* dots = dialog.findChild<QPushButton*>(QStringLiteral("AnaglyphColors"));
        ASSERT_TRUE(dots);
        EXPECT_FALSE(dots->isVisible());
        dialog.reject();
    });
    // The result is not checked; only that the handler ran matters.
    RunModal(options);
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST(OptionsStereoGroup, MaxErrorQualityLabelIsWholeForEveryFunction)
{
    OptionsStereoEnvironment clean;
    TDetachedMainServices host;
    TOptionsForm1 options(host);
    options.Tag = Page3DCalculation;
    DialogScript dialogs;
    // Only the environment is captured, because it is used to store the screenshots.
    dialogs.Then([&environment = clean.environment](QDialog& dialog) {
        auto& f = static_cast<TOptionsForm1&>(dialog);
        QWidget* page = f.Page(Page3DCalculation);
        auto* function = f.findChild<QComboBox*>(QStringLiteral("AdjustmentFunction"));
        auto* quality = f.findChild<QLabel*>(QStringLiteral("QualityMeasure"));
        ASSERT_TRUE(page && function && quality);
        // A QScrollArea's widget sits in its viewport, so two steps up from the page reach the
        // scroll area.
        auto* scroll = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
        ASSERT_TRUE(scroll);
        for (int i = 0; i < function->count(); ++i) {
            // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
            // dialog's handler. processEvents then lets the layout settle before measuring.
            function->setCurrentIndex(i);
            emit function->activated(i);
            QApplication::processEvents();
            SCOPED_TRACE(function->currentText().toStdString());
            // The label must be at least as wide as its text's advance, or the text would be cut.
            EXPECT_GE(quality->width(), quality->fontMetrics().horizontalAdvance(quality->text()));
            // Whole inside the visible part of the page, with no need to scroll.
            const QRect shown(quality->mapTo(scroll->viewport(), QPoint(0, 0)), quality->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << quality->text().toStdString();
            // One picture is saved per function index into the test's data folder.
            EXPECT_TRUE(page->grab().save(environment.data().file(QStringLiteral("options-3d-%1.png").arg(i))));
        }
        dialog.reject();
    });
    RunModal(options);
    EXPECT_EQ(dialogs.pending(), 0);
}

// The Max. error field follows the function chosen: the relative orientation's in the image unit, the
// intersection's py' a plain ratio, the absolute orientation's and the resection's in the object unit;
// its hint names that unit, and OK keeps the stored values (also one shown as 0 in m).
TEST(OptionsStereoGroup, MaxErrorFollowsTheUnitOfEachFunction)
{
    OptionsStereoEnvironment clean;
    // Taking the stored errors in mm, as these expectations do: 0.002 is 2 µm, shown "2.0" with
    // one decimal. 0.002 is 0.000002 m, shown "0.0000" with four decimals. 5.0 is 0.005 m, shown
    // "0.0050".
    LayoutSettings.MetricUnitsImage = 0;   // µm
    LayoutSettings.DecimalsImage = 1;
    LayoutSettings.MetricUnitsObject = 2;  // m
    LayoutSettings.DecimalsObject = 4;
    FunctionSettings.AdjustmentPar[RelativeAdjustment].MaxError = 0.002;
    FunctionSettings.AdjustmentPar[ResectionAdjustment].MaxError = 0.002;
    FunctionSettings.AdjustmentPar[IntersectionAdjustment].MaxError = 0.0001;
    FunctionSettings.AdjustmentPar[AbsoluteAdjustment].MaxError = 5.0;
    TDetachedMainServices host;
    TOptionsForm1 options(host);
    options.Tag = Page3DCalculation;
    // set serves both as the combo index and as the index into AdjustmentPar, so the combo's order
    // must match those constants.
    struct Shown {
        int set;
        const char* text;
        QString hint;
    };
    const Shown expected[] = {{RelativeAdjustment, "2.0", QStringLiteral("[\u00b5m]")},
                              {ResectionAdjustment, "0.0000", QStringLiteral("[m]")},
                              {IntersectionAdjustment, "0.00010", QStringLiteral("[ ]")},
                              {AbsoluteAdjustment, "0.0050", QStringLiteral("[m]")}};
    DialogScript dialogs;
    dialogs.Then([&](QDialog& dialog) {
        auto& f = static_cast<TOptionsForm1&>(dialog);
        auto* function = f.findChild<QComboBox*>(QStringLiteral("AdjustmentFunction"));
        auto* edit = f.findChild<QLineEdit*>(QStringLiteral("AdjustMaxError"));
        ASSERT_TRUE(function && edit);
        for (const Shown& s : expected) {
            SCOPED_TRACE(s.set);
            // activated is emitted by hand because setCurrentIndex alone does not emit it.
            function->setCurrentIndex(s.set);
            emit function->activated(s.set);
            EXPECT_EQ(edit->text(), QString::fromLatin1(s.text));
            EXPECT_TRUE(edit->toolTip().startsWith(s.hint)) << edit->toolTip().toStdString();
        }
        f.OkButtonClick();
    });
    EXPECT_EQ(RunModal(options), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(FunctionSettings.AdjustmentPar[RelativeAdjustment].MaxError, 0.002);
    // OK must keep 0.002, not the 0 it displayed in m.
    EXPECT_DOUBLE_EQ(FunctionSettings.AdjustmentPar[ResectionAdjustment].MaxError, 0.002);
    EXPECT_DOUBLE_EQ(FunctionSettings.AdjustmentPar[IntersectionAdjustment].MaxError, 0.0001);
    EXPECT_DOUBLE_EQ(FunctionSettings.AdjustmentPar[AbsoluteAdjustment].MaxError, 5.0);
}
