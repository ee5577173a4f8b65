// The object dialog's polygon page and the object tools on a copy of the demo project: a closed
// polygon of points 101-104 of "New points" made in the polygon editor (its length shown), a 3 x 3
// raster of object points in a new object, "New points" transformed by factor 2 into "Copy"
// through the transform command and "Copy" renumbered +100 on its coordinates page; saved under a
// new name and reopened, all of it is there.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTabWidget>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "EditPolyForm.h"
#include "FrameRegistry.h"
#include "Geometry.h"
#include "ModalRun.h"
#include "ObjectDialogs.h"
#include "ObjectCoordinatesPage.h"
#include "ObjectPropertiesForm.h"
#include "PointRasterForm.h"
#include "PolygonPage.h"
#include "ProgramState.h"
#include "RenumberPointsForm.h"
#include "Settings.h"
#include "TMainForm.h"
#include "TransformPointsForm.h"
#include "Units.h"

TEST(ObjectPagesRoad, PolygonRasterAndTransformKeptOnReopening)
{
    DemoRoad road([] { RegisterObjectDialogs(); });
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const TempFolder& folder = road.folder;
    TBodyRecord* newPoints = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), newPoints), 0);
    ASSERT_TRUE(newPoints->Points);
    const XYZcoordinates original = newPoints->Points->Points;
    double expectedLength = 0.0;
    {
        ObjectPointRecord p[4];
        for (int i = 0; i < 4; ++i)
            ASSERT_GE(FindPointXYZ(*newPoints->Points, 101 + i, p[i]), 0);
        // Closed, yet its length runs 101-102-103-104 without the closing side.
        for (int i = 0; i < 3; ++i)
            expectedLength += DistancePointsXYZ(p[i], p[i + 1]);
    }
    CurrentObject = newPoints;

    // Object properties, Polygons page: New, the points typed, closed, OK; the length in the list.
    QString shownLength;
    QString rasterObject;
    dialogs.Then([&](QDialog& dialog) {
        auto& properties = dynamic_cast<TObjectPropertiesForm&>(dialog);
        properties.PageControl1->setCurrentIndex(3);
        auto* page = properties.findChild<TPolygonPage*>();
        ASSERT_TRUE(page);
        page->NewPolygon();
        ASSERT_EQ(page->Model->rowCount(), 1);
        EXPECT_EQ(page->Label18->text(), QStringLiteral("1 Polygons"));
        EXPECT_EQ(page->Model->index(0, 1).data().toString(), QStringLiteral("101,102,103,104,"));
        EXPECT_EQ(page->Model->index(0, 3).data().toString(), QStringLiteral("Yes"));
        shownLength = page->Model->index(0, 4).data().toString();
        // "New" gives another object for the raster.
        QTest::mouseClick(properties.Button8, Qt::LeftButton);
        rasterObject = CurrentObject->Body;
        QTest::mouseClick(properties.BitBtn2, Qt::LeftButton);
    });
    dialogs.Then([](QDialog& dialog) {
        auto& editor = dynamic_cast<TEditPolyForm&>(dialog);
        editor.Edit2->setText(QStringLiteral("Square"));
        editor.Edit1->setText(QStringLiteral("101,102,103,104"));
        editor.CheckBox1->setChecked(true);
        QTest::mouseClick(editor.BitBtn2, Qt::LeftButton);
    });
    auto* properties = form.Dialog(QStringLiteral("TObjectPropertiesForm"));
    ASSERT_TRUE(properties);
    EXPECT_EQ(RunModal(*properties), QDialog::Accepted);
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_TRUE(newPoints->Polygons && newPoints->Polygons->Find(QStringLiteral("Square")));
    EXPECT_EQ(shownLength, FormatValueUnit(expectedLength, LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                                           LayoutSettings.DecimalsObject, true));
    TBodyRecord* raster = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(rasterObject, raster), 0);
    ASSERT_EQ(CurrentObject, raster);

    // The raster dialog on the new object: X and Y 0 to 2 m by 1 m, Z 0: nine points from 1.
    std::unique_ptr<QDialog> rasterDialog((*FindDialogFactory(QStringLiteral("TPointRasterForm")))(form, &form));
    dialogs.Then([](QDialog& dialog) {
        auto& f = dynamic_cast<TPointRasterForm&>(dialog);
        EXPECT_EQ(f.Edit1->text(), QStringLiteral("1"));
        const char* const texts[] = {"0", "2", "1", "0", "2", "1", "0", "0", "0"};
        for (int i = 0; i < 9; ++i)
            f.Edits[size_t(i)]->setText(QLatin1String(texts[i]));
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    });
    dialogs.Press(mrYes);
    EXPECT_EQ(RunModal(*rasterDialog), QDialog::Accepted);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("9 points to be created?")))
        << dialogs.shown.join(QLatin1Char('|')).toStdString();
    rasterDialog.reset();
    ASSERT_TRUE(raster->Points);
    ASSERT_EQ(raster->Points->Points.size(), 9u);
    EXPECT_EQ(raster->Points->Points[8].PointNumber, 9);
    EXPECT_DOUBLE_EQ(raster->Points->Points[8].X, 2000.0);  // mm

    // The transform command on "New points": factor 2 (linked into Y and Z) into "Copy".
    CurrentObject = newPoints;
    QAction* transform = form.Command(QStringLiteral("ObjekteUmrechnen1"));
    ASSERT_TRUE(transform && transform->isVisible());
    dialogs.Then([](QDialog& dialog) {
        auto& f = dynamic_cast<TTransCoordForm&>(dialog);
        QLineEdit* factor = f.Fields[tfFactorX];
        factor->setFocus();
        factor->selectAll();
        QTest::keyClicks(factor, QStringLiteral("2"));
        EXPECT_EQ(f.Fields[tfFactorZ]->text(), QStringLiteral("2"));
        f.ComboBox2->setEditText(QStringLiteral("Copy"));
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    });
    transform->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    TBodyRecord* copy = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Copy"), copy), 0);
    ASSERT_TRUE(copy->Points);
    ASSERT_EQ(copy->Points->Points.size(), original.size());
    EXPECT_DOUBLE_EQ(copy->Points->Points[0].X, 2.0 * original[0].X);
    EXPECT_DOUBLE_EQ(newPoints->Points->Points[0].X, original[0].X);
    EXPECT_TRUE(CurrentProject->Modified);

    // "Copy" renumbered +100 through the renumber dialog of its coordinates page.
    CurrentObject = copy;
    dialogs.Then([](QDialog& dialog) {
        auto& properties = dynamic_cast<TObjectPropertiesForm&>(dialog);
        properties.PageControl1->setCurrentIndex(2);
        auto* page = properties.findChild<TObjectCoordinatesPage*>();
        ASSERT_TRUE(page);
        page->Neunummerieren1Click();
        QTest::mouseClick(properties.BitBtn2, Qt::LeftButton);
    });
    dialogs.Then([](QDialog& dialog) {
        auto& renumber = dynamic_cast<TPointNumbersForm&>(dialog);
        EXPECT_TRUE(renumber.RadioButton1->isChecked());  // no rows selected: all points
        renumber.mcmIntEdit1->setText(QStringLiteral("100"));
        QTest::mouseClick(renumber.BitBtn1, Qt::LeftButton);
    });
    EXPECT_EQ(RunModal(*properties), QDialog::Accepted);
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(copy->Points->Points.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i)
        EXPECT_EQ(copy->Points->Points[i].PointNumber, original[i].PointNumber + 100) << i;

    ASSERT_NO_FATAL_FAILURE(SaveCloseAndReopen(form, dialogs, folder.file(QStringLiteral("pages.tvj"))));
    TBodyRecord* reread = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), reread), 0);
    ASSERT_TRUE(reread->Polygons);
    const TPolygonRecord* square = reread->Polygons->Find(QStringLiteral("Square"));
    ASSERT_TRUE(square);
    EXPECT_TRUE(square->Closing);
    EXPECT_EQ(square->PointNumbers, (std::vector<int>{101, 102, 103, 104}));
    ASSERT_GE(ProjectObjects.GetBody(rasterObject, reread), 0);
    ASSERT_TRUE(reread->Points);
    EXPECT_EQ(reread->Points->Points.size(), 9u);
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Copy"), reread), 0);
    ASSERT_TRUE(reread->Points);
    ASSERT_EQ(reread->Points->Points.size(), original.size());
    EXPECT_NEAR(reread->Points->Points[3].Y, 2.0 * original[3].Y, 1e-6);
    for (size_t i = 0; i < original.size(); ++i)
        EXPECT_EQ(reread->Points->Points[i].PointNumber, original[i].PointNumber + 100) << i;
    form.close();
}
