/*
 * Shows and edits the current stereo model (the global CurrentModel) in a four-page dialog, plus a
 * small dialog that shifts and scales the model points. Each page has its own refresh method, and
 * a change of CurrentModel must run all four, or the pages show the previous model. Every handler
 * writes straight into the model record and then calls MarkModified, so the project asks before
 * closing. Combo indexes match positions in ProjectModels and ProjectImages, because showEvent
 * refills the combos in that order each time the dialog opens. The file-scope pointer and the
 * display flag outlive the dialog, so other code can reach the open form and keep the image
 * display choice.
 */
#include "ModelPropertiesForm.h"
#include "FrameParts.h"

#include "Bodies.h"
#include "CameraModel.h"
#include "ChildForm.h"
#include "GreyedReason.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "PointEditForm.h"
#include "RelativeOrientation.h"
#include "Rotations.h"
#include "Services.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoModelProperties.h"
#include "StereoModels.h"
#include "Transform2D.h"
#include "UiHelpers.h"
#include "Units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

// 0 leaves the image windows alone when a model point is clicked; 1 projects the clicked point
// into the left and right image windows. At file scope, so the choice survives between openings
// and showEvent can restore the radios from it.
int ModelImageDisplay = 0;

namespace {

const QString kModelHelpKeyword = QStringLiteral("Orientierung_Stereomodelle");
// A QPointer turns null when the dialog is destroyed, so ModelPropertiesInstance never hands out a
// dangling pointer. The most recently constructed form wins.
QPointer<TModelPropertiesForm> instance;

// True only for a Yes answer; No and any other return count as refusal, so callers change nothing.
bool Confirm(const QString& text)
{
    return ShowMessageBoxHelp(text, MessageKind::Confirmation,
                              ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                              ReturnAnswer(QuestionYes::ReplacesOtherData), kModelHelpKeyword) == mrYes;
}

// Fixed-point text with no unit conversion, e.g. Plain(1.5, 3) gives "1.500".
QString Plain(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Angles are shown in the angle unit chosen in the layout settings, with 8 decimals.
void ShowAngle(QLineEdit* edit, double value)
{
    ShowValueInEdit(edit, value, 0, 0, AngleFamily, LayoutSettings.AngleUnits, 0, 8, true);
}

}  // namespace

// Null when no properties dialog exists or the last one has been destroyed.
TModelPropertiesForm* ModelPropertiesInstance()
{
    return instance.data();
}

TModelPropertiesForm::TModelPropertiesForm(QWidget* parent) : QDialog(parent)
{
    instance = this;
    BuildControls();
    // One point editor serves both New and Edit. Its PointList is set before each run and cleared
    // afterwards, so between runs it holds no pointer into a model.
    pointEditor_ = new TEdit3DPointForm(this);
}

TModelPropertiesForm::~TModelPropertiesForm() = default;

// Builds the four pages and the button row, then wires every signal. It must run before showEvent
// and the Show methods, which use these widgets without checking them.
void TModelPropertiesForm::BuildControls()
{
    setWindowTitle(QStringLiteral("Properties"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    // General
    auto* general = new QWidget;
    auto* generalLayout = new QVBoxLayout(general);
    auto* info = new QGroupBox(QStringLiteral("Information"), general);
    auto* infoGrid = new QGridLayout(info);
    ComboBox2 = new QComboBox(info);
    Edit1 = new QLineEdit(info);
    Button1 = new QPushButton(QStringLiteral("Rename"), info);
    Button2 = new QPushButton(QStringLiteral("Delete"), info);
    Button8 = new QPushButton(QStringLiteral("New"), info);
    ComboBox1 = new QComboBox(info);
    ComboBox3 = new QComboBox(info);
    infoGrid->addWidget(new QLabel(QStringLiteral("Stereo model")), 0, 0);
    infoGrid->addWidget(ComboBox2, 0, 1);
    infoGrid->addWidget(Button8, 0, 2);
    infoGrid->addWidget(new QLabel(QStringLiteral("Model name")), 1, 0);
    infoGrid->addWidget(Edit1, 1, 1);
    infoGrid->addWidget(Button1, 1, 2);
    infoGrid->addWidget(Button2, 1, 3);
    infoGrid->addWidget(new QLabel(QStringLiteral("Left image")), 2, 0);
    infoGrid->addWidget(ComboBox1, 2, 1);
    infoGrid->addWidget(new QLabel(QStringLiteral("Right image")), 3, 0);
    infoGrid->addWidget(ComboBox3, 3, 1);
    generalLayout->addWidget(info);
    auto* calculation = new QGroupBox(QStringLiteral("Calculation"), general);
    auto* calcLayout = new QFormLayout(calculation);
    ComboBox4 = new QComboBox(calculation);
    // The combo position is the method number stored in the model: ShowInfo selects m->Method, and
    // ReadEdits and MethodSelect store the index back. The method numbered 3 is the direct input
    // case in ReadEdits.
    for (const QString& name : RelOriMethodNames)
        ComboBox4->addItem(name);
    calcLayout->addRow(QStringLiteral("Method"), ComboBox4);
    generalLayout->addWidget(calculation);
    auto* transformation = new QGroupBox(QStringLiteral("Transformation"), general);
    auto* transLayout = new QGridLayout(transformation);
    Edit8 = new QLineEdit(transformation);
    Button3 = new QPushButton(QStringLiteral("Relative to ext. orient."), transformation);
    Button4 = new QPushButton(QStringLiteral("Exterior to rel. orient."), transformation);
    Button6 = new QPushButton(QStringLiteral("Relative to rel. orient."), transformation);
    transLayout->addWidget(new QLabel(QStringLiteral("Base length")), 0, 0);
    transLayout->addWidget(Edit8, 0, 1);
    transLayout->addWidget(Button3, 1, 0);
    transLayout->addWidget(Button4, 1, 1);
    transLayout->addWidget(Button6, 1, 2);
    generalLayout->addWidget(transformation);
    generalLayout->addStretch(1);
    Pages->addTab(general, QStringLiteral("General"));

    // Orientations
    auto* orientations = new QWidget;
    auto* oriGrid = new QGridLayout(orientations);
    CheckBox1 = new QCheckBox(QStringLiteral("Model oriented"), orientations);
    oriGrid->addWidget(CheckBox1, 0, 0, 1, 3);
    oriGrid->addWidget(new QLabel(QStringLiteral("Left image")), 1, 1);
    oriGrid->addWidget(new QLabel(QStringLiteral("Right image")), 1, 2);
    // The six parameters go in grid rows 2 to 7, and the stretch on row 8 keeps them packed at the
    // top.
    const char* names[6] = {"X0", "Y0", "Z0", "Omega", "Phi", "Kappa"};
    for (int i = 0; i < 6; ++i) {
        oriGrid->addWidget(new QLabel(QLatin1String(names[i])), i + 2, 0);
        // Both arrays keep the order X0, Y0, Z0, Omega, Phi, Kappa, which ShowOrientations and
        // ReadEdits index by position.
        LeftEdits[size_t(i)] = new QLineEdit(orientations);
        RightEdits[size_t(i)] = new QLineEdit(orientations);
        oriGrid->addWidget(LeftEdits[size_t(i)], i + 2, 1);
        oriGrid->addWidget(RightEdits[size_t(i)], i + 2, 2);
    }
    oriGrid->setRowStretch(8, 1);
    Pages->addTab(orientations, QStringLiteral("Orientations"));

    // Model points
    auto* pointsPage = new QWidget;
    auto* pointsLayout = new QVBoxLayout(pointsPage);
    ListView3DCoords = new QTreeWidget(pointsPage);
    ListView3DCoords->setColumnCount(5);
    ListView3DCoords->setHeaderLabels({QStringLiteral("Pt.No."), QStringLiteral("x"), QStringLiteral("y"),
                                       QStringLiteral("z"), QStringLiteral("Code")});
    ListView3DCoords->setRootIsDecorated(false);
    ListView3DCoords->setUniformRowHeights(true);
    ListView3DCoords->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A header click sorts by the column's kind: numbers as numbers, not as text.
    SetColumnTag(ListView3DCoords, 0, 1);
    for (int column = 1; column <= 3; ++column)
        SetColumnTag(ListView3DCoords, column, 2);
    SetColumnTag(ListView3DCoords, 4, 1);
    ListViewSorter().Bind(ListView3DCoords);
    // With a custom policy the list emits customContextMenuRequested, which pops PointMenu at the
    // cursor.
    ListView3DCoords->setContextMenuPolicy(Qt::CustomContextMenu);
    pointsLayout->addWidget(ListView3DCoords);
    auto* pointButtons = new QHBoxLayout;
    Label47 = new QLabel(pointsPage);
    BitBtn4 = new QPushButton(QStringLiteral("Transform"), pointsPage);
    Button5 = new QPushButton(QStringLiteral("-> Object"), pointsPage);
    auto* display = new QGroupBox(QStringLiteral("Image display"), pointsPage);
    auto* displayLayout = new QHBoxLayout(display);
    DisplayNone = new QRadioButton(QStringLiteral("None"), display);
    DisplayModel = new QRadioButton(QStringLiteral("Stereo model"), display);
    displayLayout->addWidget(DisplayNone);
    displayLayout->addWidget(DisplayModel);
    pointButtons->addWidget(Label47);
    pointButtons->addStretch(1);
    pointButtons->addWidget(display);
    pointButtons->addWidget(BitBtn4);
    pointButtons->addWidget(Button5);
    pointsLayout->addLayout(pointButtons);
    Pages->addTab(pointsPage, QStringLiteral("Model points"));
    // The menu actions call the same handlers as the buttons and the double-click, so each path
    // has the same checks.
    PointMenu = new QMenu(this);
    PointMenu->addAction(QStringLiteral("&New"), this, [this] { NewPointClick(); });
    PointMenu->addAction(QStringLiteral("&Edit"), this, [this] { EditPointClick(); });
    PointMenu->addAction(QStringLiteral("&Delete"), this, [this] { DeletePointsClick(); });
    PointMenu->addAction(QStringLiteral("&Copy"), this, [this] { CopyPointsClick(); });
    PointMenu->addAction(QStringLiteral("&Paste"), this, [this] { PastePointsClick(); });
    PointMenu->addAction(QStringLiteral("Select &all"), this, [this] { ListView3DCoords->selectAll(); });
    // Flips each row on its own: with rows 1 and 3 of four selected, rows 2 and 4 end up selected.
    PointMenu->addAction(QStringLiteral("&Toggle selection"), this, [this] {
        for (int i = 0; i < ListView3DCoords->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView3DCoords->topLevelItem(i);
            item->setSelected(!item->isSelected());
        }
    });
    PointMenu->addAction(QStringLiteral("Trans&form points"), this, [this] { TransformClick(); });

    // Absolute orientation (display only)
    auto* absolute = new QWidget;
    auto* absGrid = new QGridLayout(absolute);
    absGrid->addWidget(new QLabel(QStringLiteral("Reference object")), 0, 0);
    Label11 = new QLabel(QStringLiteral("None"), absolute);
    absGrid->addWidget(Label11, 0, 1);
    absGrid->addWidget(new QLabel(QStringLiteral("Transformation")), 1, 0);
    // The seventh value is the mean scale of the absolute orientation.
    const char* absNames[7] = {"X0", "Y0", "Z0", "Omega", "Phi", "Kappa", "m"};
    for (int i = 0; i < 7; ++i) {
        absGrid->addWidget(new QLabel(QLatin1String(absNames[i])), i + 2, 0);
        AbsoluteEdits[size_t(i)] = new QLineEdit(absolute);
        AbsoluteEdits[size_t(i)]->setReadOnly(true);
        absGrid->addWidget(AbsoluteEdits[size_t(i)], i + 2, 1);
    }
    absGrid->addWidget(new QLabel(QStringLiteral("Rotation matrix")), 9, 0);
    // A read-only 3×3 grid that ShowAbsoluteOrientation fills with the rotation matrix elements.
    StringGrid3 = new QTableWidget(3, 3, absolute);
    StringGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid3->horizontalHeader()->hide();
    StringGrid3->verticalHeader()->hide();
    absGrid->addWidget(StringGrid3, 10, 0, 1, 2);
    Pages->addTab(absolute, QStringLiteral("Absolute orientation"));

    auto* buttons = new QHBoxLayout;
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn8 = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn8);
    layout->addLayout(buttons);

    // activated fires only on a user choice, not on the setCurrentIndex in ShowInfo, so refreshing
    // the combo does not loop back here. An index outside ProjectModels keeps the current model,
    // but the pages are still redrawn.
    connect(ComboBox2, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < ProjectModels.Count())
            CurrentModel = ProjectModels.Object(index);
        ShowInfo();
        ShowOrientations();
        // The other pages follow too: they would show the previous model's points and orientation.
        FillModelPoints();
        ShowAbsoluteOrientation();
    });
    connect(Button8, &QPushButton::clicked, this, [this] { NewModelClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { RenameClick(); });
    connect(ComboBox1, &QComboBox::activated, this, [this] { ImageSelect(); });
    connect(ComboBox3, &QComboBox::activated, this, [this] { ImageSelect(); });
    connect(ComboBox4, &QComboBox::activated, this, [this](int index) { MethodSelect(index); });
    connect(Button3, &QPushButton::clicked, this, [this] { RelativeToExteriorClick(); });
    connect(Button4, &QPushButton::clicked, this, [this] { ExteriorToRelativeClick(); });
    connect(Button6, &QPushButton::clicked, this, [this] { RelativeToRelativeClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { OkClick(); });
    // Close rejects without ReadEdits, so values typed into the edits are dropped. Choices made in
    // the combos have already reached the model through their own handlers.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn8, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, kModelHelpKeyword); });
    connect(ListView3DCoords, &QTreeWidget::itemClicked, this, [this] { PointClicked(); });
    connect(ListView3DCoords, &QTreeWidget::itemDoubleClicked, this, [this] { EditPointClick(); });
    connect(ListView3DCoords, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PointMenu->popup(ListView3DCoords->viewport()->mapToGlobal(at)); });
    // itemChanged also fires on text changes, so only column 0, which holds the check box, is
    // handled. The point is found by the number shown in column 0. FillModelPoints blocks this
    // signal while it sets check states, so building the list never marks the project modified.
    connect(ListView3DCoords, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // The tick is the point's active flag.
        TModelRecord* m = CurrentModel;
        if (column != 0 || !m || !m->ModelPoints || !m->ModelPoints->Points)
            return;
        ObjectPointRecord found;
        const int index = FindPointXYZ(*m->ModelPoints->Points, item->text(0).toInt(), found);
        if (index < 0)
            return;
        m->ModelPoints->Points->Points[size_t(index)].PointOff = item->checkState(0) == Qt::Checked ? 0 : 1;
        MarkModified();
    });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { TransformClick(); });
    connect(Button5, &QPushButton::clicked, this, [this] { ToObjectClick(); });
    // Only the radio that turns on writes the flag, so each switch writes the global exactly once.
    connect(DisplayNone, &QRadioButton::toggled, this, [](bool on) {
        if (on)
            ModelImageDisplay = 0;
    });
    connect(DisplayModel, &QRadioButton::toggled, this, [](bool on) {
        if (on)
            ModelImageDisplay = 1;
    });
    Pages->setCurrentIndex(0);
}

