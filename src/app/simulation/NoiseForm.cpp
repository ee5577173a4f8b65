/*
 * The dialog picks one of four noise modes, shows that mode's sigma edits from a fixed row table,
 * and lists either the project's objects or its images. Apply reads every shown edit, writes the
 * values into FunctionSettings, and passes the selected images or bodies to ApplyNoise with a
 * random generator seeded from the clock. ShowMode is the one path that rebuilds the list, so it
 * clears the selection. showValues only refreshes captions and values, so it can run after the
 * Options dialog without touching the list. The Apply button is enabled only while at least one
 * entry is selected.
 */
#include "NoiseForm.h"
#include "ObjectRows.h"
#include "StringUnit.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "Bodies.h"
#include "CommandContracts.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NoiseSimulation.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "Random.h"
#include "Settings.h"
#include "UiHelpers.h"

namespace {

// Captions of the mode radio buttons; index i here is the same mode index used by mode_ and by
// noiseFormRows.
const char* const kNoiseFormModeNames[4] = {"Image coordinates", "Object coordinates", "Exterior orientation",
                                        "Interior orientation"};

// One edit of a mode: its caption, a pointer to the member of FunctionParameters that holds its
// sigma, and whether it is read and shown as an angle rather than a length.
struct NoiseFormEditRow {
    const char* Caption;
    OptionalValue FunctionParameters::*Setting;
    bool Angle;
};

// The edits of each mode; lengths of modes 0 and 3 in the image unit, of modes 1 and 2 in the object unit.
const std::vector<NoiseFormEditRow>& noiseFormRows(int mode)
{
    using F = FunctionParameters;
    // Built once. The modes have 2, 3, 6 and 3 rows, so none needs more than the six label/edit
    // pairs the form creates.
    static const std::vector<NoiseFormEditRow> rows[4] = {
        {{"x'", &F::SigmaXpic, false}, {"y'", &F::SigmaYpic, false}},
        {{"X", &F::SigmaXref, false}, {"Y", &F::SigmaYref, false}, {"Z", &F::SigmaZref, false}},
        {{"X0", &F::NoiseX0, false},
         {"Y0", &F::NoiseY0, false},
         {"Z0", &F::NoiseZ0, false},
         {"w", &F::NoiseOmega, true},
         {"j", &F::NoisePhi, true},
         {"k", &F::NoiseKappa, true}},
        {{"c", &F::PrincDistNoise, false}, {"x'o", &F::PrincPtXNoise, false}, {"y'o", &F::PrincPtYNoise, false}},
    };
    // mode must be 0..3; the form only passes mode_, which ShowMode clamps into that range.
    return rows[mode];
}

// For example, mode 2 shows X0 in the object unit, while mode 3 shows c in the image unit.
int noiseFormLengthUnit(int mode)
{
    return mode == 1 || mode == 2 ? LayoutSettings.MetricUnitsObject : LayoutSettings.MetricUnitsImage;
}

int noiseFormLengthDecimals(int mode)
{
    return mode == 1 || mode == 2 ? LayoutSettings.DecimalsObject : LayoutSettings.DecimalsImage;
}

}  // namespace

