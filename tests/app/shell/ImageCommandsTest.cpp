// The main window's image, tree-popup, tool-bar, key and frame commands, driven as a user would on a
// copy of the demo project.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QMdiArea>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <functional>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "BrowserForm.h"
#include "CameraDialogs.h"
#include "CameraRecord.h"
#include "ChildForm.h"
#include "CommandContracts.h"
#include "CommandFramework.h"
#include "EditorDialogs.h"
#include "EventLoopChecks.h"
#include "FrameRegistry.h"
#include "ImageCommandRules.h"
#include "ImageDialogs.h"
#include "ImageMouse.h"
#include "ImagePropertiesForm.h"
#include "ImageRecord.h"
#include "ImageCtrl.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "PictureMakers.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "TextFiles.h"
#include "ProjectTree.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StereoModels.h"
#include "TMainForm.h"
#include "NumericEdit.h"
#include "Thumbnail.h"
#include "ThumbnailModel.h"
#include "TmcmImage.h"
#include "ViewRules.h"
#include "UiHelpers.h"

namespace {

// Save all images' question answered Yes with a prefix and a suffix.
void answerSaveAllImages(DialogScript& dialogs, const QString& prefix, const QString& suffix)
{
    dialogs.Then([prefix, suffix](QDialog& dialog) {
        auto* question = qobject_cast<TMessageForm*>(&dialog);
        ASSERT_TRUE(question);
        question->EditValue1->setText(prefix);
        question->EditValue2->setText(suffix);
        question->done(mrYes);
    });
}

class CountingFrame : public TFrame, public TImageScaleView {
public:
    using TFrame::TFrame;
    void PrepareFrame() override { ++prepares; }
    void CleanUpFrame() override { ++cleanups; }
    void SetPrincipalDistance(double value) override { principalDistance = value; }
    int prepares = 0;
    int cleanups = 0;
    double principalDistance = 0.0;
};

class PagedDialog : public QDialog, public TCameraEditor {
public:
    using QDialog::QDialog;
    void SetCamera(TCameraRecord* value) override { camera = value; }
    int page() const { return property("Tag").isValid() ? property("Tag").toInt() : -1; }
    TCameraRecord* camera = nullptr;
};

class ImageCommandsTest : public ::testing::Test {
protected:
    // The demo opened at the start, without bitmaps and windows.
    void open()
    {
        demo = CopyDemoProject(folder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo"), demo});
        ApplicationSettings.LoadWindows = 2;
        form->resize(1400, 900);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(CurrentProject);
        ASSERT_EQ(ProjectImages.Count(), 4);
    }
    void TearDown() override
    {
        if (form) {
            // Nothing is saved: the project's question is answered No.
            dialogs.Press(mrNo).Press(mrNo).Press(mrNo);
            form->close();
            form.reset();
        }
    }
    TProjectTreeModel& model() { return form->ProjectTree().Model(); }
    QItemSelectionModel& selection() { return *form->ProjectTree().View().selectionModel(); }
    void trigger(const char* name)
    {
        QAction* action = form->Command(QLatin1String(name));
        ASSERT_TRUE(action) << name;
        form->UpdateMenuState();
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }
    // Selects the nodes (the last one focused), as a Ctrl-click on each would.
    void select(const std::vector<QModelIndex>& nodes)
    {
        selection().clearSelection();
        for (const QModelIndex& node : nodes)
            selection().setCurrentIndex(node, QItemSelectionModel::Select);
    }
    QModelIndex child(TreeNodeKind group, int row) { return model().index(row, 0, model().GroupIndex(group)); }
    void release(const char* button, Qt::MouseButton mouse)
    {
        auto* widget = form->findChild<QToolButton*>(QLatin1String(button));
        ASSERT_TRUE(widget) << button;
        QTest::mouseClick(widget, mouse);
    }
    TImageRecord* image(int number) { return GetImageRecord(ProjectImages, number); }

    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    QString demo;
    std::unique_ptr<TMainForm> form;
};

TEST_F(ImageCommandsTest, ShowAllStepZoomCopyPasteDeleteAndEscapeOnTheDemo)
{
    open();
    ASSERT_TRUE(form->ImageWindowList().empty());

    trigger("PopupAlleBilderauswaehlen1");
    // The right button on image 1 keeps the selection and makes the image current.
    QTreeView& view = form->ProjectTree().View();
    const QModelIndex first = model().ImageIndex(image(1));
    view.scrollTo(first);
    QMenu* popup = form->ProjectTreeViewContextPopup(view.visualRect(first).center(), false);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->objectName(), QStringLiteral("PopupMenuImageTree"));
    EXPECT_EQ(CurrentImage, image(1));
    EXPECT_EQ(form->SelectedTreeNodes().size(), 4u);
    trigger("PopupLadenundBildfenster1");
    ASSERT_EQ(form->ImageWindowList().size(), 4u);
    EXPECT_EQ(CommandMode, 0);
    // Set TEVO_SCREENSHOT to a PNG path to look at the window, its tool bars and the image popup.
    if (const QString shot = qEnvironmentVariable("TEVO_SCREENSHOT"); !shot.isEmpty()) {
        form->grab().save(shot);
        form->UpdateMenuState();
        QMenu* popup = form->SelectTreePopupMenu(model().GroupIndex(TreeNodeKind::Images));
        popup->popup(form->mapToGlobal(QPoint(100, 100)));
        QTest::qWait(100);
        popup->grab().save(QString(shot).replace(QStringLiteral(".png"), QStringLiteral("_popup.png")));
        popup->hide();
    }

    // The next image button goes from image 1 to image 2.
    form->ShowImageWindow(image(1));
    ASSERT_TRUE(QTest::qWaitFor([] { return CurrentImage && CurrentImage->ImageNumber == 1; }, 2000));
    release("tbNextImage", Qt::LeftButton);
    ASSERT_TRUE(CurrentImage);
    EXPECT_EQ(CurrentImage->ImageNumber, 2);
    EXPECT_TRUE(QTest::qWaitFor([this] { return ActiveImageWindow && ActiveImageWindow->Image() == image(2); }, 2000));

    // "50%" in the zoom edit halves the picture; 1:1 shows it at full size again.
    auto* zoom = form->findChild<QLineEdit*>(QStringLiteral("EditZoom"));
    ASSERT_TRUE(zoom);
    zoom->setText(QStringLiteral("50%"));
    form->EditZoomKeyUp(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(ActiveImageWindow->Scale(), 0.5);
    release("tbZoom100", Qt::LeftButton);
    EXPECT_DOUBLE_EQ(ActiveImageWindow->Scale(), 1.0);
    EXPECT_EQ(zoom->text(), ZoomText(1.0));

    // Stepping to another window shows that window's scale in the zoom edit (it kept the last one's).
    zoom->setText(QStringLiteral("50%"));
    form->EditZoomKeyUp(Qt::Key_Return);
    ASSERT_DOUBLE_EQ(ActiveImageWindow->Scale(), 0.5);
    release("tbPreviousImage", Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return ActiveImageWindow && ActiveImageWindow->Image() == image(1); }, 2000));
    EXPECT_NE(ActiveImageWindow->Scale(), 0.5);
    EXPECT_EQ(zoom->text(), ZoomText(ActiveImageWindow->Scale()));
    release("tbNextImage", Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return ActiveImageWindow && ActiveImageWindow->Image() == image(2); }, 2000));
    EXPECT_EQ(zoom->text(), ZoomText(0.5));
    release("tbZoom100", Qt::LeftButton);

    // Copy takes the whole picture in the normal mode; Paste adds it as image 5.
    QApplication::clipboard()->clear();
    trigger("BearbeitenKopieren1");
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(800, 600));
    trigger("BearbeitenEinfuegen1");
    ASSERT_EQ(ProjectImages.Count(), 5);
    TImageRecord* pasted = ProjectImages.Object(4);
    EXPECT_EQ(pasted->ImageNumber, 5);
    // "New image" and the counter, without a blank between them.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^New image\\d+$")).match(pasted->ImageFile).hasMatch())
        << pasted->ImageFile.toStdString();
    EXPECT_TRUE(pasted->Picture && pasted->Picture->Modified());
    EXPECT_EQ(model().rowCount(model().GroupIndex(TreeNodeKind::Images)), 5);

    // Delete on its node, answered Yes.
    select({model().ImageIndex(pasted)});
    dialogs.Press(mrYes);
    trigger("PopupBildEntfernen1");
    EXPECT_EQ(ProjectImages.Count(), 4);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Delete image  \"5\" with all data?"))) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(model().rowCount(model().GroupIndex(TreeNodeKind::Images)), 4);
    ASSERT_EQ(form->ImageWindowList().size(), 4u);

    // Esc: every window back to the normal mode.
    form->SetWindowsMeasureMode(3);
    for (TChildForm1* window : form->ImageWindowList())
        ASSERT_EQ(window->Mode(), TMeasureMode::SelectRectangle);
    QTest::keyRelease(form.get(), Qt::Key_Escape);
    for (TChildForm1* window : form->ImageWindowList())
        EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);
    EXPECT_TRUE(form->MeasureAbortFlag);
}

