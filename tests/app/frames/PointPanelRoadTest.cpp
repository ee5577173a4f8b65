// The point selection panel, the mouse coordinates, zoom images and help frames driven as a user
// drives them: first on a small host, then on a copy of the demo project in the main window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest/QTest>

#include <functional>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "FolderForms.h"
#include "CommandFramework.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MainServices.h"
#include "MeasureWindows.h"
#include "MessageForms.h"
#include "ObjectPoints.h"
#include "PanelFrames.h"
#include "PointImages.h"
#include "ProgramState.h"
#include "ReadOut.h"
#include "Settings.h"
#include "TFrameMouseCoordinates.h"
#include "TFramePointSelect.h"
#include "TFrameQuickHelp.h"
#include "TFrameZoomImages.h"
#include "TMainForm.h"
#include "TmcmImage.h"
#include "UiHelpers.h"
#include "Utilities.h"

namespace {

class PanelHost : public TDetachedMainServices {
public:
    void SetWindowsMeasureMode(std::uint8_t mode) override { modes.push_back(mode); }
    void ShowStatusText(int, const QString& text) override { status = text; }
    void ShowFrame(TFrame* frame, bool visible) override { frame->setVisible(visible); }
    void ResetImageWindows(int index) override { resets.push_back(index); }
    void EndMenuCommand() override { ++ended; }
    std::vector<int> modes;
    std::vector<int> resets;
    int ended = 0;
    QString status;
};

std::unique_ptr<TmcmImage> roadChip(std::uint32_t colour)
{
    auto picture = std::make_unique<TmcmImage>(6, 6, IF_RGB24);
    picture->SetPixel(0, 0, colour);
    return picture;
}

QString helpFile()
{
    return QStringLiteral(TEVO_EXAMPLES_DIR "/../data/TevoQuickHelp.EN.rtf");
}

QString helpText(const TFrameHelp& frame)
{
    return frame.RichEdit1->toPlainText();
}

}  // namespace

// A zoom box stands as high as the scroll box is wide; its corner shape collapses it to its
// caption and opens it again.
TEST(PointPanelFrame, ZoomBoxesAreSquareAndCollapseAtTheirCornerShape)
{
    AppEnvironment environment;
    PanelHost host;
    TFrameZoomImages zoom(host, nullptr);
    zoom.InitFrame();
    zoom.resize(260, 700);
    zoom.show();
    zoom.mcmIntSpin1->setValue(2);
    // Layouts settle in the event loop (QTRY_* would return silently from a gtest body).
    auto heightBecomes = [](const QWidget* box, int height) {
        for (int tries = 0; tries < 200 && box->height() != height; ++tries)
            QTest::qWait(5);
        return box->height() == height;
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TImageBox* box = zoom.BoxWidget(i);
        ASSERT_TRUE(heightBecomes(box, box->parentWidget()->width() - 2))
            << box->height() << " in " << box->parentWidget()->width();
        const int open = box->height();
        ASSERT_NE(box->Shape, nullptr);
        EXPECT_EQ(box->Shape->parentWidget(), box);
        EXPECT_EQ(box->Shape->geometry(), QRect(box->width() - 15, 0, 13, 13));  // at the top right
        QTest::mouseClick(box->Shape, Qt::LeftButton);
        EXPECT_TRUE(heightBecomes(box, CollapsedGroupBoxHeight)) << box->height();
        QTest::mouseClick(box->Shape, Qt::LeftButton);
        EXPECT_TRUE(heightBecomes(box, open)) << box->height();
    }
    // Close resets the image windows and ends the command it was opened by.
    zoom.CloseFrame();
    EXPECT_FALSE(zoom.isVisible());
    EXPECT_EQ(host.resets, std::vector<int>{-1});
    EXPECT_TRUE(host.modes.empty());
    EXPECT_EQ(host.ended, 1);
}