TNoiseForm::TNoiseForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("TNoiseForm"));
    setWindowTitle(QStringLiteral("Noise"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;

    auto* modeBox = new QGroupBox(QStringLiteral("Mode"), this);
    auto* modeLayout = new QVBoxLayout(modeBox);
    // i is captured by value, so each button switches to its own mode.
    for (int i = 0; i < 4; ++i) {
        ModeButtons[size_t(i)] = new QRadioButton(QString::fromLatin1(kNoiseFormModeNames[i]), modeBox);
        modeLayout->addWidget(ModeButtons[size_t(i)]);
        connect(ModeButtons[size_t(i)], &QRadioButton::clicked, this, [this, i] { ShowMode(i); });
    }
    top->addWidget(modeBox);

    auto* noiseBox = new QGroupBox(QStringLiteral("Noise"), this);
    auto* grid = new QGridLayout(noiseBox);
    // Six pairs cover the longest mode, exterior orientation; showValues hides the pairs a shorter
    // mode leaves unused.
    for (int i = 0; i < 6; ++i) {
        Labels[size_t(i)] = new QLabel(noiseBox);
        Edits[size_t(i)] = new QLineEdit(noiseBox);
        grid->addWidget(Labels[size_t(i)], i, 0);
        grid->addWidget(Edits[size_t(i)], i, 1);
    }
    CheckBoxNormal = new QCheckBox(QStringLiteral("Normal distribution"), noiseBox);
    // Checked by default, so request.Gaussian is true unless the user clears it.
    CheckBoxNormal->setChecked(true);
    CheckBoxDistortion = new QCheckBox(QStringLiteral("Distortion"), noiseBox);
    ButtonOptions = new QToolButton(noiseBox);
    ButtonOptions->setText(QStringLiteral("..."));
    ButtonOptions->setToolTip(QStringLiteral("Options"));
    grid->addWidget(CheckBoxNormal, 6, 0, 1, 2);
    grid->addWidget(CheckBoxDistortion, 7, 0);
    grid->addWidget(ButtonOptions, 7, 1, Qt::AlignRight);
    top->addWidget(noiseBox);

    auto* selectionBox = new QGroupBox(QStringLiteral("Selection"), this);
    auto* selectionLayout = new QVBoxLayout(selectionBox);
    ListSelection = new QListWidget(selectionBox);
    // MultiSelection lets each click toggle one entry without holding a modifier key.
    ListSelection->setSelectionMode(QAbstractItemView::MultiSelection);
    selectionLayout->addWidget(ListSelection);
    top->addWidget(selectionBox, 1);
    layout->addLayout(top);

    PopupMenu = AttachSelectionPopup(ListSelection, QStringLiteral("Select &all"), QStringLiteral("Select &none"),
                                     QStringLiteral("&Toggle selection"), [this](int how) { SetSelection(how); });
    // Keeps the Apply button in step with every selection change, including plain clicks in the
    // list.
    connect(ListSelection, &QListWidget::itemSelectionChanged, this, [this] { updateApply(); });

    auto* buttons = new QHBoxLayout;
    ButtonApply = new QPushButton(QStringLiteral("Apply"), this);
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonHelp = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch();
    buttons->addWidget(ButtonApply);
    buttons->addWidget(ButtonClose);
    buttons->addWidget(ButtonHelp);
    layout->addLayout(buttons);

    connect(ButtonApply, &QPushButton::clicked, this, [this] { Apply(); });
    // Close accepts rather than rejects because Apply has already written the settings and the
    // noise, so there is nothing to discard.
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonHelp, &QPushButton::clicked, this,
            [this] { host_.OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Simulation_Rauschen")); });
    connect(ButtonOptions, &QToolButton::clicked, this, [this] {
        // The values again; the list keeps the entries chosen.
        if (RunRegisteredDialog(host_, this, "TOptionsForm1", 19) != NoRegisteredDialog)
            showValues();
    });
    // ShowMode runs before the first show, so the list and the edits are filled from the start.
    ModeButtons[0]->setChecked(true);
    ShowMode(0);
}

void TNoiseForm::ShowMode(int mode)
{
    // An out-of-range mode such as 7 becomes 3, which keeps the ModeButtons and row-table indexes
    // valid.
    mode_ = std::clamp(mode, 0, 3);
    ModeButtons[size_t(mode_)]->setChecked(true);
    showValues();
    // Clearing the list drops the selection on every mode change, and updateApply then disables
    // Apply.
    ListSelection->clear();
    if (mode_ == NoiseObjectCoordinates) {
        AddProjectObjectRows(ListSelection);
    } else {
        // Apply turns these keys back into image numbers with toInt, so it depends on the keys
        // being numeric.
        for (int i = 0; i < ProjectImages.Count(); ++i)
            ListSelection->addItem(ProjectImages.Key(i));
    }
    updateApply();
}

void TNoiseForm::showValues()
{
    const std::vector<NoiseFormEditRow>& rows = noiseFormRows(mode_);
    // For mode 1, pairs 0..2 are shown and pairs 3..5 are hidden and skipped.
    for (size_t i = 0; i < 6; ++i) {
        const bool used = i < rows.size();
        Labels[i]->setVisible(used);
        Edits[i]->setVisible(used);
        if (!used)
            continue;
        // The angle captions are Symbol-font letters: shown as omega, phi, kappa.
        const QString caption = QString::fromLatin1(rows[i].Caption);
        Labels[i]->setText(rows[i].Angle ? SymbolFontText(caption) : caption);
        // The sigma is read through the row's member pointer, so this table and Apply use the same
        // FunctionSettings field.
        const double sigma = (FunctionSettings.*(rows[i].Setting)).Value;
        if (rows[i].Angle)
            ShowValueInEdit(Edits[i], sigma, 0, 0, AngleFamily, LayoutSettings.AngleUnits, 0, LayoutSettings.DecimalsAngle,
                            true);
        else
            ShowValueInEdit(Edits[i], sigma, 0, 0, LengthFamily, noiseFormLengthUnit(mode_), 0, noiseFormLengthDecimals(mode_),
                            true);
    }
    // The checkbox is only hidden. Apply still sends its checked state as request.Distortion in
    // every mode.
    CheckBoxDistortion->setVisible(mode_ == NoiseInteriorOrientation);
}

void TNoiseForm::SetSelection(int how)
{
    for (int i = 0; i < ListSelection->count(); ++i) {
        QListWidgetItem* item = ListSelection->item(i);
        // how 1 selects every entry, how 2 inverts each entry, and any other value (0) clears them
        // all.
        item->setSelected(how == 1 || (how == 2 && !item->isSelected()));
    }
    updateApply();
}

void TNoiseForm::updateApply()
{
    ButtonApply->setEnabled(!ListSelection->selectedItems().isEmpty());
}

// Every edit is read into a local vector first. If any edit is invalid, the method returns -1 and
// FunctionSettings is left unchanged.
int TNoiseForm::Apply()
{
    const std::vector<NoiseFormEditRow>& rows = noiseFormRows(mode_);
    std::vector<double> values(rows.size(), 0.0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const bool ok = rows[i].Angle ? ReadAngleFromEdit(Edits[i], values[i], LayoutSettings.AngleUnits, 0, 0)
                                      : ReadLengthFromEdit(Edits[i], values[i], noiseFormLengthUnit(mode_), 0, 0);
        if (!ok)
            return LastCount = -1;
    }
    // Only reached when all edits were valid, so the settings are never left half updated.
    for (size_t i = 0; i < rows.size(); ++i)
        (FunctionSettings.*(rows[i].Setting)).Value = values[i];

    std::vector<TImageRecord*> images;
    std::vector<TBodyRecord*> bodies;
    for (int i = 0; i < ListSelection->count(); ++i) {
        if (!ListSelection->item(i)->isSelected())
            continue;
        // Only one of the two vectors is filled, depending on the mode. The other is passed to
        // ApplyNoise empty.
        if (mode_ == NoiseObjectCoordinates) {
            // By the row's own object: by its name the first of two objects of one name came.
            bodies.push_back(ObjectOfRow(ListSelection->item(i)));
        } else {
            // The row text is taken as the image number; non-numeric text gives toInt's 0.
            images.push_back(GetImageRecord(ProjectImages, ListSelection->item(i)->text().toInt()));
        }
    }
    // Milliseconds since the epoch, cut down to unsigned, give each Apply a different seed and so
    // different errors.
    SeedProgramRandom(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    TNoiseRequest request;
    request.Mode = mode_;
    request.Gaussian = CheckBoxNormal->isChecked();
    request.Distortion = CheckBoxDistortion->isChecked();
    // The count ApplyNoise returns is both stored in LastCount and shown in the message.
    LastCount = ApplyNoise(request, images, bodies, FunctionSettings);
    ShowMessageBox(QString::number(LastCount) + QStringLiteral(" elements processed"), MessageKind::Information,
                   ButtonBit(MessageButton::OK));
    return LastCount;
}

void RegisterNoiseForm()
{
    // The factory is registered under "TNoiseForm", the same name as the dialog's objectName.
    RegisterDialog(QStringLiteral("TNoiseForm"),
                   [](TMainServices& host, QWidget* parent) -> QDialog* { return new TNoiseForm(host, parent); });
}
