/*
 * Runs the docked image-scale frame. Its edits hold the pixel, image and object distances, the
 * scale number, the GSD, and the principal and imaging distances, all read from and written back
 * to the one TImageScaleState. The calculation buttons and the Enter key read the relevant edits
 * and pass them, with the current image's pixel size, to a function in the rules code; on success
 * they call Recompute, which redisplays every edit from State. Distances also arrive from image
 * windows through TakeDistance or from two picked points, and each of those paths ends in
 * CalculateScaleClick. The table collects scale and GSD pairs, and ShowTable redraws its rows,
 * means and deviations from State.Table.
 */
#include "TFrameImageScale.h"

#include "Bodies.h"
#include "FrameParts.h"
#include "Geometry.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "MeasureFrameParts.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StringUnit.h"
#include "Units.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Lower and upper bounds handed to ReadFloatFromEdit for the image, object and principal distance
// edits; when a read fails, the calculation it guards is skipped.
constexpr double kScaleMinLength = 0.00001;
constexpr double kScaleMaxLength = 1e30;

// The constructor sets this, and the destructor clears it only if it still points at that frame,
// so destroying an older frame never wipes out a newer one.
TFrameImageScale* scaleFrameInstance = nullptr;

bool scaleHasImage()
{
    return CurrentImage != nullptr;
}

// Returns 0 when no image is current; the rules functions always receive it together with
// scaleHasImage(), so they can tell the two cases apart.
double scalePixelSize()
{
    return CurrentImage ? CurrentImage->Orientation.Interior.Px : 0.0;
}

// Image-side lengths (s', c) use the image unit and decimals; object-side lengths (S, GSD, h) go
// through scaleObjectLength with the object settings.
QString scaleImageLength(double v)
{
    return FormatValueUnit(v, LengthFamily, LayoutSettings.MetricUnitsImage, 0, LayoutSettings.DecimalsImage, true);
}

QString scaleObjectLength(double v)
{
    return FormatValueUnit(v, LengthFamily, LayoutSettings.MetricUnitsObject, 0, LayoutSettings.DecimalsObject, true);
}
}  // namespace

// Null when no frame exists or when it is hidden, so distances are handed only to a frame that is
// shown.
TFrameImageScale* VisibleImageScaleFrame()
{
    return scaleFrameInstance && scaleFrameInstance->isVisible() ? scaleFrameInstance : nullptr;
}

