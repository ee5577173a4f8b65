#pragma once
// A clean program state per test, with the per-user data folder (settings, camera library) moved
// into a temporary folder so that no test touches the real one.
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "PointRasterForm.h"
#include "ProgramState.h"
#include "RenumberPointsForm.h"
#include "SelectForms.h"
#include "SelectionForm.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TransformPointsForm.h"

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ResetProgramState();
        ApplicationSettings.CameraLibrary = temp.file(QStringLiteral("library/"));
        ApplicationSettings.UserDataDirectory = temp.file(QStringLiteral("data/"));
    }
    void TearDown() override
    {
        ResetSelectForm();  // the dialog of the run keeps its entries: no test sees another's
        ResetSelectForms();  // and the list chooser its sort switch
        ResetTransCoordFormContents();
        ResetPointRasterFormContents();  // steps, start number and order kept for the run
        ResetPointNumbersFormContents();  // and the renumber offset
        ResetProgramState();
    }

    TempFolder temp;
};
