// The coordinates table, image and object information, contrast and residual frames driven as a
// user drives them, offscreen: first each frame on a small host, then the road through the demo.

#include <gtest/gtest.h>

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QSpinBox>
#include <QTableView>
#include <QTreeView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>
#include <string>

#include "EventLoopChecks.h"
#include "AppTestSupport.h"
#include "Bodies.h"
#include "AbsoluteOrientationForm.h"
#include "ChildForm.h"
#include "ContrastFrame.h"
#include "ContrastTables.h"
#include "CoordinatesTable.h"
#include "CoordinatesTableFrame.h"
#include "FrameImageMeas.h"
#include "Histograms.h"
#include "ImageInfoFrame.h"
#include "ProjectTree.h"
#include "Thumbnail.h"
#include "ImageDialogs.h"
#include "ImagePointEditForm.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "InfoFrameRules.h"
#include "ImageWindowHost.h"
#include "InfoFrames.h"
#include "MainServices.h"
#include "MeasureWindows.h"
#include "MessageForms.h"
#include "ObjectDialogs.h"
#include "ObjectInfoFrame.h"
#include "ObjectPoints.h"
#include "PictureMakers.h"
#include "PixelAccess.h"
#include "PointEditForm.h"
#include "ProgramState.h"
#include "ResidualFrame.h"
#include "SelectionForm.h"
#include "Settings.h"
#include "StyleLists.h"
#include "TMainForm.h"
#include "TFrameZoomImages.h"
#include "UiHelpers.h"
#include "Transform2D.h"

namespace {

// The main window's services as far as the frames ask for them.
class FakeHost : public TDetachedMainServices {
public:
    void EndMenuCommand() override { ++ended; }
    void RefreshViews() override { ++refreshes; }
    void ShowFrame(TFrame* frame, bool visible) override { frame->setVisible(visible); }
    bool CommandFrameShown() const override { return commandFrame; }
    void ResetImageWindows(int index) override { resets.push_back(index); }
    int refreshes = 0;
    int ended = 0;
    bool commandFrame = false;
    std::vector<int> resets;
};

class InfoFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurrentProject = std::make_unique<TProjectParameters>();
        ResetContrastState();
        ResetSelectForm();  // the select dialog keeps its entries for the run: an earlier test's stay out
    }
    void TearDown() override { ResetContrastState(); }

    TImageRecord* addImage(int number, const std::vector<int>& numbers)
    {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->ImageFile = QStringLiteral("/p/image%1.png").arg(number);
        SetImageToPixelTransform(800, 600, image->Orientation.ImageToPixel, 0.01, 0.01);
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        for (int n : numbers) {
            ImagePointRecord p;
            SetImagePoint(n, 0, p, n * 0.01, -n * 0.01);
            AddPointXY(*image->ImagePoints, p);
        }
        TImageRecord* record = image.get();
        AddImageRecord(ProjectImages, std::move(image), false);
        return record;
    }

    // An object whose points are numbered in this order, at X = 10 * number mm.
    TBodyRecord* addBody(const QString& name, const std::vector<int>& numbers)
    {
        TBodyRecord* body = ProjectObjects.NewBody(name);
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        for (int n : numbers) {
            ObjectPointRecord p;
            SetObjectPoint(n, p, 10.0 * n, 1.0, 2.0);
            AddPointXYZ(*body->Points, p);
        }
        return body;
    }

    AppEnvironment environment;
    FakeHost host;
};

