/*
 * Builds and runs the image properties frame. The constructor lays out a title row, an image
 * combo, a splitter over the bitmap, orientation and point-list boxes, and the histogram and
 * residual colour-bar boxes below them; InitFrame adds the interior coefficient and
 * rotation-matrix rows once. PrepareFrame, RefreshView, the combo and the properties button all go
 * through ShowImageInfo, which refills the combo, labels and point model and computes a histogram
 * when needed. The two paint boxes are drawn from eventFilter and always read CurrentImage.
 * lookupCurves_ is set by DrawLookupCurves and cleared by every DrawHistogram, and it decides
 * whether the contrast look-up tables are drawn over the histogram.
 */
#include "ImageInfoFrame.h"

#include "CameraRecord.h"
#include "ChildForm.h"
#include "ContrastFrame.h"
#include "ContrastTables.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "InfoFrameRules.h"
#include "MainServices.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TableDiagForm.h"
#include "UiHelpers.h"
#include "Units.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The image's points as the frame lists them: number, x', y' in list order, formatted when shown.
class TImagePointListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The reset brackets make attached views drop their old rows. A null image or one without
    // ImagePoints leaves the table empty, and the rows stay as taken here until the next Fill.
    void Fill(const TImageRecord* image)
    {
        beginResetModel();
        points_.clear();
        if (image && image->ImagePoints)
            points_ = image->ImagePoints->Points;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat table: only the invisible root has rows.
        return parent.isValid() ? 0 : int(points_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        // The row is within points_ because rowCount bounds it.
        const ImagePointRecord& p = points_[size_t(index.row())];
        if (index.column() == 0)
            return QString::number(p.PointNumber);
        // Columns 1 and 2 are x' and y' with the image decimals, read at display time, so a
        // changed setting shows on the next repaint without a refill.
        return FloatToText(0, LayoutSettings.DecimalsImage, index.column() == 1 ? p.X : p.Y).trimmed();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the three horizontal captions are supplied; every other header request goes to the
        // base class.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
            return QStringList({QStringLiteral("Nr."), QStringLiteral("x'"), QStringLiteral("y'")})[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    XYcoordinates points_;
};

namespace {

// Only a window that is a TChildForm1 counts; a null image or any other window type gives nullptr,
// which callers treat as having no measuring window.
TChildForm1* infoWindowOf(const TImageRecord* image)
{
    return image ? dynamic_cast<TChildForm1*>(image->Window) : nullptr;
}

// Each value starts as "0" and can be selected with the mouse so it can be copied.
QLabel* valueLabel(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("0"), parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 102, 204));  // the hot-light colour
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The name goes in column 0 and the value in column 1 of the row. The value label is returned so
// the caller can keep it and set its text later.
QLabel* addPair(QGridLayout* grid, int row, const QString& name, QWidget* parent)
{
    grid->addWidget(new QLabel(name, parent), row, 0);
    QLabel* value = valueLabel(parent);
    grid->addWidget(value, row, 1);
    return value;
}

}  // namespace

TFrameImageInfo::TFrameImageInfo(TMainServices& host, QWidget* parent) : TFrame(host, parent)
{
    setWindowTitle(QStringLiteral("Image properties"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The title row's panel, help and close buttons are kept for InitFrame and the close handler.
    const TTitleRow title = AddTitleRow(*outer, QStringLiteral("Fenster_Bildeigenschaften"));
    Panel2 = title.Panel;
    spFrameHelp = title.Help;
    spCloseFrame = title.Close;

    // With widgetResizable the content follows the viewport width and scrolls when the frame is
    // shorter than the boxes.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* top = new QHBoxLayout;
    ComboBox1 = new QComboBox(content);
    Button1 = new QPushButton(QStringLiteral("..."), content);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As narrow as its "...": the room goes to the image list.
    Button1->setMaximumWidth(Button1->fontMetrics().horizontalAdvance(Button1->text()) + 24);
    top->addWidget(ComboBox1, 1);
    top->addWidget(Button1);
    layout->addLayout(top);

    // The four top boxes share their height by three splitters.
    TopSplitter = new QSplitter(Qt::Vertical, content);
    TopSplitter->setChildrenCollapsible(false);
    layout->addWidget(TopSplitter, 1);

    auto* bitmap = new QGroupBox(QStringLiteral("Bitmap"), content);
    auto* bitmapGrid = new QGridLayout(bitmap);
    LabelFile = addPair(bitmapGrid, 0, QStringLiteral("File"), bitmap);
    LabelColumns = addPair(bitmapGrid, 1, QStringLiteral("Columns"), bitmap);
    LabelRows = addPair(bitmapGrid, 2, QStringLiteral("Rows"), bitmap);
    LabelColor = addPair(bitmapGrid, 3, QStringLiteral("Color"), bitmap);
    AddGroupBoxCorner(bitmap)->setToolTip(QStringLiteral("klein"));
    TopSplitter->addWidget(bitmap);

    // Only Camera and c (rows 0 and 1) are created here; InitFrame adds x'o..C2 at rows 2 to 10 of
    // this grid.
    interiorBox_ = new QGroupBox(QStringLiteral("Interior orientation"), content);
    auto* interiorGrid = new QGridLayout(interiorBox_);
    LabelCamera = addPair(interiorGrid, 0, QStringLiteral("Camera"), interiorBox_);
    LabelC = addPair(interiorGrid, 1, QStringLiteral("c"), interiorBox_);
    AddGroupBoxCorner(interiorBox_)->setToolTip(QStringLiteral("klein"));
    TopSplitter->addWidget(interiorBox_);

    // Rows 0 to 5 hold Xo, Yo, Zo and the Greek omega, phi and kappa; InitFrame puts r11..r33 at
    // rows 6 to 14 of this grid.
    exteriorBox_ = new QGroupBox(QStringLiteral("Exterior orientation"), content);
    auto* exteriorGrid = new QGridLayout(exteriorBox_);
    const QString names[6] = {QStringLiteral("Xo"), QStringLiteral("Yo"), QStringLiteral("Zo"),
                              QString(QChar(0x03C9)), QString(QChar(0x03C6)), QString(QChar(0x03BA))};
    for (int i = 0; i < 6; ++i)
        ExteriorValues[size_t(i)] = addPair(exteriorGrid, i, names[i], exteriorBox_);
    AddGroupBoxCorner(exteriorBox_)->setToolTip(QStringLiteral("klein"));
    TopSplitter->addWidget(exteriorBox_);

    auto* points = new QGroupBox(QStringLiteral("Image coordinates"), content);
    auto* pointsLayout = new QVBoxLayout(points);
    // Rows are selected whole, one at a time, and can't be edited; ListView1Click uses the current
    // row as the index into the image's point list.
    ListView1 = new QTableView(points);
    PointModel = new TImagePointListModel(this);
    ListView1->setModel(PointModel);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->verticalHeader()->hide();
    ListView1->horizontalHeader()->resizeSection(0, 40);
    ListView1->horizontalHeader()->resizeSection(1, 64);
    ListView1->horizontalHeader()->resizeSection(2, 64);
    ListView1->setMinimumHeight(100);
    pointsLayout->addWidget(ListView1);
    AddGroupBoxCorner(points)->setToolTip(QStringLiteral("klein"));
    TopSplitter->addWidget(points);
    // Index 3 is the fourth widget added, the "Image coordinates" box.
    TopSplitter->setStretchFactor(3, 1);  // room to spare goes to the point list

    auto* histogram = new QGroupBox(QStringLiteral("Histogram"), content);
    auto* histogramLayout = new QVBoxLayout(histogram);
    // A plain QWidget with this frame as its event filter, so its paint events are handled by
    // paintHistogram.
    PaintBox1 = new QWidget(histogram);
    PaintBox1->setMinimumHeight(80);
    PaintBox1->installEventFilter(this);
    histogramLayout->addWidget(PaintBox1);
    auto* stats = new QGridLayout;
    const QColor columns[3] = {Qt::red, Qt::darkGreen, Qt::blue};
    // Column c gets its mean in row 0 and its deviation in row 1, both in that column's colour.
    for (int c = 0; c < 3; ++c) {
        MeanLabels[size_t(c)] = new QLabel(QStringLiteral("m="), histogram);
        StdDevLabels[size_t(c)] = new QLabel(QStringLiteral("s="), histogram);
        for (QLabel* label : {MeanLabels[size_t(c)], StdDevLabels[size_t(c)]}) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, columns[c]);
            label->setPalette(palette);
        }
        stats->addWidget(MeanLabels[size_t(c)], 0, c);
        stats->addWidget(StdDevLabels[size_t(c)], 1, c);
    }
    histogramLayout->addLayout(stats);
    AddGroupBoxCorner(histogram)->setToolTip(QStringLiteral("klein"));
    layout->addWidget(histogram);

    auto* residuals = new QGroupBox(QStringLiteral("Residuals"), content);
    auto* residualsLayout = new QVBoxLayout(residuals);
    PaintBox2 = new QWidget(residuals);
    PaintBox2->setMinimumHeight(16);
    PaintBox2->installEventFilter(this);
    residualsLayout->addWidget(PaintBox2);
    auto* scale = new QHBoxLayout;
    Label26 = new QLabel(residuals);
    // Panel4 takes the stretch between the minimum (Label26) and maximum (Label27) labels, and a
    // click on it cycles the scale mode.
    Panel4 = new QToolButton(residuals);
    Panel4->setCursor(Qt::PointingHandCursor);
    Panel4->setAutoRaise(true);
    Label27 = new QLabel(residuals);
    Label26->setCursor(Qt::BlankCursor);
    Label27->setCursor(Qt::BlankCursor);
    scale->addWidget(Label26);
    scale->addWidget(Panel4, 1);
    scale->addWidget(Label27);
    residualsLayout->addLayout(scale);
    AddGroupBoxCorner(residuals)->setToolTip(QStringLiteral("klein"));
    layout->addWidget(residuals);

    // The bottom Close button and the title's close button run the same handler.
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    outer->addWidget(close);

    // activated fires only for user choices, so the clear, addItem and setCurrentIndex calls in
    // ShowImageInfo don't re-enter ComboBox1Select.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, &TFrameImageInfo::ComboBox1Select);
    connect(Button1, &QPushButton::clicked, this, &TFrameImageInfo::Button1Click);
    // The clicked index is dropped; ListView1Click reads the view's current index itself.
    connect(ListView1, &QAbstractItemView::clicked, this, [this] { ListView1Click(); });
    connect(Panel4, &QToolButton::clicked, this, &TFrameImageInfo::Panel4Click);
    connect(spCloseFrame, &QToolButton::clicked, this, &TFrameImageInfo::spCloseFrameClick);
    connect(close, &QPushButton::clicked, this, &TFrameImageInfo::spCloseFrameClick);
}

// ColorScaleMode goes back to the image scale. The 9 interior and 9 rotation rows are created only
// where the array slot is still null, so calling InitFrame again adds no duplicate rows.
void TFrameImageInfo::InitFrame()
{
    Panel2->setText(QStringLiteral("Image properties"));
    Button1->setToolTip(QStringLiteral("Properties"));
    ColorScaleMode = 0;
    auto* interiorGrid = static_cast<QGridLayout*>(interiorBox_->layout());
    const char* interior[9] = {"x'o", "y'o", "A1", "A2", "A3", "B1", "B2", "C1", "C2"};
    for (int i = 0; i < 9; ++i)
        if (!InteriorValues[size_t(i)])
            InteriorValues[size_t(i)] = addPair(interiorGrid, 2 + i, QString::fromUtf8(interior[i]), interiorBox_);
    auto* exteriorGrid = static_cast<QGridLayout*>(exteriorBox_->layout());
    // k = 5 gives 5/3+1 = 2 and 5%3+1 = 3, so the label "r23" lands in grid row 11.
    for (int k = 0; k < 9; ++k)
        if (!RotationValues[size_t(k)])
            RotationValues[size_t(k)] =
                addPair(exteriorGrid, 6 + k, QStringLiteral("r%1%2").arg(k / 3 + 1).arg(k % 3 + 1), exteriorBox_);
    // The empty texts until a project image is shown.
    ShowImageInfo(nullptr);
}

void TFrameImageInfo::PrepareFrame()
{
    ShowImageInfo(CurrentImage);
}

void TFrameImageInfo::RefreshView()
{
    ShowImageInfo(CurrentImage);
}

// The combo is rebuilt from ProjectImages on every call, so added or removed images show up.
void TFrameImageInfo::ShowImageInfo(TImageRecord* image)
{
    ComboBox1->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ComboBox1->addItem(ProjectImages.Key(i));
    // Emptied first so the no-image path leaves no rows from the previous image.
    PointModel->Fill(nullptr);
    const LayoutParameters& L = LayoutSettings;
    if (!image) {
        // The refilled combo holds its first item; with no image it names none.
        ComboBox1->setCurrentIndex(-1);
        LabelFile->setText(QStringLiteral("No name"));
        LabelColumns->setText(QStringLiteral("0"));
        LabelRows->setText(QStringLiteral("0"));
        LabelColor->clear();
        LabelCamera->setText(QStringLiteral("No camera"));
        LabelC->setText(QStringLiteral("0"));
        for (QLabel* label : ExteriorValues)
            label->setText(QStringLiteral("0"));
        // Null checks, because these arrays are filled only by InitFrame.
        for (auto* set : {&InteriorValues, &RotationValues})
            for (QLabel* label : *set)
                if (label)
                    label->setText(QStringLiteral("0"));
        ShowColorScale();
        return;
    }
    ComboBox1->setCurrentIndex(ProjectImages.IndexOfObject(image));
    LabelCamera->setText(image->Camera ? image->Camera->Camera : QStringLiteral("No camera"));
    const InteriorOrientation& io = image->Orientation.Interior;
    // Image lengths use the image unit and decimals with the unit appended; the principal point
    // (x'o, y'o) uses this, while A1..C2 are plain numbers without a unit.
    auto imageLength = [&](double v) { return FormatValueUnit(v, LengthFamily, L.MetricUnitsImage, 0, L.DecimalsImage, true); };
    LabelC->setText(imageLength(io.Ck));
    const double interior[9] = {io.Xh, io.Yh, io.A1, io.A2, io.A3, io.B1, io.B2, io.C1, io.C2};
    for (int i = 0; i < 9; ++i)
        if (InteriorValues[size_t(i)])
            InteriorValues[size_t(i)]->setText(i < 2 ? imageLength(interior[i]) : FloatToText(14, -1, interior[i]).trimmed());
    const ExteriorOrientation& eo = image->Orientation.Exterior;
    const double exterior[6] = {eo.X0, eo.Y0, eo.Z0, eo.Omega, eo.Phi, eo.Kappa};
    // Indices 0 to 2 are object lengths in object units; 3 to 5 are angles in the angle unit.
    for (int i = 0; i < 6; ++i)
        ExteriorValues[size_t(i)]->setText(
            i < 3 ? FormatValueUnit(exterior[i], LengthFamily, L.MetricUnitsObject, 0, L.DecimalsObject, true)
                  : FormatValueUnit(exterior[i], AngleFamily, L.AngleUnits, 0, L.DecimalsAngle, true));
    for (int k = 0; k < 9; ++k)
        if (RotationValues[size_t(k)])
            RotationValues[size_t(k)]->setText(FloatToText(0, 8, eo.RotationMatrix(k / 3 + 1, k % 3 + 1)).trimmed());

    // A picture counts only if it exists and isn't empty; otherwise the bitmap box shows the empty
    // texts.
    const TmcmImage* picture = image->Picture && !image->Picture->IsEmpty() ? image->Picture.get() : nullptr;
    if (picture) {
        LabelFile->setText(QFileInfo(image->ImageFile).fileName());
        LabelColumns->setText(QString::number(picture->Width()));
        LabelRows->setText(QString::number(picture->Height()));
        LabelColor->setText(PictureKindText(picture->ImageFormat()));
        TChildForm1* window = infoWindowOf(image);
        // While the image's window is in rectangle selection with a valid band, the histogram is
        // recomputed for that band on every call. Otherwise one is computed over the whole picture
        // only when the image has none, and an existing one is reused as it is.
        if (window && window->Mode() == TMeasureMode::SelectRectangle && window->Mouse().BandPixel.isValid())
            ComputeImageHistogram(*image, nullptr, window->Mouse().BandPixel);
        else if (!image->Histogram)
            ComputeImageHistogram(*image, nullptr, QRect(0, 0, picture->Width(), picture->Height()));
        // DrawHistogram and the painters read CurrentImage; every caller in this file passes
        // CurrentImage or nullptr here.
        DrawHistogram();
    } else {
        LabelFile->setText(QStringLiteral("No name"));
        LabelColumns->setText(QStringLiteral("0"));
        LabelRows->setText(QStringLiteral("0"));
        LabelColor->clear();
    }
    PointModel->Fill(image);
    ShowColorScale();
}

// Mode 1 picks the object scale, 2 the deformation scale, and any other value the image scale. The
// end labels show that scale's minimum and maximum in its own unit, and the bar repaints.
void TFrameImageInfo::ShowColorScale()
{
    const ResidualKind kind = ColorScaleMode == 1   ? ResidualKind::Object
                              : ColorScaleMode == 2 ? ResidualKind::Deformation
                                                    : ResidualKind::Image;
    // Each scale with its own limit, unit and decimals: the object's misdraw and mislabel image residuals.
    const TResidualScaleStyle style = ResidualScaleStyle(kind, LayoutSettings);
    Label26->setText(FormatValueUnit(style.MinError, LengthFamily, style.Unit, 0, style.Decimals, true));
    Label27->setText(FormatValueUnit(style.MaxError, LengthFamily, style.Unit, 0, style.Decimals, true));
    Panel4->setText(ColorScaleCaption(ColorScaleMode));
    PaintBox2->update();
}

// The overlay flag is cleared first, so any call drops the look-up curves. Without a picture or
// histogram the labels keep their last texts.
void TFrameImageInfo::DrawHistogram()
{
    lookupCurves_ = false;
    const TImageRecord* image = CurrentImage;
    if (!image || !image->Picture || image->Picture->IsEmpty() || !image->Histogram)
        return;
    const THistogramLabels labels = HistogramLabels(*image->Histogram, image->Picture->ImageFormat());
    for (size_t c = 0; c < 3; ++c) {
        MeanLabels[c]->setText(labels.Mean[c]);
        StdDevLabels[c]->setText(labels.StdDev[c]);
    }
    PaintBox1->update();
    // An open table window follows the histogram.
    if (TTableDiagForm* table = TableDiagWindow(); table && table->isVisible()) {
        const auto format = image->Picture->ImageFormat();
        // The table gets 3 channels for RGB24, 1 for GREY8 and 0 for other formats such as PAL8.
        ShowHistogramTable(*table, *image->Histogram, format == IF_RGB24 ? 3 : format == IF_GREY8 ? 1 : 0);
    }
}

// The order matters: DrawHistogram clears lookupCurves_, so the flag can only be set after it.
// Without a TChildForm1 window nothing changes.
void TFrameImageInfo::DrawLookupCurves()
{
    if (!infoWindowOf(CurrentImage))
        return;
    DrawHistogram();
    lookupCurves_ = true;
    PaintBox1->update();
}

// The box is filled white first, so with no histogram it shows blank. With H = height - 2, a zero
// count lies at y = height - 2, still inside the box.
void TFrameImageInfo::paintHistogram(QWidget* box)
{
    QPainter painter(box);
    painter.fillRect(box->rect(), Qt::white);
    const TImageRecord* image = CurrentImage;
    if (!image || !image->Picture || image->Picture->IsEmpty() || !image->Histogram)
        return;
    const int H = box->height() - 2;
    const int W = box->width();
    const HistogramRecord& h = *image->Histogram;
    const bool grey = HistogramIsGrey(image->Picture->ImageFormat());
    auto curve = [&](const std::array<std::array<int, 2>, 256>& points, const QColor& colour) {
        QPolygon line;
        for (const auto& p : points)
            line << QPoint(p[0], p[1]);
        painter.setPen(colour);
        painter.drawPolyline(line);
    };
    if (grey) {
        curve(HistogramCurve(h[0], h[0].HistPeak, W, H), QColor(128, 128, 128));
    } else {
        // Colour channels share the highest peak, so they compare on one scale: with peaks 500,
        // 1000 and 250 all are scaled to 1000, and only green reaches the top.
        const int peak = std::max({h[0].HistPeak, h[1].HistPeak, h[2].HistPeak});
        const QColor colours[3] = {Qt::red, QColor(0, 128, 0), Qt::blue};
        for (size_t c = 0; c < 3; ++c)
            curve(HistogramCurve(h[c], peak, W, H), colours[c]);
    }
    // The tables are drawn only after DrawLookupCurves and only when the image's window uses the
    // contrast tables.
    if (!lookupCurves_ || !WindowUsesContrastTables(infoWindowOf(image)))
        return;
    const TLookupTables& t = ContrastLookupTables();
    auto table = [&](const LookupTable& lut, const QColor& colour) {
        QPolygon line;
        for (int i = 0; i < 256; ++i)
            line << QPoint(int(std::lround(i * W / 255.0)), H - int(std::lround(lut[size_t(i)] * H / 255.0)));
        painter.setPen(colour);
        painter.drawPolyline(line);
    };
    if (grey) {
        // A grey picture shows only the R table.
        table(t.R, QColor(192, 192, 192));
    } else {
        table(t.R, QColor(255, 198, 198));
        table(t.G, QColor(198, 255, 198));
        table(t.B, QColor(198, 198, 255));
    }
}

void TFrameImageInfo::paintColorBar(QWidget* box)
{
    // The bar is indexed by its own width: every column has a palette entry in 0..255.
    const qreal ratio = box->devicePixelRatioF();
    // The image is sized in device pixels, at least 1 by 1, so an empty box still yields a valid
    // image. setDevicePixelRatio makes drawImage scale it back to the box's logical size.
    QImage ramp(QSize(std::max(1, int(box->width() * ratio)), std::max(1, int(box->height() * ratio))),
                QImage::Format_RGB32);
    const ResidualKind kind = ColorScaleMode == 1   ? ResidualKind::Object
                              : ColorScaleMode == 2 ? ResidualKind::Deformation
                                                    : ResidualKind::Image;
    DrawColorScale(&ramp, nullptr, ResidualScaleStyle(kind, LayoutSettings), QColor());
    ramp.setDevicePixelRatio(ratio);
    QPainter painter(box);
    painter.drawImage(0, 0, ramp);
}

// Paint events of the two boxes are consumed after drawing them here. A mouse release on either
// box redraws the histogram, which also drops the look-up overlay. Every event then goes to
// TFrame.
bool TFrameImageInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        if (watched == PaintBox1) {
            paintHistogram(PaintBox1);
            return true;
        }
        if (watched == PaintBox2) {
            paintColorBar(PaintBox2);
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && (watched == PaintBox1 || watched == PaintBox2))
        DrawHistogram();
    return TFrame::eventFilter(watched, event);
}

