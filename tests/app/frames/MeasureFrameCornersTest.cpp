// The measuring frames' group boxes each carry the corner that collapses and opens them, with the
// hint "Show/hide"; the image measurement's "Series measurement" and "Interest operator" start
// collapsed.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "FrameRegistry.h"
#include "MeasureFrames.h"
#include "MeasureWindows.h"
#include "TMainForm.h"
#include "UiHelpers.h"

namespace {

QWidget* cornerOf(const QGroupBox& box)
{
    // Searching direct children only keeps widgets inside the box's own content from being taken
    // for its corner.
    for (QWidget* child : box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->toolTip() == QStringLiteral("Show/hide"))
            return child;
    return nullptr;
}

TEST(MeasureFrameCorners, EveryGroupCollapsesByItsCorner)
{
    DemoRoad road([] {
        RegisterMeasureFrames();
        RegisterPointMeasureFrames();
    });
    ASSERT_TRUE(road.opened);
    struct Case {
        const char* frame;
        int boxes;
        QStringList collapsed;  // titles of the boxes collapsed at start
    };
    const Case cases[] = {
        {"FrameImageMeas", 6, {QStringLiteral("Series measurement"), QStringLiteral("Interest operator")}},
        {"FrameInterior", 3, {}},
        {"FrameGCPMeas", 3, {}},
        {"FrameEdgeMeas", 3, {}},
        {"FramePolygons", 2, {}},
        {"FramePointCloud", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        TFrame* frame = road.form->Frame(QString::fromLatin1(c.frame));
        ASSERT_TRUE(frame);
        const QList<QGroupBox*> boxes = frame->findChildren<QGroupBox*>();
        EXPECT_EQ(boxes.size(), c.boxes);
        for (QGroupBox* box : boxes) {
            SCOPED_TRACE(box->title().toStdString());
            QWidget* corner = cornerOf(*box);
            ASSERT_TRUE(corner);
            // A box is expected collapsed only when its title is listed, so two boxes with the
            // same title get the same expectation.
            const bool collapsed = c.collapsed.contains(box->title());
            EXPECT_EQ(IsGroupBoxCollapsed(corner), collapsed);
            ToggleGroupBox(corner);
            EXPECT_EQ(IsGroupBoxCollapsed(corner), !collapsed);
            // The second toggle returns the box to its starting state.
            ToggleGroupBox(corner);
        }
    }
    road.form->close();
}

}  // namespace