// Builds three groups from top to bottom: the distances with the scale buttons, the result table
// with its means, and the imaging distance. Titles, tooltips and the table headings are set later
// by InitFrame.
TFrameImageScale::TFrameImageScale(QWidget* parent) : QWidget(parent)
{
    scaleFrameInstance = this;
    auto* layout = new QVBoxLayout(this);
    Panel2 = new QLabel;
    spFrameHelp = NewFrameToolButton(QStringLiteral("?"));
    spCloseFrame = NewFrameToolButton(QStringLiteral("x"));
    MarkFrameClose(spCloseFrame);
    AddFrameTitle(layout, Panel2, {spFrameHelp, spCloseFrame});

    const auto tool = [](const QString& text) { return NewFrameToolButton(text); };
    // Read-only blue edits are outputs that only Recompute or ShowTable write: m, GSD and the two
    // means.
    auto readOnly = [](QLineEdit* e) {
        e->setReadOnly(true);
        e->setStyleSheet(QStringLiteral("color: blue"));
        return e;
    };

    GroupBox5 = new QGroupBox;
    auto* distances = new QGridLayout(GroupBox5);
    Edit1 = new QLineEdit;
    Edit2 = new QLineEdit;
    Edit3 = new QLineEdit;
    Edit4 = readOnly(new QLineEdit);
    Edit5 = readOnly(new QLineEdit);
    SpeedButton2 = tool(QStringLiteral("="));
    SpeedButton1 = tool(QStringLiteral("..."));
    SpeedButton3 = tool(QStringLiteral("..."));
    // Labels and edits pair up by index into grid rows 0 to 4. The three tool buttons sit beside
    // s, s' and S in rows 0 to 2, and the scale buttons go in row 5.
    const char* labels[] = {"s =", "s' =", "S =", "m =", "GSD="};
    QLineEdit* edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5};
    for (int i = 0; i < 5; ++i) {
        distances->addWidget(new QLabel(QString::fromUtf8(labels[i])), i, 0);
        distances->addWidget(edits[i], i, 1);
    }
    distances->addWidget(SpeedButton2, 0, 2);
    distances->addWidget(SpeedButton1, 1, 2);
    distances->addWidget(SpeedButton3, 2, 2);
    BitBtn1 = new QPushButton(QStringLiteral("m"));
    SpeedButton4 = tool(QStringLiteral("+"));
    SpeedButton6 = tool(QStringLiteral("-"));
    auto* scaleButtons = new QHBoxLayout;
    scaleButtons->addWidget(BitBtn1);
    scaleButtons->addWidget(SpeedButton4);
    scaleButtons->addWidget(SpeedButton6);
    scaleButtons->addStretch(1);
    distances->addLayout(scaleButtons, 5, 0, 1, 3);
    layout->addWidget(GroupBox5);

    GroupBox1 = new QGroupBox;
    auto* means = new QGridLayout(GroupBox1);
    // Row 0 holds the headings set in InitFrame; ShowTable writes one row for each table entry
    // below it.
    StringGrid1 = new QTableWidget(2, 2);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SpeedButton5 = tool(QStringLiteral("Clear"));
    Edit6 = readOnly(new QLineEdit);
    Edit7 = readOnly(new QLineEdit);
    Label3 = new QLabel;
    Label5 = new QLabel;
    means->addWidget(StringGrid1, 0, 0, 1, 2);
    means->addWidget(SpeedButton5, 0, 2);
    means->addWidget(Edit6, 1, 0);
    means->addWidget(Edit7, 1, 1);
    means->addWidget(Label3, 2, 0);
    means->addWidget(Label5, 2, 1);
    layout->addWidget(GroupBox1, 1);

    GroupBox2 = new QGroupBox;
    auto* imaging = new QGridLayout(GroupBox2);
    Edit8 = new QLineEdit;
    Edit9 = new QLineEdit;
    BitBtn2 = new QPushButton(QStringLiteral("h"));
    LabelPrincipalDistance = new QLabel(QStringLiteral("c ="));
    imaging->addWidget(LabelPrincipalDistance, 0, 0);
    imaging->addWidget(Edit8, 0, 1);
    imaging->addWidget(BitBtn2, 0, 2);
    imaging->addWidget(new QLabel(QStringLiteral("h =")), 1, 0);
    imaging->addWidget(Edit9, 1, 1);
    layout->addWidget(GroupBox2);

    Panel1 = new QPushButton;
    layout->addWidget(Panel1);

    // Enter runs the calculation of the group being edited.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit8})
        e->installEventFilter(this);
    // On the grid, the filter serves the resize refit; focusing the grid also makes BitBtn1 the
    // default button again.
    StringGrid1->installEventFilter(this);
    // Enter in any of the five distance edits recalculates the scale, including the read-only m
    // and GSD edits.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5})
        connect(e, &QLineEdit::returnPressed, this, &TFrameImageScale::CalculateScaleClick);
    connect(Edit8, &QLineEdit::returnPressed, this, &TFrameImageScale::CalculateImagingDistanceClick);

    connect(SpeedButton2, &QToolButton::clicked, this, &TFrameImageScale::CalculateMetricDistanceClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrameImageScale::CalculateScaleClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrameImageScale::CalculateImagingDistanceClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrameImageScale::PickImagePointsClick);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrameImageScale::PickObjectPointsClick);
    connect(SpeedButton4, &QToolButton::clicked, this, &TFrameImageScale::AddToTableClick);
    connect(SpeedButton6, &QToolButton::clicked, this, &TFrameImageScale::DeleteLastClick);
    connect(SpeedButton5, &QToolButton::clicked, this, &TFrameImageScale::ClearTableClick);
    // Both the title cross and the bottom button only call Closed, and only if it is set; the
    // frame does not hide itself.
    auto close = [this] {
        if (Closed)
            Closed();
    };
    connect(spCloseFrame, &QToolButton::clicked, this, close);
    connect(Panel1, &QPushButton::clicked, this, close);
}

// Clears the shared pointer only when it still refers to this frame.
TFrameImageScale::~TFrameImageScale()
{
    if (scaleFrameInstance == this)
        scaleFrameInstance = nullptr;
}

// The headings must exist before fitColumns runs; Recompute then fills the edits from State, and
// ShowTable fills the table, so reopening the frame shows the values it had before.
void TFrameImageScale::InitFrame()
{
    Panel2->setText(QStringLiteral("Image scale number"));
    spCloseFrame->setToolTip(QStringLiteral("Close"));
    Panel1->setText(QStringLiteral("Close"));
    spFrameHelp->setToolTip(QStringLiteral("Help"));
    GroupBox5->setTitle(QStringLiteral("Distances"));
    SpeedButton2->setToolTip(QStringLiteral("Calculate metric distance"));
    BitBtn1->setToolTip(QStringLiteral("Calculate scale"));
    SpeedButton4->setToolTip(QStringLiteral("Add to table"));
    SpeedButton6->setToolTip(QStringLiteral("Delete last"));
    GroupBox1->setTitle(QStringLiteral("Mean values"));
    SpeedButton5->setToolTip(QStringLiteral("Clear table"));
    GroupBox2->setTitle(QStringLiteral("Imaging distance"));
    BitBtn2->setToolTip(QStringLiteral("Calculate imaging distance"));
    BitBtn1->setDefault(true);
    StringGrid1->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Scale")));
    StringGrid1->setItem(0, 1, new QTableWidgetItem(QStringLiteral("GSD")));
    fitColumns();
    Recompute();
    ShowTable();
}

