// Objects > Create point images on the demo project with its images resected: a window size that
// is no number keeps the dialog open, then chips of every control point in every image join the
// object; opened again, the dialog lists each point once and writes image-point chips as files.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "PointImagesForm.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"
#include "TextFiles.h"
#include "TmcmImage.h"

TEST(PointImagesRoad, ObjectChipsThenImagePointFiles)
{
    // The setup callback registers the point images dialog, so the demo road's main form can open
    // it.
    DemoRoad road([] { RegisterPointImagesForm(); });
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TBodyRecord* control = road.control;
    int due = 0, imagePointsDue = 0;
    // Each of the four demo images is resected on the control points, and each control point that
    // projects onto a pixel inside its picture, from 0 to Width - 1 and from 0 to Height - 1,
    // counts as one chip due.
    for (int number = 1; number <= 4; ++number) {
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image);
        ResectOnControlPoints(*image, *control);
        ASSERT_TRUE(image->Picture && !image->Picture->IsEmpty()) << "the demo's pictures are loaded";
        for (const ObjectPointRecord& p : control->Points->Points) {
            ImagePointRecord xy, pixel;
            if (ProjectObjectPoint(*image, p, xy, true, pixel) && pixel.X >= 0
                && pixel.X <= image->Picture->Width() - 1 && pixel.Y >= 0 && pixel.Y <= image->Picture->Height() - 1)
                ++due;
        }
        // Only image 1's image point count is kept, because the second run writes files for image
        // 1 alone.
        if (number == 1 && image->ImagePoints)
            imagePointsDue = image->ImagePoints->Count;
    }
    ASSERT_GT(due, 0);
    ASSERT_GT(imagePointsDue, 0);
    CurrentObject = control;
    // Modified is cleared so that the later check shows the dialog's run set it.
    CurrentProject->Modified = false;
    // A window size of 9 is set, and the dialog must show it when it opens.
    LayoutSettings.CatchRadiusPointImages = 9;

    bool stayedOpen = false;
    QStringList refusals;
    bool markedRed = false, markTakenOff = false;
    const auto red = [](const QLineEdit* edit) { return edit->palette().color(QPalette::Text) == QColor(Qt::red); };
    // The hook drives the first opening: every point and all four images must be selected, two bad
    // sizes are tried, and then size 6 is confirmed.
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TPointImagesForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Edit1->text(), QStringLiteral("9")) << "the window size of the layout settings";
        EXPECT_EQ(f->ListBox1->count(), control->Points->Count);
        EXPECT_EQ(f->ListBox1->selectedItems().size(), control->Points->Count);
        EXPECT_EQ(f->ListBox2->selectedItems().size(), 4);
        // Neither a word nor a negative size is taken; the user is told and the field is marked.
        for (const char* bad : {"abc", "-3"}) {
            // Only the messages shown during this click are taken, joined with "|", so each
            // refusal must consist of exactly one message.
            const qsizetype before = dialogs.shown.size();
            f->Edit1->setText(QLatin1String(bad));
            QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
            stayedOpen = f->isVisible();
            refusals << dialogs.shown.mid(before).join(QLatin1Char('|'));
            markedRed = red(f->Edit1);
        }
        f->Edit1->setText(QStringLiteral("6"));
        // CheckBox1 is ticked for the run that follows with the valid size.
        f->CheckBox1->setChecked(true);
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        markTakenOff = !red(f->Edit1);
    });
    form.Command(QStringLiteral("ObjektePunktbildererzeugen1"))->trigger();
    EXPECT_TRUE(stayedOpen) << "a window size that is no number creates nothing";
    EXPECT_EQ(refusals, QStringList({QStringLiteral("Invalid input"), QStringLiteral("Invalid input")}));
    EXPECT_TRUE(markedRed) << "the refused window size is marked";
    EXPECT_TRUE(markTakenOff) << "the accepted one is not";
    EXPECT_EQ(LayoutSettings.CatchRadiusPointImages, 6) << "OK stores the window size back";
    ASSERT_TRUE(control->PointImages);
    EXPECT_EQ(control->PointImages->Count(), due);
    for (int i = 0; i < control->PointImages->Count(); ++i)
        EXPECT_LE(control->PointImages->Object(i)->Width(), 13);
    EXPECT_TRUE(CurrentProject->Modified);

    QString shownSize;
    int listed = 0;
    // The second opening switches to image points, turns on RadioButton2 and keeps only image 1
    // selected before confirming.
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TPointImagesForm*>(&dialog);
        ASSERT_TRUE(f);
        shownSize = f->Edit1->text();
        listed = f->ListBox1->count();
        f->ImagePointsButton->setChecked(true);
        f->RadioButton2->setChecked(true);
        f->ListBox2->clearSelection();
        f->ListBox2->item(0)->setSelected(true);
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    });
    form.Command(QStringLiteral("ObjektePunktbildererzeugen1"))->trigger();
    // Zero pending means the queued hook was used by this opening.
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(shownSize, QStringLiteral("6"));
    EXPECT_EQ(listed, control->Points->Count) << "each point once";
    EXPECT_EQ(control->PointImages->Count(), due) << "the object's chips stay";
    const QDir chips(QDir(ReportFolder).filePath(QStringLiteral("PointImages")));
    // The pattern matches files for object 1, any point and image 1; there can be no more of them
    // than image 1 has image points.
    const QStringList files = chips.entryList({QStringLiteral("O=1 P=* I=1.jpg")}, QDir::Files);
    EXPECT_GT(files.size(), 0);
    EXPECT_LE(files.size(), imagePointsDue);
}