// A minimize or restore skips the refill, which keeps the combo choices and the list selection.
// Every real show rebuilds the combos, with models by key and images by image number, so combo
// index i is entry i of the project list.
void TModelPropertiesForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    ComboBox2->clear();
    for (int i = 0; i < ProjectModels.Count(); ++i)
        ComboBox2->addItem(ProjectModels.Key(i));
    for (QComboBox* box : {ComboBox1, ComboBox3}) {
        box->clear();
        for (int i = 0; i < ProjectImages.Count(); ++i)
            box->addItem(QString::number(ProjectImages.Object(i)->ImageNumber));
    }
    // The kept choice: a radio reset to "None" would disagree with what a click on a point does.
    (ModelImageDisplay == 1 ? DisplayModel : DisplayNone)->setChecked(true);
    ShowInfo();
    ShowOrientations();
    FillModelPoints();
    ShowAbsoluteOrientation();
    QDialog::showEvent(event);
}

// Enables each control or greys it with a reason. An empty reason string means enabled, so with a
// model present noModel enables the first group.
void TModelPropertiesForm::ShowInfo()
{
    TModelRecord* m = CurrentModel;
    setWindowTitle(QStringLiteral("Properties of: ") + (m ? m->ModelName : QString()));
    const QString noModel = m ? QString() : QStringLiteral("No stereo model: create one or activate one in the project tree");
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, Button3, Button4, Button6, Edit8})
        EnableOrSayWhy(w, noModel);
    const QString noPoints = QStringLiteral("The model has no model points: measure them in the relative orientation");
    // Transfer to the object needs only a model point body, even an empty one. The transformation
    // below also needs at least one point.
    EnableOrSayWhy(Button5, !m ? noModel : m->ModelPoints ? QString() : noPoints);
    // The transformation opens whenever the model has points.
    EnableOrSayWhy(BitBtn4, !m                                                                   ? noModel
                            : m->ModelPoints && m->ModelPoints->Points && !m->ModelPoints->Points->Points.empty()
                                ? QString()
                                : noPoints);
    Edit1->setText(m ? m->ModelName : QString());
    // IndexOfObject gives -1 for a model not in the list, and the combo then shows no selection.
    ComboBox2->setCurrentIndex(m ? ProjectModels.IndexOfObject(m) : -1);
    ComboBox4->setCurrentIndex(m ? m->Method : -1);
    // The image combos follow the model: OK would otherwise write the previous model's images into it.
    ComboBox1->setCurrentIndex(m && m->LeftImage ? ProjectImages.IndexOfObject(m->LeftImage) : -1);
    ComboBox3->setCurrentIndex(m && m->RightImage ? ProjectImages.IndexOfObject(m->RightImage) : -1);
}

