// Return in a dialog: typed into an edit it presses only a default the dialog's code named; where
// there is none it presses nothing (before, the first button in the focus chain took it: "..." in the
// eccentricity simulation opened the "Points" list, and a second Return wrote a point over the
// typed values). A focused button takes Return where the dialog names a default; without one the
// window's own Return handling gets it.

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <functional>
#include <map>
#include <memory>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "EllipseSimulationForm.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "NoiseForm.h"
#include "OpticsForm.h"
#include "PreviewProjectForm.h"
#include "ProgramState.h"
#include "RotationForm.h"
#include "SelectForms.h"
#include "TestSupport.h"

namespace {

struct ReturnKeyRow {
    const char* name;
    std::function<std::unique_ptr<QDialog>(TMainServices&)> make;
    std::function<QLineEdit*(QDialog&)> edit;  // where Return is typed
    // After the showing: what makes the first button enabled, so that a Return it took would show.
    std::function<void(QDialog&)> prepare = [](QDialog&) {};
};

template <class Form>
Form& as(QDialog& dialog)
{
    return static_cast<Form&>(dialog);
}

// A shown dialog on the screen as a user sees it.
void showForReturn(QDialog& dialog)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
}

// A project with an object holding point 7 (a "Points" list offers it) and an image with three
// image points whose picture carries EXIF data; both are current.
void returnKeyScene(const TempFolder& folder)
{
    CurrentProject = std::make_unique<TProjectParameters>();
    TBodyRecord* object = ProjectObjects.NewBody(QStringLiteral("Object"));
    object->Points = std::make_unique<TCoordinateListXYZ>(object);
    ObjectPointRecord point;
    SetObjectPoint(7, point, 0.2, -0.1, 0.3);
    AddPointXYZ(*object->Points, point);
    CurrentObject = object;
    ASSERT_TRUE(folder.write(QStringLiteral("exif.jpg"), JpegWithExif({1, 125, 80, 200, 35})));
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->ImageFile = folder.file(QStringLiteral("exif.jpg"));
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    for (int number = 1; number <= 3; ++number) {
        ImagePointRecord p;
        p.PointNumber = number;
        p.X = number;
        AddPointXY(*image->ImagePoints, p);
    }
    CurrentImage = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
}

}  // namespace

