/*
 * Fits a 2D plane transformation between one image's measured points and one object's 3D points
 * laid onto a chosen coordinate plane, and writes the result into the image's orientation.
 * showEvent fills the image and object combos and both point lists. Ticks in the two lists pick
 * the points, and they are copied between the lists by point number. Calculate pairs the ticked
 * points into Pairs and computes Result. Execute either assigns those parameters to the image or
 * opens the exterior-orientation box, whose Calculate derives a camera into Working from the last
 * Result and Pairs.
 */
#include "ImageTransForm.h"
#include "FrameParts.h"

#include "Bodies.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "ObjectPoints.h"
#include "ObjectRows.h"
#include "ProgramCursors.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "UiHelpers.h"
#include "Units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Asked once per run whether all points of a large object are listed.
bool gPlaneTransAllPoints = false;

// Passed to ShowWhetherKept by both assign paths when the user does not answer Yes.
const QString kPlaneTransNotAssigned = QStringLiteral("Transformation parameters not assigned");

// Rows are only ever top-level items, so the root decoration is turned off; the parent widget owns
// the list.
QTreeWidget* planeTransList(QWidget* parent, const QStringList& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    return list;
}

// Each setCheckState emits itemChanged, so with automatic transfer on, every tick here also runs
// the list's transfer handler.
void planeTransCheckAll(QTreeWidget* list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

}  // namespace