TEST(PointPanelFrame, ChipsOfAnObjectPointDeleteImportAndTheZoomSlider)
{
    AppEnvironment environment;
    PanelHost host;
    TFramePointSelect panel(host, nullptr);
    TBodyRecord body;
    body.Body = QStringLiteral("Body");
    body.Points = std::make_unique<TCoordinateListXYZ>(&body);
    for (int n : {1, 12})
        AddPointXYZ(*body.Points, ObjectPointRecord{.PointNumber = n});
    body.PointImages = std::make_unique<TPointImageList>();
    AddPointImage(*body.PointImages, 12, roadChip(1), false);
    AddPointImage(*body.PointImages, 7, roadChip(2), false);
    AddPointImage(*body.PointImages, 12, roadChip(3), false);
    AddPointImage(*body.PointImages, 12, roadChip(4), false);
    CurrentObject = &body;

    // "Object point" jumps to point 1; point 12 then shows its third chip.
    panel.RadioButton2->click();
    EXPECT_EQ(panel.EditPoint->value(), 1);
    EXPECT_EQ(panel.LabelX->text(), QStringLiteral("X"));
    EXPECT_EQ(panel.SelectPanelPoint(1, 12, NavigateGiven), 12);
    ASSERT_EQ(panel.PictureCount(), 3);
    EXPECT_EQ(panel.SelectedPicture(), 2);
    panel.sbPrevPointImageClick();
    panel.sbPrevPointImageClick();
    panel.sbPrevPointImageClick();
    EXPECT_EQ(panel.SelectedPicture(), 0);
    // Delete asks once and removes the first chip of point 12 (list entry 0).
    DialogScript dialogs;
    dialogs.Press(mrYes);
    panel.sbDeletePointImageClick();
    EXPECT_EQ(dialogs.shown.size(), 1);
    ASSERT_EQ(body.PointImages->Count(), 3);
    EXPECT_EQ(body.PointImages->Key(0), QStringLiteral("7"));
    EXPECT_EQ(body.PointImages->Object(1)->Pixel(0, 0) & 0xFFFFFF, 3u);
    EXPECT_EQ(panel.PictureCount(), 2);

    // The zoom slider: 10 is scale 1.0, 1 is 0.1.
    panel.TrackBar1->setValue(10);
    EXPECT_DOUBLE_EQ(panel.PictureScale(), 1.0);
    panel.TrackBar1->setValue(1);
    EXPECT_DOUBLE_EQ(panel.PictureScale(), 0.1);

    // Import adds a chip for an object point.
    TempFolder folder;
    TmcmImage picture(5, 5, IF_RGB24);
    ASSERT_EQ(picture.SaveToFile(folder.file(QStringLiteral("chip.png"))), 0);
    dialogs.Choose(folder.file(QStringLiteral("chip.png")));
    panel.PopupPunktbilderImportieren1Click();
    EXPECT_EQ(ChipEntries(body.PointImages.get(), 12).size(), 3u);
    // Cancel changes nothing. The picture is chosen in the main window's image file dialog, with its
    // file types (PNM and GIF pictures among them).
    QString title;
    QStringList filters;
    dialogs.Then([&title, &filters](QDialog& dialog) {
        title = dialog.windowTitle();
        if (auto* files = qobject_cast<QFileDialog*>(&dialog))
            filters = files->nameFilters();
        dialog.done(QDialog::Rejected);
    });
    panel.PopupPunktbilderImportieren1Click();
    EXPECT_EQ(ChipEntries(body.PointImages.get(), 12).size(), 3u);
    EXPECT_EQ(title, QStringLiteral("Open image file"));
    EXPECT_EQ(filters, ImageOpenFileFilters());

    // Export asks for the folder in the kept folder chooser, opened without start folder and file
    // filter; a body named "../x" lands in the folder it returns.
    body.Body = QStringLiteral("../x");
    const QString out = folder.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    SelectDirForm1().Folder = folder.path();
    SelectDirForm1().Extension = QStringLiteral("png");
    dialogs.Then([&out](QDialog& dialog) {
        auto* chooser = qobject_cast<TSelectDirForm1*>(&dialog);
        ASSERT_EQ(chooser, &SelectDirForm1());
        EXPECT_TRUE(chooser->Extension.isEmpty());
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Select"));
        chooser->OpenAt(out);
        chooser->BitBtn1->click();
    });
    panel.PopupPunktbilderExportieren1Click();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 4);
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("x*")}, QDir::Files).isEmpty());
    CurrentObject = nullptr;
}

