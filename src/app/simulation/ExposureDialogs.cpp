/*
 * Two dialogs that edit simulation inputs. TShutterForm edits the platform motion during an
 * exposure, the exposure time and the shutter type. Its Values field changes only when every edit
 * reads back valid; on a failed read it is left as it was. ApplySpeed turns a speed into one
 * displacement and shows the new values. TSensorTransForm reads an offset, a rotation point,
 * angles, a scale and a rotation order into a SensorTransformation and builds its rotation. It can
 * fill the rotation point from a corner of the format it was given.
 */
#include "ExposureDialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "NameTables.h"
#include "NumericEdit.h"
#include "Services.h"
#include "Settings.h"

namespace {

// Unit family passed for the speed edit Edit1, in both showValues and readAll.
constexpr UnitFamily kExposureSpeedFamily = 14;

// Shows a value with no extra range limits and no prefix settings. Only the family, unit and
// decimals differ between the callers.
void exposureShow(QLineEdit* edit, double value, UnitFamily family, int unit, int decimals)
{
    ShowValueInEdit(edit, value, 0, 0, family, unit, 0, decimals, false);
}

// The object name matches the member name, so each edit can be found by name.
QLineEdit* exposureEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

}  // namespace

// ---- Exposure ----------------------------------------------------------------------------------

TShutterForm::TShutterForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Exposure"));
    auto* layout = new QVBoxLayout(this);

    // Rows 0–5 hold ΔX..Δκ. The three radio buttons sit beside the three length rows and pick
    // which displacement ApplySpeed overwrites.
    auto* orientation = new QGroupBox(QStringLiteral("Exterior orientation"), this);
    auto* grid = new QGridLayout(orientation);
    Edit13 = exposureEdit(orientation, "Edit13");
    Edit14 = exposureEdit(orientation, "Edit14");
    Edit15 = exposureEdit(orientation, "Edit15");
    Edit16 = exposureEdit(orientation, "Edit16");
    Edit17 = exposureEdit(orientation, "Edit17");
    Edit18 = exposureEdit(orientation, "Edit18");
    RadioButton1 = new QRadioButton(orientation);
    RadioButton2 = new QRadioButton(orientation);
    RadioButton3 = new QRadioButton(orientation);
    // ΔX is the default target, so ApplySpeed always has a checked button to go by.
    RadioButton1->setChecked(true);
    const QString names[] = {QStringLiteral("ΔX"), QStringLiteral("ΔY"), QStringLiteral("ΔZ"),
                             QStringLiteral("Δω"), QStringLiteral("Δφ"), QStringLiteral("Δκ")};
    QLineEdit* edits[] = {Edit13, Edit14, Edit15, Edit16, Edit17, Edit18};
    QRadioButton* radios[] = {RadioButton1, RadioButton2, RadioButton3};
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(new QLabel(names[i], orientation), i, 0);
        grid->addWidget(edits[i], i, 1);
        if (i < 3)
            grid->addWidget(radios[i], i, 2);
    }
    Edit1 = exposureEdit(orientation, "Edit1");
    SpeedButton3 = new QToolButton(orientation);
    SpeedButton3->setText(QStringLiteral("v·t"));
    grid->addWidget(new QLabel(QStringLiteral("v"), orientation), 6, 0);
    grid->addWidget(Edit1, 6, 1);
    grid->addWidget(SpeedButton3, 6, 2);
    layout->addWidget(orientation);

    auto* shutter = new QGroupBox(QStringLiteral("Shutter"), this);
    auto* form = new QFormLayout(shutter);
    Edit3 = exposureEdit(shutter, "Edit3");
    ComboBox2 = new QComboBox(shutter);
    for (const QString& name : ShutterTypeNames)
        ComboBox2->addItem(name);
    form->addRow(QStringLiteral("t"), Edit3);
    form->addRow(ComboBox2);
    layout->addWidget(shutter);

    auto* buttons = new QHBoxLayout;
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn8 = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch();
    for (QPushButton* b : {BitBtn2, BitBtn1, BitBtn8})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(SpeedButton3, &QToolButton::clicked, this, [this] { ApplySpeed(); });
    // OK closes only when ReadValues succeeds. A failed read leaves the dialog open with the bad
    // edit marked.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (ReadValues())
            accept();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn8, &QPushButton::clicked, this, [] {
        Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Simulation_Bildkoordinaten"));
    });
    // Fills the edits from the default-constructed Values. SetValues called later replaces them.
    SetValues(Values);
}