// Lays out image points (0,0), object points (0,1), the transformation row across both columns,
// the result (2,0) and the hidden exterior-orientation box (2,1), then wires the handlers.
TImageTransForm::TImageTransForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Transformation"));
    auto* layout = new QGridLayout(this);

    auto* imageBox = new QGroupBox(QStringLiteral("Image coordinates"), this);
    auto* imageLayout = new QVBoxLayout(imageBox);
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(new QLabel(QStringLiteral("Image"), imageBox));
    ComboBox2 = new QComboBox(imageBox);
    imageRow->addWidget(ComboBox2);
    Label4 = new QLabel(QStringLiteral("0 Points"), imageBox);
    imageRow->addWidget(Label4);
    imageLayout->addLayout(imageRow);
    ListView2 = planeTransList(imageBox, {QStringLiteral("Pt.No."), QStringLiteral("x'"), QStringLiteral("y'"),
                                          QStringLiteral("Code")});
    imageLayout->addWidget(ListView2);
    CheckBox1 = new QCheckBox(QStringLiteral("Distortion"), imageBox);
    // On by default; its state goes to CollectPlanePointPairs as the distortion flag.
    CheckBox1->setChecked(true);
    CheckBox3 = new QCheckBox(QStringLiteral("Pixel"), imageBox);
    imageLayout->addWidget(CheckBox1);
    imageLayout->addWidget(CheckBox3);
    layout->addWidget(imageBox, 0, 0);

    auto* objectBox = new QGroupBox(QStringLiteral("Object coordinates"), this);
    auto* objectLayout = new QVBoxLayout(objectBox);
    auto* objectRow = new QHBoxLayout;
    objectRow->addWidget(new QLabel(QStringLiteral("Object"), objectBox));
    ComboBox3 = new QComboBox(objectBox);
    objectRow->addWidget(ComboBox3);
    Label5 = new QLabel(QStringLiteral("0 Points"), objectBox);
    objectRow->addWidget(Label5);
    objectRow->addWidget(new QLabel(QStringLiteral("Plane"), objectBox));
    ComboBox4 = new QComboBox(objectBox);
    // Index 0..2 becomes Plane 1..3 in the handler below.
    ComboBox4->addItems({QStringLiteral("XY"), QStringLiteral("XZ"), QStringLiteral("YZ")});
    objectRow->addWidget(ComboBox4);
    objectLayout->addLayout(objectRow);
    ListView3DCoords = planeTransList(objectBox, {QStringLiteral("Pt.No."), QStringLiteral("X"), QStringLiteral("Y"),
                                                  QStringLiteral("Z"), QStringLiteral("Code")});
    objectLayout->addWidget(ListView3DCoords);
    layout->addWidget(objectBox, 0, 1);

    auto* transBox = new QGroupBox(QStringLiteral("Transformation"), this);
    auto* transLayout = new QHBoxLayout(transBox);
    ComboBox1 = new QComboBox(transBox);
    for (const QString& name : Trans2DTypeNames)
        ComboBox1->addItem(name);
    transLayout->addWidget(ComboBox1);
    Label11 = new QLabel(QStringLiteral("n="), transBox);
    SpinEdit1 = new QSpinBox(transBox);
    // Degree for the polynomial method; it is shown only while ptPolynomial is chosen.
    SpinEdit1->setRange(1, 5);
    transLayout->addWidget(Label11);
    transLayout->addWidget(SpinEdit1);
    SpeedButton1 = new QToolButton(transBox);
    SpeedButton1->setCheckable(true);
    // On by default: a tick change in either list is copied to the other at once.
    SpeedButton1->setChecked(true);
    SpeedButton1->setText(QStringLiteral("Auto"));
    SpeedButton1->setToolTip(QStringLiteral("Automatische Punktübertragung an/aus"));
    BitBtn3 = new QPushButton(QStringLiteral(">"), transBox);
    BitBtn4 = new QPushButton(QStringLiteral("<"), transBox);
    BitBtn8 = new QPushButton(QStringLiteral("All"), transBox);
    BitBtn8->setToolTip(QStringLiteral("markiert und überträgt alle Punkte"));
    Label6 = new QLabel(QStringLiteral("0 Points"), transBox);
    ButtonCalculate = new QPushButton(QStringLiteral("Calculate"), transBox);
    ResultButton = new QPushButton(QStringLiteral("Output log"), transBox);
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton1, BitBtn3, BitBtn4, BitBtn8, Label6, ButtonCalculate,
                                                      ResultButton})
        transLayout->addWidget(w);
    layout->addWidget(transBox, 1, 0, 1, 2);

    auto* resultBox = new QGroupBox(QStringLiteral("Result"), this);
    auto* resultLayout = new QGridLayout(resultBox);
    resultLayout->addWidget(new QLabel(QStringLiteral("Sigma"), resultBox), 0, 0);
    Label8 = new QLabel(QStringLiteral("0"), resultBox);
    resultLayout->addWidget(Label8, 0, 1);
    resultLayout->addWidget(new QLabel(QStringLiteral("Error"), resultBox), 0, 2);
    Label10 = new QLabel(QStringLiteral("0"), resultBox);
    resultLayout->addWidget(Label10, 0, 3);
    ListView1 = planeTransList(resultBox, {QStringLiteral("Par."), QStringLiteral("Value")});
    ListView3 = planeTransList(resultBox, {QStringLiteral("Par."), QStringLiteral("Value")});
    // Holds the second set of parameter rows; ShowParameters shows it only for the polynomial
    // method.
    ListView3->hide();
    resultLayout->addWidget(ListView1, 1, 0, 1, 2);
    resultLayout->addWidget(ListView3, 1, 2, 1, 2);
    resultLayout->addWidget(new QLabel(QStringLiteral("Action"), resultBox), 2, 0);
    ComboBox5 = new QComboBox(resultBox);
    ComboBox5->addItems({QStringLiteral("Assign"), QStringLiteral("Apply"), QStringLiteral("Exterior orientation")});
    resultLayout->addWidget(ComboBox5, 2, 1);
    BitBtn7 = new QPushButton(QStringLiteral("Execute"), resultBox);
    resultLayout->addWidget(BitBtn7, 2, 2);
    layout->addWidget(resultBox, 2, 0);

    GroupBox5 = new QGroupBox(QStringLiteral("Exterior orientation"), this);
    auto* orientationLayout = new QGridLayout(GroupBox5);
    // Parallel arrays: row k gets the label names[k] and the edit stored through edits[k], so
    // Edit1 holds c.
    const char* names[7] = {"X0", "Y0", "Z0", "omega", "phi", "kappa", "c"};
    QLineEdit** edits[7] = {&Edit13, &Edit14, &Edit15, &Edit16, &Edit17, &Edit18, &Edit1};
    for (int k = 0; k < 7; ++k) {
        orientationLayout->addWidget(new QLabel(QString::fromLatin1(names[k]), GroupBox5), k, 0);
        *edits[k] = new QLineEdit(GroupBox5);
        orientationLayout->addWidget(*edits[k], k, 1);
    }
    CheckBox2 = new QCheckBox(QStringLiteral("Calibration"), GroupBox5);
    BitBtn5 = new QPushButton(QStringLiteral("Calculate"), GroupBox5);
    BitBtn6 = new QPushButton(QStringLiteral("Assign"), GroupBox5);
    orientationLayout->addWidget(CheckBox2, 7, 0, 1, 2);
    orientationLayout->addWidget(BitBtn5, 8, 0);
    orientationLayout->addWidget(BitBtn6, 8, 1);
    // Hidden until Execute runs with the third action.
    GroupBox5->hide();
    layout->addWidget(GroupBox5, 2, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Help"), this);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom, 3, 0, 1, 2);

    // The lambda below shows the degree controls only when ComboBox1 is at ptPolynomial.
    Label11->hide();
    SpinEdit1->hide();
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        Label11->setVisible(index == ptPolynomial);
        SpinEdit1->setVisible(index == ptPolynomial);
    });
    // activated fires on user choice only, not on setCurrentText in showEvent. The item text is
    // the image number, which is parsed back to find the record.
    connect(ComboBox2, &QComboBox::activated, this, [this](int index) {
        CurrentImage = GetImageRecord(ProjectImages, ComboBox2->itemText(index).toInt());
        FillImagePoints();
        ShowOrientation();
    });
    connect(ComboBox3, &QComboBox::activated, this, [this](int index) {
        // By the row's own object: by its name the first of two objects of one name came.
        CurrentObject = ObjectOfRow(ComboBox3, index);
        FillObjectPoints();
    });
    // Combo index 0 (XY) gives Plane 1, 1 (XZ) gives 2, 2 (YZ) gives 3.
    connect(ComboBox4, &QComboBox::activated, this, [this](int index) { Plane = std::uint8_t(index + 1); });
    connect(CheckBox3, &QCheckBox::clicked, this, [this] { CheckBox3Click(); });
    // TransferChecks blocks both lists, so the copied ticks do not fire the other list's handler
    // and bounce back.
    connect(ListView2, &QTreeWidget::itemChanged, this, [this] {
        if (SpeedButton1->isChecked())
            TransferChecks(ListView2, ListView3DCoords);
    });
    connect(ListView3DCoords, &QTreeWidget::itemChanged, this, [this] {
        if (SpeedButton1->isChecked())
            TransferChecks(ListView3DCoords, ListView2);
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { TransferChecks(ListView2, ListView3DCoords); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { TransferChecks(ListView3DCoords, ListView2); });
    // Ticks every image row, then transfers both ways so the two lists end with the same matched
    // points ticked.
    connect(BitBtn8, &QPushButton::clicked, this, [this] {
        planeTransCheckAll(ListView2);
        TransferChecks(ListView2, ListView3DCoords);
        TransferChecks(ListView3DCoords, ListView2);
    });
    connect(ButtonCalculate, &QPushButton::clicked, this, [this] { ButtonCalculateClick(); });
    connect(ResultButton, &QPushButton::clicked, this, [this] {
        TMemoForm memo(this);
        memo.ShowTextFile(ProtocolFileName(QStringLiteral("transformation.txt")));
    });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    // Close only accepts; any assignment has already been written by Execute or the orientation
    // Assign.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this,
            [this] { host_.OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Entzerrung_Transformationen")); });
}

TImageTransForm::~TImageTransForm() = default;

// A minimize or restore keeps the lists and their ticks. Any other show rebuilds both combos and
// both lists and lets the image ticks decide the object ticks. It also resets the method to
// projective and the display to non-pixel units.
void TImageTransForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    ComboBox2->clear();
    // The texts are image numbers, parsed back with toInt when an image is chosen.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ComboBox2->addItem(QString::number(ProjectImages.Object(i)->ImageNumber));
    if (CurrentImage)
        ComboBox2->setCurrentText(QString::number(CurrentImage->ImageNumber));
    ComboBox3->clear();
    AddProjectObjectRows(ComboBox3);
    // The object is located by its row, so that objects sharing a name stay apart.
    if (CurrentObject)
        ComboBox3->setCurrentIndex(RowOfObject(ComboBox3, CurrentObject));
    FillObjectPoints();
    FillImagePoints();
    TransferChecks(ListView2, ListView3DCoords);
    ComboBox1->setCurrentIndex(ptProjective);
    ButtonCalculate->setEnabled(CurrentImage != nullptr);
    // setChecked does not emit clicked, so CheckBox3Click and its PlanePrincipalDistanceShown call
    // are not run by this reset.
    PixelUnits = false;
    CheckBox3->setChecked(false);
    ShowOrientation();
    QDialog::showEvent(event);
}

// Signals are blocked so clearing and filling do not start automatic transfer. Rows keep the order
// of Points, which CollectPointPairs relies on when it maps row i to points[i].
void TImageTransForm::FillImagePoints()
{
    const QSignalBlocker block(ListView2);
    ListView2->clear();
    Label4->setText(QStringLiteral("0 Points"));
    ButtonCalculate->setEnabled(CurrentImage != nullptr);
    // Without an image or its point list, the list stays empty and shows "0 Points".
    if (!CurrentImage || !CurrentImage->ImagePoints)
        return;
    const int decimals = LayoutSettings.DecimalsImage;
    for (const ImagePointRecord& p : CurrentImage->ImagePoints->Points) {
        auto* item = new QTreeWidgetItem({QString::number(p.PointNumber), FloatToText(12, decimals, p.X),
                                          FloatToText(12, decimals, p.Y), QString::number(p.PointCode)});
        for (int column : {1, 2})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        // Points flagged PointOff start unticked, so they are left out of the pairs unless ticked.
        item->setCheckState(0, p.PointOff ? Qt::Unchecked : Qt::Checked);
        ListView2->addTopLevelItem(item);
    }
    Label4->setText(QString::number(CurrentImage->ImagePoints->Points.size()) + QStringLiteral(" Points"));
}

// PlaneObjectRowCount may list fewer rows than there are points, and the answer is kept in
// gPlaneTransAllPoints. Label5 still shows the full count, and unlisted points cannot be ticked or
// paired.
void TImageTransForm::FillObjectPoints()
{
    const QSignalBlocker block(ListView3DCoords);
    ListView3DCoords->clear();
    Label5->setText(QStringLiteral("0 Points"));
    if (!CurrentObject || !CurrentObject->Points)
        return;
    const QString unit = UnitName(LengthFamily, LayoutSettings.MetricUnitsObject);
    ListView3DCoords->setHeaderLabels({QStringLiteral("Pt.No."), QStringLiteral("X [") + unit + "]",
                                       QStringLiteral("Y [") + unit + "]", QStringLiteral("Z [") + unit + "]",
                                       QStringLiteral("Code")});
    const XYZcoordinates& points = CurrentObject->Points->Points;
    const int count = PlaneObjectRowCount(int(points.size()), gPlaneTransAllPoints, [] {
        return ShowMessageBox(QStringLiteral("Object has more than 1000 Points\rLoad all points?"),
                              MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}))
               == mrYes;
    });
    const int decimals = LayoutSettings.DecimalsObject;
    const int unitIndex = LayoutSettings.MetricUnitsObject;
    const TWaitCursor wait;  // after the question, which the hourglass would cover
    for (int i = 0; i < count; ++i) {
        const ObjectPointRecord& p = points[size_t(i)];
        const auto value = [&](double v) { return FormatValueUnit(v, LengthFamily, unitIndex, 12, decimals, false); };
        auto* item = new QTreeWidgetItem(
            {QString::number(p.PointNumber), value(p.X), value(p.Y), value(p.Z), QString::number(p.PointCode)});
        for (int column : {1, 2, 3})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        item->setCheckState(0, p.PointOff ? Qt::Unchecked : Qt::Checked);
        ListView3DCoords->addTopLevelItem(item);
    }
    Label5->setText(QString::number(points.size()) + QStringLiteral(" Points"));
}

