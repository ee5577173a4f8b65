/*
 * Gathers project images, two objects' points and camera parameter records into four tick lists,
 * writes the text of an Ax.Ori input file into an editor, saves it and starts an adjustment
 * program on the saved file. The lists are filled once when the dialog is first shown. Clicking a
 * row shows its state or camera values. The Set and Store buttons write the edited values back
 * into the selected images, points or camera records. Output builds the text from the ticked rows.
 * Save writes the editor's text and remembers the file name in a function static, and Adjustment
 * later passes that name to the program, so a file must be saved before Adjustment for the program
 * to get this session's input.
 */
#include "AxOriInputForm.h"
#include "EditText.h"
#include "FrameParts.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Bodies.h"
#include "CameraRecord.h"
#include "ImageRecord.h"
#include "KeyChoiceList.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "StringUnit.h"
#include "Units.h"
#include "UserSettings.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QString axOriHelpKeyword = QStringLiteral("Orientierung__Bündelausgleichung_AxOriInput");
const QString axOriProgramKey = QStringLiteral("AdjustmentProgram");

// Returns the highlighted rows, not the ticked ones, sorted ascending, because selectedRows()
// lists them in the order they were selected.
std::vector<int> axOriSelectedRows(const QListView* list)
{
    std::vector<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

// A check list as a model: a tick per row, the texts made only for the rows a view shows.
class TAxOriCheckModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The tick of every row is evaluated once, here; the text function is kept and called again
    // each time a view asks for a row's display text, so whatever it captures must stay valid
    // until the next Fill.
    void Fill(int rows, std::function<QString(int)> text, std::function<bool(int)> ticked)
    {
        beginResetModel();
        text_ = std::move(text);
        ticks_.assign(size_t(rows), 0);
        for (int row = 0; row < rows; ++row)
            ticks_[size_t(row)] = ticked(row) ? 1 : 0;
        endResetModel();
    }
    // With zero rows neither function is called, and Text() returns an empty string because text_
    // is empty.
    void Clear() { Fill(0, {}, {}); }
    // A row outside 0..rowCount()-1 reads as unticked instead of indexing past ticks_.
    bool Ticked(int row) const { return row >= 0 && row < rowCount() && ticks_[size_t(row)] != 0; }
    void SetTicked(int row, bool ticked)
    {
        if (row < 0 || row >= rowCount())
            return;
        ticks_[size_t(row)] = ticked ? 1 : 0;
        // Only the check role is reported, so the view repaints the box without asking for the
        // row's text again.
        emit dataChanged(index(row), index(row), {Qt::CheckStateRole});
    }
    QString Text(int row) const { return text_ ? text_(row) : QString(); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list: any valid parent has no children, and the row count is the number of stored
        // ticks.
        return parent.isValid() ? 0 : static_cast<int>(ticks_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole)
            return Text(index.row());
        if (role == Qt::CheckStateRole)
            return Ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // Only the check role is accepted, so the texts cannot be edited; a partially checked value
    // counts as unticked.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        SetTicked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Adding ItemIsUserCheckable makes the view draw the box and send clicks on it to setData.
        return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
    }

private:
    std::function<QString(int)> text_;
    // One byte per row; 1 is ticked, 0 is not.
    std::vector<uint8_t> ticks_;
};

namespace {

// Precondition: the list's model is a TAxOriCheckModel, as makeList in build() sets it for all
// four lists.
TAxOriCheckModel* axOriModel(const QListView* list)
{
    return static_cast<TAxOriCheckModel*>(list->model());
}

}  // namespace

int TAxOriInputForm::RowCount(const QListView* list)
{
    return axOriModel(list)->rowCount();
}

bool TAxOriInputForm::IsTicked(const QListView* list, int row)
{
    return axOriModel(list)->Ticked(row);
}

void TAxOriInputForm::SetTicked(QListView* list, int row, bool ticked)
{
    axOriModel(list)->SetTicked(row, ticked);
}

