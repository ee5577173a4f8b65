/*
 * Builds and runs a dialog that converts a rotation between three forms: omega/phi/kappa angles in
 * a chosen rotation order, a quaternion, and a 3x3 matrix. The upper angle row and the quaternion
 * edits feed the main matrix grid (StringGrid3), and from that grid come the quaternion, a
 * normalised copy (StringGrid1) and its R(t) x R product (StringGrid2). StringGrid4 receives
 * either the normalised product or the product of the normalised copy. The checked radio button
 * picks which grid the lower row turns back into angles, and those lower angles with their order
 * are what is written to the current image. ShowMatrix and ReadMatrix handle every grid, and the
 * filling_ flag they share with the cell-change handlers stops a bulk write from updating the
 * determinant once per cell.
 */
#include "RotationForm.h"
#include "FrameParts.h"

#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "RotationCalculator.h"
#include "Settings.h"
#include "StringUnit.h"
#include "UiHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace {

const QString kRotationHelpKeyword = QStringLiteral("Orientierung_Drehmatrizen");

// Every cell gets an item holding "0" up front, because ShowMatrix and ReadMatrix call item(r, c)
// and use the result without a null check. The stretched headers let the nine cells share the
// grid's space.
QTableWidget* rotationGrid(QWidget* parent)
{
    auto* grid = new QTableWidget(3, 3, parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setMinimumSize(300, 80);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("0")));
    return grid;
}

QToolButton* rotationButton(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(text);
    return button;
}

// Copies RotationOrderNames in order, so a combo box index is the rotation-order number that the
// handlers pass to RotationFromAngles, AnglesFromRotation and AssignRotation.
QStringList rotationOrderList()
{
    QStringList names;
    for (const auto& name : RotationOrderNames)
        names << name;
    return names;
}

}  // namespace