// Both lists are blocked while the ticks of `from` are matched into `to`; Label6 shows the number
// of matches reported.
void TImageTransForm::TransferChecks(QTreeWidget* from, QTreeWidget* to)
{
    const QSignalBlocker blockFrom(from);
    const QSignalBlocker blockTo(to);
    const int matched = MatchCheckedListItems(from, to);
    Label6->setText(QString::number(matched) + QStringLiteral(" Points"));
}

// Image points are taken by row index, limited by both the row count and the point count; object
// points are taken by the number in column 0. CollectPlanePointPairs pairs them using the image
// orientation, Plane and the distortion flag. Pairs is emptied first, and 0 is returned when
// either side is missing.
int TImageTransForm::CollectPointPairs(PlanePointPairs& pairs)
{
    pairs = {};
    if (!CurrentImage || !CurrentImage->ImagePoints || !CurrentObject || !CurrentObject->Points)
        return 0;
    XYcoordinates image;
    const XYcoordinates& points = CurrentImage->ImagePoints->Points;
    for (int i = 0; i < ListView2->topLevelItemCount() && size_t(i) < points.size(); ++i)
        if (ListView2->topLevelItem(i)->checkState(0) == Qt::Checked)
            image.push_back(points[size_t(i)]);
    std::vector<int> numbers;
    for (int i = 0; i < ListView3DCoords->topLevelItemCount(); ++i)
        if (ListView3DCoords->topLevelItem(i)->checkState(0) == Qt::Checked)
            numbers.push_back(ListView3DCoords->topLevelItem(i)->text(0).toInt());
    return CollectPlanePointPairs(CurrentImage->Orientation, image, *CurrentObject->Points, numbers, Plane,
                                  CheckBox1->isChecked(), pairs);
}

