// The polygons command as a user runs it on a copy of the demo project: a polygon made on "Control
// points", points 1 to 4 clicked in image 1 and confirmed, closed, saved under a new name and
// reopened: the closed polygon 1-2-3-4 is in the file.

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "EditPolyForm.h"
#include "../measure/ClickTargets.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MeasureFrames.h"
#include "MeasureWindows.h"
#include "MessageForms.h"
#include "ObjectDialogs.h"
#include "ObjectPropertiesForm.h"
#include "PanelFrames.h"
#include "PolygonFrame.h"
#include "ProgramState.h"
#include "Resection.h"
#include "Settings.h"
#include "StyleForm.h"
#include "TFramePointSelect.h"
#include "TMainForm.h"

TEST(PolygonRoad, FourClickedPointsClosedSavedAndReopened)
{
    // The lambda registers the frames and dialogs this road needs.
    DemoRoad road([] {
        RegisterMeasureFrames();
        RegisterPointMeasureFrames();
        RegisterObjectDialogs();
        RegisterPanelFrames();
    });
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const TempFolder& folder = road.folder;
    TBodyRecord* control = road.control;
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image && image->ImagePoints);
    // Orients image 1 on the control points so that the object points can be projected into it
    // further down.
    ResectOnControlPoints(*image, *control);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window);
    // Control becomes the current object and image 1's window the active one, so the command below
    // works on them.
    CurrentObject = control;
    window->FormActivate();

    QAction* command = form.Command(QStringLiteral("ObjektePolygone1"));
    ASSERT_TRUE(command && command->isVisible());
    command->trigger();
    TFrame* dock = form.Frame(QStringLiteral("FramePolygons"));
    ASSERT_TRUE(dock);
    auto* frame = dock->findChild<TFramePolygons*>();
    ASSERT_TRUE(frame && frame->isVisible());
    EXPECT_EQ(frame->FrameObject, control);
    // The polygons frame puts the window into object point selection, and its list shows every
    // point of the object.
    EXPECT_EQ(window->Mode(), TMeasureMode::SelectObjectPoint);
    EXPECT_EQ(frame->ObjectPointListBox->count(), control->Points->Count);

    // "New polygon": the polygon dialog proposes the next name; its name, closed flag and width are taken.
    QString proposed;
    // Runs on the next modal dialog: it records the proposed name, renames the polygon, sets the
    // width that is checked further down to 3, and closes with BitBtn2, which keeps the entries.
    dialogs.Then([&proposed](QDialog& dialog) {
        auto& polygon = dynamic_cast<TEditPolyForm&>(dialog);
        EXPECT_EQ(polygon.windowTitle(), QStringLiteral("Polygon properties"));
        proposed = polygon.Edit2->text();
        polygon.Edit2->setText(QStringLiteral("Outline"));
        polygon.mcmIntSpin4->setValue(3);
        polygon.BitBtn2->click();
    });
    // Read before the click: with a counter of 4, the dialog proposes "Polygon5".
    const int counter = PolygonNameCounterValue();
    QTest::mouseClick(frame->spNewPolygon, Qt::LeftButton);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(proposed, QStringLiteral("Polygon%1").arg(counter + 1));
    ASSERT_EQ(frame->PolygonListBox->count(), 1);
    EXPECT_EQ(frame->PolygonListBox->currentItem()->text(), QStringLiteral("Outline"));
    EXPECT_EQ(control->Polygons->Object(0)->PolygonStyle.Line.LineWidth, 3);

    // For points 1 to 4, each object point is projected into image 1 to give its click target. One
    // Yes is queued per point, for the question each click asks.
    XYcoordinates targets;
    for (int number = 1; number <= 4; ++number) {
        ObjectPointRecord p;
        ASSERT_GE(FindPointXYZ(*control->Points, number, p), 0);
        ImagePointRecord imagePoint, pixel;
        ASSERT_TRUE(ProjectObjectPoint(*image, p, imagePoint, true, pixel));
        targets.push_back(imagePoint);
        dialogs.Press(mrYes);
    }
    // Cleared so that the check after the clicks shows the clicks themselves marked the project
    // modified.
    CurrentProject->Modified = false;
    ClickTargets(*window, *image, targets);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(dialogs.shown.join(QLatin1Char('|')).contains(QStringLiteral("Add point 4 to polygon?")))
        << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(CurrentProject->Modified) << "clicked points must be saved";
    ASSERT_EQ(frame->PolyPointList->count(), 4);
    // The close button sets the polygon's Closing flag, which survives the save.
    QTest::mouseClick(frame->spClosePolygon, Qt::LeftButton);
    EXPECT_TRUE(control->Polygons->Object(0)->Closing);

    // Properties: the style dialog on the polygon's style, kept after OK.
    CurrentProject->Modified = false;
    // The style dialog gets transparency 30 and is accepted; the polygon's style must take it
    // over.
    dialogs.Then([](QDialog& dialog) {
        auto& style = dynamic_cast<TGraphStyleForm&>(dialog);
        style.Style.Transparency = 30;
        style.accept();
    });
    QTest::mouseClick(frame->SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(control->Polygons->Object(0)->PolygonStyle.Transparency, 30);
    EXPECT_TRUE(CurrentProject->Modified);

    // A double click on the polygon opens the object properties on their polygons page.
    CurrentProject->Modified = false;
    // -1 until the properties dialog reports its page. The single click selects the row before the
    // double click opens the dialog.
    int page = -1;
    dialogs.Then([&page](QDialog& dialog) {
        page = dynamic_cast<TObjectPropertiesForm&>(dialog).PageControl1->currentIndex();
        dialog.accept();
    });
    const QRect row = frame->PolygonListBox->visualItemRect(frame->PolygonListBox->item(0));
    QTest::mouseClick(frame->PolygonListBox->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(frame->PolygonListBox->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(page, 3);
    EXPECT_TRUE(CurrentProject->Modified);
    // The properties dialog leaves the polygon's four points in the frame.
    ASSERT_EQ(frame->PolyPointList->count(), 4);

    // Close ends the command; the window leaves mode 25.
    QPushButton* close = nullptr;
    // The Close button is found by its text among the frame's push buttons.
    for (QPushButton* b : frame->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Close"))
            close = b;
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    // Closing hides the dock and takes the window out of the polygon's selection mode.
    EXPECT_TRUE(form.DockOf(dock)->isHidden());
    EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);

    // With the frame closed, an object point caught in the window goes into the point selection's
    // number, and the hidden frame asks nothing.
    auto* panel = dynamic_cast<TFramePointSelect*>(form.PointPanel());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->isVisible());
    // With RadioButton2 checked, the catch button puts the window into object point selection.
    panel->RadioButton2->click();
    ASSERT_TRUE(panel->RadioButton2->isChecked());
    window->FormActivate();
    panel->sbCatchPoint->click();
    ASSERT_EQ(window->Mode(), TMeasureMode::SelectObjectPoint);
    // The number must differ from 3 beforehand, so that 3 afterwards proves the click set it.
    ASSERT_NE(panel->EditPoint->value(), 3);
    // Only questions asked after this count are compared.
    const qsizetype asked = dialogs.shown.size();
    ClickTargets(*window, *image, {targets[2]});
    EXPECT_EQ(dialogs.shown.mid(asked), QStringList());
    EXPECT_EQ(panel->EditPoint->value(), 3);
    // The hidden polygons frame took no point: the polygon still has four.
    EXPECT_EQ(control->Polygons->Object(0)->PointNumbers.size(), 4u);
    // A second click on the catch button ends the selection mode.
    panel->sbCatchPoint->click();
    EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);

    // Saves under a new name, closes and reopens, then reads the polygon back from the reread
    // object by its name.
    ASSERT_NO_FATAL_FAILURE(SaveCloseAndReopen(form, dialogs, folder.file(QStringLiteral("polygons.tvj"))));
    TBodyRecord* reread = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), reread), 0);
    ASSERT_TRUE(reread->Polygons);
    const TPolygonRecord* polygon = reread->Polygons->Find(QStringLiteral("Outline"));
    ASSERT_TRUE(polygon);
    EXPECT_TRUE(polygon->Closing);
    // The points come back in the order they were clicked.
    EXPECT_EQ(polygon->PointNumbers, (std::vector<int>{1, 2, 3, 4}));
    form.close();
}
