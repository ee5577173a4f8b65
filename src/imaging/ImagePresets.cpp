#include "ImagePresets.h"

#include "StringUnit.h"
#include "TextFiles.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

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

// One block being read.
struct ImagePresetBlock {
    TImageStep Step;
    bool Named = false;
    bool Refused = false;  // adds no step
    bool Limited = false;  // a value was held to its range
};

// The value held to lo..hi; notes when it had to move.
template <class T>
T imagePresetHold(T v, T lo, T hi, bool& limited)
{
    if (v < lo || v > hi) {
        limited = true;
        return v < lo ? lo : hi;
    }
    return v;
}

class ImagePresetReader {
public:
    ImagePresetReader(const QStringList& lines, TImageStepList& steps) : lines_(lines), steps_(steps) {}

    QString Name;
    bool Skipped = false;
    bool Capped = false;

    void Run()
    {
        for (index_ = 0; index_ < lines_.size() && !Capped; ++index_) {
            const QString line = lines_[index_].trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            const QString key = line.left(eq).trimmed().toLower();
            const QString value = line.mid(eq + 1).trimmed();
            if (key == QLatin1String("presetname"))
                Name = value;
            else if (key == QLatin1String("class"))
                startBlock(value);
            else if (block_)
                readKey(key, value);
        }
        finishBlock();
    }

private:
    void startBlock(const QString& word)
    {
        finishBlock();
        static const char* const words[] = {"contrast", "filter", "color", "light fall-off", "text", "correlation"};
        const QString w = word.toLower();
        for (int k = 0; k < 6; ++k)
            if (w == QLatin1String(words[k])) {
                block_ = std::make_unique<ImagePresetBlock>();
                switch (k) {
                case 0: block_->Step = TFuncLookupTable(); break;
                case 1: block_->Step = TFuncFilter(); break;
                case 2: block_->Step = TFuncColorMode(); break;
                case 3: block_->Step = TFuncLightFallOff(); break;
                case 4: block_->Step = TFuncTextMode(); break;
                default: block_->Step = TFuncCorrelation(); break;
                }
                return;
            }
        Skipped = true;  // a class this list does not know
    }

    void finishBlock()
    {
        if (!block_)
            return;
        std::unique_ptr<ImagePresetBlock> b = std::move(block_);
        if (b->Refused || b->Limited)
            Skipped = true;
        if (b->Refused || !b->Named)
            return;
        if (taken_ >= kMaxPresetSteps) {
            Capped = Skipped = true;
            return;
        }
        ++taken_;
        steps_.push_back({StepCaption(b->Step), std::move(b->Step)});
    }

    bool toInt(const QString& value, int& v)
    {
        if (TextToInt(value, v))
            return true;
        block_->Limited = true;  // a line that does not read is left out and reported
        return false;
    }

    bool toReal(const QString& value, double& v)
    {
        return ParseFloatText(value, v) && std::isfinite(v);
    }

    // A real that must read: otherwise the block is refused.
    void realField(const QString& value, double& field)
    {
        double v = 0;
        if (toReal(value, v))
            field = v;
        else
            block_->Refused = true;
    }

    // The code must be one of 0 .. count - 1: otherwise the block is refused.
    template <class T>
    void codeField(const QString& value, int count, T& field)
    {
        int v = 0;
        if (!TextToInt(value, v) || v < 0 || v >= count) {
            block_->Refused = true;
            return;
        }
        field = T(v);
    }

    void intField(const QString& value, int lo, int hi, int& field)
    {
        int v = 0;
        if (toInt(value, v))
            field = imagePresetHold(v, lo, hi, block_->Limited);
    }

    void colorField(const QString& value, TColor& field)
    {
        int v = 0;
        if (toInt(value, v))
            field = TColor(imagePresetHold(v, 0, 0xFFFFFF, block_->Limited));
    }

    bool nameKey(const QString& key, int kind)
    {
        static const char* const keys[] = {"lutname", "filtername", "colorname", "lightname", "textname", "corrname"};
        if (key != QLatin1String(keys[kind]))
            return false;
        return true;
    }