// Pairs and Result stay in members because Execute and the camera calculation use them later.
// Parameters are listed only for a status below 1; otherwise the lists stay as
// ButtonCalculateClick left them, cleared.
int TImageTransForm::ComputePlaneTransformation()
{
    CollectPointPairs(Pairs);
    Result = ::ComputePlaneTransformation(std::uint8_t(ComboBox1->currentIndex()), SpinEdit1->value(), Pairs);
    Label8->setText(QString::number(Result.Sigma, 'f', 10));
    Label10->setText(QString::number(Result.Status));
    if (Result.Status < 1)
        ShowParameters();
    return Result.Status;
}

// Clearing first means a failed calculation leaves no parameters from an earlier run on screen.
void TImageTransForm::ButtonCalculateClick()
{
    ListView1->clear();
    ListView3->clear();
    if (CurrentImage)
        ComputePlaneTransformation();
}

// The same method and degree give two row sets: flag false fills ListView1 and flag true fills
// ListView3.
void TImageTransForm::ShowParameters()
{
    const auto type = std::uint8_t(ComboBox1->currentIndex());
    ListView1->clear();
    ListView3->clear();
    for (const auto& [name, value] : PlaneParameterRows(type, SpinEdit1->value(), Result, false))
        ListView1->addTopLevelItem(new QTreeWidgetItem({name, value}));
    for (const auto& [name, value] : PlaneParameterRows(type, SpinEdit1->value(), Result, true))
        ListView3->addTopLevelItem(new QTreeWidgetItem({name, value}));
    ListView3->setVisible(type == ptPolynomial);
}