// With no model, every edit shows a default-constructed orientation instead of being emptied.
// Positions are plain numbers with 8 decimals and no unit, the form ReadEdits reads them back in.
void TModelPropertiesForm::ShowOrientations()
{
    const TModelRecord* m = CurrentModel;
    CheckBox1->setChecked(m && m->ModelOriented);
    auto show = [](const std::array<QLineEdit*, 6>& edits, const ExteriorOrientation& e) {
        edits[0]->setText(Plain(e.X0, 8));
        edits[1]->setText(Plain(e.Y0, 8));
        edits[2]->setText(Plain(e.Z0, 8));
        ShowAngle(edits[3], e.Omega);
        ShowAngle(edits[4], e.Phi);
        ShowAngle(edits[5], e.Kappa);
    };
    const ExteriorOrientation none;
    show(LeftEdits, m ? m->LeftExterior : none);
    show(RightEdits, m ? m->RightExterior : none);
    // A negative DecimalsObject setting is clamped to 0 decimals.
    Edit8->setText(m ? FormatValueUnit(m->ApproxBaseLength, NumberFamily, 0, 0, std::max(0, LayoutSettings.DecimalsObject), false)
                     : QString());
}

// Display only: nothing on this page is read back. Unlike the orientations page, positions here
// are formatted as lengths in the metric object unit.
void TModelPropertiesForm::ShowAbsoluteOrientation()
{
    const TModelRecord* m = CurrentModel;
    const ExteriorOrientation none;
    const ExteriorOrientation& a = m ? m->AbsoluteOrientation : none;
    const double positions[3] = {a.X0, a.Y0, a.Z0};
    for (int i = 0; i < 3; ++i)
        AbsoluteEdits[size_t(i)]->setText(
            FormatValueUnit(positions[i], LengthFamily, LayoutSettings.MetricUnitsObject, 0, 8, true));
    ShowAngle(AbsoluteEdits[3], a.Omega);
    ShowAngle(AbsoluteEdits[4], a.Phi);
    ShowAngle(AbsoluteEdits[5], a.Kappa);
    AbsoluteEdits[6]->setText(Plain(a.MeanScale, 8));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            StringGrid3->setItem(r, c, new QTableWidgetItem(QString::number(a.RotationMatrix(r + 1, c + 1), 'f', 8).rightJustified(12)));
    Label11->setText(m && m->ControlBody ? m->ControlBody->Body : QStringLiteral("None"));
}

