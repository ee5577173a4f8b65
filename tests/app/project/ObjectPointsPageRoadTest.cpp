// The object coordinates page on a copy of the demo project through the main window: points 101 to
// 104 of "New points" copied, pasted into a new object, saved, and found again after reopening.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ChildForm.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ObjectCoordinatesPage.h"
#include "ObjectDialogs.h"
#include "ObjectPointModel.h"
#include "ObjectPropertiesForm.h"
#include "ProgramState.h"
#include "StereoModelProperties.h"
#include "TMainForm.h"

namespace {

// Collects the point numbers in their stored order, so the comparison after reopening also checks
// order. A null body or a body without a point list gives an empty vector, and the expectation
// then fails instead of dereferencing null.
std::vector<int> pointNumbersOf(const TBodyRecord* body)
{
    std::vector<int> numbers;
    if (body && body->Points)
        for (const ObjectPointRecord& p : body->Points->Points)
            numbers.push_back(p.PointNumber);
    return numbers;
}

}  // namespace

TEST(ObjectPointsPageRoad, CopiedPointsPastedIntoANewObjectStayAfterReopening)
{
    AppEnvironment environment;
    RegisterObjectDialogs();
    // The clipboard is emptied here and again at the end, so points left by another test can
    // neither be pasted here nor leak out of this one.
    PointClipboard.clear();
    TempFolder folder;
    DialogScript dialogs;
    const QString demo = CopyDemoProject(folder);
    // The demo is a write-protected sample; this road saves.
    ASSERT_TRUE(ReplaceInFile(demo, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(form, dialogs, demo));
    TBodyRecord* source = nullptr;
    // A result of 0 or more counts as found, and only then is source filled.
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), source), 0);
    // The object properties dialog is expected to open on the current object, so the page model
    // below indexes into source's points.
    CurrentObject = source;
    // The object count is kept so that exactly one new object can be checked for after OK.
    const int objects = ProjectObjects.Count();

    QString pasted;
    int marked = 0;
    // The handler is queued for the next modal dialog, which is the one opened by the object
    // properties command triggered below. The variables it fills are read only after that command
    // returns.
    dialogs.Then([&](QDialog& dialog) {
        auto& properties = static_cast<TObjectPropertiesForm&>(dialog);
        properties.PageControl1->setCurrentIndex(2);
        auto* page = qobject_cast<TObjectCoordinatesPage*>(properties.PageControl1->widget(2));
        ASSERT_TRUE(page);
        std::vector<int> rows;
        // PointIndex maps a table row to an index into source's point list, so row order need not
        // be storage order. Each row is translated to its point number before numbers 101 to 104
        // are picked out.
        for (int r = 0; r < page->Model().rowCount(); ++r) {
            const int number = source->Points->Points[size_t(page->Model().PointIndex(r))].PointNumber;
            if (number >= 101 && number <= 104)
                rows.push_back(r);
        }
        // Exactly four rows must match; a missing or duplicated number stops the handler here.
        ASSERT_EQ(rows.size(), 4u);
        // "All images": a clicked row's point is centred and marked in every window that sees it.
        page->RadioGroup1[2]->setChecked(true);
        page->ListView3DCoords->setCurrentIndex(page->Model().index(rows[0], 0));
        // Setting the current index does not run the click handler by itself, so the handler is
        // called directly.
        page->ListView3DCoordsClick();
        EXPECT_EQ(source->Points->Selected, page->Model().PointIndex(rows[0]));
        // For each image, ProjectObjectPoint reports whether the clicked point projects into it. A
        // window must carry the clicked-point overlay exactly when that is true. marked counts
        // those images.
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            TChildForm1* window = ImageWindowOf(ProjectImages.Object(i));
            ASSERT_TRUE(window);
            ImagePointRecord imagePoint, pixel;
            const bool seen = ProjectObjectPoint(*ProjectImages.Object(i), source->Points->Points[size_t(page->Model().PointIndex(rows[0]))],
                                                 imagePoint, true, pixel);
            EXPECT_EQ(bool(window->ClickedPointOverlay), seen) << i;
            marked += seen ? 1 : 0;
        }
        // The four rows are selected before Copy, which acts on the selection.
        page->SelectRows(rows);
        page->Action(QStringLiteral("&Copy"))->trigger();
        // The new object becomes the current object, so the page that receives the paste now
        // belongs to it.
        QTest::mouseClick(properties.Button8, Qt::LeftButton);  // New object
        ASSERT_NE(CurrentObject, source);
        // The new object's name is kept to find it again after the project is reopened.
        pasted = CurrentObject->Body;
        page->Action(QStringLiteral("&Paste"))->trigger();
        // The new object starts empty, so after the paste the table and its count label hold just
        // the four copied points.
        EXPECT_EQ(page->Model().rowCount(), 4);
        EXPECT_EQ(page->Label47->text(), QStringLiteral("4 Points"));
        QTest::mouseClick(properties.BitBtn2, Qt::LeftButton);  // OK
    });
    form.Command(QStringLiteral("Objekteigenschaften1"))->trigger();
    ASSERT_EQ(ProjectObjects.Count(), objects + 1);
    // At least one image must have shown the mark, or the overlay check above would have compared
    // nothing.
    EXPECT_GT(marked, 0);
    for (int i = 0; i < ProjectImages.Count(); ++i)
        EXPECT_FALSE(ImageWindowOf(ProjectImages.Object(i))->ClickedPointOverlay) << "marks go with the dialog";
    // Saving is only meaningful if the edits marked the project as modified.
    ASSERT_TRUE(CurrentProject && CurrentProject->Modified);

    // The shown list is cleared so a failed save reports only the dialogs raised while saving.
    dialogs.shown.clear();
    form.Command(QStringLiteral("Projektspeichern1"))->trigger();
    EXPECT_FALSE(CurrentProject->Modified) << dialogs.shown.join('|').toStdString();
    form.Command(QStringLiteral("Projektschliessen1"))->trigger();
    ASSERT_FALSE(CurrentProject);

    // The file name is queued for the open-file dialog raised by the load command.
    dialogs.Choose(demo);
    form.Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject);
    TBodyRecord* copy = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(pasted, copy), 0) << pasted.toStdString();
    // The pasted object holds the four numbers in descending order.
    EXPECT_EQ(pointNumbersOf(copy), (std::vector<int>{104, 103, 102, 101}));
    // The source object must still exist after reloading.
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), source), 0);
    // With the descending order, index 3 is point 101; 0.5 m is stored as 500, a factor of 1000.
    EXPECT_DOUBLE_EQ(copy->Points->Points[3].X, 500.0);  // point 101 at x = 0.5 m
    PointClipboard.clear();
}