std::vector<int> selectedRows(const TFramePoints& frame)
{
    std::vector<int> rows;
    for (const QModelIndex& index : frame.ListView1->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

TEST_F(InfoFramesTest, CoordinatesFrameFillsSelectsDeletesAndCopies)
{
    TFramePoints frame(host, nullptr);
    frame.InitFrame();
    frame.resize(900, 300);
    frame.show();
    // The display choices stand in their group box "Display" at the right.
    const auto* display = qobject_cast<const QGroupBox*>(frame.CheckBox1->parentWidget());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->title(), "Display");
    EXPECT_EQ(frame.ComboBox1->parentWidget(), display);
    EXPECT_EQ(frame.CheckBox2->parentWidget(), display);
    EXPECT_GT(display->x(), frame.ListView1->x());

    // No current image: an empty table under the old title.
    addImage(1, {1});
    frame.FillTable(ptImagePoints);
    EXPECT_EQ(frame.Model->Count(), 0);
    EXPECT_EQ(frame.Panel2->text(), "Coordinates");

    CurrentImage = addImage(2, {112, 120, 12});
    frame.FillTable(ptImagePoints);
    EXPECT_EQ(frame.Panel2->text(), "Image coordinates: 3 Points");
    EXPECT_EQ(selectedRows(frame), std::vector<int>{0});

    frame.SelectPoint(12);
    EXPECT_EQ(selectedRows(frame), std::vector<int>{2});
    EXPECT_EQ(frame.ListView1->currentIndex().row(), 2);
    frame.SelectPoint(99);
    EXPECT_TRUE(selectedRows(frame).empty());

    // A header click sorts ascending, the next one descending.
    frame.ColumnClick(0);
    EXPECT_EQ(frame.Model->CellText(0, 0), "12");
    frame.ColumnClick(0);
    EXPECT_EQ(frame.Model->CellText(0, 0), "120");

    frame.AlleAuswaehlen1Click();
    EXPECT_EQ(selectedRows(frame).size(), 3u);
    frame.Auswahlumkehren1Click();
    EXPECT_TRUE(selectedRows(frame).empty());

    // No keeps the lists and the flag; Yes deletes the selected points and marks the project.
    frame.SelectPoint(112);
    CurrentProject->Modified = false;
    {
        DialogScript dialogs;
        dialogs.Press(mrNo);
        frame.Loeschen1Click();
        EXPECT_EQ(dialogs.shown.size(), 1u);
    }
    EXPECT_EQ(CurrentImage->ImagePoints->Points.size(), 3u);
    EXPECT_FALSE(CurrentProject->Modified);
    {
        DialogScript dialogs;
        dialogs.Press(mrYes);
        frame.Loeschen1Click();
    }
    EXPECT_EQ(CurrentImage->ImagePoints->Points.size(), 2u);
    EXPECT_EQ(IndexOfPointXY(*CurrentImage->ImagePoints, 112), -1);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(frame.Model->Count(), 2);

    // "All elements" lists every image; Copy table puts the same records on the clipboard.
    frame.CheckBox1->click();
    EXPECT_EQ(frame.Model->Count(), 3);
    frame.TabelleKopieren1Click();
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Point\tImage\tu\tv\tx'\ty'\tsx'\tsy'\tCode");
    EXPECT_TRUE(lines[1].startsWith("1\t1\t")) << lines[1].toStdString();

    // Colour map: rows carry their colour only while it is checked.
    EXPECT_FALSE(frame.Model->data(frame.Model->index(0, 0), Qt::BackgroundRole).isValid());
    frame.CheckBox2->click();
    EXPECT_TRUE(frame.Model->data(frame.Model->index(0, 0), Qt::BackgroundRole).isValid());

    frame.spCloseFrameClick();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(InfoFramesTest, EditOfAPointStoresItRefillsAndMarksAbortChangesNothing)
{
    RegisterObjectDialogs();
    LayoutSettings.MetricUnitsObject = 2;  // m
    LayoutSettings.DecimalsObject = 3;
    CurrentObject = addBody(QStringLiteral("Wall"), {1, 2, 3});
    TFramePoints frame(host, nullptr);
    frame.InitFrame();
    frame.resize(900, 300);
    frame.show();
    frame.FillTable(ptObjectPoints);
    ASSERT_TRUE(frame.Bearbeiten1->isVisible() && frame.Bearbeiten1->isEnabled());
    EXPECT_EQ(frame.Bearbeiten1->shortcut(), QKeySequence(Qt::Key_Return));
    const std::vector<ObjectPointRecord> before = CurrentObject->Points->Points;

    // Abort: the list, the table and the flag stay.
    auto typeX = [](const QString& x, bool ok) {
        return [x, ok](QDialog& dialog) {
            auto* editor = qobject_cast<TEdit3DPointForm*>(&dialog);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->Edit1->text(), "2");
            EXPECT_EQ(editor->PointList, CurrentObject->Points.get());
            editor->Coordinates[0]->setText(x);
            (ok ? editor->BitBtn2 : editor->BitBtn1)->click();
        };
    };
    CurrentProject->Modified = false;
    frame.SelectPoint(2);
    {
        DialogScript dialogs;
        dialogs.Then(typeX(QStringLiteral("7.5"), false));
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        frame.ListView1->setFocus();
        QTest::keyClick(frame.ListView1, Qt::Key_Return);
        EXPECT_EQ(dialogs.shown, QStringList{"Edit object point"});
    }
    EXPECT_EQ(CurrentObject->Points->Points[1].X, before[1].X);
    EXPECT_EQ(frame.Model->CellText(1, 2), "0.020");
    EXPECT_EQ(selectedRows(frame), std::vector<int>{1});
    EXPECT_FALSE(CurrentProject->Modified);

    // A double click edits the row's point; storing over its own number is confirmed.
    {
        DialogScript dialogs;
        dialogs.Then(typeX(QStringLiteral("7.5"), true)).Press(mrYes);
        const QRect cell = frame.ListView1->visualRect(frame.Model->index(1, 2));
        // The widget overload sends the double click alone; the view wants its press first.
        QTest::mouseClick(frame.ListView1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(frame.ListView1->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(dialogs.shown.size(), 2);
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_DOUBLE_EQ(CurrentObject->Points->Points[1].X, 7500.0);
    EXPECT_EQ(CurrentObject->Points->Points[0].X, before[0].X);
    EXPECT_EQ(frame.Model->CellText(1, 2), "7.500");
    EXPECT_TRUE(CurrentProject->Modified);

    // "Next" stores before the dialog ends: an Abort after it still refills and marks the project.
    CurrentProject->Modified = false;
    frame.SelectPoint(3);
    {
        DialogScript dialogs;
        dialogs.Then([](QDialog& dialog) {
            auto* editor = qobject_cast<TEdit3DPointForm*>(&dialog);
            ASSERT_NE(editor, nullptr);
            editor->Coordinates[0]->setText(QStringLiteral("8.25"));
            editor->BitBtn4->click();
            editor->BitBtn1->click();
        }).Press(mrYes);
        frame.Bearbeiten1Click();
    }
    EXPECT_DOUBLE_EQ(CurrentObject->Points->Points[2].X, 8250.0);
    EXPECT_EQ(frame.Model->CellText(2, 2), "8.250");
    EXPECT_TRUE(CurrentProject->Modified);

    // Image points: without their dialog Edit is disabled; with it the dialog's record replaces the
    // point: the edited code, and no second coordinate pair (its precisions are dropped).
    CurrentImage = addImage(1, {1, 2});
    CurrentImage->ImagePoints->Points[1].SX = 0.5;
    frame.FillTable(ptImagePoints);
    EXPECT_FALSE(frame.Bearbeiten1->isEnabled());
    {
        DialogScript dialogs;
        frame.Bearbeiten1Click();
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }
    RegisterImageDialogs();
    frame.FillTable(ptImagePoints);
    ASSERT_TRUE(frame.Bearbeiten1->isEnabled());
    CurrentProject->Modified = false;
    frame.SelectPoint(2);
    const int refreshes = host.refreshes;
    {
        DialogScript dialogs;
        dialogs.Then([](QDialog& dialog) {
            auto* editor = qobject_cast<TEdit2DpointForm*>(&dialog);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->Edit1->text(), "2");
            editor->Edit4->setText(QStringLiteral("9"));
            editor->BitBtn2->click();
        });
        frame.Bearbeiten1Click();
        EXPECT_EQ(dialogs.pending(), 0);
    }
    const ImagePointRecord& edited = CurrentImage->ImagePoints->Points[1];
    EXPECT_EQ(edited.PointNumber, 2);
    EXPECT_EQ(edited.PointCode, 9);
    EXPECT_DOUBLE_EQ(edited.SX, 0.0);
    EXPECT_TRUE(CurrentProject->Modified);
    // Storing, refilling and marking is all: the views are not redrawn, as after an object point.
    EXPECT_EQ(host.refreshes, refreshes);
}

TEST_F(InfoFramesTest, SelectPointsMakesTheDialogsSelectionTheTables)
{
    RegisterObjectDialogs();
    // List order 5, 1, 3, 2, 6, 4: "1-4" hits the rows 1, 2, 3 and 5.
    CurrentObject = addBody(QStringLiteral("Wall"), {5, 1, 3, 2, 6, 4});
    TFramePoints frame(host, nullptr);
    frame.InitFrame();
    frame.show();
    ASSERT_TRUE(frame.Punkteauswaehlen1->isVisible());
    EXPECT_EQ(frame.Punkteauswaehlen1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

    struct Case {
        const char* name;
        bool activate;  // the dialog's "Activate" target stays ticked
        bool ok;
        std::vector<int> selected;
        std::vector<int> off;  // points switched off afterwards
    };
    const Case cases[] = {
        {"select only", false, true, {1, 2, 3, 5}, {}},
        {"abort", false, false, {0}, {}},
        {"select and activate", true, true, {1, 2, 3, 5}, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (ObjectPointRecord& p : CurrentObject->Points->Points)
            p.PointOff = 0;
        frame.FillTable(ptObjectPoints);
        CurrentProject->Modified = false;
        DialogScript dialogs;
        dialogs.Then([&c](QDialog& dialog) {
            auto* form = qobject_cast<TSelectForm*>(&dialog);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->HelpKeyword, "Fenster_Punktkoordinaten");
            EXPECT_EQ(form->Model().rowCount(), 6);
            EXPECT_EQ(form->Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "X");
            form->CheckBox1->setChecked(c.activate);
            form->Edit1->setText(QStringLiteral("1-4"));
            form->Execute();
            (c.ok ? form->BitBtn1 : form->BitBtn2)->click();
        });
        frame.Punkteauswaehlen1->trigger();
        EXPECT_EQ(dialogs.shown, QStringList{"Select points"});
        EXPECT_EQ(selectedRows(frame), c.selected);
        std::vector<int> off;
        for (const ObjectPointRecord& p : CurrentObject->Points->Points)
            if (p.PointOff)
                off.push_back(p.PointNumber);
        std::sort(off.begin(), off.end());
        EXPECT_EQ(off, c.off);
        // The boxes show what the lists hold, and a switched point is a change of the project.
        for (int r = 0; r < frame.Model->Count(); ++r) {
            const int number = frame.Model->Row(r).Number;
            const bool on = std::find(c.off.begin(), c.off.end(), number) == c.off.end();
            EXPECT_EQ(frame.Model->data(frame.Model->index(r, 0), Qt::CheckStateRole).toInt(),
                      on ? Qt::Checked : Qt::Unchecked)
                << number;
        }
        EXPECT_EQ(CurrentProject->Modified, !c.off.empty());
    }
}

// The select dialog is one for the run and keeps what the last list left in it: after the absolute
// orientation's model list typed "2-5" and ticked "Coordinates" with an X range, the points table's
// dialog shows them. There "1-4" with "Activate" unticked and the coordinate step on selects every
// checked row inside the X range; the model list then finds what the points table left.
TEST_F(InfoFramesTest, SelectPointsKeepsItsEntriesFromOneListToTheNext)
{
    RegisterObjectDialogs();
    TAbsoluteOrientationForm orientation;
    for (int n = 1; n <= 6; ++n)
        new QTreeWidgetItem(orientation.ListView3, {QString::number(n), QString::number(10.0 * n, 'f', 3), "1.000",
                                                    "2.000", "0"});
    {
        DialogScript dialogs;
        dialogs.Then([](QDialog& dialog) {
            auto* form = qobject_cast<TSelectForm*>(&dialog);
            ASSERT_NE(form, nullptr);
            form->CheckBox7->setChecked(true);  // "Coordinates"
            form->CheckBox4->setChecked(true);  // X 0 .. 1000
            form->Edit3->setText(QStringLiteral("1000"));
            form->Edit1->setText(QStringLiteral("2-5"));
            form->Execute();
            EXPECT_EQ(form->Label2->text(), QStringLiteral("4 Points"));
            form->BitBtn1->click();
        });
        orientation.SelectPointsClick(orientation.ListView3);
        ASSERT_EQ(dialogs.shown, QStringList{"Select points"});
    }

    // List order 5, 1, 3, 2, 6, 4, every point active and inside X 0 .. 1000.
    CurrentObject = addBody(QStringLiteral("Wall"), {5, 1, 3, 2, 6, 4});
    TFramePoints frame(host, nullptr);
    frame.InitFrame();
    frame.show();
    frame.FillTable(ptObjectPoints);
    bool coordinates = false, xTicked = false;
    QString numbers, xMax;
    DialogScript dialogs;
    dialogs.Then([&](QDialog& dialog) {
        auto* form = qobject_cast<TSelectForm*>(&dialog);
        ASSERT_NE(form, nullptr);
        coordinates = form->CheckBox7->isChecked();
        xTicked = form->CheckBox4->isChecked();
        numbers = form->Edit1->text();
        xMax = form->Edit3->text();
        form->CheckBox1->setChecked(false);  // select only
        form->Edit1->setText(QStringLiteral("1-4"));
        form->Execute();
        form->BitBtn1->click();
    });
    frame.Punkteauswaehlen1->trigger();
    EXPECT_TRUE(coordinates);
    EXPECT_TRUE(xTicked);
    EXPECT_EQ(numbers, QStringLiteral("2-5"));
    EXPECT_EQ(xMax, QStringLiteral("1000"));
    EXPECT_EQ(selectedRows(frame), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    DialogScript again;
    again.Then([&](QDialog& dialog) {
        auto* form = qobject_cast<TSelectForm*>(&dialog);
        ASSERT_NE(form, nullptr);
        coordinates = form->CheckBox7->isChecked();
        numbers = form->Edit1->text();
        form->BitBtn2->click();
    });
    orientation.SelectPointsClick(orientation.ListView3);
    EXPECT_TRUE(coordinates);
    EXPECT_EQ(numbers, QStringLiteral("1-4"));
}

TEST_F(InfoFramesTest, AllImagesFollowTheClickedPointWhereTheyHaveIt)
{
    TImageRecord* first = addImage(1, {5, 6});
    TImageRecord* second = addImage(2, {6});
    second->ImagePoints->Selected = 0;
    CurrentImage = first;
    TFramePoints frame(host, nullptr);
    frame.InitFrame();
    frame.show();
    frame.FillTable(ptImagePoints);
    frame.ComboBox1->setCurrentIndex(2);  // "All images"
    frame.SelectPoint(5);
    frame.ListView1Click();
    EXPECT_EQ(first->ImagePoints->Selected, 0);
    EXPECT_EQ(second->ImagePoints->Selected, -1);
    frame.SelectPoint(6);
    frame.ListView1Click();
    EXPECT_EQ(first->ImagePoints->Selected, 1);
    EXPECT_EQ(second->ImagePoints->Selected, 0);
}

TEST_F(InfoFramesTest, ImageInformationOfNothingOfAGreyPictureAndTheColourBar)
{
    TFrameImageInfo frame(host, nullptr);
    frame.InitFrame();
    frame.resize(600, 900);
    frame.show();
    frame.ShowImageInfo(nullptr);
    EXPECT_EQ(frame.LabelFile->text(), "No name");
    EXPECT_EQ(frame.LabelColumns->text(), "0");
    EXPECT_EQ(frame.LabelRows->text(), "0");
    EXPECT_TRUE(frame.LabelColor->text().isEmpty());
    EXPECT_EQ(frame.LabelCamera->text(), "No camera");
    EXPECT_EQ(frame.RotationValues[8]->text(), "0");

    TImageRecord* image = addImage(3, {1, 2});
    image->Picture = std::make_unique<TmcmImage>(64, 32, IF_GREY8);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            image->Picture->ScanLine(y)[x] = std::uint8_t(4 * x);
    auto camera = std::make_unique<TCameraRecord>();
    camera->Camera = QStringLiteral("Body A");
    image->Camera = camera.get();
    CurrentImage = image;
    frame.ShowImageInfo(image);
    EXPECT_EQ(frame.LabelFile->text(), "image3.png");
    EXPECT_EQ(frame.LabelColumns->text(), "64");
    EXPECT_EQ(frame.LabelColor->text(), "Greyvalues 8 bit");
    // Images in the project but none current: the combo names none, as the labels do.
    frame.ShowImageInfo(nullptr);
    EXPECT_EQ(frame.ComboBox1->count(), 1);
    EXPECT_EQ(frame.ComboBox1->currentIndex(), -1);
    frame.ShowImageInfo(image);
    EXPECT_EQ(frame.ComboBox1->currentText(), "3");
    EXPECT_EQ(frame.LabelCamera->text(), "Body A");
    EXPECT_EQ(frame.ListView1->model()->rowCount(), 2);
    // A grey picture: the same mean and deviation in all three columns.
    EXPECT_EQ(frame.MeanLabels[0]->text(), "m=126.0");
    for (size_t c = 1; c < 3; ++c) {
        EXPECT_EQ(frame.MeanLabels[c]->text(), frame.MeanLabels[0]->text());
        EXPECT_EQ(frame.StdDevLabels[c]->text(), frame.StdDevLabels[0]->text());
    }
    // Back to an image without a camera.
    image->Camera = nullptr;
    frame.ShowImageInfo(image);
    EXPECT_EQ(frame.LabelCamera->text(), "No camera");

    // Three clicks on the scale panel come back to the image residuals.
    QStringList captions;
    for (int i = 0; i < 3; ++i) {
        frame.Panel4->click();
        captions << frame.Panel4->text();
    }
    EXPECT_EQ(captions, QStringList({"Object", "Deformations", "Image"}));

    // A bar wider than 256 pixels reaches the palette's last entry at its right end; equal ends draw.
    LayoutSettings.ColorMap = cmRainbow;
    LayoutSettings.ImageMinError = 0;
    LayoutSettings.ImageMaxError = 0.01;
    frame.ShowColorScale();
    ASSERT_GT(frame.PaintBox2->width(), 256);
    QImage bar = frame.PaintBox2->grab().toImage();
    const TColor last = GetPaletteColor(255, cmRainbow, 0, 0, 0);
    EXPECT_EQ(bar.pixelColor(bar.width() - 1, bar.height() / 2), ToQColor(last));
    LayoutSettings.ImageMaxError = LayoutSettings.ImageMinError;
    bar = frame.PaintBox2->grab().toImage();
    EXPECT_FALSE(bar.isNull());
}

// A palette picture counts its colours per channel: three curves, and each column shows its own
// channel's mean and deviation (taken for grey, all three showed red's).
TEST_F(InfoFramesTest, ImageInformationOfAPalettePictureShowsEachChannel)
{
    TFrameImageInfo frame(host, nullptr);
    frame.InitFrame();
    frame.resize(600, 900);
    frame.show();
    TImageRecord* image = addImage(4, {});
    image->Picture = MakePalettePicture(64, 32);
    CurrentImage = image;
    frame.ShowImageInfo(image);
    EXPECT_EQ(frame.LabelColor->text(), "Color values 8 bit");
    const char* means[] = {"m=31.5", "m=131.5", "m=192.0"};
    const char* deviations[] = {"s=18.47", "s=18.47", "s=36.95"};
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(frame.MeanLabels[c]->text(), means[c]) << c;
        EXPECT_EQ(frame.StdDevLabels[c]->text(), deviations[c]) << c;
    }
    const QImage curves = frame.PaintBox1->grab().toImage();
    ASSERT_FALSE(curves.isNull());
    for (const QColor colour : {QColor(Qt::red), QColor(0, 128, 0), QColor(Qt::blue)}) {
        bool drawn = false;
        for (int y = 0; y < curves.height() && !drawn; ++y)
            for (int x = 0; x < curves.width() && !drawn; ++x)
                drawn = curves.pixelColor(x, y) == colour;
        EXPECT_TRUE(drawn) << colour.name().toStdString();
    }
}

// Every box has its corner with the hint "klein"; the four top boxes share their height by splitters;
// Close resets the image windows and ends the command, also with a measuring frame beside it.
TEST_F(InfoFramesTest, ImageInformationCornersSplittersAndClose)
{
    TFrameImageInfo frame(host, nullptr);
    frame.InitFrame();
    frame.resize(400, 1800);  // room to spare, which the point list takes
    frame.show();
    QStringList cornered;
    for (QGroupBox* box : frame.findChildren<QGroupBox*>())
        for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->toolTip() == QStringLiteral("klein"))
                cornered << box->title();
    EXPECT_EQ(cornered.size(), 6) << cornered.join(',').toStdString();
    for (const char* title : {"Bitmap", "Interior orientation", "Exterior orientation", "Image coordinates",
                              "Histogram", "Residuals"})
        EXPECT_TRUE(cornered.contains(QLatin1String(title))) << title;

    ASSERT_TRUE(frame.TopSplitter);
    QStringList split;
    for (int i = 0; i < frame.TopSplitter->count(); ++i)
        split << qobject_cast<QGroupBox*>(frame.TopSplitter->widget(i))->title();
    EXPECT_EQ(split, QStringList({"Bitmap", "Interior orientation", "Exterior orientation", "Image coordinates"}));
    const QList<int> before = frame.TopSplitter->sizes();
    QSplitterHandle* handle = frame.TopSplitter->handle(3);  // above "Image coordinates"
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(0, 40)), handle->mapToGlobal(QPointF(grip + QPoint(0, 40))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 40));
    const QList<int> after = frame.TopSplitter->sizes();
    EXPECT_GT(after[2], before[2]);
    EXPECT_LT(after[3], before[3]);

    host.commandFrame = true;
    frame.spCloseFrameClick();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(host.resets, std::vector<int>{-1});
    EXPECT_EQ(host.ended, 1);
}

TEST_F(InfoFramesTest, ObjectInformationStoresEveryUserChangeAndNeverWhileShowing)
{
    TBodyRecord* a = ProjectObjects.NewBody(QStringLiteral("A"));
    TBodyRecord* b = ProjectObjects.NewBody(QStringLiteral("B"));
    b->Polygons = std::make_unique<TPolygonList>();
    for (int i = 0; i < 2; ++i) {
        GraphStyle style;
        style.Line.LineWidth = i + 2;
        b->Polygons->Add(QStringLiteral("P%1").arg(i), std::make_unique<TPolygonRecord>(0, b, style));
    }
    CurrentObject = a;
    TFrameObjectInfo frame(host, nullptr);
    frame.InitFrame();
    frame.show();
    CurrentProject->Modified = false;
    frame.PrepareFrame();
    EXPECT_TRUE(frame.StoreEnabled);
    EXPECT_FALSE(CurrentProject->Modified);

    // The combo makes the chosen object current for the whole program.
    frame.ComboBox1Select(1);
    EXPECT_EQ(CurrentObject, b);
    frame.ComboBox2->setCurrentIndex(ekPolygons);
    frame.ComboBox2Select(ekPolygons);
    EXPECT_EQ(frame.LabelCount->text(), "2");
    EXPECT_EQ(frame.mcmIntSpin2->value(), 3);  // the last polygon's style
    EXPECT_TRUE(frame.GroupBox2->isEnabled());
    EXPECT_FALSE(CurrentProject->Modified);

    frame.mcmIntSpin2->setValue(7);
    EXPECT_EQ(b->Polygons->Object(0)->PolygonStyle.Line.LineWidth, 7);
    EXPECT_EQ(b->Polygons->Object(1)->PolygonStyle.Line.LineWidth, 7);
    EXPECT_TRUE(CurrentProject->Modified);

    // A chosen colour marks the project too.
    CurrentProject->Modified = false;
    frame.Panel5->SetColor(0x123456);
    emit frame.Panel5->ColorChosen(0x123456);
    EXPECT_EQ(b->Polygons->Object(1)->PolygonStyle.Line.Color, 0x123456u);
    EXPECT_TRUE(CurrentProject->Modified);

    // Accept: the layer default of the kind.
    CurrentProject->Modified = false;
    frame.BitBtn1->click();
    EXPECT_EQ(LayoutSettings.Polygon.Line.LineWidth, 7);
    EXPECT_TRUE(CurrentProject->Modified);

    // Close resets the image windows and ends the command, alone and beside a measuring frame.
    for (const bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "beside a measuring frame" : "alone");
        host.resets.clear();
        host.ended = 0;
        host.commandFrame = beside;
        frame.show();
        frame.spCloseFrameClick();
        EXPECT_FALSE(frame.isVisible());
        EXPECT_EQ(host.resets, std::vector<int>{-1});
        EXPECT_EQ(host.ended, 1);
    }
}