// The signal blocker keeps the check states set below from reaching the itemChanged handler, which
// would rewrite PointOff and mark the project modified. The items are gathered first and added in
// one call.
void TModelPropertiesForm::FillModelPoints()
{
    const QSignalBlocker block(ListView3DCoords);
    ListView3DCoords->clear();
    const TModelRecord* m = CurrentModel;
    int rows = 0;
    if (m && m->ModelPoints && m->ModelPoints->Points) {
        QList<QTreeWidgetItem*> items;
        for (const ObjectPointRecord& p : m->ModelPoints->Points->Points) {
            auto* item = new QTreeWidgetItem;
            // Stored as an int under DisplayRole, so the cell holds a number, and text(0) still
            // gives the number that the lookups parse.
            item->setData(0, Qt::DisplayRole, p.PointNumber);
            item->setText(1, Plain(p.X, 8).rightJustified(12));
            item->setText(2, Plain(p.Y, 8).rightJustified(12));
            item->setText(3, Plain(p.Z, 8).rightJustified(12));
            item->setText(4, QString::number(p.PointCode));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, p.PointOff ? Qt::Unchecked : Qt::Checked);
            items << item;
        }
        rows = int(items.size());
        ListView3DCoords->addTopLevelItems(items);
    }
    // "0 Points" when there is no model, no point body or no point list.
    Label47->setText(QString::number(rows) + QStringLiteral(" Points"));
}