// The labels change only where there is a list to show a point of; the catch button does nothing
// without an active image window.
TEST(PointPanelFrame, LabelsFollowAListAndCatchWaitsForAnActiveWindow)
{
    AppEnvironment environment;
    PanelHost host;
    TFramePointSelect panel(host, nullptr);
    TBodyRecord body;
    body.Points = std::make_unique<TCoordinateListXYZ>(&body);
    TImageRecord image;
    struct Step {
        const char* what;
        int kind;
        std::function<void()> set;
        const char* labelX;
    };
    const Step steps[] = {
        {"object without points", 1, [&] { CurrentObject = &body; }, "x'"},
        {"object with a point", 1, [&] { AddPointXYZ(*body.Points, ObjectPointRecord{.PointNumber = 1}); }, "X"},
        {"no current image", 0, [&] { CurrentImage = nullptr; }, "X"},
        {"image without a point list", 0, [&] { CurrentImage = &image; }, "X"},
        {"image with an empty point list", 0, [&] { image.ImagePoints = std::make_unique<TCoordinateListXY>(); }, "x'"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.set();
        panel.SelectPanelPoint(step.kind, 1, NavigateGiven);
        EXPECT_EQ(panel.LabelX->text(), QLatin1String(step.labelX));
        EXPECT_EQ(panel.EditZ->isHidden(), QLatin1String(step.labelX) == QLatin1String("x'"));
    }

    ASSERT_FALSE(ActiveImageWindow);
    panel.sbCatchPoint->click();
    EXPECT_TRUE(panel.sbCatchPoint->isChecked());
    EXPECT_TRUE(host.modes.empty());
    CurrentImage = nullptr;
    CurrentObject = nullptr;
}

TEST(PointPanelFrame, OverwriteAsksOnlyForExistingPointsAndTheHeightsCycle)
{
    AppEnvironment environment;
    PanelHost host;
    TFramePointSelect panel(host, nullptr);
    TImageRecord image;
    image.ImagePoints = std::make_unique<TCoordinateListXY>();
    for (int n : {5, 7, 9})
        AddPointXY(*image.ImagePoints, ImagePointRecord{.PointNumber = n, .X = double(n), .Y = 1.0});
    image.PointImages = std::make_unique<TPointImageList>();
    AddPointImage(*image.PointImages, 7, roadChip(1), true);
    CurrentImage = &image;

    EXPECT_EQ(panel.PanelHeight(), 101);
    panel.sbShowPointImage->click();
    EXPECT_EQ(panel.PanelHeight(), 301);
    panel.SpeedButton6->click();
    EXPECT_EQ(panel.PanelHeight(), 101);
    panel.SpeedButton6->click();
    EXPECT_EQ(panel.PanelHeight(), 171);

    // Point 7 of 5, 7, 9: the buttons as the acceptance walks them.
    panel.EditPoint->setValue(7);
    struct Step { QToolButton* button; int expected; };
    const Step steps[] = {{panel.sbNext, 9}, {panel.sbNext, 9}, {panel.sbFirst, 5}, {panel.sbPrevious, 5},
                          {panel.sbLast, 9}, {panel.sbFirst, 5}};
    for (const Step& step : steps) {
        step.button->click();
        EXPECT_EQ(panel.EditPoint->value(), step.expected) << step.button->objectName().toStdString();
    }
    panel.EditPoint->setValue(8);
    const QString shownX = panel.EditX->text();
    panel.spGotoPoint->click();
    EXPECT_EQ(panel.EditPoint->value(), 8);
    EXPECT_EQ(panel.EditX->text(), shownX);

    // A number not in the list: nothing asked, nothing added.
    DialogScript dialogs;
    panel.EditX->setText(QStringLiteral("3 mm"));
    panel.EditY->setText(QStringLiteral("4 mm"));
    panel.SpeedButton1->click();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(image.ImagePoints->Points.size(), 3u);
    // An existing one asks; Yes overwrites it.
    panel.EditPoint->setValue(7);
    dialogs.Press(mrYes);
    panel.SpeedButton1->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().contains(QStringLiteral("Overwrite existing point?")));
    EXPECT_DOUBLE_EQ(image.ImagePoints->Points[1].X, 3.0);
    EXPECT_DOUBLE_EQ(image.ImagePoints->Points[1].Y, 4.0);

    // Import for an image point replaces its chip.
    panel.SelectPanelPoint(0, 7, NavigateGiven);
    TempFolder folder;
    TmcmImage picture(5, 5, IF_RGB24);
    ASSERT_EQ(picture.SaveToFile(folder.file(QStringLiteral("chip.png"))), 0);
    dialogs.Choose(folder.file(QStringLiteral("chip.png")));
    panel.PopupPunktbilderImportieren1Click();
    ASSERT_EQ(image.PointImages->Count(), 1);
    EXPECT_EQ(image.PointImages->Object(0)->Width(), 5);
    CurrentImage = nullptr;
}

