// The program on a 1366 x 768 screen with the demo project: the main window fills the available
// area and stays in it whatever frame is opened; every registered dialog and frame opens inside it
// with nothing cut off; image windows show their whole picture inside the MDI area, also after
// Show all, Fit, tiling and a maximised 1:1; the wheel zooms about the pixel under the cursor.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <functional>
#include <map>
#include <memory>

#include "AbsoluteOrientationForm.h"
#include "AppTestSupport.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "CommandFramework.h"
#include "FrameParts.h"
#include "FrameRelOri.h"
#include "FrameRegistry.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "OverviewForm.h"
#include "ProgramState.h"
#include "ProgramWindows.h"
#include "ProjectTree.h"
#include "RectificationForm.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StereoForm.h"
#include "TMainForm.h"
#include "UiHelpers.h"

namespace {

// The offscreen platform gets one screen of 1366 x 768 before the application starts.
const bool screenFitScreenSet = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + TEVO_SCREEN_CONFIG);
    return true;
}();

// With TEVO_SCREEN_SHOTS set to a folder, the windows are saved there as pictures to look at.
void screenFitShot(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("TEVO_SCREEN_SHOTS");
    if (!folder.isEmpty())
        widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QRect screenFitArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QString screenFitName(const QWidget* widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char(' ') + widget->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        name += QStringLiteral(" \"") + label->text().left(40) + QLatin1Char('"');
    return name;
}

// Whether the widget sits in a scrolled part (its parts may lie beyond what is shown).
bool screenFitScrolled(const QWidget* widget, const QWidget* top)
{
    for (const QWidget* up = widget->parentWidget(); up && up != top; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(up))
            return true;
    return false;
}

// The visible parts of a window that are cut off: reaching outside their parent, or a one-line
// label narrower than its text.
QStringList screenFitCutOff(QWidget& top)
{
    QStringList cut;
    for (QWidget* child : top.findChildren<QWidget*>()) {
        if (child->isWindow() || !child->isVisibleTo(&top) || screenFitScrolled(child, &top))
            continue;
        const QWidget* parent = child->parentWidget();
        // A collapsed group box hides its contents on purpose.
        if (const auto* box = qobject_cast<const QGroupBox*>(parent); box && box->height() <= CollapsedGroupBoxHeight)
            continue;
        if (!parent->rect().contains(child->geometry()))
            cut << screenFitName(child) + QStringLiteral(" outside its parent");
        if (const auto* label = qobject_cast<const QLabel*>(child);
            label && !label->wordWrap() && !label->text().isEmpty() && label->width() + 1 < label->sizeHint().width())
            cut << screenFitName(child) + QStringLiteral(" narrower than its text");
    }
    return cut;
}

struct ScreenDemo {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;

    ScreenDemo()
    {
        RegisterProgramWindows();
        const QString demo = CopyDemoProject(folder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        ApplicationSettings.LoadWindows = 1;
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        dialogs.Choose(demo);
        form->Command(QStringLiteral("Projektladen1"))->trigger();
        EXPECT_TRUE(CurrentProject && CurrentProject->FileName == demo);
        QCoreApplication::processEvents();
    }
    ~ScreenDemo()
    {
        if (CurrentProject && CurrentProject->Modified)
            dialogs.Press(mrNo);
        form->close();
    }

    QMdiArea* area() const { return form->findChild<QMdiArea*>(QStringLiteral("MdiArea")); }
    std::vector<TChildForm1*> windows() const
    {
        std::vector<TChildForm1*> list;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            if (TChildForm1* window = ImageWindowOf(ProjectImages.Object(i)))
                list.push_back(window);
        return list;
    }
    // Every image window lies in the visible MDI area and shows its whole picture.
    void expectWholePicturesInside(const char* step) const
    {
        const QRect free = area()->viewport()->rect();
        for (TChildForm1* window : windows()) {
            SCOPED_TRACE(testing::Message() << step << ", image " << window->Tag());
            EXPECT_TRUE(free.contains(window->SubWindow()->geometry()))
                << window->SubWindow()->geometry().x() << "," << window->SubWindow()->geometry().y() << " "
                << window->SubWindow()->width() << "x" << window->SubWindow()->height();
            EXPECT_EQ(window->ImageCtrl1->ScrollRange(), QPoint(0, 0));
            EXPECT_EQ(window->ImageCtrl1->viewport()->size(), window->ControlSize());
        }
    }
};

}  // namespace

TEST(ScreenFit, TheScreenIs1366x768)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
}