TRotationForm::TRotationForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Rotation matrices"));
    auto* layout = new QVBoxLayout(this);

    auto* imageRow = new QHBoxLayout;
    Label6 = new QLabel(QStringLiteral("Image"), this);
    ComboBox2 = new QComboBox(this);
    Button2 = new QPushButton(QStringLiteral("..."), this);
    imageRow->addWidget(Label6);
    imageRow->addWidget(ComboBox2, 1);
    imageRow->addWidget(Button2);
    layout->addLayout(imageRow);

    // Builds one angle block on a grid: labels in columns 0, 2 and 4 with their edits in columns
    // 1, 3 and 5, and the order combo on row 1 spanning columns 2 to 5. The new widgets are
    // written through the reference parameters, so the same lambda fills the upper set (Edit16-18,
    // ComboBox3) and the lower set (Edit1-3, ComboBox1).
    auto angleRow = [this](QLineEdit*& omega, QLineEdit*& phi, QLineEdit*& kappa, QComboBox*& order) {
        auto* row = new QGridLayout;
        const QString greek[] = {QStringLiteral("\u03c9"), QStringLiteral("\u03c6"), QStringLiteral("\u03ba")};
        QLineEdit** edits[] = {&omega, &phi, &kappa};
        for (int i = 0; i < 3; ++i) {
            row->addWidget(new QLabel(greek[i], this), 0, 2 * i);
            *edits[i] = new QLineEdit(QStringLiteral("0"), this);
            row->addWidget(*edits[i], 0, 2 * i + 1);
        }
        row->addWidget(new QLabel(QStringLiteral("Rotation order"), this), 1, 0, 1, 2);
        order = new QComboBox(this);
        order->addItems(rotationOrderList());
        row->addWidget(order, 1, 2, 1, 4);
        return row;
    };
    layout->addLayout(angleRow(Edit16, Edit17, Edit18, ComboBox3));

    auto* quaternions = new QGridLayout;
    // The four parts go two per row: index i lands on row i / 2 with its label in column (i % 2) *
    // 2, so q3 sits on row 1 with its label in column 2 and its edit in column 3.
    QLineEdit** qEdits[] = {&Edit4, &Edit5, &Edit6, &Edit7};
    for (int i = 0; i < 4; ++i) {
        quaternions->addWidget(new QLabel(QStringLiteral("q%1").arg(i), this), i / 2, (i % 2) * 2);
        *qEdits[i] = new QLineEdit(QStringLiteral("0"), this);
        quaternions->addWidget(*qEdits[i], i / 2, (i % 2) * 2 + 1);
    }
    quaternions->addWidget(new QLabel(QStringLiteral("m = q0\u00b2 + q1\u00b2 + q2\u00b2 + q3\u00b2 ="), this), 2, 0, 1, 3);
    // Read-only: showQuaternion fills it with the squared norm m.
    Edit8 = new QLineEdit(QStringLiteral("0"), this);
    Edit8->setReadOnly(true);
    quaternions->addWidget(Edit8, 2, 3);
    layout->addLayout(quaternions);

    auto* buttons = new QHBoxLayout;
    SpeedButton2 = rotationButton(QStringLiteral("Angles to rotation matrix"), this);
    SpeedButton8 = rotationButton(QStringLiteral("Quaternions to rotation matrix"), this);
    SpeedButton9 = rotationButton(QStringLiteral("Rotation matrix to quaternions"), this);
    SpeedButton7 = rotationButton(QStringLiteral("Quaternions to angles"), this);
    for (QToolButton* b : {SpeedButton2, SpeedButton8, SpeedButton9, SpeedButton7})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    auto* matrices = new QGridLayout;
    // Each matrix block stacks a title widget with an optional Calculate button beside it, the 3x3
    // grid, and a "Det =" row. The grid and determinant pointers are handed back through the
    // reference parameters.
    auto addMatrix = [&](int row, int column, QWidget* title, QTableWidget*& grid, QLabel*& determinant,
                         QToolButton* calculate) {
        auto* box = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        head->addWidget(title, 1);
        if (calculate)
            head->addWidget(calculate);
        box->addLayout(head);
        grid = rotationGrid(this);
        box->addWidget(grid);
        auto* detRow = new QHBoxLayout;
        detRow->addWidget(new QLabel(QStringLiteral("Det ="), this));
        determinant = new QLabel(this);
        detRow->addWidget(determinant, 1);
        box->addLayout(detRow);
        matrices->addLayout(box, row, column);
    };
    RadioButton1 = new QRadioButton(QStringLiteral("Rotation matrix"), this);
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Normalised matrix"), this);
    RadioButton3 = new QRadioButton(QStringLiteral("Normalised matrix"), this);
    SpeedButton4 = rotationButton(QStringLiteral("Calculate"), this);
    SpeedButton1 = rotationButton(QStringLiteral("Calculate"), this);
    SpeedButton5 = rotationButton(QStringLiteral("Calculate"), this);
    SpeedButton6 = rotationButton(QStringLiteral("Calculate"), this);
    // StringGrid3 holds the working rotation matrix and has no Calculate button. StringGrid1 gets
    // its normalised copy from SpeedButton4, and StringGrid2 gets its R(t) x R from SpeedButton1.
    addMatrix(0, 0, RadioButton1, StringGrid3, Label8, nullptr);
    addMatrix(0, 1, RadioButton2, StringGrid1, Label12, SpeedButton4);
    addMatrix(1, 0, new QLabel(QStringLiteral("R(t) x R"), this), StringGrid2, Label14, SpeedButton1);
    // The fourth block's title is a container, so it can carry RadioButton3 and SpeedButton5 next
    // to the block's own SpeedButton6. SpeedButton5 normalises StringGrid2 and SpeedButton6 forms
    // R(t) x R of StringGrid1, both into StringGrid4.
    auto* fourth = new QWidget(this);
    auto* fourthRow = new QHBoxLayout(fourth);
    fourthRow->setContentsMargins(0, 0, 0, 0);
    fourthRow->addWidget(RadioButton3, 1);
    fourthRow->addWidget(SpeedButton5);
    addMatrix(1, 1, fourth, StringGrid4, Label16, SpeedButton6);
    layout->addLayout(matrices);

    SpeedButton3 = rotationButton(QStringLiteral("Rotation matrix to angles"), this);
    layout->addWidget(SpeedButton3);
    layout->addLayout(angleRow(Edit1, Edit2, Edit3, ComboBox1));

    auto* bottom = new QHBoxLayout;
    BitBtn3 = new QPushButton(QStringLiteral("Image"), this);
    BitBtn3->setToolTip(QStringLiteral("Assign rotation to image"));
    BitBtn1 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Help"), this);
    bottom->addWidget(BitBtn3);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);

    // The main grid starts as the identity with its determinant shown. The other three grids keep
    // their zeros and a blank determinant until a Calculate button or a cell edit fills them.
    Matrix3x3 identity;
    Matrix33Identity(identity);
    ShowMatrix(StringGrid3, Label8, identity);

    connect(ComboBox2, &QComboBox::activated, this, &TRotationForm::ComboBox2Select);
    connect(Button2, &QPushButton::clicked, this, &TRotationForm::Button2Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TRotationForm::SpeedButton2Click);
    connect(SpeedButton8, &QToolButton::clicked, this, &TRotationForm::SpeedButton8Click);
    connect(SpeedButton9, &QToolButton::clicked, this, &TRotationForm::SpeedButton9Click);
    connect(SpeedButton7, &QToolButton::clicked, this, &TRotationForm::SpeedButton7Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TRotationForm::SpeedButton4Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TRotationForm::SpeedButton1Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TRotationForm::SpeedButton5Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TRotationForm::SpeedButton6Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TRotationForm::SpeedButton3Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TRotationForm::BitBtn3Click);
    // Close only rejects the dialog; nothing typed here reaches an image unless BitBtn3 assigned
    // it.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn2, &QPushButton::clicked, this,
            [this] { host_.OpenManualAt(ApplicationSettings.ManualFile, kRotationHelpKeyword); });
    // An edited cell updates only its grid's determinant.
    const std::array<std::pair<QTableWidget*, QLabel*>, 4> pairs{
        {{StringGrid3, Label8}, {StringGrid1, Label12}, {StringGrid2, Label14}, {StringGrid4, Label16}}};
    for (const auto& [grid, label] : pairs)
        connect(grid, &QTableWidget::itemChanged, this, [this, grid, label](QTableWidgetItem*) {
            Matrix3x3 R;
            // When a cell does not parse, ReadMatrix fails and the previous determinant text
            // stays.
            if (!filling_ && ReadMatrix(grid, R))
                label->setText(DeterminantText(R));
        });
}

