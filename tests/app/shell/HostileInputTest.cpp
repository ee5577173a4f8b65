// Every registered dialog and frame on a copy of the resected demo project, tried as a careless or
// hostile user would: each editable field gets blanks, letters, overflowing numbers, foreign digits,
// a huge text and format strings, and the dialog's calculating buttons are pressed. Nothing may
// throw, no project record may hold a non-finite number, a refused input changes no record, and no
// window closes over a value that its reader marked as refused.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "CameraRecord.h"
#include "FrameRegistry.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "ProgramWindows.h"
#include "ModelPropertiesForm.h"
#include "StereoModels.h"
#include "TMainForm.h"

namespace {

struct HostileValue {
    const char* name;
    QString text;
};

const std::vector<HostileValue>& hostileValues()
{
    static const std::vector<HostileValue> values = {
        {"empty", QString()},
        {"blank", QStringLiteral(" ")},
        {"letters", QStringLiteral("abc")},
        {"1e999", QStringLiteral("1e999")},
        {"nan", QStringLiteral("nan")},
        {"inf", QStringLiteral("inf")},
        {"minus zero", QStringLiteral("-0")},
        {"20 digits", QStringLiteral("99999999999999999999")},
        {"decimal comma", QStringLiteral("1,5")},
        {"Arabic-Indic digits", QString::fromUtf8("\u0661\u0662\u0663")},
        {"100,000 characters", QString(100000, QLatin1Char('9'))},
        {"path", QStringLiteral("../../x")},
        {"format string", QStringLiteral("%s%n")},
        {"overflow with unit", QStringLiteral("1e303 km")},
    };
    return values;
}

// The numbers of the project's records, and where the first non-finite one sits.
struct HostileSnapshot {
    std::vector<double> values;
    std::string nonFinite;

    void add(double value, const char* what, int owner, int item = -1)
    {
        values.push_back(value);
        if (nonFinite.empty() && !std::isfinite(value))
            nonFinite = std::string(what) + " of record " + std::to_string(owner) +
                        (item >= 0 ? ", item " + std::to_string(item) : std::string());
    }
    bool operator==(const HostileSnapshot& other) const
    {
        return values.size() == other.values.size() &&
               std::memcmp(values.data(), other.values.data(), values.size() * sizeof(double)) == 0;
    }
};

void hostileAddInterior(HostileSnapshot& s, const InteriorOrientation& io, int owner)
{
    for (const double v : {io.Ck, io.Xh, io.Yh, io.R0, io.K0, io.A1, io.A2, io.A3, io.A4, io.A5, io.A6, io.A7, io.B1,
                           io.B2, io.C1, io.C2, io.C3, io.Pr, io.Ps, io.FormatXmin, io.FormatXmax, io.FormatYmin,
                           io.FormatYmax, io.FormatWidth, io.FormatHeight, io.Px, io.Py, io.PixelScaleX,
                           io.PixelScaleY, double(io.Sx), double(io.Sy)})
        s.add(v, "interior orientation", owner);
    for (const double v : io.PixelToImagePar)
        s.add(v, "pixel-to-image block", owner);
    for (const double v : io.ImageToPixelPar)
        s.add(v, "image-to-pixel block", owner);
}

void hostileAddExterior(HostileSnapshot& s, const ExteriorOrientation& e, const char* what, int owner)
{
    for (const double v : {e.MeanScale, e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa})
        s.add(v, what, owner);
    for (const double v : e.RotationMatrix.e)
        s.add(v, what, owner);
    for (const double v : e.ProjectivePar)
        s.add(v, what, owner);
}

void hostileAddPoint(HostileSnapshot& s, const ObjectPointRecord& p, const char* what, int owner, int item)
{
    for (const double v : {double(p.PointNumber), double(p.PointCode), p.X, p.Y, p.Z, p.SX, p.SY, p.SZ})
        s.add(v, what, owner, item);
}

HostileSnapshot hostileSnapshot()
{
    HostileSnapshot s;
    s.add(ProjectImages.Count(), "image count", 0);
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        s.add(image->ImageNumber, "image number", i);
        hostileAddInterior(s, image->Orientation.Interior, image->ImageNumber);
        hostileAddExterior(s, image->Orientation.Exterior, "exterior orientation", image->ImageNumber);
        for (const double v : image->Orientation.ImageToPixel)
            s.add(v, "image-to-pixel", image->ImageNumber);
        for (const double v : {image->OpticAperture, image->OpticDistance, image->OpticImageScale,
                               image->OpticImageDistance, image->OpticCircleOfConfusion, image->OpticKell_Factor,
                               image->OpticShutterTime, image->OpticImageCircle})
            s.add(v, "optics values", image->ImageNumber);
        if (!image->ImagePoints)
            continue;
        s.add(image->ImagePoints->Count, "image point count", image->ImageNumber);
        int k = 0;
        for (const ImagePointRecord& p : image->ImagePoints->Points) {
            for (const double v : {double(p.PointNumber), double(p.PointCode), p.X, p.Y, p.SX, p.SY})
                s.add(v, "image point", image->ImageNumber, k);
            ++k;
        }
    }
    s.add(ProjectCameras.Count(), "camera count", 0);
    for (int i = 0; i < ProjectCameras.Count(); ++i)
        hostileAddInterior(s, ProjectCameras.Object(i)->Interior, i);
    s.add(ProjectObjects.Count(), "object count", 0);
    for (int i = 0; i < ProjectObjects.Count(); ++i) {
        const TBodyRecord* body = ProjectObjects.Object(i);
        hostileAddExterior(s, body->Transformation, "object transformation", i);
        s.add(body->Polygons ? body->Polygons->Count() : 0, "polygon count", i);
        if (!body->Points)
            continue;
        s.add(body->Points->Count, "object point count", i);
        int k = 0;
        for (const ObjectPointRecord& p : body->Points->Points)
            hostileAddPoint(s, p, "object point", i, k++);
    }
    s.add(ProjectModels.Count(), "model count", 0);
    for (int i = 0; i < ProjectModels.Count(); ++i) {
        const TModelRecord* model = ProjectModels.Object(i);
        s.add(model->ApproxBaseLength, "model base length", i);
        s.add(model->Method, "model method", i);
        hostileAddExterior(s, model->LeftExterior, "model left image", i);
        hostileAddExterior(s, model->RightExterior, "model right image", i);
    }
    return s;
}

