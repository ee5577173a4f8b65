/*
 * Writes batch steps to a preset text file and reads them back. The file is made of key=value
 * lines: a PresetName line, then one block per step that opens with a Class line naming its kind.
 * SaveBatchPreset writes the blocks BatchPresetBlock builds. LoadBatchPreset reads the file line
 * by line: a Class line makes a new current step of its kind, and batchPresetApply sets that
 * step's fields from its keys, checking values and holding them to ranges. A step joins the list
 * at its name key. Object keys look the name up in ProjectObjects, and a target object that is
 * missing there is created, so loading a preset can add bodies to the project.
 */
#include "BatchPresets.h"

#include "ImagePresets.h"
#include "ImageSteps.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <array>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

QString batchPresetInt(int value)
{
    return QString::number(value);
}

}  // namespace

QStringList BatchPresetBlock(const TBatchStep& step)
{
    QStringList lines;
    // The variant holds exactly one step type, so exactly one branch writes a block; the Class
    // words are the ones batchPresetKindOfClass reads back.
    if (const auto* s = std::get_if<TFuncImageCoordinates>(&step)) {
        lines << QStringLiteral("Class=Image coordinates") << QStringLiteral("  ICname=") + s->Name
              << QStringLiteral("  ICmethod=") + batchPresetInt(s->Method);
        // An empty object name is left out, so loading keeps the step's default.
        if (!s->SourceObject.isEmpty())
            lines << QStringLiteral("    ICObject=") + s->SourceObject;
    } else if (const auto* s = std::get_if<TFuncImageProcessing>(&step)) {
        lines << QStringLiteral("Class=Image processing") << QStringLiteral("  IPname=") + s->Name
              << QStringLiteral("  IPmethod=") + batchPresetInt(s->Kind);
        // Only kinds 0 (lookup table) and 1 (filter) have further fields; other kinds write none
        // past the method.
        if (s->Kind == 0)
            lines << QStringLiteral("    LUTmethod=") + batchPresetInt(s->Method)
                  << QStringLiteral("      Gain=") + PresetRealText(s->Gain)
                  << QStringLiteral("      Offset=") + PresetRealText(s->Offset)
                  << QStringLiteral("      Gmin=") + batchPresetInt(s->Gmin)
                  << QStringLiteral("      Gmax=") + batchPresetInt(s->Gmax)
                  << QStringLiteral("      Gamma=") + PresetRealText(s->Gamma)
                  << QStringLiteral("      Nsteps=") + batchPresetInt(s->Nsteps);
        else if (s->Kind == 1)
            lines << QStringLiteral("    FilterMethod=") + batchPresetInt(s->Method)
                  << QStringLiteral("      FilterEffect=") + batchPresetInt(s->FilterEffect)
                  << QStringLiteral("      FilterSize=") + batchPresetInt(s->FilterSize)
                  << QStringLiteral("      FilterThreshold=") + batchPresetInt(s->FilterThreshold);
    } else if (const auto* s = std::get_if<TFuncImageMeasurement>(&step)) {
        lines << QStringLiteral("Class=Image measurement") << QStringLiteral("  IMname=") + s->Name
              << QStringLiteral("  IMmethod=") + batchPresetInt(s->Method)
              << QStringLiteral("    IMNewCode=") + batchPresetInt(s->NewCode)
              << QStringLiteral("    IMstoring=") + batchPresetInt(s->Storing);
    } else if (const auto* s = std::get_if<TFuncOrientation>(&step)) {
        lines << QStringLiteral("Class=Orientation") << QStringLiteral("  ORname=") + s->Name
              << QStringLiteral("  ORmethod=") + batchPresetInt(s->Method);
        if (!s->SourceObject.isEmpty())
            lines << QStringLiteral("    ORSourceObject=") + s->SourceObject;
        if (!s->TargetObject.isEmpty())
            lines << QStringLiteral("    ORTargetObject=") + s->TargetObject;
        // Unlike the object names, these two are always written.
        lines << QStringLiteral("    ORApproximation=") + batchPresetInt(s->Approximation)
              << QStringLiteral("    ORCalibration=") + batchPresetInt(s->Calibration);
    } else if (const auto* s = std::get_if<TFunc3Dcoordinates>(&step)) {
        lines << QStringLiteral("Class=3D coordinates") << QStringLiteral("  3Dname=") + s->Name
              << QStringLiteral("  3Dmethod=") + batchPresetInt(s->Method);
        if (!s->TargetObject.isEmpty())
            lines << QStringLiteral("    3DTargetObject=") + s->TargetObject;
    }
    return lines;
}