// Each thumbnail of the overview images tab fills its box at the picture's aspect, whether its window
// opened before the tab was first shown or after.
TEST_F(ImageCommandsTest, ThumbnailsFillTheirBoxWhetherMadeBeforeOrAfterTheOverviewTabShows)
{
    open();
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ASSERT_TRUE(pages);
    const int overview = pages->indexOf(form->findChild<QWidget*>(QStringLiteral("TabSheetThumbs")));
    ASSERT_GE(overview, 1);
    for (const bool tabFirst : {false, true}) {
        SCOPED_TRACE(tabFirst ? "tab shown first" : "windows opened first");
        pages->setCurrentIndex(0);
        ImageWindowManager()->CloseAllImageWindows();
        QCoreApplication::processEvents();
        if (tabFirst)
            pages->setCurrentIndex(overview);
        trigger("tbLoadAllImages");
        pages->setCurrentIndex(overview);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->ImageWindowList().size(), 4u);
        for (TChildForm1* window : form->ImageWindowList()) {
            ASSERT_TRUE(window->Thumbnail && window->Thumbnail->PageNo->isVisible());
            const TThumbNail& thumb = *window->Thumbnail;
            QRect fitted;
            FitRectToAspect(QPoint(2, 16), thumb.PageNo->width() - 4, 140 - 20, 800, 600, fitted);
            EXPECT_EQ(fitted.size(), QSize(160, 120));  // the box is wide enough for its height
            EXPECT_EQ(thumb.PageView->geometry(), fitted);
            EXPECT_EQ(QSize(thumb.Picture->Width(), thumb.Picture->Height()), fitted.size());
        }
    }
}

// One image window's mode or every window's, with Esc and Edit > Reset setting every window to
// Nothing: the tools' own mode (WindowsMeasureMode) stays as it was.
TEST_F(ImageCommandsTest, ImageWindowsModeOfOneOrEveryWindowLeavesTheToolsMode)
{
    open();
    for (int number : {1, 2, 3})
        form->ShowImageWindow(image(number));
    ASSERT_TRUE(ImageWindowManager());
    const std::vector<TChildForm1*> windows = ImageWindowManager()->Windows();
    ASSERT_EQ(windows.size(), 3u);
    constexpr TMeasureMode R = TMeasureMode::SelectRectangle, N = TMeasureMode::Nothing;
    struct Case {
        const char* what;
        std::function<void()> run;
        std::vector<TMeasureMode> expected;
    };
    const Case cases[] = {
        {"index 1", [] { SetImageWindowsMode(1, 1); }, {R, N, R}},
        {"every window", [] { SetImageWindowsMode(-1, 1); }, {N, N, N}},
        {"an index past the last", [] { SetImageWindowsMode(3, 1); }, {R, R, R}},
        {"Esc", [this] { QTest::keyRelease(form.get(), Qt::Key_Escape); }, {N, N, N}},
        {"Edit > Reset", [this] { trigger("Zuruecksetzen1"); }, {N, N, N}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->SetWindowsMeasureMode(3);
        c.run();
        for (size_t i = 0; i < windows.size(); ++i)
            EXPECT_EQ(windows[i]->Mode(), c.expected[i]) << i;
        EXPECT_EQ(form->WindowsMeasureMode, 3);
    }
}

TEST_F(ImageCommandsTest, ToolBarsFitAllStepOverWindowsAndShowThePencilColour)
{
    open();
    for (int number : {1, 3})
        form->ShowImageWindow(image(number));
    ASSERT_EQ(form->ImageWindowList().size(), 2u);

    // Previous from image 1 with windows on 1 and 3 only: image 3.
    CurrentImage = image(1);
    release("tbPreviousImage", Qt::LeftButton);
    ASSERT_TRUE(CurrentImage);
    EXPECT_EQ(CurrentImage->ImageNumber, 3);
    // Another button: the last image, window or not.
    release("tbNextImage", Qt::RightButton);
    EXPECT_EQ(CurrentImage->ImageNumber, 4);
    EXPECT_FALSE(image(4)->Window);

    // The right button on Fit sizes every window like the active one.
    form->ShowImageWindow(image(2));
    ASSERT_EQ(form->ImageWindowList().size(), 3u);
    TChildForm1* active = ActiveImageWindow;
    ASSERT_TRUE(active);
    active->SetWindowSize(QSize(420, 330));
    release("tbZoomFit", Qt::RightButton);
    for (TChildForm1* window : form->ImageWindowList())
        EXPECT_EQ(window->WindowSize(), active->WindowSize()) << window->Image()->ImageNumber;

    // The pencil starts white; the panel shows what is set.
    auto* panel = form->findChild<QToolButton*>(QStringLiteral("PanelColor"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->toolTip(), QStringLiteral("R=255 G=255 B=255"));
    EXPECT_EQ(form->PaintColor(), 0x00FFFFFFu);
    EXPECT_EQ(PaintColor, TColor(0xFFFFFF)) << "the image windows' pencil";
    form->SetPaintColor(0x000000FF);
    EXPECT_EQ(panel->toolTip(), QStringLiteral("R=255 G=0 B=0"));
    EXPECT_EQ(form->PaintColor(), 0x000000FFu);
}

// Zoom, Rect, Pencil and Pipette switch the elastic cursor line off and the Line button comes up with
// it; its next click turns the line on again and shows it down.
TEST_F(ImageCommandsTest, ImageToolsTurnTheCursorLineOffAndItsButtonUp)
{
    open();
    form->ShowImageWindow(image(1));
    ASSERT_TRUE(ActiveImageWindow);
    auto* bar = form->findChild<QToolBar*>(QStringLiteral("ToolBar2"));
    ASSERT_TRUE(bar);
    auto click = [&](const char* name) {
        QAction* action = form->Command(QLatin1String(name));
        form->UpdateMenuState();
        QWidget* button = action ? bar->widgetForAction(action) : nullptr;
        ASSERT_TRUE(button && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    QAction* line = form->Command(QStringLiteral("tbCursorLine"));
    ASSERT_TRUE(line);
    for (const char* tool : {"tbMagnify", "tbSelectRect", "tbPencil", "tbPipette"}) {
        SCOPED_TRACE(tool);
        click("tbNormalMode");
        click("tbCursorLine");
        ASSERT_EQ(LayoutSettings.ShowCursorLine, 1);
        ASSERT_TRUE(line->isChecked());
        click(tool);
        EXPECT_TRUE(form->Command(QLatin1String(tool))->isChecked());
        EXPECT_EQ(LayoutSettings.ShowCursorLine, 0);
        EXPECT_FALSE(line->isChecked());
        click("tbCursorLine");
        EXPECT_EQ(LayoutSettings.ShowCursorLine, 1);
        EXPECT_TRUE(line->isChecked());
    }
}

TEST_F(ImageCommandsTest, FitLeftFitsTheActivePictureIntoItsOwnWindowRightFitsEveryWindowIntoThatSize)
{
    open();
    for (int number : {3, 2, 1})
        form->ShowImageWindow(image(number));
    ASSERT_EQ(form->ImageWindowList().size(), 3u);
    ASSERT_TRUE(QTest::qWaitFor([this] { return ActiveImageWindow && ActiveImageWindow->Image() == image(1); }, 2000));
    TChildForm1* active = ActiveImageWindow;
    TChildForm1* second = ImageWindowOf(image(2));
    TChildForm1* third = ImageWindowOf(image(3));
    ASSERT_TRUE(second && third);
    const TmcmImage& picture = *image(1)->Picture;

    // The active window zoomed in to 2:1 in a 500 x 400 frame; the others at sizes and scales of their own.
    active->SetWindowSize(QSize(500, 400));
    active->ZoomAtPoint(true, 2.0, 100, 100);
    ASSERT_EQ(active->WindowSize(), QSize(500, 400));
    second->SetWindowSize(QSize(300, 250));
    second->ZoomAtPoint(true, 1.0, 0, 0);
    const QSize secondSize = second->WindowSize();
    const QSize thirdSize = third->WindowSize();
    const double thirdScale = third->Scale();
    const QSize client = active->ClientSize();
    const ZoomRatio fitted = FitZoomRatio(client.width(), client.height(), picture.Width(), picture.Height());
    ASSERT_LT(fitted.Scale(), 2.0);

    // Left: only the active window, its whole picture in its own frame; pressed again, nothing moves.
    form->UpdateMenuState();
    ASSERT_TRUE(form->findChild<QToolButton*>(QStringLiteral("tbZoomFit"))->isEnabled());
    release("tbZoomFit", Qt::LeftButton);
    const QSize leftSize = active->WindowSize();
    EXPECT_EQ(active->Ratio(), fitted);
    EXPECT_DOUBLE_EQ(active->Scale(), fitted.Scale());
    EXPECT_LE(leftSize.width(), 500);
    EXPECT_LE(leftSize.height(), 400);
    EXPECT_TRUE(active->ClientSize().width() >= active->ControlSize().width() &&
                active->ClientSize().height() >= active->ControlSize().height());
    EXPECT_EQ(second->WindowSize(), secondSize);
    EXPECT_DOUBLE_EQ(second->Scale(), 1.0);
    EXPECT_EQ(third->WindowSize(), thirdSize);
    EXPECT_DOUBLE_EQ(third->Scale(), thirdScale);
    for (int press = 0; press < 4; ++press)
        release("tbZoomFit", Qt::LeftButton);
    EXPECT_EQ(active->WindowSize(), leftSize);
    EXPECT_DOUBLE_EQ(active->Scale(), fitted.Scale());

    // A right click is the button's own: the bar's help pop-up does not open over it and take the
    // release away.
    auto* fit = form->findChild<QToolButton*>(QStringLiteral("tbZoomFit"));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(3, 3), fit->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(fit, &menu);
    EXPECT_FALSE(QApplication::activePopupWidget());
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();

    // Right: every window takes the active window's frame and fits its picture into it, as often
    // as it is pressed.
    const ZoomRatio all = FitZoomRatio(active->ClientSize().width(), active->ClientSize().height(), picture.Width(),
                                       picture.Height());
    for (int press = 0; press < 4; ++press) {
        release("tbZoomFit", Qt::RightButton);
        for (TChildForm1* window : form->ImageWindowList()) {
            SCOPED_TRACE(testing::Message() << "press " << press << ", image " << window->Image()->ImageNumber);
            EXPECT_EQ(window->Ratio(), all);
            EXPECT_EQ(window->WindowSize(), active->WindowSize());
            EXPECT_EQ(window->ControlSize(), active->ControlSize());
        }
    }
    EXPECT_EQ(active->WindowSize(), leftSize);
}

TEST_F(ImageCommandsTest, ShiftF11WritesNumberedScreenShotsAndReportsAWriteError)
{
    open();
    form->CurrentFolder = folder.path();
    QTest::keyRelease(form.get(), Qt::Key_F11, Qt::ShiftModifier);
    QTest::keyRelease(form.get(), Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("ScreenShot_1.bmp"))));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("ScreenShot_2.bmp"))));
    EXPECT_EQ(form->ScreenShotCounter, 2);

    const int before = int(dialogs.shown.size());
    form->CurrentFolder = folder.file(QStringLiteral("missing/deeper"));
    form->HandleShortcutKey(Qt::Key_F12, 1);
    ASSERT_EQ(int(dialogs.shown.size()), before + 1);
    EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("Error "))) << dialogs.shown.last().toStdString();
    EXPECT_TRUE(dialogs.shown.last().contains(QStringLiteral("writing file")));
}