void TFrameImageScale::fitColumns()
{
    // For example, a grid 300 wide gives two columns of 130. The max keeps the width at 1 or more
    // while the grid is not yet laid out.
    const int width = std::max(1, StringGrid1->width() / 2 - 20);
    StringGrid1->setColumnWidth(0, width);
    StringGrid1->setColumnWidth(1, width);
}

bool TFrameImageScale::eventFilter(QObject* watched, QEvent* event)
{
    // The columns share the grid's width as the dock gives it, so that "GSD" stays in view.
    if (watched == StringGrid1 && event->type() == QEvent::Resize)
        fitColumns();
    // Focus on Edit8 makes the imaging-distance button the default; focus on any other filtered
    // widget gives the default back to the scale button.
    if (event->type() == QEvent::FocusIn) {
        const bool imaging = watched == Edit8;
        BitBtn1->setDefault(!imaging);
        BitBtn2->setDefault(imaging);
    }
    // The event is never swallowed here, so the widgets still get their resize and focus handling.
    return QWidget::eventFilter(watched, event);
}

void TFrameImageScale::Recompute()
{
    // RecomputeImageScale brings State up to date, given whether an image exists and its pixel
    // size. Every edit is then rewritten from State, so text that was typed but not calculated is
    // overwritten.
    RecomputeImageScale(State, scaleHasImage(), scalePixelSize());
    Edit1->setText(FloatToText(0, 2, State.PixelDistance));
    Edit2->setText(scaleImageLength(State.ImageDistance));
    Edit3->setText(scaleObjectLength(State.ObjectDistance));
    Edit4->setText(ImageScaleText(State, State.Scale));
    // With no GSD in State the edit is emptied instead of showing a number.
    Edit5->setText(State.HasGsd ? scaleObjectLength(State.Gsd) : QString());
    Edit8->setText(scaleImageLength(State.PrincipalDistance));
    Edit9->setText(scaleObjectLength(State.ImagingDistance));
}

void TFrameImageScale::ShowTable()
{
    // ImageScaleTableTexts formats State.Table in the object unit and decimals and also supplies
    // the row count for the grid.
    const TImageScaleTableText t = ImageScaleTableTexts(State, LayoutSettings.MetricUnitsObject, LayoutSettings.DecimalsObject);
    StringGrid1->setRowCount(t.RowCount);
    // Row 1 is blanked first so it stays empty when the table has no entries; otherwise the loop
    // below overwrites it.
    for (int column = 0; column < 2; ++column)
        StringGrid1->setItem(1, column, new QTableWidgetItem);
    // Entry i goes into row i + 1, below the heading row.
    for (size_t i = 0; i < t.Scales.size(); ++i) {
        StringGrid1->setItem(int(i) + 1, 0, new QTableWidgetItem(t.Scales[i]));
        StringGrid1->setItem(int(i) + 1, 1, new QTableWidgetItem(t.Gsds[i]));
    }
    Edit6->setText(t.MeanScale);
    Edit7->setText(t.MeanGsd);
    Label3->setText(t.DeviationScale);
    Label5->setText(t.DeviationGsd);
}

// Only the pixel and image distances are used. TakeImageScaleDistance receives TakeOver, and when
// it returns false nothing is redisplayed or recalculated.
void TFrameImageScale::TakeDistance(int /*mode*/, double pixelDistance, double imageDistance, double /*objectDistance*/)
{
    if (!TakeImageScaleDistance(State, TakeOver, pixelDistance, imageDistance, scaleHasImage(), scalePixelSize()))
        return;
    Recompute();
    // An accepted distance immediately recalculates the scale from the s' and S just shown.
    CalculateScaleClick();
}

void TFrameImageScale::SetPrincipalDistance(double principalDistance)
{
    // Stored as an absolute value, so -50 and 50 give the same c.
    State.PrincipalDistance = std::fabs(principalDistance);
    Recompute();
}

void TFrameImageScale::CalculateMetricDistanceClick()
{
    // The pixel distance is read as a plain number. CalculateMetricDistance also gets the pixel
    // size, and when it fails the edits stay as they were.
    double s = 0.0;
    if (!ReadFloatFromEdit(Edit1, s, NumberFamily, 0, 0.0, 0.0))
        return;
    if (CalculateMetricDistance(State, s, scaleHasImage(), scalePixelSize()))
        Recompute();
}