// The buttons that read the typed values and calculate or store; never one that opens files, the
// manual or the network.
bool hostileSafeButton(const QString& caption)
{
    static const QStringList safe = {
        QStringLiteral("OK"),        QStringLiteral("Apply"),     QStringLiteral("Calculate"),
        QStringLiteral("Compute"),   QStringLiteral("Create"),    QStringLiteral("Preview"),
        QStringLiteral("Transform"), QStringLiteral("Start"),     QStringLiteral("Adjust"),
        QStringLiteral("Assign"),    QStringLiteral("Accept"),    QStringLiteral("Update"),
    };
    QString text = caption;
    text.remove(QLatin1Char('&'));
    return safe.contains(text.trimmed(), Qt::CaseInsensitive);
}

// The places where a user types: line edits, spin boxes and editable combos, each as the line edit
// that takes the keys.
struct HostileField {
    QPointer<QLineEdit> edit;
    QPointer<QAbstractSpinBox> spin;
    QPointer<QComboBox> combo;
    QString name;
};

QString hostileWidgetName(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char(' ') + w->objectName();
    return name;
}

std::vector<HostileField> hostileFields(QWidget& top)
{
    std::vector<HostileField> fields;
    for (QLineEdit* edit : top.findChildren<QLineEdit*>()) {
        if (edit->window() != top.window())
            continue;
        HostileField field;
        field.edit = edit;
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(edit->parentWidget())) {
            if (spin->isReadOnly())
                continue;
            field.spin = spin;
            field.name = hostileWidgetName(spin);
        } else if (auto* combo = qobject_cast<QComboBox*>(edit->parentWidget())) {
            field.combo = combo;
            field.name = hostileWidgetName(combo);
        } else {
            if (edit->isReadOnly())
                continue;
            field.name = hostileWidgetName(edit);
        }
        fields.push_back(field);
    }
    return fields;
}

// Brings the pages holding the widget forward; whether it can then take input.
bool hostileReachable(QWidget* widget, QWidget& top)
{
    for (QWidget* w = widget; w && w != &top && w->parentWidget(); w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            stack->setCurrentWidget(w);
    return widget->isVisibleTo(&top) && widget->isEnabled();
}

// An edit that its reader marked as invalid: red text or the invalid-edit orange.
bool hostileMarked(const QLineEdit* edit)
{
    const QPalette palette = edit->palette();
    return palette.color(QPalette::Text) == QColor(Qt::red) || palette.color(QPalette::Base) == QColor(0xFF, 0x80, 0x00);
}

// Types as a user would: everything selected and deleted, then the keys; a huge text is pasted.
void hostileType(QLineEdit* edit, const QString& text, bool paste)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    if (paste) {
        edit->insert(text);
        QTest::keyClick(edit, Qt::Key_End);
    } else {
        // Key by key with the character as the event's text: QTest's own key tables know ASCII only.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
    }
}