// F11 where the screen cannot be grabbed says so and puts no window's picture in its place, neither
// into a file nor on the clipboard.
TEST_F(ImageCommandsTest, F11WithoutAScreenToGrabSaysSoAndSavesNothing)
{
    open();
    form->GrabScreen = [](QImage*) { return false; };
    form->CurrentFolder = folder.path();
    QGuiApplication::clipboard()->clear();
    for (const int shift : {1, 0}) {
        SCOPED_TRACE(shift ? "to a file" : "to the clipboard");
        const int before = int(dialogs.shown.size());
        form->HandleShortcutKey(Qt::Key_F11, shift);
        ASSERT_EQ(int(dialogs.shown.size()), before + 1);
        EXPECT_EQ(dialogs.shown.last(), QStringLiteral("The screen cannot be captured."));
    }
    EXPECT_EQ(form->ScreenShotCounter, 0);
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*.bmp")}, QDir::Files).isEmpty());
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
}

TEST_F(ImageCommandsTest, DeleteAsksEachObjectAndAClosedBoxKeepsIt)
{
    open();
    const int objects = ProjectObjects.Count();
    ASSERT_GE(objects, 2);
    const QString first = ProjectObjects.Object(0)->Body;
    const QString second = ProjectObjects.Object(1)->Body;
    CurrentObject = ProjectObjects.Object(0);
    select({child(TreeNodeKind::Objects, 0), child(TreeNodeKind::Objects, 1)});
    // The last selected is asked first: Yes; the box of the other is closed without an answer.
    dialogs.Press(mrYes);
    trigger("PopupObjektEntfernen1");
    ASSERT_EQ(ProjectObjects.Count(), objects - 1);
    TBodyRecord* body = nullptr;
    EXPECT_GE(ProjectObjects.GetBody(first, body), 0);
    EXPECT_LT(ProjectObjects.GetBody(second, body), 0);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Delete object  \"") + first + QStringLiteral("\" ?")));
    EXPECT_TRUE(CurrentProject->Modified);
}

TEST_F(ImageCommandsTest, CopiedObjectsPasteUnderNumberedNamesAndSortsAreOrdinal)
{
    open();
    const QString name = ProjectObjects.Object(0)->Body;
    CurrentObject = ProjectObjects.Object(0);
    select({child(TreeNodeKind::Objects, 0)});
    trigger("PopupObjektKopieren1");
    trigger("PopupObjektEinfuegen1");
    trigger("PopupObjektEinfuegen1");
    TBodyRecord* body = nullptr;
    EXPECT_GE(ProjectObjects.GetBody(QStringLiteral("Copy of ") + name + QStringLiteral("1"), body), 0);
    EXPECT_GE(ProjectObjects.GetBody(QStringLiteral("Copy of ") + name + QStringLiteral("2"), body), 0);

    ProjectObjects.NewBody(QStringLiteral("object2"));
    ProjectObjects.NewBody(QStringLiteral("Object3"));
    trigger("PopupObjektSortieren1");
    QStringList names;
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        names << ProjectObjects.Object(i)->Body;
    EXPECT_LT(names.indexOf(QStringLiteral("Object3")), names.indexOf(QStringLiteral("object2"))) << names.join('|').toStdString();
    // The tree follows the list.
    EXPECT_EQ(model().data(child(TreeNodeKind::Objects, int(names.indexOf(QStringLiteral("object2"))))).toString(),
              QStringLiteral("object2"));

    // Visible toggles the active flag without marking the project modified.
    CurrentProject->Modified = false;
    select({child(TreeNodeKind::Objects, 0)});
    const bool active = ProjectObjects.Object(0)->BodyActive;
    trigger("PopupObjektAktiv1");
    EXPECT_NE(ProjectObjects.Object(0)->BodyActive, active);
    EXPECT_FALSE(CurrentProject->Modified);
}

TEST_F(ImageCommandsTest, AStereoModelFromThreeSelectedImagesTakesTheFirstTwoInTreeOrder)
{
    open();
    const int models = ProjectModels.Count();
    CurrentImage = image(2);
    // Selected from the last to the second: tree order still decides.
    select({child(TreeNodeKind::Images, 3), child(TreeNodeKind::Images, 2), child(TreeNodeKind::Images, 1)});
    trigger("PopupBildStereomodellbilden1");
    ASSERT_EQ(ProjectModels.Count(), models + 1);
    ASSERT_TRUE(CurrentModel);
    EXPECT_EQ(CurrentModel->LeftImage, image(2));
    EXPECT_EQ(CurrentModel->RightImage, image(3));
    EXPECT_TRUE(CurrentModel->ModelName.startsWith(QStringLiteral("Model")));

    // Exchange images swaps them.
    select({model().index(ProjectModels.IndexOfObject(CurrentModel), 0, model().GroupIndex(TreeNodeKind::Models))});
    trigger("PopupModellBildertauschen1");
    EXPECT_EQ(CurrentModel->LeftImage, image(3));
}