void TFrameImageScale::CalculateScaleClick()
{
    // Without a current image nothing is calculated.
    if (!scaleHasImage())
        return;
    double imageDistance = 0.0, objectDistance = 0.0;
    // Both edits are read even if the first read fails, and the scale is calculated only when both
    // succeeded.
    const bool image = ReadFloatFromEdit(Edit2, imageDistance, LengthFamily, LayoutSettings.MetricUnitsImage,
                                         kScaleMinLength, kScaleMaxLength);
    const bool object = ReadFloatFromEdit(Edit3, objectDistance, LengthFamily, LayoutSettings.MetricUnitsObject,
                                          kScaleMinLength, kScaleMaxLength);
    if (image && object && CalculateImageScale(State, imageDistance, objectDistance, true, scalePixelSize()))
        Recompute();
}

void TFrameImageScale::CalculateImagingDistanceClick()
{
    double c = 0.0;
    // c comes from Edit8 in the image unit; on success Recompute shows the resulting h in Edit9.
    if (!ReadFloatFromEdit(Edit8, c, LengthFamily, LayoutSettings.MetricUnitsImage, kScaleMinLength, kScaleMaxLength))
        return;
    if (CalculateImagingDistance(State, c, scaleHasImage(), scalePixelSize()))
        Recompute();
}

// Uses the shared list-selection dialog in multi-select mode. Only the first two selected entries
// count; a cancel, fewer than two selections or text that is not a number returns false.
bool TFrameImageScale::pickTwo(const QString& title, const QStringList& numbers, int& first, int& second)
{
    TListSelectForm& chooser = ListSelectForm();
    chooser.setWindowTitle(title);
    chooser.SourceItems = &numbers;
    chooser.SelectedIndex = -1;
    chooser.SetMultiSelect(true);
    const int result = RunModal(chooser);
    // numbers lives only for this call, so the dialog's pointer to it is dropped and single-select
    // is restored before returning.
    chooser.SourceItems = nullptr;
    chooser.SetMultiSelect(false);
    if (result != QDialog::Accepted || chooser.SelectedItems.size() < 2)
        return false;
    bool ok1 = false, ok2 = false;
    first = chooser.SelectedItems[0].toInt(&ok1);
    second = chooser.SelectedItems[1].toInt(&ok2);
    return ok1 && ok2;
}

void TFrameImageScale::PickImagePointsClick()
{
    // Offers every image point number of the current image. The two chosen points are looked up
    // again by number, and their XY distance is passed to TakePickedImageDistance.
    TImageRecord* image = CurrentImage;
    if (!image || !image->ImagePoints)
        return;
    QStringList numbers;
    for (const ImagePointRecord& p : image->ImagePoints->Points)
        numbers << QString::number(p.PointNumber);
    int a = 0, b = 0;
    if (!pickTwo(QStringLiteral("Image points"), numbers, a, b))
        return;
    ImagePointRecord p1, p2;
    // A negative index from FindPointXY ends the pick without changing State.
    if (FindPointXY(*image->ImagePoints, a, p1) < 0 || FindPointXY(*image->ImagePoints, b, p2) < 0)
        return;
    // A pixel size of 0 leaves the values as they were.
    if (!TakePickedImageDistance(State, DistancePointsXY(p1, p2), scalePixelSize()))
        return;
    Recompute();
    CalculateScaleClick();
}

void TFrameImageScale::PickObjectPointsClick()
{
    // The same sequence for the current object's points, but the 3D distance is written straight
    // into State.ObjectDistance with no pixel-size check.
    TBodyRecord* body = CurrentObject;
    if (!body || !body->Points)
        return;
    QStringList numbers;
    for (const ObjectPointRecord& p : body->Points->Points)
        numbers << QString::number(p.PointNumber);
    int a = 0, b = 0;
    if (!pickTwo(QStringLiteral("Object points"), numbers, a, b))
        return;
    ObjectPointRecord p1, p2;
    if (FindPointXYZ(*body->Points, a, p1) < 0 || FindPointXYZ(*body->Points, b, p2) < 0)
        return;
    State.ObjectDistance = DistancePointsXYZ(p1, p2);
    Recompute();
    CalculateScaleClick();
}

void TFrameImageScale::AddToTableClick()
{
    // Appends State.Scale and State.Gsd as they stand; pressing twice adds the same pair twice.
    State.Table.push_back({State.Scale, State.Gsd});
    ShowTable();
}

void TFrameImageScale::DeleteLastClick()
{
    // On an empty table only the redraw happens.
    if (!State.Table.empty())
        State.Table.pop_back();
    ShowTable();
}

void TFrameImageScale::ClearTableClick()
{
    State.Table.clear();
    ShowTable();
}