// Closes any modal widget that a code path runs with its own loop (the program's own modal runs
// are answered by the dialog script).
class HostileModalCloser {
public:
    HostileModalCloser()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

struct HostileRun {
    DialogScript& dialogs;
    QStringList visited;
    int presses = 0;

    // The window is shown again after each press, the field restored after each value.
    void exercise(QWidget& top, const std::function<void()>& reshow, const QString& name)
    {
        SCOPED_TRACE(name.toStdString());
        visited << name;
        QElapsedTimer clock;
        clock.start();
        reshow();
        QCoreApplication::processEvents();
        const std::vector<HostileField> fields = hostileFields(top);
        const std::vector<HostileValue>& values = hostileValues();
        for (size_t f = 0; f < fields.size(); ++f) {
            // Every field gets the overflowing length and two of the others in turn, so that every
            // value meets many fields and the run stays short.
            const size_t others = values.size() - 1;
            for (const size_t v : {values.size() - 1, (2 * f) % others, (2 * f + 1) % others}) {
                const HostileField& field = fields[f];
                if (!field.edit)
                    continue;
                QWidget* owner = field.spin ? static_cast<QWidget*>(field.spin.data())
                                 : field.combo ? static_cast<QWidget*>(field.combo.data())
                                               : field.edit.data();
                if (!hostileReachable(owner, top))
                    continue;
                SCOPED_TRACE(field.name.toStdString() + " <- " + values[v].name);
                const QString before = field.edit->text();
                const bool markedBefore = hostileMarked(field.edit);
                const int index = field.combo ? field.combo->currentIndex() : -1;
                // A spin box takes a huge text key by key: its first hundred characters do.
                const bool huge = values[v].text.size() > 100;
                const QString text = huge && field.spin ? values[v].text.left(100) : values[v].text;
                guarded([&] { hostileType(field.edit, text, huge && !field.spin); });
                press(top, f + v, field.edit, markedBefore);
                reshow();
                if (field.edit) {
                    field.edit->setText(before);
                    if (field.combo && index >= 0 && field.combo->currentIndex() != index)
                        field.combo->setCurrentIndex(index);
                    if (field.spin)
                        field.spin->interpretText();
                }
            }
        }
        if (qEnvironmentVariableIsSet("TEVO_HOSTILE_LIST"))
            std::printf("%s: %zu fields, %lld ms\n", qPrintable(name), fields.size(), qint64(clock.elapsed()));
    }

    // Presses one of the window's safe buttons, chosen by turn, after `typed` got a hostile value.
    void press(QWidget& top, size_t turn, const QPointer<QLineEdit>& typed, bool markedBefore)
    {
        std::vector<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton* button : top.findChildren<QAbstractButton*>())
            if (button->window() == top.window() && hostileSafeButton(button->text()) && button->isVisibleTo(&top) &&
                button->isEnabled())
                buttons.emplace_back(button);
        if (buttons.empty())
            return;
        QAbstractButton* button = buttons[turn % buttons.size()];
        SCOPED_TRACE("pressing " + button->text().toStdString());
        const HostileSnapshot before = hostileSnapshot();
        const qsizetype shown = dialogs.shown.size();
        const bool open = top.isVisible();
        guarded([&] {
            button->click();
            QCoreApplication::processEvents();
        });
        ++presses;
        const HostileSnapshot after = hostileSnapshot();
        EXPECT_EQ(after.nonFinite, std::string()) << "a non-finite number reached the project";
        const bool refused = dialogs.shown.mid(shown).contains(QStringLiteral("Invalid input"));
        // The reader marked the typed value as refused: the window must not close over it.
        if (typed && !markedBefore && open && hostileMarked(typed))
            EXPECT_TRUE(top.isVisible()) << "closed although the typed value was refused";
        // The camera editor and the model dialog work on their record: the fields read before a refused one
        // are stored.
        if (refused && !top.inherits("TEditCameraForm") && !top.inherits("TModelPropertiesForm"))
            EXPECT_TRUE(after == before) << "a refused input changed the project";
    }

    static void guarded(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "exception: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "unknown exception";
        }
    }
};