TEST(ScreenFit, MainWindowTakesTheAvailableAreaAndNoFrameGrowsItPastTheScreen)
{
    ScreenDemo demo;
    TMainForm& form = *demo.form;
    const QRect area = screenFitArea();
    EXPECT_EQ(form.frameGeometry(), area);
    // The whole tool bars show, nothing hidden behind an extension button.
    ASSERT_TRUE(form.findChild<QToolBar*>(QStringLiteral("ToolBar1")));
    for (QToolBar* toolBar : form.findChildren<QToolBar*>())
        for (QWidget* extension : toolBar->findChildren<QWidget*>(QStringLiteral("qt_toolbar_ext_button")))
            EXPECT_FALSE(extension->isVisible()) << toolBar->objectName().toStdString();

    for (const TFrameSlot& slot : FrameSlots) {
        TFrame* frame = form.Frame(QLatin1String(slot.Name));
        if (!frame)
            continue;
        SCOPED_TRACE(slot.Name);
        form.ShowFrame(frame, true);
        QCoreApplication::processEvents();
        screenFitShot(form, QStringLiteral("frame-") + QLatin1String(slot.Name));
        EXPECT_TRUE(area.contains(form.frameGeometry()))
            << form.frameGeometry().width() << "x" << form.frameGeometry().height();
        EXPECT_TRUE(screenFitCutOff(*frame).isEmpty()) << screenFitCutOff(*frame).join(QStringLiteral("; ")).toStdString();
        // The frame's own title row is the only heading.
        EXPECT_TRUE(!frame->findChild<QWidget*>(QStringLiteral("spCloseFrame")) ||
                    form.DockOf(frame)->titleBarWidget())
            << "two headings";
        form.ShowFrame(frame, false);
    }
    // Every information frame at once with a command frame (command frames replace each other):
    // the docks scroll.
    for (const TFrameSlot& slot : FrameSlots)
        if (TFrame* frame = form.Frame(QLatin1String(slot.Name)); frame && (slot.Tag == 1 || frame->objectName() == QLatin1String("FrameResect")))
            form.ShowFrame(frame, true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(form.frameGeometry())) << form.frameGeometry().width() << "x" << form.frameGeometry().height();
}

TEST(ScreenFit, EveryRegisteredDialogOpensInsideTheScreenWithNothingCutOff)
{
    ScreenDemo demo;
    const QRect area = screenFitArea();
    const QStringList names = RegisteredDialogNames();
    ASSERT_GT(names.size(), 30);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QDialog* dialog = demo.form->Dialog(name);
        ASSERT_TRUE(dialog);
        dialog->show();
        QCoreApplication::processEvents();
        screenFitShot(*dialog, QStringLiteral("dialog-") + name);
        EXPECT_TRUE(area.contains(dialog->frameGeometry()))
            << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " " << dialog->frameGeometry().width()
            << "x" << dialog->frameGeometry().height();
        const QSize least = dialog->minimumSizeHint();
        EXPECT_TRUE(dialog->width() >= least.width() && dialog->height() >= least.height())
            << "squeezed below " << least.width() << "x" << least.height();
        const QStringList cut = screenFitCutOff(*dialog);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
        dialog->hide();
        QCoreApplication::processEvents();
    }
}