// Shows the image's stored exterior orientation and Ck.
void TImageTransForm::ShowOrientation()
{
    if (CurrentImage)
        ShowOrientation(CurrentImage->Orientation.Exterior, CurrentImage->Orientation.Interior.Ck);
}

// A pixel size that is not positive counts as 1.0, so c/px never divides by zero. For example, c =
// 12 with Px = 0.006 shows 2000.
void TImageTransForm::ShowOrientation(const ExteriorOrientation& shown, double c)
{
    if (!CurrentImage)
        return;
    const double px = CurrentImage->Orientation.Interior.Px > 0.0 ? CurrentImage->Orientation.Interior.Px : 1.0;
    Edit1->setText(PixelUnits ? QString::number(c / px, 'f', LayoutSettings.DecimalsImage)
                              : FormatValueUnit(c, LengthFamily, LayoutSettings.MetricUnitsImage, 0,
                                                LayoutSettings.DecimalsImage, true));
    // Object lengths and angles are shown with two decimals more than the layout setting.
    const int objectDecimals = LayoutSettings.DecimalsObject + 2;
    const int angleDecimals = LayoutSettings.DecimalsAngle + 2;
    const int unit = LayoutSettings.MetricUnitsObject;
    Edit13->setText(FormatValueUnit(shown.X0, LengthFamily, unit, 0, objectDecimals, true));
    Edit14->setText(FormatValueUnit(shown.Y0, LengthFamily, unit, 0, objectDecimals, true));
    Edit15->setText(FormatValueUnit(shown.Z0, LengthFamily, unit, 0, objectDecimals, true));
    Edit16->setText(FormatValueUnit(shown.Omega, AngleFamily, LayoutSettings.AngleUnits, 0, angleDecimals, true));
    Edit17->setText(FormatValueUnit(shown.Phi, AngleFamily, LayoutSettings.AngleUnits, 0, angleDecimals, true));
    Edit18->setText(FormatValueUnit(shown.Kappa, AngleFamily, LayoutSettings.AngleUnits, 0, angleDecimals, true));
    // Only the working orientation's own angles, left as shown, keep its calculated matrix.
    const bool working = shown.Omega == Working.Omega && shown.Phi == Working.Phi && shown.Kappa == Working.Kappa;
    // Otherwise the texts are cleared, and BitBtn6 then compares the edits against blank texts.
    shownAngles_ = working ? std::array<QString, 3>{Edit16->text(), Edit17->text(), Edit18->text()}
                           : std::array<QString, 3>{};
}

