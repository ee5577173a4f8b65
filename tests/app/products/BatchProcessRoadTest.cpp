// Processes > Batch processing on a copy of the demo project: the pages give their values back
// through a step, presets, the options pages, Esc during a run, and the main road of orientation
// and intersection into a new object with the report in the project folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTabBar>
#include <QProgressBar>
#include <QTableWidget>
#include <QtTest/QTest>

#include <functional>
#include <utility>

#include "AppTestSupport.h"
#include "BatchProcessForm.h"
#include "Bodies.h"
#include "MainServices.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "RectificationModel.h"
#include "Settings.h"
#include "TMainForm.h"

namespace {

struct BatchRoad {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;

    // Builds the state every test here starts from: the batch dialog registered, a copy of the
    // demo project in the temporary folder opened through the main form's menu, and the project
    // marked unmodified. The tests write into this copy, so the demo files they start from stay as
    // they were.
    BatchRoad()
    {
        // Registration comes before the main form is built, ahead of the first use of the batch
        // command in open().
        RegisterBatchProcessForm();
        const QString demo = CopyDemoProject(folder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        // Opening goes through the menu with the dialog script answering any dialogs on the way.
        // The checks after it rely on this succeeding.
        EXPECT_TRUE(ShowAndOpenThroughMenu(*form, dialogs, demo));
        // The demo holds four images. The tests rely on image numbers 1 to 4 and on image list
        // rows 0 to 3.
        EXPECT_EQ(ProjectImages.Count(), 4);
        // Cleared so that the destructor sees only changes the test itself made to the project.
        CurrentProject->Modified = false;
    }
    ~BatchRoad()
    {
        // A modified project would ask whether to save on close. No is queued so the copy is not
        // written and the question finds an answer.
        if (CurrentProject && CurrentProject->Modified)
            dialogs.Press(mrNo);
        form->close();
    }
    // Opens the dialog through its command and hands it to the script.
    void open(const std::function<void(TBatchProcessForm&)>& drive)
    {
        // The handler queued in the script runs while the dialog is up. trigger() returns only
        // after the dialog has closed, and every script in this file closes it with BitBtn2.
        // reached then tells whether the dialog was shown at all.
        bool reached = false;
        dialogs.Then([&](QDialog& dialog) {
            auto* f = qobject_cast<TBatchProcessForm*>(&dialog);
            // An ASSERT inside the handler returns from the handler only, so drive is skipped but
            // open() goes on to its own checks.
            ASSERT_TRUE(f);
            reached = true;
            drive(*f);
        });
        // The command is looked up by its object name and must be visible while a project is open.
        QAction* command = form->Command(QStringLiteral("ProzesseStapelverarbeitung1"));
        ASSERT_TRUE(command);
        ASSERT_TRUE(command->isVisible());
        command->trigger();
        EXPECT_TRUE(reached);
    }
    // Looks up a project object by name. The pointer starts as nullptr, and callers test what
    // GetBody leaves in it before using it.
    static TBodyRecord* body(const QString& name)
    {
        TBodyRecord* b = nullptr;
        ProjectObjects.GetBody(name, b);
        return b;
    }
};

// Selects an item by its text and then emits activated by hand. In Qt, setCurrentIndex alone does
// not emit activated, and the form's handlers for a user's choice listen to activated. A missing
// text fails with the text in the message.
void batchRoadChoose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The values a page shows back for its own controls.
void batchRoadExpectPage(const TBatchPageValues& shown, const TBatchPageValues& want)
{
    // The pages hold different fields, so a wrong page stops the comparison before any field is
    // read.
    ASSERT_EQ(shown.Page, want.Page);
    switch (want.Page) {
    case BatchPageImageCoordinates:
        EXPECT_EQ(shown.CoordMethod, want.CoordMethod);
        EXPECT_EQ(shown.CoordObject, want.CoordObject);
        break;
    case BatchPageImageProcessing:
        EXPECT_EQ(shown.Function, want.Function);
        EXPECT_EQ(shown.ProcessMethod, want.ProcessMethod);
        EXPECT_EQ(shown.Replace, want.Replace);
        EXPECT_EQ(shown.Effect, want.Effect);
        EXPECT_EQ(shown.FilterSize, want.FilterSize);
        EXPECT_EQ(shown.Threshold, want.Threshold);
        EXPECT_DOUBLE_EQ(shown.Noise, want.Noise);
        // Only the contrast function (0) has spins. The Steps method (4) uses only the first spin,
        // and only Gamma correction (7) has a gamma value, so other methods are not compared on
        // those fields.
        if (want.Function == 0) {
            EXPECT_EQ(shown.FirstSpin, want.FirstSpin);
            if (want.ProcessMethod != 4)
                EXPECT_EQ(shown.SecondSpin, want.SecondSpin);
            if (want.ProcessMethod == 7)
                EXPECT_DOUBLE_EQ(shown.Gamma, want.Gamma);
        }
        break;
    case BatchPageImageMeasurement:
        EXPECT_EQ(shown.MeasureMethod, want.MeasureMethod);
        EXPECT_EQ(shown.Storing, want.Storing);
        EXPECT_EQ(shown.Reference, want.Reference);
        EXPECT_EQ(shown.NewCode, want.NewCode);
        EXPECT_EQ(shown.ReferenceCode, want.ReferenceCode);
        EXPECT_EQ(shown.OutputFile, want.OutputFile);
        EXPECT_EQ(shown.ExportLayout, want.ExportLayout);
        break;
    case BatchPageOrientation:
        EXPECT_EQ(shown.OrientMethod, want.OrientMethod);
        EXPECT_EQ(shown.ControlObject, want.ControlObject);
        EXPECT_EQ(shown.InitialValues, want.InitialValues);
        EXPECT_EQ(shown.Calibration, want.Calibration);
        break;
    case BatchPage3DCoordinates:
        EXPECT_EQ(shown.Method3D, want.Method3D);
        EXPECT_EQ(shown.TargetObject, want.TargetObject);
        break;
    default:
        // Rectification page: six coefficients, which is the affine layout the rows here use, and
        // the area's bounds, resolution and pixel size.
        EXPECT_EQ(shown.PlaneFunction, want.PlaneFunction);
        EXPECT_EQ(shown.AllImages, want.AllImages);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(shown.Coefficients.Exterior.ProjectivePar[i], want.Coefficients.Exterior.ProjectivePar[i])
                << i;
        EXPECT_DOUBLE_EQ(shown.Area.MinU, want.Area.MinU);
        EXPECT_DOUBLE_EQ(shown.Area.MaxU, want.Area.MaxU);
        EXPECT_DOUBLE_EQ(shown.Area.MaxV, want.Area.MaxV);
        EXPECT_DOUBLE_EQ(shown.Area.ResU, want.Area.ResU);
        EXPECT_EQ(shown.Area.Width, want.Area.Width);
        EXPECT_EQ(shown.Area.Height, want.Area.Height);
        break;
    }
}

}  // namespace

// Each row's values are shown in the pages and added as a step with BitBtn4. The step's kind,
// name, images and list text are checked. The controls are then set to other values and the step
// is shown again, and the pages must hand the row's values back.
TEST(BatchProcessRoad, EveryPageGivesItsValuesBackThroughAStep)
{
    BatchRoad road;
    // Includes the principal point, so that a calibrating orientation step (checked below) and a
    // "None" step, which drops to translation and rotation, differ visibly.
    FunctionSettings.ResectionUnknowns = UnknownTranslation | UnknownRotation | UnknownPrincipal;
    struct Row {
        TBatchPageValues page;
        const char* name;
    };
    std::vector<Row> rows;
    // Each row starts from default page values with only its page set, and the set function fills
    // in the rest. name is both the expected step name and the expected list text.
    const auto row = [&rows](int page, const char* name, const std::function<void(TBatchPageValues&)>& set) {
        TBatchPageValues v;
        v.Page = page;
        set(v);
        rows.push_back({v, name});
    };
    row(BatchPageImageCoordinates, "Image coordinates (Simulation)",
        [](TBatchPageValues& v) { v.CoordObject = QStringLiteral("Control points"); });
    // With FirstSpin -100 and SecondSpin 20, the step is expected to hold gain 155/255, that is
    // (255 - 100)/255, and offset 20.
    row(BatchPageImageProcessing, "Image processing (Contrast/Gain/Offset)", [](TBatchPageValues& v) {
        v.Function = 0;
        v.ProcessMethod = 6;
        v.FirstSpin = -100;
        v.SecondSpin = 20;
        v.Replace = true;
    });
    row(BatchPageImageProcessing, "Image processing (Contrast/Steps)", [](TBatchPageValues& v) {
        v.ProcessMethod = 4;
        v.FirstSpin = 8;
    });
    row(BatchPageImageProcessing, "Image processing (Contrast/Gamma correction)", [](TBatchPageValues& v) {
        v.ProcessMethod = 7;
        v.Gamma = 1.5;
    });
    row(BatchPageImageProcessing, "Image processing (Filter/Simple edge filter)", [](TBatchPageValues& v) {
        v.Function = 1;
        v.ProcessMethod = 5;
        v.Effect = 2;
        v.FilterSize = 7;
        v.Threshold = 4;
        v.Noise = 2.5;
    });
    // Captures by reference because the output file lies in the road's temporary folder.
    row(BatchPageImageMeasurement, "Image measurement (Centroid)", [&](TBatchPageValues& v) {
        v.MeasureMethod = 2;
        v.Storing = 2;
        v.OutputFile = road.folder.file(QStringLiteral("measured.phc"));
        v.ExportLayout = 8;
        v.Reference = 2;
        v.NewCode = 7;
        v.ReferenceCode = 3;
    });
    // Calibration 1 is expected to give the step the settings' unknowns, including the principal
    // point set above.
    row(BatchPageOrientation, "Orientation (Direct linear transform)", [](TBatchPageValues& v) {
        v.OrientMethod = 1;
        v.ControlObject = QStringLiteral("Control points");
        v.InitialValues = 2;
        v.Calibration = 1;
    });
    row(BatchPage3DCoordinates, "3D coordinates (Intersection)",
        [](TBatchPageValues& v) { v.TargetObject = QStringLiteral("New points"); });
    row(BatchPageRectification, "Rectification (Affine)", [](TBatchPageValues& v) {
        v.PlaneFunction = 1;
        v.AllImages = true;
        const double c[6] = {1.5, 0.25, -3, 2, 0.125, 4};
        for (size_t i = 0; i < 6; ++i)
            v.Coefficients.Exterior.ProjectivePar[i] = c[i];
        // Arguments are MinU, MaxU, MinV, MaxV and ResU, as the area test below reads them back;
        // here that is a 500 by 200 area at resolution 5.
        BatchAreaFromValues(0, 500, 0, 200, 5, 0, v.Area);
    });

    road.open([&](TBatchProcessForm& f) {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            f.ShowPageValues(r.page);
            // The step count is taken before Add, so a failing check, which adds nothing, shows up
            // with the error label's text.
            const size_t before = f.Steps().size();
            QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
            ASSERT_EQ(f.Steps().size(), before + 1) << f.ErrorLabel->text().toStdString();
            const TBatchStep& step = f.Steps().back().Step;
            // The variant's alternative index is expected to equal the page number the step came
            // from.
            EXPECT_EQ(int(step.index()), r.page.Page);
            EXPECT_EQ(BatchFunctionOf(step).Name, QString::fromLatin1(r.name));
            // The dialog opens with all four images selected, so every added step here carries
            // images 1 to 4.
            EXPECT_EQ(BatchFunctionOf(step).Images, (std::vector<int>{1, 2, 3, 4}));
            EXPECT_EQ(f.ListBox2->item(f.ListBox2->count() - 1)->text(), QString::fromLatin1(r.name));
            // Gain and offset are derived only for the Gain/Offset method (6) of the contrast kind
            // (0), so only that row is checked for them.
            if (const auto* p = std::get_if<TFuncImageProcessing>(&step); p && p->Method == 6 && p->Kind == 0) {
                EXPECT_DOUBLE_EQ(p->Gain, 155.0 / 255.0);
                EXPECT_EQ(p->Offset, 20.0);
            }
            if (const auto* o = std::get_if<TFuncOrientation>(&step))
                EXPECT_EQ(o->Unknowns, FunctionSettings.ResectionUnknowns) << "calibration takes the settings' unknowns";

            // Other values in the controls, then the step shown again. A rectification step leaves
            // the coefficients and the area the page showed.
            TBatchPageValues other;
            // Default values on the same page put other values in the controls. Clearing the image
            // list then shows whether showing the step brings its images back.
            other.Page = r.page.Page;
            f.ShowPageValues(other);
            f.ListBox1->clearSelection();
            TBatchPageValues want = r.page;
            // The page keeps the coefficients and area it shows when a rectification step is
            // shown. The expected values take them from the page, so only the other fields are
            // compared.
            want.Coefficients = f.PageValues().Coefficients;
            want.Area = f.PageValues().Area;
            // Makes the last step current, and ShowStepInPages then loads it into the pages.
            f.ListBox2->setCurrentRow(f.ListBox2->count() - 1);
            f.ShowStepInPages();
            batchRoadExpectPage(f.PageValues(), want);
            EXPECT_EQ(f.SelectedImageNumbers(), (std::vector<int>{1, 2, 3, 4}));
        }
        // "None" calibration orients with translation and rotation only.
        TBatchPageValues none = rows[6].page;
        none.Calibration = 0;
        f.ShowPageValues(none);
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        EXPECT_EQ(std::get<TFuncOrientation>(f.Steps().back().Step).Unknowns, UnknownTranslation | UnknownRotation);
        // A failing check adds nothing and says why.
        const size_t count = f.Steps().size();
        // Only one image is selected and the 3D page is switched to directly, so the check on Add
        // must fail.
        f.ListBox1->clearSelection();
        f.ListBox1->item(0)->setSelected(true);
        f.PageControl1->setCurrentIndex(BatchPage3DCoordinates);
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        EXPECT_EQ(f.Steps().size(), count);
        EXPECT_EQ(f.ErrorLabel->text(), QStringLiteral("Not enough images selected"));
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
}

// A click on a step sets the pages' controls from it, the active page staying, so that Replace on the
// step's page takes it back. A rectification step brings its plane function and
// "All images"; the grid keeps the selected image's coefficients (laid out for the step's function)
// and the edits the dialog's area, so Replace takes what the page shows. A measurement step brings
// its output file too, which the page shows nowhere: Replace keeps it.
TEST(BatchProcessRoad, AClickedStepShowsWhatReplaceTakes)
{
    BatchRoad road;
    // The last two entries are zero, which is all an affine step's six coefficients leave over.
    const std::array<double, 8> ownCoefficients = {1.5, 0.25, -3, 2, 0.125, 4, 0, 0};
    const std::array<double, 8> secondImage = {7, -0.5, 12, 0.75, 3, -2, 0.001, 0.002};
    // Image 1 gets 100 + i, different from both the step's own coefficients and image 2's. This
    // way a grid that shows image 1's values or the step's own values fails the check.
    for (size_t i = 0; i < 8; ++i) {
        ProjectImages.Object(0)->Orientation.Exterior.ProjectivePar[i] = 100 + double(i);
        ProjectImages.Object(1)->Orientation.Exterior.ProjectivePar[i] = secondImage[i];
    }
    const auto selectImage = [](TBatchProcessForm& f, int row) {
        f.ListBox1->clearSelection();
        f.ListBox1->item(row)->setSelected(true);
    };
    // A real mouse click at the item's centre, so the form's click handler runs, which
    // setCurrentRow alone would not trigger. The row check confirms that the click landed.
    const auto clickStep = [](TBatchProcessForm& f, int row) {
        const QRect at = f.ListBox2->visualItemRect(f.ListBox2->item(row));
        QTest::mouseClick(f.ListBox2->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
        ASSERT_EQ(f.ListBox2->currentRow(), row);
    };
    road.open([&](TBatchProcessForm& f) {
        // Two affine steps on image 1: the first with its own coefficients and area, the second
        // with a smaller area, which becomes the dialog's.
        TBatchPageValues own = f.PageValues();
        own.Page = BatchPageRectification;
        own.PlaneFunction = 1;
        own.AllImages = true;
        for (size_t i = 0; i < 6; ++i)
            own.Coefficients.Exterior.ProjectivePar[i] = ownCoefficients[i];
        BatchAreaFromValues(0, 500, 0, 200, 5, 0, own.Area);
        selectImage(f, 0);
        f.ShowPageValues(own);
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        // The second step's 40 by 30 area becomes the dialog's area, which clicking the first step
        // (500 wide) must leave in place.
        BatchAreaFromValues(0, 40, 0, 30, 0.5, 0, own.Area);
        f.ShowPageValues(own);
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        ASSERT_EQ(f.Steps().size(), 2u) << f.ErrorLabel->text().toStdString();

        // Image 2 selected, the plane function "Projective", then a click on the first step.
        selectImage(f, 1);
        // Index 0 is "Projective". The click must put the step's affine function (index 1) back.
        f.ComboBox17->setCurrentIndex(0);
        emit f.ComboBox17->activated(0);
        // The image coordinates page is active during the click to show that the click changes
        // only the controls, not the page.
        f.PageControl1->setCurrentIndex(BatchPageImageCoordinates);
        clickStep(f, 0);
        EXPECT_EQ(f.PageControl1->currentIndex(), BatchPageImageCoordinates) << "the click sets controls only";
        f.PageControl1->setCurrentIndex(BatchPageRectification);
        EXPECT_EQ(f.ComboBox17->currentIndex(), 1);
        EXPECT_TRUE(f.CheckAllImages->isChecked());
        // Image 2 was selected before the click. The step's image 1 comes back with the step.
        EXPECT_EQ(f.SelectedImageNumbers(), (std::vector<int>{1}));
        // Six rows: the affine layout of the step's function, filled with image 2's values.
        ASSERT_EQ(f.Grid->rowCount(), 6);
        for (int r = 0; r < 6; ++r)
            EXPECT_EQ(f.Grid->item(r, 1)->text(), BatchCoefficientText(secondImage[size_t(r)])) << r;
        EXPECT_DOUBLE_EQ(f.PageValues().Area.MaxU, 40.0);
        // BitBtn5 replaces the current step with what the pages show: image 2's coefficients and
        // the 40-wide area. The count stays at 2.
        QTest::mouseClick(f.BitBtn5, Qt::LeftButton);
        ASSERT_EQ(f.Steps().size(), 2u);
        const auto& replaced = std::get<TFuncRectification>(f.Steps()[0].Step);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(replaced.ParameterSet.Exterior.ProjectivePar[i], secondImage[i]) << i;
        EXPECT_DOUBLE_EQ(replaced.Area.MaxU, 40.0);

        // Two measurement steps storing to their own files; Replace on the first keeps its file.
        TBatchPageValues measure = f.PageValues();
        measure.Page = BatchPageImageMeasurement;
        measure.MeasureMethod = 2;
        measure.Storing = 2;
        // A .phc file goes with layout 8 and a .pho file with layout 9, the same pairs the file
        // storing test expects.
        measure.OutputFile = road.folder.file(QStringLiteral("first.phc"));
        measure.ExportLayout = 8;
        f.ShowPageValues(measure);
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        measure.OutputFile = road.folder.file(QStringLiteral("second.pho"));
        measure.ExportLayout = 9;
        f.ShowPageValues(measure);
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        ASSERT_EQ(f.Steps().size(), 4u) << f.ErrorLabel->text().toStdString();
        // A page other than measurement is active during the click, and the click leaves it there.
        f.PageControl1->setCurrentIndex(BatchPageOrientation);
        clickStep(f, 2);
        EXPECT_EQ(f.PageControl1->currentIndex(), BatchPageOrientation);
        f.PageControl1->setCurrentIndex(BatchPageImageMeasurement);
        // The page shows no output file, yet Replace keeps first.phc and layout 8 from the step.
        QTest::mouseClick(f.BitBtn5, Qt::LeftButton);
        const auto& kept = std::get<TFuncImageMeasurement>(f.Steps()[2].Step);
        EXPECT_EQ(kept.OutputFile, road.folder.file(QStringLiteral("first.phc")));
        EXPECT_EQ(kept.ExportLayout, 8);
        // A step reached with the keys is taken as a click on it: Down shows the second measurement
        // step, Up the first again.
        f.ListBox2->setCurrentRow(2);
        f.ListBox2->setFocus();
        for (const auto& [key, layout] : {std::pair{Qt::Key_Down, 9}, std::pair{Qt::Key_Up, 8}}) {
            QTest::keyClick(f.ListBox2, key);
            EXPECT_EQ(f.PageValues().ExportLayout, layout) << "key " << key;
        }
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
}

TEST(BatchProcessRoad, PresetsAppendOnEveryLoadAndKeepNoRectification)
{
    BatchRoad road;
    const QString file = road.folder.file(QStringLiteral("orient.tvr"));
    const QString rectOnly = road.folder.file(QStringLiteral("rect.tvr"));
    // Returns a handler that answers the "Enter a preset name" question with the given text and
    // confirms it.
    const auto name = [](const QString& text) {
        return [text](QDialog& dialog) {
            auto* question = qobject_cast<TMessageForm*>(&dialog);
            ASSERT_TRUE(question);
            EXPECT_EQ(question->LabelMessage->text(), QStringLiteral("Enter a preset name"));
            question->EditValue1->setText(text);
            question->BitBtn1->click();
        };
    };
    road.open([&](TBatchProcessForm& f) {
        f.PageControl1->setCurrentIndex(BatchPageRectification);
        // A rectification step with the page's defaults, so the first preset holds rectification
        // only.
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        ASSERT_EQ(f.Steps().size(), 1u) << f.ErrorLabel->text().toStdString();
        // Only a rectification step: the file holds the name line alone.
        road.dialogs.Then(name(QStringLiteral("Nothing"))).Choose(rectOnly);
        // Index 1 of the preset commands saves, and index 0 loads, as used below.
        f.PresetCommand(1);
        QStringList rectLines = ReadLines(rectOnly);
        // Blank lines are dropped so that only lines with content are compared.
        rectLines.removeAll(QString());
        EXPECT_EQ(rectLines, QStringList{QStringLiteral("PresetName=Nothing")});

        f.PageControl1->setCurrentIndex(BatchPageOrientation);
        batchRoadChoose(f.ControlObject, QStringLiteral("Control points"));
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        ASSERT_EQ(f.Steps().size(), 2u);
        road.dialogs.Then(name(QStringLiteral("Orient"))).Choose(file);
        f.PresetCommand(1);
        const QStringList lines = ReadLines(file);
        EXPECT_EQ(lines.value(0), QStringLiteral("PresetName=Orient"));
        EXPECT_TRUE(lines.contains(QStringLiteral("Class=Orientation")));
        for (const QString& line : lines)
            EXPECT_FALSE(line.contains(QStringLiteral("Rectification"))) << line.toStdString();
        // Each saved preset joins the preset combo after its load and save entries.
        EXPECT_EQ(f.ComboBox5->count(), 4);  // load, save, "Nothing", "Orient"

        f.ListBox2->selectAll();
        // BitBtn7 deletes the selected steps. With none left, BitBtn8 (Test) is disabled.
        QTest::mouseClick(f.BitBtn7, Qt::LeftButton);
        EXPECT_EQ(f.Steps().size(), 0u);
        EXPECT_FALSE(f.BitBtn8->isEnabled());
        road.dialogs.Choose(file);
        f.PresetCommand(0);
        ASSERT_EQ(f.Steps().size(), 1u);
        // A loaded step is listed by its kind and the name read.
        EXPECT_EQ(f.ListBox2->item(0)->text(), QStringLiteral("Orientation (Orientation (Space resection))"));
        // Index 3 is the listed "Orient" preset. Loading it appends to the step already loaded.
        f.PresetCommand(3);  // the listed "Orient"
        ASSERT_EQ(f.Steps().size(), 2u);
        EXPECT_EQ(f.ListBox2->count(), 2);
        for (const TBatchStepItem& item : f.Steps()) {
            const auto* o = std::get_if<TFuncOrientation>(&item.Step);
            ASSERT_TRUE(o);
            EXPECT_EQ(o->SourceObject, QStringLiteral("Control points"));
        }
        EXPECT_EQ(f.ComboBox5->count(), 4) << "a preset is listed once";
        EXPECT_EQ(f.ComboBox5->itemText(3), QStringLiteral("Orient"));
        // The rectification preset adds no step.
        f.PresetCommand(2);
        EXPECT_EQ(f.Steps().size(), 2u);
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
}

// Steps read from a preset join the list unselected, so Start or Test runs only what the user selected;
// the selection of the steps already there is kept.
TEST(BatchProcessRoad, LoadedPresetStepsJoinTheListUnselected)
{
    BatchRoad road;
    const QString file = road.folder.file(QStringLiteral("contrast.tvr"));
    road.open([&](TBatchProcessForm& f) {
        f.PageControl1->setCurrentIndex(BatchPageImageProcessing);
        batchRoadChoose(f.ComboBox14, QStringLiteral("Contrast"));
        // A contrast method is chosen by index, with activated emitted by hand as in
        // batchRoadChoose.
        f.ComboBox15->setCurrentIndex(1);
        emit f.ComboBox15->activated(1);
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        ASSERT_EQ(f.Steps().size(), 1u) << f.ErrorLabel->text().toStdString();
        const QString name = BatchFunctionOf(f.Steps()[0].Step).Name;
        road.dialogs.Then([](QDialog& dialog) {
            auto* question = qobject_cast<TMessageForm*>(&dialog);
            ASSERT_TRUE(question);
            question->EditValue1->setText(QStringLiteral("Contrast"));
            question->BitBtn1->click();
        });
        road.dialogs.Choose(file);
        // Saves the single step as preset "Contrast" into file.
        f.PresetCommand(1);
        ASSERT_TRUE(QFileInfo::exists(file));

        road.dialogs.Choose(file);
        // The added step is still selected. The loaded copy joins unselected.
        f.PresetCommand(0);
        ASSERT_EQ(f.ListBox2->count(), 2);
        EXPECT_TRUE(f.ListBox2->item(0)->isSelected()) << "the step already there keeps its selection";
        EXPECT_FALSE(f.ListBox2->item(1)->isSelected());
        QTest::mouseClick(f.BitBtn8, Qt::LeftButton);  // Test
        // Both steps have the same name, so a count of one shows that only the selected step ran.
        EXPECT_EQ(f.Memo1->toPlainText().count(name + QStringLiteral(" started")), 1) << "only the selected step runs";

        // With no step selected before the load, the new copy is unselected as well.
        f.ListBox2->clearSelection();
        road.dialogs.Choose(file);
        f.PresetCommand(0);
        ASSERT_EQ(f.ListBox2->count(), 3);
        EXPECT_TRUE(f.ListBox2->selectedItems().isEmpty());
        f.Memo1->clear();
        QTest::mouseClick(f.BitBtn8, Qt::LeftButton);
        EXPECT_FALSE(f.Memo1->toPlainText().contains(QStringLiteral(" started"))) << "nothing selected, nothing runs";
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
}

// The rectification page starts from the layout settings' last rectification area; a storing run
// whose rectification succeeds leaves the area it used there for the next opening, a test run not.
TEST(BatchProcessRoad, TheRectificationAreaStartsFromTheLastOneAndAStoringRunKeepsItsOwn)
{
    BatchRoad road;
    // Set to 0 before the run.
    FunctionSettings.RectificationOptions.CoordinatePlane = 0;
    TRectificationArea last;
    BatchAreaFromValues(100, 300, 50, 250, 2, 0, last);
    // This area is what the rectification page is expected to start from.
    StoreLayoutRectificationArea(last);
    road.open([&](TBatchProcessForm& f) {
        f.PageControl1->setCurrentIndex(BatchPageRectification);
        const TRectificationArea shown = f.PageValues().Area;
        EXPECT_DOUBLE_EQ(shown.MinU, 100.0);
        EXPECT_DOUBLE_EQ(shown.MaxU, 300.0);
        EXPECT_DOUBLE_EQ(shown.MinV, 50.0);
        EXPECT_DOUBLE_EQ(shown.MaxV, 250.0);
        EXPECT_DOUBLE_EQ(shown.ResU, 2.0);

        // Another area; image 1 on the step's own coefficients (the identity).
        TBatchPageValues used = f.PageValues();
        used.Page = BatchPageRectification;
        used.PlaneFunction = 1;
        used.AllImages = true;
        // The step's own coefficients on image 1, with the area set to 40 by 30 at resolution 0.5.
        const double identity[6] = {0, 1, 0, 0, 0, 1};
        for (size_t i = 0; i < 6; ++i)
            used.Coefficients.Exterior.ProjectivePar[i] = identity[i];
        BatchAreaFromValues(0, 40, 0, 30, 0.5, 0, used.Area);
        f.ShowPageValues(used);
        f.ListBox1->clearSelection();
        f.ListBox1->item(0)->setSelected(true);
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        ASSERT_EQ(f.Steps().size(), 1u) << f.ErrorLabel->text().toStdString();
        // A test run shows the main window's progress bar while it works, and hides it after.
        auto* bar = road.form->findChild<QProgressBar*>();
        ASSERT_TRUE(bar);
        std::vector<bool> shownWhileMoving;
        const QMetaObject::Connection watch = QObject::connect(
            bar, &QProgressBar::valueChanged, [&](int value) {
                if (value > 0)
                    shownWhileMoving.push_back(!bar->isHidden());
            });
        QTest::mouseClick(f.BitBtn8, Qt::LeftButton);  // Test
        // Disconnected before Start, so only the test run's progress is recorded.
        QObject::disconnect(watch);
        EXPECT_TRUE(f.ErrorLabel->text().isEmpty()) << f.ErrorLabel->text().toStdString();
        // Every recorded value came while the bar was visible, at least one value came, and the
        // bar is hidden again afterwards.
        EXPECT_EQ(shownWhileMoving, std::vector<bool>(shownWhileMoving.size(), true));
        EXPECT_FALSE(shownWhileMoving.empty());
        EXPECT_TRUE(bar->isHidden());
        EXPECT_DOUBLE_EQ(LayoutRectificationArea().MaxU, 300.0) << "a test run keeps the last area";
        // BitBtn1 (Start) runs storing, and the dialog is closed right after. The stored area is
        // read once the dialog is gone.
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);  // Start
        EXPECT_TRUE(f.ErrorLabel->text().isEmpty()) << f.ErrorLabel->text().toStdString();
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
    const TRectificationArea stored = LayoutRectificationArea();
    EXPECT_DOUBLE_EQ(stored.MinU, 0.0);
    EXPECT_DOUBLE_EQ(stored.MaxU, 40.0);
    EXPECT_DOUBLE_EQ(stored.MaxV, 30.0);
    EXPECT_DOUBLE_EQ(stored.ResU, 0.5);
    road.open([&](TBatchProcessForm& f) {
        f.PageControl1->setCurrentIndex(BatchPageRectification);
        EXPECT_DOUBLE_EQ(f.PageValues().Area.MaxU, 40.0);
        // 40 / 0.5 = 80 and 30 / 0.5 = 60 pixels.
        EXPECT_EQ(f.SizeLabel->text(), QStringLiteral("80 x 60 px"));
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
}

TEST(BatchProcessRoad, OptionsOpenThePagesOwnTags)
{
    BatchRoad road;
    std::vector<int> tags;
    // Stands in a plain dialog for the options form, so the handler can read the Tag property the
    // batch dialog sets and close it.
    RegisterDialog(QStringLiteral("TOptionsForm1"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new QDialog(parent); });
    road.open([&](TBatchProcessForm& f) {
        // Every page title is in view (no scroll arrows to hunt for pages behind).
        EXPECT_GE(f.PageControl1->width(), f.PageControl1->tabBar()->sizeHint().width());
        // One options opening per page, in page order, so tags[page] below is the tag for that
        // page. A missing Tag property is recorded as -1.
        for (int page = 0; page < BatchPageCount; ++page) {
            road.dialogs.Then([&](QDialog& options) {
                tags.push_back(options.property("Tag").isValid() ? options.property("Tag").toInt() : -1);
                options.done(mrOK);
            });
            f.PageControl1->setCurrentIndex(page);
            QTest::mouseClick(f.BitBtn10, Qt::LeftButton);
        }
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
    // Page -> options tag; the rectification page sets none (-1) and the dialog opens as it was.
    const std::vector<std::pair<int, int>> want = {
        {BatchPageImageCoordinates, 10}, {BatchPageImageProcessing, 10}, {BatchPageImageMeasurement, 16},
        {BatchPageOrientation, 17},      {BatchPage3DCoordinates, 18},   {BatchPageRectification, -1}};
    // One tag was recorded for each page in want.
    ASSERT_EQ(tags.size(), want.size());
    for (const auto& [page, tag] : want)
        EXPECT_EQ(tags[size_t(page)], tag) << BatchPageCaptions[size_t(page)].toStdString();
}

TEST(BatchProcessRoad, AFailedCheckOrAMereChoiceWritesNoComputationSetting)
{
    BatchRoad road;
    struct Row {
        const char* what;
        int page;
        int images;  // selected, from the first
        bool add;
        // Pointer to the combo on the dialog for that page, read through f.*row.combo.
        QComboBox* TBatchProcessForm::*combo;
    };
    const Row rows[] = {
        {"orientation without images", BatchPageOrientation, 0, true, &TBatchProcessForm::OrientMethod},
        {"3D coordinates with one image", BatchPage3DCoordinates, 1, true, &TBatchProcessForm::Method3D},
        {"plane function chosen, nothing added", BatchPageRectification, 4, false, &TBatchProcessForm::ComboBox17},
    };
    // Each row resets the three settings to 0, opens the dialog, chooses index 1 in the row's
    // combo and, where add is set, fails an Add. After the dialog closes, the settings must still
    // be 0.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FunctionSettings.ResectionMethod = 0;
        FunctionSettings.ObjectMeasureMode = 0;
        FunctionSettings.RectificationOptions.PlaneRectMethod = 0;
        road.open([&](TBatchProcessForm& f) {
            f.PageControl1->setCurrentIndex(row.page);
            f.ListBox1->clearSelection();
            for (int i = 0; i < row.images; ++i)
                f.ListBox1->item(i)->setSelected(true);
            QComboBox* combo = f.*row.combo;
            // Index 1 must exist so that the choice really changes the combo.
            ASSERT_GT(combo->count(), 1);
            combo->setCurrentIndex(1);
            emit combo->activated(1);
            if (row.add) {
                QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
                EXPECT_EQ(f.ErrorLabel->text(), QStringLiteral("Not enough images selected"));
            }
            EXPECT_EQ(f.ListBox2->count(), 0);
            QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
        });
        EXPECT_EQ(FunctionSettings.ResectionMethod, 0);
        EXPECT_EQ(FunctionSettings.ObjectMeasureMode, 0);
        EXPECT_EQ(FunctionSettings.RectificationOptions.PlaneRectMethod, 0);
    }
}

TEST(BatchProcessRoad, EscapeOrAbortDuringAStoringRunStopsAndRestores)
{
    BatchRoad road;
    // The images' orientations before the run, to check that the aborted run put them back.
    std::vector<ImageParameterSet> before;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        before.push_back(ProjectImages.Object(i)->Orientation);
    bool stayed = false;
    road.open([&](TBatchProcessForm& f) {
        f.PageControl1->setCurrentIndex(BatchPageOrientation);
        batchRoadChoose(f.ControlObject, QStringLiteral("Control points"));
        batchRoadChoose(f.InitialValues, QStringLiteral("Automatic"));
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        ASSERT_EQ(f.Steps().size(), 1u);
        // Esc or the Abort button arrives while the run hands events on; the run stops between images.
        for (const bool escape : {true, false}) {
            SCOPED_TRACE(escape ? "Esc" : "Abort");
            f.Memo1->clear();
            // A zero timer fires once the run lets events through, so the checks and the Esc or
            // Abort happen in the middle of the run. The click on BitBtn1 returns only after the
            // run has stopped.
            QTimer::singleShot(0, &f, [&f, escape] {
                EXPECT_TRUE(f.Running());
                EXPECT_TRUE(f.ButtonAbort->isEnabled());
                EXPECT_FALSE(f.BitBtn2->isEnabled());
                if (escape)
                    QTest::keyClick(&f, Qt::Key_Escape);
                else
                    QTest::mouseClick(f.ButtonAbort, Qt::LeftButton);
            });
            QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
            // After the stop, the dialog stays open, is no longer running, and Abort is disabled
            // again.
            stayed = f.isVisible() && !f.Running() && !f.ButtonAbort->isEnabled();
            EXPECT_TRUE(stayed);
            EXPECT_TRUE(f.Memo1->toPlainText().contains(QStringLiteral("Batch processing aborted")))
                << f.Memo1->toPlainText().toStdString();
        }
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
    EXPECT_TRUE(stayed);
    // X0 and Kappa of every image match the values saved before the runs.
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const ExteriorOrientation& now = ProjectImages.Object(i)->Orientation.Exterior;
        EXPECT_EQ(now.X0, before[size_t(i)].Exterior.X0) << i;
        EXPECT_EQ(now.Kappa, before[size_t(i)].Exterior.Kappa) << i;
    }
}

TEST(BatchProcessRoad, OrientationAndIntersectionOfTheDemoIntoANewObject)
{
    BatchRoad road;
    const int objectsBefore = ProjectObjects.Count();
    road.open([&](TBatchProcessForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Batch processing"));
        // All four images start selected, and Start is enabled.
        EXPECT_EQ(f.ListBox1->selectedItems().size(), 4);
        EXPECT_TRUE(f.BitBtn1->isEnabled());

        f.PageControl1->setCurrentIndex(BatchPageOrientation);
        batchRoadChoose(f.OrientMethod, QStringLiteral("Space resection"));
        batchRoadChoose(f.ControlObject, QStringLiteral("Control points"));
        batchRoadChoose(f.InitialValues, QStringLiteral("Automatic"));
        batchRoadChoose(f.Calibration, QStringLiteral("None"));
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);

        f.PageControl1->setCurrentIndex(BatchPage3DCoordinates);
        batchRoadChoose(f.Method3D, QStringLiteral("Intersection"));
        // A name typed into the target combo's edit field. SpeedButton6's click must leave it as
        // typed.
        f.TargetObject->setEditText(QStringLiteral("Batch points"));
        QTest::mouseClick(f.SpeedButton6, Qt::LeftButton);
        EXPECT_EQ(f.TargetObject->currentText(), QStringLiteral("Batch points"));
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        ASSERT_EQ(f.Steps().size(), 2u) << f.ErrorLabel->text().toStdString();

        // Both steps are selected so that Start runs both.
        f.ListBox2->selectAll();
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(f.ErrorLabel->text().isEmpty()) << f.ErrorLabel->text().toStdString();
        EXPECT_EQ(f.StatusPanel1->text(), QStringLiteral("Calculation error 0"));
        EXPECT_FALSE(f.Memo1->toPlainText().isEmpty());
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
    EXPECT_TRUE(CurrentProject->Modified);
    // The intersection wrote into one new object.
    EXPECT_EQ(ProjectObjects.Count(), objectsBefore + 1);

    // The report lies where ProtocolFileName places it, under the name given here.
    const QString report = ProtocolFileName(QStringLiteral("BatchReport.txt"));
    ASSERT_TRUE(QFileInfo::exists(report));
    const QStringList lines = ReadLines(report);
    int images = 0;
    for (int number = 1; number <= 4; ++number)
        images += lines.contains(QStringLiteral("  Image ") + QString::number(number) + QStringLiteral("   Error 0"));
    EXPECT_EQ(images, 4) << lines.join(QLatin1Char('\n')).toStdString();

    // The new object's points 101 to 116 must match the demo's "New points" within 1e-6 on each
    // axis.
    TBodyRecord* computed = BatchRoad::body(QStringLiteral("Batch points"));
    TBodyRecord* expected = BatchRoad::body(QStringLiteral("New points"));
    ASSERT_TRUE(computed && computed->Points && expected && expected->Points);
    for (int number = 101; number <= 116; ++number) {
        ObjectPointRecord a, b;
        ASSERT_GE(FindPointXYZ(*computed->Points, number, a), 0) << number;
        ASSERT_GE(FindPointXYZ(*expected->Points, number, b), 0) << number;
        EXPECT_NEAR(a.X, b.X, 1e-6) << number;
        EXPECT_NEAR(a.Y, b.Y, 1e-6) << number;
        EXPECT_NEAR(a.Z, b.Z, 1e-6) << number;
    }
}

TEST(BatchProcessRoad, StepListMovesDropsAndChoosesTheOutputFile)
{
    BatchRoad road;
    road.open([&](TBatchProcessForm& f) {
        EXPECT_FALSE(f.BitBtn8->isEnabled()) << "no step selected";
        f.PageControl1->setCurrentIndex(BatchPageImageProcessing);
        // Two contrast steps, added while their method is chosen by text.
        for (const char* method : {"Negative", "Threshold"}) {
            batchRoadChoose(f.ComboBox15, QString::fromLatin1(method));
            QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        }
        // Dropping the page's method box on the step list adds its step.
        f.PageControl1->setCurrentIndex(BatchPageImageMeasurement);
        // A drag with the batch page MIME type. The names check below shows that the drop added
        // the measurement step ("Manually").
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-tevo-batch-page"), QByteArray("2"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.ListBox2->viewport(), &enter);
        // The list has to accept the enter event before a drop would be delivered in a real drag.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.ListBox2->viewport(), &drop);
        ASSERT_EQ(f.Steps().size(), 3u);
        const auto names = [&f] {
            QStringList texts;
            for (int i = 0; i < f.ListBox2->count(); ++i)
                texts << f.ListBox2->item(i)->text().section(QLatin1Char('('), 1).chopped(1);
            return texts;
        };
        EXPECT_EQ(names(), (QStringList{"Contrast/Negative", "Contrast/Threshold", "Manually"}));

        // The last step moves up twice, then no further; the first cannot move up, the last not down.
        EXPECT_EQ(f.ListBox2->selectedItems().size(), 3) << "added steps stay selected";
        f.ListBox2->clearSelection();
        f.ListBox2->item(2)->setSelected(true);
        // QItemSelectionModel::Current moves the current row without changing the selection, so
        // only row 2 stays selected.
        f.ListBox2->setCurrentRow(2, QItemSelectionModel::Current);
        // Three clicks up: rows 2 to 1, then 1 to 0, then no further.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(f.SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(names(), (QStringList{"Manually", "Contrast/Negative", "Contrast/Threshold"}));
        EXPECT_TRUE(std::holds_alternative<TFuncImageMeasurement>(f.Steps().front().Step)) << "steps move with items";
        EXPECT_TRUE(f.ListBox2->item(0)->isSelected());
        f.ListBox2->clearSelection();
        // Plain setCurrentRow selects row 2 alone. Down on the last row changes nothing.
        f.ListBox2->setCurrentRow(2);
        QTest::mouseClick(f.SpeedButton2, Qt::LeftButton);
        EXPECT_EQ(names(), (QStringList{"Manually", "Contrast/Negative", "Contrast/Threshold"}));
        // Two selected steps move down together.
        f.ListBox2->clearSelection();
        // Rows 0 and 1 are selected. Moving both down turns [Manually, Negative, Threshold] into
        // [Threshold, Manually, Negative].
        f.ListBox2->setCurrentRow(0);
        f.ListBox2->item(1)->setSelected(true);
        QTest::mouseClick(f.SpeedButton2, Qt::LeftButton);
        EXPECT_EQ(names(), (QStringList{"Contrast/Threshold", "Manually", "Contrast/Negative"}));

        // "File" storing: the chosen filter forces its extension and layout; a cancel keeps the file.
        const QString chosen = road.folder.file(QStringLiteral("measured"));
        road.dialogs.Then([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_TRUE(files);
            // The AICON filter adds .phc to the name typed without an extension and sets layout 8.
            files->selectNameFilter(QStringLiteral("AICON (*.phc)"));
            files->selectFile(chosen);
            static_cast<QDialog&>(dialog).done(QDialog::Accepted);
        });
        batchRoadChoose(f.ComboBox13, QStringLiteral("File"));
        EXPECT_EQ(f.OutputFile(), chosen + QStringLiteral(".phc"));
        EXPECT_EQ(f.PageValues().ExportLayout, 8);
        // A rejected file dialog leaves the file chosen before.
        road.dialogs.Reject();
        batchRoadChoose(f.ComboBox13, QStringLiteral("File"));
        EXPECT_EQ(f.OutputFile(), chosen + QStringLiteral(".phc"));
        // "Append" clears the output file.
        batchRoadChoose(f.ComboBox13, QStringLiteral("Append"));
        EXPECT_TRUE(f.OutputFile().isEmpty());
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
}

// "File" storing asks about the file its entry writes: "measured" typed under the text entry, or a
// name with another extension typed under an entry that writes its own, asks about
// "measured.<ext>"; No keeps the dialog and the file unchosen, Yes chooses the file asked about.
TEST(BatchProcessRoad, FileStoringAsksAboutTheFileItsEntryWrites)
{
    BatchRoad road;
    // All three files exist with known content, so every choice asks about replacing, and the last
    // check shows that choosing wrote nothing.
    for (const char* extension : {"pho", "phc", "txt"})
        ASSERT_TRUE(road.folder.write(QStringLiteral("measured.") + QLatin1String(extension), "mine\n"));
    struct Case {
        int entry;
        const char* extension;
        const char* typed;
        int layout;
    };
    // Layout expected for the text entry: whatever the layout settings hold.
    const int ownLayout = LayoutSettings.ExportOptions.FormatsImage;
    const Case cases[] = {
        {1, "pho", "measured.phc", 9}, {1, "pho", "measured.abc", 9}, {2, "phc", "measured.pho", 8},
        {2, "phc", "measured.abc", 8}, {3, "txt", "measured", ownLayout},
    };
    road.open([&](TBatchProcessForm& f) {
        f.PageControl1->setCurrentIndex(BatchPageImageMeasurement);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.extension) + ", typed " + c.typed);
            const QString written = road.folder.file(QStringLiteral("measured.") + QLatin1String(c.extension));
            // "Append" first clears the file, so the "File" choice opens the file dialog again for
            // each case.
            batchRoadChoose(f.ComboBox13, QStringLiteral("Append"));
            bool stayed = false;
            road.dialogs.Then([&](QDialog& dialog) {
                auto* files = qobject_cast<QFileDialog*>(&dialog);
                ASSERT_TRUE(files);
                auto* entries = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_TRUE(entries && edit);
                files->setDirectory(road.folder.path());
                // The entry is reached with Down keys from the first, as a user would, and c.entry
                // counts from 1.
                entries->setCurrentIndex(0);
                for (int k = 1; k < c.entry; ++k)
                    QTest::keyClick(entries, Qt::Key_Down);
                ASSERT_EQ(entries->currentIndex(), c.entry - 1);
                // The question is answered No (Return), then, typed again, Yes.
                for (int attempt = 0; attempt < 2 && dialog.isVisible(); ++attempt) {
                    edit->setFocus();
                    edit->setText(QLatin1String(c.typed));
                    QTest::keyClick(edit, Qt::Key_Return);
                    if (attempt == 0)
                        stayed = dialog.isVisible();
                }
                // Rejects a dialog still open, so the modal run ends even when the answers went
                // wrong.
                if (dialog.isVisible())
                    dialog.done(QDialog::Rejected);
            });
            // The answers to the replace question: first a Return key press, then Yes.
            road.dialogs.Key(Qt::Key_Return).Press(mrYes);
            // Cleared so that only this case's messages are counted.
            road.dialogs.shown.clear();
            batchRoadChoose(f.ComboBox13, QStringLiteral("File"));
            // Both queued answers were used up.
            EXPECT_EQ(road.dialogs.pending(), 0);
            const QString question =
                QStringLiteral("measured.") + QLatin1String(c.extension) + QStringLiteral(" already exists.\nDo you want to replace it?");
            EXPECT_EQ(road.dialogs.shown.filter(QStringLiteral("already exists")), (QStringList{question, question}));
            EXPECT_TRUE(stayed) << "No keeps the dialog";
            EXPECT_EQ(f.OutputFile(), written);
            EXPECT_EQ(f.PageValues().ExportLayout, c.layout);
            EXPECT_EQ(road.folder.read(QStringLiteral("measured.") + QLatin1String(c.extension)), "mine\n");
        }
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
}

TEST(BatchProcessRoad, StartNeedsAnOpenProject)
{
    AppEnvironment environment;
    DialogScript dialogs;
    // Main services with no project open, counting tree updates.
    class BatchRoadHost : public TDetachedMainServices {
    public:
        void UpdateProjectTree() override { ++trees; }
        int trees = 0;
    } host;
    ASSERT_FALSE(CurrentProject);
    TBatchProcessForm f(host);
    f.show();
    // Start is disabled, and calling Start directly changes nothing: no tree update and no report
    // file.
    EXPECT_FALSE(f.BitBtn1->isEnabled());
    f.Start();
    EXPECT_EQ(host.trees, 0);
    EXPECT_FALSE(QFileInfo::exists(f.ReportFile()));
}

// Steps added one after another all stay selected and all run; each step's name is in status panel 0
// while it runs, also when it fails before it reports a line.
TEST(BatchProcessRoad, AddedStepsStaySelectedAndEachNamesItselfAsItStarts)
{
    BatchRoad road;
    road.open([&](TBatchProcessForm& f) {
        f.PageControl1->setCurrentIndex(BatchPageImageProcessing);
        batchRoadChoose(f.ComboBox14, QStringLiteral("Contrast"));
        // Three contrast steps, each added with its method chosen by index.
        for (int method : {1, 2, 3}) {
            f.ComboBox15->setCurrentIndex(method);
            emit f.ComboBox15->activated(method);
            QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        }
        ASSERT_EQ(f.Steps().size(), 3u) << f.ErrorLabel->text().toStdString();
        EXPECT_EQ(f.ListBox2->selectedItems().size(), 3);
        // Replacing the last one keeps the others selected.
        QTest::mouseClick(f.BitBtn5, Qt::LeftButton);
        EXPECT_EQ(f.ListBox2->selectedItems().size(), 3);
        QStringList names;
        for (const TBatchStepItem& item : f.Steps())
            names << BatchFunctionOf(item.Step).Name;
        QTest::mouseClick(f.BitBtn8, Qt::LeftButton);  // Test
        const QString report = f.Memo1->toPlainText();
        for (const QString& name : names)
            EXPECT_TRUE(report.contains(name + QStringLiteral(" started"))) << name.toStdString();
        // After the run, panel 0 names the last step.
        EXPECT_EQ(f.StatusPanel0->text(), names[2]);

        // The last step on no images fails before it writes a line; the panel still names it.
        f.ListBox1->clearSelection();
        f.ListBox2->clearSelection();
        f.ListBox2->item(2)->setSelected(true);
        // BitBtn6 gives the selected step the images selected, which here are none.
        QTest::mouseClick(f.BitBtn6, Qt::LeftButton);  // reassign: no images
        f.ListBox2->selectAll();
        // The run asks whether to abort, and No is queued as the answer. The pending check below
        // confirms that the question came.
        road.dialogs.Press(mrNo);  // "Abort batch processing?"
        QTest::mouseClick(f.BitBtn8, Qt::LeftButton);
        EXPECT_EQ(road.dialogs.pending(), 0);
        EXPECT_EQ(f.StatusPanel0->text(), names[2]);
        // The failure shows the no-images error number.
        EXPECT_EQ(f.ErrorLabel->text(), QStringLiteral("Error=") + QString::number(kBatchNoImages));
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
}

// A light fall-off step is named by its function and the method combo's text as it stands: the
// first lookup method when the dialog opens, the filter last chosen after a filter.
TEST(BatchProcessRoad, LightFallOffStepIsNamedWithTheMethodComboText)
{
    BatchRoad road;
    QStringList names;
    road.open([&](TBatchProcessForm& f) {
        f.PageControl1->setCurrentIndex(BatchPageImageProcessing);
        // Added straight after switching to light fall-off, so the step takes the method combo's
        // first text.
        batchRoadChoose(f.ComboBox14, QStringLiteral("Light fall-off"));
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        batchRoadChoose(f.ComboBox14, QStringLiteral("Filter"));
        batchRoadChoose(f.ComboBox15, QStringLiteral("Median filter"));
        // Going to the filter function and back leaves "Median filter" in the method combo, and
        // the second step is named with it.
        batchRoadChoose(f.ComboBox14, QStringLiteral("Light fall-off"));
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        for (const TBatchStepItem& item : f.Steps())
            names << BatchFunctionOf(item.Step).Name;
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
    EXPECT_EQ(names, (QStringList{QStringLiteral("Image processing (Light fall-off/Positive)"),
                                  QStringLiteral("Image processing (Light fall-off/Median filter)")}));
}