TEST(ScreenFit, ImageWindowsShowTheWholePictureInsideTheAreaAfterShowAllFitAndTiling)
{
    ScreenDemo demo;
    TMainForm& form = *demo.form;
    ASSERT_EQ(demo.windows().size(), 4u);
    demo.expectWholePicturesInside("opened");
    screenFitShot(form, QStringLiteral("images-opened"));
    for (TChildForm1* window : demo.windows())
        EXPECT_LE(window->Scale(), 1.0);

    form.Command(QStringLiteral("FensterAlleSchliessen1"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(demo.windows().empty());
    form.Command(QStringLiteral("tbLoadAllImages"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(demo.windows().size(), 4u);
    demo.expectWholePicturesInside("Show all");

    // Fit, on the active window and (right button) on all: the picture fills the free area.
    const QSize free = demo.area()->viewport()->size();
    form.tbZoomFitMouseUp(Qt::RightButton);
    QCoreApplication::processEvents();
    demo.expectWholePicturesInside("Fit");
    screenFitShot(form, QStringLiteral("images-fit"));
    for (TChildForm1* window : demo.windows()) {
        const QSize picture = window->ControlSize();
        EXPECT_TRUE(picture.width() * 2 > free.width() || picture.height() * 2 > free.height())
            << "image " << window->Tag() << " fitted to " << picture.width() << "x" << picture.height();
    }
    for (const char* tiling : {"FensterNebeneinander1", "FensterUebereinander1", "FensterAnordnen1"}) {
        form.Command(QLatin1String(tiling))->trigger();
        QCoreApplication::processEvents();
        for (TChildForm1* window : demo.windows())
            EXPECT_TRUE(demo.area()->viewport()->rect().contains(window->SubWindow()->geometry())) << tiling;
    }
}

// A window at 1:1 that the contrast bar's room pushed past the bottom of the area: the first Fit
// fits the picture into the room the window has inside the area, with no scroll bars and no move.
TEST(ScreenFit, FitAfterTheContrastBarFitsThePictureIntoTheSmallerArea)
{
    ScreenDemo demo;
    TMainForm& form = *demo.form;
    ASSERT_FALSE(demo.windows().empty());
    TChildForm1* window = demo.windows().front();
    demo.area()->setActiveSubWindow(window->SubWindow());
    QCoreApplication::processEvents();
    ASSERT_EQ(ActiveImageWindow, window);
    form.tbZoom100MouseUp(Qt::LeftButton);
    window->SubWindow()->move(0, 0);
    QCoreApplication::processEvents();
    ASSERT_DOUBLE_EQ(window->Scale(), 1.0);
    const int before = demo.area()->viewport()->height();
    form.Command(QStringLiteral("tbContrastSlider"))->trigger();
    QCoreApplication::processEvents();
    const QRect free = demo.area()->viewport()->rect();
    ASSERT_LT(free.height(), before);
    ASSERT_GT(window->SubWindow()->geometry().bottom(), free.bottom()) << "the bar left room enough";

    form.tbZoomFitMouseUp(Qt::LeftButton);
    QCoreApplication::processEvents();
    const QRect fitted = window->SubWindow()->geometry();
    screenFitShot(form, QStringLiteral("images-fit-after-contrast"));
    EXPECT_LT(window->Scale(), 1.0);
    EXPECT_TRUE(free.contains(fitted)) << fitted.y() << " " << fitted.height();
    EXPECT_EQ(window->ImageCtrl1->ScrollRange(), QPoint(0, 0));
    EXPECT_EQ(window->ImageCtrl1->viewport()->size(), window->ControlSize());
    // A second Fit finds nothing to change.
    form.tbZoomFitMouseUp(Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->SubWindow()->geometry(), fitted);
}

TEST(ScreenFit, MaximisedWindowKeepsItsFrameAt1To1AndIsLimitedAgainWhenRestored)
{
    ScreenDemo demo;
    TMainForm& form = *demo.form;
    ASSERT_FALSE(demo.windows().empty());
    TChildForm1* window = demo.windows().front();
    demo.area()->setActiveSubWindow(window->SubWindow());
    window->SubWindow()->showMaximized();
    QCoreApplication::processEvents();
    form.tbZoom100MouseUp(Qt::LeftButton);
    QCoreApplication::processEvents();
    screenFitShot(form, QStringLiteral("images-maximised-1to1"));
    EXPECT_TRUE(window->SubWindow()->isMaximized());
    EXPECT_EQ(window->SubWindow()->geometry(), demo.area()->viewport()->rect());
    EXPECT_DOUBLE_EQ(window->Scale(), 1.0);
    window->SubWindow()->showNormal();
    QCoreApplication::processEvents();
    const QSize border = window->SubWindow()->size() - window->ClientSize();
    EXPECT_EQ(window->SubWindow()->maximumSize(), window->ControlSize() + border);
}

TEST(ScreenFit, WheelOverThePictureCentresTheCursorPixelAndBesideItShowsHelp)
{
    ScreenDemo demo;
    ASSERT_FALSE(demo.windows().empty());
    TChildForm1* window = demo.windows().front();
    TFrame* help = demo.form->Frame(QStringLiteral("FrameHelp"));
    ASSERT_TRUE(help);
    demo.form->ShowFrame(help, false);
    QWidget* viewport = window->ImageCtrl1->viewport();
    auto wheel = [&](QPoint at, int delta) {
        QWheelEvent event(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        QCoreApplication::processEvents();
    };
    const QPoint at(viewport->width() / 3, viewport->height() / 4);
    const QPoint centre(viewport->width() / 2, viewport->height() / 2);
    {
        const QPoint mouse = at;
        const double before = window->Scale();
        const QPointF pixel = QPointF(window->ImageCtrl1->ToDisplay(mouse)) / before;
        wheel(mouse, 120);
        EXPECT_GT(window->Scale(), before);
        // The picture pixel that was under the cursor is now in the middle of the view, as the view
        // stands with the scroll bars the zoom brought.
        const QPoint now(viewport->width() / 2, viewport->height() / 2);
        ASSERT_NE(now, centre);
        const QPointF middle = QPointF(window->ImageCtrl1->ToDisplay(now)) / window->Scale();
        EXPECT_NEAR(middle.x(), pixel.x(), 1.0);
        EXPECT_NEAR(middle.y(), pixel.y(), 1.0);
    }
    const double once = window->Scale();
    // Further turns over the middle of the view, up to a scale of 3, keep the pixel there in the middle.
    for (int turn = 2; turn <= 4 && window->Scale() < 3.0; ++turn) {
        SCOPED_TRACE(testing::Message() << "turn " << turn << " from scale " << window->Scale());
        const QPoint middle(viewport->width() / 2, viewport->height() / 2);
        const double before = window->Scale();
        const QPointF pixel = QPointF(window->ImageCtrl1->ToDisplay(middle)) / before;
        wheel(middle, 120);
        EXPECT_GT(window->Scale(), before);
        const QPoint now(viewport->width() / 2, viewport->height() / 2);
        const QPointF shown = QPointF(window->ImageCtrl1->ToDisplay(now)) / window->Scale();
        EXPECT_NEAR(shown.x(), pixel.x(), 1.0);
        EXPECT_NEAR(shown.y(), pixel.y(), 1.0);
    }
    EXPECT_GT(window->Scale(), once);
    EXPECT_TRUE(help->parentWidget() && !demo.form->DockOf(help)->isVisible());
    const double zoomed = window->Scale();
    wheel(at, -120);
    EXPECT_LT(window->Scale(), zoomed);

    // Beside the picture (a maximised window larger than it) the wheel shows the help topic.
    window->ZoomAtPoint(true, 0.25, 0, 0);
    window->SubWindow()->showMaximized();
    QCoreApplication::processEvents();
    const double small = window->Scale();
    ASSERT_LT(window->ControlSize().width() + 20, viewport->width());
    wheel(QPoint(viewport->width() - 5, 5), 120);
    EXPECT_DOUBLE_EQ(window->Scale(), small);
    EXPECT_TRUE(demo.form->DockOf(help)->isVisible());
}

TEST(ScreenFit, OverviewWithoutImageWindowsShowsItsEmptyBox)
{
    ScreenDemo demo;
    demo.form->Command(QStringLiteral("FensterAlleSchliessen1"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(demo.windows().empty());
    demo.form->Command(QStringLiteral("FensterUebersichtsbilder1"))->trigger();
    QCoreApplication::processEvents();
    auto* overview = qobject_cast<TOverviewForm*>(demo.form->Dialog(QStringLiteral("TOverviewForm")));
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->TileCount(), 0);
    for (const QLabel* label : overview->findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible() && !label->text().isEmpty()) << label->text().toStdString();
    screenFitShot(*overview, QStringLiteral("overview-empty"));
    demo.form->Command(QStringLiteral("tbLoadAllImages"))->trigger();
    QCoreApplication::processEvents();
    overview->RebuildThumbnails();
    EXPECT_GT(overview->TileCount(), 0);
}

// Opened by their commands, with the demo's current image and object: dialogs made afresh for each
// run, whose parts are sized after they were placed (the rectification widens its left column, the
// normal images fill their lists), must still lie inside the screen once that has settled, whole
// (no scrolling) and, where the screen leaves room, centred over the main window.
TEST(ScreenFit, DialogsOpenedByTheirCommandsStayInsideTheScreen)
{
    ScreenDemo demo;
    const QRect area = screenFitArea();
    for (const char* item :
         {"Bildentzerrung1", "Transformationen1", "Normalbilder1", "Anaglyphenbild1", "Verzeichnungsfrei1",
          "ObjekteElemente1", "ObjekteBerechnungen1", "ObjekteUmrechnen1", "MessenVorwaertsschnitt1", "Drehmatrizen1",
          "Eingabedaten1", "ObjektTransformation3D1", "GrafikVerzeichnungskurven1", "SimulationRueckwaertsschnitt1",
          "Simulation6DOF1", "Einstellungen1", "KamerasParameter1", "Objekteigenschaften1"}) {
        SCOPED_TRACE(item);
        QAction* command = demo.form->Command(QString::fromLatin1(item));
        ASSERT_TRUE(command);
        bool seen = false;
        demo.dialogs.Then([&](QDialog& dialog) {
            seen = true;
            QTest::qWait(100);
            screenFitShot(dialog, QStringLiteral("by-command-") + QString::fromLatin1(item));
            const QRect frame = dialog.frameGeometry();
            EXPECT_TRUE(area.contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("ScreenFitScroll"))) << "scrolls on this screen";
            const QRect main = demo.form->frameGeometry();
            const bool roomAround = frame.top() > area.top() + 2 && frame.bottom() < area.bottom() - 2 &&
                                    frame.left() > area.left() + 2 && frame.right() < area.right() - 2;
            // A dialog growing as its lists fill keeps its place: roughly centred.
            if (roomAround)
                EXPECT_LE((frame.center() - main.center()).manhattanLength(), 40)
                    << "placed at " << frame.x() << "," << frame.y() << ", not centred";
            dialog.done(mrCancel);
        });
        command->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(seen);
        if (!seen)
            demo.dialogs = DialogScript();
        for (QDialog* open : demo.form->findChildren<QDialog*>())
            if (open->isVisible())
                open->hide();
    }
}

namespace {

// The part of a widget that the user sees on the screen: cut by every scroll area above it and by
// the screen itself.
QRect screenFitShownPart(const QWidget& widget)
{
    QRect shown(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget())
        if (const auto* scroll = qobject_cast<const QAbstractScrollArea*>(up))
            shown &= QRect(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
    return shown & screenFitArea();
}

}  // namespace

// Every exercise runs with the exercise frame in the right dock: the frames its steps open get the
// room for all their controls (as a tab over it where both do not fit), and closing the exercise or
// the zoom frame does not end the command of the frame that measures.
TEST(ScreenFit, FramesOpenedBesideTheExercisesKeepTheirButtonsInViewAndTheirCommand)
{
    ScreenDemo demo;
    TMainForm& form = *demo.form;
    TFrame* exercise = form.Frame(QStringLiteral("FrameExercise"));
    ASSERT_TRUE(exercise);
    CurrentImage = GetImageRecord(ProjectImages, 1);
    CurrentObject = ProjectObjects.Find(QStringLiteral("Control points"));
    ASSERT_TRUE(CurrentImage && CurrentImage->Window && CurrentObject);
    struct Case {
        const char* command;
        const char* frame;
        std::vector<const char*> buttons;
    };
    // The buttons in view as the frame opens; those of frames taller than the dock are reached by
    // scrolling a frame that has the dock's whole height.
    const Case cases[] = {
        {"InnereOrientierung1", "FrameInterior", {"Calculate", "Save", "Abort"}},
        {"MessenBildkoordinaten1", "FrameImageMeas", {"Measure", "Close"}},
        {"Rueckwaertsschnitt1", "FrameResect", {"Calculate", "Save", "Close"}},
        {"FrameKoordinaten1", "FrameCoord1", {"Close"}},
    };
    const int dockHeight = form.centralWidget()->height();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        form.SetNormalMode();
        form.HideRightFrames();
        form.ShowFrame(exercise, true);
        QCoreApplication::processEvents();
        QAction* command = form.Command(QLatin1String(c.command));
        ASSERT_TRUE(command);
        form.UpdateMenuState();
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        QCoreApplication::processEvents();
        TFrame* frame = form.Frame(QLatin1String(c.frame));
        ASSERT_TRUE(frame && frame->isVisible());
        screenFitShot(form, QStringLiteral("beside-exercises-") + QLatin1String(c.frame));
        EXPECT_TRUE(screenFitArea().contains(form.frameGeometry()));
        // Not squeezed by the exercises: the frame has the room it needs, or the dock's whole height.
        auto* holder = qobject_cast<QScrollArea*>(form.DockOf(frame)->widget());
        ASSERT_TRUE(holder);
        const int need = frame->minimumSizeHint().height();
        EXPECT_GE(holder->viewport()->height(), std::min(need, dockHeight - 60))
            << "needs " << need << " of " << dockHeight;
        const bool fits = holder->viewport()->height() >= need;
        for (const char* text : c.buttons) {
            QPushButton* found = nullptr;
            for (QPushButton* button : frame->findChildren<QPushButton*>())
                if (button->isVisibleTo(frame) && button->text() == QLatin1String(text))
                    found = button;
            ASSERT_TRUE(found) << text;
            if (!fits)
                holder->ensureWidgetVisible(found);
            const QRect shown = screenFitShownPart(*found);
            EXPECT_EQ(shown.size(), found->size()) << text << " shows " << shown.width() << "x" << shown.height();
        }
        // Its tab (when it has one) names it.
        for (QTabBar* tabs : form.findChildren<QTabBar*>())
            for (int t = 0; t < tabs->count(); ++t)
                EXPECT_FALSE(tabs->tabText(t).isEmpty()) << "a nameless tab";
        form.ShowFrame(frame, false);
    }

    // Measuring image points beside the exercises: closing the zoom boxes or the 3D graphics resets
    // the windows and ends the command, the measuring frame staying in sight; so does closing the
    // exercises.
    TFrame* measuring = form.Frame(QStringLiteral("FrameImageMeas"));
    TFrame* zoom = form.Frame(QStringLiteral("FrameZoomImages"));
    TFrame* graphics = form.Frame(QStringLiteral("Frame3DGraphics"));
    auto* status = form.findChild<QLabel*>(QStringLiteral("StatusPanel0"));
    ASSERT_TRUE(measuring && zoom && graphics && status);
    const auto measureBesideExercises = [&] {
        form.SetNormalMode();
        form.ShowFrame(exercise, true);
        form.Command(QStringLiteral("MessenBildkoordinaten1"))->trigger();
        QCoreApplication::processEvents();
        ASSERT_TRUE(measuring->isVisible());
        ASSERT_NE(CommandMode, 0);
        ASSERT_NE(status->text(), QStringLiteral("Normal mode"));
    };
    const std::pair<TFrame*, std::function<void()>> closings[] = {
        {zoom, [&] { form.ShowFrame(zoom, true); }},
        {graphics, [&] { form.Command(QStringLiteral("FrameGrafikFenster1"))->trigger(); }},
        {exercise, [] {}},
    };
    for (const auto& [info, open] : closings) {
        SCOPED_TRACE(info->objectName().toStdString());
        ASSERT_NO_FATAL_FAILURE(measureBesideExercises());
        open();
        QCoreApplication::processEvents();
        ASSERT_TRUE(info->isVisible());
        auto* close = info->findChild<QToolButton*>(QStringLiteral("spCloseFrame"));
        ASSERT_TRUE(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(info->isVisible());
        EXPECT_TRUE(measuring->isVisible());
        EXPECT_EQ(CommandMode, 0);
        EXPECT_EQ(status->text(), QStringLiteral("Normal mode"));
        EXPECT_TRUE(form.ProjectTree().View().isEnabled());
    }
    // Alone, the exercises' close ends the command it began.
    form.SetNormalMode();
    form.HideRightFrames();
    form.BeginMenuCommand(form.Command(QStringLiteral("Uebungen1")), 1);
    form.ShowFrame(exercise, true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(exercise->isVisible());
    ASSERT_NE(CommandMode, 0);
    QTest::mouseClick(exercise->findChild<QToolButton*>(QStringLiteral("spCloseFrame")), Qt::LeftButton);
    EXPECT_EQ(CommandMode, 0);
    EXPECT_EQ(status->text(), QStringLiteral("Normal mode"));
    EXPECT_TRUE(form.ProjectTree().View().isEnabled());
}

namespace {

// What the user can reach of a frame's buttons: every push and tool button the frame shows lies
// whole on the screen; one in a part of the frame that scrolls on its own (a list, the middle
// between the title row and the commands) is whole once scrolled to. The dock's own scrolling does
// not count: a command that needs it is out of reach.
QStringList screenFitHiddenButtons(QWidget& frame, const QWidget* dockHolder)
{
    QStringList hidden;
    for (QAbstractButton* button : frame.findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button))
            continue;
        if (!button->isVisibleTo(&frame))
            continue;
        // A collapsed group box hides its contents on purpose.
        if (const auto* box = qobject_cast<const QGroupBox*>(button->parentWidget()); box && box->height() <= CollapsedGroupBoxHeight)
            continue;
        for (QWidget* up = button->parentWidget(); up && up != &frame; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up); scroll && scroll != dockHolder)
                scroll->ensureWidgetVisible(button, 0, 0);
        const QRect shown = screenFitShownPart(*button);
        if (shown.size() != button->size())
            hidden << QStringLiteral("\"%1\" (%2) shows %3x%4 of %5x%6")
                          .arg(button->text(), button->objectName())
                          .arg(shown.width())
                          .arg(shown.height())
                          .arg(button->width())
                          .arg(button->height());
    }
    return hidden;
}

}  // namespace

// Each frame of the right dock at 1366 x 768, opened by its command where it has one, alone and
// beside the exercises (as every exercise runs): its buttons are all in reach, none hidden below
// the dock's edge. Frames taller than the dock keep their commands pinned and scroll their middle.
TEST(ScreenFit, EveryRightFrameKeepsItsButtonsInReachAloneAndBesideTheExercises)
{
    ScreenDemo demo;
    TMainForm& form = *demo.form;
    TFrame* exercise = form.Frame(QStringLiteral("FrameExercise"));
    ASSERT_TRUE(exercise);
    CurrentImage = GetImageRecord(ProjectImages, 1);
    CurrentObject = ProjectObjects.Find(QStringLiteral("Control points"));
    ASSERT_TRUE(CurrentImage && CurrentImage->Window && CurrentObject);
    // The commands that open the frames; the others are shown as they are.
    const std::map<QString, QString> commands = {
        {"FrameCoord1", "FrameKoordinaten1"},      {"FrameImageScale", "MessenBildmassstab1"},
        {"FrameObjectMeas", "MessenObjektkoordinaten1"}, {"FramePointCloud", "MessenPunktwolke1"},
        {"FramePolygons", "ObjektePolygone1"},     {"FrameImageMeas", "MessenBildkoordinaten1"},
        {"FrameEdgeMeas", "MessenBildkonturen1"},  {"FrameInterior", "InnereOrientierung1"},
        {"FrameImageToImage", "BildzuBild1"},      {"FrameImageTrans", "Bildtransformation1"},
        {"FrameResect", "Rueckwaertsschnitt1"},    {"FrameRelOri", "RelativeOrientierung1"},
        {"FrameZoomImages", "ZoomFenster1"},       {"Frame3DGraphics", "FrameGrafikFenster1"},
        {"FrameImageInfo", "FrameBildeigenschaften1"}, {"FrameObjectInfo", "FrameObjekteigenschaften1"},
        {"FrameGCPMeas", "MessenPasspunkte1"},
    };
    int checked = 0;
    for (const TFrameSlot& slot : FrameSlots) {
        TFrame* frame = form.Frame(QLatin1String(slot.Name));
        if (slot.Dock != FrameDock::Right || !frame)
            continue;
        for (const bool beside : {false, true}) {
            if (beside && frame == exercise)
                continue;
            SCOPED_TRACE(testing::Message() << slot.Name << (beside ? " beside the exercises" : " alone"));
            form.SetNormalMode();
            form.HideRightFrames();
            for (TFrame* info : {exercise, form.Frame(QStringLiteral("FrameCoord1")), form.Frame(QStringLiteral("FrameZoomImages")),
                                 form.Frame(QStringLiteral("Frame3DGraphics")), form.Frame(QStringLiteral("FrameImageInfo")),
                                 form.Frame(QStringLiteral("FrameObjectInfo")), form.Frame(QStringLiteral("FrameImageScale"))})
                if (info)
                    form.ShowFrame(info, false);
            if (beside)
                form.ShowFrame(exercise, true);
            QCoreApplication::processEvents();
            const auto command = commands.find(QLatin1String(slot.Name));
            QAction* action = command == commands.end() ? nullptr : form.Command(command->second);
            form.UpdateMenuState();
            if (action && action->isEnabled())
                action->trigger();
            else
                form.ShowFrame(frame, true);
            // The dock as narrow as it goes, as another frame may have left it.
            form.resizeDocks({form.DockOf(frame)}, {1}, Qt::Horizontal);
            // The docks laid out as the screen shows them.
            for (int pass = 0; pass < 3; ++pass) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
            ASSERT_TRUE(frame->isVisible());
            screenFitShot(form, QStringLiteral("reach-") + QLatin1String(slot.Name) + (beside ? "-beside" : ""));
            EXPECT_TRUE(screenFitArea().contains(form.frameGeometry()));
            const QWidget* holder = form.DockOf(frame)->widget();
            const QStringList hidden = screenFitHiddenButtons(*frame, holder);
            EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QStringLiteral("; ")).toStdString() << " (frame "
                                          << frame->width() << "x" << frame->height() << ", needs "
                                          << FrameFullHeight(*frame) << " high, dock " << holder->width() << "x"
                                          << holder->height() << ")";
            // Nor does it scroll sideways: every control stands whole beside the others.
            if (const auto* scroll = qobject_cast<const QScrollArea*>(holder))
                EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
                    << "frame needs " << frame->minimumSizeHint().width() << " px, dock " << holder->width()
                    << " (least " << holder->minimumWidth() << ")";
            ++checked;
        }
        form.ShowFrame(frame, false);
    }
    EXPECT_GE(checked, 30);
}

// The stereo window opens maximised. A display without a window manager does not maximise it and
// shows it at its normal place: that is the screen's whole available area too, not a window ending
// short of the screen's right edge.
TEST(ScreenFit, StereoWindowTakesTheWholeAreaAlsoWhereNothingMaximisesIt)
{
    ScreenDemo demo;
    TStereoForm stereo(demo.form.get(), demo.form.get());
    EXPECT_TRUE(stereo.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(stereo.normalGeometry(), screenFitArea());
    // Restored by the user, it stays inside the screen.
    stereo.show();
    QCoreApplication::processEvents();
    stereo.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenFitArea().contains(stereo.frameGeometry()); }, 2000))
        << stereo.frameGeometry().x() << "," << stereo.frameGeometry().y() << " " << stereo.frameGeometry().width()
        << "x" << stereo.frameGeometry().height();
    stereo.hide();
}

// The rectification dialog after "Diff. rectification" and back, and the batch dialog: inside a
// 1366 x 768 screen with a window manager's title bar above them, nothing cut off.
TEST(ScreenFit, RectificationAfterAMethodChangeAndTheBatchDialogFitTheScreen)
{
    ScreenDemo demo;
    const QRect area = screenFitArea();
    // Room for the title bar a window manager puts above a dialog.
    const int titleBar = demo.form->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    auto* dialog = demo.form->Dialog(QStringLiteral("TBatchProcessForm"));
    ASSERT_TRUE(dialog);
    dialog->show();
    QCoreApplication::processEvents();
    screenFitShot(*dialog, QStringLiteral("batch"));
    EXPECT_LE(dialog->frameGeometry().height() + titleBar, area.height());
    EXPECT_LE(dialog->minimumSizeHint().height() + titleBar, area.height());
    EXPECT_TRUE(area.contains(dialog->frameGeometry()));
    EXPECT_TRUE(screenFitCutOff(*dialog).isEmpty()) << screenFitCutOff(*dialog).join(QStringLiteral("; ")).toStdString();
    dialog->hide();

    // Opened with "Diff. rectification" (the last method used), then the others.
    const std::uint8_t method = FunctionSettings.RectificationOptions.OrthophotoMethod;
    FunctionSettings.RectificationOptions.OrthophotoMethod = 2;
    bool seen = false;
    demo.dialogs.Then([&](QDialog& shown) {
        auto* rect = dynamic_cast<TRectificationForm*>(&shown);
        ASSERT_TRUE(rect);
        seen = true;
        for (const int method : {0, 2, 0}) {
            SCOPED_TRACE(method);
            rect->MethodCombo->setCurrentIndex(method);
            emit rect->MethodCombo->activated(method);
            QCoreApplication::processEvents();
            screenFitShot(shown, QStringLiteral("rectification-method-") + QString::number(method));
            const QRect frame = shown.frameGeometry();
            EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            EXPECT_LE(frame.height() + titleBar, area.height());
            // The left column shows its groups whole, without a bar to scroll them sideways.
            const auto* column = shown.findChildren<QScrollArea*>().value(0);
            ASSERT_TRUE(column);
            EXPECT_FALSE(column->horizontalScrollBar()->isVisible());
            for (QPushButton* button : {rect->CreateButton, rect->PreviewButton})
                EXPECT_EQ(screenFitShownPart(*button).size(), button->size()) << button->text().toStdString();
            const QStringList cut = screenFitCutOff(shown);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
        }
        shown.done(mrCancel);
    });
    demo.form->Command(QStringLiteral("Bildentzerrung1"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen);
    FunctionSettings.RectificationOptions.OrthophotoMethod = method;
}

// The relative orientation of the facade's stereo pair at 1366 x 768, alone and beside the exercises:
// each point list shows several whole rows without scrolling the frame.
TEST(ScreenFit, RelativeOrientationPointListsShowSeveralRows)
{
    AppEnvironment environment;
    RegisterProgramWindows();
    TempFolder folder;
    DialogScript dialogs;
    const QString project = CopyExampleProject(folder, QStringLiteral("facade"));
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(form, dialogs, project, 2, screenFitArea().size()));
    ASSERT_TRUE(CurrentModel);
    TFrame* exercise = form.Frame(QStringLiteral("FrameExercise"));
    ASSERT_TRUE(exercise);
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "beside the exercises" : "alone");
        form.SetNormalMode();
        form.HideRightFrames();
        form.ShowFrame(exercise, beside);
        form.UpdateMenuState();
        form.Command(QStringLiteral("RelativeOrientierung1"))->trigger();
        auto* frame = dynamic_cast<TFrameRelOri*>(form.Frame(QStringLiteral("FrameRelOri")));
        ASSERT_TRUE(frame && frame->isVisible());
        // The dock as narrow as it goes, as another frame may have left it.
        form.resizeDocks({form.DockOf(frame)}, {1}, Qt::Horizontal);
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        screenFitShot(form, QStringLiteral("relative-orientation") + (beside ? "-beside" : ""));
        // Every column in view: bx to k2, both point lists, the buttons beside Calculate.
        const auto* holder = qobject_cast<const QScrollArea*>(form.DockOf(frame)->widget());
        ASSERT_TRUE(holder);
        EXPECT_FALSE(holder->horizontalScrollBar()->isVisible())
            << "frame needs " << frame->minimumSizeHint().width() << " px, dock " << holder->width();
        for (QListView* list : {frame->clbLeftPoints, frame->clbRightPoints}) {
            ASSERT_GE(list->model()->rowCount(), 4);
            const int row = list->sizeHintForRow(0);
            ASSERT_GT(row, 0);
            const int shown = std::min(screenFitShownPart(*list->viewport()).height(), list->viewport()->height());
            EXPECT_GE(shown / row, 4) << "rows of " << row << " px in " << shown << " px";
        }
        // Both image windows side by side in the part of the MDI area the frame leaves free.
        for (const TImageRecord* image : {CurrentModel->LeftImage, CurrentModel->RightImage}) {
            const TChildForm1* window = ImageWindowOf(image);
            ASSERT_TRUE(window && window->SubWindow() && window->SubWindow()->mdiArea());
            const QRect placed = window->SubWindow()->geometry();
            const int free = window->SubWindow()->mdiArea()->viewport()->width();
            EXPECT_LE(placed.right(), free) << "image " << image->ImageNumber << " reaches " << placed.right()
                                            << " of " << free << " px";
        }
        form.ShowFrame(frame, false);
    }
    if (CurrentProject && CurrentProject->Modified)
        dialogs.Press(mrNo);
}