TEST(ReadOutFrame, LabelsChangeOnlyWhenForcedOrContinuous)
{
    AppEnvironment environment;
    PanelHost host;
    TFrameCoord1 frame(host, nullptr);
    const QString before = frame.Label29->text();
    frame.ShowPixelCoords(2, 50.5, 25.5);
    frame.ShowColorValues(1, 2, 3);
    EXPECT_EQ(frame.Label29->text(), before);
    EXPECT_EQ(frame.Label13->text(), QStringLiteral("0.00"));
    frame.ForceDisplay = true;
    frame.ShowPixelCoords(2, 50.5, 25.5);
    EXPECT_EQ(frame.Label29->text(), QStringLiteral("50.50 px"));
    frame.ForceDisplay = false;
    frame.CheckBox1->setChecked(true);
    frame.ShowDistances(0, 3, 0.0, 5.0);
    EXPECT_EQ(frame.Label3->text(), QStringLiteral("3 px"));
    EXPECT_EQ(frame.Label36->text(), QStringLiteral("1 : 1"));
    ObjectPointRecord point;
    frame.ShowObjectCoords(point, 3, 0.5);
    EXPECT_EQ(frame.Label34->text(), QStringLiteral("1 : 0.500000"));
    frame.ShowObjectCoords(point, 3, 250);
    EXPECT_EQ(frame.Label34->text(), QStringLiteral("1 : 250"));

    // Four clicks on the cursor option return to the default cursor.
    for (int click = 1; click <= 4; ++click)
        frame.Image1->click();
    EXPECT_EQ(frame.CursorOption, 0);
    EXPECT_EQ(frame.Image1->cursor().shape(), Qt::ArrowCursor);
}

TEST(QuickHelpFrame, ShippedFileHasEveryTopicAndTheFrameFollowsItsRules)
{
    AppEnvironment environment;
    ApplicationSettings.QuickHelpFile = helpFile();
    ASSERT_TRUE(QFileInfo::exists(ApplicationSettings.QuickHelpFile));
    TQuickHelpCache cache;
    for (int topic = 0; topic < 39; ++topic) {
        if (topic == 18)
            continue;
        const auto text = LoadQuickHelp(cache, ApplicationSettings.QuickHelpFile, topic, {});
        ASSERT_FALSE(text.empty()) << topic;
        EXPECT_NE(text.front().PlainText(), QStringLiteral("No quick help available for this function")) << topic;
    }
    EXPECT_TRUE(LoadQuickHelp(cache, ApplicationSettings.QuickHelpFile, 18, QStringLiteral("New project"))
                    .front()
                    .PlainText()
                    .startsWith(QStringLiteral("Creates a new")));

    PanelHost host;
    TFrameHelp frame(host, nullptr);
    TeachingDocument.clear();
    frame.ShowQuickHelpTopic(2, QStringLiteral("Hilfe"));
    EXPECT_TRUE(helpText(frame).startsWith(QStringLiteral("Welcome.")));
    EXPECT_EQ(frame.ManualKeyword, QStringLiteral("Hilfe"));
    EXPECT_FALSE(frame.Button3->isEnabled());
    EXPECT_TRUE(frame.Button3->toolTip().isEmpty());
    // Closed: updates change nothing until it is shown again.
    frame.spCloseFrame->click();
    frame.UpdateQuickHelpTopic(4, QString());
    EXPECT_TRUE(helpText(frame).startsWith(QStringLiteral("Welcome.")));
    frame.ShowQuickHelpTopic(4, QString());
    EXPECT_TRUE(helpText(frame).startsWith(QStringLiteral("Click a point")));
    ApplicationSettings.QuickHelpFile = QStringLiteral("/nonexistent/help.rtf");
    frame.UpdateQuickHelpTopic(4, QString());
    EXPECT_EQ(helpText(frame), QStringLiteral("Help file not found: /nonexistent/help.rtf"));
}