// Adds the rows to the existing selection without clearing it, then moves the current index to the
// last row given while leaving the selection unchanged.
void TAxOriInputForm::SelectRows(QListView* list, const std::vector<int>& rows)
{
    QItemSelectionModel* selection = list->selectionModel();
    for (int row : rows)
        selection->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    if (!rows.empty())
        selection->setCurrentIndex(list->model()->index(rows.back(), 0), QItemSelectionModel::NoUpdate);
}

// Shared by all instances for the program's run; only SaveClick sets it, after a successful write,
// and AdjustmentClick reads it.
QString& AxOriInputFileName()
{
    static QString name;
    return name;
}

// Any exception while opening or reading the settings gives an empty string, which the caller then
// checks like any other stored value.
QString StoredAdjustmentProgram()
{
    try {
        auto settings = OpenRegistrySettings();
        settings->beginGroup(QLatin1String(RegistryGroup));
        return settings->value(axOriProgramKey).toString();
    } catch (const std::exception&) {
        return QString();
    }
}

void StoreAdjustmentProgram(const QString& program)
{
    try {
        auto settings = OpenRegistrySettings();
        settings->beginGroup(QLatin1String(RegistryGroup));
        settings->setValue(axOriProgramKey, program);
    } catch (const std::exception&) {
        // The choice is asked for again next time.
    }
}

TAxOriInputForm::TAxOriInputForm(TMainServices* host, QWidget* parent) : QDialog(parent), host_(host)
{
    build();
}

TAxOriInputForm::~TAxOriInputForm() = default;

