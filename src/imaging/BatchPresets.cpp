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
#include <optional>

namespace {

QString batchPresetInt(int value)
{
    return QString::number(value);
}

}  // namespace

QStringList BatchPresetBlock(const TBatchStep& step)
{
    QStringList lines;
    if (const auto* s = std::get_if<TFuncImageCoordinates>(&step)) {
        lines << QStringLiteral("Class=Image coordinates") << QStringLiteral("  ICname=") + s->Name
              << QStringLiteral("  ICmethod=") + batchPresetInt(s->Method);
        if (!s->SourceObject.isEmpty())
            lines << QStringLiteral("    ICObject=") + s->SourceObject;
    } else if (const auto* s = std::get_if<TFuncImageProcessing>(&step)) {
        lines << QStringLiteral("Class=Image processing") << QStringLiteral("  IPname=") + s->Name
              << QStringLiteral("  IPmethod=") + batchPresetInt(s->Kind);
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
    if (steps.empty() || fileName.isEmpty())
        return -1;
    TTextFile file;
    int status = file.Open(fileName, tmRewrite);
    if (status != 0)
        return status;
    file.WriteLine(QStringLiteral("PresetName=") + name);
    for (const TBatchStepItem& item : steps)
        for (const QString& line : BatchPresetBlock(item.Step))
            file.WriteLine(line);
    return file.Commit();
}

namespace {

// One block being read: the step, whether its name key came, whether a value was refused.
struct TBatchPresetBlock {
    std::optional<TBatchStep> Step;
    bool Named = false;
    bool Refused = false;
};

std::optional<TBatchStep> batchPresetStepOfClass(const QString& value)
{
    const QString kind = value.trimmed().toUpper();
    if (kind == QStringLiteral("IMAGE COORDINATES"))
        return TFuncImageCoordinates{};
    if (kind == QStringLiteral("IMAGE PROCESSING"))
        return TFuncImageProcessing{};
    if (kind == QStringLiteral("IMAGE MEASUREMENT"))
        return TFuncImageMeasurement{};
    if (kind == QStringLiteral("ORIENTATION"))
        return TFuncOrientation{};
    if (kind == QStringLiteral("3D COORDINATES"))
        return TFunc3Dcoordinates{};
    return std::nullopt;
}

// The target object of a step that is taken: made when the project has none of that name.
void batchPresetMakeTarget(const QString& name)
{
    TBodyRecord* body = nullptr;
    if (!name.isEmpty() && ProjectObjects.GetBody(name, body) < 0)
        ProjectObjects.NewBody(name);
}

// Applies key = value to the block's step; false for a value it refuses. Keys of other kinds and
// unknown keys are passed over.
bool batchPresetApply(TBatchStep& step, const QString& key, const QString& value, bool& named)
{
    const QString k = key.toUpper();
    bool ok = true;
    const auto integer = [&](int low, int high) {
        bool read = false;
        const int v = value.trimmed().toInt(&read);
        if (!read || v < low || v > high)
            ok = false;
        return read ? std::clamp(v, low, high) : low;
    };
    const auto real = [&](double low, double high) {
        bool read = false;
        const double v = value.trimmed().toDouble(&read);
        if (!read || !std::isfinite(v) || v < low || v > high)
            ok = false;
        return ok ? v : low;
    };
    const auto name = [&](TBatchFunction& f) {
        f.Name = value.trimmed();
        named = true;
    };
    if (auto* s = std::get_if<TFuncImageCoordinates>(&step)) {
        if (k == QStringLiteral("ICNAME")) name(*s);
        else if (k == QStringLiteral("ICMETHOD")) s->Method = integer(0, 0);
        else if (k == QStringLiteral("ICOBJECT")) {
            TBodyRecord* body = nullptr;
            s->SourceObject = ProjectObjects.GetBody(value.trimmed(), body) >= 0 ? value.trimmed() : QString();
        }
    } else if (auto* s = std::get_if<TFuncImageProcessing>(&step)) {
        if (k == QStringLiteral("IPNAME")) name(*s);
        else if (k == QStringLiteral("IPMETHOD")) s->Kind = integer(0, 2);
        else if (k == QStringLiteral("LUTMETHOD")) s->Method = integer(0, kLookupMethodCount - 1);
        else if (k == QStringLiteral("FILTERMETHOD")) s->Method = integer(0, kFilterMethodCount - 1);
        else if (k == QStringLiteral("GAIN")) s->Gain = real(0.0, 255.0);
        else if (k == QStringLiteral("OFFSET")) s->Offset = real(-255.0, 255.0);
        else if (k == QStringLiteral("GAMMA")) s->Gamma = real(0.001, 10.0);
        else if (k == QStringLiteral("GMIN")) s->Gmin = integer(0, 255);
        else if (k == QStringLiteral("GMAX")) s->Gmax = integer(0, 255);
        else if (k == QStringLiteral("NSTEPS")) s->Nsteps = integer(kStepsMin, kStepsMax);
        else if (k == QStringLiteral("FILTERSIZE")) s->FilterSize = integer(1, kFilterSizeMax);
        else if (k == QStringLiteral("FILTEREFFECT")) s->FilterEffect = integer(0, 2);
        else if (k == QStringLiteral("FILTERTHRESHOLD")) s->FilterThreshold = integer(-kFilterThresholdLimit, kFilterThresholdLimit);
    } else if (auto* s = std::get_if<TFuncImageMeasurement>(&step)) {
        if (k == QStringLiteral("IMNAME")) name(*s);
        else if (k == QStringLiteral("IMMETHOD")) s->Method = std::uint8_t(integer(0, 6));
        else if (k == QStringLiteral("IMNEWCODE")) s->NewCode = integer(INT_MIN, INT_MAX);
        else if (k == QStringLiteral("IMSTORING")) s->Storing = integer(0, 2);
    } else if (auto* s = std::get_if<TFuncOrientation>(&step)) {
        if (k == QStringLiteral("ORNAME")) name(*s);
        else if (k == QStringLiteral("ORMETHOD")) s->Method = std::uint8_t(integer(0, 2));
        else if (k == QStringLiteral("ORSOURCEOBJECT")) {
            TBodyRecord* body = nullptr;
            s->SourceObject = ProjectObjects.GetBody(value.trimmed(), body) >= 0 ? value.trimmed() : QString();
        } else if (k == QStringLiteral("ORTARGETOBJECT")) s->TargetObject = value.trimmed();
        else if (k == QStringLiteral("ORAPPROXIMATION")) s->Approximation = std::uint8_t(integer(0, 2));
        else if (k == QStringLiteral("ORCALIBRATION")) {
            s->Calibration = std::uint8_t(integer(0, 2));
            s->Unknowns = s->Calibration == 0 ? std::uint8_t(UnknownTranslation | UnknownRotation)
                                              : FunctionSettings.ResectionUnknowns;
        }
    } else if (auto* s = std::get_if<TFunc3Dcoordinates>(&step)) {
        if (k == QStringLiteral("3DNAME")) name(*s);
        else if (k == QStringLiteral("3DMETHOD")) s->Method = std::uint8_t(integer(0, 5));
        else if (k == QStringLiteral("3DTARGETOBJECT")) s->TargetObject = value.trimmed();
    }
    return ok;
}

}  // namespace

QString LoadBatchPreset(const QString& fileName, const std::vector<int>& images, TBatchStepList& steps, int& status,
                        bool* capped)
{
    TTextFile file;
    status = file.Open(fileName, tmRead);
    if (status != 0)
        return QString();
    QString name = FileNameOnly(fileName);
    bool dropped = false;
    bool cut = false;
    int taken = 0;
    TBatchPresetBlock block;
    const auto finish = [&] {
        if (block.Step && block.Named && !block.Refused && taken >= kMaxPresetSteps) {
            cut = true;
        } else if (block.Step && block.Named && !block.Refused) {
            ++taken;
            if (const auto* o = std::get_if<TFuncOrientation>(&*block.Step))
                batchPresetMakeTarget(o->TargetObject);
            else if (const auto* c = std::get_if<TFunc3Dcoordinates>(&*block.Step))
                batchPresetMakeTarget(c->TargetObject);
            BatchFunctionOf(*block.Step).Images = images;
            steps.push_back({std::move(*block.Step), true});
        } else if (block.Step) {
            dropped = dropped || block.Refused;
        }
        block = TBatchPresetBlock{};
    };
    QString line;
    while (!cut && file.ReadLine(line)) {
        const QString text = line.trimmed();
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = text.left(equals).trimmed();
        const QString value = text.mid(equals + 1);
        if (key.compare(QStringLiteral("PresetName"), Qt::CaseInsensitive) == 0) {
            name = value.trimmed();
        } else if (key.compare(QStringLiteral("Class"), Qt::CaseInsensitive) == 0) {
            finish();
            block.Step = batchPresetStepOfClass(value);
        } else if (block.Step && !batchPresetApply(*block.Step, key, value, block.Named)) {
            block.Refused = true;
        }
    }
    finish();
    const int closeStatus = cut ? 0 : file.Close();
    status = closeStatus != 0 ? closeStatus : (dropped || cut ? Status::FieldUnreadable : 0);
    if (capped)
        *capped = cut;
    if (cut)
        WriteLogLine(QStringLiteral("Batch preset \"") + fileName + QStringLiteral("\": steps past the first ") +
                     QString::number(kMaxPresetSteps) + QStringLiteral(" left out"));
    return name;
}