// Shows Motion[1..3] as lengths and Motion[4..6] as angles; Motion[0] is never shown or read.
// speed goes into the v edit, which is not part of ExposureSettings.
void TShutterForm::showValues(const ExposureSettings& values, double speed)
{
    const LayoutParameters& L = LayoutSettings;
    QLineEdit* lengths[] = {Edit13, Edit14, Edit15};
    QLineEdit* angles[] = {Edit16, Edit17, Edit18};
    for (int i = 0; i < 3; ++i) {
        exposureShow(lengths[i], values.Motion[size_t(1 + i)], LengthFamily, L.MetricUnitsObject, L.DecimalsObject);
        exposureShow(angles[i], values.Motion[size_t(4 + i)], AngleFamily, L.AngleUnits, L.DecimalsAngle);
    }
    exposureShow(Edit1, speed, kExposureSpeedFamily, L.VelocityUnits, L.DecimalsVelocity);
    // The exposure time is shown within 1e-7..1e30 and with at least 7 decimals, so short times
    // such as 0.0001 s do not round to zero.
    ShowValueInEdit(Edit3, values.ExposureTime, 1e-7, 1e30, TimeFamily, L.TimeUnits, 0, std::max(L.DecimalsTime, 7),
                    false);
    // A stored shutter type past the list selects the last entry. With an empty list the index
    // becomes -1 and nothing is selected.
    ComboBox2->setCurrentIndex(std::min<int>(values.ShutterType, ComboBox2->count() - 1));
}

void TShutterForm::SetValues(const ExposureSettings& values)
{
    Values = values;
    showValues(values, 0.0);
}

// Reads in a fixed order: lengths, angles, v, then t. It stops at the first invalid edit, so
// values may be partly written; both callers pass a copy. t must lie in 1e-7..1e30, which keeps it
// from being zero.
bool TShutterForm::readAll(ExposureSettings& values, double& speed)
{
    const LayoutParameters& L = LayoutSettings;
    QLineEdit* lengths[] = {Edit13, Edit14, Edit15};
    QLineEdit* angles[] = {Edit16, Edit17, Edit18};
    for (int i = 0; i < 3; ++i)
        if (!ReadFloatFromEdit(lengths[i], values.Motion[size_t(1 + i)], LengthFamily, L.MetricUnitsObject, 0, 0))
            return false;
    for (int i = 0; i < 3; ++i)
        if (!ReadFloatFromEdit(angles[i], values.Motion[size_t(4 + i)], AngleFamily, L.AngleUnits, 0, 0))
            return false;
    if (!ReadFloatFromEdit(Edit1, speed, kExposureSpeedFamily, L.VelocityUnits, 0, 0))
        return false;
    if (!ReadFloatFromEdit(Edit3, values.ExposureTime, TimeFamily, L.TimeUnits, 1e-7, 1e30))
        return false;
    // No selection (-1) is stored as shutter type 0.
    values.ShutterType = uint8_t(std::max(0, ComboBox2->currentIndex()));
    return true;
}

// Works on a copy, so a failed read never leaves Values half updated.
bool TShutterForm::ReadValues()
{
    ExposureSettings values = Values;
    double speed = 0.0;
    if (!readAll(values, speed))
        return false;
    Values = values;
    return true;
}

// Example: v = 2 m/s and t = 0.005 s give 2 * 0.005 * 1000 = 10 mm in the chosen ΔX/ΔY/ΔZ. The
// other edits must be valid as well, or nothing changes.
void TShutterForm::ApplySpeed()
{
    ExposureSettings values = Values;
    double speed = 0.0;
    if (!readAll(values, speed))
        return;
    // Motion index 1, 2 or 3 matches the ΔX, ΔY or ΔZ row of the checked radio button.
    const int target = RadioButton2->isChecked() ? 2 : RadioButton3->isChecked() ? 3 : 1;
    values.Motion[size_t(target)] = speed * values.ExposureTime * 1000.0;
    Values = values;
    // Shows the typed speed again. SetValues would reset v to 0.
    showValues(values, speed);
}

// ---- Sensor transformation ---------------------------------------------------------------------

