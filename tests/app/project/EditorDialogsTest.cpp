// The editors' dialogs in the main window: the options dialog by its registered name.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "AssignmentForm.h"
#include "Bodies.h"
#include "BrowserForm.h"
#include "CameraDialogs.h"
#include "CameraNewForm.h"
#include "CameraRecord.h"
#include "EditCameraForm.h"
#include "EditorDialogs.h"
#include "ImageDialogs.h"
#include "ImagePropertiesForm.h"
#include "ImageRecord.h"
#include "ObjectDialogs.h"
#include "ObjectPropertiesForm.h"
#include "PointEditForm.h"
#include "ProgramState.h"
#include "FrameRegistry.h"
#include "ModelFrames.h"
#include "ModalRun.h"
#include "OptionsForm.h"
#include "Settings.h"
#include "TMainForm.h"

TEST(EditorDialogs, OptionsDialogListsTheMenuAndSetsTheAutosaveTimer)
{
    AppEnvironment environment;
    RegisterEditorDialogs();
    DialogScript dialogs;
    TMainForm form({QStringLiteral("tevo")});
    auto* options = qobject_cast<TOptionsForm1*>(form.Dialog(QStringLiteral("TOptionsForm1")));
    ASSERT_NE(options, nullptr);

    options->setProperty("Tag", 1);
    dialogs.Then([](QDialog& dialog) {
        auto& f = static_cast<TOptionsForm1&>(dialog);
        EXPECT_EQ(f.ShownPage(), 1);
        auto* menu = f.findChild<QTreeWidget*>(QStringLiteral("TreeView2"));
        ASSERT_NE(menu, nullptr);
        EXPECT_GT(menu->topLevelItem(0)->childCount(), 2);  // the main menu's items under "Menu"
        for (QCheckBox* box : f.findChildren<QCheckBox*>())
            if (box->text() == QStringLiteral("Autosave all"))
                box->setChecked(true);
        f.findChild<QSpinBox*>(QStringLiteral("AutoSaveInterval"))->setValue(120);
        f.OkButtonClick();
    });
    EXPECT_EQ(RunModal(*options), QDialog::Accepted);
    EXPECT_EQ(form.Timer1()->interval(), 120000);
    EXPECT_TRUE(form.Timer1()->isActive());
    form.Timer1()->stop();
    ClearRegistry();
}

// Every caller shows the one instance kept for the run: a frame's options (through the registry) list
// the main menu and leave their page for the main menu's command; the relative orientation frame's
// Options button shows its own adjustment set, whichever set was chosen before.
TEST(EditorDialogs, EveryCallerShowsTheOneOptionsDialogAndRelativeOrientationChoosesItsSet)
{
    AppEnvironment environment;
    RegisterEditorDialogs();
    RegisterModelFrames();
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form({QStringLiteral("tevo")});
    form.resize(1200, 700);
    form.show();  // the frames are made as the window first shows
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* kept = qobject_cast<TOptionsForm1*>(form.Dialog(QStringLiteral("TOptionsForm1")));
    ASSERT_NE(kept, nullptr);

    QWidget caller;
    const QDialog* shown = nullptr;
    dialogs.Then([&](QDialog& dialog) {
        shown = &dialog;
        auto& f = static_cast<TOptionsForm1&>(dialog);
        EXPECT_EQ(f.ShownPage(), PageGraphics);
        auto* menu = f.findChild<QTreeWidget*>(QStringLiteral("TreeView2"));
        ASSERT_NE(menu, nullptr);
        EXPECT_GT(menu->topLevelItem(0)->childCount(), 2);
        dialog.reject();
    });
    EXPECT_EQ(RunRegisteredDialog(form, &caller, "TOptionsForm1", PageGraphics), int(QDialog::Rejected));
    EXPECT_EQ(shown, kept);

    // The main menu's command returns to that page; there the user picks another adjustment set.
    dialogs.Then([](QDialog& dialog) {
        auto& f = static_cast<TOptionsForm1&>(dialog);
        EXPECT_EQ(f.ShownPage(), PageGraphics);
        auto* function = f.findChild<QComboBox*>(QStringLiteral("AdjustmentFunction"));
        function->setCurrentIndex(ResectionAdjustment);
        emit function->activated(ResectionAdjustment);
        f.OkButtonClick();
    });
    form.Command(QStringLiteral("Einstellungen1"))->trigger();

    auto* relative = form.Frame(QStringLiteral("FrameRelOri"));
    ASSERT_NE(relative, nullptr);
    QToolButton* options = nullptr;
    for (QToolButton* button : relative->findChildren<QToolButton*>())
        if (button->toolTip() == QStringLiteral("Options"))
            options = button;
    ASSERT_NE(options, nullptr);
    for (int run = 0; run < 2; ++run) {
        dialogs.Then([](QDialog& dialog) {
            auto& f = static_cast<TOptionsForm1&>(dialog);
            EXPECT_EQ(f.ShownPage(), Page3DCalculation);
            EXPECT_EQ(f.findChild<QComboBox*>(QStringLiteral("AdjustmentFunction"))->currentIndex(), RelativeAdjustment);
            EXPECT_EQ(f.Copies().CurrentAdjustmentSet, RelativeAdjustment);
            // Then the user goes on to another set before closing.
            auto* function = f.findChild<QComboBox*>(QStringLiteral("AdjustmentFunction"));
            function->setCurrentIndex(IntersectionAdjustment);
            emit function->activated(IntersectionAdjustment);
            dialog.reject();
        });
        options->click();
    }
    EXPECT_EQ(dialogs.pending(), 0);
    form.close();
    ClearRegistry();
}

