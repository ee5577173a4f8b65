/*
 * Dialog that makes a regular raster of object points, or a point-cloud grid, in the current
 * object. The settings and the raster order live in a function-local static, so they carry over
 * between openings until ResetPointRasterFormContents. On show it records the object's point
 * extents, fills the edits and picks a start number or a cloud order. Each keystroke runs
 * ReadRasterEdits, which reads all nine fields, writes the typed extents straight into the
 * object's point list and refreshes the counts. Create reads again, checks memory, the last point
 * number and a confirmation, then runs the maker under an abortable progress note; reject puts the
 * recorded extents back.
 */
#include "PointRasterForm.h"
#include "FrameParts.h"

#include "Bodies.h"
#include "DialogParts.h"
#include "EditorRunProgress.h"
#include "MessageForms.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Services.h"
#include "Settings.h"
#include "Units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {

const QString kRasterHelp = QStringLiteral("Objekte_Objekteigenschaften_Koordinaten");

void rasterMarkInvalid(QLineEdit* edit)
{
    // Marks a refused field with an orange background and moves the focus to it.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(0xFF, 0x80, 0x00));
    edit->setPalette(palette);
    edit->setFocus();
}

void rasterMarkValid(QLineEdit* edit)
{
    // A default palette gives the field back the style's colours.
    edit->setPalette(QPalette());
}

// Steps, start number and the raster order are kept from one use of the dialog to the next.
struct PointRasterContents {
    PointRasterSettings Settings;
    int Order = 0;
};

PointRasterContents& rasterKept()
{
    // One instance for the whole run of the program, shared by every dialog opened.
    static PointRasterContents kept;
    return kept;
}

}  // namespace

void ResetPointRasterFormContents()
{
    // Brings back zero extents and steps, start number 1 and order 0.
    rasterKept() = PointRasterContents{};
}

TPointRasterForm::TPointRasterForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Create point raster"));
    // Copied from the kept values, so a new dialog starts where the last one left off.
    Settings = rasterKept().Settings;
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Dimensions"), this);
    auto* g = new QGridLayout(group);
    const char* const heads[] = {"Min.", "Max.", "Step", "Count"};
    for (int c = 0; c < 4; ++c)
        g->addWidget(new QLabel(QLatin1String(heads[c]), group), 0, c + 1);
    const char* const axes[] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        g->addWidget(new QLabel(QLatin1String(axes[a]), group), a + 1, 0);
        for (int k = 0; k < 3; ++k) {
            auto* edit = new QLineEdit(group);
            // Edits are stored row by row: X min, max and step at 0..2, Y at 3..5, Z at 6..8, the
            // order ReadRasterTexts expects.
            Edits[size_t(3 * a + k)] = edit;
            g->addWidget(edit, a + 1, k + 1);
            // Any typed change reads all nine fields again, so counts and marks follow the typing.
            connect(edit, &QLineEdit::textEdited, this, [this] { ReadRasterEdits(); });
        }
        CountLabels[size_t(a)] = new QLabel(QStringLiteral("1"), group);
        g->addWidget(CountLabels[size_t(a)], a + 1, 4);
    }
    LabelCount = new QLabel(QStringLiteral("Count: 1"), group);
    g->addWidget(LabelCount, 4, 4);
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Point numbers from:"), this));
    Edit1 = new QLineEdit(QStringLiteral("1"), this);
    row->addWidget(Edit1);
    CheckBox1 = new QCheckBox(QStringLiteral("Point cloud"), this);
    row->addWidget(CheckBox1);
    layout->addLayout(row);
    auto* orderRow = new QHBoxLayout;
    orderRow->addWidget(new QLabel(QStringLiteral("Data structure"), this));
    ComboBox6 = new QComboBox(this);
    for (const QString& name : RasterOrderNames)
        ComboBox6->addItem(name);
    ComboBox6->setCurrentIndex(rasterKept().Order);
    // A cleared combo box reports -1, which is not kept.
    connect(ComboBox6, &QComboBox::currentIndexChanged, this, [](int order) {
        if (order >= 0)
            rasterKept().Order = order;
    });
    orderRow->addWidget(ComboBox6);
    layout->addLayout(orderRow);
    BitBtn1 = new QPushButton(QStringLiteral("Create"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    BitBtn1->setDefault(true);
    layout->addLayout(DialogButtonRow({BitBtn1, BitBtn2, BitBtn3}));
    connect(BitBtn1, &QPushButton::clicked, this, &TPointRasterForm::Create);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, kRasterHelp); });
}