// Numbers in the list's current row order, parsed from column 0; empty when nothing is selected.
std::vector<int> TModelPropertiesForm::SelectedNumbers() const
{
    std::vector<int> numbers;
    for (int i = 0; i < ListView3DCoords->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem* item = ListView3DCoords->topLevelItem(i); item->isSelected())
            numbers.push_back(item->text(0).toInt());
    return numbers;
}

// Returns true when there is no model, since there is nothing to write. Returns false at the first
// refused edit.
bool TModelPropertiesForm::ReadEdits()
{
    TModelRecord* m = CurrentModel;
    if (!m)
        return true;
    // Each value goes into the model as it is read; the first refused one ends the reading.
    m->Method = uint8_t(std::max(0, ComboBox4->currentIndex()));
    m->ModelOriented = CheckBox1->isChecked() ? 1 : 0;
    // A combo with no selection leaves the stored image as it is.
    if (ComboBox1->currentIndex() >= 0 && ComboBox1->currentIndex() < ProjectImages.Count())
        m->LeftImage = ProjectImages.Object(ComboBox1->currentIndex());
    if (ComboBox3->currentIndex() >= 0 && ComboBox3->currentIndex() < ProjectImages.Count())
        m->RightImage = ProjectImages.Object(ComboBox3->currentIndex());
    double base = 0.0;
    // A refused base length returns false, but the method, oriented flag and images above have
    // already been written.
    if (!ReadFloatFromEdit(Edit8, base, NumberFamily, 0, 0, 0))
        return false;
    m->ApproxBaseLength = base;
    // Only the direct input method reads the orientation edits. With any other method, text typed
    // there is ignored and the stored blocks are kept.
    if (m->Method == 3) {
        // Direct input: positions as plain model coordinates, angles in the display unit.
        const double twoPi = 2.0 * std::numbers::pi;
        ExteriorOrientation* blocks[2] = {&m->LeftExterior, &m->RightExterior};
        const std::array<QLineEdit*, 6>* edits[2] = {&LeftEdits, &RightEdits};
        for (int k = 0; k < 2; ++k) {
            ExteriorOrientation& block = *blocks[k];
            double* values[6] = {&block.X0, &block.Y0, &block.Z0, &block.Omega, &block.Phi, &block.Kappa};
            for (int i = 0; i < 6; ++i) {
                double value = 0.0;
                // The first three values are positions read with no range limit; the angles must
                // lie between -2π and 2π in the display unit.
                const bool ok = i < 3 ? ReadFloatFromEdit((*edits[k])[size_t(i)], value, NumberFamily, 0, 0, 0)
                                      : ReadFloatFromEdit((*edits[k])[size_t(i)], value, AngleFamily,
                                                          LayoutSettings.AngleUnits, -twoPi, twoPi);
                if (!ok)
                    return false;
                *values[i] = value;
                // The matrix follows the typed angles: a stale one would reach the images and disagree with them.
                if (i >= 3)
                    RotationMatrix(block.RotationMatrix, block.RotationOrder, block.Omega, block.Phi, block.Kappa);
            }
        }
    }
    return true;
}