TEST_F(ImageCommandsTest, CameraPropertiesShowTheEditorOnceAndDoubleClicksOpenTheirPages)
{
    int editorShown = 0;
    RegisterDialog(QStringLiteral("TEditCameraForm"), [&editorShown](TMainServices&, QWidget* parent) -> QDialog* {
        auto* dialog = new PagedDialog(parent);
        QObject::connect(dialog, &QDialog::finished, dialog, [&editorShown] { ++editorShown; });
        return dialog;
    });
    PagedDialog* properties = nullptr;
    RegisterDialog(QStringLiteral("TImagePropertiesForm"), [&properties](TMainServices&, QWidget* parent) -> QDialog* {
        properties = new PagedDialog(parent);
        return properties;
    });
    open();
    ASSERT_GE(ProjectCameras.Count(), 1);
    CurrentProject->Modified = false;
    select({child(TreeNodeKind::Cameras, 0)});
    CurrentCamera = ProjectCameras.Object(0);
    QAction* parameters = form->Command(QStringLiteral("PopupKameraEigenschaften1"));
    form->UpdateMenuState();
    EXPECT_TRUE(parameters->isVisible());
    dialogs.Accept();
    trigger("PopupKameraEigenschaften1");
    EXPECT_EQ(editorShown, 1);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(ProjectCameras.Object(0)->Modified);
    EXPECT_TRUE(CurrentProject->Modified);

    // A double click on an image's "Image coordinates" opens its properties on page 3.
    TImageRecord* first = image(1);
    ASSERT_TRUE(first->ImagePoints);
    const QModelIndex imageNode = model().ImageIndex(first);
    QModelIndex coordinates;
    for (int row = 0; row < model().rowCount(imageNode); ++row)
        if (model().Kind(model().index(row, 0, imageNode)) == TreeNodeKind::ImageCoordinates)
            coordinates = model().index(row, 0, imageNode);
    ASSERT_TRUE(coordinates.isValid());
    CurrentImage = image(2);
    select({coordinates});
    form->ProjectTreeViewDblClick();
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->page(), 3);
    EXPECT_EQ(CurrentImage, first);
}

TEST_F(ImageCommandsTest, PopupsFollowTheNodeAndUnregisteredDialogsStayHidden)
{
    open();
    const std::pair<TreeNodeKind, const char*> popups[] = {{TreeNodeKind::Cameras, "PopupMenuCameraTree"},
                                                           {TreeNodeKind::Images, "PopupMenuImageTree"},
                                                           {TreeNodeKind::Objects, "PopupMenuObjectTree"},
                                                           {TreeNodeKind::Models, "PopupMenuModelTree"}};
    for (const auto& [group, name] : popups) {
        QMenu* popup = form->SelectTreePopupMenu(model().GroupIndex(group));
        ASSERT_TRUE(popup) << name;
        EXPECT_EQ(popup->objectName(), QLatin1String(name));
    }
    EXPECT_EQ(form->SelectTreePopupMenu(model().RootIndex())->objectName(), QStringLiteral("PopupMenuProjectTree"));
    EXPECT_EQ(form->SelectTreePopupMenu(model().index(0, 0, model().ImageIndex(image(2))))->objectName(),
              QStringLiteral("PopupMenuImageTree"));
    EXPECT_FALSE(form->SelectTreePopupMenu(QModelIndex()));

    form->UpdateMenuState();
    for (const char* hidden : {"PopupBildEigenschaften1", "MessenStereo1", "Bildverarbeitung1", "MessenBildmassstab1",
                               "InnereOrientierung1", "ObjektePolygone1"})
        EXPECT_FALSE(form->Command(QLatin1String(hidden))->isVisible()) << hidden;
    for (const char* shown : {"PopupLadenundBildfenster1", "PopupBildEntfernen1", "BearbeitenEinfuegen1"})
        EXPECT_TRUE(form->Command(QLatin1String(shown))->isVisible()) << shown;
}

TEST_F(ImageCommandsTest, FrameCommandsCheckTheirFramesAndToggles)
{
    for (const char* name : {"FrameInterior", "FrameImageScale", "FramePolygons", "FramePointCloud"})
        RegisterFrame(QLatin1String(name), [](TMainServices& host, QWidget* parent) { return new CountingFrame(host, parent); });
    open();
    form->ShowImageWindow(image(1));
    ASSERT_TRUE(QTest::qWaitFor([] { return CurrentImage && CurrentImage->Window; }, 2000));
    TCameraRecord* camera = CurrentImage->Camera;
    ASSERT_TRUE(camera);
    auto frame = [this](const char* name) { return static_cast<CountingFrame*>(form->Frame(QLatin1String(name))); };
    auto shown = [this](const char* name) { return !form->DockOf(form->Frame(QLatin1String(name)))->isHidden(); };

    // One fiducial mark: the message, and nothing begun.
    camera->Fiducials.clear();
    camera->FiducialCount = 1;
    form->InnereOrientierung1Click();
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("The selected camera has no fiducial marks")));
    EXPECT_EQ(CommandMode, 0);
    EXPECT_FALSE(shown("FrameInterior"));
    camera->FiducialCount = 4;
    form->InnereOrientierung1Click();
    EXPECT_TRUE(shown("FrameInterior"));
    EXPECT_EQ(CommandMode, 1);
    form->EndMenuCommand();

    // Image scale starts from the principal distance without its sign, and toggles.
    CurrentImage->Orientation.Interior.Ck = -50.0;
    form->MessenBildmassstab1Click();
    EXPECT_TRUE(shown("FrameImageScale"));
    EXPECT_DOUBLE_EQ(frame("FrameImageScale")->principalDistance, 50.0);
    form->MessenBildmassstab1Click();
    EXPECT_FALSE(shown("FrameImageScale"));

    // Polygons shows and hides; the point cloud is prepared again each time.
    CurrentObject = ProjectObjects.Object(0);
    form->ObjektePolygone1Click();
    EXPECT_TRUE(shown("FramePolygons"));
    EXPECT_EQ(CommandMode, 4);
    form->ObjektePolygone1Click();
    EXPECT_FALSE(shown("FramePolygons"));
    // Hidden by its item, the frame stops measuring and its command ends with it.
    EXPECT_EQ(frame("FramePolygons")->cleanups, 1);
    EXPECT_EQ(CommandMode, 0);
    EXPECT_EQ(form->StatusText(0), QStringLiteral("Normal mode"));
    form->RunTableCommand(QStringLiteral("MessenPunktwolke1"));
    form->RunTableCommand(QStringLiteral("MessenPunktwolke1"));
    EXPECT_TRUE(shown("FramePointCloud"));
    EXPECT_EQ(frame("FramePointCloud")->prepares, 2);
}

TEST_F(ImageCommandsTest, MeshingTheChosenObjectsPointsCountsItsTriangles)
{
    open();
    TBodyRecord* points = nullptr;
    const int row = ProjectObjects.GetBody(QStringLiteral("New points"), points);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(points->Points && points->Points->Count >= 3);
    CurrentObject = points;

    // Cancelled: nothing is meshed.
    dialogs.Reject();
    trigger("ObjekteTriangulation1");
    EXPECT_EQ(points->Triangles.TriangleCount, 0);

    dialogs.Then([row](QDialog& dialog) {
        auto* chooser = qobject_cast<TObjectItemsForm*>(&dialog);
        ASSERT_TRUE(chooser);
        EXPECT_TRUE(chooser->CheckBox1->isEnabled());
        EXPECT_FALSE(chooser->CheckBox3->isEnabled()) << "polygons are not meshed here";
        chooser->ListBox1->setCurrentRow(row);
        chooser->CheckBox1->setChecked(true);
        chooser->BitBtn1->click();
    });
    CurrentProject->Modified = false;
    trigger("ObjekteTriangulation1");
    ASSERT_GT(points->Triangles.TriangleCount, 0);
    EXPECT_EQ(dialogs.shown.last(), QString::number(points->Triangles.TriangleCount) + QStringLiteral(" triangles created"));
    EXPECT_EQ(CurrentObject, points);
    EXPECT_TRUE(CurrentProject->Modified);
}

// The tree popup's "Open image file" offers the image formats of Images > Load image, the first one
// chosen, so a file that is no picture is not offered by default; a cancel keeps the image's file.
TEST_F(ImageCommandsTest, OpenImageFileOffersTheImageFormatsOfLoadImage)
{
    open();
    QStringList loadFilters;
    dialogs.Then([&loadFilters](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        loadFilters = files.nameFilters();
        files.reject();
    });
    trigger("Bildladen1");
    ASSERT_GT(loadFilters.size(), 1);

    TImageRecord* first = image(1);
    const QString file = first->ImageFile;
    CurrentImage = first;
    select({model().ImageIndex(first)});
    QStringList treeFilters;
    QString chosen;
    dialogs.Then([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        treeFilters = files.nameFilters();
        chosen = files.selectedNameFilter();
        files.reject();
    });
    trigger("PopupBilddateiOeffnen1");
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(treeFilters, loadFilters);
    EXPECT_EQ(chosen, loadFilters.first());
    EXPECT_EQ(first->ImageFile, file);
}

