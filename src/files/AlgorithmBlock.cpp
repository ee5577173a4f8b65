#include "AlgorithmBlock.h"
#include "KeyTable.h"

#include "AlgorithmParameters.h"
#include "ParameterFile.h"
#include "ProjectFile.h"
#include "TextFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <functional>

// ---- Host ----------------------------------------------------------------------------------------

TTemplateHost::~TTemplateHost() = default;

bool TTemplateHost::ListExists(int) const
{
    return false;
}

QStringList TTemplateHost::TemplateFiles(int) const
{
    return {};
}

TTemplateRecord* TTemplateHost::LoadTemplate(const QString&, int)
{
    return nullptr;
}

// Derived from TemplateFiles, so a subclass that overrides only TemplateFiles gets a matching
// count.
int TTemplateHost::TemplateCount(int list) const
{
    return static_cast<int>(TemplateFiles(list).size());
}

TTemplateRecord* TTemplateHost::Template(int, int) const
{
    return nullptr;
}

bool TTemplateHost::DeleteTemplate(int, int)
{
    return false;
}

namespace {
// Not owned here and not guarded by a lock; whoever installs the host must keep it alive until it
// is replaced.
TTemplateHost* installedHost = nullptr;
}  // namespace

TTemplateHost& TemplateHost()
{
    static TTemplateHost standIn;
    return installedHost ? *installedHost : standIn;
}

// Overwrites the pointer without deleting the previous host.
void InstallTemplateHost(TTemplateHost* host)
{
    installedHost = host;
}

// ---- Writing -------------------------------------------------------------------------------------

namespace {

// Writes nothing at all when the list does not exist, not even a zero count. Otherwise it writes
// the count line and then one line per file. With namesOnly, "/data/t/a.png" is written as
// "t1.png" when archiveNames maps it so, and as "a.png" otherwise.
void writeTemplateList(TTextFile& f, const QString& key, int list, bool namesOnly,
                       const QHash<QString, QString>* archiveNames)
{
    TTemplateHost& host = TemplateHost();
    if (!host.ListExists(list))
        return;
    const QStringList files = host.TemplateFiles(list);
    WriteKeyInt(f, key, static_cast<int>(files.size()));
    for (const QString& file : files) {
        // archiveNames is keyed by absolute path, so a relative list entry is resolved against the
        // current folder before the lookup.
        const QString full = QFileInfo(file).absoluteFilePath();
        if (!namesOnly)
            f.WriteLine(file);
        else
            f.WriteLine(archiveNames && archiveNames->contains(full) ? archiveNames->value(full) : QFileInfo(file).fileName());
    }
}

}  // namespace