// Three group boxes across the top (images, object points, camera parameters), the Output button
// and editor below, then the button row.
void TAxOriInputForm::build()
{
    setWindowTitle(QStringLiteral("Ax.Ori Input"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top, 1);

    // A row reached with the keys in any of the four lists is taken as a click on it.
    const auto imageChosen = [this](int row) {
        // The row must be a valid index into ProjectImages, since the list was filled in
        // ProjectImages order.
        if (ProjectImages.IsValidIndex(row))
            mcmIntSpin2->setValue(ProjectImages.Object(row)->AxOriState);
    };
    // The lambda keeps references to the member pointers, so it reads the object chosen at click
    // time, as fillPoints changes it, and the spin box that makePointSide creates only after the
    // list.
    const auto pointChosen = [](TBodyRecord*& body, QSpinBox*& spin) {
        return [&body, &spin](int row) {
            if (body && body->Points && row < body->Points->Count)
                spin->setValue(body->Points->Points[size_t(row)].PointCode);
        };
    };
    const auto cameraChosen = [this](int row) { ShowCameraRecord(row); };
    auto makeList = [](QWidget* parent, const std::function<void(int)>& choice) {
        // Key navigation calls choice with the row reached; mouse clicks are connected to the same
        // choice further down.
        auto* list = NewKeyChoiceView(choice, parent);
        // The model is parented to the list and is destroyed with it.
        list->setModel(new TAxOriCheckModel(list));
        // Extended selection lets a Set button apply one state to several highlighted rows at
        // once.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setUniformItemSizes(true);
        return list;
    };
    auto makeSpin = [](QWidget* parent, int maximum, int value) {
        auto* spin = new QSpinBox(parent);
        // States run from 0 to the given maximum.
        spin->setRange(0, maximum);
        spin->setValue(value);
        return spin;
    };

    auto* images = new QGroupBox(QStringLiteral("Images"), this);
    auto* imagesLayout = new QVBoxLayout(images);
    CheckListBox1 = makeList(images, imageChosen);
    imagesLayout->addWidget(CheckListBox1, 1);
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(new QLabel(QStringLiteral("State"), images));
    // Image states run from 0 to 2 and start at 1.
    mcmIntSpin2 = makeSpin(images, 2, 1);
    SpeedButton2 = new QPushButton(QStringLiteral("Set"), images);
    imageRow->addWidget(mcmIntSpin2);
    imageRow->addWidget(SpeedButton2);
    imagesLayout->addLayout(imageRow);
    top->addWidget(images);

    auto* points = new QGroupBox(QStringLiteral("Object points"), this);
    auto* pointsLayout = new QHBoxLayout(points);
    // The references let the lambda assign the new widgets to the form's member fields.
    auto makePointSide = [&](const QString& title, QComboBox*& combo, QListView*& list, QSpinBox*& spin, int maximum,
                             int value, QPushButton*& button, TBodyRecord*& body) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(title, points));
        combo = new QComboBox(points);
        list = makeList(points, pointChosen(body, spin));
        column->addWidget(combo);
        column->addWidget(list, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("State"), points));
        spin = makeSpin(points, maximum, value);
        button = new QPushButton(QStringLiteral("Set"), points);
        row->addWidget(spin);
        row->addWidget(button);
        column->addLayout(row);
        pointsLayout->addLayout(column);
    };
    // Control point states run 0..3 and start at 2; new point states run 0..2 and start at 1.
    makePointSide(QStringLiteral("Control points"), ComboBox1, CheckListBox3, mcmIntSpin3, 3, 2, SpeedButton3,
                  ControlObject);
    makePointSide(QStringLiteral("New points"), ComboBox2, CheckListBox4, mcmIntSpin4, 2, 1, SpeedButton4,
                  NewPointObject);
    top->addWidget(points, 2);

    auto* parameters = new QGroupBox(QStringLiteral("Parameters"), this);
    auto* parametersLayout = new QVBoxLayout(parameters);
    auto* cameras = new QGroupBox(QStringLiteral("Cameras"), parameters);
    auto* camerasLayout = new QVBoxLayout(cameras);
    CheckListBox2 = makeList(cameras, cameraChosen);
    camerasLayout->addWidget(CheckListBox2);
    auto* cameraRow = new QHBoxLayout;
    cameraRow->addWidget(new QLabel(QStringLiteral("State"), cameras));
    mcmIntSpin1 = makeSpin(cameras, 2, 1);
    SpeedButton5 = new QPushButton(QStringLiteral("Camera"), cameras);
    SpeedButton5->setToolTip(QStringLiteral("Take the values from the camera"));
    SpeedButton6 = new QPushButton(QStringLiteral("Store"), cameras);
    cameraRow->addWidget(mcmIntSpin1);
    cameraRow->addWidget(SpeedButton5);
    cameraRow->addWidget(SpeedButton6);
    camerasLayout->addLayout(cameraRow);
    auto* rows = new QGridLayout;
    // One row per parameter: its name, a flag edit starting at "1" and a value edit starting at
    // "0.00".
    for (int i = 0; i < AxOriParameterCount; ++i) {
        auto* name = new QLabel(AxOriParameterNames[size_t(i)], cameras);
        name->setFixedWidth(37);
        FlagEdits[size_t(i)] = new QLineEdit(QStringLiteral("1"), cameras);
        FlagEdits[size_t(i)]->setFixedWidth(21);
        ValueEdits[size_t(i)] = new QLineEdit(QStringLiteral("0.00"), cameras);
        ValueEdits[size_t(i)]->setMinimumWidth(89);
        rows->addWidget(name, i, 0);
        rows->addWidget(FlagEdits[size_t(i)], i, 1);
        rows->addWidget(ValueEdits[size_t(i)], i, 2);
    }
    camerasLayout->addLayout(rows);
    parametersLayout->addWidget(cameras);
    auto* apriori = new QGroupBox(QStringLiteral("A priori"), parameters);
    auto* aprioriLayout = new QGridLayout(apriori);
    Edit1 = new QLineEdit(QStringLiteral("0"), apriori);
    // Edit2's object point accuracy is read by BuildInputFile.
    Edit2 = new QLineEdit(QStringLiteral("0"), apriori);
    aprioriLayout->addWidget(new QLabel(QStringLiteral("Image points"), apriori), 0, 0);
    aprioriLayout->addWidget(Edit1, 0, 1);
    aprioriLayout->addWidget(new QLabel(QStringLiteral("Object points"), apriori), 1, 0);
    aprioriLayout->addWidget(Edit2, 1, 1);
    parametersLayout->addWidget(apriori);
    top->addWidget(parameters);

    SpeedButton1 = new QPushButton(QStringLiteral("Output"), this);
    root->addWidget(SpeedButton1, 0, Qt::AlignLeft);
    auto* output = new QGroupBox(QStringLiteral("Output file"), this);
    auto* outputLayout = new QVBoxLayout(output);
    Memo1 = new QPlainTextEdit(output);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    outputLayout->addWidget(Memo1);
    root->addWidget(output, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn4 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Save"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Adjustment"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    for (QPushButton* b : {BitBtn4, BitBtn1, BitBtn2, BitBtn3})
        buttons->addWidget(b);
    root->addLayout(buttons);

    // activated fires only on a user choice, so the programmatic setCurrentIndex in showEvent
    // needs its own fillPoints calls.
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) { fillPoints(true, index); });
    connect(ComboBox2, &QComboBox::activated, this, [this](int index) { fillPoints(false, index); });
    // A mouse click on a row runs the same choice as reaching it with the keys.
    const auto onClick = [this](QListView* list, const std::function<void(int)>& choice) {
        connect(list, &QListView::clicked, this, [choice](const QModelIndex& index) { choice(index.row()); });
    };
    onClick(CheckListBox1, imageChosen);
    onClick(CheckListBox3, pointChosen(ControlObject, mcmIntSpin3));
    onClick(CheckListBox4, pointChosen(NewPointObject, mcmIntSpin4));
    onClick(CheckListBox2, cameraChosen);
    connect(SpeedButton2, &QPushButton::clicked, this, &TAxOriInputForm::SetImageStates);
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SetPointStates(true); });
    connect(SpeedButton4, &QPushButton::clicked, this, [this] { SetPointStates(false); });
    connect(SpeedButton5, &QPushButton::clicked, this, &TAxOriInputForm::TakeFromCamera);
    connect(SpeedButton6, &QPushButton::clicked, this, &TAxOriInputForm::StoreCameraRecord);
    connect(SpeedButton1, &QPushButton::clicked, this, &TAxOriInputForm::BuildInputFile);
    connect(BitBtn1, &QPushButton::clicked, this, &TAxOriInputForm::SaveClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TAxOriInputForm::AdjustmentClick);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn3, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, axOriHelpKeyword); });
    resize(1100, 760);
}

void TAxOriInputForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The lists are filled on the first real show only; a minimize or restore does not refill them
    // or discard the user's ticks.
    if (shownOnce_ || IsMinimizeOrRestore(event))
        return;
    shownOnce_ = true;
    // Images start ticked when they are active.
    axOriModel(CheckListBox1)->Fill(
        ProjectImages.Count(), [](int row) { return ProjectImages.Key(row); },
        [](int row) { return ProjectImages.Object(row)->ImageActive; });
    for (QComboBox* combo : {ComboBox1, ComboBox2}) {
        combo->clear();
        for (int i = 0; i < ProjectObjects.Count(); ++i)
            combo->addItem(ProjectObjects.Key(i));
    }
    // With no current object the index is -1, so both combos show no entry and both point lists
    // are filled from no object.
    const int current = CurrentObject ? ProjectObjects.IndexOfObject(CurrentObject) : -1;
    ComboBox1->setCurrentIndex(current);
    ComboBox2->setCurrentIndex(current);
    fillPoints(true, current);
    fillPoints(false, current);
    // The camera records are rebuilt from the project's cameras, one per camera row; all camera
    // rows start unticked.
    CameraParameterRecords = MakeAxOriCameraRecords(ProjectCameras);
    axOriModel(CheckListBox2)->Fill(
        ProjectCameras.Count(), [](int row) { return ProjectCameras.Key(row); }, [](int) { return false; });
}

void TAxOriInputForm::fillPoints(bool control, int index)
{
    // Stays null unless GetBodyByIndex finds a body for the index, for example with index -1.
    TBodyRecord* body = nullptr;
    ProjectObjects.GetBodyByIndex(index, body);
    (control ? ControlObject : NewPointObject) = body;
    TAxOriCheckModel* model = axOriModel(control ? CheckListBox3 : CheckListBox4);
    if (!body || !body->Points) {
        model->Clear();
        return;
    }
    const TCoordinateListXYZ* points = body->Points.get();
    // Rows show the point numbers and all start ticked; the text lambda reads the body's points
    // list on each repaint.
    model->Fill(
        points->Count, [points](int row) { return QString::number(points->Points[size_t(row)].PointNumber); },
        [](int) { return true; });
}