TEST_F(ImageCommandsTest, NewEntriesBitmapsSaveAllAndDeletedCoordinates)
{
    open();
    // New on each branch: the first free counter name.
    const int images = ProjectImages.Count(), objects = ProjectObjects.Count(), models = ProjectModels.Count();
    select({model().GroupIndex(TreeNodeKind::Images)});
    trigger("PopupNeuesBild1");
    ASSERT_EQ(ProjectImages.Count(), images + 1);
    EXPECT_TRUE(CurrentImage && CurrentImage->ImageFile.startsWith(QStringLiteral("Image")));
    select({model().GroupIndex(TreeNodeKind::Objects)});
    trigger("PopupNeuesObjekt1");
    ASSERT_EQ(ProjectObjects.Count(), objects + 1);
    EXPECT_EQ(CurrentObject->Body, QStringLiteral("Object1"));
    select({model().GroupIndex(TreeNodeKind::Models)});
    trigger("PopupNeuesModell1");
    ASSERT_EQ(ProjectModels.Count(), models + 1);
    EXPECT_EQ(CurrentModel->ModelName, QStringLiteral("Model1"));

    // Create bitmap takes the camera's size; Remove bitmap asks to save the new picture first.
    TImageRecord* first = image(1);
    ASSERT_FALSE(first->Picture);
    ASSERT_TRUE(first->Camera && first->Camera->Interior.Sx > 0);
    CurrentImage = first;
    select({model().ImageIndex(first)});
    trigger("PopupBitmapErzeugen1");
    ASSERT_TRUE(first->Picture);
    EXPECT_EQ(first->Picture->Width(), first->Camera->Interior.Sx);
    EXPECT_TRUE(first->Picture->Modified());
    dialogs.Press(mrNo);
    trigger("PopupBitmapEntfernen1");
    EXPECT_FALSE(first->Picture);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("Save new or modified images?"));

    // Save all images writes prefix + name + suffix; the demo is a sample, whose folder keeps its own
    // pictures: the file goes into the documents folder.
    trigger("PopupBitmapLaden1");
    ASSERT_TRUE(first->Picture);
    first->Picture->SetModified(true);
    const QString folderOfImage = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    answerSaveAllImages(dialogs, QStringLiteral("a"), QStringLiteral("b"));
    trigger("AlleBilderspeichern1");
    EXPECT_EQ(first->ImageFile, folderOfImage + QStringLiteral("/ademo1b.png"));
    EXPECT_TRUE(QFileInfo::exists(first->ImageFile));
    EXPECT_FALSE(first->Picture->Modified());

    // Delete coordinates over images 1 to 3: All at the first question empties the other two too.
    dialogs.Then([](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser);
        for (int row = 0; row < 3; ++row)
            chooser->ListBox1->item(row)->setSelected(true);
        chooser->BitBtn1->click();
    });
    dialogs.Press(mrAll);
    const int before = int(dialogs.shown.size());
    trigger("BilderBildkoordinatenLoeschen1");
    EXPECT_EQ(int(dialogs.shown.size()), before + 2) << "the chooser and one question";
    for (int number : {1, 2, 3})
        EXPECT_TRUE(!image(number)->ImagePoints || image(number)->ImagePoints->Count == 0) << number;
    ASSERT_TRUE(image(4)->ImagePoints);
    EXPECT_GT(image(4)->ImagePoints->Count, 0);
}

// Save image and the properties' Rename write the image's bitmap; a pencil drawing made in the window
// stays the window's, marked unsaved, and closing the window asks about it.
TEST_F(ImageCommandsTest, SaveImageAndRenameWriteTheBitmapAndLeaveTheWindowsDrawingAsked)
{
    RegisterImageDialogs();
    open();
    TempFolder elsewhere;
    TImageRecord* first = image(1);
    CurrentImage = first;
    struct Case {
        const char* what;
        std::function<void(const QString&)> save;
    };
    const Case cases[] = {
        {"Save image",
         [this](const QString& file) {
             dialogs.Choose(file);
             trigger("Bildspeichern1");
         }},
        {"Rename in the properties",
         [this](const QString& file) {
             dialogs.Then([&file](QDialog& dialog) {
                 auto* properties = qobject_cast<TImagePropertiesForm*>(&dialog);
                 ASSERT_TRUE(properties);
                 properties->EditFileName->setText(QFileInfo(file).fileName());
                 properties->Button7->click();
                 dialog.done(QDialog::Rejected);
             });
             dialogs.Press(mrYes).Choose(file);
             trigger("BildEigenschaften1");
         }},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->ShowImageWindow(first);
        auto* window = dynamic_cast<TChildForm1*>(first->Window);
        ASSERT_TRUE(window);
        ASSERT_TRUE(first->Picture);
        first->Picture->SetModified(true);
        TmcmImage* drawing = window->BitmapForDrawing();
        ASSERT_TRUE(drawing);
        const std::uint32_t mask = drawing->BytesPerPixel() == 1 ? 0xFFu : 0xFFFFFFu;
        const std::uint32_t before = first->Picture->Pixel(3, 3) & mask;
        drawing->SetPixel(3, 3, before > 127 ? 0u : 0xFFFFFFu);
        drawing->SetModified(true);
        ASSERT_NE(drawing->Pixel(3, 3) & mask, before);
        const QString file = elsewhere.file(QStringLiteral("saved%1.png").arg(++k));
        c.save(file);
        EXPECT_EQ(dialogs.pending(), 0);
        TmcmImage saved;
        ASSERT_EQ(saved.LoadFromFile(file), 0);
        EXPECT_EQ(saved.Pixel(3, 3) & mask, before);
        // The bitmap was written: its mark goes; the drawing was not: its mark stays.
        EXPECT_FALSE(first->Picture->Modified());
        EXPECT_TRUE(PictureEditedInWindow(*first));
        dialogs.shown.clear();
        dialogs.Press(mrNo);
        window->parentWidget()->close();
        EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Transfer window image to bitmap?")});
        ASSERT_TRUE(QTest::qWaitFor([first] { return first->Window == nullptr; }, 2000));
    }
}

// Save all images writes the bitmaps marked modified; a drawing that lives only in an image's window
// is not written and stays unsaved.
TEST_F(ImageCommandsTest, SaveAllImagesWritesModifiedBitmapsAndSkipsADrawingOnlyInItsWindow)
{
    open();
    TImageRecord* onlyDrawn = image(1);
    TImageRecord* both = image(2);
    std::uint32_t under = 0;
    for (TImageRecord* each : {onlyDrawn, both}) {
        form->ShowImageWindow(each);
        auto* window = dynamic_cast<TChildForm1*>(each->Window);
        ASSERT_TRUE(window);
        TmcmImage* drawing = window->BitmapForDrawing();
        ASSERT_TRUE(drawing);
        under = each->Picture->Pixel(3, 3) & 0xFF;
        drawing->SetPixel(3, 3, under > 127 ? 0u : 0xFFFFFFu);
        drawing->SetModified(true);
    }
    both->Picture->SetModified(true);
    ASSERT_FALSE(onlyDrawn->Picture->Modified());
    const QString firstName = onlyDrawn->ImageFile, secondName = both->ImageFile;
    answerSaveAllImages(dialogs, QStringLiteral("a"), QStringLiteral("b"));
    trigger("AlleBilderspeichern1");
    EXPECT_EQ(onlyDrawn->ImageFile, firstName);
    EXPECT_TRUE(PictureEditedInWindow(*onlyDrawn));
    ASSERT_NE(both->ImageFile, secondName);
    TmcmImage saved;
    ASSERT_EQ(saved.LoadFromFile(both->ImageFile), 0);
    EXPECT_EQ(saved.Pixel(3, 3) & 0xFF, under) << "the bitmap, not the window's drawing";
    EXPECT_FALSE(both->Picture->Modified());
    EXPECT_TRUE(PictureEditedInWindow(*both));
}