TPointRasterForm::~TPointRasterForm() = default;

void TPointRasterForm::SetPointCloudMode(bool cloud)
{
    CheckBox1->setChecked(cloud);
}

void TPointRasterForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A restore from minimised must not reset the edits or the recorded extents.
    if (IsMinimizeOrRestore(event))
        return;
    // Cleared first, so a dialog rejected for lack of an object restores nothing.
    shownExtents_.reset();
    if (RejectWithoutCurrentObject(this))
        return;
    TBodyRecord& body = *CurrentObject;
    {
        // A default list stands in when the object has no points, so extents are still recorded.
        const TCoordinateListXYZ none;
        const TCoordinateListXYZ& list = body.Points ? *body.Points : none;
        shownExtents_ = std::array<double, 6>{list.MinX, list.MaxX, list.MinY, list.MaxY, list.MinZ, list.MaxZ};
    }
    if (CheckBox1->isChecked()) {
        if (body.PointCloud)
            ComboBox6->setCurrentIndex(body.PointCloud->PointCloudOrder < 4 ? body.PointCloud->PointCloudOrder : 0);
        if (ComboBox6->currentIndex() < 0)
            ComboBox6->setCurrentIndex(0);
    } else {
        if (!body.Points)
            body.Points = std::make_unique<TCoordinateListXYZ>(&body);
        // Object mode starts at the list's next free number and keeps the previous start when none
        // comes back.
        Settings.StartNumber = NextFreeNumberXYZ(*body.Points, 0).value_or(Settings.StartNumber);
    }
    // Values are shown before they are read, so the first read sees the object's own extents.
    ShowRasterValues();
    ReadRasterEdits();
}

void TPointRasterForm::reject()
{
    // Abort kept the typed extents: an empty list's first point then got extents reaching to them.
    restoreShownExtents();
    shownExtents_.reset();
    QDialog::reject();
}

void TPointRasterForm::restoreShownExtents()
{
    // Nothing happens without recorded extents or without a point list.
    if (shownExtents_ && CurrentObject && CurrentObject->Points) {
        TCoordinateListXYZ& list = *CurrentObject->Points;
        const std::array<double, 6>& e = *shownExtents_;
        list.MinX = e[0];
        list.MaxX = e[1];
        list.MinY = e[2];
        list.MaxY = e[3];
        list.MinZ = e[4];
        list.MaxZ = e[5];
    }
}

void TPointRasterForm::ShowRasterValues()
{
    // Cleared first, so without a point list every edit stays empty.
    for (QLineEdit* edit : Edits)
        edit->clear();
    TBodyRecord* body = CurrentObject;
    const int unit = LayoutSettings.MetricUnitsObject;
    const int decimals = LayoutSettings.DecimalsObject;
    auto show = [&](int field, double value) {
        ShowValueInEdit(Edits[size_t(field)], value, 0, 0, LengthFamily, unit, 0, decimals, true);
    };
    if (body && body->Points) {
        const TCoordinateListXYZ& list = *body->Points;
        const double mins[3] = {list.MinX, list.MinY, list.MinZ};
        const double maxs[3] = {list.MaxX, list.MaxY, list.MaxZ};
        for (int a = 0; a < 3; ++a) {
            show(3 * a, mins[a]);
            show(3 * a + 1, maxs[a]);
        }
        for (int a = 0; a < 3; ++a)
            show(3 * a + 2, Settings.Step[size_t(a)]);
    }
    // In cloud mode the X and Y steps show the existing cloud's spacing instead of the kept steps.
    if (body && CheckBox1->isChecked() && body->PointCloud) {
        show(2, body->PointCloud->PointCloudRasterX);
        show(5, body->PointCloud->PointCloudRasterY);
    }
    Edit1->setText(QString::number(Settings.StartNumber));
}

