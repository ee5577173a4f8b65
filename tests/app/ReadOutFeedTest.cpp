// The main window hands an image window's read-outs to the image scale frame: the distances of
// every move and click while the frame is shown, marked as taken over only at clicks.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ChildForm.h"
#include "CursorReadout.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "TMainForm.h"
#include "TmcmImage.h"
#include "Transform2D.h"

#include <cmath>
#include <vector>

namespace {

class ScaleFeedFrame : public TFrame, public TImageScaleDistanceView {
public:
    using TFrame::TFrame;
    struct Taken {
        bool takeOver;
        int decimals;
        double s, sImage, sObject;
    };
    void TakeDistance(bool takeOver, int decimals, double s, double sImage, double sObject) override
    {
        taken.push_back({takeOver, decimals, s, sImage, sObject});
    }
    std::vector<Taken> taken;
};

TEST(ReadOutFeeds, TheImageScaleFrameTakesDistancesWhileShownAndKeepsThoseOfClicks)
{
    AppEnvironment environment;
    ScaleFeedFrame* scale = nullptr;
    RegisterFrame(QStringLiteral("FrameImageScale"), [&scale](TMainServices& host, QWidget* parent) -> TFrame* {
        return scale = new ScaleFeedFrame(host, parent);
    });
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.show();
    ASSERT_TRUE(scale);

    TImageRecord image;
    image.ImageNumber = 1;
    image.Picture = std::make_unique<TmcmImage>(60, 40, IF_GREY8);
    SetTransform2D(image.Orientation.ImageToPixel, 0, 1, 0, 0, 0, 1, 0, 0);
    TChildForm1 window;
    window.resize(60, 40);
    window.SetImage(&image);
    TImageMouse& mouse = window.Mouse();

    // Hidden: nothing handed over.
    form.ShowFrame(scale, false);
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(10, 10));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(scale->taken.empty());

    form.ShowFrame(scale, true);
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(13, 14));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(13, 14));
    ASSERT_EQ(scale->taken.size(), 2u);
    EXPECT_FALSE(scale->taken[0].takeOver);
    EXPECT_TRUE(scale->taken[1].takeOver);
    for (const ScaleFeedFrame::Taken& t : scale->taken) {
        EXPECT_EQ(t.decimals, 2);
        EXPECT_DOUBLE_EQ(t.s, 5.0);       // from the click at (10, 10)
        EXPECT_DOUBLE_EQ(t.sImage, 5.0);  // image coordinates are pixels here
    }
    // The same pixel again: no distance.
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(13, 14));
    ASSERT_EQ(scale->taken.size(), 3u);
    EXPECT_DOUBLE_EQ(scale->taken[2].s, 0.0);
    EXPECT_DOUBLE_EQ(scale->taken[2].sObject, 0.0);
    dialogs.Press(mrNo);
    form.close();
}

}  // namespace