// Remove bitmap closes the image's window without that window's own question: a drawing that lives
// only in the window is asked about first, and Yes writes it.
TEST_F(ImageCommandsTest, RemoveBitmapAsksAboutADrawingOnlyInTheWindowAndYesWritesIt)
{
    RegisterImageDialogs();
    open();
    TempFolder elsewhere;
    TImageRecord* first = image(1);
    CurrentImage = first;
    form->ShowImageWindow(first);
    auto* window = dynamic_cast<TChildForm1*>(first->Window);
    ASSERT_TRUE(window);
    TmcmImage* drawing = window->BitmapForDrawing();
    ASSERT_TRUE(drawing);
    const std::uint32_t under = first->Picture->Pixel(3, 3) & 0xFF;
    drawing->SetPixel(3, 3, under > 127 ? 0u : 0xFFFFFFu);
    drawing->SetModified(true);
    ASSERT_FALSE(first->Picture->Modified());

    const QString file = elsewhere.file(QStringLiteral("removed.png"));
    dialogs.shown.clear();
    dialogs.Press(mrYes).Choose(file);
    select({model().ImageIndex(first)});
    trigger("PopupBitmapEntfernen1");
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown.first(), QStringLiteral("Save new or modified images?"));
    EXPECT_FALSE(first->Picture);
    TmcmImage saved;
    ASSERT_EQ(saved.LoadFromFile(file), 0);
    EXPECT_NE(saved.Pixel(3, 3) & 0xFF, under) << "the drawing is in the file";
}

// Remove bitmap and Close, when the colour bitmap was changed and a drawing lives on a channel view,
// save both: the colour bitmap keeps its colours in one file, the channel's grey drawing goes to another.
TEST_F(ImageCommandsTest, RemoveBitmapAndCloseSaveAChangedColourBitmapBesideAChannelDrawing)
{
    RegisterImageDialogs();
    open();
    TempFolder elsewhere;
    const struct {
        const char* name;
        const char* command;
        int image;
    } roads[] = {{"Remove bitmap", "PopupBitmapEntfernen1", 1}, {"Close project", "Projektschliessen1", 2}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        TImageRecord* record = image(road.image);
        ASSERT_TRUE(record);
        CurrentImage = record;
        record->Picture = MakeColourPicture(80, 60);
        record->Picture->SetPixel(3, 3, 0x123456);
        record->Picture->SetModified(true);
        form->ShowImageWindow(record);
        auto* window = dynamic_cast<TChildForm1*>(record->Window);
        ASSERT_TRUE(window);
        window->ShowColorChannel(4);
        TmcmImage* drawing = window->BitmapForDrawing();
        ASSERT_TRUE(drawing && drawing->ImageFormat() == IF_GREY8);
        drawing->SetPixel(5, 5, 0xFFFFFF);
        drawing->SetModified(true);

        const QString colourFile = elsewhere.file(QStringLiteral("colour%1.png").arg(road.image));
        const QString channelFile = elsewhere.file(QStringLiteral("channel%1.png").arg(road.image));
        const bool closing = road.image == 2;
        dialogs.shown.clear();
        QStringList expected;
        if (closing) {
            CurrentProject->Modified = true;
            dialogs.Press(mrNo);
            expected << QStringLiteral("Save modified project?");
        } else
            select({model().ImageIndex(record)});
        expected << QStringLiteral("Save new or modified images?") << QStringLiteral("Save image")
                 << QStringLiteral("Save image");
        dialogs.Press(mrYes).Choose(colourFile).Choose(channelFile);
        trigger(road.command);
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(dialogs.shown, expected);
        TmcmImage colour, channel;
        ASSERT_EQ(colour.LoadFromFile(colourFile), 0);
        EXPECT_EQ(colour.ImageFormat(), IF_RGB24);
        EXPECT_EQ(colour.Pixel(3, 3) & 0xFFFFFF, 0x123456u) << "the changed colour bitmap";
        ASSERT_EQ(channel.LoadFromFile(channelFile), 0);
        EXPECT_EQ(channel.ImageFormat(), IF_GREY8);
        EXPECT_EQ(channel.Pixel(5, 5) & 0xFF, 0xFFu) << "the channel's drawing";
    }
    EXPECT_FALSE(CurrentProject);
}

// Duplicated and pasted images count as added images: New names its image after them, as it does
// after any other image the project took.
TEST_F(ImageCommandsTest, DuplicateAndPasteAdvanceTheNewImageName)
{
    open();
    // The counter of New names: "Image" + n.
    const auto newImage = [this] {
        select({model().GroupIndex(TreeNodeKind::Images)});
        trigger("PopupNeuesBild1");
        const QString file = CurrentImage ? CurrentImage->ImageFile : QString();
        return file.startsWith(QStringLiteral("Image")) ? file.mid(5).toInt() : -1;
    };
    const int first = newImage();
    ASSERT_GT(first, 0);
    // New counts twice (its name, its adding), the duplicate once: one name is passed over.
    select({model().ImageIndex(CurrentImage)});
    trigger("PopupBildDuplizieren1");
    ASSERT_EQ(ProjectImages.Count(), 6);
    EXPECT_EQ(newImage(), first + 3);
    select({model().ImageIndex(CurrentImage)});
    trigger("PopupBildKopieren1");
    trigger("PopupBildEinfuegen1");
    ASSERT_EQ(ProjectImages.Count(), 8);
    EXPECT_EQ(newImage(), first + 6);
}

// Paste names the picture "New image" + the counter, without a blank, even when a file of that name
// lies in the project folder (saving the picture proposes a free name there); only another image of
// the project holding that file name moves the counter on.
TEST_F(ImageCommandsTest, PasteNamesNewImageAndCounterPastAFileInTheFolder)
{
    open();
    const int counter = form->NewImageCounter();
    const QString first = QStringLiteral("New image") + QString::number(counter);
    QFile lying(QDir(CurrentProject->Directory).filePath(first + QStringLiteral(".bmp")));
    ASSERT_TRUE(lying.open(QIODevice::WriteOnly));
    lying.write("BM");
    lying.close();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QApplication::clipboard()->setImage(picture);
    form->ShowImageWindow(image(1));  // Paste is offered with an image window
    trigger("BearbeitenEinfuegen1");
    ASSERT_EQ(ProjectImages.Count(), 5);
    EXPECT_EQ(ProjectImages.Object(4)->ImageFile, first);
    trigger("BearbeitenEinfuegen1");
    ASSERT_EQ(ProjectImages.Count(), 6);
    const QString second = ProjectImages.Object(5)->ImageFile;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^New image\\d+$")).match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(second.toCaseFolded(), first.toCaseFolded());
}

// The image choosers of the main window are the one chooser kept for the run: "Sort" stays as the
// user left it from one use to the next, the exports' "Active objects only" box does not follow
// into the other choosers, and closing the project empties the chooser of its names.
TEST_F(ImageCommandsTest, ImageChoosersKeepSortAndForgetTheClosedProject)
{
    open();
    struct Seen {
        TListSelectForm* chooser = nullptr;
        bool sorted = false;
        bool activeOnlyOffered = false;
    };
    const auto look = [](Seen& seen, bool switchSort) {
        return [&seen, switchSort](QDialog& dialog) {
            seen.chooser = qobject_cast<TListSelectForm*>(&dialog);
            ASSERT_TRUE(seen.chooser) << dialog.windowTitle().toStdString();
            seen.sorted = seen.chooser->Sortieren1->isChecked() && seen.chooser->ListBox1->isSortingEnabled();
            seen.activeOnlyOffered = seen.chooser->CheckBox1->isVisible();
            if (switchSort)
                seen.chooser->Sortieren1->trigger();
            dialog.done(mrCancel);
        };
    };
    Seen exported, deleted, again;
    dialogs.Then(look(exported, true));
    trigger("ExportBildkoordinaten1");
    dialogs.Then(look(deleted, false));
    trigger("BilderBildkoordinatenLoeschen1");
    dialogs.Then(look(again, true));
    trigger("ExportBildkoordinaten1");
    dialogs.Then(look(again, false));
    trigger("ExportBildkoordinaten1");
    ASSERT_EQ(dialogs.pending(), 0);

    EXPECT_FALSE(exported.sorted);
    EXPECT_TRUE(exported.activeOnlyOffered);
    EXPECT_EQ(deleted.chooser, exported.chooser) << "one chooser for the run";
    EXPECT_TRUE(deleted.sorted) << "Sort switched on in the export stays on";
    EXPECT_FALSE(deleted.activeOnlyOffered) << "the box would change nothing here";
    EXPECT_FALSE(again.sorted) << "switched off again, it stays off";

    ASSERT_GT(ListSelectForm().ListBox1->count(), 0);
    dialogs.Press(mrNo).Press(mrNo);
    trigger("Projektschliessen1");
    EXPECT_FALSE(CurrentProject && CurrentProject->FileName == demo);
    EXPECT_EQ(ListSelectForm().ListBox1->count(), 0) << "no image names of the closed project";
    EXPECT_TRUE(ListSelectForm().SelectedItems.isEmpty());
    EXPECT_EQ(ListSelectForm().SourceItems, nullptr);
}