bool TPointRasterForm::ReadRasterEdits()
{
    TBodyRecord* body = CurrentObject;
    if (!body)
        return false;
    // Made here so the typed extents always have a list to go into.
    if (!body->Points)
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
    std::array<QString, 9> texts;
    for (size_t i = 0; i < 9; ++i) {
        texts[i] = Edits[i]->text();
        rasterMarkValid(Edits[i]);
    }
    rasterMarkValid(Edit1);
    TCoordinateListXYZ& list = *body->Points;
    // Extents after a refused field keep the object's own values, not those of an earlier raster.
    Settings.Min = {list.MinX, list.MinY, list.MinZ};
    Settings.Max = {list.MaxX, list.MaxY, list.MaxZ};
    const int bad = ReadRasterTexts(texts, Edit1->text(), LayoutSettings.MetricUnitsObject, Settings);
    // The list's extents follow the typed values as they are typed; reject and Create put the
    // recorded ones back where needed.
    list.MinX = Settings.Min[0];
    list.MaxX = Settings.Max[0];
    list.MinY = Settings.Min[1];
    list.MaxY = Settings.Max[1];
    list.MinZ = Settings.Min[2];
    list.MaxZ = Settings.Max[2];
    // Object points are counted as their loop makes them: the formula's count named points never made.
    const auto axisCount = CheckBox1->isChecked() ? RasterAxisCount : ObjectRasterAxisCount;
    for (int a = 0; a < 3; ++a)
        CountLabels[size_t(a)]->setText(RasterCountText(
            axisCount(Settings.Min[size_t(a)], Settings.Max[size_t(a)], Settings.Step[size_t(a)])));
    // Mends a count and question naming nx ny nz points where a cloud gets nx ny: its Z is one value.
    if (bad < 0)
        LabelCount->setText(QStringLiteral("Count: ") + RasterCountText(RasterPointCount(Settings, CheckBox1->isChecked())));
    // Kept even when a field is refused, so the fields read before it still carry over.
    rasterKept().Settings = Settings;
    // Index 9 maps to the start-number field, 0..8 to Edits, and -1 to no invalid field.
    invalid_ = bad < 0 ? nullptr : bad == 9 ? Edit1 : Edits[size_t(bad)];
    if (invalid_) {
        rasterMarkInvalid(invalid_);
        return false;
    }
    return true;
}

void TPointRasterForm::Create()
{
    if (!CurrentObject)
        return;
    // Mends an OK after a refused field, on which the caller marks the object though nothing was
    // made: the field is marked and said, and the dialog stays open.
    if (!ReadRasterEdits()) {
        RefuseEdit(invalid_);
        return;
    }
    const bool cloud = CheckBox1->isChecked();
    // Counted by kind: a cloud multiplies only X and Y, so 11 by 21 values gives 231 points
    // whatever Z holds.
    const double count = RasterPointCount(Settings, cloud);
    if (!RasterFitsInMemory(count, cloud)) {
        ShowMessageBox(QStringLiteral("Too many points for the memory: ") + RasterCountText(count), MessageKind::Error,
                       ButtonBit(MessageButton::OK));
        return;
    }
    const auto n = static_cast<long long>(count);  // an int, as it fits
    // The last number must be one the files keep as well.
    if (!cloud && Settings.StartNumber > std::numeric_limits<int>::max() - (n - 1)) {
        // With 1000 points the last number is start + 999, so 2147483647 - 999 is the largest
        // start accepted.
        RefuseEdit(Edit1);
        return;
    }
    // In point-cloud mode Yes replaces the object's whole cloud: Return then answers No.
    const bool replacesCloud =
        cloud && CurrentObject->PointCloud && CloudPointsInUse(*CurrentObject->PointCloud) > 0;
    const MessageButton returnAnswer =
        ReturnAnswer(replacesCloud ? QuestionYes::ReplacesOtherData : QuestionYes::KeepsRequestedWork);
    if (ShowMessageBoxHelp(QString::number(n) + QStringLiteral(" points to be created?"), MessageKind::Confirmation,
                           ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}), returnAnswer,
                           kRasterHelp)
        != mrYes)
        return;
    TBodyRecord& body = *CurrentObject;
    bool aborted = false;
    {
        // The scope ends the note before extents are updated and the dialog closes.
        TEditorAbortNote note(QStringLiteral("Create point raster"));
        // The combo box index is the raster order 0..3; the note serves as both the progress bar
        // and the abort flag.
        const int made = cloud ? CreatePointRaster(body, Settings, ComboBox6->currentIndex(), &note, &note.Abort)
                               : CreateObjectPointRaster(*body.Points, Settings, &note, &note.Abort);
        // An abort counts only when nothing was made, so a flag set after a finished run keeps the
        // raster.
        aborted = note.Abort && made == 0;
    }
    if (aborted)
        return;  // nothing made; the dialog stays open
    UpdateBodyExtents(body);
    // A cloud over no object points kept the typed extents: the first point's box then reached to them.
    if (body.Points && body.Points->Points.empty())
        restoreShownExtents();
    // Mends raster points lost unasked: unmarked, Close then Exit asked nothing.
    if (CurrentProject)
        CurrentProject->Modified = true;
    // Accepted only after a raster was made; every earlier refusal returns with the dialog still
    // open.
    accept();
}