TRotationForm::~TRotationForm() = default;

// Minimising and restoring also deliver show events; skipping them keeps FormShow from resetting
// the typed values.
void TRotationForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    FormShow();
}

// Refills the image list from ProjectImages on every show. ComboBox3 is reset to 0 before
// ShowImageRotation, so with no current image the order is 0. The lower order combo then copies
// whatever the upper one ended at, so a matrix-to-angles round trip uses the image's order.
void TRotationForm::FormShow()
{
    ComboBox2->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ComboBox2->addItem(ProjectImages.Key(i));
    // Index -1 leaves no entry selected when there is no current image.
    ComboBox2->setCurrentIndex(CurrentImage ? ProjectImages.IndexOfObject(CurrentImage) : -1);
    ComboBox3->setCurrentIndex(0);
    ShowImageRotation(CurrentImage);
    ComboBox1->setCurrentIndex(ComboBox3->currentIndex());
}

void TRotationForm::ComboBox2Select(int index)
{
    if (!ProjectImages.IsValidIndex(index))
        return;
    // CurrentImage is program-wide state, so choosing here also changes it for the rest of the
    // program and for BitBtn3Click.
    CurrentImage = ProjectImages.Object(index);
    ShowImageRotation(CurrentImage);
}

void TRotationForm::Button2Click()
{
    if (!CurrentImage)
        return;
    // Runs the image properties command by its menu item name, then shows the image again so that
    // any change made there is displayed.
    host_.RunMenuItem(QStringLiteral("BildEigenschaften1"));
    ShowImageRotation(CurrentImage);
}

// Fills only the upper half from the stored exterior orientation: angles, main matrix, order and
// quaternion. The lower angle edits and the other grids keep their values, and a null image leaves
// everything untouched.
void TRotationForm::ShowImageRotation(const TImageRecord* image)
{
    if (!image)
        return;
    const ExteriorOrientation& e = image->Orientation.Exterior;
    showAngles(Edit16, Edit17, Edit18, e.Omega, e.Phi, e.Kappa);
    ShowMatrix(StringGrid3, Label8, e.RotationMatrix);
    // A stored order above 4 falls back to index 0.
    ComboBox3->setCurrentIndex(e.RotationOrder <= 4 ? e.RotationOrder : 0);
    const RotationQuaternion q = StoredQuaternion(e);
    showQuaternion(q.q0, q.q1, q.q2, q.q3);
}

