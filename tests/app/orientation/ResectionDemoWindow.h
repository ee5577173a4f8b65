#pragma once
#include <gtest/gtest.h>
// The main window with a copy of the demo project open, for the orientation tests.

#include <QAction>
#include <QtTest/QTest>

#include <memory>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "OrientationFrames.h"
#include "ProgramState.h"
#include "ResectionFrame.h"
#include "Settings.h"
#include "TMainForm.h"

// The main window on a copy of the demo that may be saved.
struct OrientationDemoWindow {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    QString demo;
    std::unique_ptr<TMainForm> form;

    OrientationDemoWindow()
    {
        RegisterOrientationFrames();
        demo = CopyDemoProject(folder);
        // The demo is a write-protected sample; these roads save.
        EXPECT_TRUE(ReplaceInFile(demo, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        ApplicationSettings.LoadWindows = 2;
        form->resize(1200, 820);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        dialogs.Choose(demo);
        form->Command(QStringLiteral("Projektladen1"))->trigger();
        EXPECT_TRUE(CurrentProject && CurrentProject->FileName == demo);
    }
    ~OrientationDemoWindow()
    {
        if (CurrentProject && CurrentProject->Modified)
            dialogs.Press(mrNo);
        form->close();
    }

    TBodyRecord* body(const QString& name) const
    {
        TBodyRecord* b = nullptr;
        ProjectObjects.GetBody(name, b);
        return b;
    }
    // The resection command on the image; the frame it showed.
    TFrameResect* resect(int imageNumber)
    {
        CurrentImage = GetImageRecord(ProjectImages, imageNumber);
        CurrentObject = body(QStringLiteral("Control points"));
        form->Command(QStringLiteral("Rueckwaertsschnitt1"))->trigger();
        auto* frame = dynamic_cast<TFrameResect*>(form->Frame(QStringLiteral("FrameResect")));
        EXPECT_TRUE(frame && frame->isVisible());
        return frame;
    }
};