// The resected demo project, every dialog and frame of the program registered.
struct HostileRoad : DemoResectedRoad {
    HostileRoad() : DemoResectedRoad(RegisterProgramWindows)
    {
        if (!ready)
            return;
        CurrentImage = ProjectImages.Count() > 0 ? ProjectImages.Object(0) : nullptr;
        CurrentCamera = ProjectCameras.Count() > 0 ? ProjectCameras.Object(0) : nullptr;
        CurrentObject = control;
        // A stereo model of images 1 and 2 with its orientation typed in, so that the model dialog
        // reads its edits.
        if (ProjectImages.Count() >= 2) {
            auto model = std::make_unique<TModelRecord>();
            model->ModelName = QStringLiteral("Model 1-2");
            model->LeftImage = ProjectImages.Object(0);
            model->RightImage = ProjectImages.Object(1);
            model->Method = 3;
            model->ApproxBaseLength = 1.0;
            CurrentModel = model.get();
            const QString name = model->ModelName;
            ProjectModels.Add(name, std::move(model));
        }
        form->UpdateMenuState();
    }
    ~HostileRoad()
    {
        if (CurrentProject && CurrentProject->Modified)
            dialogs.Press(mrNo);
        form->close();
    }
};

}  // namespace

TEST(HostileInput, EveryDialogRefusesOrTakesTypedValuesWithoutHarm)
{
    HostileRoad road;
    ASSERT_TRUE(road.ready);
    HostileModalCloser closer;
    HostileRun run{road.dialogs};
    const QStringList names = RegisteredDialogNames();
    ASSERT_GT(names.size(), 30);
    for (const QString& name : names) {
        QPointer<QDialog> dialog = road.form->Dialog(name);
        ASSERT_TRUE(dialog) << name.toStdString();
        run.exercise(*dialog, [&] {
            if (dialog && !dialog->isVisible())
                dialog->show();
        }, name);
        if (dialog)
            dialog->hide();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(run.visited.size(), names.size());
    EXPECT_GT(run.presses, names.size());
    if (qEnvironmentVariableIsSet("TEVO_HOSTILE_LIST"))
        std::printf("dialogs: %s\npresses: %d\n", qPrintable(run.visited.join(QStringLiteral(", "))), run.presses);
}

TEST(HostileInput, EveryFrameRefusesOrTakesTypedValuesWithoutHarm)
{
    HostileRoad road;
    ASSERT_TRUE(road.ready);
    HostileModalCloser closer;
    HostileRun run{road.dialogs};
    for (const TFrameSlot& slot : FrameSlots) {
        TFrame* frame = road.form->Frame(QLatin1String(slot.Name));
        if (!frame)
            continue;
        run.exercise(*frame, [&] {
            if (!frame->isVisible())
                road.form->ShowFrame(frame, true);
        }, QLatin1String(slot.Name));
        road.form->ShowFrame(frame, false);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(run.visited.size(), RegisteredFrameNames().size());
    if (qEnvironmentVariableIsSet("TEVO_HOSTILE_LIST"))
        std::printf("frames: %s\npresses: %d\n", qPrintable(run.visited.join(QStringLiteral(", "))), run.presses);
}

// The stereo model dialog reads its typed orientation on OK: a refused value keeps it open with
// "Invalid input" and never reaches the model (the values read before it do).
TEST(HostileInput, ModelDialogRefusesTypedOrientationAndStaysOpen)
{
    HostileRoad road;
    ASSERT_TRUE(road.ready && CurrentModel);
    auto* dialog = qobject_cast<TModelPropertiesForm*>(road.form->Dialog(QStringLiteral("TModelPropertiesForm")));
    ASSERT_TRUE(dialog);
    const QStringList typed = {QStringLiteral("1e303 km"), QStringLiteral("1e999"), QStringLiteral("nan"),
                               QStringLiteral("abc"), QString()};
    TModelRecord* model = CurrentModel;
    const struct {
        const char* name;
        QLineEdit* edit;
        double* value;  // where the edit's value goes
    } fields[] = {
        {"base length", dialog->Edit8, &model->ApproxBaseLength},
        {"left X0", dialog->LeftEdits[0], &model->LeftExterior.X0},
        {"left kappa", dialog->LeftEdits[5], &model->LeftExterior.Kappa},
        {"right Z0", dialog->RightEdits[2], &model->RightExterior.Z0},
    };
    for (const auto& field : fields)
        for (const QString& text : typed) {
            SCOPED_TRACE(std::string(field.name) + " <- " + text.toStdString());
            dialog->show();
            QCoreApplication::processEvents();
            const double before = *field.value;
            const QString old = field.edit->text();
            hostileType(field.edit, text, false);
            const qsizetype shown = road.dialogs.shown.size();
            dialog->BitBtn2->click();
            EXPECT_TRUE(dialog->isVisible()) << "OK closed the dialog";
            EXPECT_EQ(road.dialogs.shown.mid(shown), QStringList{QStringLiteral("Invalid input")});
            EXPECT_EQ(*field.value, before) << "the refused value reached the model";
            EXPECT_EQ(hostileSnapshot().nonFinite, std::string());
            field.edit->setText(old);
        }
    dialog->BitBtn2->click();
    EXPECT_FALSE(dialog->isVisible()) << "valid values are taken";
}
