#include "ImportCommandSteps.h"

#include <QFileInfo>

#include "Bodies.h"
#include "ObjectFile.h"
#include "Settings.h"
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
    switch (filterIndex) {
    case 1:
        fileName = objectExportForced(fileName, ".xyz");
        return ExportObjects(fileName, false, activeOnly, false, ofInternal, selected, -1, kinds, progress);
    case 4:
        fileName = objectExportForced(fileName, ".stl");
        if (!current)
            return 1000;
        return WriteStlFile(fileName, *current, kinds, progress);
    // The plain lists write only the kinds asked for, so they get the chosen ones too.
    case 5:
        fileName = objectExportForced(fileName, ".obc");
        LayoutSettings.ExportOptions.FormatsObject = ofAicon;
        return ExportObjects(fileName, false, activeOnly, false, ofAicon, selected, -1, kinds, progress);
    case 6:
        if (QFileInfo(fileName).suffix().isEmpty())
            fileName += QStringLiteral(".csv");
        return ExportObjects(fileName, false, activeOnly, false, LayoutSettings.ExportOptions.FormatsObject, selected,
                             -1, kinds, progress);
    default: return -1;
    }
}