// Absolute orientation on the facade's stereo pair: both point lists show every coordinate column
// whole on this screen, without scrolling sideways, and the Apply group both of its applies.
TEST(ScreenFit, AbsoluteOrientationShowsEveryCoordinateColumn)
{
    AppEnvironment environment;
    RegisterProgramWindows();
    TempFolder folder;
    DialogScript dialogs;
    const QString project = CopyExampleProject(folder, QStringLiteral("facade"));
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(form, dialogs, project, 2, screenFitArea().size()));
    ASSERT_TRUE(CurrentModel);
    TFrameRelOri* frame = CalculateAndSaveRelativeOrientation(form, dialogs);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(CurrentModel->ModelPoints && CurrentModel->ModelPoints->Points);

    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    CurrentObject = control;
    QStringList cut;
    dialogs.Then([&](QDialog& dialog) {
        auto& f = static_cast<TAbsoluteOrientationForm&>(dialog);
        QTest::mouseClick(f.CheckAllButton, Qt::LeftButton);
        EXPECT_EQ(f.CalculateClick(), 0);
        QCoreApplication::processEvents();
        screenFitShot(dialog, QStringLiteral("absolute-orientation"));
        EXPECT_TRUE(screenFitArea().contains(dialog.frameGeometry()));
        // Both applies of the Apply group in sight: "Object" and "Model" with their buttons.
        for (QWidget* control : std::initializer_list<QWidget*>{f.ObjectCombo, f.ApplyObjectButton, f.ModelCombo,
                                                                f.ApplyModelButton})
            if (screenFitShownPart(*control).size() != control->size())
                cut << control->metaObject()->className();
        for (QTreeWidget* list : {f.ListView3, f.ListView1})
            for (int column = 0; column < 4; ++column)
                if (list->header()->sectionViewportPosition(column) + list->header()->sectionSize(column) >
                    list->viewport()->width())
                    cut << list->headerItem()->text(column);
        dialog.done(mrCancel);
    });
    form.UpdateMenuState();
    form.Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(cut.isEmpty()) << cut.join('|').toStdString();
    if (CurrentProject && CurrentProject->Modified)
        dialogs.Press(mrNo);
}