void TAxOriInputForm::SetImageStates()
{
    // Applies the spin's state to each highlighted image row; ticks play no part here.
    for (int row : axOriSelectedRows(CheckListBox1))
        if (ProjectImages.IsValidIndex(row))
            ProjectImages.Object(row)->AxOriState = mcmIntSpin2->value();
}

void TAxOriInputForm::SetPointStates(bool control)
{
    TBodyRecord* body = control ? ControlObject : NewPointObject;
    if (!body)
        return;
    const QSpinBox* spin = control ? mcmIntSpin3 : mcmIntSpin4;
    // The project is marked modified only when SetAxOriPointCodes returns a count above zero.
    if (SetAxOriPointCodes(*body, axOriSelectedRows(control ? CheckListBox3 : CheckListBox4), spin->value()) > 0
        && CurrentProject)
        CurrentProject->Modified = true;
}

void TAxOriInputForm::ShowCameraRecord(int row)
{
    // Rows without a camera record are ignored.
    if (row < 0 || row >= static_cast<int>(CameraParameterRecords.size()))
        return;
    const TAxOriCameraRecord& record = CameraParameterRecords[size_t(row)];
    mcmIntSpin1->setValue(record.State);
    for (size_t i = 0; i < size_t(AxOriParameterCount); ++i) {
        FlagEdits[i]->setText(QString::number(record.Flags[i]));
        // Clears a refusal mark that an earlier Store may have left on this flag edit.
        MarkValidEdit(FlagEdits[i]);
        // Shown as the file writes it, without the blank in front of a positive number.
        ShowValueInEdit(ValueEdits[i], record.Values[i], 0, 0, LengthFamily, LayoutSettings.MetricUnitsImage, 14, -1,
                        false);
        ValueEdits[i]->setText(AxOriValueText(record.Values[i], LayoutSettings.MetricUnitsImage));
    }
}

void TAxOriInputForm::TakeFromCamera()
{
    // Uses the list's current row, not its ticks; only the value edits change, and the state and
    // flags are left as they are.
    const int row = CheckListBox2->currentIndex().row();
    if (row < 0 || row >= ProjectCameras.Count())
        return;
    const auto texts = AxOriCameraValueTexts(*ProjectCameras.Object(row), LayoutSettings.MetricUnitsImage);
    for (size_t i = 0; i < texts.size(); ++i)
        ValueEdits[i]->setText(texts[i]);
}

void TAxOriInputForm::StoreCameraRecord()
{
    const int row = CheckListBox2->currentIndex().row();
    if (row < 0 || row >= static_cast<int>(CameraParameterRecords.size()))
        return;
    // All flag edits are first marked valid, so after a failed store only the flag that was
    // refused stays marked.
    std::array<QString, AxOriParameterCount> flags;
    for (size_t i = 0; i < size_t(AxOriParameterCount); ++i) {
        flags[i] = FlagEdits[i]->text();
        MarkValidEdit(FlagEdits[i]);
    }
    // The reader colours each value edit it reads.
    const TAxOriStoreStop stop = StoreAxOriParameters(
        CameraParameterRecords[size_t(row)], mcmIntSpin1->value(), flags, [this](int i, double& value) {
            return ReadFloatFromEdit(ValueEdits[size_t(i)], value, LengthFamily, LayoutSettings.MetricUnitsImage, 0, 0);
        });
    // A flag that does not read is marked itself; its row's value edit read well and keeps its colour.
    if (stop.Row >= 0 && stop.Flag)
        MarkRefusedEdit(FlagEdits[size_t(stop.Row)]);
}