// The new model becomes current and is appended to the model combo, so it can be chosen again
// without reopening the dialog. All four pages are redrawn for it.
void TModelPropertiesForm::NewModelClick()
{
    TModelRecord* made = NewStereoModel(ProjectModels, NewModelCounter);
    CurrentModel = made;
    ComboBox2->addItem(made->ModelName);
    // Marked modified, or a following Close or Exit would drop the new model without asking.
    MarkModified();
    ShowInfo();
    ShowOrientations();
    FillModelPoints();
    ShowAbsoluteOrientation();
}

// Renames the project list key, the record and the combo entry together. The combo index is taken
// to equal the model's index in ProjectModels, which holds because showEvent and NewModelClick
// fill the combo in that order.
void TModelPropertiesForm::RenameClick()
{
    TModelRecord* m = CurrentModel;
    const int index = m ? ProjectModels.IndexOfObject(m) : -1;
    if (index < 0 || ComboBox2->currentIndex() < 0)
        return;
    const QString name = Edit1->text();
    ProjectModels.SetKey(index, name);
    m->ModelName = name;
    ComboBox2->setItemText(index, name);
    ShowInfo();
    MarkModified();
}

void TModelPropertiesForm::ImageSelect()
{
    // The warning does not stop the assignment below: both combos are still written into the
    // model.
    if (ComboBox1->currentIndex() >= 0 && ComboBox1->currentIndex() == ComboBox3->currentIndex())
        ShowMessageBoxHelp(QStringLiteral("Left and right image must be different"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), kModelHelpKeyword);
    TModelRecord* m = CurrentModel;
    if (!m)
        return;
    if (ComboBox1->currentIndex() >= 0 && ComboBox1->currentIndex() < ProjectImages.Count())
        m->LeftImage = ProjectImages.Object(ComboBox1->currentIndex());
    if (ComboBox3->currentIndex() >= 0 && ComboBox3->currentIndex() < ProjectImages.Count())
        m->RightImage = ProjectImages.Object(ComboBox3->currentIndex());
    // Marked modified, or a following Close or Exit would drop the image choice without asking.
    MarkModified();
}

// Stored at once, so the method stays set even when the dialog is closed without OK. A cleared
// combo (-1) changes nothing.
void TModelPropertiesForm::MethodSelect(int index)
{
    if (CurrentModel && index >= 0) {
        CurrentModel->Method = uint8_t(index);
        MarkModified();
    }
}

// The base length is read from the edit for this call only and is not stored in the model. A
// refused value returns without a message.
void TModelPropertiesForm::RelativeToExteriorClick()
{
    double base = 0.0;
    if (!CurrentModel || !ReadFloatFromEdit(Edit8, base, NumberFamily, 0, 0, 0))
        return;
    if (!Confirm(QStringLiteral("Transform relative orientation into exterior orientation?")))
        return;
    RelativeToExterior(*CurrentModel, base);
    MarkModified();
}

// The orientation edits are refreshed afterwards so they show the converted blocks.
void TModelPropertiesForm::ExteriorToRelativeClick()
{
    if (!CurrentModel || !Confirm(QStringLiteral("Transform exterior orientation into relative orientation?")))
        return;
    ExteriorToRelative(*CurrentModel);
    ShowOrientations();
    MarkModified();
}

// Uses the same confirm, convert, refresh and mark steps as ExteriorToRelativeClick.
void TModelPropertiesForm::RelativeToRelativeClick()
{
    if (!CurrentModel || !Confirm(QStringLiteral("Transform relative orientation into relative orientation?")))
        return;
    RelativeToRelative(*CurrentModel);
    ShowOrientations();
    MarkModified();
}

void TModelPropertiesForm::OkClick()
{
    // Closing on a refused value would drop what was typed without a word: the dialog stays open with
    // the edit marked.
    const bool read = ReadEdits();
    // What was read before a refused value is in the model: unmarked, Close and Exit dropped it without asking.
    MarkModified();
    if (!read) {
        ShowMessageBoxHelp(QStringLiteral("Invalid input"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), kModelHelpKeyword);
        return;
    }
    // Reached only when every edit was read, so the dialog closes with the model complete.
    accept();
}

