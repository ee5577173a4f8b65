#pragma once
// The example projects as oracles for tables of results against the truth: a copy opened as a user
// who is not its maker (pictures loaded when asked), the orientations the facade's pictures were
// rendered with, the facade's targets as tools/make_facade.cpp placed them, and a row type for the
// printed table of cases. Header-only: the tests that use it link the file library.

#include "Bodies.h"
#include "ImageRecord.h"
#include "OrientationFile.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "Settings.h"
#include "TextFiles.h"
#include "TruthRows.h"

#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Opens the copied project (CopyExampleProject) as the student "Any Student"; with pictures every
// image's picture is loaded. 0 or the reader's status (2 when a picture does not load).
inline int OpenExampleCopy(const QString& project, bool pictures)
{
    CurrentUser.Name = QStringLiteral("Student");
    CurrentUser.FirstName = QStringLiteral("Any");
    CurrentUser.RegNumber = QStringLiteral("123456");
    CurrentProject = std::make_unique<TProjectParameters>();
    int status = -7;
    ReadProjectFile(CurrentProject.get(), project, status, false);
    if (status != 0)
        return status;
    CurrentProject->FileName = project;
    CurrentProject->Directory = QFileInfo(project).absolutePath() + QLatin1Char('/');
    ReportFolder = CurrentProject->Directory;
    int flags = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        LoadProjectImage(i, false, !pictures, flags, false);
        if (pictures && !LoadImagePicture(*ProjectImages.Object(i)))
            return 2;
    }
    return 0;
}

// Gives every image of the open facade copy the orientation its picture was rendered with
// ("facade-true.ori" beside the project, as the orientation import reads it); false when one is missing.
inline bool UseTrueFacadeOrientations(const QString& project)
{
    const QString file = QFileInfo(project).absolutePath() + QStringLiteral("/facade-true.ori");
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        int status = -7;
        if (ReadOrientationFile(file, ProjectImages.Object(i), status) != 1 || status != 0)
            return false;
    }
    return true;
}

// The facade's targets (mm) as the maker placed them: control points 1 to 12, check points 101 to 110.
struct FacadeTarget {
    int Number;
    double X, Y, Z;
    char Surface;  // 'W' wall (Y = 0), 'B' balcony front (Y = -1100), 'G' ground (Z = 0)
};
inline const std::vector<FacadeTarget>& FacadeTargets()
{
    static const std::vector<FacadeTarget> list = {
        {1, 450, 0, 3150, 'W'},      {2, 11550, 0, 3150, 'W'},    {3, 450, 0, 8650, 'W'},
        {4, 11550, 0, 8650, 'W'},    {5, 4800, 0, 6150, 'W'},     {6, 2550, 0, 600, 'W'},
        {7, 5200, -1100, 3650, 'B'}, {8, 6800, -1100, 3650, 'B'}, {9, 1500, -1500, 0, 'G'},
        {10, 10500, -1500, 0, 'G'},  {11, 2500, -3000, 0, 'G'},   {12, 9500, -3000, 0, 'G'},
        {101, 7200, 0, 6150, 'W'},   {102, 9450, 0, 3150, 'W'},   {103, 2550, 0, 3150, 'W'},
        {104, 9450, 0, 600, 'W'},    {105, 6000, 0, 8650, 'W'},   {106, 6000, -1100, 3650, 'B'},
        {107, 6000, -2200, 0, 'G'},  {108, 3500, -2600, 0, 'G'},  {109, 8000, -2600, 0, 'G'},
        {110, 4500, -1000, 0, 'G'},
    };
    return list;
}
inline const FacadeTarget* FindFacadeTarget(int number)
{
    for (const FacadeTarget& t : FacadeTargets())
        if (t.Number == number)
            return &t;
    return nullptr;
}

// One line of a truth table: what a case computed against the truth, and the tolerance that fits
// the data. A status row compares status codes (tolerance 0).
struct TruthRow {
    std::string Case;
    std::string Quantity;
    double Truth = 0.0;
    double Result = 0.0;
    double Tolerance = 0.0;
    bool Passed() const { return std::isfinite(Result) && std::fabs(Result - Truth) <= Tolerance; }
};
using TruthRows = std::vector<TruthRow>;

// Checks every row; prints them on request (TruthRows.h).
inline void CheckTruthTable(const TruthRows& rows)
{
    for (const TruthRow& r : rows) {
        PrintTruthRow(r.Case, r.Quantity, r.Truth, r.Result, r.Tolerance, r.Passed());
        EXPECT_TRUE(r.Passed()) << r.Case << ": " << r.Quantity << " truth " << r.Truth << " result " << r.Result
                                << " tolerance " << r.Tolerance;
    }
}