// filling_ stays true while the nine cells are written, so each itemChanged handler skips its
// determinant update; the determinant is then set once from R. R is indexed from 1 and the grid
// from 0, so R(2,3) goes to row 1, column 2.
void TRotationForm::ShowMatrix(QTableWidget* grid, QLabel* determinant, const Matrix3x3& R)
{
    filling_ = true;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            grid->item(i - 1, j - 1)->setText(MatrixCellText(R(i, j)));
    filling_ = false;
    determinant->setText(DeterminantText(R));
}

// Cells are collected row by row: index i maps to row i / 3 and column i % 3, so i = 5 is row 1,
// column 2. Returns false when ReadMatrixCells rejects the text, and every caller then does
// nothing.
bool TRotationForm::ReadMatrix(const QTableWidget* grid, Matrix3x3& R) const
{
    std::array<QString, 9> cells;
    for (int i = 0; i < 9; ++i)
        cells[size_t(i)] = grid->item(i / 3, i % 3)->text();
    return ReadMatrixCells(cells, R);
}

// Reads all three angles in the current angle unit. The && chain stops at the first edit that does
// not read, so the outputs may be partly written when false comes back; callers then discard them.
bool TRotationForm::readAngles(QLineEdit* omega, QLineEdit* phi, QLineEdit* kappa, double& o, double& p,
                               double& k) const
{
    const int unit = LayoutSettings.AngleUnits;
    return ReadFloatFromEdit(omega, o, AngleFamily, unit, 0, 0) && ReadFloatFromEdit(phi, p, AngleFamily, unit, 0, 0) &&
           ReadFloatFromEdit(kappa, k, AngleFamily, unit, 0, 0);
}

void TRotationForm::showAngles(QLineEdit* omega, QLineEdit* phi, QLineEdit* kappa, double o, double p, double k)
{
    const int unit = LayoutSettings.AngleUnits;
    ShowValueInEdit(omega, o, 0, 0, AngleFamily, unit, 0, 8, true);
    ShowValueInEdit(phi, p, 0, 0, AngleFamily, unit, 0, 8, true);
    ShowValueInEdit(kappa, k, 0, 0, AngleFamily, unit, 0, 8, true);
}

// Edit8 shows m = q0² + q1² + q2² + q3²; for (1, 0, 0, 0) that is 1.
void TRotationForm::showQuaternion(double q0, double q1, double q2, double q3)
{
    Edit4->setText(QuaternionValueText(q0));
    Edit5->setText(QuaternionValueText(q1));
    Edit6->setText(QuaternionValueText(q2));
    Edit7->setText(QuaternionValueText(q3));
    Edit8->setText(QuaternionValueText(q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3));
}

// Builds the main matrix from the upper angles in ComboBox3's order. If any angle does not read,
// the matrix stays as it was.
void TRotationForm::SpeedButton2Click()
{
    double o = 0, p = 0, k = 0;
    if (readAngles(Edit16, Edit17, Edit18, o, p, k))
        ShowMatrix(StringGrid3, Label8, RotationFromAngles(ComboBox3->currentIndex(), o, p, k));
}

// All four quaternion parts must read as plain numbers before the main matrix is replaced.
void TRotationForm::SpeedButton8Click()
{
    RotationQuaternion q;
    if (ReadFloatFromEdit(Edit4, q.q0, NumberFamily, 0, 0, 0) && ReadFloatFromEdit(Edit5, q.q1, NumberFamily, 0, 0, 0) &&
        ReadFloatFromEdit(Edit6, q.q2, NumberFamily, 0, 0, 0) && ReadFloatFromEdit(Edit7, q.q3, NumberFamily, 0, 0, 0))
        ShowMatrix(StringGrid3, Label8, RotationFromQuaternion(q));
}

// Always takes the quaternion from the main grid, whichever radio button is checked.
void TRotationForm::SpeedButton9Click()
{
    Matrix3x3 R;
    if (!ReadMatrix(StringGrid3, R))
        return;
    const RotationQuaternion q = QuaternionFromRotation(R);
    showQuaternion(q.q0, q.q1, q.q2, q.q3);
}