// Proposes the number one past the point count, e.g. 5 points gives 6. A model with no point list
// passes a null list to the editor.
void TModelPropertiesForm::NewPointClick()
{
    TModelRecord* m = CurrentModel;
    if (!m)
        return;
    TCoordinateListXYZ* points = m->ModelPoints ? m->ModelPoints->Points.get() : nullptr;
    pointEditor_->PointList = points;
    pointEditor_->CreatedList.reset();
    ObjectPointRecord p;
    SetObjectPoint(points ? int(points->Points.size()) + 1 : 1, p, 0, 0, 0);
    pointEditor_->Point = p;
    // A point the editor stored before it was cancelled counts the same as an accepted one.
    if (RunModal(*pointEditor_) == QDialog::Accepted || pointEditor_->Stored) {
        // Points the editor gathered in its own list are added to the model's point body, and that
        // list is cleared so it is not added twice.
        if (pointEditor_->CreatedList) {
            TBodyRecord& body = ModelPointBody(*m);
            for (const ObjectPointRecord& q : pointEditor_->CreatedList->Points)
                AddPointXYZ(*body.Points, q);
            pointEditor_->CreatedList.reset();
        }
        // Marked modified (the point editor does not), or Close or Exit would drop the point without asking.
        MarkModified();
    }
    pointEditor_->PointList = nullptr;
    FillModelPoints();
    ShowInfo();
}

// Acts only on a current item that is still selected. The editor gets a copy of the found point
// and the model's list to write into.
void TModelPropertiesForm::EditPointClick()
{
    TModelRecord* m = CurrentModel;
    const QTreeWidgetItem* item = ListView3DCoords->currentItem();
    if (!m || !item || !item->isSelected() || !m->ModelPoints || !m->ModelPoints->Points)
        return;
    ObjectPointRecord p;
    if (FindPointXYZ(*m->ModelPoints->Points, item->text(0).toInt(), p) < 0)
        return;
    pointEditor_->PointList = m->ModelPoints->Points.get();
    pointEditor_->Point = p;
    // Marked modified (the point editor does not), or Close or Exit would drop the edit without asking.
    if (RunModal(*pointEditor_) == QDialog::Accepted || pointEditor_->Stored)
        MarkModified();
    pointEditor_->PointList = nullptr;
    FillModelPoints();
}

// Asks even when no rows are selected; the project is marked only when DeleteModelPoints reports
// at least one removed point.
void TModelPropertiesForm::DeletePointsClick()
{
    if (!CurrentModel || !Confirm(QStringLiteral("Delete all selected points?")))
        return;
    if (DeleteModelPoints(*CurrentModel, SelectedNumbers()) > 0)
        MarkModified();
    FillModelPoints();
    ShowInfo();
}

// Copying leaves the model as it is, so the project is not marked modified.
void TModelPropertiesForm::CopyPointsClick()
{
    if (CurrentModel)
        CopyModelPoints(*CurrentModel, SelectedNumbers(), PointClipboard);
}

// Requires an existing point body and marks the project whatever the clipboard held.
void TModelPropertiesForm::PastePointsClick()
{
    if (!CurrentModel || !CurrentModel->ModelPoints)
        return;
    PasteModelPoints(*CurrentModel, PointClipboard);
    MarkModified();
    FillModelPoints();
    ShowInfo();
}

void TModelPropertiesForm::TransformClick()
{
    TModelRecord* m = CurrentModel;
    if (!m || !m->ModelPoints || !m->ModelPoints->Points || m->ModelPoints->Points->Points.empty())
        return;
    if (!CurrentObject) {
        // Said: a dialog that closed at once without a current object would look like a dead button.
        ShowMessageBox(QStringLiteral("No object selected"), MessageKind::Error, ButtonSet({MessageButton::OK}));
        return;
    }
    // Lives on the stack for this call only. HasList lets its "Selected points" choice use the
    // numbers selected in the list.
    TTransModelCoordForm form(this);
    form.Body = m->ModelPoints.get();
    form.SelectedNumbers = SelectedNumbers();
    form.HasList = true;
    if (RunModal(form) == QDialog::Accepted) {
        // Marked modified, or a following Close or Exit would drop the moved points without asking.
        MarkModified();
        FillModelPoints();
    }
}

// ReadEdits runs first so the values typed on the pages go into the model before the points are
// transferred. A refused edit returns without a message.
void TModelPropertiesForm::ToObjectClick()
{
    if (!CurrentModel || !CurrentModel->ModelPoints || !ReadEdits())
        return;
    if (ModelPointsToObject(*CurrentModel, ProjectObjects))
        MarkModified();
}

