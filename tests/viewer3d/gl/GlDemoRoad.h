#pragma once
// The road tests of the 3D views under a display with GL: skipped without one; otherwise the demo
// opened through the menu with what the test registers, the control points current, every image
// resected on them, and control point 1 at hand.
#include "AppTestSupport.h"
#include "Bodies.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "ViewerSurface.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class GlDemoRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !OffscreenGLAvailable())
            GTEST_SKIP() << "no display with GL (run under xvfb-run)";
    }

    // Opens the road; call it inside ASSERT_NO_FATAL_FAILURE.
    void Open(const std::function<void()>& registrations)
    {
        road = std::make_unique<DemoResectedRoad>(registrations);
        ASSERT_TRUE(road->ready);
        CurrentObject = road->control;
        ASSERT_GE(FindPointXYZ(*road->control->Points, 1, p1), 0);
    }

    std::unique_ptr<DemoResectedRoad> road;
    ObjectPointRecord p1;
};