// The zoom images frame's Close clears its boxes, resets the image windows and ends the command, alone
// and beside a measuring frame.
TEST_F(InfoFramesTest, ZoomImagesCloseResetsTheWindowsAndEndsTheCommand)
{
    TFrameZoomImages frame(host, nullptr);
    frame.InitFrame();
    auto* close = frame.findChild<QPushButton*>(QStringLiteral("Panel3"));
    ASSERT_TRUE(close);
    for (const bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "beside a measuring frame" : "alone");
        host.resets.clear();
        host.ended = 0;
        host.commandFrame = beside;
        frame.show();
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_FALSE(frame.isVisible());
        EXPECT_EQ(host.resets, std::vector<int>{-1});
        EXPECT_EQ(host.ended, 1);
    }
}

// The corner shape that collapses a box is a framed round square: sky blue in a zoom box, the box's
// own colour elsewhere. One click collapses the box to 16 pixels, the next opens it again.
TEST_F(InfoFramesTest, CornerShapesAreRoundSquaresThatCollapseAndOpenTheirBoxes)
{
    TFrameZoomImages zoom(host, nullptr);
    zoom.InitFrame();
    zoom.resize(260, 700);
    zoom.show();
    zoom.mcmIntSpin1->setValue(1);
    auto* zoomBox = zoom.findChild<TImageBox*>();
    ASSERT_TRUE(zoomBox && zoomBox->Shape);
    TFrameImageInfo info(host, nullptr);
    info.InitFrame();
    info.resize(400, 1800);
    info.show();
    QWidget* infoShape = nullptr;
    for (QWidget* child : info.findChildren<QWidget*>())
        if (child->toolTip() == QStringLiteral("klein") && !infoShape)
            infoShape = child;
    ASSERT_TRUE(infoShape);
    QApplication::processEvents();

    struct Case {
        const char* where;
        QWidget* shape;
        int side;
        QColor fill;  // invalid: the box's own colour
    };
    const Case cases[] = {
        {"zoom box", zoomBox->Shape, 13, QColor(166, 202, 240)},
        {"image information", infoShape, 9, QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        auto* box = qobject_cast<QGroupBox*>(c.shape->parentWidget());
        ASSERT_TRUE(box);
        const QColor fill = c.fill.isValid() ? c.fill : box->palette().color(QPalette::Window);
        const QColor frame = c.shape->palette().color(QPalette::WindowText);
        EXPECT_EQ(c.shape->size(), QSize(c.side, c.side));
        const QImage drawn = box->grab().toImage();
        const QPoint at = c.shape->pos();
        EXPECT_EQ(drawn.pixelColor(at + QPoint(c.side / 2, c.side / 2)), fill) << "filled";
        EXPECT_EQ(drawn.pixelColor(at + QPoint(0, c.side / 2)), frame) << "framed";
        // A round corner: the box shows through where a square's corner would be.
        EXPECT_NE(drawn.pixelColor(at), frame);
        EXPECT_EQ(drawn.pixelColor(at), drawn.pixelColor(at - QPoint(1, 0)));

        const int open = box->height();
        ASSERT_GT(open, CollapsedGroupBoxHeight);
        QTest::mouseClick(c.shape, Qt::LeftButton, {}, QPoint(c.side / 2, c.side / 2));
        EXPECT_EQ(box->height(), CollapsedGroupBoxHeight);
        EXPECT_TRUE(IsGroupBoxCollapsed(c.shape));
        QTest::mouseClick(c.shape, Qt::LeftButton, {}, QPoint(c.side / 2, c.side / 2));
        EXPECT_EQ(box->height(), open);
        EXPECT_FALSE(IsGroupBoxCollapsed(c.shape));
    }
}

// The lines group offers the line types and brushes the drawing knows (seven, eight): a polygon
// with the last brush (cross-hatch) shows it and keeps it when another control changes.
TEST_F(InfoFramesTest, ObjectInformationListsEveryBrushAndOnlyKnownLineTypes)
{
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Roof"));
    body->Polygons = std::make_unique<TPolygonList>();
    GraphStyle style;
    style.Line.LineType = 6;
    style.Brush = 7;
    body->Polygons->Add(QStringLiteral("P"), std::make_unique<TPolygonRecord>(0, body, style));
    CurrentObject = body;
    TFrameObjectInfo frame(host, nullptr);
    frame.InitFrame();
    frame.show();
    frame.PrepareFrame();
    frame.ComboBox2->setCurrentIndex(ekPolygons);
    frame.ComboBox2Select(ekPolygons);
    EXPECT_EQ(frame.ComboBox3->count(), 7);
    EXPECT_EQ(frame.ComboBox4->count(), 8);
    EXPECT_EQ(frame.ComboBox3->currentIndex(), 6);
    EXPECT_EQ(frame.ComboBox4->currentIndex(), 7);

    frame.mcmIntSpin2->setValue(5);
    const GraphStyle& stored = body->Polygons->Object(0)->PolygonStyle;
    EXPECT_EQ(stored.Line.LineWidth, 5);
    EXPECT_EQ(stored.Line.LineType, 6);
    EXPECT_EQ(stored.Brush, 7) << "the cross-hatch stays";
}

TEST_F(InfoFramesTest, ResidualFactorSliderSpinAndScaleEnds)
{
    TFrameResiduals frame(host, nullptr);
    frame.InitFrame();
    frame.show();
    LayoutSettings.ResidualFactor = 100;
    LayoutSettings.ObjectResidualFactor = 2;
    LayoutSettings.ShowObjectResiduals = 1;
    LayoutSettings.ImageMinError = 0.25;
    frame.PrepareFrame();
    EXPECT_EQ(frame.EditFactorRealSpin1->text(), "100");

    frame.TrackBar2->setValue(-5);
    EXPECT_DOUBLE_EQ(LayoutSettings.ResidualFactor, 0.00001);
    EXPECT_EQ(frame.EditFactorRealSpin1->text(), "0.00001");
    frame.TrackBar2->setValue(1);
    EXPECT_DOUBLE_EQ(LayoutSettings.ResidualFactor, 10);
    EXPECT_EQ(frame.EditFactorRealSpin1->text(), "10");

    // Typed 3: the slider goes to 0 and the factor stays 3.
    frame.EditFactorRealSpin1->setValue(3);
    EXPECT_EQ(frame.TrackBar2->value(), 0);
    EXPECT_DOUBLE_EQ(LayoutSettings.ResidualFactor, 3);
    // Nothing at or below 0.
    frame.SpinChange(0);
    EXPECT_DOUBLE_EQ(LayoutSettings.ResidualFactor, 3);
    EXPECT_GT(frame.EditFactorRealSpin1->minimum(), 0);

    // Min without points changes nothing.
    frame.Button1->click();
    EXPECT_DOUBLE_EQ(LayoutSettings.ImageMinError, 0.25);

    // Another kind shows its own flag and factor.
    frame.ComboBox1->setCurrentIndex(1);
    frame.ComboBox1Select(1);
    EXPECT_TRUE(frame.CheckBox1->isChecked());
    EXPECT_EQ(frame.EditFactorRealSpin1->text(), "2.00");
    frame.CheckBox1->click();
    EXPECT_EQ(LayoutSettings.ShowObjectResiduals, 0);
}

// A factor typed into the spin is taken as typed, whatever number of decimals the spin showed for
// the factor before; Return once more or leaving the spin keeps it.
TEST_F(InfoFramesTest, ResidualFactorTypedIsKeptWithItsDecimals)
{
    TFrameResiduals frame(host, nullptr);
    frame.InitFrame();
    frame.show();
    const struct {
        double before;
        const char* typed;
        double factor;
        int slider;
    } cases[] = {
        {10, "2.5", 2.5, 0}, {100, "0.5", 0.5, 0}, {1, "12.5", 12.5, 1}, {1000, "0.00002", 0.00002, -5},
        {10, "2,5", 2.5, 0},  // a decimal comma, not a group separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        LayoutSettings.ResidualFactor = c.before;
        frame.PrepareFrame();
        QDoubleSpinBox* spin = frame.EditFactorRealSpin1;
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QLatin1String(c.typed));
        QTest::keyClick(spin, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(LayoutSettings.ResidualFactor, c.factor);
        EXPECT_EQ(frame.TrackBar2->value(), c.slider);
        QTest::keyClick(spin, Qt::Key_Return);
        spin->clearFocus();
        frame.RefreshView();
        EXPECT_DOUBLE_EQ(LayoutSettings.ResidualFactor, c.factor);
    }
}

// The scale ends typed: the lower end is taken when it reads, the upper one only then; a wrong upper
// text stays in its edit, a wrong lower one changes nothing.
TEST_F(InfoFramesTest, ResidualScaleEndsTypedTakeTheLowerEndFirst)
{
    TFrameResiduals frame(host, nullptr);
    frame.InitFrame();
    frame.show();
    const struct {
        const char* lower;
        const char* upper;
        double min, max;
        bool upperKept;  // the typed upper text still stands
    } cases[] = {
        {"0.5", "2", 0.5, 2, false},
        {"0.5", "abc", 0.5, 9, true},
        {"x", "3", 0.25, 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lower) + " / " + c.upper);
        LayoutSettings.MetricUnitsImage = 1;
        LayoutSettings.ImageMinError = 0.25;
        LayoutSettings.ImageMaxError = 9;
        frame.PrepareFrame();
        frame.Edit1->setText(QLatin1String(c.lower));
        frame.Edit2->setText(QLatin1String(c.upper));
        QTest::keyClick(frame.Edit2, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(LayoutSettings.ImageMinError, c.min);
        EXPECT_DOUBLE_EQ(LayoutSettings.ImageMaxError, c.max);
        EXPECT_EQ(frame.Edit2->text() == QLatin1String(c.upper), c.upperKept) << frame.Edit2->text().toStdString();
    }
}

// The slider stands where the factor the spin shows belongs, from the first showing on and for each
// kind: the defaults 1 and 0.1 are not at the slider's right end (1e10).
TEST_F(InfoFramesTest, ResidualFactorSliderStandsAtTheFactorShown)
{
    TFrameResiduals frame(host, nullptr);
    frame.InitFrame();
    frame.show();
    LayoutSettings.ResidualFactor = 1.0;
    LayoutSettings.ObjectResidualFactor = 1000.0;
    LayoutSettings.DeformationFactor = 0.1;
    frame.PrepareFrame();
    const struct {
        int kind;
        const char* spin;
        int position;
    } cases[] = {{0, "1.00", 0}, {1, "1000", 3}, {2, "0.10000", -1}, {0, "1.00", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        frame.ComboBox1->setCurrentIndex(c.kind);
        frame.ComboBox1Select(c.kind);
        EXPECT_EQ(frame.EditFactorRealSpin1->text(), QLatin1String(c.spin));
        EXPECT_EQ(frame.TrackBar2->value(), c.position);
    }
    // Showing the factor moves nothing: the settings stay as they were.
    EXPECT_DOUBLE_EQ(LayoutSettings.ResidualFactor, 1.0);
    EXPECT_DOUBLE_EQ(LayoutSettings.DeformationFactor, 0.1);
}

TEST_F(InfoFramesTest, ContrastSliderMovesAreDrawnOnceWithTheLatestValue)
{
    TFrameContrast frame(host, nullptr);
    frame.InitFrame();
    frame.show();
    frame.TrackBar5->setValue(0);
    frame.TrackBar5->setValue(100);
    EXPECT_TRUE(frame.Pending());
    LookupTable identity{};
    IdentityLut(identity);
    EXPECT_EQ(ContrastLookupTables().R, identity);  // not drawn yet
    EXPECT_SOON(!frame.Pending());
    for (std::uint8_t v : ContrastLookupTables().R)
        ASSERT_EQ(v, 255);
    EXPECT_EQ(frame.TrackBar5->toolTip(), "255");

    // Gamma's label follows; the label double-click restores the default.
    frame.TrackBar7->setValue(0);
    EXPECT_EQ(frame.Label3->text(), "Gamma 0.10");
    QTest::mouseDClick(frame.Label3, Qt::LeftButton);
    EXPECT_EQ(frame.TrackBar7->value(), 10);

    // From the identity, red only, then all with positive: every table is the identity again.
    frame.sbLUTpos->click();
    frame.SetChannel(ccRed);
    frame.sbLUTneg->click();
    EXPECT_EQ(ContrastLookupTables().R[0], 255);
    EXPECT_EQ(ContrastLookupTables().G, identity);
    frame.SetChannel(ccAll);
    frame.sbLUTpos->click();
    EXPECT_SOON(!frame.Pending());
    EXPECT_EQ(ContrastLookupTables().R, identity);
    EXPECT_EQ(ContrastLookupTables().B, identity);
}

// Histogram stretch and equalisation of a palette picture: every channel by its own histogram, so
// green and blue keep their colours (stretched by red's range they all turned white).
TEST_F(InfoFramesTest, ContrastStretchOfAPalettePictureTakesEachChannelsRange)
{
    TFrameContrast frame(host, nullptr);
    frame.InitFrame();
    frame.show();
    TImageRecord* image = addImage(4, {});
    image->Picture = MakePalettePicture(64, 32);
    CurrentImage = image;
    frame.sbHistStretch->click();
    const TLookupTables& stretched = ContrastLookupTables();
    EXPECT_EQ(stretched.R[0], 0);
    EXPECT_EQ(stretched.R[63], 255);
    EXPECT_EQ(stretched.G[100], 0);
    EXPECT_EQ(stretched.G[163], 255);
    EXPECT_EQ(stretched.B[129], 0);
    EXPECT_EQ(stretched.B[255], 255);
    frame.sbHistEqual->click();
    EXPECT_EQ(ContrastLookupTables().G[99], 0);
    EXPECT_EQ(ContrastLookupTables().G[163], 255);
    EXPECT_EQ(ContrastLookupTables().B[128], 0);
}

// A window showing one colour channel (or the intensity) is mapped from that view as extracted,
// however the user came to it: after adjusting another window, or after switching the views without
// an adjustment between. Positive gives the view back; Store keeps what is shown.
TEST_F(InfoFramesTest, ContrastMapsAChannelViewAsExtractedWhateverWasAdjustedBefore)
{
    DialogScript dialogs;
    TFrameContrast frame(host, nullptr);
    frame.InitFrame();
    TImageRecord* first = addImage(1, {});
    TImageRecord* second = addImage(2, {});
    second->Picture = MakeColourPicture(40, 30);
    auto one = std::make_unique<TChildForm1>();
    auto two = std::make_unique<TChildForm1>();
    two->resize(200, 150);
    two->SetImage(second);
    one->resize(200, 150);

    enum { red = 4, green = 5, blue = 6, intensity = 2 };
    const auto adjustOther = [&](int channel) {
        one->ShowColorChannel(channel);
        CurrentImage = first;
        frame.sbLUTneg->click();
        CurrentImage = second;
        frame.sbLUTneg->click();
        CurrentImage = first;
    };
    const auto switchViews = [&](int channel) {
        one->ShowColorChannel(red);
        CurrentImage = first;
        frame.sbLUTneg->click();
        frame.sbLUTpos->click();
        one->ShowColorChannel(green);
        one->ShowColorChannel(channel);
    };
    const struct {
        const char* road;
        std::function<void(int)> before;
        int channel;
    } cases[] = {
        {"another window adjusted in between", adjustOther, red},
        {"another window adjusted in between", adjustOther, intensity},
        {"red, green, then this view, no action between", switchViews, blue},
        {"red, green, then this view, no action between", switchViews, intensity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.road) + ", view " + std::to_string(c.channel));
        first->Picture = MakeColourPicture(40, 30);
        one->SetImage(first);
        CurrentImage = first;
        frame.Reset();
        TmcmImage view;
        TmcmImageColor color;
        ASSERT_EQ(ConvertColorChannel(&color, first->Picture.get(), &view, c.channel), 0);
        c.before(c.channel);
        const auto differences = [&](const TmcmImage& shown, bool negative) {
            int wrong = 0;
            for (int y = 0; y < view.Height(); ++y)
                for (int x = 0; x < view.Width(); ++x) {
                    const int v = view.ScanLine(y)[x];
                    wrong += shown.ScanLine(y)[x] != (negative ? 255 - v : v);
                }
            return wrong;
        };
        frame.sbLUTneg->click();
        ASSERT_EQ(one->DisplayedBitmap()->ImageFormat(), IF_GREY8);
        EXPECT_EQ(differences(*one->DisplayedBitmap(), true), 0) << "negative";
        frame.sbLUTpos->click();
        EXPECT_EQ(differences(*one->DisplayedBitmap(), false), 0) << "positive";
        frame.sbLUTneg->click();
        dialogs.shown.clear();
        dialogs.Press(mrYes);
        ASSERT_TRUE(frame.Store());
        EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Transfer window image to bitmap?")});
        ASSERT_EQ(first->Picture->ImageFormat(), IF_GREY8);
        EXPECT_EQ(differences(*first->Picture, true), 0) << "stored";
    }
    one.reset();
    two.reset();
}

TEST(InfoFramesRoad, DemoTableFollowsContrastStoresAndImageInformationShowsTheSize)
{
    AppEnvironment environment;
    TempFolder folder;
    ResetContrastState();
    RegisterMeasureFrames();
    RegisterInfoFrames();
    RegisterImageDialogs();
    const QString demo = CopyDemoProject(folder);
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    ApplicationSettings.LoadWindows = 1;
    form.resize(1200, 820);
    form.show();
    ASSERT_TRUE(CurrentProject);

    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image && image->ImagePoints && image->ImagePoints->Points.size() >= 3);
    Services().ShowImageWindow(image);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentImage == image; }, 2000));

    // Windows > Point coordinates: the table lists image 1's points.
    form.Command(QStringLiteral("FramePunktkoordinaten1"))->trigger();
    auto* points = dynamic_cast<TFramePoints*>(form.Frame(QStringLiteral("FramePoints")));
    ASSERT_TRUE(points);
    ASSERT_FALSE(form.DockOf(points)->isHidden());
    EXPECT_EQ(points->Model->Count(), int(image->ImagePoints->Points.size()));
    EXPECT_EQ(points->Panel2->text(), PointTableTitle(ptImagePoints, points->Model->Count()));

    // A measuring frame that stores a point has the table refilled with that point's row selected.
    {
        ImagePointRecord stored{};
        stored.PointNumber = 999;
        stored.X = 0.5;
        stored.Y = -0.25;
        AddPointXY(*image->ImagePoints, stored);
        const int before = points->Model->Count();
        ImageWindowHost().ImagePointsChanged(image, 999);
        EXPECT_EQ(points->Model->Count(), before + 1);
        EXPECT_EQ(selectedRows(*points), std::vector<int>{points->Model->RowOfNumber(999)});
        DeletePointXY(*image->ImagePoints, 999);
        ImageWindowHost().ImagePointsChanged(image, 0);
        EXPECT_EQ(points->Model->Count(), before);
    }

    // A row click centres the window on the point ("Current image").
    window->ZoomAtPoint(true, 4.0, 0, 0);
    QCoreApplication::processEvents();
    window->SetScrollPosition(QPoint(0, 0));
    points->ComboBox1->setCurrentIndex(1);
    // The point nearest the picture's centre: its window can be scrolled to centre it.
    int row = 0;
    double best = 1e30;
    for (size_t i = 0; i < image->ImagePoints->Points.size(); ++i) {
        ImagePointRecord p;
        TransformPointAffine(image->ImagePoints->Points[i], p, image->Orientation.ImageToPixel);
        const double d = std::hypot(p.X - 400, p.Y - 300);
        if (d < best) {
            best = d;
            row = int(i);
        }
    }
    const ImagePointRecord target = image->ImagePoints->Points[size_t(row)];
    points->SelectPoint(target.PointNumber);
    points->ListView1Click();
    ImagePointRecord pixel;
    TransformPointAffine(target, pixel, image->Orientation.ImageToPixel);
    const QPoint shown = QPoint(int(pixel.X * window->Scale()), int(pixel.Y * window->Scale())) - window->ScrollPosition();
    const QSize client = window->ClientSize();
    EXPECT_NE(window->ScrollPosition(), QPoint(0, 0));
    EXPECT_NEAR(shown.x(), client.width() / 2, client.width() / 4 + 2);
    EXPECT_NEAR(shown.y(), client.height() / 2, client.height() / 4 + 2);
    EXPECT_EQ(image->ImagePoints->Selected, row);

    // Unchecking a point switches it off and marks the project.
    CurrentProject->Modified = false;
    const int modelRow = points->Model->RowOfNumber(target.PointNumber);
    ASSERT_TRUE(points->Model->setData(points->Model->index(modelRow, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(image->ImagePoints->Points[size_t(row)].PointOff, 1);
    EXPECT_TRUE(CurrentProject->Modified);

    // Windows > Image properties: the picture's size.
    form.Command(QStringLiteral("FrameBildeigenschaften1"))->trigger();
    auto* info = dynamic_cast<TFrameImageInfo*>(form.Frame(QStringLiteral("FrameImageInfo")));
    ASSERT_TRUE(info);
    ASSERT_FALSE(form.DockOf(info)->isHidden());
    EXPECT_EQ(info->LabelColumns->text(), "800");
    EXPECT_EQ(info->LabelRows->text(), "600");
    EXPECT_EQ(info->LabelColor->text(), "Greyvalues 8 bit");

    // Its "..." runs Images > Properties on the current image; the frame shows the image again after.
    ASSERT_FALSE(info->Button1->isHidden());
    EXPECT_EQ(info->Button1->toolTip(), QStringLiteral("Properties"));
    QString propertiesOf;
    const QString x0Before = info->ExteriorValues[0]->text();
    dialogs.Then([&](QDialog& dialog) {
        propertiesOf = dialog.metaObject()->className();
        image->Orientation.Exterior.X0 = 1234.5;
        dialog.reject();
    });
    info->Button1->click();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(propertiesOf, QStringLiteral("TImagePropertiesForm"));
    const QString x0After = info->ExteriorValues[0]->text();
    EXPECT_NE(x0After, x0Before);
    info->ShowImageInfo(image);
    EXPECT_EQ(info->ExteriorValues[0]->text(), x0After);

    // The contrast bar: negative inverts the display, Store puts it into the bitmap.
    auto* contrast = dynamic_cast<TFrameContrast*>(form.Frame(QStringLiteral("FrameContrast")));
    ASSERT_TRUE(contrast);
    form.ShowFrame(contrast, true);
    ASSERT_EQ(image->Picture->ImageFormat(), IF_GREY8);
    const QPoint probe(400, 300);
    const int original = image->Picture->ScanLine(probe.y())[probe.x()];
    contrast->sbLUTneg->click();
    ASSERT_TRUE(window->DisplayedBitmap() != image->Picture.get());
    EXPECT_EQ(window->DisplayedBitmap()->ScanLine(probe.y())[probe.x()], 255 - original);
    EXPECT_EQ(image->Picture->ScanLine(probe.y())[probe.x()], original);  // the bitmap waits for Store
    EXPECT_TRUE(info->ShowsLookupCurves());  // the tables over the histogram
    dialogs.Press(mrYes);
    ASSERT_TRUE(contrast->Store());
    EXPECT_EQ(image->Picture->ScanLine(probe.y())[probe.x()], 255 - original);
    EXPECT_TRUE(image->Picture->Modified());
    EXPECT_EQ(window->DisplayedBitmap()->ScanLine(probe.y())[probe.x()], 255 - original);  // positive again

    // A band drawn with the mouse in the rectangle mode limits the change to it; once a press has
    // taken the band off the screen, the tables cover the whole picture again.
    window->SetMeasuringMode(TMeasureMode::SelectRectangle);
    {
        TImageMouse& mouse = window->Mouse();
        const double s = window->Scale();
        const QPoint from = (QPointF(100, 100) * s).toPoint(), to = (QPointF(150, 140) * s).toPoint();
        mouse.MouseMove(Qt::NoButton, Qt::NoModifier, from);
        mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, from);
        mouse.MouseMove(Qt::LeftButton, Qt::NoModifier, (from + to) / 2);
        mouse.MouseMove(Qt::LeftButton, Qt::NoModifier, to);
        mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, to);
    }
    contrast->sbLUTneg->click();
    const TmcmImage& stored = *image->Picture;
    const auto shownAt = [&](QPoint p) { return int(window->DisplayedBitmap()->ScanLine(p.y())[p.x()]); };
    const auto storedAt = [&](QPoint p) { return int(stored.ScanLine(p.y())[p.x()]); };
    for (const QPoint inside : {QPoint(100, 100), QPoint(120, 120), QPoint(150, 140)})
        EXPECT_EQ(shownAt(inside), 255 - storedAt(inside)) << inside.x() << "," << inside.y();
    for (const QPoint outside : {probe, QPoint(99, 120), QPoint(151, 120), QPoint(120, 141)})
        EXPECT_EQ(shownAt(outside), storedAt(outside)) << outside.x() << "," << outside.y();
    contrast->sbLUTpos->click();
    {
        const QPoint at = (QPointF(10, 10) * window->Scale()).toPoint();
        window->Mouse().MouseMove(Qt::NoButton, Qt::NoModifier, at);
        window->Mouse().MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, at);
        window->Mouse().MouseUp(Qt::LeftButton, Qt::NoModifier, at);
    }
    contrast->sbLUTneg->click();
    EXPECT_EQ(shownAt(probe), 255 - storedAt(probe));
    contrast->sbLUTpos->click();
    window->SetMeasuringMode(TMeasureMode::Nothing);

    // A Pencil drawing not yet in the bitmap: a slider move asks first. Yes puts the drawing into the bitmap
    // and shows it through the tables, No lets the tables replace it, Cancel leaves the display as it is.
    const auto greyAt = [](const TmcmImage* picture, QPoint p) { return int(picture->ScanLine(p.y())[p.x()]); };
    const struct {
        int answer;
        bool stored;
        bool drawingShown;
    } answers[] = {{mrYes, true, true}, {mrNo, false, false}, {mrCancel, false, true}};
    for (const auto& c : answers) {
        SCOPED_TRACE(c.answer);
        contrast->Reset();
        EXPECT_SOON(!contrast->Pending());
        // A grey far from the picture's there.
        const TColor grey = greyAt(image->Picture.get(), probe) < 128 ? 0xFFFFFF : 0;
        SetPaintColor(grey);
        window->SetMeasuringMode(TMeasureMode::ImagePencil);
        TImageMouse& mouse = window->Mouse();
        const QPoint from(probe * window->Scale()), to((probe + QPoint(30, 20)) * window->Scale());
        mouse.MouseMove(Qt::NoButton, Qt::NoModifier, from);
        mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, from);
        mouse.MouseMove(Qt::LeftButton, Qt::NoModifier, to);
        mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, to);
        window->SetMeasuringMode(TMeasureMode::Nothing);
        QPoint drawn(-1, -1);
        for (int y = 0; y < image->Picture->Height() && drawn.x() < 0; ++y)
            for (int x = 0; x < image->Picture->Width() && drawn.x() < 0; ++x)
                if (greyAt(window->DisplayedBitmap(), QPoint(x, y)) != greyAt(image->Picture.get(), QPoint(x, y)))
                    drawn = QPoint(x, y);
        ASSERT_GE(drawn.x(), 0) << "the stroke is in the display";
        const int under = greyAt(image->Picture.get(), drawn);
        const int stroke = greyAt(window->DisplayedBitmap(), drawn);
        dialogs.shown.clear();
        dialogs.Press(c.answer);
        contrast->TrackBar5->setValue(60);
        EXPECT_SOON(!contrast->Pending());
        EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Transfer window image to bitmap?")});
        if (c.answer == mrNo)  // No keeps nothing of the drawing: the status bar says so
            EXPECT_EQ(form.StatusText(2), QStringLiteral("Window drawing discarded"));
        EXPECT_EQ(greyAt(image->Picture.get(), drawn), c.stored ? stroke : under);
        const int mapped = ContrastLookupTables().R[c.stored ? stroke : under];
        EXPECT_EQ(greyAt(window->DisplayedBitmap(), drawn), c.drawingShown && !c.stored ? stroke : mapped);
        // Once answered, the next move asks nothing.
        if (c.answer != mrCancel) {
            contrast->TrackBar5->setValue(70);
            EXPECT_SOON(!contrast->Pending());
            EXPECT_EQ(dialogs.shown.size(), 1);
        }
    }
    dialogs.Press(mrNo);  // the drawing kept on Cancel is given up
    contrast->Reset();
    EXPECT_SOON(!contrast->Pending());

    dialogs.Press(mrNo).Press(mrNo);  // do not save
    form.close();
    ResetContrastState();
}

