#include "ModelFile.h"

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

// Numbers of a value group: each may stand after blanks, tabs and line ends.
class ModelNumberStream {
public:
    explicit ModelNumberStream(TTextFile& file) : file_(file) {}

    // False at the end of the file (error 100 or the read status) and for a token that is no
    // number (error 1004).
    bool Real(double& value, int& error)
    {
        QStringView token;
        if (!next(token, error))
            return false;
        if (ParseRealText(token, value))
            return true;
        setError(error, Status::FieldUnreadable);
        NoteNotTaken(file_.FileName(), file_.LineNumber(), token.toString(), QLatin1String(NoteUnreadable));
        return false;
    }
    bool Integer(int& value, int& error)
    {
        QStringView token;
        if (!next(token, error))
            return false;
        if (ParseIntText(token, value))
            return true;
        setError(error, Status::FieldUnreadable);
        NoteNotTaken(file_.FileName(), file_.LineNumber(), token.toString(), QLatin1String(NoteUnreadable));
        return false;
    }
    // After the last number of a group the rest of its line is skipped.
    void EndGroup() { rest_ = QStringView(); }

private:
    static void setError(int& error, int code)
    {
        if (error == 0)
            error = code;
    }
    bool next(QStringView& token, int& error)
    {
        for (;;) {
            qsizetype i = 0;
            while (i < rest_.size() && rest_[i].unicode() <= 32)
                ++i;
            rest_ = rest_.mid(i);
            if (!rest_.isEmpty())
                break;
            if (!file_.ReadLine(line_)) {
                setError(error, file_.Status() != 0 ? file_.Status() : 100);
                if (file_.Status() == 0)
                    NoteNotTaken(file_.FileName(), file_.LineNumber(), line_,
                                 QStringLiteral("the file ends inside the numbers of a key"));
                return false;
            }
            rest_ = line_;
        }
        qsizetype j = 0;
        while (j < rest_.size() && rest_[j].unicode() > 32)
            ++j;
        token = rest_.left(j);
        rest_ = rest_.mid(j);
        return true;
    }

    TTextFile& file_;
    QString line_;
    QStringView rest_;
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
    ModelNumberStream numbers(file);
    QString raw;
    while (file.ReadLine(raw)) {
        const QStringView line = QStringView(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype p = line.indexOf(QLatin1Char('='));
        if (p < 0)
            continue;
        const QStringView key = line.left(p);
        const QStringView value = line.mid(p + 1).trimmed();

        if (isKey(key, "ModelName")) {
            if (!model) {
                auto created = std::make_unique<TModelRecord>();
                current = created.get();
                current->ModelName = value.toString();
                ProjectModels.Add(current->ModelName, std::move(created));
            } else {
                // A given model belongs to the caller: it keeps its place in the list, if any.
                current->ModelName = value.toString();
                const int index = ProjectModels.IndexOfObject(current);
                if (index >= 0)
                    ProjectModels.SetKey(index, current->ModelName);
            }
            continue;
        }
        if (!current)
            continue;
        TModelRecord& m = *current;
        // A value outside its range: the field keeps its value.
        auto refuse = [&] {
            setError(error, Status::FieldUnreadable);
            NoteNotTaken(fileName, file.LineNumber(), raw, QLatin1String(NoteOutOfRange));
        };
        // A key whose value does not read is passed over (no read error): the field keeps its value.
        auto unreadable = [&] {
            NoteNotTaken(fileName, file.LineNumber(), raw, QLatin1String(NoteUnreadable));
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
                if (isReal)
                    *k.field = real;
                else
                    unreadable();
                done = true;
                break;
            }
        if (done)
            continue;

        bool integerKey = false;
        for (const char* k : {"ModelOriented", "NumModelPoints", "Method", "StartPoint", "ModelPoints"})
            integerKey = integerKey || isKey(key, k);
        for (const char* k : {"ImageNumber", "OrientPar", "RotationMatrix", "Order", "System"})
            integerKey = integerKey || isSideKey(key, k, left);
        if (integerKey && !isInt) {
            unreadable();
            continue;
        }
        if (isKey(key, "ModelOriented")) {
            if (isInt)
                m.ModelOriented = uint8_t(n & 0xFF);
        } else if (isKey(key, "NumModelPoints")) {
            if (isInt)
                m.NumModelPoints = n;
        } else if (isKey(key, "Method")) {
            if (isInt && n >= 0 && n <= 4)
                m.Method = uint8_t(n);
            else if (isInt)
                refuse();
        } else if (isSideKey(key, "ImageNumber", left)) {
            if (isInt)
                (left ? m.LeftImage : m.RightImage) = GetImageRecord(ProjectImages, n);
        } else if (isKey(key, "StartPoint")) {
            if (!isInt)
                continue;
            m.StartPoint.PointNumber = n;
            double xyz[3] = {m.StartPoint.X, m.StartPoint.Y, m.StartPoint.Z};
            for (double& v : xyz)
                if (!numbers.Real(v, error))
                    break;
            numbers.EndGroup();
            m.StartPoint.X = xyz[0];
            m.StartPoint.Y = xyz[1];
            m.StartPoint.Z = xyz[2];
        } else if (isSideKey(key, "OrientPar", left)) {
            if (!isInt || n <= 0)
                continue;
            ExteriorOrientation& e = left ? m.LeftExterior : m.RightExterior;
            // The orientation holds six values; further lines of a longer group are no keys and
            // are passed over.
            double* fields[6] = {&e.X0, &e.Y0, &e.Z0, &e.Omega, &e.Phi, &e.Kappa};
            for (int k = 0; k < std::min(n, 6); ++k) {
                if (!numbers.Real(*fields[k], error))
                    break;
                numbers.EndGroup();
            }
            numbers.EndGroup();
            RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
        } else if (isSideKey(key, "RotationMatrix", left)) {
            if (!isInt || n <= 0)
                continue;
            ExteriorOrientation& e = left ? m.LeftExterior : m.RightExterior;
            for (double& v : e.RotationMatrix.e)
                if (!numbers.Real(v, error))
                    break;
            numbers.EndGroup();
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
            if (!isInt || n <= 0)
                continue;
            if (!m.ModelPoints)
                m.ModelPoints = std::make_unique<TBodyRecord>();
            if (!m.ModelPoints->Points)
                m.ModelPoints->Points = std::make_unique<TCoordinateListXYZ>(m.ModelPoints.get());
            // No room is reserved by the count: the points are appended as they are read.
            for (int k = 0; k < n; ++k) {
                ObjectPointRecord point;
                if (!numbers.Integer(point.PointNumber, error) || !numbers.Real(point.X, error) ||
                    !numbers.Real(point.Y, error) || !numbers.Real(point.Z, error)) {
                    numbers.EndGroup();
                    break;
                }
                numbers.EndGroup();
                AddPointXYZ(*m.ModelPoints->Points, point);
            }
        }
    }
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