void TFrameImageInfo::ComboBox1Select(int index)
{
    // An invalid index such as -1 is ignored.
    if (!ProjectImages.IsValidIndex(index))
        return;
    // CurrentImage is set before ShowImageInfo because DrawHistogram and the painters read it, and
    // the host is told afterwards.
    CurrentImage = ProjectImages.Object(index);
    ShowImageInfo(CurrentImage);
    Host().SelectCurrentImage();
}

void TFrameImageInfo::Button1Click()
{
    // Runs the main menu item by its name, then shows CurrentImage again.
    Host().RunMenuItem(QStringLiteral("BildEigenschaften1"));
    ShowImageInfo(CurrentImage);
}

void TFrameImageInfo::ListView1Click()
{
    TImageRecord* image = CurrentImage;
    TChildForm1* window = infoWindowOf(image);
    const QModelIndex current = ListView1->currentIndex();
    // Needs a TChildForm1 window, at least one point and a current row. The row is used as a
    // position in the image's point list, which matches the model as long as that list hasn't
    // changed since the last Fill.
    if (!window || !image->ImagePoints || image->ImagePoints->Points.empty() || !current.isValid())
        return;
    window->CenterOnImagePoint(current.row());
}

void TFrameImageInfo::Panel4Click()
{
    // Cycles the scale 0, 1, 2 and back to 0.
    ColorScaleMode = NextColorScaleMode(ColorScaleMode);
    ShowColorScale();
}

void TFrameImageInfo::spCloseFrameClick()
{
    // Hides the frame, then has the host reset the image windows, update the image tree, refresh
    // the views and end the menu command, in that order.
    Host().ShowFrame(this, false);
    Host().ResetImageWindows(-1);
    Host().UpdateImageTree();
    Host().RefreshViews();
    Host().EndMenuCommand();
}