// Past the memory limit Load image switches the setting to "None": that and later images come without
// bitmaps, until the user sets Options > Window back; the next Load image then loads its bitmap.
TEST_F(ImageCommandsTest, LoadingPastTheMemoryLimitSwitchesToNoneUntilOptionsSetItBack)
{
    RegisterEditorDialogs();
    open();
    ApplicationSettings.LoadWindows = 0;
    // A sparse file larger than the limit: its size counts, its pixels are never read.
    const QString big = folder.file(QStringLiteral("huge.png"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(ImageLoadMemoryLimit) + 1));
    }
    const QString small = folder.file(QStringLiteral("small.png"));
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("demo1.png")), small));

    dialogs.Choose(big);
    trigger("Bildladen1");
    ASSERT_EQ(ProjectImages.Count(), 5);
    EXPECT_FALSE(ProjectImages.Object(4)->Picture);
    EXPECT_EQ(ApplicationSettings.LoadWindows, 2);

    // Later images come without bitmaps too.
    dialogs.Choose(small);
    trigger("Bildladen1");
    ASSERT_EQ(ProjectImages.Count(), 6);
    EXPECT_FALSE(ProjectImages.Object(5)->Picture);
    EXPECT_EQ(CurrentImage, ProjectImages.Object(5));

    // Options > Window "All", OK: the next Load image loads the bitmap and opens its window.
    dialogs.Then([](QDialog& dialog) {
        QRadioButton* all = nullptr;
        for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
            if (button->text() == QStringLiteral("All"))
                all = button;
        ASSERT_TRUE(all);
        all->setChecked(true);
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OkButton"));
        ASSERT_TRUE(ok);
        ok->click();
    });
    trigger("Einstellungen1");
    EXPECT_EQ(ApplicationSettings.LoadWindows, 1);
    dialogs.Choose(small);
    trigger("Bildladen1");
    ASSERT_EQ(ProjectImages.Count(), 7);
    EXPECT_TRUE(ProjectImages.Object(6)->Picture);
    EXPECT_TRUE(ProjectImages.Object(6)->Window);
}

// Images > Browser opens on the main window's folder: a browse into another folder that ends with
// Load or Window makes that folder the one where the next Browser (and Load image) opens; Close
// keeps the folder it had.
TEST_F(ImageCommandsTest, BrowserOpensWhereTheLastBrowseThatLoadedEnded)
{
    RegisterCameraDialogs();
    open();
    const QString start = QDir(form->FileDialogFolder()).absolutePath();
    ASSERT_EQ(start, QDir(folder.path()).absolutePath());
    ASSERT_EQ(QDir::current().absolutePath(), start);

    enum class End { Load, Window, Close };
    QStringList opened;
    const auto browseInto = [&](const QString& into, End end) {
        dialogs.Then([&opened, into, end](QDialog& dialog) {
            auto& browser = dynamic_cast<TBrowserForm&>(dialog);
            opened << browser.Folder;
            browser.SetFolder(into);
            EXPECT_WITHIN(10000, browser.Thumbnails()->rowCount() > 0 && !browser.Thumbnails()->Running());
            browser.SelectThumbnails({0});
            if (end == End::Load)
                browser.ButtonLoadClick();
            else if (end == End::Window)
                browser.ButtonLoadWindowClick();
            else
                browser.BitBtn2->click();
        });
        trigger("Browser1");
    };
    const struct {
        const char* name;
        End end;
        bool moves;
    } cases[] = {{"load", End::Load, true}, {"window", End::Window, true}, {"close", End::Close, false}};
    QString expected = start;
    int images = ProjectImages.Count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString into = QDir(folder.file(QString::fromLatin1(c.name))).absolutePath();
        ASSERT_TRUE(QDir().mkpath(into));
        ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("demo1.png")), QDir(into).filePath(QStringLiteral("b.png"))));
        opened.clear();
        browseInto(into, c.end);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(QDir(opened[0]).absolutePath(), expected);
        images += c.moves ? 1 : 0;
        ASSERT_EQ(ProjectImages.Count(), images);
        if (c.moves)
            expected = into;
        EXPECT_EQ(QDir(form->FileDialogFolder()).absolutePath(), expected);
        // The next Browser opens there.
        opened.clear();
        browseInto(expected, End::Close);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(QDir(opened[0]).absolutePath(), expected);
    }
    EXPECT_EQ(dialogs.pending(), 0);
}

// Ctrl and the wheel over the main window go to the active image window's own wheel handling: the
// floating mark takes the turn while it runs; otherwise exactly Ctrl zooms, and Ctrl+Shift beside
// the picture does not.
TEST_F(ImageCommandsTest, CtrlWheelOverTheMainWindowGoesToTheImageWindowsOwnHandling)
{
    open();
    form->ShowImageWindow(image(1));
    ASSERT_TRUE(QTest::qWaitFor([] { return ActiveImageWindow != nullptr; }, 2000));
    TChildForm1* window = ActiveImageWindow;
    auto* tree = form->findChild<QTreeView*>();
    ASSERT_TRUE(tree);
    const QPoint over = tree->mapTo(form.get(), tree->rect().center());
    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(over), QPointF(form->mapToGlobal(over)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.get(), &event);
    };
    const double scale = window->Scale();
    std::vector<int> mark;
    SetFloatingMarkWheel([&mark](int delta) {
        mark.push_back(delta);
        return true;
    });
    wheel(Qt::ControlModifier);
    SetFloatingMarkWheel({});
    EXPECT_EQ(mark, std::vector<int>{120});
    EXPECT_DOUBLE_EQ(window->Scale(), scale);
    wheel(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(window->Scale(), scale);
    wheel(Qt::ControlModifier);
    EXPECT_GT(window->Scale(), scale);
}

TEST_F(ImageCommandsTest, CopyInTheRectangleModeTakesTheBandInPicturePixels)
{
    open();
    form->ShowImageWindow(image(1));
    ASSERT_TRUE(QTest::qWaitFor([] { return ActiveImageWindow != nullptr; }, 2000));
    TChildForm1* window = ActiveImageWindow;
    window->SizeImageWindow(true, 0, 0, 0.5);
    ASSERT_DOUBLE_EQ(window->Scale(), 0.5);
    form->SetWindowsMeasureMode(3);
    // 100 x 50 window pixels at zoom 0.5.
    window->Mouse().Band.setCoords(20, 30, 120, 80);
    QApplication::clipboard()->clear();
    trigger("BearbeitenKopieren1");
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(200, 100));

    // An empty band takes the whole picture; another mode copies nothing.
    window->Mouse().Band.setCoords(0, 0, 0, 0);
    trigger("BearbeitenKopieren1");
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(800, 600));
    QApplication::clipboard()->clear();
    form->SetWindowsMeasureMode(11);
    form->BearbeitenKopieren1Click();
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());
}

// Copy takes the image's bitmap, not what the window shows of it (here its red channel).
TEST_F(ImageCommandsTest, CopyTakesTheImagesColourBitmapWhileTheWindowShowsAChannel)
{
    open();
    TImageRecord* first = image(1);
    first->Picture = MakeColourPicture(80, 60);
    form->ShowImageWindow(first);
    ASSERT_TRUE(QTest::qWaitFor([] { return ActiveImageWindow != nullptr; }, 2000));
    TChildForm1* window = ActiveImageWindow;
    ASSERT_EQ(window->Image(), first);
    window->ShowColorChannel(4);
    ASSERT_TRUE(window->OwnsBitmap());
    ASSERT_NE(window->DisplayedBitmap()->Image().pixel(10, 20), first->Picture->Image().pixel(10, 20));
    form->SetWindowsMeasureMode(1);
    QApplication::clipboard()->clear();
    trigger("BearbeitenKopieren1");
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(80, 60));
    EXPECT_EQ(copied.pixel(10, 20), first->Picture->Image().pixel(10, 20));
}