// Converts the quaternion edits to angles in the upper row. A quaternion that AnglesFromQuaternion
// rejects brings up an error box and leaves the angles untouched.
void TRotationForm::SpeedButton7Click()
{
    RotationQuaternion q;
    if (!(ReadFloatFromEdit(Edit4, q.q0, NumberFamily, 0, 0, 0) && ReadFloatFromEdit(Edit5, q.q1, NumberFamily, 0, 0, 0) &&
          ReadFloatFromEdit(Edit6, q.q2, NumberFamily, 0, 0, 0) && ReadFloatFromEdit(Edit7, q.q3, NumberFamily, 0, 0, 0)))
        return;
    double o = 0, p = 0, k = 0;
    if (!AnglesFromQuaternion(q, o, p, k)) {
        ShowMessageBox(QStringLiteral("Invalid input"), MessageKind::Error, ButtonSet({MessageButton::OK}));
        return;
    }
    showAngles(Edit16, Edit17, Edit18, o, p, k);
    // These are Omega-Phi-Kappa angles: a matrix made from them in the order shown before would be wrong.
    ComboBox3->setCurrentIndex(0);
}

// Each Calculate handler reads its source grid first and leaves the target unchanged if the source
// does not parse. This one fills StringGrid1 from StringGrid3.
void TRotationForm::SpeedButton4Click()
{
    Matrix3x3 R;
    if (ReadMatrix(StringGrid3, R))
        ShowMatrix(StringGrid1, Label12, Orthonormalised(R));
}

// R(t) x R of the main matrix; the identity gives the identity back.
void TRotationForm::SpeedButton1Click()
{
    Matrix3x3 R;
    if (ReadMatrix(StringGrid3, R))
        ShowMatrix(StringGrid2, Label14, TransposeTimesSelf(R));
}

// Uses StringGrid2's current cells, including its initial zeros until SpeedButton1 or typing has
// filled them.
void TRotationForm::SpeedButton5Click()
{
    Matrix3x3 R;
    if (ReadMatrix(StringGrid2, R))
        ShowMatrix(StringGrid4, Label16, Orthonormalised(R));
}

// StringGrid4 is shared with SpeedButton5, so whichever of the two ran last decides what the grid
// and Label16 show.
void TRotationForm::SpeedButton6Click()
{
    Matrix3x3 R;
    if (ReadMatrix(StringGrid1, R))
        ShowMatrix(StringGrid4, Label16, TransposeTimesSelf(R));
}

void TRotationForm::SpeedButton3Click()
{
    // RadioButton2 picks StringGrid1, otherwise RadioButton3 picks StringGrid4, otherwise the main
    // StringGrid3 is used.
    QTableWidget* source = RadioButton2->isChecked() ? StringGrid1 : RadioButton3->isChecked() ? StringGrid4 : StringGrid3;
    Matrix3x3 R;
    if (!ReadMatrix(source, R))
        return;
    double o = 0, p = 0, k = 0;
    // Uses the lower order combo, ComboBox1, which may differ from the upper one.
    if (!AnglesFromRotation(R, ComboBox1->currentIndex(), o, p, k)) {
        // Said: edits left as they were without a word would pass as the matrix's angles.
        ShowMessageBox(QStringLiteral("No angles of this rotation order for the matrix"), MessageKind::Error,
                       ButtonSet({MessageButton::OK}));
        return;
    }
    showAngles(Edit1, Edit2, Edit3, o, p, k);
}

// Asks first and reports the answer through ShowWhetherKept, and only then reads the lower angles.
// If one of them does not read, nothing is assigned and no message follows.
void TRotationForm::BitBtn3Click()
{
    if (!CurrentImage)
        return;
    const bool assign = ShowMessageBoxHelp(QStringLiteral("Assign rotation to image?"), MessageKind::Confirmation,
                                           ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                                           ReturnAnswer(QuestionYes::KeepsRequestedWork), kRotationHelpKeyword)
                        == mrYes;
    ShowWhetherKept(host_, assign, QStringLiteral("Rotation not assigned"));
    if (!assign)
        return;
    double o = 0, p = 0, k = 0;
    if (!readAngles(Edit1, Edit2, Edit3, o, p, k))
        return;
    // Stores the lower angles with ComboBox1's order, not the upper row. The image is then shown
    // again so the upper half reflects what was stored, and an open project is marked modified.
    AssignRotation(CurrentImage->Orientation.Exterior, ComboBox1->currentIndex(), o, p, k);
    ShowImageRotation(CurrentImage);
    if (CurrentProject)
        CurrentProject->Modified = true;
}