int SaveBatchPreset(const TBatchStepList& steps, const QString& name, const QString& fileName)
{
    // -1 before any file is touched: there is no step to write or no file name.
    if (steps.empty() || fileName.isEmpty())
        return -1;
    TTextFile file;
    // The file status rather than -1: the dialog says why the preset was not written.
    int status = file.Open(fileName, tmRewrite);
    if (status != 0)
        return status;
    file.WriteLine(QStringLiteral("PresetName=") + name);
    for (const TBatchStepItem& item : steps)
        for (const QString& line : BatchPresetBlock(item.Step))
            file.WriteLine(line);
    // Commit's result is returned as it stands: 0, or the status of the failed write.
    return file.Commit();
}

namespace {

// The kind of a batch class word, compared in upper case; -1 for any other word.
int batchPresetKindOfClass(const QString& value)
{
    // The index is the kind, in the same order as batchPresetNewStep and the key lists; "image
    // processing " matches too, since the word is trimmed and upper-cased.
    static const char* const words[] = {"IMAGE COORDINATES", "IMAGE PROCESSING", "IMAGE MEASUREMENT",
                                        "ORIENTATION",       "3D COORDINATES"};
    const QString kind = value.trimmed().toUpper();
    for (int k = 0; k < 5; ++k)
        if (kind == QLatin1String(words[k]))
            return k;
    return -1;
}

TBatchStep batchPresetNewStep(int kind)
{
    switch (kind) {
    case 0: return TFuncImageCoordinates{};
    case 1: return TFuncImageProcessing{};
    case 2: return TFuncImageMeasurement{};
    case 3: return TFuncOrientation{};
    // Only kinds 0..4 reach here, because LoadBatchPreset drops -1 first.
    default: return TFunc3Dcoordinates{};
    }
}

// The kind a key belongs to (the index of its step in TBatchStep); -1 for no key of a step.
int batchPresetKindOfKey(const QString& key)
{
    // Upper case because the loader upper-cases keys; each key lies in one list only, and only the
    // five name keys end in NAME, which the loader relies on.
    static const std::array<QStringList, 5> keys = {
        QStringList{QStringLiteral("ICNAME"), QStringLiteral("ICMETHOD"), QStringLiteral("ICOBJECT")},
        QStringList{QStringLiteral("IPNAME"), QStringLiteral("IPMETHOD"), QStringLiteral("LUTMETHOD"),
                    QStringLiteral("FILTERMETHOD"), QStringLiteral("GAIN"), QStringLiteral("OFFSET"),
                    QStringLiteral("GAMMA"), QStringLiteral("GMIN"), QStringLiteral("GMAX"), QStringLiteral("NSTEPS"),
                    QStringLiteral("FILTERSIZE"), QStringLiteral("FILTEREFFECT"), QStringLiteral("FILTERTHRESHOLD")},
        QStringList{QStringLiteral("IMNAME"), QStringLiteral("IMMETHOD"), QStringLiteral("IMNEWCODE"),
                    QStringLiteral("IMSTORING")},
        QStringList{QStringLiteral("ORNAME"), QStringLiteral("ORMETHOD"), QStringLiteral("ORSOURCEOBJECT"),
                    QStringLiteral("ORTARGETOBJECT"), QStringLiteral("ORAPPROXIMATION"),
                    QStringLiteral("ORCALIBRATION")},
        QStringList{QStringLiteral("3DNAME"), QStringLiteral("3DMETHOD"), QStringLiteral("3DTARGETOBJECT")}};
    for (int k = 0; k < 5; ++k)
        if (keys[size_t(k)].contains(key))
            return k;
    return -1;
}

// The name of an object of the project, empty when it has none of that name.
QString batchPresetExistingObject(const QString& name)
{
    TBodyRecord* body = nullptr;
    // A name the project does not hold gives an empty source, so the step keeps no object.
    return !name.isEmpty() && ProjectObjects.GetBody(name, body) >= 0 ? name : QString();
}

// The target object named: made when the project has none of that name.
QString batchPresetTarget(const QString& name)
{
    TBodyRecord* body = nullptr;
    // Loading a preset can therefore add an empty body to the project.
    if (!name.isEmpty() && ProjectObjects.GetBody(name, body) < 0)
        ProjectObjects.NewBody(name);
    return name;
}

template <class T>
T batchPresetHold(T v, T lo, T hi)
{
    // Example: 300 held to 0..255 gives 255, and -4 gives 0.
    return v < lo ? lo : v > hi ? hi : v;
}

// Sets the field of the key on its step. A value that does not read, or a code that names nothing
// the step can do, leaves the field as it was; other whole numbers are held to the field's range,
// reals stand as written.
void batchPresetApply(TBatchStep& step, const QString& k, const QString& value)
{
    const QString text = value.trimmed();
    int i = 0;
    double r = 0;
    // Both readings are tried: "3" counts as whole and real, "2.5" only as real.
    const bool isInt = TextToInt(text, i);
    const bool isReal = ParseFloatText(text, r) && std::isfinite(r);
    // A code is taken only when it lies in 0..count-1 and is cast to the field's type; IMMETHOD=9
    // with seven methods leaves the field as it was.
    const auto code = [&](auto& field, int count) {
        if (isInt && i >= 0 && i < count)
            field = std::remove_reference_t<decltype(field)>(i);
    };
    const auto integer = [&](int& field, int low, int high) {
        if (isInt)
            field = batchPresetHold(i, low, high);
    };
    const auto real = [&](double& field) {
        if (isReal)
            field = r;
    };
    if (auto* s = std::get_if<TFuncImageCoordinates>(&step)) {
        // With a count of 1 only method 0 is taken.
        if (k == QStringLiteral("ICMETHOD")) code(s->Method, 1);
        else if (k == QStringLiteral("ICOBJECT")) s->SourceObject = batchPresetExistingObject(text);
    } else if (auto* s = std::get_if<TFuncImageProcessing>(&step)) {
        // LUTMETHOD and FILTERMETHOD both write Method, so the one read last decides. GMIN=300
        // becomes 255. FILTERSIZE is held to 1..kFilterSizeMax.
        if (k == QStringLiteral("IPMETHOD")) code(s->Kind, 3);
        else if (k == QStringLiteral("LUTMETHOD")) code(s->Method, kLookupMethodCount);
        else if (k == QStringLiteral("FILTERMETHOD")) code(s->Method, kFilterMethodCount);
        else if (k == QStringLiteral("GAIN")) real(s->Gain);
        else if (k == QStringLiteral("OFFSET")) real(s->Offset);
        else if (k == QStringLiteral("GAMMA")) real(s->Gamma);
        else if (k == QStringLiteral("GMIN")) integer(s->Gmin, 0, 255);
        else if (k == QStringLiteral("GMAX")) integer(s->Gmax, 0, 255);
        else if (k == QStringLiteral("NSTEPS")) {
            // Below 2 means 256, as the step's table builder takes it.
            if (isInt)
                s->Nsteps = i < kStepsMin ? kStepsMax : batchPresetHold(i, kStepsMin, kStepsMax);
        } else if (k == QStringLiteral("FILTERSIZE")) integer(s->FilterSize, 1, kFilterSizeMax);
        // Read as it stands: the filter says what an effect outside 0..2 does.
        else if (k == QStringLiteral("FILTEREFFECT")) integer(s->FilterEffect, INT_MIN, INT_MAX);
        else if (k == QStringLiteral("FILTERTHRESHOLD"))
            integer(s->FilterThreshold, -kFilterThresholdLimit, kFilterThresholdLimit);
    } else if (auto* s = std::get_if<TFuncImageMeasurement>(&step)) {
        // IMNEWCODE takes any whole number.
        if (k == QStringLiteral("IMMETHOD")) code(s->Method, 7);
        else if (k == QStringLiteral("IMNEWCODE")) integer(s->NewCode, INT_MIN, INT_MAX);
        else if (k == QStringLiteral("IMSTORING")) code(s->Storing, 3);
    } else if (auto* s = std::get_if<TFuncOrientation>(&step)) {
        if (k == QStringLiteral("ORMETHOD")) code(s->Method, 3);
        else if (k == QStringLiteral("ORSOURCEOBJECT")) s->SourceObject = batchPresetExistingObject(text);
        else if (k == QStringLiteral("ORTARGETOBJECT")) s->TargetObject = batchPresetTarget(text);
        else if (k == QStringLiteral("ORAPPROXIMATION")) code(s->Approximation, 3);
        else if (k == QStringLiteral("ORCALIBRATION") && isInt && i >= 0 && i < 3) {
            // Calibration 0 fixes the unknowns at translation and rotation; 1 and 2 take the
            // program-wide resection unknowns as they stand when the file is read.
            s->Calibration = std::uint8_t(i);
            s->Unknowns = s->Calibration == 0 ? std::uint8_t(UnknownTranslation | UnknownRotation)
                                              : FunctionSettings.ResectionUnknowns;
        }
    } else if (auto* s = std::get_if<TFunc3Dcoordinates>(&step)) {
        // Methods 0..5; a target object is created when missing, as for orientation.
        if (k == QStringLiteral("3DMETHOD")) code(s->Method, 6);
        else if (k == QStringLiteral("3DTARGETOBJECT")) s->TargetObject = batchPresetTarget(text);
    }
}

}  // namespace