// The camera manager and Camera > Parameters show the one camera editor: the page chosen in one use is
// the page of the next, whoever calls, and each still edits its own camera (the manager the chosen
// one, the command the current one).
TEST(EditorDialogs, CameraManagerAndParameterCommandShareTheEditorAndItsPage)
{
    DemoRoad road([] { RegisterCameraDialogs(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    ASSERT_GT(ProjectCameras.Count(), 0);
    TCameraRecord* current = ProjectCameras.Object(0);
    auto other = std::make_unique<TCameraRecord>();
    InitCameraRecord(*other, 0);
    other->Camera = QStringLiteral("Other camera");
    TCameraRecord* chosen = AddProjectCamera(std::move(other));
    CurrentCamera = current;

    struct Seen {
        const QDialog* Dialog;
        const TCameraRecord* Camera;
        const QWidget* Page;
    };
    std::vector<Seen> seen;
    std::vector<const QWidget*> pages;
    // The editor as shown, then the user picks a page and leaves with Abort.
    const auto editor = [&](QWidget* TEditCameraForm::*pick) {
        return [&seen, &pages, pick](QDialog& dialog) {
            auto* e = dynamic_cast<TEditCameraForm*>(&dialog);
            ASSERT_NE(e, nullptr);
            seen.push_back({e, e->Camera, e->PageControl1->currentWidget()});
            e->PageControl1->setCurrentWidget(e->*pick);
            pages.push_back(e->*pick);
            e->BitBtn9->click();
        };
    };
    // The manager's "Edit parameters" on the other camera, then the manager is closed.
    const auto manager = [chosen](QDialog& dialog) {
        auto* m = dynamic_cast<TCameraNewForm*>(&dialog);
        ASSERT_NE(m, nullptr);
        m->SelectRow(ProjectCameras.IndexOfObject(chosen));
        ASSERT_EQ(m->SelectedCamera, chosen);
        m->BitBtn10->click();
        dialog.reject();
    };

    road.dialogs.Then(editor(&TEditCameraForm::TabSheet3));
    form.Command(QStringLiteral("KamerasParameter1"))->trigger();
    road.dialogs.Then(manager).Then(editor(&TEditCameraForm::TabSheet2));
    form.Command(QStringLiteral("KameraListe1"))->trigger();
    road.dialogs.Then(editor(&TEditCameraForm::TabSheet1));
    form.Command(QStringLiteral("KamerasParameter1"))->trigger();
    road.dialogs.Then(manager).Then(editor(&TEditCameraForm::TabSheet2));
    form.Command(QStringLiteral("KameraListe1"))->trigger();
    EXPECT_EQ(road.dialogs.pending(), 0);

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].Page, static_cast<const QWidget*>(EditCameraForm().TabSheet1)) << "first show";
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].Dialog, &EditCameraForm()) << "one editor for every caller";
        EXPECT_EQ(seen[i].Camera, i % 2 == 0 ? current : chosen);
        if (i > 0)
            EXPECT_EQ(seen[i].Page, pages[i - 1]) << "the page last chosen";
    }
    EXPECT_EQ(CurrentCamera, current);
    form.close();
}