TSensorTransForm::TSensorTransForm(const TSensorFormat& format, QWidget* parent) : QDialog(parent), format_(format)
{
    setWindowTitle(QStringLiteral("Transform points"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Edit1 = exposureEdit(this, "Edit1");
    Edit3 = exposureEdit(this, "Edit3");
    Edit5 = exposureEdit(this, "Edit5");
    Edit10 = exposureEdit(this, "Edit10");
    Edit11 = exposureEdit(this, "Edit11");
    Edit12 = exposureEdit(this, "Edit12");
    Edit7 = exposureEdit(this, "Edit7");
    Edit8 = exposureEdit(this, "Edit8");
    Edit9 = exposureEdit(this, "Edit9");
    const struct {
        const char* caption;
        QLineEdit* edits[3];
    } rows[] = {{"Offset", {Edit1, Edit3, Edit5}},
                {"Point of rotation", {Edit10, Edit11, Edit12}},
                {"Angle", {Edit7, Edit8, Edit9}}};
    // Each row gets three edits preset to "0", so an untouched dialog reads as no offset, rotation
    // about the origin and no rotation.
    int r = 0;
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(row.caption), this), r, 0);
        for (int i = 0; i < 3; ++i) {
            row.edits[i]->setText(QStringLiteral("0"));
            grid->addWidget(row.edits[i], r, 1 + i);
        }
        ++r;
    }
    Edit2 = exposureEdit(this, "Edit2");
    // Scale 1 by default. ReadValues rejects anything below 1e-6.
    Edit2->setText(QStringLiteral("1"));
    grid->addWidget(new QLabel(QStringLiteral("Scale"), this), r, 0);
    grid->addWidget(Edit2, r++, 1);
    ComboBox3 = new QComboBox(this);
    for (const QString& name : RotationOrderNames)
        ComboBox3->addItem(name);
    grid->addWidget(new QLabel(QStringLiteral("Rotation order"), this), r, 0);
    grid->addWidget(ComboBox3, r++, 1, 1, 3);
    ComboBox1 = new QComboBox(this);
    // The entries line up with ChooseRotationPoint's cases: 0 is the origin, 1–4 are the corners.
    ComboBox1->addItems({QStringLiteral("Origin"), QStringLiteral("bottom left"), QStringLiteral("top left"),
                         QStringLiteral("top right"), QStringLiteral("bottom right")});
    grid->addWidget(new QLabel(QStringLiteral("Selection"), this), r, 0);
    grid->addWidget(ComboBox1, r++, 1, 1, 3);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);

    connect(ComboBox1, &QComboBox::activated, this, [this](int index) { ChooseRotationPoint(index); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (ReadValues())
            accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the rotation point edits with the chosen corner, e.g. index 3 (top right) gives (Xmax,
// Ymax). Z is always 0. Any other index, including 0, gives the origin. At least 3 decimals are
// shown.
void TSensorTransForm::ChooseRotationPoint(int index)
{
    double x = 0.0, y = 0.0;
    switch (index) {
    case 1: x = format_.Xmin; y = format_.Ymin; break;
    case 2: x = format_.Xmin; y = format_.Ymax; break;
    case 3: x = format_.Xmax; y = format_.Ymax; break;
    case 4: x = format_.Xmax; y = format_.Ymin; break;
    default: break;
    }
    const LayoutParameters& L = LayoutSettings;
    exposureShow(Edit10, x, LengthFamily, L.MetricUnitsImage, std::max(L.DecimalsImage, 3));
    exposureShow(Edit11, y, LengthFamily, L.MetricUnitsImage, std::max(L.DecimalsImage, 3));
    exposureShow(Edit12, 0.0, LengthFamily, L.MetricUnitsImage, std::max(L.DecimalsImage, 3));
}

// The || chain stops at the first edit that fails, and only that one is marked. Values stays
// unchanged unless every edit reads.
bool TSensorTransForm::ReadValues()
{
    const LayoutParameters& L = LayoutSettings;
    SensorTransformation t;
    const int unit = L.MetricUnitsImage;
    if (!ReadFloatFromEdit(Edit1, t.Ox, LengthFamily, unit, 0, 0) || !ReadFloatFromEdit(Edit3, t.Oy, LengthFamily, unit, 0, 0)
        || !ReadFloatFromEdit(Edit5, t.Oz, LengthFamily, unit, 0, 0)
        || !ReadFloatFromEdit(Edit7, t.Omega, AngleFamily, L.AngleUnits, 0, 0)
        || !ReadFloatFromEdit(Edit8, t.Phi, AngleFamily, L.AngleUnits, 0, 0)
        || !ReadFloatFromEdit(Edit9, t.Kappa, AngleFamily, L.AngleUnits, 0, 0)
        || !ReadFloatFromEdit(Edit10, t.Cx, LengthFamily, unit, 0, 0)
        || !ReadFloatFromEdit(Edit11, t.Cy, LengthFamily, unit, 0, 0)
        || !ReadFloatFromEdit(Edit12, t.Cz, LengthFamily, unit, 0, 0)
        || !ReadFloatFromEdit(Edit2, t.Scale, NumberFamily, 0, 1e-6, 1e30))
        return false;
    t.RotationOrder = uint8_t(std::max(0, ComboBox3->currentIndex()));
    // The rotation is built from the angles and order just read, before t is stored, so Values
    // never holds angles without their rotation.
    BuildSensorRotation(t);
    Values = t;
    return true;
}
