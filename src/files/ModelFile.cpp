#include "ModelFile.h"
#include "ParameterFile.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "ObjectFile.h"
#include "ProgramState.h"
#include "ReaderGuards.h"
#include "Rotations.h"
#include "ReadNotes.h"
#include "StatusCodes.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <optional>
#include <utility>

namespace {

// ---- Writing ----

void writeKey(TNumberLineWriter& out, const char* key, int value)
{
    out.Ascii(key);
    out.Char('=');
    out.Int(value);
    out.EndLine();
}

void writeReal(TNumberLineWriter& out, const char* key, double value)
{
    out.Ascii(key);
    out.Char('=');
    out.EForm(value);
    out.EndLine();
}

void writeExterior(TNumberLineWriter& out, const char* side, const TImageRecord* image, const ExteriorOrientation& e)
{
    const QByteArray s(side);
    out.Text(QStringLiteral("# %1 Image").arg(QLatin1String(side)));
    out.EndLine();
    if (image)
        writeKey(out, (s + "ImageNumber").constData(), image->ImageNumber);
    writeReal(out, (s + "Scale").constData(), e.MeanScale);
    writeKey(out, (s + "Order").constData(), e.RotationOrder);
    writeKey(out, (s + "System").constData(), e.CoordSystem);
    writeKey(out, (s + "OrientPar").constData(), 6);
    for (double v : {e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa}) {
        out.EForm(v);
        out.EndLine();
    }
    writeKey(out, (s + "RotationMatrix").constData(), 9);
    for (int i = 1; i <= 3; ++i) {
        out.EForm(e.RotationMatrix(i, 1));
        out.Char(' ');
        out.EForm(e.RotationMatrix(i, 2));
        out.Char(' ');
        out.EForm(e.RotationMatrix(i, 3));
        out.EndLine();
    }
}

void writeModel(TNumberLineWriter& out, const TModelRecord& m, int number)
{
    out.Line(u"#");
    out.Ascii("#Model No. ");
    out.Int(number);
    out.EndLine();
    out.Line(u"#");
    out.Line(QStringLiteral("ModelName=") + m.ModelName);
    writeKey(out, "ModelOriented", m.ModelOriented);
    writeKey(out, "NumModelPoints", m.NumModelPoints);
    writeKey(out, "Method", m.Method);
    writeReal(out, "MeanYparallax", m.MeanYparallax);
    writeReal(out, "ApproxBaseLength", m.ApproxBaseLength);
    out.Line(u"# Initial Values");
    writeReal(out, "iv_bx", m.iv_bx);
    writeReal(out, "iv_by", m.iv_by);
    writeReal(out, "iv_bz", m.iv_bz);
    writeReal(out, "iv_omega1", m.iv_omega1);
    writeReal(out, "iv_phi1", m.iv_phi1);
    writeReal(out, "iv_kappa1", m.iv_kappa1);
    writeReal(out, "iv_omega2", m.iv_omega2);
    writeReal(out, "iv_phi2", m.iv_phi2);
    writeReal(out, "iv_kappa2", m.iv_kappa2);
    writeKey(out, "StartPoint", m.StartPoint.PointNumber);
    out.EForm(m.StartPoint.X);
    out.Char(' ');
    out.EForm(m.StartPoint.Y);
    out.Char(' ');
    out.EForm(m.StartPoint.Z);
    out.EndLine();
    writeExterior(out, "Left", m.LeftImage, m.LeftExterior);
    writeExterior(out, "Right", m.RightImage, m.RightExterior);
    if (m.ModelPoints && m.ModelPoints->Points) {
        const TCoordinateListXYZ& points = *m.ModelPoints->Points;
        writeKey(out, "ModelPoints", int(points.Points.size()));
        for (const ObjectPointRecord& p : points.Points) {
            out.Int(p.PointNumber);
            for (double v : {p.X, p.Y, p.Z}) {
                out.Ascii("  ");
                out.EForm(v);
            }
            out.EndLine();
        }
    }
}

// ---- Reading ----

// The value lines of a key: each line holds its numbers.
class ModelValueLines {
public:
    enum Result { Taken, LeftOut, Missing };
    explicit ModelValueLines(TLineSource& lines) : lines_(lines) {}

