#include "ImagePresets.h"

#include "StringUnit.h"
#include "TextFiles.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

QString PresetRealText(double value)
{
    QString text = FloatToText(-1, 0, value);
    // The files always use ".", whatever the program-wide decimal sign is.
    for (QChar& ch : text)
        if (ch == QLatin1Char(','))
            ch = QLatin1Char('.');
    return text;
}

namespace {

constexpr qsizetype kImagePresetMaxLines = 1000000;

QString imagePresetInt(int v)
{
    return QString::number(v);
}

void imagePresetWriteTable(TTextFile& f, const TStepTable& table)
{
    QString line = QStringLiteral("    ");
    for (const std::uint8_t v : table)
        line += QString::number(v) + QLatin1Char(' ');
    f.WriteLine(line);
}

void imagePresetWriteStep(TTextFile& f, const TImageStep& step)
{
    f.WriteLine(QStringLiteral("Class=") + StepClassWord(step));
    if (const auto* s = std::get_if<TFuncLookupTable>(&step)) {
        f.WriteLine(QStringLiteral("  LUTname=") + s->Name);
        f.WriteLine(QStringLiteral("  LUTmethod=") + imagePresetInt(s->LUTmethod));
        f.WriteLine(QStringLiteral("    Gain=") + PresetRealText(s->Gain));
        f.WriteLine(QStringLiteral("    Offset=") + PresetRealText(s->Offset));
        f.WriteLine(QStringLiteral("    Gmin=") + imagePresetInt(s->Gmin));
        f.WriteLine(QStringLiteral("    Gmax=") + imagePresetInt(s->Gmax));
        f.WriteLine(QStringLiteral("    Gamma=") + PresetRealText(s->Gamma));
        f.WriteLine(QStringLiteral("    Nsteps=") + imagePresetInt(s->Nsteps));
        f.WriteLine(QStringLiteral("    RGB=") + QString::number(ComposeColor(s->BackRed, s->BackGreen, s->BackBlue)));
        f.WriteLine(QStringLiteral("    LUT=3"));
        imagePresetWriteTable(f, s->Red);
        imagePresetWriteTable(f, s->Green);
        imagePresetWriteTable(f, s->Blue);
    } else if (const auto* s = std::get_if<TFuncFilter>(&step)) {
        f.WriteLine(QStringLiteral("  FilterName=") + s->Name);
        f.WriteLine(QStringLiteral("  FilterMethod=") + imagePresetInt(s->FilterMethod));
        f.WriteLine(QStringLiteral("    FilterEffect=") + imagePresetInt(s->FilterEffect));
        f.WriteLine(QStringLiteral("    FilterSize=") + imagePresetInt(s->FilterSize));
        f.WriteLine(QStringLiteral("    FilterThreshold=") + imagePresetInt(s->FilterThreshold));
    } else if (const auto* s = std::get_if<TFuncColorMode>(&step)) {
        f.WriteLine(QStringLiteral("  ColorName=") + s->Name);
        f.WriteLine(QStringLiteral("  ColorMode=") + imagePresetInt(s->ColorMode));
    } else if (const auto* s = std::get_if<TFuncTextMode>(&step)) {
        f.WriteLine(QStringLiteral("  TextName=") + s->Name);
        f.WriteLine(QStringLiteral("  TextPosX=") + imagePresetInt(s->TextPosX));
        f.WriteLine(QStringLiteral("  TextPosY=") + imagePresetInt(s->TextPosY));
        f.WriteLine(QStringLiteral("  TextCorner=") + imagePresetInt(s->TextCorner));
        // A step without a font names none: a font line would give it one when read back.
        if (s->HasFont) {
            f.WriteLine(QStringLiteral("  TextFont=") + s->Font.Name);
            f.WriteLine(QStringLiteral("  TextSize=") + imagePresetInt(s->Font.Size));
            f.WriteLine(QStringLiteral("  TextColor=") + QString::number(s->Font.Color));
        }
        f.WriteLine(QStringLiteral("  TextBackColor=") + QString::number(s->BackColor));
        f.WriteLine(QStringLiteral("  TextBrushStyle=") + imagePresetInt(s->BrushStyle));
        f.WriteLine(QStringLiteral("  TextStrings=") + imagePresetInt(int(s->Lines.size())));
        for (const QString& line : s->Lines)
            f.WriteLine(line);
    } else if (const auto* s = std::get_if<TFuncLightFallOff>(&step)) {
        f.WriteLine(QStringLiteral("  LightName=") + s->Name);
        f.WriteLine(QStringLiteral("    FocalLength=") + PresetRealText(s->Parameters.Interior.Ck));
        f.WriteLine(QStringLiteral("    FormatX=") + PresetRealText(s->Parameters.Interior.FormatWidth));
        f.WriteLine(QStringLiteral("    FormatY=") + PresetRealText(s->Parameters.Interior.FormatHeight));
    }
}

// The value held to lo..hi.
template <class T>
T imagePresetHold(T v, T lo, T hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Reads the lines as the file's blocks: one current step per kind, which every key line of that
// kind changes, also after a block of another kind. A step joins the list when its name line is
// read; a line that does not read is ignored. A colour table that does not read ends the reading:
// the steps named before it stay, its own step does not.
class ImagePresetReader {
public:
    ImagePresetReader(const QStringList& lines, TImageStepList& steps) : lines_(lines), steps_(steps) {}

    QString Name;
    bool Capped = false;
    int FailedLine = 0;  // the "LUT" line (from 1) of a table that did not read: reading ended there

    void Run()
    {
        for (index_ = 0; index_ < lines_.size() && !Capped && FailedLine == 0; ++index_) {
            const QString line = lines_[index_].trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            const QString key = line.left(eq).trimmed().toLower();
            const QString value = line.mid(eq + 1).trimmed();
            if (key == QLatin1String("presetname"))
                Name = value;
            else if (key == QLatin1String("class"))
                startStep(value);
            else
                readKey(key, value);
        }
        // The list takes the steps as they stand at the end of the file.
        for (Entry& entry : entries_)
            steps_.push_back({std::move(entry.Caption), *entry.Step});
    }

private:
    struct Entry {
        QString Caption;
        std::shared_ptr<TImageStep> Step;
    };

    void startStep(const QString& word)
    {
        static const char* const words[] = {"contrast", "filter", "color", "light fall-off", "text", "correlation"};
        const QString w = word.toLower();
        for (int k = 0; k < 6; ++k)
            if (w == QLatin1String(words[k])) {
                current_[size_t(k)] = std::make_shared<TImageStep>(emptyStep(k));
                return;
            }
    }

    // A step of the kind (0 contrast .. 5 correlation) as a file starts it: every field zero or empty,
    // not the dialog's defaults; what the file does not set stays so.
    static TImageStep emptyStep(int kind)
    {
        switch (kind) {
        case 0: {
            TFuncLookupTable s;
            s.Gain = s.Gamma = 0;
            s.Gmax = s.Nsteps = 0;
            s.Red.fill(0);
            s.Green.fill(0);
            s.Blue.fill(0);
            return s;
        }
        case 1: {
            TFuncFilter s;
            s.FilterSize = 0;
            return s;
        }
        case 2: return TFuncColorMode();
        case 3: {
            TFuncLightFallOff s;
            InteriorOrientation& io = s.Parameters.Interior;
            io.Ck = io.Px = io.Py = io.Focal = 0;
            return s;
        }
        case 4: {
            TFuncTextMode s;
            s.Font.Size = 0;
            s.BrushStyle = 0;
            return s;
        }
        default: return TFuncCorrelation();
        }
    }

    // The kind a key belongs to: 0 contrast .. 5 correlation; -1 for no key of a step.
    static int kindOfKey(const QString& key)
    {
        static const std::array<QStringList, 6> keys = {
            QStringList{QStringLiteral("lutname"), QStringLiteral("lutmethod"), QStringLiteral("gain"),
                        QStringLiteral("offset"), QStringLiteral("gamma"), QStringLiteral("gmin"),
                        QStringLiteral("gmax"), QStringLiteral("nsteps"), QStringLiteral("rgb"), QStringLiteral("lut")},
            QStringList{QStringLiteral("filtername"), QStringLiteral("filtermethod"), QStringLiteral("filtersize"),
                        QStringLiteral("filtereffect"), QStringLiteral("filterthreshold")},
            QStringList{QStringLiteral("colorname"), QStringLiteral("colormode")},
            QStringList{QStringLiteral("lightname"), QStringLiteral("focallength"), QStringLiteral("formatx"),
                        QStringLiteral("formaty")},
            QStringList{QStringLiteral("textname"), QStringLiteral("textfont"), QStringLiteral("textcolor"),
                        QStringLiteral("textsize"), QStringLiteral("textposx"), QStringLiteral("textposy"),
                        QStringLiteral("textcorner"), QStringLiteral("textbackcolor"),
                        QStringLiteral("textbrushstyle"), QStringLiteral("textstrings")},
            QStringList{QStringLiteral("corrname"), QStringLiteral("corrthreshold")}};
        for (int k = 0; k < 6; ++k)
            if (keys[size_t(k)].contains(key))
                return k;
        return -1;
    }

    static bool isNameKey(const QString& key)
    {
        return key == QLatin1String("lutname") || key == QLatin1String("filtername") ||
               key == QLatin1String("colorname") || key == QLatin1String("lightname") ||
               key == QLatin1String("textname") || key == QLatin1String("corrname");
    }

    void readKey(const QString& key, const QString& value)
    {
        const int kind = kindOfKey(key);
        if (kind < 0 || !current_[size_t(kind)])
            return;
        const std::shared_ptr<TImageStep>& step = current_[size_t(kind)];
        if (isNameKey(key)) {
            SetStepName(*step, value);
            // Only a guard against huge files: no preset of use holds this many steps.
            if (int(entries_.size()) >= kMaxPresetSteps) {
                Capped = true;
                return;
            }
            entries_.push_back({StepCaption(*step), step});
            return;
        }
        if (auto* s = std::get_if<TFuncLookupTable>(step.get()))
            readContrastKey(*s, key, value);
        else if (auto* s = std::get_if<TFuncFilter>(step.get()))
            readFilterKey(*s, key, value);
        else if (auto* s = std::get_if<TFuncColorMode>(step.get()))
            codeField(value, kColorModeCount, s->ColorMode);
        else if (auto* s = std::get_if<TFuncLightFallOff>(step.get()))
            realField(value, key == QLatin1String("focallength") ? s->Parameters.Interior.Ck
                             : key == QLatin1String("formatx")  ? s->Parameters.Interior.FormatWidth
                                                                : s->Parameters.Interior.FormatHeight);
        else if (auto* s = std::get_if<TFuncTextMode>(step.get()))
            readTextKey(*s, key, value);
        else if (auto* s = std::get_if<TFuncCorrelation>(step.get()))
            realField(value, s->Threshold);
    }

    static bool readReal(const QString& value, double& v) { return ParseFloatText(value, v) && std::isfinite(v); }

    static void realField(const QString& value, double& field)
    {
        double v = 0;
        if (readReal(value, v))
            field = v;
    }

    // The field held to lo..hi.
    static void intField(const QString& value, int lo, int hi, int& field)
    {
        int v = 0;
        if (TextToInt(value, v))
            field = imagePresetHold(v, lo, hi);
    }

    // A code outside 0 .. count - 1 names nothing the step can do: the line is ignored.
    template <class T>
    static void codeField(const QString& value, int count, T& field)
    {
        int v = 0;
        if (TextToInt(value, v) && v >= 0 && v < count)
            field = T(v);
    }

    static void colorField(const QString& value, TColor& field)
    {
        int v = 0;
        if (TextToInt(value, v))
            field = TColor(imagePresetHold(v, 0, 0xFFFFFF));
    }

    void readContrastKey(TFuncLookupTable& s, const QString& key, const QString& value)
    {
        if (key == QLatin1String("lutmethod"))
            codeField(value, kLookupMethodCount, s.LUTmethod);
        else if (key == QLatin1String("gain"))
            realField(value, s.Gain);
        else if (key == QLatin1String("offset"))
            realField(value, s.Offset);
        else if (key == QLatin1String("gamma"))
            realField(value, s.Gamma);
        else if (key == QLatin1String("gmin"))
            intField(value, 0, 255, s.Gmin);
        else if (key == QLatin1String("gmax"))
            intField(value, 0, 255, s.Gmax);
        else if (key == QLatin1String("nsteps")) {
            int n = 0;
            // Below 2 means the identity, as in the builder; above 256 is held there.
            if (TextToInt(value, n))
                s.Nsteps = n < kStepsMin ? kStepsMax : imagePresetHold(n, kStepsMin, kStepsMax);
        } else if (key == QLatin1String("rgb")) {
            int v = 0;
            if (TextToInt(value, v))
                SplitColorRGB(TColor(imagePresetHold(v, 0, 0xFFFFFF)), s.BackRed, s.BackGreen, s.BackBlue);
        } else if (key == QLatin1String("lut")) {
            const int lutLine = int(index_) + 1;
            if (readTables(s))
                return;
            FailedLine = lutLine;
            // Dropped: kept, its table read only in part would turn every picture the step meets wrong.
            const std::shared_ptr<TImageStep>& step = current_[0];
            std::erase_if(entries_, [&step](const Entry& entry) { return entry.Step == step; });
        }
    }

    void readFilterKey(TFuncFilter& s, const QString& key, const QString& value)
    {
        if (key == QLatin1String("filtermethod"))
            codeField(value, kFilterMethodCount, s.FilterMethod);
        else if (key == QLatin1String("filtereffect"))
            codeField(value, 3, s.FilterEffect);
        else if (key == QLatin1String("filtersize"))
            intField(value, 1, kFilterSizeMax, s.FilterSize);
        else if (key == QLatin1String("filterthreshold"))
            intField(value, -kFilterThresholdLimit, kFilterThresholdLimit, s.FilterThreshold);
    }

    void readTextKey(TFuncTextMode& s, const QString& key, const QString& value)
    {
        if (key == QLatin1String("textfont")) {
            if (!s.HasFont) {
                // A new font: the system's, at its usual size.
                s.HasFont = true;
                s.Font = TTextFont();
                s.Font.Name = QGuiApplication::font().family();
            }
            if (QFontDatabase::hasFamily(value))
                s.Font.Name = value;
        } else if (key == QLatin1String("textsize")) {
            if (s.HasFont)
                intField(value, 1, 1000, s.Font.Size);
        } else if (key == QLatin1String("textcolor")) {
            if (s.HasFont)
                colorField(value, s.Font.Color);
        } else if (key == QLatin1String("textposx"))
            intField(value, -1000000, 1000000, s.TextPosX);
        else if (key == QLatin1String("textposy"))
            intField(value, -1000000, 1000000, s.TextPosY);
        else if (key == QLatin1String("textcorner"))
            codeField(value, kTextCornerCount, s.TextCorner);
        else if (key == QLatin1String("textbackcolor"))
            colorField(value, s.BackColor);
        else if (key == QLatin1String("textbrushstyle")) {
            int v = 0;
            if (TextToInt(value, v))
                s.BrushStyle = std::uint8_t(imagePresetHold(v, 0, 1));
        } else if (key == QLatin1String("textstrings")) {
            int n = 0;
            if (!TextToInt(value, n) || n < 0)
                return;
            // The lines there are, when the count runs past the end of the file.
            n = int(std::min<qsizetype>(n, lines_.size() - index_ - 1));
            s.Lines = lines_.mid(index_ + 1, n);
            index_ += n;
        }
    }

    // The 768 numbers after "LUT=": red, green, blue; the rest of the last line is skipped. Lines
    // are taken only while they hold numbers, so a short table never swallows the next block. False
    // for a short table (a line of something else, or the end of the file, before the 768th number);
    // the tables are then left as they were, the file's line index at the last line read.
    bool readTables(TFuncLookupTable& s)
    {
        std::array<TStepTable, 3> tables{};
        int filled = 0;
        while (filled < 768 && index_ + 1 < lines_.size()) {
            const QStringList tokens = lines_[index_ + 1].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            std::vector<int> numbers;
            for (const QString& t : tokens) {
                int v = 0;
                if (!TextToInt(t, v))
                    break;
                numbers.push_back(v);
            }
            if (numbers.empty() || numbers.size() != size_t(tokens.size()))
                break;
            ++index_;
            for (int v : numbers) {
                if (filled >= 768)
                    break;
                tables[size_t(filled / 256)][size_t(filled % 256)] = std::uint8_t(imagePresetHold(v, 0, 255));
                ++filled;
            }
        }
        if (filled < 768)
            return false;
        s.Red = tables[0];
        s.Green = tables[1];
        s.Blue = tables[2];
        return true;
    }

    const QStringList& lines_;
    TImageStepList& steps_;
    qsizetype index_ = 0;
    std::array<std::shared_ptr<TImageStep>, 6> current_{};
    std::vector<Entry> entries_;
};

}  // namespace

int SavePreset(const TImageStepList& steps, const QString& name, const QString& fileName)
{
    if (steps.empty() || fileName.isEmpty())
        return -1;
    TTextFile f;
    // The file status rather than -1: the dialog says why the preset was not written.
    if (const int status = f.Open(fileName, tmRewrite))
        return status;
    f.WriteLine(QStringLiteral("PresetName=") + name);
    for (const TImageStepItem& item : steps)
        if (!std::holds_alternative<TFuncCorrelation>(item.Step))
            imagePresetWriteStep(f, item.Step);
    return f.Commit();
}

QString LoadPreset(const QString& fileName, TImageStepList& steps, int& status, bool* capped, int* errorLine)
{
    TTextFile f;
    status = f.Open(fileName, tmRead);
    if (status != 0)
        return QString();
    QStringList lines;
    QString line;
    bool cut = false;
    while (f.ReadLine(line)) {
        if (lines.size() >= kImagePresetMaxLines) {
            cut = true;  // only a guard against huge files: no preset of ours is this long
            break;
        }
        lines.append(line);
    }
    const int readStatus = cut ? 0 : f.Close();
    // What was read before a read error is taken: the steps named by then stay in the list.
    ImagePresetReader reader(lines, steps);
    reader.Name = FileNameOnly(fileName);
    reader.Run();
    if (capped)
        *capped = reader.Capped;
    if (reader.FailedLine > 0 || readStatus != 0) {
        status = reader.FailedLine > 0 ? int(tsReadError) : readStatus;
        if (errorLine)
            *errorLine = reader.FailedLine > 0 ? reader.FailedLine : int(lines.size()) + 1;
        return QString();
    }
    status = reader.Capped || cut ? tsFieldUnreadable : 0;
    if (reader.Capped)
        WriteLogLine(QStringLiteral("Preset \"") + fileName + QStringLiteral("\": steps past the first ") +
                     QString::number(kMaxPresetSteps) + QStringLiteral(" left out"));
    return reader.Name;
}
