/*
 * Measures one picture point by running a recipe, a string of operator letters, each looked up in
 * a table of five entries and run in turn from the point the previous step left. The table starts
 * as a copy of the built-in operators; RegisterRecipeOperator swaps an entry's function or
 * restores the built-in one. MeasureImagePoint clears the work image before and after the run,
 * keeps each step's status in LastStatus and writes the point back only if a known letter ran.
 */
#include "MeasureOperators.h"

#include "CentroidOperators.h"
#include "EdgeOperators.h"
#include "EllipseOperator.h"
#include "Correlation.h"
#include "PixelAccess.h"
#include "TemplateList.h"
#include "TemplateMatching.h"

#include <array>
#include <cmath>

namespace {

struct TRecipeEntry {
    char Letter;
    // Member pointer into the settings; after the last step it gives the point its code.
    std::int32_t AlgorithmParameters::*PointCode;
    TRecipeOperator Run;
};

int MeasureCentroid(const TmcmImage& image, AlgorithmParameters& s, int cx, int cy, ImagePointRecord& point)
{
    // CoG_Greyvalues 0 selects the gradient centroid; otherwise CoG_Blob chooses between blob and
    // window.
    if (s.CoG_Greyvalues == 0)
        return GradientCentroid(&image, s, cx, cy, point.X, point.Y);
    if (s.CoG_Blob) {
        // Mends a second centroid of one recipe reading the first one's blob at its own, shifted window.
        s.WorkImage.Image.reset();
        return CentroidOfBlob(&image, s.WorkImage.Image, s, cx, cy, point.X, point.Y);
    }
    return CentroidInWindow(&image, s, cx, cy, point.X, point.Y);
}

int MeasureTemplate(const TmcmImage& image, AlgorithmParameters& s, int cx, int cy, ImagePointRecord& point)
{
    double x = cx, y = cy, sx = 0, sy = 0;
    // x and y are copied back even on failure, sx and sy only when the status is 0.
    const int status = MeasureTemplateMatch(image, s, cx, cy, x, y, sx, sy);
    point.X = x;
    point.Y = y;
    if (status == 0) {
        point.SX = sx;
        point.SY = sy;
    }
    return status;
}

int MeasureEllipseTarget(const TmcmImage& image, AlgorithmParameters& s, int cx, int cy, ImagePointRecord& point)
{
    return MeasureEllipse(&image, s, cx, cy, point.X, point.Y, point.SX, point.SY);
}

int MeasureEdge(const TmcmImage& image, AlgorithmParameters& s, int, int, ImagePointRecord& point)
{
    return MeasureEdgePoint(image, s, point.X, point.Y);
}

// The operators built into the program; a registered operator replaces one until it is removed.
std::array<TRecipeEntry, 5> BuiltInOperators()
{
    // The letters match those OperatorRecipe gives for Algorithm 2 to 6.
    return {{
        {'S', &AlgorithmParameters::CoG_Pointcode, MeasureCentroid},
        {'E', &AlgorithmParameters::Ell_Pointcode, MeasureEllipseTarget},
        {'K', &AlgorithmParameters::Edge_PointCode, MeasureEdge},
        {'T', &AlgorithmParameters::TM_Pointcode, MeasureTemplate},
        {'C', &AlgorithmParameters::Corr_Pointcode, MeasureCorrelation},
    }};
}

std::array<TRecipeEntry, 5>& RecipeTable()
{
    // Built once on first use, so registrations hold for the rest of the run.
    static std::array<TRecipeEntry, 5> table = BuiltInOperators();
    return table;
}

TRecipeEntry* FindEntry(QChar letter)
{
    for (TRecipeEntry& e : RecipeTable())
        if (QChar(QLatin1Char(e.Letter)) == letter)
            return &e;
    return nullptr;
}

bool HasTemplateImage(const AlgorithmParameters& s)
{
    return s.CurrentTemplate && s.CurrentTemplate->TemplateImage && !s.CurrentTemplate->TemplateImage->IsEmpty();
}

}  // namespace

bool RegisterRecipeOperator(char letter, TRecipeOperator op)
{
    // The letter is upper-cased; an unknown letter returns false and adds no entry.
    TRecipeEntry* e = FindEntry(QChar(QLatin1Char(letter)).toUpper());
    if (!e)
        return false;
    if (op) {
        e->Run = std::move(op);
        return true;
    }
    // An empty op restores the built-in function of the same letter.
    for (const TRecipeEntry& builtIn : BuiltInOperators())
        if (builtIn.Letter == e->Letter)
            e->Run = builtIn.Run;
    return true;
}

QString OperatorRecipe(const AlgorithmParameters& settings)
{
    switch (settings.Algorithm) {
    case 1: return settings.Process;
    case 2: return QStringLiteral("S");
    case 3: return QStringLiteral("E");
    case 4: return QStringLiteral("T");
    case 5: return QStringLiteral("C");
    case 6: return QStringLiteral("K");
    // An empty recipe runs no step, so the point stays as it was and status 0 is returned.
    default: return {};
    }
}

int MeasureImagePoint(const TmcmImage* image, AlgorithmParameters& settings, ImagePointRecord& point)
{
    if (!image)
        return -1;
    std::unique_ptr<TmcmImage> grey;
    // grey owns any picture OperatorPicture makes and keeps it alive through all steps.
    image = OperatorPicture(image, grey);
    settings.WorkImage.Image.reset();
    settings.LastStatus = 0;
    const QString recipe = OperatorRecipe(settings);

    // The steps chain on a copy; each starts at the rounded X and Y of the step before.
    ImagePointRecord work = point;
    const TRecipeEntry* last = nullptr;
    for (qsizetype i = 0; i < recipe.size(); ++i) {
        const QChar letter = recipe[i].toUpper();
        // Digits behind a letter belong to it and have no effect.
        while (i + 1 < recipe.size() && recipe[i + 1].isDigit())
            ++i;
        TRecipeEntry* entry = FindEntry(letter);
        if (!entry)
            continue;
        // Cleared so only the last step's accuracies remain.
        work.SX = 0.0;
        work.SY = 0.0;
        const int cx = RoundPixel(work.X), cy = RoundPixel(work.Y);
        int status;
        // Correlation without a template stops the whole recipe with -1 and leaves the point
        // unchanged; a template step without one only records -1 and the recipe goes on.
        if (entry->Letter == 'C' && !HasTemplateImage(settings)) {
            settings.LastStatus = -1;
            return -1;
        }
        if (entry->Letter == 'T' && !HasTemplateImage(settings))
            status = -1;
        else if (!entry->Run)
            status = kOperatorNotAvailable;
        else
            status = entry->Run(*image, settings, cx, cy, work);
        settings.LastStatus = status;
        last = entry;
    }
    // Only when a known letter ran; an unknown recipe leaves the point untouched.
    if (last) {
        point.X = work.X;
        point.Y = work.Y;
        point.SX = work.SX;
        point.SY = work.SY;
        point.PointCode = settings.*(last->PointCode);
    }
    settings.WorkImage.Image.reset();
    // The last step's status is the result, even if an earlier step failed.
    return settings.LastStatus;
}