// The order matters on read: TM_Templates must come before TM_CurrentTemplate, and TM_Weights
// before TM_CurrentWeight, because the index handlers accept only indices inside the already
// loaded list.
void WriteAlgorithmParameters(TTextFile& f, bool namesOnly, const QHash<QString, QString>* archiveNames)
{
    const AlgorithmParameters& a = AlgorithmSettings;
    // The "#" line and the separator line open the block.
    f.WriteLine(QStringLiteral("#"));
    f.WriteLine(ParameterSeparatorLine());
    WriteKeyInt(f, QStringLiteral("Algorithm"), a.Algorithm);
    WriteKeyText(f, QStringLiteral("Process"), a.Process);
    WriteKeyInt(f, QStringLiteral("PlotWindow"), a.PlotWindow);
    WriteKeyInt(f, QStringLiteral("Protocol"), a.Protocol);
    WriteKeyInt(f, QStringLiteral("PlotResult"), a.PlotResult);
    WriteKeyInt(f, QStringLiteral("CatchRadius"), a.CatchRadius);
    WriteKeyInt(f, QStringLiteral("PatternType"), a.PatternType);
    WriteKeyInt(f, QStringLiteral("PointThreshold"), a.PointThreshold);
    WriteKeyInt(f, QStringLiteral("Channels"), a.Channels);
    WriteKeyInt(f, QStringLiteral("Man_Pointcode"), a.Man_Pointcode);
    WriteKeyInt(f, QStringLiteral("ThresholdMin"), a.ThresholdMin);
    WriteKeyInt(f, QStringLiteral("ThresholdMax"), a.ThresholdMax);
    WriteKeyInt(f, QStringLiteral("BlobMinSize"), a.BlobMinSize);
    WriteKeyInt(f, QStringLiteral("BlobMaxSize"), a.BlobMaxSize);
    WriteKeyInt(f, QStringLiteral("Blob_Pointcode"), a.Blob_Pointcode);
    WriteKeyInt(f, QStringLiteral("Blob_Contrast"), a.Blob_Contrast);
    WriteKeyInt(f, QStringLiteral("CoG_WindowSize"), a.CoG_WindowSize);
    WriteKeyInt(f, QStringLiteral("CoG_Greyvalues"), a.CoG_Greyvalues);
    WriteKeyInt(f, QStringLiteral("CoG_Pointcode"), a.CoG_Pointcode);
    WriteKeyInt(f, QStringLiteral("Ell_WindowSize"), a.Ell_WindowSize);
    WriteKeyInt(f, QStringLiteral("Ell_FilterSize"), a.Ell_FilterSize);
    WriteKeyInt(f, QStringLiteral("Ell_Rays"), a.Ell_Rays);
    WriteKeyInt(f, QStringLiteral("Ell_Pointcode"), a.Ell_Pointcode);
    WriteKeyInt(f, QStringLiteral("Ell_Adjustment"), a.Ell_Adjustment);
    WriteKeyInt(f, QStringLiteral("Ell_Blunders"), a.Ell_Blunders);
    WriteKeyInt(f, QStringLiteral("DetectCode"), a.DetectCode);
    WriteKeyInt(f, QStringLiteral("TM_Pointcode"), a.TM_Pointcode);
    WriteKeyInt(f, QStringLiteral("TM_MaxIter"), a.TM_MaxIter);
    WriteKeyInt(f, QStringLiteral("TM_LSMstatistics"), a.TM_LSMstatistics);
    WriteKeyInt(f, QStringLiteral("TM_UseWeightImage"), a.TM_UseWeightImage);
    // One character per coefficient, for example {true, false, true} becomes "101". The reader at
    // the TM_Coefficients handler decodes it by position.
    QString coefficients;
    for (bool c : a.TM_Coefficients)
        coefficients += c ? QLatin1Char('1') : QLatin1Char('0');
    WriteKeyText(f, QStringLiteral("TM_Coefficients"), coefficients);
    writeTemplateList(f, QStringLiteral("TM_Templates"), TemplateListTemplates, namesOnly, archiveNames);
    WriteKeyInt(f, QStringLiteral("TM_CurrentTemplate"), a.TM_CurrentTemplate);
    writeTemplateList(f, QStringLiteral("TM_Weights"), TemplateListWeights, namesOnly, archiveNames);
    WriteKeyInt(f, QStringLiteral("TM_CurrentWeight"), a.TM_CurrentWeight);
    WriteKeyInt(f, QStringLiteral("Corr_Template"), a.Corr_Template);
    WriteKeyInt(f, QStringLiteral("Corr_RefWindowSizeX"), a.Corr_RefWindowSizeX);
    WriteKeyInt(f, QStringLiteral("Corr_RefWindowSizeY"), a.Corr_RefWindowSizeY);
    WriteKeyInt(f, QStringLiteral("Corr_SearchWindowSizeX"), a.Corr_SearchWindowSizeX);
    WriteKeyInt(f, QStringLiteral("Corr_SearchWindowSizeY"), a.Corr_SearchWindowSizeY);
    WriteKeyInt(f, QStringLiteral("Corr_StepWidth"), a.Corr_StepWidth);
    WriteKeyReal(f, QStringLiteral("Corr_Threshold"), a.Corr_Threshold);
    WriteKeyInt(f, QStringLiteral("Corr_Subpixel"), a.Corr_Subpixel);
    WriteKeyInt(f, QStringLiteral("Corr_Pointcode"), a.Corr_Pointcode);
    WriteKeyInt(f, QStringLiteral("Edge_WindowSize"), a.Edge_WindowSize);
    WriteKeyInt(f, QStringLiteral("Edge_FilterSize"), a.Edge_FilterSize);
    WriteKeyInt(f, QStringLiteral("Edge_PointCode"), a.Edge_PointCode);
    WriteKeyInt(f, QStringLiteral("Edge_Type"), a.Edge_Type);
    WriteKeyInt(f, QStringLiteral("Edge_Direction"), a.Edge_Direction);
    WriteKeyInt(f, QStringLiteral("InterestSize"), a.InterestSize);
    WriteKeyInt(f, QStringLiteral("InterestStep"), a.InterestStep);
    WriteKeyInt(f, QStringLiteral("Interest_Xraster"), a.Interest_Xraster);
    WriteKeyInt(f, QStringLiteral("Interest_Yraster"), a.Interest_Yraster);
    WriteKeyInt(f, QStringLiteral("Interest_RasterPoints"), a.Interest_RasterPoints);
    WriteKeyInt(f, QStringLiteral("Interest_MinDistance"), a.Interest_MinDistance);
    WriteKeyInt(f, QStringLiteral("Interest_PointCode"), a.Interest_PointCode);
    WriteKeyInt(f, QStringLiteral("Interest_PointOffset"), a.Interest_PointOffset);
    WriteKeyInt(f, QStringLiteral("MoravecVmin"), a.MoravecVmin);
    WriteKeyInt(f, QStringLiteral("FoerstnerWmin"), a.FoerstnerWmin);
    WriteKeyInt(f, QStringLiteral("FoerstnerQmin"), a.FoerstnerQmin);
    WriteKeyInt(f, QStringLiteral("SusanBrightness"), a.SusanBrightness);
    WriteKeyInt(f, QStringLiteral("InterestOperator"), a.InterestOperator);
    WriteKeyInt(f, QStringLiteral("FilterMethod"), a.FilterMethod);
    WriteKeyInt(f, QStringLiteral("FilterSize"), a.FilterSize);
    WriteKeyInt(f, QStringLiteral("FilterFactor"), a.FilterFactor);
    // The size is always written as the constant 11, followed by every cell of FilterMask, row by
    // row, on a single space-separated line with a trailing blank.
    WriteKeyInt(f, QStringLiteral("FilterMask"), 11);
    QString mask;
    for (const auto& row : a.FilterMask)
        for (std::int32_t v : row)
            mask += QString::number(v) + QLatin1Char(' ');
    f.WriteLine(mask);
}