// Choosing an image in the image information frame's list makes it the current image everywhere: the
// project tree, the tool-bar list, the thumbnails, the status bar and an open measuring frame.
// The contrast bar and the residuals frame open at the bottom as strips as high as their controls, all
// of them shown, not a third of the window with the strip at its top.
// The image information follows each band drawn in an image window: its histogram is the band's.
TEST(InfoFramesRoad, TheImageInformationShowsTheHistogramOfTheBandJustDrawn)
{
    AppEnvironment environment;
    TempFolder folder;
    RegisterMeasureFrames();
    RegisterInfoFrames();
    const QString demo = CopyDemoProject(folder);
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    ApplicationSettings.LoadWindows = 1;
    form.resize(1200, 820);
    form.show();
    ASSERT_TRUE(CurrentProject);
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image);
    Services().ShowImageWindow(image);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window && image->Picture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentImage == image; }, 2000));
    form.Command(QStringLiteral("FrameBildeigenschaften1"))->trigger();
    auto* info = dynamic_cast<TFrameImageInfo*>(form.Frame(QStringLiteral("FrameImageInfo")));
    ASSERT_TRUE(info && !form.DockOf(info)->isHidden());
    const int whole = image->Picture->Width() * image->Picture->Height();
    ASSERT_TRUE(image->Histogram);
    ASSERT_EQ((*image->Histogram)[0].HistCount, whole);

    window->SetMeasuringMode(TMeasureMode::SelectRectangle);
    TImageMouse& mouse = window->Mouse();
    mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    mouse.MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    const QRect band = mouse.BandPixel;
    ASSERT_TRUE(band.isValid());
    const int count = (*image->Histogram)[0].HistCount;
    EXPECT_GT(count, 0);
    EXPECT_LT(count, whole / 10);
    EXPECT_NEAR(count, band.width() * band.height(), band.width() + band.height() + 1);
    window->SetMeasuringMode(TMeasureMode::Nothing);
    dialogs.Press(mrNo).Press(mrNo);
    form.close();
}