    // The count numbers of the next line into values. A line with more or fewer numbers (a blank or
    // a line break inside a number) or a number that does not read is named and left out (error
    // 1004): no value moves into another field. A key line, a line the text reader left out, or the
    // end of the file (error 100 or the read status): Missing, the key named, the line read again.
    Result Next(int count, double* values, int& error)
    {
        TTextFile& file = lines_.File();
        QString line;
        if (!lines_.Next(line)) {
            setError(error, file.Status() != 0 ? file.Status() : 100);
            if (file.Status() == 0)
                NoteNotTaken(file.FileName(), keyLine_, keyText_,
                             QStringLiteral("the file ends inside the numbers of a key"));
            return Missing;
        }
        const QStringView t = QStringView(line).trimmed();
        if (lines_.Passed() > 0 || t.contains(QLatin1Char('=')) || t.startsWith(QLatin1Char('#'))) {
            lines_.PutBack();
            setError(error, Status::FieldUnreadable);
            NoteNotTaken(file.FileName(), keyLine_, keyText_,
                         QStringLiteral("a number of the key is missing before line ") +
                             QString::number(lines_.Number()) + QStringLiteral("; its field keeps its value"));
            return Missing;
        }
        std::vector<double> read;
        qsizetype i = 0;
        while (i < t.size()) {
            while (i < t.size() && t[i].unicode() <= 32)
                ++i;
            qsizetype j = i;
            while (j < t.size() && t[j].unicode() > 32)
                ++j;
            if (j == i)
                break;
            double v = 0.0;
            if (!ParseRealText(t.mid(i, j - i), v)) {
                setError(error, Status::FieldUnreadable);
                NoteNotTaken(file.FileName(), lines_.Number(), t.mid(i, j - i).toString(), QLatin1String(NoteUnreadable));
                return LeftOut;
            }
            read.push_back(v);
            i = j;
        }
        // Mends a blank or a line break inside a number moving the values after it into other fields.
        if (static_cast<int>(read.size()) != count) {
            setError(error, Status::FieldUnreadable);
            NoteNotTaken(file.FileName(), lines_.Number(), line,
                         ValueCountWhy(static_cast<int>(read.size()), count));
            return LeftOut;
        }
        std::copy(read.begin(), read.end(), values);
        return Taken;
    }
    // The key line whose value lines are read next, for the notes.
    void SetKey(int line, const QString& text)
    {
        keyLine_ = line;
        keyText_ = text;
    }

private:
    static void setError(int& error, int code)
    {
        if (error == 0)
            error = code;
    }

    TLineSource& lines_;
    int keyLine_ = 0;
    QString keyText_;
};

bool isKey(QStringView key, const char* name)
{
    return key.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
}

// A key of the left or the right image: "Left" or "Right" followed by the rest.
bool isSideKey(QStringView key, const char* rest, bool& left)
{
    const QLatin1StringView r(rest);
    if (key.size() == 4 + r.size() && key.startsWith(QLatin1StringView("Left"), Qt::CaseInsensitive) &&
        key.mid(4).compare(r, Qt::CaseInsensitive) == 0) {
        left = true;
        return true;
    }
    if (key.size() == 5 + r.size() && key.startsWith(QLatin1StringView("Right"), Qt::CaseInsensitive) &&
        key.mid(5).compare(r, Qt::CaseInsensitive) == 0) {
        left = false;
        return true;
    }
    return false;
}

// The keys of the model file.
bool isModelKey(QStringView key)
{
    for (const char* k : {"ModelIndex", "ModelName", "ModelOriented", "LeftImage", "RightImage", "NumModelPoints",
                          "NumUnknowns", "Method", "MeanYparallax", "ApproxBaseLength", "Iv_bx", "Iv_by", "Iv_bz",
                          "Iv_omega1", "Iv_phi1", "Iv_kappa1", "Iv_omega2", "Iv_phi2", "Iv_kappa2", "StartPoint",
                          "ModelPoints"})
        if (isKey(key, k))
            return true;
    bool left = true;
    for (const char* k : {"ImageNumber", "OrientPar", "RotationMatrix", "Scale", "Order", "System"})
        if (isSideKey(key, k, left))
            return true;
    return false;
}

void setError(int& error, int code)
{
    if (error == 0)
        error = code;
}

}  // namespace