TEST(DialogReturnKey, ReturnInAnEditOfADialogWithoutADefaultPressesNothing)
{
    const ReturnKeyRow rows[] = {
        {"eccentricity simulation, r",
         [](TMainServices& host) -> std::unique_ptr<QDialog> {
             auto form = std::make_unique<TSimuEllipseForm>(&host);
             form->NumberEdit->setText(QStringLiteral("3"));
             for (QLineEdit* edit : form->CentreEdits)
                 edit->setText(QStringLiteral("1.5"));
             return form;
         },
         [](QDialog& d) { return as<TSimuEllipseForm>(d).RadiusEdit; }},
        {"eccentricity interval, Minimum",
         [](TMainServices&) -> std::unique_ptr<QDialog> {
             return std::make_unique<TSimuIntervalForm>(TSimulationInterval{});
         },
         [](QDialog& d) { return as<TSimuIntervalForm>(d).MinimumEdit; }},
        {"rotation matrices, omega",
         [](TMainServices& host) -> std::unique_ptr<QDialog> { return std::make_unique<TRotationForm>(host, nullptr); },
         [](QDialog& d) { return as<TRotationForm>(d).Edit1; }},
        {"optics, object distance",
         [](TMainServices& host) -> std::unique_ptr<QDialog> { return std::make_unique<TOpticsForm>(&host); },
         [](QDialog& d) { return as<TOpticsForm>(d).DistanceEdit; },
         [](QDialog& d) { ASSERT_TRUE(as<TOpticsForm>(d).ExifButton->isEnabled()); }},
        {"noise, first sigma",
         [](TMainServices& host) -> std::unique_ptr<QDialog> { return std::make_unique<TNoiseForm>(host); },
         [](QDialog& d) { return as<TNoiseForm>(d).Edits[0]; },
         [](QDialog& d) {
             auto& form = as<TNoiseForm>(d);
             ASSERT_GT(form.ListSelection->count(), 0);
             form.ListSelection->item(0)->setSelected(true);
             ASSERT_TRUE(form.ButtonApply->isEnabled());
         }},
    };
    for (const ReturnKeyRow& row : rows) {
        SCOPED_TRACE(row.name);
        AppEnvironment environment;
        TempFolder folder;
        ASSERT_NO_FATAL_FAILURE(returnKeyScene(folder));
        // Whatever opens is answered as a second Return would answer it.
        DialogScript dialogs;
        dialogs.Then([](QDialog& opened) {
            if (auto* list = qobject_cast<TListSelectForm*>(&opened); list && list->ListBox1->count() > 0)
                list->ListBox1->setCurrentRow(0);
            QTest::keyClick(opened.focusWidget() ? opened.focusWidget() : &opened, Qt::Key_Return);
        });
        TDetachedMainServices host;
        std::unique_ptr<QDialog> dialog = row.make(host);
        ASSERT_NO_FATAL_FAILURE(showForReturn(*dialog));
        ASSERT_NO_FATAL_FAILURE(row.prepare(*dialog));
        QLineEdit* edit = row.edit(*dialog);
        ASSERT_TRUE(edit && edit->isVisible());
        edit->setFocus();

        std::map<QPushButton*, int> clicks;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            QObject::connect(button, &QPushButton::clicked, dialog.get(), [&clicks, button] { ++clicks[button]; });
        std::map<QLineEdit*, QString> before;
        for (QLineEdit* other : dialog->findChildren<QLineEdit*>())
            if (other != edit)
                before[other] = other->text();

        QTest::keyClick(edit, Qt::Key_Return);

        EXPECT_TRUE(dialog->isVisible());
        for (const auto& [button, count] : clicks)
            EXPECT_EQ(count, 0) << button->text().toStdString();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QStringLiteral(", ")).toStdString();
        for (const auto& [other, text] : before)
            EXPECT_EQ(other->text(), text) << other->objectName().toStdString();
    }
}

// The project preview names "Load" its default: Return in the project list loads the selected
// project. A focused button takes Return itself: "Abort" does not load.
TEST(DialogReturnKey, ANamedDefaultTakesReturnAndAFocusedButtonItsOwn)
{
    AppEnvironment environment;
    TempFolder folder;
    folder.write(QStringLiteral("a.tvj"), "# none\r\n");
    TDetachedMainServices host;
    for (const bool onAbort : {false, true}) {
        SCOPED_TRACE(onAbort ? "Abort focused" : "in the list");
        TPreviewProjectForm preview(host, nullptr);
        ASSERT_NO_FATAL_FAILURE(showForReturn(preview));
        preview.ListFolder(folder.path());
        ASSERT_EQ(preview.ListView1->topLevelItemCount(), 1);
        preview.ListView1->setCurrentItem(preview.ListView1->topLevelItem(0));
        QWidget* target = onAbort ? static_cast<QWidget*>(preview.BitBtn3) : preview.ListView1;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_FALSE(preview.isVisible());
        EXPECT_EQ(preview.result(), onAbort ? int(mrNone) : int(mrOK));
        EXPECT_EQ(preview.ChosenProjectFile().isEmpty(), onAbort);
    }
}

// A window without a named default that handles Return itself (the stereo window stores the point,
// the browsers load) gets Return also while one of its buttons has the focus.
TEST(DialogReturnKey, WithoutADefaultTheWindowsOwnReturnHandlingGetsIt)
{
    AppEnvironment environment;
    struct OwnReturn : QDialog {
        int Returns = 0;
        void keyPressEvent(QKeyEvent* key) override
        {
            if (key->key() == Qt::Key_Return)
                ++Returns;
            else
                QDialog::keyPressEvent(key);
        }
    } dialog;
    auto* measure = new QPushButton(QStringLiteral("Measure"), &dialog);
    int clicks = 0;
    QObject::connect(measure, &QPushButton::clicked, [&clicks] { ++clicks; });
    ASSERT_NO_FATAL_FAILURE(showForReturn(dialog));
    measure->setFocus();
    QTest::keyClick(measure, Qt::Key_Return);
    EXPECT_EQ(dialog.Returns, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(dialog.isVisible());
}
