/*
 * Runs the object side of the import and export commands. ExportObjectElements turns a filter
 * index into a forced file extension and a writer: the shared object exporter in one of its
 * formats, or the STL writer for the current body. ObjectExportEntryOf gives each of those indices
 * a fixed flag set. ImportObjectFiles reads each file into ProjectObjects and names the new body
 * after its file plus a counter. It can also copy the import transformation from the layout
 * settings onto the body.
 */
#include "ImportCommandSteps.h"

#include <QFileInfo>

#include <memory>

#include "Bodies.h"
#include "ObjectFile.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StlFile.h"
#include "StringUnit.h"

namespace {

QString objectExportForced(const QString& file, const char* extension)
{
    QString result;
    ForceExtension(file, QLatin1String(extension), true, result);
    return result;
}

}  // namespace

ObjectExportEntry ObjectExportEntryOf(int filterIndex)
{
    // Indices 1, 4, 5 and 6 each get a fixed set of six flags; every other index gets a
    // value-initialized entry.
    switch (filterIndex) {
    case 1: return {true, true, true, true, false, true};
    case 4: return {true, false, false, true, true, false};
    case 5: return {true, true, true, false, false, true};
    case 6: return {true, true, false, false, false, true};
    default: return {};
    }
}

int ExportObjectElements(QString& fileName, int filterIndex, int kinds, bool activeOnly, TBodyStructure* selected,
                         const TBodyRecord* current, TevoServices* progress)
{
    // Each known index rewrites fileName to the name that is actually written, so the caller sees
    // it; an unknown index returns -1 and leaves the name as it was.
    switch (filterIndex) {
    case 1:
        fileName = objectExportForced(fileName, ".xyz");
        return ExportObjects(fileName, false, activeOnly, false, ofInternal, selected, -1, kinds, progress);
    case 4:
        fileName = objectExportForced(fileName, ".stl");
        // The STL writer needs the current body: without one nothing is written and
        // Status::Cancelled is returned.
        if (!current)
            return Status::Cancelled;
        return WriteStlFile(fileName, *current, kinds, progress);
    // Passed 0 kinds, the plain lists wrote no point and reported success.
    case 5:
        fileName = objectExportForced(fileName, ".obc");
        // The format is stored in the export settings before writing, so a later layout block
        // write records it as OutputFormatsObject.
        LayoutSettings.ExportOptions.FormatsObject = ofAicon;
        return ExportObjects(fileName, false, activeOnly, false, ofAicon, selected, -1, kinds, progress);
    case 6:
        // Only a name with no suffix at all gets .csv; the format is whatever the export settings
        // hold, e.g. ofAicon after an index 5 export.
        if (QFileInfo(fileName).suffix().isEmpty())
            fileName += QStringLiteral(".csv");
        return ExportObjects(fileName, false, activeOnly, false, LayoutSettings.ExportOptions.FormatsObject, selected,
                             -1, kinds, progress);
    default: return -1;
    }
}

void TakeImportTransformation(TBodyRecord& body)
{
    // Scale goes to MeanScale; the body's other transformation fields keep their values.
    const Transformation3D& t = LayoutSettings.ImportOptions.Transformation;
    body.Transformation.MeanScale = t.Scale;
    body.Transformation.X0 = t.ShiftX;
    body.Transformation.Y0 = t.ShiftY;
    body.Transformation.Z0 = t.ShiftZ;
    body.Transformation.Omega = t.Omega;
    body.Transformation.Phi = t.Phi;
    body.Transformation.Kappa = t.Kappa;
}

ObjectImportResult ImportObjectFiles(const QStringList& files, int filterIndex, bool applyTransformation,
                                     TevoServices* progress)
{
    ObjectImportResult result;
    // Status and Last are overwritten for each file, so they describe the last file only; Added
    // counts the files that produced a body.
    for (const QString& file : files) {
        int status = 0;
        TBodyRecord* body = ImportObjects(file, &ProjectObjects, nullptr, filterIndex, status, progress);
        result.Status = status;
        result.Last = body;
        if (!body)
            continue;
        const QString base = FileNameOnly(file) + QLatin1Char(' ');
        QString name = base + QString::number(NewObjectCounter);
        // The counter only moves on a clash: with base "a " and counter 3, if "a 3" is held by
        // another body the name becomes "a 4" and the counter stays at 4.
        for (TBodyRecord* holder = ProjectObjects.Find(name); holder && holder != body;
             holder = ProjectObjects.Find(name))
            name = base + QString::number(++NewObjectCounter);
        body->BodyFile = file;
        if (applyTransformation)
            TakeImportTransformation(*body);
        if (const int index = ProjectObjects.IndexOfObject(body); index >= 0) {
            ProjectObjects.RenameBody(index, name);
        } else {
            // A reader that hands its body over unlisted.
            std::unique_ptr<TBodyRecord> owned(body);
            ProjectObjects.AddBody(owned, name, true);
        }
        ++result.Added;
    }
    return result;
}