TEST(InfoFramesRoad, BottomFramesOpenAsStripsOfTheirControlsHeight)
{
    for (const char* name : {"FrameContrast", "FrameResiduals"}) {
        SCOPED_TRACE(name);
        AppEnvironment environment;
        TempFolder folder;
        RegisterMeasureFrames();
        RegisterInfoFrames();
        const QString demo = CopyDemoProject(folder);
        DialogScript dialogs;
        dialogs.SignIn();
        TMainForm form({QStringLiteral("tevo"), demo});
        form.resize(1366, 740);
        form.show();
        TFrame* frame = form.Frame(QLatin1String(name));
        ASSERT_TRUE(frame);
        form.ShowFrame(frame, true);
        EXPECT_SOON(!form.DockOf(frame)->isHidden() && form.DockOf(frame)->height() > 0);
        QCoreApplication::processEvents();
        for (const QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())  // no control squeezed
                EXPECT_GE(child->height(), child->minimumSizeHint().height()) << child->metaObject()->className();
        EXPECT_LE(frame->height(), frame->sizeHint().height());  // no empty space below them
        EXPECT_LT(form.DockOf(frame)->height(), form.height() / 5);
        if (CurrentProject)
            CurrentProject->Modified = false;
        form.close();
    }
}

TEST(InfoFramesRoad, TheImageChosenInTheInformationFrameBecomesCurrentEverywhere)
{
    AppEnvironment environment;
    TempFolder folder;
    RegisterMeasureFrames();
    RegisterInfoFrames();
    const QString demo = CopyDemoProject(folder);
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo"), demo});
    ApplicationSettings.LoadWindows = 1;
    form.resize(1200, 820);
    form.show();
    ASSERT_TRUE(CurrentProject);
    TImageRecord* first = GetImageRecord(ProjectImages, 1);
    TImageRecord* third = GetImageRecord(ProjectImages, 3);
    ASSERT_TRUE(first && third);
    Services().ShowImageWindow(first);
    Services().ShowImageWindow(third);
    CurrentImage = first;
    form.cbImageListSelect(QStringLiteral("1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentImage == first; }, 2000));

    form.Command(QStringLiteral("MessenBildkoordinaten1"))->trigger();
    auto* measuring = form.Frame(QStringLiteral("FrameImageMeas"))->findChild<TFrameImageMeas*>();
    ASSERT_TRUE(measuring);
    ASSERT_EQ(measuring->TargetImage, first);
    form.Command(QStringLiteral("FrameBildeigenschaften1"))->trigger();
    auto* info = dynamic_cast<TFrameImageInfo*>(form.Frame(QStringLiteral("FrameImageInfo")));
    ASSERT_TRUE(info);

    const int row = ProjectImages.IndexOfObject(third);
    info->ComboBox1->setCurrentIndex(row);
    emit info->ComboBox1->activated(row);
    EXPECT_EQ(CurrentImage, third);
    const QTreeView* tree = form.findChild<QTreeView*>(QStringLiteral("ProjectTreeView"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->currentIndex(), form.ProjectTree().Model().ImageIndex(third));
    EXPECT_EQ(form.findChild<QComboBox*>(QStringLiteral("cbImageList"))->currentText(), QStringLiteral("3"));
    EXPECT_TRUE(form.StatusText(1).startsWith(QStringLiteral("3:demo3.png"))) << form.StatusText(1).toStdString();
    auto* window = dynamic_cast<TChildForm1*>(third->Window);
    ASSERT_TRUE(window && window->Thumbnail && window->Thumbnail->PageNo);
    EXPECT_TRUE(window->Thumbnail->PageNo->font().bold());
    EXPECT_FALSE(dynamic_cast<TChildForm1*>(first->Window)->Thumbnail->PageNo->font().bold());
    EXPECT_EQ(measuring->TargetImage, third);
    EXPECT_EQ(measuring->GroupBox1->title(), QStringLiteral("Image: 3"));

    dialogs.Press(mrNo).Press(mrNo);
    form.close();
}