int WriteModelFile(const QString& fileName, bool append)
{
    TTextFile file;
    int status = OpenTextFile(file, fileName, append && WrittenFileExists(fileName) ? tmAppend : tmRewrite);
    if (status != tsOk)
        return status;
    {
        TNumberLineWriter out(file);
        const QDateTime now = QDateTime::currentDateTime();
        const TFormatSettings& f = SystemFormatSettings();
        out.Line(u"# Tevo");
        out.Line(QStringLiteral("# Created on: ") + now.date().toString(f.ShortDateFormat) + QLatin1Char(' ') +
                 now.time().toString(f.LongTimeFormat));
        out.Line(u"# Model parameters");
        out.Line(u"#");
        out.Line(u"# CAUTION: This protocol should not be edited!");
        out.Line(u"#");
        for (int i = 0; i < ProjectModels.Count(); ++i) {
            TModelRecord* model = ProjectModels.Object(i);
            if (!model)
                continue;
            model->ModelFile = fileName;
            writeModel(out, *model, i + 1);
        }
    }
    return file.Close();
}

static void readModelFile(const QString& fileName, TModelRecord* model, int& error)
{
    TTextFile file;
    bool opened = false;
    OpenTextFile(file, fileName, tmRead, opened, error);
    if (!opened)
        return;
    error = 0;
    TModelRecord* current = model;
    TLineSource lines(file);
    ModelValueLines numbers(lines);
    // The number of the "#Model No." line that opened the block being read, while its model has no
    // "ModelName=" line yet (0: none).
    int openBlock = 0;
    bool nameLineBefore = false;  // the key line before was a "ModelName=" line
    // Named like a value that does not read: the rest is read, and the error stays 0.
    auto notKnown = [&](const QString& text, const QString& why) {
        NoteNotTaken(fileName, lines.Number(), text, why);
    };
    // The keys the block of the current model gave (read into new models), with their lines. A key met
    // again is named and left out with its value lines; the first stays.
    QHash<QString, int> blockKeys;
    bool heads = false;  // the file marks its blocks with "#Model No." lines
    // A name line inside a block of a file that marks its blocks: it starts a model only when the next
    // key stands in the block already (the mark before it is damaged); otherwise it is met again.
    struct PendingName {
        QString raw;
        QString name;
        int line = 0;
    };
    std::optional<PendingName> pendingName;
    auto startModel = [&](const QString& name) {
        auto created = std::make_unique<TModelRecord>();
        current = created.get();
        current->ModelName = name;
        ProjectModels.Add(current->ModelName, std::move(created));
        blockKeys.clear();
    };
    auto nameMetAgain = [&](const QString& text, int line) {
        const int first = blockKeys.value(QStringLiteral("MODELNAME"));
        NoteNotTaken(fileName, line, text,
                     QStringLiteral("the model \"%1\" ").arg(current->ModelName) +
                         (first > 0 ? QStringLiteral("has its name in line %1 already").arg(first)
                                    : QStringLiteral("is named already")) +
                         QStringLiteral("; the line is left out"));
    };
    auto dropPendingName = [&] {
        if (pendingName)
            nameMetAgain(pendingName->raw, pendingName->line);
        pendingName.reset();
    };
    QString raw;
    while (lines.Next(raw)) {
        const QStringView line = QStringView(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            const QStringView head = line.mid(1).trimmed();
            if (!model && head.startsWith(QLatin1String("Model No."), Qt::CaseInsensitive)) {
                bool ok = false;
                const int number = head.mid(9).trimmed().toInt(&ok);
                openBlock = ok && number > 0 ? number : 1;
                dropPendingName();
                current = nullptr;
                heads = true;
            }
            continue;
        }
        const qsizetype p = line.indexOf(QLatin1Char('='));
        if (p < 0) {
            notKnown(raw, QStringLiteral("not a line of the model file; it is left out"));
            continue;
        }
        const QStringView key = line.left(p);
        const QStringView value = line.mid(p + 1).trimmed();
        numbers.SetKey(lines.Number(), raw);
        if (!isModelKey(key)) {
            notKnown(raw, QStringLiteral("the key is not known; the line is left out"));
            continue;
        }
        // Mends an extra empty model opened by a key that sets nothing before the block's name line.
        const bool setsNothing = isKey(key, "ModelIndex") || isKey(key, "NumUnknowns") || isKey(key, "LeftImage") ||
                                 isKey(key, "RightImage");
        if (!current && openBlock > 0 && setsNothing)
            continue;
        if (!current && openBlock > 0 && !isKey(key, "ModelName")) {
            // The block's "ModelName=" line is damaged: its model is kept under a name of its own
            // instead of every line of it being dropped.
            startModel(QStringLiteral("Model ") + QString::number(openBlock));
            notKnown(raw, QStringLiteral("the model of this block has no \"ModelName=\" line; it is read as \"") +
                              current->ModelName + QLatin1Char('"'));
            openBlock = 0;
        }
        const QString upperKey = key.toString().toUpper();
        if (!model && pendingName && !isKey(key, "ModelName")) {
            // The name line before this key started a block when the key stands in the block already.
            if (blockKeys.contains(upperKey)) {
                startModel(pendingName->name);
                blockKeys.insert(QStringLiteral("MODELNAME"), pendingName->line);
                pendingName.reset();
            } else {
                dropPendingName();
            }
        }

        // Mends a doubled name line adding a second, empty model: the line right after it is left out.
        const bool afterName = std::exchange(nameLineBefore, isKey(key, "ModelName"));
        if (afterName && current && isKey(key, "ModelName") && current->ModelName == value) {
            notKnown(raw, QStringLiteral("the line repeats the line before it; it is left out"));
            continue;
        }
        // Mends a name or key met again in a block taking the second value, or adding a second model
        // that took the rest of the block: named and left out with its value lines, the first stays.
        if (!model && current && isKey(key, "ModelName")) {
            const bool nameOnly = blockKeys.size() == 1 && blockKeys.contains(upperKey);
            if (nameOnly) {
                nameMetAgain(raw, lines.Number());
                continue;
            }
            if (heads) {
                dropPendingName();
                pendingName = PendingName{raw, value.toString(), lines.Number()};
                continue;
            }
            // A file that does not mark its blocks: every further name line starts a model.
        } else if (!model && current && blockKeys.contains(upperKey)) {
            const int keyLine = lines.Number();
            int values = 0;
            QString valueLine;
            while (lines.Next(valueLine)) {
                const QStringView t = QStringView(valueLine).trimmed();
                if (t.isEmpty() || t.contains(QLatin1Char('=')) || t.startsWith(QLatin1Char('#'))) {
                    lines.PutBack();
                    break;
                }
                ++values;
            }
            NoteNotTaken(fileName, keyLine, raw,
                         QStringLiteral("the model \"%1\" has this key in line %2 already; ")
                                 .arg(current->ModelName)
                                 .arg(blockKeys.value(upperKey)) +
                             (values == 0 ? QStringLiteral("the line is left out")
                                          : QStringLiteral("the line and its %1 value line%2 are left out")
                                                .arg(values)
                                                .arg(values == 1 ? QString() : QStringLiteral("s"))));
            continue;
        }
        if (isKey(key, "ModelName")) {
            openBlock = 0;
            if (!model) {
                startModel(value.toString());
                blockKeys.insert(upperKey, lines.Number());
            } else {
                // A given model belongs to the caller: it keeps its place in the list, if any.
                current->ModelName = value.toString();
                const int index = ProjectModels.IndexOfObject(current);
                if (index >= 0)
                    ProjectModels.SetKey(index, current->ModelName);
            }
            continue;
        }
        if (!current) {
            notKnown(raw, QStringLiteral("the line stands before any model; it is left out"));
            continue;
        }
        if (!model)
            blockKeys.insert(upperKey, lines.Number());
        TModelRecord& m = *current;
        const int keyLine = lines.Number();
        // A value outside its range: the field keeps its value.
        auto refuse = [&] {
            setError(error, Status::FieldUnreadable);
            NoteNotTaken(fileName, keyLine, raw, QLatin1String(NoteOutOfRange));
        };
        // A key whose value does not read is passed over (no read error): the field keeps its value.
        auto unreadable = [&] {
            NoteNotTaken(fileName, lines.Number(), raw, QLatin1String(NoteUnreadable));
        };
        int n = 0;
        const bool isInt = ParseIntText(value, n);
        double real = 0;
        const bool isReal = ParseRealText(value, real);
        bool left = true;

        struct RealKey {
            const char* key;
            double* field;
        };
        const RealKey realKeys[] = {
            {"MeanYparallax", &m.MeanYparallax}, {"ApproxBaseLength", &m.ApproxBaseLength},
            {"Iv_bx", &m.iv_bx},                 {"Iv_by", &m.iv_by},
            {"Iv_bz", &m.iv_bz},                 {"Iv_omega1", &m.iv_omega1},
            {"Iv_phi1", &m.iv_phi1},             {"Iv_kappa1", &m.iv_kappa1},
            {"Iv_omega2", &m.iv_omega2},         {"Iv_phi2", &m.iv_phi2},
            {"Iv_kappa2", &m.iv_kappa2},
        };
        bool done = false;
        for (const RealKey& k : realKeys)
            if (isKey(key, k.key)) {
                // Mends a root mean square below zero, or beyond any picture (2147483648), taken without a word.
                if (isReal && k.field == &m.MeanYparallax && !(real >= 0 && real <= MaxModelYparallax))
                    refuse();
                else if (isReal)
                    *k.field = real;
                else
                    unreadable();
                done = true;
                break;
            }
        if (done)
            continue;

        bool integerKey = false;
        for (const char* k : {"ModelOriented", "NumModelPoints", "Method", "StartPoint"})
            integerKey = integerKey || isKey(key, k);
        for (const char* k : {"ImageNumber", "OrientPar", "RotationMatrix", "Order", "System"})
            integerKey = integerKey || isSideKey(key, k, left);
        if (integerKey && !isInt) {
            unreadable();
            continue;
        }
        // Mends a flag or count outside its range taken without a word ("ModelOriented=256" read as 0).
        if (isKey(key, "ModelOriented")) {
            if (n == 0 || n == 1)
                m.ModelOriented = uint8_t(n);
            else
                refuse();
        } else if (isKey(key, "NumModelPoints")) {
            if (n >= 0)
                m.NumModelPoints = n;
            else
                refuse();
        } else if (isKey(key, "Method")) {
            if (isInt && n >= 0 && n <= 4)
                m.Method = uint8_t(n);
            else if (isInt)
                refuse();
        } else if (isSideKey(key, "ImageNumber", left)) {
            TImageRecord* image = GetImageRecord(ProjectImages, n);
            (left ? m.LeftImage : m.RightImage) = image;
            if (!image)
                notKnown(raw, QStringLiteral("the project has no image of this number; the model keeps no ") +
                                  (left ? QStringLiteral("left") : QStringLiteral("right")) + QStringLiteral(" image"));
        } else if (isKey(key, "StartPoint")) {
            if (!isInt)
                continue;
            double xyz[3] = {};
            const bool read = numbers.Next(3, xyz, error) == ModelValueLines::Taken;
            if (n < 0) {
                refuse();
                continue;
            }
            m.StartPoint.PointNumber = n;
            if (read) {
                m.StartPoint.X = xyz[0];
                m.StartPoint.Y = xyz[1];
                m.StartPoint.Z = xyz[2];
            }
        } else if (isSideKey(key, "OrientPar", left)) {
            if (!isInt || n <= 0)
                continue;
            ExteriorOrientation& e = left ? m.LeftExterior : m.RightExterior;
            // The orientation holds six values; further lines of a longer group are no keys and
            // are passed over.
            double* fields[6] = {&e.X0, &e.Y0, &e.Z0, &e.Omega, &e.Phi, &e.Kappa};
            for (int k = 0; k < std::min(n, 6); ++k)
                if (numbers.Next(1, fields[k], error) == ModelValueLines::Missing)
                    break;
            RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
        } else if (isSideKey(key, "RotationMatrix", left)) {
            if (!isInt || n <= 0)
                continue;
            ExteriorOrientation& e = left ? m.LeftExterior : m.RightExterior;
            for (int row = 0; row < 3; ++row)
                if (numbers.Next(3, e.RotationMatrix.e + 3 * row, error) == ModelValueLines::Missing)
                    break;
        } else if (isSideKey(key, "Scale", left)) {
            ExteriorOrientation& e = left ? m.LeftExterior : m.RightExterior;
            if (isReal)
                e.MeanScale = real;
            else
                unreadable();
            if (!isReal || e.MeanScale == 0.0)
                e.MeanScale = 1.0;
        } else if (isSideKey(key, "Order", left)) {
            if (isInt && n >= 0 && n <= 4)
                (left ? m.LeftExterior : m.RightExterior).RotationOrder = uint8_t(n);
            else if (isInt)
                refuse();
        } else if (isSideKey(key, "System", left)) {
            if (isInt && n >= 0 && n <= 5)
                (left ? m.LeftExterior : m.RightExterior).CoordSystem = uint8_t(n);
            else if (isInt)
                refuse();
        } else if (isKey(key, "ModelPoints")) {
            const int countLine = lines.Number();
            // Mends one damaged point line ending the list, and a count below its lines costing the points
            // after it: the points are the lines up to the next key or comment line, a damaged one is named
            // and left out, and a count they disagree with is named.
            int read = 0;
            QString pointLine;
            while (lines.Next(pointLine)) {
                const QStringView t = QStringView(pointLine).trimmed();
                if (t.isEmpty())
                    continue;
                if (t.contains(QLatin1Char('=')) || t.startsWith(QLatin1Char('#'))) {
                    lines.PutBack();
                    break;
                }
                ++read;
                ObjectPointRecord point;
                TNumberCutter cutter(pointLine, QLatin1Char(' '));
                if (!cutter.Int(point.PointNumber) || !cutter.Real(point.X) || !cutter.Real(point.Y) ||
                    !cutter.Real(point.Z)) {
                    setError(error, Status::FieldUnreadable);
                    NoteNotTaken(fileName, lines.Number(), pointLine,
                                 QLatin1String(NoteUnreadable) + QStringLiteral("; the point is left out"));
                    continue;
                }
                if (!m.ModelPoints)
                    m.ModelPoints = std::make_unique<TBodyRecord>();
                if (!m.ModelPoints->Points)
                    m.ModelPoints->Points = std::make_unique<TCoordinateListXYZ>(m.ModelPoints.get());
                AddPointXYZ(*m.ModelPoints->Points, point);
            }
            if (!isInt || n < 0)
                NoteNotTaken(fileName, countLine, raw,
                             QLatin1String(isInt ? NoteOutOfRange : NoteUnreadable) +
                                 (read == 0 ? QString()
                                            : QStringLiteral("; the ") + QString::number(read) +
                                                  QStringLiteral(" point lines that follow are read")));
            else if (read != n)
                NoteNotTaken(fileName, countLine, raw,
                             QStringLiteral("the list holds ") + QString::number(read) + QStringLiteral(" of ") +
                                 QString::number(n) + QStringLiteral(" points; those are read"));
        }
    }
    dropPendingName();
    if (error == 0)
        error = file.Status();
    file.Close();
}

void ReadModelFile(const QString& fileName, TModelRecord* model, int& error)
{
    error = CatchAllocationFailure([&] {
        readModelFile(fileName, model, error);
        return error;
    });
}