// Action 0 assigns the parameters, action 2 opens the exterior-orientation box, and any other
// action returns without change.
void TImageTransForm::BitBtn7Click()
{
    const int action = ComboBox5->currentIndex();
    GroupBox5->setVisible(action == 2);
    if (action == 2) {
        // The image's own orientation is the one worked on: a working orientation left from another
        // image or an earlier run gave Assign a rotation that was not the one shown.
        Working = CurrentImage ? CurrentImage->Orientation.Exterior : ExteriorOrientation{};
        ShowOrientation();
        return;
    }
    if (action != 0 || !CurrentImage)
        return;
    // ShowWhetherKept reports through the host when the answer is not Yes.
    const bool assign =
        ShowMessageBox(QStringLiteral("Assign transformation parameters to current image?"), MessageKind::Confirmation,
                       ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                       ReturnAnswer(QuestionYes::KeepsRequestedWork))
        == mrYes;
    ShowWhetherKept(host_, assign, kPlaneTransNotAssigned);
    if (!assign)
        return;
    ImageParameterSet& set = CurrentImage->Orientation;
    // The coefficient arrays are copied from index 0 into zeroed sets, so slots beyond the result
    // stay 0.
    if (ComboBox1->currentIndex() == ptPolynomial) {
        TransParameterSet x{}, y{};
        std::copy(Result.A.begin(), Result.A.end(), x.begin());
        std::copy(Result.YCoefficients.begin(), Result.YCoefficients.end(), y.begin());
        set.PolynomialParX = x;
        set.PolynomialParY = y;
    } else {
        // The projective parameters replace the image's exterior set, which is then also copied to
        // SavedExterior.
        set.Exterior.ProjectivePar = Result.A;
        // Mends an XZ or YZ block read as one of the XY plane: the image keeps the plane its block maps.
        set.Exterior.ReferencePlane = std::uint8_t(Pairs.PlaneCode - 1);
        set.SavedExterior = set.Exterior;
    }
    // The project is marked modified only after an assignment.
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// The principal distance typed in Edit1: a length in the default unit, or shown in pixels a number
// of pixels.
bool TImageTransForm::readPrincipalDistance(int defaultUnit, double& c)
{
    // Outside pixel display, or without an image, c is read as a length with defaultUnit as the
    // unit.
    if (!PixelUnits || !CurrentImage)
        return ReadLengthFromEdit(Edit1, c, defaultUnit, 0, 0);
    // Shown in pixels, c is read in pixels: taken as a length it was the pixel size times too large.
    if (!ValidateFloatEdit(Edit1, c, 0, 0))
        return false;
    // With the same fallback as the display: 2000 typed with Px = 0.006 gives c = 12.
    c *= CurrentImage->Orientation.Interior.Px > 0.0 ? CurrentImage->Orientation.Interior.Px : 1.0;
    return true;
}

// Derives a camera from the last Result and Pairs, so Calculate must have run first. A positive
// status is reported and leaves Working unchanged. On success Working is shown with this c, and
// its angles are recorded as the shown ones.
void TImageTransForm::BitBtn5Click()
{
    double c = 0.0;
    // Mends c read in the object unit though it is shown in the image unit: "-8" beside "-8.000 mm" was -8 m.
    if (!readPrincipalDistance(LayoutSettings.MetricUnitsImage, c))
        return;
    ExteriorOrientation camera;
    const int status = CameraFromPlaneProjective(Result, Pairs, c, CheckBox2->isChecked(), camera);
    if (status > 0) {
        ShowMessageBox(QStringLiteral("Calculation error\r") + QString::number(status), MessageKind::Error,
                       ButtonSet({MessageButton::OK, MessageButton::Help}), status);
        return;
    }
    Working = camera;
    ShowOrientation(Working, c);
}

// Reads the six edits in the object and angle units and stops at the first one that fails, or when
// there is no image or c cannot be read.
void TImageTransForm::BitBtn6Click()
{
    double X0 = 0, Y0 = 0, Z0 = 0, omega = 0, phi = 0, kappa = 0, c = 0;
    const int unit = LayoutSettings.MetricUnitsObject;
    if (!ReadLengthFromEdit(Edit13, X0, unit, 0, 0) || !ReadLengthFromEdit(Edit14, Y0, unit, 0, 0)
        || !ReadLengthFromEdit(Edit15, Z0, unit, 0, 0)
        || !ReadAngleFromEdit(Edit16, omega, LayoutSettings.AngleUnits, 0, 0)
        || !ReadAngleFromEdit(Edit17, phi, LayoutSettings.AngleUnits, 0, 0)
        || !ReadAngleFromEdit(Edit18, kappa, LayoutSettings.AngleUnits, 0, 0)
        || !CurrentImage || !readPrincipalDistance(LayoutSettings.MetricUnitsImage, c))
        return;
    const bool assign =
        ShowMessageBox(QStringLiteral("Assign transformation parameters to current image?"), MessageKind::Confirmation,
                       ButtonSet({MessageButton::Yes, MessageButton::No}),
                       ReturnAnswer(QuestionYes::KeepsRequestedWork))
        == mrYes;
    ShowWhetherKept(host_, assign, kPlaneTransNotAssigned);
    if (!assign)
        return;
    // True when any angle text differs from what ShowOrientation recorded; AssignPlaneOrientation
    // gets it together with Working and the typed values.
    const bool edited = Edit16->text() != shownAngles_[0] || Edit17->text() != shownAngles_[1]
        || Edit18->text() != shownAngles_[2];
    AssignPlaneOrientation(CurrentImage->Orientation, Working, X0, Y0, Z0, omega, phi, kappa, c, edited);
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// Without an image, the box toggles but PixelUnits and the shown c stay as they were.
void TImageTransForm::CheckBox3Click()
{
    if (!CurrentImage)
        return;
    PixelUnits = CheckBox3->isChecked();
    PlanePrincipalDistanceShown(CurrentImage->Orientation.Interior, PixelUnits);
    ShowOrientation();
}

// The dialog is created by name through the registered factory; the parent passed in owns it.
void RegisterImageTransForm()
{
    RegisterDialog(QStringLiteral("TImageTransForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TImageTransForm(host, parent);
    });
}