// ---- Reading -------------------------------------------------------------------------------------

namespace {

using Handler = std::function<void(const QString& value, TParameterReader& reader, const QString& base)>;

// The file's own folder first: an archive's bare names, opened from another working folder, lost their templates.
QString resolveTemplateFile(const QString& name, const QString& base)
{
    // The name is returned unchanged when it is empty or absolute, or when there is no base
    // folder. Otherwise, for base "/p" and name "t.png", it returns "/p/t.png" when that file
    // exists and falls back to "t.png" relative to the current folder.
    if (name.isEmpty() || QFileInfo(name).isAbsolute() || base.isEmpty())
        return name;
    const QString inBase = QDir(base).filePath(name);
    return QFileInfo::exists(inBase) ? inBase : name;
}

// "TM_Templates" or "TM_Weights": the next n lines name the files to load.
void readTemplateList(TParameterReader& reader, int n, int list, const QString& base)
{
    AlgorithmParameters& a = AlgorithmSettings;
    TTemplateHost& host = TemplateHost();
    // Reads at most n lines and stops early at the end of the input, so a count larger than the
    // lines present does no harm.
    for (int i = 0; i < n; ++i) {
        QString line;
        if (!reader.ReadRawLine(line))
            return;
        // Mends a file name holding "=" ("P=1.png") taken for a key: the template was lost at the next save.
        if (const QString trimmed = line.trimmed(); IsKeyLine(trimmed) && IsProjectFileKey(KeyOfLine(trimmed))) {
            // Fewer file lines than announced: the key belongs to the main reader.
            reader.HandBack(line);
            return;
        }
        // Even when the load fails, the loop goes on with the remaining file lines, and the
        // refusal is reported through the reader.
        TTemplateRecord* record = host.LoadTemplate(resolveTemplateFile(line, base), list);
        // Mends a silent loss: the next save lists only the images that loaded.
        if (!record)
            reader.Refuse("the image does not load; it is left out of the list");
        // Counted after the load, so the count includes the record just added. For example, the
        // third image that loads gives count 3 and index 2, so the last loaded image becomes
        // current until a later TM_Current* key says otherwise.
        const int count = host.ListExists(list) ? static_cast<int>(host.TemplateFiles(list).size()) : 0;
        if (list == TemplateListTemplates) {
            a.CurrentTemplate = record;
            if (record)
                a.TM_CurrentTemplate = count - 1;
        } else {
            a.CurrentWeight = record;
            if (record)
                a.TM_CurrentWeight = count - 1;
        }
    }
}

// n is the side length of the mask, and only h = n / 2 is used. An even n is therefore read as the
// next odd size down: n = 4 gives h = 2 and 25 values, while n = 0 gives h = 0 and one value.
void readFilterMask(TParameterReader& reader, int n)
{
    // A mask larger than the record's 11 x 11 cannot be stored: the key is ignored.
    if (n < 0 || n > 2 * AlgorithmParameters::FilterMaskHalf + 1)
        return;
    const int h = n / 2;
    // The mask's values may stand on several lines; values that do not end with a line (a blank or a
    // line break inside a number) are named and left out, so that no value moves into another cell.
    std::vector<double> values;
    // Unless the reader reports Taken, the whole mask keeps its previous values.
    if (reader.ReadValueNumbersOverLines((2 * h + 1) * (2 * h + 1), values, true) !=
        TParameterReader::ValueLine::Taken)
        return;
    AlgorithmParameters& a = AlgorithmSettings;
    // k walks the values in row-major order while the mask is addressed from the centre, -h..h.
    // Cells beyond the values returned keep their old contents.
    size_t k = 0;
    for (int row = -h; row <= h; ++row)
        for (int column = -h; column <= h; ++column, ++k)
            if (k < values.size())
                a.Mask(row, column) = static_cast<int>(values[k]);
}

// A key table whose handlers receive the raw value text, the reader (for lines that follow) and
// the base folder. The entries are added once, in the constructor.
class TAlgorithmKeys : public TKeyTable<const QString&> {
public:
    TAlgorithmKeys() { build(); }

private:
    // Adapts a 32-bit field to addInt by storing the parsed value through a captured pointer.
    void addInt32(const QString& key, std::int32_t* field)
    {
        addInt(key, [field](int v) { *field = v; });
    }
    void build();
};

void TAlgorithmKeys::build()
{
    // Every handler captures this pointer to the global, so reading changes AlgorithmSettings
    // itself rather than a copy.
    AlgorithmParameters* a = &AlgorithmSettings;
    addByte(QStringLiteral("Algorithm"), &a->Algorithm);
    add(QStringLiteral("Process"), [a](const QString& value, TParameterReader&, const QString&) { a->Process = value; });
    addByte(QStringLiteral("PlotWindow"), &a->PlotWindow);
    addByte(QStringLiteral("Protocol"), &a->Protocol);
    addByte(QStringLiteral("PlotResult"), &a->PlotResult);
    addInt32(QStringLiteral("CatchRadius"), &a->CatchRadius);
    addRange(QStringLiteral("PatternType"), &a->PatternType, 0, 5);
    addInt32(QStringLiteral("PointThreshold"), &a->PointThreshold);
    addByte(QStringLiteral("Channels"), &a->Channels);
    addInt32(QStringLiteral("Man_Pointcode"), &a->Man_Pointcode);
    addInt32(QStringLiteral("ThresholdMin"), &a->ThresholdMin);
    addInt32(QStringLiteral("ThresholdMax"), &a->ThresholdMax);
    addInt32(QStringLiteral("BlobMinSize"), &a->BlobMinSize);
    addInt32(QStringLiteral("BlobMaxSize"), &a->BlobMaxSize);
    addInt32(QStringLiteral("Blob_Pointcode"), &a->Blob_Pointcode);
    addInt32(QStringLiteral("Blob_Contrast"), &a->Blob_Contrast);
    addInt32(QStringLiteral("CoG_WindowSize"), &a->CoG_WindowSize);
    addByte(QStringLiteral("CoG_Greyvalues"), &a->CoG_Greyvalues);
    addInt32(QStringLiteral("CoG_Pointcode"), &a->CoG_Pointcode);
    addInt32(QStringLiteral("Ell_WindowSize"), &a->Ell_WindowSize);
    addInt32(QStringLiteral("Ell_FilterSize"), &a->Ell_FilterSize);
    addInt32(QStringLiteral("Ell_Rays"), &a->Ell_Rays);
    addInt32(QStringLiteral("Ell_Pointcode"), &a->Ell_Pointcode);
    addByte(QStringLiteral("Ell_Adjustment"), &a->Ell_Adjustment);
    addByte(QStringLiteral("Ell_Blunders"), &a->Ell_Blunders);
    addByte(QStringLiteral("DetectCode"), &a->DetectCode);
    addInt32(QStringLiteral("TM_Pointcode"), &a->TM_Pointcode);
    addInt32(QStringLiteral("TM_MaxIter"), &a->TM_MaxIter);
    addByte(QStringLiteral("TM_LSMstatistics"), &a->TM_LSMstatistics);
    addByte(QStringLiteral("TM_UseWeightImage"), &a->TM_UseWeightImage);
    add(QStringLiteral("TM_Coefficients"), [a](const QString& value, TParameterReader&, const QString&) {
        for (size_t i = 0; i < a->TM_Coefficients.size(); ++i)
            a->TM_Coefficients[i] = static_cast<qsizetype>(i) < value.size() && value[i] == QLatin1Char('1');
    });
    // The value is the count; when it parses, the handler goes on to read that many file lines
    // from the reader.
    add(QStringLiteral("TM_Templates"), [](const QString& value, TParameterReader& reader, const QString& base) {
        int n = 0;
        if (TakeInt(reader, value, n))
            readTemplateList(reader, n, TemplateListTemplates, base);
    });
    addInt(QStringLiteral("TM_CurrentTemplate"), [a](int v) {
        TTemplateHost& host = TemplateHost();
        // Accepted only when the list exists and the index lies inside it; otherwise the index
        // chosen by readTemplateList stays.
        if (host.ListExists(TemplateListTemplates) && v >= 0 && v < host.TemplateFiles(TemplateListTemplates).size())
            a->TM_CurrentTemplate = v;
    });
    add(QStringLiteral("TM_Weights"), [](const QString& value, TParameterReader& reader, const QString& base) {
        int n = 0;
        if (TakeInt(reader, value, n))
            readTemplateList(reader, n, TemplateListWeights, base);
    });
    addInt(QStringLiteral("TM_CurrentWeight"), [a](int v) {
        TTemplateHost& host = TemplateHost();
        if (host.ListExists(TemplateListWeights) && v >= 0 && v < host.TemplateFiles(TemplateListWeights).size())
            a->TM_CurrentWeight = v;
    });
    addInt32(QStringLiteral("Corr_Template"), &a->Corr_Template);
    addInt32(QStringLiteral("Corr_RefWindowSizeX"), &a->Corr_RefWindowSizeX);
    addInt32(QStringLiteral("Corr_RefWindowSizeY"), &a->Corr_RefWindowSizeY);
    // Alternative key names write the same fields, so whichever line comes later in the file wins.
    addInt32(QStringLiteral("Corr_RefSizeX"), &a->Corr_RefWindowSizeX);
    addInt32(QStringLiteral("Corr_RefSizeY"), &a->Corr_RefWindowSizeY);
    // One value sets both sizes, so 15 gives a 15 x 15 reference window.
    addInt(QStringLiteral("Corr_RefWindowSize"), [a](int v) { a->Corr_RefWindowSizeX = a->Corr_RefWindowSizeY = v; });
    addInt32(QStringLiteral("Corr_SearchWindowSizeX"), &a->Corr_SearchWindowSizeX);
    addInt32(QStringLiteral("Corr_SearchWindowSizeY"), &a->Corr_SearchWindowSizeY);
    addInt32(QStringLiteral("Corr_SearchSizeX"), &a->Corr_SearchWindowSizeX);
    addInt32(QStringLiteral("Corr_SearchSizeY"), &a->Corr_SearchWindowSizeY);
    addInt(QStringLiteral("Corr_SearchWindowSize"),
           [a](int v) { a->Corr_SearchWindowSizeX = a->Corr_SearchWindowSizeY = v; });
    addInt32(QStringLiteral("Corr_StepWidth"), &a->Corr_StepWidth);
    // On a parse failure, Corr_Threshold keeps its current value.
    add(QStringLiteral("Corr_Threshold"), [a](const QString& value, TParameterReader& reader, const QString&) {
        double v = 0.0;
        if (TakeReal(reader, value, v))
            a->Corr_Threshold = v;
    });
    addByte(QStringLiteral("Corr_Subpixel"), &a->Corr_Subpixel);
    addInt32(QStringLiteral("Corr_Pointcode"), &a->Corr_Pointcode);
    addInt32(QStringLiteral("Edge_WindowSize"), &a->Edge_WindowSize);
    addInt32(QStringLiteral("Edge_FilterSize"), &a->Edge_FilterSize);
    addInt32(QStringLiteral("Edge_PointCode"), &a->Edge_PointCode);
    addByte(QStringLiteral("Edge_Type"), &a->Edge_Type);
    addByte(QStringLiteral("Edge_Direction"), &a->Edge_Direction);
    addInt32(QStringLiteral("InterestSize"), &a->InterestSize);
    addInt32(QStringLiteral("InterestStep"), &a->InterestStep);
    addInt32(QStringLiteral("Interest_Xraster"), &a->Interest_Xraster);
    addInt32(QStringLiteral("Interest_Yraster"), &a->Interest_Yraster);
    addInt32(QStringLiteral("Interest_RasterPoints"), &a->Interest_RasterPoints);
    addInt32(QStringLiteral("Interest_MinDistance"), &a->Interest_MinDistance);
    addInt32(QStringLiteral("Interest_PointCode"), &a->Interest_PointCode);
    addInt32(QStringLiteral("Interest_PointOffset"), &a->Interest_PointOffset);
    addInt32(QStringLiteral("MoravecVmin"), &a->MoravecVmin);
    addInt32(QStringLiteral("FoerstnerWmin"), &a->FoerstnerWmin);
    addInt32(QStringLiteral("FoerstnerQmin"), &a->FoerstnerQmin);
    addInt32(QStringLiteral("SusanBrightness"), &a->SusanBrightness);
    addRange(QStringLiteral("InterestOperator"), &a->InterestOperator, 0, 3);
    addRange(QStringLiteral("FilterMethod"), &a->FilterMethod, 0, 19);
    addInt32(QStringLiteral("FilterSize"), &a->FilterSize);
    addInt32(QStringLiteral("FilterFactor"), &a->FilterFactor);
    // The value gives the mask side length, and readFilterMask then reads the cells from the lines
    // that follow.
    add(QStringLiteral("FilterMask"), [](const QString& value, TParameterReader& reader, const QString&) {
        int n = 0;
        if (TakeInt(reader, value, n))
            readFilterMask(reader, n);
    });
}

}  // namespace

// A function-local static: the table is built on the first call and shared afterwards, so build()
// runs only once.
static const TAlgorithmKeys& algorithmKeys()
{
    static const TAlgorithmKeys keys;
    return keys;
}

// The lookup is exact on the string given, so the caller must already have capitalized the key.
bool IsAlgorithmKey(const QString& upperKey)
{
    return algorithmKeys().find(upperKey) != nullptr;
}

// For an unknown key it returns false without touching the reader, so the caller can try other
// blocks. A known key's handler may consume further lines from the reader.
bool ReadAlgorithmParameter(TParameterReader& reader, const QString& upperKey, const QString& value,
                            const QString& baseFolder)
{
    const Handler* handler = algorithmKeys().find(upperKey);
    if (!handler)
        return false;
    (*handler)(value, reader, baseFolder);
    return true;
}