// The residuals strip with the point table open, in either order and beside the quick help: the
// slider has room to be dragged and every button (Min, Max, "?", "x") stands whole without
// scrolling; the table keeps several rows in view.
TEST(ScreenFit, ResidualsBesideThePointTableKeepTheSliderAndEveryButtonInReach)
{
    ScreenDemo demo;
    TMainForm& form = *demo.form;
    TFrame* residuals = form.Frame(QStringLiteral("FrameResiduals"));
    TFrame* points = form.Frame(QStringLiteral("FramePoints"));
    TFrame* help = form.Frame(QStringLiteral("FrameHelp"));
    ASSERT_TRUE(residuals && points && help);
    auto* slider = residuals->findChild<QSlider*>();
    ASSERT_TRUE(slider);
    const struct {
        const char* what;
        std::vector<const char*> commands;
        bool withHelp;
    } cases[] = {
        {"table, then residuals", {"FramePunktkoordinaten1", "FensterResiduen1"}, false},
        {"residuals, then table", {"FensterResiduen1", "FramePunktkoordinaten1"}, false},
        {"table and help, then residuals", {"FramePunktkoordinaten1", "FensterResiduen1"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (TFrame* frame : {residuals, points, help})
            form.ShowFrame(frame, false);
        form.ShowFrame(help, c.withHelp);
        QCoreApplication::processEvents();
        for (const char* name : c.commands) {
            QAction* command = form.Command(QLatin1String(name));
            ASSERT_TRUE(command);
            form.UpdateMenuState();
            ASSERT_TRUE(command->isEnabled()) << name;
            command->trigger();
            for (int pass = 0; pass < 3; ++pass) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
        }
        ASSERT_TRUE(residuals->isVisible() && points->isVisible());
        screenFitShot(form, QStringLiteral("residuals-with-table-") + QString::number(&c - cases));
        EXPECT_TRUE(screenFitArea().contains(form.frameGeometry()));
        const QWidget* holder = form.DockOf(residuals)->widget();
        const QStringList hidden = screenFitHiddenButtons(*residuals, holder);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QStringLiteral("; ")).toStdString();
        for (const char* text : {"Min", "Max"}) {
            bool found = false;
            for (QPushButton* button : residuals->findChildren<QPushButton*>())
                found = found || button->text() == QLatin1String(text);
            EXPECT_TRUE(found) << text;
        }
        if (const auto* scroll = qobject_cast<const QScrollArea*>(holder))
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
                << "frame needs " << residuals->minimumSizeHint().width() << " px, dock " << holder->width();
        // Room to drag the factor over its sixteen positions.
        EXPECT_EQ(screenFitShownPart(*slider).size(), slider->size());
        EXPECT_GE(slider->width(), 120) << "slider " << slider->width() << "x" << slider->height();
        // The table keeps rows in view.
        auto* table = points->findChild<QAbstractItemView*>();
        ASSERT_TRUE(table);
        const int row = table->sizeHintForRow(0);
        ASSERT_GT(row, 0);
        EXPECT_GE(screenFitShownPart(*table->viewport()).height() / row, 5);
    }
}