QString LoadBatchPreset(const QString& fileName, const std::vector<int>& images, TBatchStepList& steps, int& status,
                        bool* capped)
{
    TTextFile file;
    // The open status is handed back, with an empty name when it fails.
    status = file.Open(fileName, tmRead);
    if (status != 0)
        return QString();
    // The default name, replaced by any PresetName line; with several such lines the last one
    // counts.
    QString name = FileNameOnly(fileName);
    // One current step per kind: a key line acts on the one of its kind, also after a block of
    // another kind, and a step joins the list at its name line.
    std::array<std::shared_ptr<TBatchStep>, 5> current{};
    // Holds the same shared steps as current, so keys read after a step's name line still change
    // the listed step; a later Class line only replaces current.
    std::vector<std::shared_ptr<TBatchStep>> entries;
    bool cut = false;
    QString line;
    while (!cut && file.ReadLine(line)) {
        const QString text = line.trimmed();
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // Lines without '=' or with nothing before it are skipped.
        if (equals <= 0)
            continue;
        // Upper-cased, so keys match whatever their case.
        const QString key = text.left(equals).trimmed().toUpper();
        const QString value = text.mid(equals + 1).trimmed();
        if (key == QStringLiteral("PRESETNAME")) {
            name = value;
        } else if (key == QStringLiteral("CLASS")) {
            const int kind = batchPresetKindOfClass(value);
            if (kind >= 0) {
                // Until its name key arrives, the new step's Name is the class word as written.
                current[size_t(kind)] = std::make_shared<TBatchStep>(batchPresetNewStep(kind));
                BatchFunctionOf(*current[size_t(kind)]).Name = value;
            }
        } else if (const int kind = batchPresetKindOfKey(key); kind >= 0 && current[size_t(kind)]) {
            TBatchStep& step = *current[size_t(kind)];
            if (key.endsWith(QStringLiteral("NAME"))) {
                // Only a guard against huge files: no preset of use holds this many steps.
                if (int(entries.size()) >= kMaxPresetSteps) {
                    cut = true;
                    break;
                }
                BatchFunctionOf(step).Name = value;
                // Every step read is given the caller's image list.
                BatchFunctionOf(step).Images = images;
                entries.push_back(current[size_t(kind)]);
            } else {
                batchPresetApply(step, key, value);
            }
        }
    }
    // After a cut Close is not called, and no close status can fail the load.
    const int closeStatus = cut ? 0 : file.Close();
    // The list takes the steps as they stand where the reading ended, unselected, each shown by its kind
    // and the name read: a read error keeps the steps named before it.
    for (const std::shared_ptr<TBatchStep>& step : entries)
        steps.push_back({*step, false, BatchKindText(*step) + QStringLiteral(" (") + BatchFunctionOf(*step).Name +
                                          QLatin1Char(')')});
    // A failing Close still leaves the steps read appended to the list; only the name comes back
    // empty.
    if (closeStatus != 0) {
        status = closeStatus;  // the caller says so
        return QString();
    }
    // A cut is reported as FieldUnreadable, though the name and the steps are still returned.
    status = cut ? Status::FieldUnreadable : 0;
    // capped may be nil; it is set only when reading got this far.
    if (capped)
        *capped = cut;
    if (cut)
        WriteLogLine(QStringLiteral("Batch preset \"") + fileName + QStringLiteral("\": steps past the first ") +
                     QString::number(kMaxPresetSteps) + QStringLiteral(" left out"));
    return name;
}