// Collects everything the file needs from the form and the project, then replaces the editor's
// text with the built lines; the user may edit them before saving.
void TAxOriInputForm::BuildInputFile()
{
    TAxOriInputData data;
    data.DateText = QDate::currentDate().toString(SystemFormatSettings().ShortDateFormat);
    data.ProjectFile = CurrentProject ? CurrentProject->FileName : QString();
    data.Cameras = &ProjectCameras;
    data.CameraRecords = &CameraParameterRecords;
    // One tick per camera row, in the same order as CameraParameterRecords.
    for (int row = 0; row < RowCount(CheckListBox2); ++row)
        data.CameraTicked.push_back(IsTicked(CheckListBox2, row));
    for (int row = 0; row < RowCount(CheckListBox1); ++row)
        if (IsTicked(CheckListBox1, row))
            data.Images.push_back(GetImageRecord(ProjectImages, axOriModel(CheckListBox1)->Text(row).toInt()));
    // One tick per point row, paired below with the object those rows were filled from.
    auto ticks = [](const QListView* list) {
        std::vector<bool> ticked;
        for (int row = 0; row < RowCount(list); ++row)
            ticked.push_back(IsTicked(list, row));
        return ticked;
    };
    data.ControlPoints = {ControlObject, ticks(CheckListBox3)};
    data.NewPoints = {NewPointObject, ticks(CheckListBox4)};
    double accuracy = 0.0;
    // An unreadable or non-finite accuracy is written as 0.
    if (!ReadFloatFromEdit(Edit2, accuracy, LengthFamily, LayoutSettings.MetricUnitsImage, 0, 0)
        || !std::isfinite(accuracy))
        accuracy = 0.0;
    data.ObjectAccuracy = accuracy;
    SetEditLines(*Memo1, BuildAxOriLines(data));
}

// Writes what the editor holds now, including hand edits, not freshly built data; returns 0 on
// success.
int TAxOriInputForm::SaveInputFile(const QString& fileName)
{
    QStringList lines = EditLines(*Memo1);
    return SaveAxOriFile(fileName, EncodeAxOriText(lines));
}

void TAxOriInputForm::SaveClick()
{
    TSaveFileDialog dialog(this, QStringLiteral("Speichern"));
    dialog.setNameFilters({QStringLiteral("Ax.Ori Eingabedatei (*.axo)")});
    dialog.setDefaultSuffix(QStringLiteral("axo"));
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString name = dialog.selectedFiles().constFirst();
    // ".axo" is appended only when the name has no suffix at all: "run" becomes "run.axo", while
    // "run.txt" is kept as typed.
    if (!name.endsWith(QStringLiteral(".axo"), Qt::CaseInsensitive) && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".axo");
    const int status = SaveInputFile(name);
    if (status != 0) {
        ShowMessageBox(QStringLiteral("The file %1 could not be written (%2).").arg(name).arg(status),
                       MessageKind::Error, ButtonBit(MessageButton::OK));
        return;
    }
    // The name is remembered only after a successful write, so Adjustment never gets a file that
    // failed to save.
    AxOriInputFileName() = name;
}

void TAxOriInputForm::AdjustmentClick()
{
    // The file saved last in this session; it is empty when nothing has been saved yet.
    const QString input = AxOriInputFileName();
    QString program = StoredAdjustmentProgram();
    // A stored program that fails the check makes the user pick one; only a picked program that
    // passes the check is stored.
    if (CheckAdjustmentProgram(program) != 0) {
        // Chosen once, then kept for the user.
        QFileDialog dialog(this, QStringLiteral("Adjustment program"));
        dialog.setObjectName(QStringLiteral("ProgramDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        program = dialog.selectedFiles().constFirst();
        if (CheckAdjustmentProgram(program) != 0) {
            ShowMessageBox(QStringLiteral("The program %1 is not an executable file.").arg(program),
                           MessageKind::Error, ButtonBit(MessageButton::OK));
            return;
        }
        StoreAdjustmentProgram(program);
    }
    QString reason;
    // reason receives the failure text for statuses other than AdjustmentNotStarted, which get a
    // message of their own.
    const int status = StartAdjustment(MakeAdjustmentLaunch(program, input), &reason);
    if (status == AdjustmentNotStarted)
        ShowMessageBox(QStringLiteral("The program %1 could not be started.").arg(program), MessageKind::Error,
                       ButtonBit(MessageButton::OK));
    else if (status != 0)
        ShowMessageBox(QStringLiteral("The program %1 was not started: its output file could not be made.\r%2")
                           .arg(program, reason),
                       MessageKind::Error, ButtonBit(MessageButton::OK));
}