// A pencil stroke in the window's normal view is on the image's bitmap: the bitmap is marked modified,
// Copy and Save image take the stroke and closing the window has nothing to transfer. A stroke on a
// colour channel stays in the window: the bitmap is unchanged and closing asks about the stroke.
TEST_F(ImageCommandsTest, APencilStrokeIsOnTheBitmapUnlessTheWindowShowsAChannel)
{
    RegisterImageDialogs();
    open();
    TempFolder elsewhere;
    const struct {
        const char* name;
        int channel;  // 0: the normal view
        bool inBitmap;
    } cases[] = {{"normal view", 0, true}, {"red channel", 4, false}};
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TImageRecord* first = image(1);
        CurrentImage = first;
        first->Picture = MakeColourPicture(80, 60);
        ASSERT_FALSE(first->Picture->Modified());
        form->ShowImageWindow(first);
        auto* window = dynamic_cast<TChildForm1*>(first->Window);
        ASSERT_TRUE(window);
        if (c.channel)
            window->ShowColorChannel(c.channel);
        ASSERT_EQ(window->OwnsBitmap(), c.channel != 0);
        const QPoint pixel(5, 5);
        const std::uint32_t before = first->Picture->Pixel(pixel.x(), pixel.y()) & 0xFFFFFF;
        LayoutSettings.PencilWidth = 1;
        SetPaintColor(0xFFFFFF);
        window->SetMeasuringMode(TMeasureMode::ImagePencil);
        TImageMouse& mouse = window->Mouse();
        const QPoint at = pixel * window->Scale();
        mouse.MouseMove(Qt::NoButton, Qt::NoModifier, at);
        mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, at);
        mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_EQ(window->DisplayedBitmap()->Pixel(pixel.x(), pixel.y()) & 0xFF, 0xFFu) << "the stroke is shown";
        const std::uint32_t expected = c.inBitmap ? 0xFFFFFFu : before;
        EXPECT_EQ(first->Picture->Pixel(pixel.x(), pixel.y()) & 0xFFFFFF, expected);
        EXPECT_EQ(first->Picture->Modified(), c.inBitmap);
        EXPECT_TRUE(window->windowTitle().contains(QLatin1Char('*'))) << window->windowTitle().toStdString();

        form->SetWindowsMeasureMode(1);
        QApplication::clipboard()->clear();
        trigger("BearbeitenKopieren1");
        EXPECT_EQ(QApplication::clipboard()->image().pixel(pixel), first->Picture->Image().pixel(pixel));

        const QString file = elsewhere.file(QStringLiteral("stroke%1.png").arg(++k));
        dialogs.Choose(file);
        trigger("Bildspeichern1");
        EXPECT_EQ(dialogs.pending(), 0);
        TmcmImage saved;
        ASSERT_EQ(saved.LoadFromFile(file), 0);
        EXPECT_EQ(saved.Pixel(pixel.x(), pixel.y()) & 0xFFFFFF, expected);

        dialogs.shown.clear();
        if (!c.inBitmap)
            dialogs.Press(mrNo);
        window->parentWidget()->close();
        EXPECT_EQ(dialogs.shown, c.inBitmap ? QStringList{} : QStringList{QStringLiteral("Transfer window image to bitmap?")});
        EXPECT_EQ(dialogs.pending(), 0);
        ASSERT_TRUE(QTest::qWaitFor([first] { return first->Window == nullptr; }, 2000));
    }
}

}  // namespace

TEST_F(ImageCommandsTest, DeleteIsOfferedOnlyOnNodesItRemoves)
{
    open();
    CurrentCamera = ProjectCameras.Object(0);
    ASSERT_TRUE(CurrentCamera && CurrentObject && CurrentImage);
    QTreeView& view = form->ProjectTree().View();
    struct Case {
        TreeNodeKind group;
        const char* popup;
        const char* item;
    } cases[] = {
        {TreeNodeKind::Cameras, "PopupMenuCameraTree", "PopupKameraLoeschen1"},
        {TreeNodeKind::Images, "PopupMenuImageTree", "PopupBildEntfernen1"},
        {TreeNodeKind::Objects, "PopupMenuObjectTree", "PopupObjektEntfernen1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* del = form->Command(QLatin1String(c.item));
        ASSERT_TRUE(del);
        for (const bool onGroup : {true, false}) {
            const QModelIndex group = model().GroupIndex(c.group);
            const QModelIndex node = onGroup ? group : model().index(0, 0, group);
            view.expand(group);
            view.scrollTo(node);
            QMenu* popup = form->ProjectTreeViewContextPopup(view.visualRect(node).center(), false);
            ASSERT_TRUE(popup);
            EXPECT_EQ(popup->objectName(), QLatin1String(c.popup));
            // The group node has nothing Delete could remove; its first entry has.
            EXPECT_EQ(del->isEnabled(), !onGroup) << (onGroup ? "group" : "entry");
        }
    }
    // The records are untouched: only the offer changed.
    EXPECT_EQ(ProjectImages.Count(), 4);
    EXPECT_EQ(ProjectCameras.Count(), 1);
}

// The tree's Delete asks for each image, object and bitmap; Return answers No, as at every other
// deletion, and keeps what it names.
TEST_F(ImageCommandsTest, ReturnAtEachDeletionOfTheTreeKeepsWhatItNames)
{
    open();
    TImageRecord* second = image(2);
    ASSERT_TRUE(second);
    second->Picture = CreateImage(IF_GREY8, 40, 30, 0x808080);
    form->UpdateProjectTree();
    const QString object = ProjectObjects.Object(0)->Body;
    CurrentObject = ProjectObjects.Object(0);

    struct Case {
        QModelIndex node;
        QString question;
    };
    const QModelIndex secondNode = model().ImageIndex(second);
    ASSERT_TRUE(secondNode.isValid());
    const Case cases[] = {
        {secondNode, QStringLiteral("Delete image  \"2\" with all data?")},
        {child(TreeNodeKind::Objects, 0), QStringLiteral("Delete object  \"") + object + QStringLiteral("\" ?")},
        {model().index(0, 0, secondNode), QStringLiteral("Delete bitmap of image \"2\" ?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        dialogs.shown.clear();
        select({c.node});
        dialogs.Key(Qt::Key_Return);
        trigger("PopupBildEntfernen1");
        EXPECT_EQ(dialogs.shown, QStringList{c.question});
        EXPECT_EQ(ProjectImages.Count(), 4);
        TBodyRecord* body = nullptr;
        EXPECT_GE(ProjectObjects.GetBody(object, body), 0);
        EXPECT_TRUE(second->Picture && !second->Picture->IsEmpty());
    }
}

// Create thumb images: a "$$_" file already beside the picture is only taken over, an inactive image is
// left out, a new thumbnail goes into the project's folder under a name of its image alone (never into
// the folder a picture lies in), is taken over at the next run, and one that cannot be written is
// neither named nor counted.
TEST_F(ImageCommandsTest, ThumbImagesTakeOverMadeAndUnwritableOnesAsTheyAre)
{
    open();
    const auto besideOf = [](const TImageRecord* picture) {
        const QFileInfo file(picture->ImageFile);
        return QDir(file.absolutePath()).filePath(QStringLiteral("$$_") + file.fileName());
    };
    const auto ownOf = [](const TImageRecord* picture) {
        return QDir(ReportFolder).filePath(OwnSideFileName(*picture, QStringLiteral(".png")));
    };
    // Image 3's picture lies in a folder of its own, outside the project's.
    TempFolder elsewhere;
    const QString moved = elsewhere.file(QStringLiteral("demo3.png"));
    ASSERT_TRUE(QFile::copy(image(3)->ImageFile, moved));
    image(3)->ImageFile = moved;
    ASSERT_FALSE(ReportFolder.isEmpty());
    struct Case {
        int number;
        const char* what;
        bool beside;   // named by the file beside the picture
        bool own;      // named by, and written under, its own name in the project's folder
    };
    const Case cases[] = {
        {1, "already there", true, false},
        {2, "inactive", false, false},
        {3, "made", false, true},
        {4, "unwritable", false, false},
    };
    {
        QFile there(besideOf(image(1)));
        ASSERT_TRUE(there.open(QIODevice::WriteOnly));
        there.write("kept");
    }
    image(2)->ImageActive = false;
    // A link that leads nowhere: the program never writes through a link.
    ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("no such folder/x.png")), ownOf(image(4))));
    for (const Case& c : cases)
        image(c.number)->TextureFile.clear();
    const QStringList pictureFolderBefore = QDir(elsewhere.path()).entryList(QDir::Files);
    for (const char* counted : {"1 images created", "0 images created"}) {
        SCOPED_TRACE(counted);
        dialogs.Press(mrOK);
        trigger("MiniaturbilderErzeugen1");
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown.last(), QLatin1String(counted));
        for (const Case& c : cases) {
            const QString named = c.beside ? besideOf(image(c.number)) : c.own ? ownOf(image(c.number)) : QString();
            EXPECT_EQ(image(c.number)->TextureFile, named) << c.what;
            const QFileInfo own(ownOf(image(c.number)));
            EXPECT_EQ(own.isFile() && !own.isSymLink(), c.own) << c.what;
        }
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), pictureFolderBefore) << "nothing beside the picture";
        EXPECT_FALSE(QFileInfo::exists(besideOf(image(4))));
    }
    // The file that was there keeps its content.
    QFile kept(besideOf(image(1)));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
}
