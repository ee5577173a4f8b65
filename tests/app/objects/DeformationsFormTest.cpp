// Objects > Deformations on the demo project: a shifted copy of the control points compared with
// them, the statistics shown and protocolled, the differences saved as a new object (the project
// modified), and object 2 renumbered after object 1 only once.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "DeformationsForm.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"
#include "TextFiles.h"

TEST(DeformationsRoad, ShiftedCopyIsMeasuredSavedAndSynchronized)
{
    DemoRoad road([] { RegisterDeformationDialogs(); });
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const TempFolder& folder = road.folder;
    TBodyRecord* control = road.control;
    ASSERT_TRUE(control->Points && control->Points->Count >= 3);
    // The copy: Z raised by 2 and the numbers of the first two points swapped (Synchronize puts
    // them back).
    TBodyRecord* moved = ProjectObjects.NewBody(QStringLiteral("Moved"));
    ASSERT_TRUE(moved);
    moved->Points = std::make_unique<TCoordinateListXYZ>(moved);
    const XYZcoordinates& source = control->Points->Points;
    for (size_t i = 0; i < source.size(); ++i) {
        ObjectPointRecord p = source[i];
        p.Z += 2.0;
        p.PointNumber = source[i < 2 ? 1 - i : i].PointNumber;
        AddOrReplacePointXYZ(*moved->Points, p);
    }
    const int matched = control->Points->Count;
    CurrentObject = control;
    CurrentProject->Modified = false;
    LayoutSettings.MetricUnitsObject = 1;
    LayoutSettings.DecimalsObject = 3;

    QString meanZ, meanAll, maxPoint;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TDeformationsForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("Control points"));
        f->ComboBox2->setCurrentText(QStringLiteral("Moved"));
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        meanZ = f->ListView1->item(0, 3)->text();
        meanAll = f->ListView1->item(0, 4)->text();
        maxPoint = f->ListView1->item(3, 3)->text();
        f->ComboBox3->setCurrentText(QStringLiteral("Differences"));
        QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
        // The extension follows the filter entry.
        EXPECT_EQ(f->ExportTo(folder.file(QStringLiteral("diff.txt")), 2), 0);
        EXPECT_EQ(ReadLines(folder.file(QStringLiteral("diff.csv"))).filter(QStringLiteral(";")).size(), control->Points->Count);
        QTest::mouseClick(f->BitBtn6, Qt::LeftButton);  // confirm, then the count
        QTest::mouseClick(f->BitBtn6, Qt::LeftButton);
        QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    });
    dialogs.Press(mrYes).Press(mrOK).Press(mrYes).Press(mrOK);
    form.Command(QStringLiteral("ObjekteDeformationen1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(meanZ, QStringLiteral("-2.000"));
    EXPECT_EQ(meanAll, QStringLiteral("-0.667"));
    EXPECT_EQ(maxPoint, QString::number(source[0].PointNumber));

    TBodyRecord* saved = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Differences"), saved), 0);
    ASSERT_TRUE(saved->Points);
    EXPECT_EQ(saved->Points->Count, matched);
    EXPECT_DOUBLE_EQ(saved->Points->Points[0].SZ, -2.0);
    EXPECT_TRUE(CurrentProject->Modified);
    const QStringList shown = dialogs.shown.filter(QStringLiteral("points renumbered"));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("2 points renumbered")) << "one swap gives both points their numbers back";
    EXPECT_EQ(shown[1], QStringLiteral("0 points renumbered"));
    EXPECT_EQ(moved->Points->Points[0].PointNumber, source[0].PointNumber);
    const QStringList protocol = ReadLines(ProtocolFileName(QStringLiteral("deformations.txt")));
    EXPECT_TRUE(protocol.contains(QString::number(matched) + QStringLiteral(" Points")));
    CurrentProject->Modified = false;
}

// Export before any Calculate still asks for the file and writes it, without lines.
TEST(DeformationsRoad, ExportBeforeCalculatingWritesAnEmptyFile)
{
    DemoRoad road([] { RegisterDeformationDialogs(); });
    ASSERT_TRUE(road.opened);
    DialogScript& dialogs = road.dialogs;
    const QString file = road.folder.file(QStringLiteral("nothing.txt"));
    dialogs.Then([](QDialog& dialog) {
        auto* f = qobject_cast<TDeformationsForm*>(&dialog);
        ASSERT_TRUE(f);
        QTest::mouseClick(f->BitBtn5, Qt::LeftButton);
        QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
    });
    dialogs.Choose(file);
    road.form->Command(QStringLiteral("ObjekteDeformationen1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Save")));
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

// Export asks about the file its entry writes: "old" typed under the text entry asks about old.txt,
// "old.txt" typed under the Excel entry about old.csv. Return (No) keeps the file and the dialog; Yes
// replaces it.
TEST(DeformationsRoad, ExportAsksAboutTheFileItsEntryWrites)
{
    DemoRoad road([] { RegisterDeformationDialogs(); });
    ASSERT_TRUE(road.opened);
    DialogScript& dialogs = road.dialogs;
    const struct {
        int entry;
        const char* typed;
        const char* written;
    } cases[] = {{1, "old", "old.txt"}, {2, "old.txt", "old.csv"}};
    for (const auto& c : cases) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.typed) + (yes ? ", Yes" : ", No"));
            ASSERT_TRUE(road.folder.write(QLatin1String(c.written), "mine\n"));
            dialogs.Then([](QDialog& dialog) {
                auto* f = qobject_cast<TDeformationsForm*>(&dialog);
                ASSERT_TRUE(f);
                QTest::mouseClick(f->BitBtn5, Qt::LeftButton);
                QTest::mouseClick(f->BitBtn2, Qt::LeftButton);
            });
            bool stayed = false;
            dialogs.Type(road.folder.path(), QLatin1String(c.typed), c.entry, &stayed);
            if (yes)
                dialogs.Press(mrYes);
            else
                dialogs.Key(Qt::Key_Return);
            dialogs.shown.clear();
            road.form->Command(QStringLiteral("ObjekteDeformationen1"))->trigger();
            EXPECT_EQ(dialogs.pending(), 0);
            EXPECT_EQ(dialogs.shown.filter(QStringLiteral("already exists")),
                      QStringList{QLatin1String(c.written) +
                                  QStringLiteral(" already exists.\nDo you want to replace it?")});
            EXPECT_EQ(stayed, !yes);
            // Nothing was calculated: the replaced file is empty.
            EXPECT_EQ(road.folder.read(QLatin1String(c.written)), yes ? QByteArray() : QByteArray("mine\n"));
        }
    }
}