    void readKey(const QString& key, const QString& value)
    {
        ImagePresetBlock& b = *block_;
        const int kind = int(b.Step.index());
        if (nameKey(key, kind)) {
            SetStepName(b.Step, value);
            b.Named = true;
            return;
        }
        if (auto* s = std::get_if<TFuncLookupTable>(&b.Step)) {
            if (key == QLatin1String("lutmethod"))
                codeField(value, kLookupMethodCount, s->LUTmethod);
            else if (key == QLatin1String("gain")) {
                realField(value, s->Gain);
                s->Gain = imagePresetHold(s->Gain, 0.0, 255.0, b.Limited);
            } else if (key == QLatin1String("offset")) {
                realField(value, s->Offset);
                s->Offset = imagePresetHold(s->Offset, -255.0, 255.0, b.Limited);
            }
            else if (key == QLatin1String("gamma")) {
                realField(value, s->Gamma);
                s->Gamma = imagePresetHold(s->Gamma, 0.001, 10.0, b.Limited);
            } else if (key == QLatin1String("gmin"))
                intField(value, 0, 255, s->Gmin);
            else if (key == QLatin1String("gmax"))
                intField(value, 0, 255, s->Gmax);
            else if (key == QLatin1String("nsteps")) {
                int v = 0;
                if (toInt(value, v)) {
                    // Below 2 means the identity, as in the builder; above 256 is held there.
                    s->Nsteps = v < kStepsMin ? kStepsMax : imagePresetHold(v, kStepsMin, kStepsMax, b.Limited);
                }
            } else if (key == QLatin1String("rgb")) {
                TColor c = 0;
                colorField(value, c);
                SplitColorRGB(c, s->BackRed, s->BackGreen, s->BackBlue);
            } else if (key == QLatin1String("lut"))
                readTables(*s);
        } else if (auto* s = std::get_if<TFuncFilter>(&b.Step)) {
            if (key == QLatin1String("filtermethod"))
                codeField(value, kFilterMethodCount, s->FilterMethod);
            else if (key == QLatin1String("filtereffect"))
                codeField(value, 3, s->FilterEffect);
            else if (key == QLatin1String("filtersize"))
                intField(value, 1, kFilterSizeMax, s->FilterSize);
            else if (key == QLatin1String("filterthreshold"))
                intField(value, -kFilterThresholdLimit, kFilterThresholdLimit, s->FilterThreshold);
        } else if (auto* s = std::get_if<TFuncColorMode>(&b.Step)) {
            if (key == QLatin1String("colormode"))
                codeField(value, kColorModeCount, s->ColorMode);
        } else if (auto* s = std::get_if<TFuncLightFallOff>(&b.Step)) {
            if (key == QLatin1String("focallength"))
                realField(value, s->Parameters.Interior.Ck);
            else if (key == QLatin1String("formatx"))
                realField(value, s->Parameters.Interior.FormatWidth);
            else if (key == QLatin1String("formaty"))
                realField(value, s->Parameters.Interior.FormatHeight);
        } else if (auto* s = std::get_if<TFuncTextMode>(&b.Step)) {
            readTextKey(*s, key, value);
        } else if (auto* s = std::get_if<TFuncCorrelation>(&b.Step)) {
            if (key == QLatin1String("corrthreshold")) {
                realField(value, s->Threshold);
                s->Threshold = imagePresetHold(s->Threshold, 0.0, 1.0, b.Limited);
            }
        }
    }

    void readTextKey(TFuncTextMode& s, const QString& key, const QString& value)
    {
        ImagePresetBlock& b = *block_;
        if (key == QLatin1String("textfont")) {
            if (!s.HasFont) {
                s.HasFont = true;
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
            if (toInt(value, v))
                s.BrushStyle = std::uint8_t(imagePresetHold(v, 0, 1, b.Limited));
        } else if (key == QLatin1String("textstrings")) {
            int n = 0;
            if (!toInt(value, n))
                return;
            const qsizetype left = lines_.size() - index_ - 1;
            if (n < 0 || n > left) {
                b.Limited = true;
                n = int(std::clamp<qsizetype>(n, 0, left));
            }
            s.Lines = lines_.mid(index_ + 1, n);
            index_ += n;
        }
    }

    // The 768 numbers after "LUT=": red, green, blue; the rest of the last line is skipped. Lines
    // are taken only while they hold numbers, so a short table never swallows the next block.
    void readTables(TFuncLookupTable& s)
    {
        ImagePresetBlock& b = *block_;
        std::array<TStepTable*, 3> tables{&s.Red, &s.Green, &s.Blue};
        int filled = 0;
        while (filled < 768 && index_ + 1 < lines_.size()) {
            const QStringList tokens = lines_[index_ + 1].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool numbers = !tokens.isEmpty();
            for (const QString& t : tokens) {
                int v = 0;
                if (!TextToInt(t, v)) {
                    numbers = false;
                    break;
                }
            }
            if (!numbers)
                break;
            ++index_;
            for (const QString& t : tokens) {
                if (filled >= 768)
                    break;
                int v = 0;
                TextToInt(t, v);
                (*tables[size_t(filled / 256)])[size_t(filled % 256)] =
                    std::uint8_t(imagePresetHold(v, 0, 255, b.Limited));
                ++filled;
            }
        }
        if (filled < 768)
            b.Refused = true;
    }

    const QStringList& lines_;
    TImageStepList& steps_;
    int taken_ = 0;
    qsizetype index_ = 0;
    std::unique_ptr<ImagePresetBlock> block_;
};

}  // namespace

int SavePreset(const TImageStepList& steps, const QString& name, const QString& fileName)
{
    if (steps.empty() || fileName.isEmpty())
        return -1;
    TTextFile f;
    if (const int status = f.Open(fileName, tmRewrite))
        return status;
    f.WriteLine(QStringLiteral("PresetName=") + name);
    for (const TImageStepItem& item : steps)
        if (!std::holds_alternative<TFuncCorrelation>(item.Step))
            imagePresetWriteStep(f, item.Step);
    return f.Commit();
}

QString LoadPreset(const QString& fileName, TImageStepList& steps, int& status, bool* capped)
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
            cut = true;  // no preset of ours is this long: the rest is not read
            break;
        }
        lines.append(line);
    }
    status = cut ? 0 : f.Close();
    if (status != 0)
        return QString();
    ImagePresetReader reader(lines, steps);
    reader.Name = FileNameOnly(fileName);
    reader.Run();
    status = reader.Skipped || cut ? tsFieldUnreadable : 0;
    if (capped)
        *capped = reader.Capped;
    if (reader.Capped)
        WriteLogLine(QStringLiteral("Preset \"") + fileName + QStringLiteral("\": steps past the first ") +
                     QString::number(kMaxPresetSteps) + QStringLiteral(" left out"));
    return reader.Name;
}