// Records the clicked point as the list's selected one, then projects it into the images only when
// ModelImageDisplay is 1.
void TModelPropertiesForm::PointClicked()
{
    TModelRecord* m = CurrentModel;
    const QTreeWidgetItem* item = ListView3DCoords->currentItem();
    if (!m || !item || !item->isSelected() || !m->ModelPoints || !m->ModelPoints->Points)
        return;
    TCoordinateListXYZ& list = *m->ModelPoints->Points;
    ObjectPointRecord p;
    const int index = FindPointXYZ(list, item->text(0).toInt(), p);
    if (index < 0)
        return;
    list.Selected = index;  // the image windows mark it
    if (ModelImageDisplay != 1)
        return;
    LayoutSettings.ModelPoint.Show = 1;
    // Projected with the model's block of each image: the point is in model space, the image's own
    // orientation would put it elsewhere.
    for (auto [image, block] : {std::pair{m->LeftImage, &m->LeftExterior}, std::pair{m->RightImage, &m->RightExterior}}) {
        // An image with no window, or a window of another type, is skipped.
        auto* window = image ? dynamic_cast<TChildForm1*>(image->Window) : nullptr;
        if (!window)
            continue;
        // A copy of the image's parameters: the image record itself keeps its own exterior
        // orientation.
        ImageParameterSet set = image->Orientation;
        set.Exterior = *block;
        ImagePointRecord q, pixel;
        // The window is centred only when the projection succeeds, but it is redrawn in every case
        // so the selection mark updates.
        if (ProjectObjectPoint(set, p, q, true, pixel))
            window->CenterOnPoint(pixel.X, pixel.Y);
        window->RedrawImageWindow(false);
    }
}

// With no current project there is nothing to mark.
void TModelPropertiesForm::MarkModified()
{
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// ---- Transform points ----------------------------------------------------------------------------

TTransModelCoordForm::TTransModelCoordForm(QWidget* parent) : QDialog(parent)
{
    // The form opens as the identity transform: every axis ticked, offsets 0 and factors 1, linked
    // edits and all points.
    setWindowTitle(QStringLiteral("Transform points"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Offset")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Factor")), 0, 2);
    const char* axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        Axes[size_t(i)] = new QCheckBox(QLatin1String(axes[i]), this);
        Axes[size_t(i)]->setChecked(true);
        Offsets[size_t(i)] = new QLineEdit(QStringLiteral("0"), this);
        Factors[size_t(i)] = new QLineEdit(QStringLiteral("1"), this);
        grid->addWidget(Axes[size_t(i)], i + 1, 0);
        grid->addWidget(Offsets[size_t(i)], i + 1, 1);
        grid->addWidget(Factors[size_t(i)], i + 1, 2);
        // textEdited fires only on typing, not on the setText calls in Link, so linking never
        // re-enters itself.
        connect(Offsets[size_t(i)], &QLineEdit::textEdited, this, [this, i] { Link(Offsets, Offsets[size_t(i)]); });
        connect(Factors[size_t(i)], &QLineEdit::textEdited, this, [this, i] { Link(Factors, Factors[size_t(i)]); });
    }
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("Link"));
    SpeedButton1->setCheckable(true);
    SpeedButton1->setChecked(true);
    grid->addWidget(SpeedButton1, 1, 3);
    layout->addLayout(grid);
    RadioButton1 = new QRadioButton(QStringLiteral("All points"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("Selected points"), this);
    RadioButton1->setChecked(true);
    layout->addWidget(RadioButton1);
    layout->addWidget(RadioButton2);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, kModelHelpKeyword); });
}

// While the Link button is down, typing in one edit copies its text to the other two. For example,
// typing 2 in the X factor also sets the Y and Z factors to 2.
void TTransModelCoordForm::Link(std::array<QLineEdit*, 3>& edits, QLineEdit* changed)
{
    if (!SpeedButton1->isChecked())
        return;
    for (QLineEdit* edit : edits)
        if (edit != changed)
            edit->setText(changed->text());
}

// Any refused factor or offset returns with the dialog open and no point changed.
void TTransModelCoordForm::OkClick()
{
    TAxisTransform t;
    // Offsets in model units as the points are: read as lengths in the display unit they would shift
    // the points by that unit's millimetres.
    for (size_t i = 0; i < 3; ++i) {
        t.Use[i] = Axes[i]->isChecked();
        if (!ValidateFloatEdit(Factors[i], t.Factor[i], 0, 0) || !ValidateFloatEdit(Offsets[i], t.Offset[i], 0, 0))
            return;
    }
    if (Body && Body->Points) {
        // Without a list from the caller, the "Selected points" choice has no effect: a null
        // number list means every point.
        const bool selectedOnly = HasList && RadioButton2->isChecked();
        TransformModelPoints(*Body->Points, selectedOnly ? &SelectedNumbers : nullptr, t);
    }
    // Accepts even when there is no body or point list, in which case nothing is transformed.
    accept();
}