// The image browser's "Load" and "Window" mark the project modified and refresh the views also when
// no image was added; "Close" does not.
TEST(EditorDialogs, ImageBrowserMarksTheProjectOnLoadAndWindowEvenWithNothingAdded)
{
    DemoRoad road([] { RegisterCameraDialogs(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    const int images = ProjectImages.Count();
    struct Case {
        const char* name;
        int result;
        bool modified;
    };
    const Case cases[] = {{"Load", mrOK, true}, {"Window", mrAll, true}, {"Close", QDialog::Rejected, false}};
    auto* browser = qobject_cast<TBrowserForm*>(form.Dialog(QStringLiteral("TBrowserForm")));
    ASSERT_NE(browser, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentProject->Modified = false;
        road.dialogs.Then([&c](QDialog& dialog) {
            auto* b = qobject_cast<TBrowserForm*>(&dialog);
            ASSERT_NE(b, nullptr);
            b->SelectThumbnails({});
            if (c.result == mrOK)
                b->ButtonLoadClick();
            else if (c.result == mrAll)
                b->ButtonLoadWindowClick();
            else
                b->BitBtn2->click();
        });
        RunModal(*browser);
        EXPECT_EQ(CurrentProject->Modified, c.modified);
        EXPECT_EQ(ProjectImages.Count(), images);
    }
    form.close();
}

// Minimising and restoring a dialog (the window manager does so with the main window's dialogs) is
// no new show: what the user typed into the working copy stays, and is not read again from the records.
TEST(EditorDialogs, MinimiseAndRestoreKeepWhatTheUserTyped)
{
    DemoRoad road([] {
        RegisterEditorDialogs();
        RegisterCameraDialogs();
        RegisterImageDialogs();
        RegisterObjectDialogs();
    });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    ASSERT_GT(ProjectImages.Count(), 0);
    CurrentImage = ProjectImages.Object(0);
    CurrentCamera = CurrentImage->Camera;
    ASSERT_TRUE(CurrentCamera);
    CurrentObject = road.control;
    ASSERT_TRUE(CurrentObject);
    TEdit3DPointForm pointForm(&form);
    pointForm.Point = CurrentObject->Points->Points.front();

    struct Case {
        const char* What;
        std::function<QDialog*()> Dialog;
        std::function<QLineEdit*(QDialog&)> Edit;
    };
    const auto registered = [&form](const char* name) {
        return [&form, name] { return form.Dialog(QLatin1String(name)); };
    };
    const Case cases[] = {
        {"options", registered("TOptionsForm1"),
         [](QDialog& d) { return d.findChild<QLineEdit*>(QStringLiteral("PointSize3D")); }},
        {"camera parameters", registered("TEditCameraForm"),
         [](QDialog& d) { return static_cast<TEditCameraForm&>(d).Edit(FieldCk); }},
        {"image properties", registered("TImagePropertiesForm"),
         [](QDialog& d) { return static_cast<TImagePropertiesForm&>(d).Edit33; }},
        {"object properties", registered("TObjectPropertiesForm"),
         [](QDialog& d) { return static_cast<TObjectPropertiesForm&>(d).Edit7; }},
        {"object point", [&pointForm]() -> QDialog* { return &pointForm; },
         [](QDialog& d) { return static_cast<TEdit3DPointForm&>(d).Coordinates[0]; }},
        {"image assignments", registered("TImageListForm"),
         [](QDialog& d) { return static_cast<TImageListForm&>(d).Edit2; }},
    };
    const QString typed = QStringLiteral("47.11");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QDialog* dialog = c.Dialog();
        ASSERT_TRUE(dialog);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QLineEdit* edit = c.Edit(*dialog);
        ASSERT_TRUE(edit);
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        ASSERT_EQ(edit->text(), typed);
        dialog->setWindowState(Qt::WindowMinimized);
        dialog->setWindowState(Qt::WindowNoState);
        QApplication::processEvents();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(edit->text(), typed);
        dialog->reject();
    }
    form.close();
}