// Topic 2 shows the section [StartProject] also while a project is open; a help file that is
// missing or cannot be read leaves the buttons as they were, one that reads updates them, also when
// it lacks the topic's section.
TEST(QuickHelpFrame, WelcomeWithAProjectOpenAndButtonsKeptWhenTheFileDoesNotRead)
{
    AppEnvironment environment;
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("h.rtf"), "[StartProject]\nwelcome\n[ProjectOpen]\nopen\n"));
    const QString file = folder.file(QStringLiteral("h.rtf"));
    ApplicationSettings.QuickHelpFile = file;
    CurrentProject = std::make_unique<TProjectParameters>();
    PanelHost host;
    TFrameHelp frame(host, nullptr);
    TeachingDocument = QStringLiteral("/lessons/lesson.pdf");
    frame.ShowQuickHelpTopic(2, QString());
    EXPECT_EQ(helpText(frame), QStringLiteral("welcome"));
    EXPECT_TRUE(frame.Button3->isEnabled());

    TeachingDocument.clear();
    const QString unreadable = folder.file(QStringLiteral("dir.rtf"));
    ASSERT_TRUE(QDir().mkpath(unreadable));
    ApplicationSettings.QuickHelpFile = unreadable;
    frame.UpdateQuickHelpTopic(4, QString());
    EXPECT_EQ(helpText(frame), QStringLiteral("File could not be loaded: ") + unreadable);
    EXPECT_TRUE(frame.Button3->isEnabled());
    EXPECT_EQ(frame.Button3->toolTip(), QStringLiteral("/lessons/lesson.pdf"));

    ApplicationSettings.QuickHelpFile = file;
    frame.UpdateQuickHelpTopic(4, QString());
    EXPECT_EQ(helpText(frame), QStringLiteral("No quick help available for this function"));
    EXPECT_FALSE(frame.Button3->isEnabled());
    EXPECT_TRUE(frame.Button3->toolTip().isEmpty());
    CurrentProject.reset();
}

// The road on a copy of the demo: image 1's window, read-outs, point stepping with a zoom box, the
// quick help of a command and of F1.
class PanelRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterMeasureFrames();
        RegisterPanelFrames();
        demo = CopyDemoProject(folder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo"), demo});
        ApplicationSettings.LoadWindows = 2;
        form->resize(1400, 900);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ApplicationSettings.QuickHelpFile = helpFile();
    }
    void TearDown() override
    {
        if (form) {
            dialogs.Press(mrNo).Press(mrNo).Press(mrNo);
            form->close();
            form.reset();
        }
    }
    template <class T>
    T* frame(const char* name)
    {
        auto* f = dynamic_cast<T*>(form->Frame(QLatin1String(name)));
        if (f)
            form->ShowFrame(f, true);
        return f;
    }
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    QString demo;
    std::unique_ptr<TMainForm> form;
};

