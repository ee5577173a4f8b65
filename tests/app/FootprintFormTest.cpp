// Graphics > Image footprints on the demo project with its four images resected: the footprints are
// drawn in their colour, the track bar sets the magnification, Copy puts the plot on the clipboard,
// and closing puts back an orientation changed meanwhile.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QtTest/QTest>

#include <array>
#include <cmath>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "FootprintForm.h"
#include "Footprints.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"

namespace {

// True when the colour is within one pixel of the point (lines round either way).
bool footprintColourNear(const QImage& image, QPoint at, QRgb colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && (image.pixel(p) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
        }
    return false;
}

}  // namespace

TEST(FootprintRoad, FootprintsTrackBarCopyAndRestoredOrientations)
{
    AppEnvironment environment;
    RegisterFootprintForm();
    TempFolder folder;
    DialogScript dialogs;
    const QString demo = CopyDemoProject(folder);
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(form, dialogs, demo));
    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    for (int number = 1; number <= 4; ++number) {
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image);
        ResectOnControlPoints(*image, *control);
    }
    CurrentObject = control;
    // A pure green that nothing else in the plot uses.
    LayoutSettings.FieldOfViewLine.Color = 0x00FF00;
    LayoutSettings.FieldOfViewLine.LineWidth = 1;
    LayoutSettings.FieldOfViewLine.LineType = 0;
    LayoutSettings.FieldOfViewLine.Show = 1;
    const double x0 = GetImageRecord(ProjectImages, 1)->Orientation.Exterior.X0;

    int footprintsSeen = 0;
    int blankBefore = 0;
    double factor = 0.0;
    QImage copied, plot;
    dialogs.Then([&](QDialog& dialog) {
        auto* f = qobject_cast<TFootprintForm*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Footprints"));
        ASSERT_EQ(f->ListBox1->count(), 4);
        EXPECT_TRUE(f->CheckBox6->isChecked());
        // Nothing selected: no footprint colour anywhere.
        for (int y = 0; y < f->Picture.height(); ++y)
            for (int x = 0; x < f->Picture.width(); ++x)
                blankBefore += (f->Picture.pixel(x, y) & 0xFFFFFF) == 0x00FF00;
        f->ListBox1->selectAll();
        QTest::mouseClick(f->Button1, Qt::LeftButton);
        // The area := the footprints' extents, so every footprint lies inside the plot.
        QTest::mouseClick(f->Label11, Qt::LeftButton);
        QTest::mouseClick(f->Label12, Qt::LeftButton);
        QTest::mouseClick(f->Button1, Qt::LeftButton);
        const TFootprintArea area = f->Area();
        EXPECT_NEAR(area.Z, control->Points->MinZ, 0.01);
        const double s = FootprintScale(area, f->Picture.width(), f->Picture.height());
        EXPECT_NEAR(f->Scale(), s, 1e-6 * s);
        for (int number = 1; number <= 4; ++number) {
            std::array<ObjectPointRecord, 4> corners;
            ASSERT_TRUE(FootprintCorners(GetImageRecord(ProjectImages, number)->Orientation, area.Z, corners));
            // The middle of each footprint edge carries the footprint colour.
            int edges = 0;
            for (int k = 0; k < 4; ++k) {
                const ObjectPointRecord& p = corners[static_cast<size_t>(k)];
                const ObjectPointRecord& q = corners[static_cast<size_t>((k + 1) % 4)];
                edges += footprintColourNear(f->Picture, FootprintPixel(area, s, (p.X + q.X) / 2, (p.Y + q.Y) / 2),
                                             qRgb(0, 255, 0));
            }
            footprintsSeen += edges == 4;
        }
        f->TrackBar1->setValue(-5);
        factor = f->Factor();
        QApplication::clipboard()->clear();
        f->CopyPlot();
        copied = QApplication::clipboard()->image();
        plot = f->Picture;
        // The drawing may change orientations; closing puts the saved ones back.
        GetImageRecord(ProjectImages, 1)->Orientation.Exterior.X0 = x0 + 1000.0;
        QTest::mouseClick(f->ButtonClose, Qt::LeftButton);
    });
    form.Command(QStringLiteral("GrafikFootprints1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(blankBefore, 0);
    EXPECT_EQ(footprintsSeen, 4);
    EXPECT_DOUBLE_EQ(factor, 1e-5);
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), plot.size());
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), plot.convertToFormat(QImage::Format_RGB32));
    EXPECT_DOUBLE_EQ(GetImageRecord(ProjectImages, 1)->Orientation.Exterior.X0, x0);
}