TEST_F(PanelRoadTest, MouseReadOutsPointSteppingZoomBoxAndQuickHelpOnTheDemo)
{
    ASSERT_TRUE(CurrentProject);
    auto* panel = dynamic_cast<TFramePointSelect*>(form->PointPanel());
    ASSERT_TRUE(panel);
    auto* coords = frame<TFrameCoord1>("FrameCoord1");
    auto* zoom = frame<TFrameZoomImages>("FrameZoomImages");
    auto* help = frame<TFrameHelp>("FrameHelp");
    ASSERT_TRUE(coords && zoom && help);

    TImageRecord* image1 = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image1);
    form->ShowImageWindow(image1);
    ASSERT_TRUE(QTest::qWaitFor([] { return CurrentImage && CurrentImage->ImageNumber == 1; }, 2000));
    auto* window = dynamic_cast<TChildForm1*>(image1->Window);
    ASSERT_TRUE(window && image1->Picture);

    // "continously": the mouse over a pixel shows its u, v and colour, as a click there stores them:
    // unshifted in a window that measures nothing, half a pixel less where a click is shifted (the
    // half-pixel correction).
    coords->CheckBox1->setChecked(true);
    ASSERT_EQ(LayoutSettings.PixelCenterShift, 1);
    const double s = window->Scale();
    const QPoint display(int(std::lround(40 * s)), int(std::lround(30 * s)));
    window->Mouse().MouseMove(Qt::NoButton, Qt::NoModifier, display);
    EXPECT_EQ(coords->Label29->text(), PixelText(display.x() / s, 2));
    EXPECT_EQ(coords->Label31->text(), PixelText(display.y() / s, 2));
    window->SetMeasuringMode(TMeasureMode::MeasureGCP);
    window->Mouse().MouseMove(Qt::NoButton, Qt::NoModifier, display);
    EXPECT_EQ(coords->Label29->text(), PixelText(display.x() / s - 0.5, 2));
    EXPECT_EQ(coords->Label31->text(), PixelText(display.y() / s - 0.5, 2));
    window->SetMeasuringMode(TMeasureMode::Nothing);
    int r = 0, g = 0, b = 0;
    SplitColorRGB(image1->Picture->Pixel(window->Mouse().CursorPixel.x(), window->Mouse().CursorPixel.y()), r, g, b);
    EXPECT_EQ(coords->Label13->text(), QString::number(r));
    EXPECT_EQ(coords->Label17->text(), QString::number(b));

    // Next in the point panel centres the window on the next point, and a zoom box shows it.
    zoom->mcmIntSpin1->setValue(1);
    zoom->IntSpinWindow->setValue(9);
    panel->EditPoint->setValue(101);
    panel->sbNext->click();
    EXPECT_EQ(panel->EditPoint->value(), 102);
    EXPECT_EQ(image1->ImagePoints->Selected, IndexOfPointXY(*image1->ImagePoints, 102));
    ASSERT_TRUE(zoom->Boxes().Box(0).Visible);
    EXPECT_EQ(zoom->Boxes().Box(0).ShownImage, 1);

    // Measure > Image coordinates shows the section of its mode.
    QAction* measure = form->Command(QStringLiteral("MessenBildkoordinaten1"));
    ASSERT_TRUE(measure);
    form->UpdateMenuState();
    measure->trigger();
    EXPECT_TRUE(helpText(*help).startsWith(QStringLiteral("Click a point"))) << helpText(*help).toStdString();

    // Closed, a command leaves the help hidden; F1 shows it at the start topic.
    help->spCloseFrame->click();
    form->HandleShortcutKey(Qt::Key_F1, 0);
    EXPECT_FALSE(form->DockOf(help)->isHidden());
    EXPECT_TRUE(helpText(*help).startsWith(QStringLiteral("Welcome."))) << helpText(*help).toStdString();

    // The chip button blinks while the window cuts chips; Esc resets the windows but leaves it
    // blinking, until the button is released.
    panel->SelectPanelPoint(0, 102, NavigateGiven);
    panel->sbMeasurePointImage->click();
    ASSERT_TRUE(panel->ChipCuttingArmed());
    EXPECT_TRUE(panel->Timer2->isActive());
    EXPECT_EQ(window->Mode(), TMeasureMode::ImagePointImage);
    form->HandleShortcutKey(Qt::Key_Escape, 0);
    EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);
    EXPECT_TRUE(panel->ChipCuttingArmed());
    EXPECT_TRUE(panel->Timer2->isActive());
    panel->Timer2Timer();
    EXPECT_TRUE(panel->ChipCuttingArmed());
    panel->sbMeasurePointImage->click();
    EXPECT_FALSE(panel->ChipCuttingArmed());
    EXPECT_FALSE(panel->Timer2->isActive());

    if (const QString shot = qEnvironmentVariable("TEVO_SCREENSHOT"); !shot.isEmpty())
        form->grab().save(shot);
}

// After an open the project tree has its root node selected (not the current image's node); Close
// project sets the point number back to 1, its start value, and so does opening a project.
TEST_F(PanelRoadTest, CloseAndOpenShowPointNumberOneAndAnOpenSelectsTheProjectNode)
{
    ASSERT_TRUE(CurrentProject);
    auto* panel = dynamic_cast<TFramePointSelect*>(form->PointPanel());
    ASSERT_TRUE(panel);
    auto* tree = form->findChild<QTreeView*>(QStringLiteral("ProjectTreeView"));
    ASSERT_TRUE(tree && tree->selectionModel());
    const auto onlyTheRootSelected = [tree] {
        const QModelIndexList selected = tree->selectionModel()->selectedIndexes();
        return selected.size() == 1 && !selected.first().parent().isValid() &&
               tree->selectionModel()->currentIndex() == selected.first();
    };
    EXPECT_TRUE(onlyTheRootSelected());

    panel->EditPoint->setValue(7);
    CurrentProject->Modified = false;
    form->Command(QStringLiteral("Projektschliessen1"))->trigger();
    ASSERT_FALSE(CurrentProject);
    EXPECT_EQ(panel->EditPoint->value(), 1);
    EXPECT_EQ(panel->EditPoint->minimum(), 1);

    panel->EditPoint->setValue(7);
    ASSERT_EQ(form->OpenProject(demo, true, ProjectSourceTevo), 0);
    EXPECT_TRUE(CurrentImage);
    EXPECT_TRUE(onlyTheRootSelected());
    EXPECT_EQ(panel->EditPoint->value(), 1);
}
