/*
 * Edits one image record at a time in a six-tab dialog: file and camera data, interior
 * orientation, exterior orientation and transformations, the image point list, interest points and
 * contours. LoadImage fills state_ from CurrentImage and shows every page. The edit handlers set
 * per-field bits (FormatEdited, InteriorEdited, ExteriorEdited) or DataModified, and ReadPages
 * passes the edit texts through pageInput to ReadImagePages, which takes typed values into state_
 * and may change the record. OK, "<" and ">" store through StoreImage, while a tab switch, the
 * deviations box and the orientation Copy actions only read the pages. The Show methods redraw
 * from state_.Copy and clear the matching edit bits.
 */
#include "ImagePropertiesForm.h"

#include "FrameParts.h"

#include "Bodies.h"
#include "CameraNewForm.h"
#include "CameraRecord.h"
#include "ChildForm.h"
#include "Contour.h"
#include "EditorFileDialogs.h"
#include "FilterPointsForm.h"
#include "Geometry.h"
#include "ImportCommandSteps.h"
#include "ImageCoordTransformForm.h"
#include "ImageCoordinateFile.h"
#include "ImageMetadata.h"
#include "ImagePointEditForm.h"
#include "ImagePointModel.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MatrixGrid.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "OrientationFile.h"
#include "OrientationRules.h"
#include "OrientationUnitForm.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "SelectionForm.h"
#include "Rotations.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "TimeStampForm.h"
#include "Units.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_set>

// 0 none, 1 current image, 2 all images. The radio buttons write this value, LoadImage shows it
// again, and ListView1Click decides with it which windows centre on a clicked point.
int ImageDisplayMode = 0;
// Filled by the point list's Copy with the selected points in reverse order, and appended to the
// current image's list by Paste. It outlives the dialog, so points can move between images.
XYcoordinates ImagePointClipboard;
// Each orientation clipboard has a flag, so Paste does nothing until a Copy has filled it at least
// once.
InteriorOrientation InteriorOrientationClipboard;
bool InteriorOrientationClipboardFilled = false;
ExteriorOrientation ExteriorOrientationClipboard;
bool ExteriorOrientationClipboardFilled = false;

namespace {

// The help topic for every message box here and for the Help button.
const QString HelpKeyword = QStringLiteral("Bilder_Eigenschaften");
const QString TextFilter = QStringLiteral("Text files (*.txt)");
const QString AllFilter = QStringLiteral("All files (*.*)");

// Indexed by the edit number. The order must follow the InteriorEdit enumeration, which
// ShowInteriorParameters also relies on when it fills K0 to C3 in one loop.
const char* InteriorCaptions[InteriorEditCount] = {"c",  "x'o", "y'o", "r0", "K0", "A1", "A2", "A3", "A4",
                                                   "A5", "A6",  "A7",  "B1", "B2", "C1", "C2", "C3", "f"};

// True only for Yes. The yes kind passed to ReturnAnswer describes what Yes does.
bool confirm(const QString& text, QuestionYes yes = QuestionYes::ReplacesOtherData)
{
    return ShowMessageBoxHelp(text, MessageKind::Confirmation,
                              ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                              ReturnAnswer(yes), HelpKeyword) == mrYes;
}

// Only the Base colour of a palette copy changes. markInvalid saves the previous palette first, so
// ReadPages can put it back.
void setEditColor(QLineEdit* edit, const QColor& colour)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, colour);
    edit->setPalette(p);
    edit->setAutoFillBackground(true);
}

// The bare number in the unit it is read back in.
QString lengthText(double v, int unit, int decimals)
{
    return FormatValueUnit(v, LengthFamily, unit, 0, decimals, false);
}

// One width for both the padding in exponentText and the edit size in fitExponentEdit, so every
// exponent text fits its edit.
constexpr int ExponentWidth = 18;

QString exponentText(double v)
{
    // Ten decimals in exponent form, for example -1.2345678901E-05, which is 17 characters and
    // padded to 18.
    return QString::number(v, 'E', 10).rightJustified(ExponentWidth);
}

// Wide enough to show an exponent text whole, also in the narrow distortion section.
void fitExponentEdit(QLineEdit* edit)
{
    // The width of 18 zeros, plus the frame on both sides, plus a 10-pixel margin.
    const int text = edit->fontMetrics().horizontalAdvance(QString(ExponentWidth, QLatin1Char('0')));
    edit->setMinimumWidth(text + 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) + 10);
}

}  // namespace

// The histogram of the image's picture, drawn from the record's histogram.
class THistogramBox : public QWidget {
public:
    // 256 bin columns plus the two frame pixels, so each bin gets one pixel column.
    explicit THistogramBox(QWidget* parent) : QWidget(parent) { setMinimumSize(258, 120); }
    TImageRecord* Image = nullptr;
    bool Auto = true;
    // Draws into an off-screen image of the widget's current size for the Copy action, using the
    // same drawing as the screen.
    QImage Render() const
    {
        QImage picture(size(), QImage::Format_RGB32);
        QPainter painter(&picture);
        draw(painter);
        return picture;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        draw(painter);
    }

private:
    void draw(QPainter& painter) const
    {
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        // Only the frame is drawn until a histogram exists and is valid for a loaded, non-empty
        // picture.
        if (!Image || !Image->Picture || Image->Picture->IsEmpty() || !Image->Histogram || !Image->HistogramValid)
            return;
        const HistogramRecord& h = *Image->Histogram;
        const bool grey = Image->Picture->ImageFormat() == IF_GREY8;  // a palette picture has three channels
        const int channels = grey ? 1 : 3;
        double n = 0;
        // Auto scales to the highest peak among the shown channels, so the tallest curve touches
        // the top. Otherwise channel 0's HistCount is the scale.
        if (Auto)
            for (int c = 0; c < channels; ++c)
                n = std::max(n, double(h[size_t(c)].HistPeak));
        else
            n = h[0].HistCount;
        // A zero scale would divide by zero, so nothing is drawn.
        if (n <= 0)
            return;
        // Two pixels less than the widget, keeping the curves inside the frame.
        const int height = this->height() - 2;
        const QColor colours[3] = {grey ? Qt::gray : Qt::red, Qt::green, Qt::blue};
        for (int c = 0; c < channels; ++c) {
            QPolygon line;
            for (int i = 0; i < 256; ++i)
                line << QPoint(i, height - int(std::lround(height * h[size_t(c)].Counts[i] / n)));
            painter.setPen(colours[c]);
            painter.drawPolyline(line);
        }
        painter.setPen(Qt::black);
        painter.drawLine(0, 0, 0, this->height() - 1);
        painter.drawLine(0, this->height() - 1, width() - 1, this->height() - 1);
    }
};

// Builds the six pages in tab order, so a page's tab index equals its page constant (PageImage,
// PageInterior, PageExterior and the others) used by the switch handler and by StoreImage.
TImagePropertiesForm::TImagePropertiesForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImagePropertiesForm"));
    setWindowTitle(QStringLiteral("Properties"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    layout->addWidget(PageControl1);
    const char* pages[] = {"Image", "Interior orientation", "Transformations", "Image coordinates", "Interest points",
                           "Contours"};
    for (int i = 0; i < 6; ++i) {
        auto* page = new QWidget(PageControl1);
        PageControl1->addTab(page, QString::fromLatin1(pages[i]));
        switch (i) {
        case 0: buildImagePage(page); break;
        case 1: buildInteriorPage(page); break;
        case 2: buildExteriorPage(page); break;
        case 3: buildPointsPage(page); break;
        case 4: buildInterestPage(page); break;
        case 5: buildContoursPage(page); break;
        }
    }
    // The contour page is reached only through the contour measurement, which opens it directly.
    PageControl1->setTabVisible(PageContours, false);

    auto* bottom = new QHBoxLayout;
    SpeedButton6 = new QPushButton(QStringLiteral("<"), this);
    SpeedButton6->setToolTip(QStringLiteral("Previous image"));
    Edit34 = new QLineEdit(this);
    Edit34->setMaximumWidth(80);
    SpeedButton3 = new QPushButton(QStringLiteral(">"), this);
    SpeedButton3->setToolTip(QStringLiteral("Next image"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Close"), this);
    BitBtnHelp = new QPushButton(QStringLiteral("Help"), this);
    bottom->addWidget(SpeedButton6);
    bottom->addWidget(Edit34);
    bottom->addWidget(SpeedButton3);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    bottom->addWidget(BitBtnHelp);
    layout->addLayout(bottom);

    connect(SpeedButton3, &QPushButton::clicked, this, &TImagePropertiesForm::SpeedButton3Click);
    connect(SpeedButton6, &QPushButton::clicked, this, &TImagePropertiesForm::SpeedButton6Click);
    connect(Edit34, &QLineEdit::returnPressed, this, &TImagePropertiesForm::Edit34Return);
    connect(BitBtn1, &QPushButton::clicked, this, &TImagePropertiesForm::okClick);
    // Close returns mrCancel without reading or storing the pages. Changes that the handlers
    // already wrote into the record stay.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(BitBtnHelp, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, HelpKeyword); });
    // Every user tab switch reads all pages first, so invalid input keeps the user on the page
    // they were on.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (loading_)
            return;
        // A failed read returns to the previous tab with signals blocked, so the return does not
        // run this handler again.
        if (!ReadPages(true)) {
            const QSignalBlocker block(PageControl1);
            PageControl1->setCurrentIndex(pageBefore_);
            return;
        }
        // pageBefore_ advances only after a successful read, so it always names a page that can be
        // returned to.
        pageBefore_ = page;
        // The new page is redrawn from the copy, which the read has just brought up to date, and
        // its edit bits are cleared.
        if (page == PageImage)
            ShowImageProperties();
        else if (page == PageInterior)
            ShowInteriorParameters();
        else if (page == PageExterior)
            ShowOrientation(0);
    });
}

TImagePropertiesForm::~TImagePropertiesForm() = default;

// ---- Building ----------------------------------------------------------------------------------

void TImagePropertiesForm::buildImagePage(QWidget* page)
{
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);

    auto* file = new QGroupBox(QStringLiteral("File"), page);
    auto* ff = new QFormLayout(file);
    auto* nameRow = new QHBoxLayout;
    EditFileName = new QLineEdit(file);
    Button7 = new QPushButton(QStringLiteral("Rename"), file);
    nameRow->addWidget(EditFileName);
    nameRow->addWidget(Button7);
    ff->addRow(QStringLiteral("File name"), nameRow);
    LabelFolder = new QLabel(file);
    ff->addRow(QStringLiteral("Folder"), LabelFolder);
    LabelSaved = new QLabel(file);
    ff->addRow(QStringLiteral("Last saved"), LabelSaved);
    auto* stampRow = new QHBoxLayout;
    LabelTimeStamp = new QLabel(file);
    Button9 = new QPushButton(QStringLiteral("..."), file);
    stampRow->addWidget(LabelTimeStamp);
    stampRow->addWidget(Button9);
    ff->addRow(QStringLiteral("Time stamp"), stampRow);
    auto* numberRow = new QHBoxLayout;
    CheckBoxActive = new QCheckBox(QStringLiteral("Image number"), file);
    Edit1 = new QLineEdit(file);
    BitBtn3 = new QPushButton(QStringLiteral("+"), file);
    BitBtn3->setToolTip(QStringLiteral("Next free image number"));
    numberRow->addWidget(CheckBoxActive);
    numberRow->addWidget(Edit1);
    numberRow->addWidget(BitBtn3);
    ff->addRow(numberRow);
    Edit33 = new QLineEdit(file);
    ff->addRow(QStringLiteral("Description"), Edit33);
    LabelSize = new QLabel(file);
    ff->addRow(QStringLiteral("Image size"), LabelSize);
    LabelDepth = new QLabel(file);
    ff->addRow(QStringLiteral("Color depth"), LabelDepth);
    left->addWidget(file);

    auto* camera = new QGroupBox(QStringLiteral("Camera information"), page);
    auto* cf = new QGridLayout(camera);
    const char* names[] = {"Pixel size x", "Pixel size y", "Image format x", "Image format y"};
    for (int i = 0; i < 4; ++i) {
        FormatEdits[size_t(i)] = new QLineEdit(camera);
        cf->addWidget(new QLabel(QString::fromLatin1(names[i]), camera), i, 0);
        cf->addWidget(FormatEdits[size_t(i)], i, 1);
        // Each format edit sets its own bit in FormatEdited, so ReadImagePages reads back only
        // values that were typed and not the rounded display of the others.
        connect(FormatEdits[size_t(i)], &QLineEdit::textEdited, this, [this, i, edit = FormatEdits[size_t(i)]](const QString& t) {
            state_.FormatEdited |= uint8_t(1u << i);
            copyChanged();  // stored by ">" then Close, the typed value was lost at Exit unasked
            if (t.contains(QLatin1Char(',')))
                edit->setText(QString(t).replace(QLatin1Char(','), QLatin1Char('.')));
        });
    }
    LabelXRange = new QLabel(camera);
    LabelYRange = new QLabel(camera);
    cf->addWidget(LabelXRange, 2, 2);
    cf->addWidget(LabelYRange, 3, 2);
    SpeedButton1 = new QPushButton(QStringLiteral("Format"), camera);
    SpeedButton1->setToolTip(QStringLiteral("Calculates image format from pixel size"));
    SpeedButton2 = new QPushButton(QStringLiteral("Pixel size"), camera);
    SpeedButton2->setToolTip(QStringLiteral("Calculates pixel size from image format"));
    cf->addWidget(SpeedButton1, 0, 2);
    cf->addWidget(SpeedButton2, 1, 2);
    LabelSensor = new QLabel(camera);
    cf->addWidget(new QLabel(QStringLiteral("Sensor format"), camera), 4, 0);
    cf->addWidget(LabelSensor, 4, 1);
    left->addWidget(camera);

    auto* right = new QVBoxLayout;
    layout->addLayout(right);
    auto* meta = new QGroupBox(QStringLiteral("Picture"), page);
    auto* mf = new QFormLayout(meta);
    LabelMake = new QLabel(meta);
    LabelModel = new QLabel(meta);
    LabelAcquired = new QLabel(meta);
    LabelExposure = new QLabel(meta);
    LabelAperture = new QLabel(meta);
    LabelFocal = new QLabel(meta);
    LabelIso = new QLabel(meta);
    mf->addRow(QStringLiteral("Camera make"), LabelMake);
    mf->addRow(QStringLiteral("Camera model"), LabelModel);
    mf->addRow(QStringLiteral("Acquisition time"), LabelAcquired);
    mf->addRow(QStringLiteral("Exposure time"), LabelExposure);
    mf->addRow(QStringLiteral("Aperture"), LabelAperture);
    mf->addRow(QStringLiteral("Focal length"), LabelFocal);
    mf->addRow(QStringLiteral("ISO number"), LabelIso);
    right->addWidget(meta);

    auto* histogram = new QGroupBox(QStringLiteral("Histogram"), page);
    auto* hl = new QGridLayout(histogram);
    Button1 = new QPushButton(QStringLiteral("Calculate"), histogram);
    CheckBoxAuto = new QCheckBox(QStringLiteral("Auto"), histogram);
    CheckBoxAuto->setChecked(true);
    hl->addWidget(Button1, 0, 0);
    hl->addWidget(CheckBoxAuto, 0, 1);
    const char* rows[] = {"Min.", "Max.", "Mean", "Sigma"};
    for (int r = 0; r < 4; ++r) {
        hl->addWidget(new QLabel(QString::fromLatin1(rows[r]), histogram), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            auto* label = new QLabel(histogram);
            HistogramLabels[size_t(r * 3 + c)] = label;
            hl->addWidget(label, r + 1, c + 1);
        }
    }
    PaintBox1 = new THistogramBox(histogram);
    PaintBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("Copy"), PaintBox1);
    PaintBox1->addAction(copy);
    connect(copy, &QAction::triggered, this, [this] { QApplication::clipboard()->setImage(PaintBox1->Render()); });
    hl->addWidget(PaintBox1, 5, 0, 1, 4);
    right->addWidget(histogram);

    connect(Button7, &QPushButton::clicked, this, &TImagePropertiesForm::Button7Click);
    connect(Button9, &QPushButton::clicked, this, &TImagePropertiesForm::Button9Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TImagePropertiesForm::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TImagePropertiesForm::SpeedButton2Click);
    connect(Button1, &QPushButton::clicked, this, &TImagePropertiesForm::Button1Click);
    connect(CheckBoxAuto, &QCheckBox::toggled, this, [this](bool on) {
        PaintBox1->Auto = on;
        PaintBox1->update();
    });
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The number edit turns red while its text is not a valid image number. The image's own
        // current number counts as valid, and without a current image the edit is always red.
        const bool valid = CurrentImage && IsImageNumberTextValid(ProjectImages, text, CurrentImage->ImageNumber);
        setEditColor(Edit1, valid ? palette().color(QPalette::Base) : QColor(Qt::red));
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        if (!CurrentImage)
            return;
        // Searches upward from the current image's number. Edit1 is filled only when a free number
        // was found.
        const std::optional<int> next = NextFreeImageNumber(ProjectImages, CurrentImage->ImageNumber);
        if (HaveNextFreeNumber(next))
            Edit1->setText(QString::number(*next));
    });
    // Only the flag is set: the description itself is taken when the pages are read.
    connect(Edit33, &QLineEdit::textEdited, this, [this] { state_.DataModified = true; });
}

void TImagePropertiesForm::buildInteriorPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* camera = new QGroupBox(QStringLiteral("Camera"), page);
    auto* cl = new QHBoxLayout(camera);
    LabelCamera = new QLabel(camera);
    LabelTransformation = new QLabel(camera);
    BitBtn4 = new QPushButton(QStringLiteral("Camera"), camera);
    cl->addWidget(new QLabel(QStringLiteral("Camera name"), camera));
    cl->addWidget(LabelCamera);
    cl->addWidget(new QLabel(QStringLiteral("Transformation"), camera));
    cl->addWidget(LabelTransformation);
    cl->addWidget(BitBtn4);
    layout->addWidget(camera);

    GroupInterior = new QGroupBox(QStringLiteral("Parameters"), page);
    auto* parameters = new QGridLayout(GroupInterior);
    // One section per part of the camera model; each edit under its caption.
    auto section = [this](const QString& title) {
        auto* box = new QGroupBox(title, GroupInterior);
        return std::make_pair(box, new QGridLayout(box));
    };
    // bit: the InteriorEdit typed in, -1 for Sector, which is not read back.
    auto watch = [this](QLineEdit* edit, int bit) {
        connect(edit, &QLineEdit::textEdited, this, [this, edit, bit](const QString& text) {
            // While the deviations are shown the edits are read-only, and any text that reaches
            // them does not count as typed.
            if (CheckBox3->isChecked())
                return;
            // x'o and y'o too: stored by ">" then Close, they were lost at Exit unasked.
            state_.DataModified = true;
            // The bit is the edit's InteriorEdit number, so InteriorEdited uses the same numbering
            // as InteriorEdits.
            if (bit >= 0)
                state_.InteriorEdited |= 1u << bit;
            if (text.contains(QLatin1Char(',')))
                edit->setText(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
        });
    };
    // Places one edit with its caption and registers it in InteriorEdits under its enumeration
    // number.
    auto place = [this, watch](QGridLayout* grid, QWidget* parent, int i, int row, int column) {
        auto* edit = new QLineEdit(parent);
        InteriorEdits[size_t(i)] = edit;
        grid->addWidget(new QLabel(QString::fromLatin1(InteriorCaptions[i]), parent), row, column * 2);
        grid->addWidget(edit, row, column * 2 + 1);
        // Only the coefficient edits from K0 to C3 show exponent texts, so only those are widened.
        if (i >= EditK0 && i <= EditC3)
            fitExponentEdit(edit);
        watch(edit, i);
    };
    auto* principal = new QGridLayout;
    place(principal, GroupInterior, EditCk, 0, 0);
    place(principal, GroupInterior, EditFocal, 0, 1);
    place(principal, GroupInterior, EditXh, 1, 0);
    place(principal, GroupInterior, EditYh, 1, 1);
    parameters->addLayout(principal, 0, 0, 1, 2);
    auto [radial, radialGrid] = section(QStringLiteral("Rad.sym. distortion"));
    // R0 to A7 fill two columns of five rows: A4, the sixth edit, lands in row 0 of column 1.
    for (int i = EditR0; i <= EditA7; ++i)
        place(radialGrid, radial, i, (i - EditR0) % 5, (i - EditR0) / 5);
    parameters->addWidget(radial, 1, 0, 3, 1);
    auto [decentring, decentringGrid] = section(QStringLiteral("Decentring distortion"));
    place(decentringGrid, decentring, EditB1, 0, 0);
    place(decentringGrid, decentring, EditB2, 1, 0);
    parameters->addWidget(decentring, 1, 1);
    auto [affinity, affinityGrid] = section(QStringLiteral("Affinity and shear"));
    for (int i = EditC1; i <= EditC3; ++i)
        place(affinityGrid, affinity, i, i - EditC1, 0);
    parameters->addWidget(affinity, 2, 1);
    auto [panorama, panoramaGrid] = section(QStringLiteral("Panorama camera"));
    EditRadius = new QLineEdit(panorama);
    EditSector = new QLineEdit(panorama);
    EditRadius->setReadOnly(true);
    watch(EditSector, -1);
    panoramaGrid->addWidget(new QLabel(QStringLiteral("Radius"), panorama), 0, 0);
    panoramaGrid->addWidget(EditRadius, 0, 1);
    panoramaGrid->addWidget(new QLabel(QStringLiteral("Sector"), panorama), 0, 2);
    panoramaGrid->addWidget(EditSector, 0, 3);
    parameters->addWidget(panorama, 3, 1);
    {
        // Every parameter edit that turns read-only and green with the deviations: f is handled on
        // its own, Radius is always read-only, and Sector is included.
        const auto& e = InteriorEdits;
        InteriorParameterEdits = {e[EditCk], e[EditXh], e[EditYh], e[EditA1], e[EditA2], e[EditA3],
                                  e[EditR0], e[EditB1], e[EditB2], e[EditC1], e[EditC2], EditSector,
                                  e[EditC3], e[EditA4], e[EditA5], e[EditA6], e[EditA7], e[EditK0]};
    }
    auto [lensMap, lensMapGrid] = section(QStringLiteral("Distortion map (lens map function)"));
    LabelLensMap = new QLabel(lensMap);
    Button5 = new QPushButton(QStringLiteral("..."), lensMap);
    lensMapGrid->addWidget(LabelLensMap, 0, 0);
    lensMapGrid->setColumnStretch(0, 1);
    lensMapGrid->addWidget(Button5, 0, 1);
    parameters->addWidget(lensMap, 4, 0, 1, 2);
    auto* bottom = new QHBoxLayout;
    CheckBox3 = new QCheckBox(QStringLiteral("Standard deviations"), GroupInterior);
    ComboBox4 = new QComboBox(GroupInterior);
    for (const QString& name : CalibrationModelNames)
        ComboBox4->addItem(name);
    BitBtn10 = new QPushButton(QStringLiteral("New"), GroupInterior);
    SpeedButton4 = new QPushButton(QStringLiteral("0"), GroupInterior);
    SpeedButton4->setToolTip(QStringLiteral("Reset"));
    bottom->addWidget(CheckBox3);
    bottom->addWidget(new QLabel(QStringLiteral("Calibration model"), GroupInterior));
    bottom->addWidget(ComboBox4);
    bottom->addStretch();
    bottom->addWidget(BitBtn10);
    bottom->addWidget(SpeedButton4);
    parameters->addLayout(bottom, 5, 0, 1, 2);
    GroupInterior->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("&Copy"), GroupInterior);
    auto* paste = new QAction(QStringLiteral("&Paste"), GroupInterior);
    GroupInterior->addAction(copy);
    GroupInterior->addAction(paste);
    connect(copy, &QAction::triggered, this, &TImagePropertiesForm::CopyInterior);
    connect(paste, &QAction::triggered, this, &TImagePropertiesForm::PasteInterior);
    layout->addWidget(GroupInterior);

    connect(CheckBox3, &QCheckBox::toggled, this, [this](bool deviations) {
        // Typed values are taken before the deviations cover their edits, or OK read the deviations back as them.
        if (deviations && state_.InteriorEdited) {
            // A failed read unchecks the box again with signals blocked, so the typed values stay
            // visible and can be corrected.
            if (!ReadPages(true)) {
                const QSignalBlocker block(CheckBox3);
                CheckBox3->setChecked(false);
                return;
            }
            // The typed values are now in the copy, so nothing is left to read back from the
            // edits.
            state_.InteriorEdited = 0;
        }
        // Runs on every toggle, which switches the edits between values and deviations and resets
        // their read-only state and colour.
        ShowInteriorParameters();
    });
    connect(BitBtn4, &QPushButton::clicked, this, &TImagePropertiesForm::BitBtn4Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TImagePropertiesForm::BitBtn10Click);
    connect(Button5, &QPushButton::clicked, this, &TImagePropertiesForm::Button5Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &TImagePropertiesForm::SpeedButton4Click);
    // A chosen model is stored by ">" too: unmarked, Close then Exit lost it unasked.
    connect(ComboBox4, &QComboBox::activated, this, [this] { copyChanged(); });
}

void TImagePropertiesForm::buildExteriorPage(QWidget* page)
{
    // The parameter grid stands beside the other groups, tall enough for all its rows.
    auto* layout = new QGridLayout(page);
    GroupExterior = new QGroupBox(QStringLiteral("Exterior orientation"), page);
    auto* grid = new QGridLayout(GroupExterior);
    const QString names[] = {QStringLiteral("Xo"), QStringLiteral("Yo"), QStringLiteral("Zo"),
                             QStringLiteral("\u03c9"), QStringLiteral("\u03c6"), QStringLiteral("\u03ba")};
    for (int i = 0; i < 6; ++i) {
        auto* edit = new QLineEdit(GroupExterior);
        ExteriorEdits[size_t(i)] = edit;
        grid->addWidget(new QLabel(names[i], GroupExterior), i, 0);
        grid->addWidget(edit, i, 1);
        // Each exterior edit sets its own bit in ExteriorEdited, so only typed values replace the
        // copy's unrounded values when the pages are read.
        connect(edit, &QLineEdit::textEdited, this, [this, edit, i](const QString& text) {
            state_.ExteriorEdited |= uint8_t(1u << i);
            state_.DataModified = true;
            if (text.contains(QLatin1Char(',')))
                edit->setText(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
        });
    }
    ComboBox3 = new QComboBox(GroupExterior);
    for (const QString& name : RotationOrderNames)
        ComboBox3->addItem(name);
    grid->addWidget(new QLabel(QStringLiteral("Rotation order"), GroupExterior), 6, 0);
    grid->addWidget(ComboBox3, 6, 1);
    StringGrid3 = new QTableWidget(3, 3, GroupExterior);
    StringGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FitGridToCells(StringGrid3, 12);
    grid->addWidget(new QLabel(QStringLiteral("Rotation matrix"), GroupExterior), 0, 2);
    grid->addWidget(StringGrid3, 1, 2, 5, 1);
    auto* buttons = new QHBoxLayout;
    Button2 = new QPushButton(QStringLiteral("Import rotation matrix"), GroupExterior);
    Button8 = new QPushButton(QStringLiteral("Invert"), GroupExterior);
    Button11 = new QPushButton(QStringLiteral("Transform"), GroupExterior);
    BitBtn17 = new QPushButton(QStringLiteral("Import"), GroupExterior);
    SpeedButton5 = new QPushButton(QStringLiteral("0"), GroupExterior);
    SpeedButton5->setToolTip(QStringLiteral("Reset"));
    for (QPushButton* b : {Button2, Button8, Button11, BitBtn17, SpeedButton5})
        buttons->addWidget(b);
    grid->addLayout(buttons, 7, 0, 1, 3);
    GroupExterior->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("&Copy"), GroupExterior);
    auto* paste = new QAction(QStringLiteral("&Paste"), GroupExterior);
    GroupExterior->addAction(copy);
    GroupExterior->addAction(paste);
    connect(copy, &QAction::triggered, this, &TImagePropertiesForm::CopyExterior);
    connect(paste, &QAction::triggered, this, &TImagePropertiesForm::PasteExterior);
    layout->addWidget(GroupExterior, 0, 0);

    auto* system = new QGroupBox(QStringLiteral("Coordinate system"), page);
    auto* sl = new QFormLayout(system);
    ComboBox2 = new QComboBox(system);
    for (const QString& name : CoordSystemNames)
        ComboBox2->addItem(name);
    ComboBox5 = new QComboBox(system);
    ComboBox6 = new QComboBox(system);
    ComboBox6->addItems({QStringLiteral("XY"), QStringLiteral("XZ"), QStringLiteral("YZ"), QStringLiteral("XYZ")});
    sl->addRow(QStringLiteral("Coordinate system"), ComboBox2);
    sl->addRow(QStringLiteral("Object"), ComboBox5);
    sl->addRow(QStringLiteral("Reference plane"), ComboBox6);
    layout->addWidget(system, 1, 0);

    auto* parameters = new QGroupBox(QStringLiteral("Parameters"), page);
    auto* pl = new QGridLayout(parameters);
    ComboBox1 = new QComboBox(parameters);
    ComboBox1->addItems({QStringLiteral("Pixel transformation"), QStringLiteral("Projective transformation"),
                         QStringLiteral("3D projective transformation")});
    StringGrid1 = new QTableWidget(0, 2, parameters);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Room for the longest kind's rows: 11 for the 3D projective transformation.
    FitGridToCells(StringGrid1, 12, TransformGridRowCount(GridProjective3D));
    ComboBox7 = new QComboBox(parameters);
    ComboBox7->addItems(
        {QStringLiteral("Reset"), QStringLiteral("u,v [px] > x',y' [px]"), QStringLiteral("u,v [px] > x',y' [mm]")});
    BitBtn16 = new QPushButton(QStringLiteral("Execute"), parameters);
    pl->addWidget(ComboBox1, 0, 0);
    pl->addWidget(StringGrid1, 1, 0);
    pl->addWidget(ComboBox7, 2, 0);
    pl->addWidget(BitBtn16, 3, 0);
    pl->setRowStretch(4, 1);
    layout->addWidget(parameters, 0, 1, 2, 1);
    layout->setRowStretch(2, 1);

    connect(ComboBox3, &QComboBox::activated, this, &TImagePropertiesForm::ComboBox3Click);
    connect(SpeedButton5, &QPushButton::clicked, this, &TImagePropertiesForm::SpeedButton5Click);
    connect(Button8, &QPushButton::clicked, this, &TImagePropertiesForm::Button8Click);
    connect(Button2, &QPushButton::clicked, this, &TImagePropertiesForm::Button2Click);
    connect(Button11, &QPushButton::clicked, this, &TImagePropertiesForm::Button11Click);
    connect(BitBtn17, &QPushButton::clicked, this, &TImagePropertiesForm::BitBtn17Click);
    connect(BitBtn16, &QPushButton::clicked, this, &TImagePropertiesForm::BitBtn16Click);
    // Switching the transformation kind redraws only the parameter grid, with that kind's row
    // count.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ShowOrientation(2); });
    // A chosen system or plane is stored by ">" too: unmarked, Close then Exit lost it unasked.
    connect(ComboBox2, &QComboBox::activated, this, [this] { copyChanged(); });
    connect(ComboBox6, &QComboBox::activated, this, [this] { copyChanged(); });
}

void TImagePropertiesForm::buildPointsPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    // The model belongs to the dialog and is refilled for every image the dialog shows.
    PointModel = new TImagePointModel(this);
    ListView1 = new QTreeView(page);
    ListView1->setModel(PointModel);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->header()->setSortIndicator(-1, Qt::AscendingOrder);  // list order until a header click
    ListView1->setSortingEnabled(true);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListView1);

    PopupMenu1 = new QMenu(this);
    // A null handler adds the action unconnected. The caller then connects it itself, as the
    // activate, deactivate and display switches below do.
    auto add = [this](const char* text, void (TImagePropertiesForm::*handler)()) {
        QAction* action = PopupMenu1->addAction(QString::fromLatin1(text));
        if (handler)
            connect(action, &QAction::triggered, this, handler);
        return action;
    };
    Neu1 = add("&New", &TImagePropertiesForm::Neu1Click);
    Bearbeiten1 = add("&Edit", &TImagePropertiesForm::Bearbeiten1Click);
    Loeschen1 = add("&Delete", &TImagePropertiesForm::Loeschen1Click);
    Aktivieren1 = add("Activate", nullptr);
    Deaktivieren1 = add("Deactivate", nullptr);
    connect(Aktivieren1, &QAction::triggered, this, [this] { SetSelectedActive(true); });
    connect(Deaktivieren1, &QAction::triggered, this, [this] { SetSelectedActive(false); });
    PopupMenu1->addSeparator();
    Alleauswaehlen1 = add("Select &all", &TImagePropertiesForm::Alleauswaehlen1Click);
    Auswahlwechseln1 = add("&Toggle selection", &TImagePropertiesForm::Auswahlwechseln1Click);
    Punkteauswaehlen1 = add("&Select points", &TImagePropertiesForm::Punkteauswaehlen1Click);
    MehrfachePunktNummern1 = add("Multiple point numbers", &TImagePropertiesForm::MehrfachePunktNummern1Click);
    BildformatPruefen1 = add("&Check image format", &TImagePropertiesForm::BildformatPruefen1Click);
    Sortieren1 = add("&Sort", &TImagePropertiesForm::Sortieren1Click);
    Kopieren1 = add("&Copy", &TImagePropertiesForm::Kopieren1Click);
    Einfuegen1 = add("&Paste", &TImagePropertiesForm::Einfuegen1Click);
    PopupMenu1->addSeparator();
    Verzeichnunganzeigen1 = add("&Show lens distortion", nullptr);
    Verzeichnunganzeigen1->setCheckable(true);
    Pixelkoordinaten1 = add("Pixel coordinates", nullptr);
    Pixelkoordinaten1->setCheckable(true);
    // Ticks are carried into the points before the refill. A refill builds the ticks again from
    // PointOff, which would undo unsaved tick changes.
    const auto refillKeepingTicks = [this] {
        keepPointTicks();
        refillPoints();
    };
    connect(Verzeichnunganzeigen1, &QAction::toggled, this, refillKeepingTicks);
    connect(Pixelkoordinaten1, &QAction::toggled, this, refillKeepingTicks);
    Tabellekopieren1 = add("Copy &table", &TImagePropertiesForm::Tabellekopieren1Click);
    // The request position is in viewport coordinates, so it is mapped from the viewport to screen
    // coordinates.
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at)); });
    connect(ListView1, &QAbstractItemView::doubleClicked, this, [this] { Bearbeiten1Click(); });
    connect(ListView1, &QAbstractItemView::clicked, this, [this] { ListView1Click(); });

    auto* counts = new QHBoxLayout;
    LabelPointCount = new QLabel(page);
    LabelSelectedCount = new QLabel(page);
    counts->addWidget(LabelPointCount);
    counts->addWidget(LabelSelectedCount);
    BitBtn7 = new QPushButton(QStringLiteral("Import"), page);
    BitBtn5 = new QPushButton(QStringLiteral("Transform"), page);
    BitBtn9 = new QPushButton(QStringLiteral("Filter"), page);
    connect(BitBtn9, &QPushButton::clicked, this, &TImagePropertiesForm::BitBtn9Click);
    Button10 = new QPushButton(QStringLiteral("Statistics"), page);
    for (QPushButton* b : {BitBtn7, BitBtn5, BitBtn9, Button10})
        counts->addWidget(b);
    layout->addLayout(counts);

    auto* residuals = new QGroupBox(QStringLiteral("Residuals"), page);
    auto* rl = new QFormLayout(residuals);
    const char* names[] = {"vx' rms =", "vy' rms =", "vx' max =", "vy' max ="};
    for (int i = 0; i < 4; ++i) {
        ResidualLabels[size_t(i)] = new QLabel(residuals);
        rl->addRow(QString::fromLatin1(names[i]), ResidualLabels[size_t(i)]);
    }
    auto* display = new QGroupBox(QStringLiteral("Image display"), page);
    auto* dl = new QVBoxLayout(display);
    const char* modes[] = {"None", "Current image", "All images"};
    for (int i = 0; i < 3; ++i) {
        RadioGroup1[size_t(i)] = new QRadioButton(QString::fromLatin1(modes[i]), display);
        dl->addWidget(RadioGroup1[size_t(i)]);
        // Only the button that turns on writes the mode, so the button turning off cannot
        // overwrite it.
        connect(RadioGroup1[size_t(i)], &QRadioButton::toggled, this, [i](bool on) {
            if (on)
                ImageDisplayMode = i;
        });
    }
    auto* lower = new QHBoxLayout;
    lower->addWidget(residuals);
    lower->addWidget(display);
    layout->addLayout(lower);

    connect(BitBtn7, &QPushButton::clicked, this, &TImagePropertiesForm::BitBtn7Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TImagePropertiesForm::BitBtn5Click);
    connect(Button10, &QPushButton::clicked, this, &TImagePropertiesForm::Button10Click);
}

void TImagePropertiesForm::buildInterestPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* properties = new QGroupBox(QStringLiteral("Properties"), page);
    auto* pl = new QHBoxLayout(properties);
    LabelInterestCount = new QLabel(properties);
    Button3 = new QPushButton(QStringLiteral("Delete"), properties);
    BitBtn6 = new QPushButton(QStringLiteral("Image coordinates"), properties);
    Button4 = new QPushButton(QStringLiteral("Display"), properties);
    pl->addWidget(new QLabel(QStringLiteral("Number of points"), properties));
    pl->addWidget(LabelInterestCount);
    pl->addWidget(Button3);
    pl->addWidget(BitBtn6);
    pl->addWidget(Button4);
    layout->addWidget(properties);
    auto* points = new QGroupBox(QStringLiteral("Interest points"), page);
    auto* il = new QVBoxLayout(points);
    Memo1 = new QPlainTextEdit(points);
    Memo1->setReadOnly(true);
    il->addWidget(Memo1);
    layout->addWidget(points);
    connect(Button3, &QPushButton::clicked, this, &TImagePropertiesForm::Button3Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TImagePropertiesForm::BitBtn6Click);
    connect(Button4, &QPushButton::clicked, this, &TImagePropertiesForm::Button4Click);
}

void TImagePropertiesForm::buildContoursPage(QWidget* page)
{
    auto* layout = new QHBoxLayout(page);
    ListView2 = new QTreeWidget(page);
    ListView2->setRootIsDecorated(false);
    ListView2->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The contour list's actions change meaning in point mode: Edit becomes Back and New is
    // disabled.
    KonturNeu1 = new QAction(QStringLiteral("&New"), ListView2);
    KonturLoeschen1 = new QAction(QStringLiteral("&Delete"), ListView2);
    KonturBearbeiten1 = new QAction(QStringLiteral("&Edit"), ListView2);
    auto* separator = new QAction(ListView2);
    separator->setSeparator(true);
    ListView2->addActions({KonturNeu1, KonturLoeschen1, separator, KonturBearbeiten1});
    layout->addWidget(ListView2);
    auto* properties = new QGroupBox(QStringLiteral("Properties"), page);
    auto* pf = new QFormLayout(properties);
    Edit32 = new QLineEdit(properties);
    ComboBox38 = new QComboBox(properties);
    for (const QString& name : EdgeTypeNames)
        ComboBox38->addItem(name);
    LabelNodes = new QLabel(properties);
    LabelContourPoints = new QLabel(properties);
    // Each spin box keeps its value within its range, so the contour settings stored by Accept
    // cannot leave it.
    auto spin = [properties](int lo, int hi) {
        auto* box = new QSpinBox(properties);
        box->setRange(lo, hi);
        return box;
    };
    EditProfileLength = spin(7, 1000);
    EditStepWidth = spin(1, 1000);
    EditMaxPoints = spin(0, 10000000);
    pf->addRow(QStringLiteral("Name"), Edit32);
    pf->addRow(QStringLiteral("Method"), ComboBox38);
    pf->addRow(QStringLiteral("Number of nodes"), LabelNodes);
    pf->addRow(QStringLiteral("Number of points"), LabelContourPoints);
    pf->addRow(QStringLiteral("Profile length"), EditProfileLength);
    pf->addRow(QStringLiteral("Step width"), EditStepWidth);
    pf->addRow(QStringLiteral("Max. number"), EditMaxPoints);
    Button6 = new QPushButton(QStringLiteral("Accept"), properties);
    SpeedButton8 = new QPushButton(QStringLiteral("Delete nodes"), properties);
    SpeedButton9 = new QPushButton(QStringLiteral("Delete points"), properties);
    pf->addRow(Button6);
    pf->addRow(SpeedButton8, SpeedButton9);
    layout->addWidget(properties);
    connect(KonturNeu1, &QAction::triggered, this, &TImagePropertiesForm::KonturNeu1Click);
    connect(KonturLoeschen1, &QAction::triggered, this, &TImagePropertiesForm::KonturLoeschen1Click);
    connect(KonturBearbeiten1, &QAction::triggered, this, &TImagePropertiesForm::KonturBearbeiten1Click);
    connect(ListView2, &QTreeWidget::itemDoubleClicked, this, [this] { KonturBearbeiten1Click(); });
    connect(ListView2, &QTreeWidget::currentItemChanged, this, [this] { ListView2SelectItem(); });
    connect(Button6, &QPushButton::clicked, this, &TImagePropertiesForm::Button6Click);
    connect(SpeedButton8, &QPushButton::clicked, this, &TImagePropertiesForm::SpeedButton8Click);
    connect(SpeedButton9, &QPushButton::clicked, this, &TImagePropertiesForm::SpeedButton9Click);
}

// ---- Frame -------------------------------------------------------------------------------------

void TImagePropertiesForm::showEvent(QShowEvent* event)
{
    // On a show that IsMinimizeOrRestore reports, the pages are not reloaded, so text in the edits
    // stays.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // Callers name the page by number; without one the page last shown stays.
    if (const QVariant page = property("Tag"); page.isValid()) {
        // The pages are loaded below; reading their stale edits on this switch would refuse it.
        const QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(page.toInt());
        setProperty("Tag", QVariant());
    }
    QDialog::showEvent(event);
    // Recorded after the show, so the first tab switch can return to the page shown now.
    pageBefore_ = PageControl1->currentIndex();
    if (!CurrentImage) {
        // done is queued, so the dialog finishes showing before it closes with mrCancel. No page
        // is loaded.
        QMetaObject::invokeMethod(this, [this] { done(mrCancel); }, Qt::QueuedConnection);
        return;
    }
    // Each regular show loads the current image again, discarding edits left from an earlier
    // showing.
    LoadImage();
}

void TImagePropertiesForm::done(int result)
{
    // The interest point text is dropped on every close, so a later showing starts with an empty
    // memo.
    Memo1->clear();
    QDialog::done(result);
}

void TImagePropertiesForm::markProjectModified()
{
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// The orientation copy changed without a key typed: unmarked, a store by ">" or "<" and then Close
// left the project unmodified and the change was lost without a question.
void TImagePropertiesForm::copyChanged()
{
    state_.DataModified = true;
}

void TImagePropertiesForm::LoadImage()
{
    if (!CurrentImage)
        return;
    // loading_ keeps the tab switch handler from reading pages while they are being filled.
    loading_ = true;
    // state_ gets a fresh copy of the record, and every Show call below draws from that copy.
    LoadImageState(state_, *CurrentImage);
    ShowImageProperties();
    ShowInteriorParameters();
    ShowOrientation(0);
    ShowImagePoints();
    ShowPointSelection();
    ShowInterestPointCount();
    ShowContours();
    // The object box: the project's objects, the image's own selected.
    ComboBox5->clear();
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        ComboBox5->addItem(ProjectObjects.Key(i));
    // An object name the project does not know gives -1, which leaves the box without a choice.
    ComboBox5->setCurrentIndex(ProjectObjects.IndexOf(CurrentImage->ObjectModelName));
    ComboBox2->setCurrentIndex(state_.Copy.Exterior.CoordSystem);
    // The mode is clamped, so a value outside 0 to 2 still checks a button.
    RadioGroup1[size_t(std::clamp(ImageDisplayMode, 0, 2))]->setChecked(true);
    // Cleared last, so the freshly loaded image counts as unchanged whatever the Show calls set.
    state_.DataModified = false;
    loading_ = false;
}

TImagePageInput TImagePropertiesForm::pageInput() const
{
    // Collects every input as text or index for ReadImagePages, so the reading code never touches
    // the widgets.
    TImagePageInput in;
    in.PixelSizeX = FormatEdits[0]->text();
    in.PixelSizeY = FormatEdits[1]->text();
    in.FormatWidth = FormatEdits[2]->text();
    in.FormatHeight = FormatEdits[3]->text();
    in.Active = CheckBoxActive->isChecked();
    in.Description = Edit33->text();
    for (int i = 0; i < InteriorEditCount; ++i)
        in.Interior[size_t(i)] = InteriorEdits[size_t(i)]->text();
    // A box without a choice reads as 0. The object index is not clamped, because -1 there means
    // no object.
    in.CalibrationModel = std::max(0, ComboBox4->currentIndex());
    for (int i = 0; i < 6; ++i)
        in.Exterior[size_t(i)] = ExteriorEdits[size_t(i)]->text();
    in.RotationOrder = std::max(0, ComboBox3->currentIndex());
    in.CoordSystem = std::max(0, ComboBox2->currentIndex());
    in.ReferencePlane = std::max(0, ComboBox6->currentIndex());
    in.ObjectIndex = ComboBox5->currentIndex();
    in.ObjectName = ComboBox5->currentText();
    // Ticks are passed only while the model shows this image. After DropProject or a stale fill
    // they would belong to another image.
    if (PointModel->Image() == CurrentImage)
        in.PointRows = PointModel->RowTicks();
    return in;
}

void TImagePropertiesForm::markInvalid(int field)
{
    QLineEdit* edit = nullptr;
    // Format fields index FormatEdits directly, so their field numbers count from 0. Interior and
    // exterior fields are offset by their first field number.
    if (field >= FieldPixelSizeX && field <= FieldFormatHeight)
        edit = FormatEdits[size_t(field)];
    else if (field >= FieldInteriorFirst && field < FieldExteriorFirst)
        edit = InteriorEdits[size_t(field - FieldInteriorFirst)];
    else if (field >= FieldExteriorFirst && field < FieldExteriorFirst + 6)
        edit = ExteriorEdits[size_t(field - FieldExteriorFirst)];
    if (!edit)
        return;
    // Remembered so that the next ReadPages can restore the edit's own palette.
    invalidEdit_ = edit;
    invalidPalette_ = edit->palette();
    setEditColor(edit, QColor(0xff, 0x80, 0x00));
}

bool TImagePropertiesForm::ReadPages(bool message)
{
    if (!CurrentImage)
        return false;
    // The previous mark is cleared before every read, so only the field that fails this time is
    // shown orange.
    if (invalidEdit_) {
        invalidEdit_->setPalette(invalidPalette_);
        invalidEdit_ = nullptr;
    }
    int invalid = FieldNone;
    // invalid receives the number of the first field that could not be read, and markInvalid then
    // colours its edit.
    const bool valid = ReadImagePages(state_, *CurrentImage, pageInput(), invalid);
    // The ticks, active flag, description and object link stay after Close: unmarked, Exit lost them unasked.
    if (state_.RecordChanged)
        markProjectModified();
    // Even a failed read marks the project when the record changed, because part of the input may
    // already be stored.
    if (!valid) {
        markInvalid(invalid);
        if (message)
            ShowMessageBoxHelp(QStringLiteral("Invalid input"), MessageKind::Error,
                               ButtonSet({MessageButton::OK, MessageButton::Help}), HelpKeyword);
    }
    return valid;
}

bool TImagePropertiesForm::StoreImage(bool movingOn)
{
    // Any field that cannot be read blocks storing, including for "<" and ">".
    if (!ReadPages(true))
        return false;
    // A number the files cannot hold (0 and below reopen as another image) is refused, and so is text
    // that is no number; a number another image has is passed over as before.
    int number = 0;
    // ReadStorableNumber fills number, but storing passes the edit text to StoreImageState
    // instead.
    if (!ReadStorableNumber(Edit1->text(), number)) {
        // The edit shows red already while such a text stands in it; its page comes forward as it is.
        if (!movingOn && PageControl1->currentIndex() != PageImage) {
            const QSignalBlocker block(PageControl1);
            PageControl1->setCurrentIndex(PageImage);
            pageBefore_ = PageImage;
        }
        if (!movingOn)
            Edit1->setFocus();
        ShowMessageBoxHelp(QStringLiteral("Invalid input"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), HelpKeyword);
        // ">" and "<" store the rest all the same: only the number is passed over.
        if (!movingOn)
            return false;
    }
    TImageRecord* image = CurrentImage;
    // The new number stays after Close: unmarked, Exit lost it unasked.
    if (StoreImageState(state_, *image, ProjectImages, Edit1->text()))
        markProjectModified();
    // The image window's caption may show the number or file name, so it is refreshed after
    // storing.
    if (image->Window)
        if (TImageWindowManager* windows = ImageWindowManager())
            windows->RefreshImageCaptions(image);
    // Changes that only reached the copy, such as a calculated format, also make the project count
    // as modified.
    if (state_.DataModified)
        markProjectModified();
    return true;
}

void TImagePropertiesForm::okClick()
{
    if (StoreImage())
        done(mrOK);
}

void TImagePropertiesForm::moveTo(TImageRecord* image, bool store)
{
    if (!image)
        return;
    if (store)
        StoreImage(true);  // an invalid page has shown its message; the dialog moves on all the same
    // The image windows switch to the new image before the dialog loads it.
    if (TImageWindowManager* windows = ImageWindowManager())
        windows->SelectCurrentImage(image);
    // LoadImage reads from CurrentImage, so it is set first.
    CurrentImage = image;
    LoadImage();
}

void TImagePropertiesForm::SpeedButton3Click()
{
    moveTo(NeighbourImage(ProjectImages, CurrentImage, true), true);
}

void TImagePropertiesForm::SpeedButton6Click()
{
    moveTo(NeighbourImage(ProjectImages, CurrentImage, false), true);
}

void TImagePropertiesForm::Edit34Return()
{
    // Jumping by number does not store: moveTo runs with store false, and the next image's load
    // replaces anything still in the edits.
    if (TImageRecord* image = ImageForNumberText(ProjectImages, Edit34->text()))
        moveTo(image, false);
}

// ---- Image page --------------------------------------------------------------------------------

void TImagePropertiesForm::ShowImageProperties()
{
    TImageRecord* image = CurrentImage;
    setWindowTitle(ImagePropertiesCaption(image));
    // Without an image only the size label says so, and the other fields keep what they showed.
    for (QLineEdit* edit : FormatEdits)
        edit->setEnabled(image != nullptr);
    Edit33->setEnabled(image != nullptr);
    SpeedButton1->setEnabled(image != nullptr);
    SpeedButton2->setEnabled(image != nullptr);
    if (!image) {
        LabelSize->setText(QStringLiteral("No image loaded"));
        return;
    }
    const int unit = LayoutSettings.MetricUnitsImage;
    Edit34->setText(QString::number(image->ImageNumber));
    EditFileName->setText(QFileInfo(image->ImageFile).fileName());
    LabelFolder->setText(image->ImageFolder);
    const QFileInfo info(image->ImageFile);
    // The file's modification time on disk in the system locale's short form, or dashes when the
    // file is missing.
    LabelSaved->setText(info.exists() ? QLocale::system().toString(info.lastModified(), QLocale::ShortFormat)
                                      : QStringLiteral("- - -"));
    // Days, then milliseconds shown as seconds: TimeStampMsec 12345 shows "12.345 s".
    LabelTimeStamp->setText(QString::number(image->TimeStampDays) + QStringLiteral(" d  ") +
                            FloatToText(0, 3, image->TimeStampMsec / 1000.0) + QStringLiteral(" s"));
    CheckBoxActive->setChecked(image->ImageActive);
    Edit1->setText(QString::number(image->ImageNumber));
    Edit33->setText(image->ImageDescription);
    // An empty picture is treated like a missing one, so size, depth and metadata stay empty.
    const TmcmImage* picture = image->Picture && !image->Picture->IsEmpty() ? image->Picture.get() : nullptr;
    LabelSize->setText(picture ? QString::number(picture->Width()) + QStringLiteral(" x ") +
                                     QString::number(picture->Height())
                               : QString());
    LabelDepth->setText(picture ? ColorDepthText(picture->ImageFormat()) : QString());
    const InteriorOrientation& io = state_.Copy.Interior;
    state_.FormatEdited = 0;  // the edits show the copy again
    // The format edits show the copy's values with 6 decimals in the image length unit.
    FormatEdits[0]->setText(lengthText(io.Px, unit, 6));
    FormatEdits[1]->setText(lengthText(io.Py, unit, 6));
    FormatEdits[2]->setText(lengthText(io.FormatWidth, unit, 6));
    FormatEdits[3]->setText(lengthText(io.FormatHeight, unit, 6));
    // The format ranges are display-only labels with 3 decimals.
    LabelXRange->setText(FloatToText(0, 3, io.FormatXmin) + QStringLiteral(" ... ") + FloatToText(0, 3, io.FormatXmax));
    LabelYRange->setText(FloatToText(0, 3, io.FormatYmin) + QStringLiteral(" ... ") + FloatToText(0, 3, io.FormatYmax));
    LabelSensor->setText(QString::number(io.Sx) + QStringLiteral(" x ") + QString::number(io.Sy));
    LabelCamera->setText(image->Camera ? image->Camera->Camera : QStringLiteral("No camera"));

    // The metadata is read from the file only when a picture is loaded. Otherwise it stays
    // default-constructed.
    TPictureMetadata meta;
    if (picture)
        meta = ReadPictureMetadata(image->ImageFile);
    LabelMake->setText(meta.Make);
    LabelModel->setText(meta.Model);
    LabelAcquired->setText(meta.DateTime);
    LabelExposure->setText(meta.HasExif ? ExposureTimeText(meta.ExposureTime) : QString());
    LabelAperture->setText(meta.HasExif && meta.FNumber > 0 ? FloatToText(0, 1, meta.FNumber) : QString());
    LabelFocal->setText(meta.HasExif && meta.FocalLength > 0 ? FloatToText(0, 2, meta.FocalLength) + QStringLiteral(" mm")
                                                             : QString());
    LabelIso->setText(meta.HasExif && meta.Iso > 0 ? QString::number(meta.Iso) : QString());
    PaintBox1->Image = image;
    PaintBox1->update();
}

void TImagePropertiesForm::Button7Click()
{
    TImageRecord* image = CurrentImage;
    // The save dialog that follows asks before it replaces a file.
    if (!image
        || !confirm(QStringLiteral("Rename image to:\r") + EditFileName->text(), QuestionYes::KeepsRequestedWork))
        return;
    // The old name is kept, so a failed or cancelled save leaves the record naming its old file.
    const QString old = image->ImageFile;
    image->ImageFile = EditFileName->text();
    TImageWindowManager* windows = ImageWindowManager();
    // SaveImageAs writes under the name now in the record. Without a window manager the rename
    // cannot happen.
    if (!windows || !windows->SaveImageAs(image, true, false)) {
        image->ImageFile = old;
    } else {
        // The record names the new file at once: unmarked, Close then Exit kept the old name unasked.
        markProjectModified();
    }
    // Set even when the save failed.
    state_.DataModified = true;
    ShowImageProperties();
}

void TImagePropertiesForm::Button9Click()
{
    if (!CurrentImage)
        return;
    // The dialog starts with the current stamp, and only OK writes its values back to the record.
    TEditDateTimeForm form(this);
    form.Msec = CurrentImage->TimeStampMsec;
    form.Days = CurrentImage->TimeStampDays;
    if (RunModal(form) == mrOK) {
        CurrentImage->TimeStampMsec = form.Msec;
        CurrentImage->TimeStampDays = form.Days;
        // The stamp stays after Close: unmarked, Exit lost it without a question.
        markProjectModified();
        ShowImageProperties();
    }
}

void TImagePropertiesForm::SpeedButton1Click()
{
    double px = 0, py = 0;
    const int unit = LayoutSettings.MetricUnitsImage;
    // Both pixel sizes must read within 0.00001 to 1000 in the image unit. Otherwise the copy
    // keeps its format.
    if (ReadLengthFromEdit(FormatEdits[0], px, unit, 0.00001, 1000) &&
        ReadLengthFromEdit(FormatEdits[1], py, unit, 0.00001, 1000) &&
        FormatFromPixelSize(state_.Copy.Interior, px, py)) {
        copyChanged();  // stored by ">" then Close, the calculated format was lost at Exit unasked
        // The redraw shows the result and clears FormatEdited, so the old edit texts are not read
        // back over it.
        ShowImageProperties();
    }
}

void TImagePropertiesForm::SpeedButton2Click()
{
    double w = 0, h = 0;
    const int unit = LayoutSettings.MetricUnitsImage;
    // The reverse calculation, with the same range check on the width and height edits.
    if (ReadLengthFromEdit(FormatEdits[2], w, unit, 0.00001, 1000) &&
        ReadLengthFromEdit(FormatEdits[3], h, unit, 0.00001, 1000) && PixelSizeFromFormat(state_.Copy.Interior, w, h)) {
        copyChanged();  // stored by ">" then Close, the calculated pixel size was lost at Exit unasked
        ShowImageProperties();
    }
}

void TImagePropertiesForm::Button1Click()
{
    TImageRecord* image = CurrentImage;
    if (!image || !image->Picture || image->Picture->IsEmpty())
        return;
    // The histogram is computed over the whole picture, and the record keeps it for the paint box
    // below.
    ComputeImageHistogram(*image, nullptr, QRect(0, 0, image->Picture->Width(), image->Picture->Height()));
    const bool grey = image->Picture->ImageFormat() == IF_GREY8;
    const QColor colours[3] = {grey ? Qt::gray : Qt::red, Qt::darkGreen, Qt::blue};
    for (int c = 0; c < 3; ++c) {
        const HistogramChannel& h = (*image->Histogram)[size_t(c)];
        // A grey picture has one channel, so only the first column gets numbers. The other columns
        // are emptied.
        const bool shown = !grey || c == 0;
        const QString texts[4] = {QString::number(h.HistMin), QString::number(h.HistMax), FloatToText(0, 1, h.HistMean),
                                  FloatToText(0, 1, h.HistStdDev)};
        for (int r = 0; r < 4; ++r) {
            QLabel* label = HistogramLabels[size_t(r * 3 + c)];
            label->setText(shown ? texts[r] : QString());
            // Each column's text takes its channel's curve colour. Dark green is used for the
            // text, unlike the plain green curve.
            label->setStyleSheet(QStringLiteral("color: %1").arg(colours[c].name()));
        }
    }
    PaintBox1->update();
}

// ---- Interior orientation page -----------------------------------------------------------------

void TImagePropertiesForm::ShowInteriorParameters()
{
    const InteriorOrientation& io = state_.Copy.Interior;
    const int unit = LayoutSettings.MetricUnitsImage;
    const bool deviations = CheckBox3->isChecked();
    state_.InteriorEdited = 0;  // the edits show the copy (or the deviations) again
    const QColor yellow(242, 234, 151);
    const QColor green(192, 220, 192);  // money green
    // With deviations shown the parameter edits are read-only and green. With values they are
    // editable and yellow.
    for (QLineEdit* edit : InteriorParameterEdits) {
        edit->setReadOnly(deviations);
        setEditColor(edit, deviations ? green : yellow);
    }
    auto& e = InteriorEdits;
    // f too: a value typed there while the deviations were shown was dropped at OK without a word.
    e[EditFocal]->setReadOnly(deviations);
    if (deviations) {
        // Not the spare orientation slot: products keep an interior orientation there, shown as deviations.
        const InteriorDeviations s = CurrentImage ? CurrentImage->InteriorStdDev.get() : InteriorDeviations{};
        e[EditCk]->setText(FloatToText(0, 6, s.Ck));
        e[EditXh]->setText(FloatToText(0, 6, s.Xh));
        e[EditYh]->setText(FloatToText(0, 6, s.Yh));
        const double values[] = {s.A1, s.A2, s.A3, s.B1, s.B2, s.C1, s.C2};
        const int edits[] = {EditA1, EditA2, EditA3, EditB1, EditB2, EditC1, EditC2};
        // Deviations exist only for c, x'o, y'o, A1 to A3, B1, B2, C1 and C2. The other edits are
        // filled below.
        for (int k = 0; k < 7; ++k)
            e[size_t(edits[k])]->setText(exponentText(values[k]));
        // The edits without a deviation show this image's values: kept as they stood, they showed
        // the previous image's after Next or Previous.
        e[EditR0]->setText(lengthText(io.R0, unit, 4));
        const std::pair<int, double> others[] = {{EditK0, io.K0}, {EditA4, io.A4}, {EditA5, io.A5},
                                                 {EditA6, io.A6}, {EditA7, io.A7}, {EditC3, io.C3}};
        for (const auto& [edit, value] : others)
            e[size_t(edit)]->setText(exponentText(value));
    } else {
        e[EditCk]->setText(lengthText(io.Ck, unit, 6));
        e[EditXh]->setText(lengthText(io.Xh, unit, 6));
        e[EditYh]->setText(lengthText(io.Yh, unit, 6));
        e[EditR0]->setText(lengthText(io.R0, unit, 4));
        const double values[] = {io.K0, io.A1, io.A2, io.A3, io.A4, io.A5, io.A6, io.A7, io.B1, io.B2, io.C1, io.C2, io.C3};
        for (int k = EditK0; k <= EditC3; ++k)
            e[size_t(k)]->setText(exponentText(values[k - EditK0]));
    }
    // f always shows the value, also in deviation mode, where it is read-only like the others.
    e[EditFocal]->setText(lengthText(io.Focal, unit, 4));
    EditRadius->setText(FloatToText(0, 4, io.Pr));
    EditSector->setText(FloatToText(0, 4, io.Ps));
    // An unknown transformation type gives an empty label instead of reading past the names.
    LabelTransformation->setText(io.TransMode < InteriorTransTypeNames.size() ? InteriorTransTypeNames[io.TransMode]
                                                                              : QString());
    // An unknown model index shows the first model.
    ComboBox4->setCurrentIndex(io.Model < CalibrationModelNames.size() ? io.Model : 0);
    LabelLensMap->setText(QStringLiteral("Distortion map (lens map function): ") + QFileInfo(io.LensMap).fileName());
}

void TImagePropertiesForm::BitBtn4Click()
{
    TImageRecord* image = CurrentImage;
    if (!image)
        return;
    // CurrentCamera is set to the image's camera before the camera dialog opens, and again
    // afterwards when the image has a camera.
    CurrentCamera = image->Camera;
    TCameraNewForm form(this);
    if (RunModal(form) == mrOK)
        markProjectModified();
    if (image->Camera)
        CurrentCamera = image->Camera;
    // Whatever the camera dialog returned, the copy's interior and pixel transformation are taken
    // from the record again, so the pages show what the record now holds.
    state_.Copy.ImageToPixel = image->Orientation.ImageToPixel;
    state_.Copy.Interior = image->Orientation.Interior;
    ShowInteriorParameters();
    ShowImageProperties();
}

void TImagePropertiesForm::BitBtn10Click()
{
    if (!CurrentImage)
        return;
    // AddProjectCamera re-points the images of a camera it replaces.
    NewCameraFromImage(*CurrentImage);
    Services().UpdateCameraTree();
    // The new camera stays after Close: unmarked, Exit dropped it without a save question.
    markProjectModified();
}

void TImagePropertiesForm::Button5Click()
{
    const TFileChoice choice = ChooseOpenFile(this, QStringLiteral("Distortion map (lens map function)"),
                                              {TextFilter, AllFilter}, {}, QStringLiteral("*.txt"));
    if (choice.File.isEmpty())
        return;
    XYcoordinates table;
    int status = 0;
    // status 0 means the file was read. Any other value leaves the copy as it was.
    ReadLensMapFile(choice.File, table, status);
    if (status != 0) {
        // Mends a refused lens map passing in silence: the copy keeps its table and the user is told.
        ShowReadError(status, choice.File);
        return;
    }
    // The table and the file name are set together, so the label names the file whose table the
    // copy holds.
    state_.Copy.Interior.LensMapTable = table;
    state_.Copy.Interior.LensMap = choice.File;
    copyChanged();
    ShowInteriorParameters();
}

void TImagePropertiesForm::SpeedButton4Click()
{
    if (!confirm(QStringLiteral("Set all values to zero?")))
        return;
    // Only the copy is reset. The record changes when the pages are stored.
    ResetDistortionParameters(state_.Copy.Interior);
    copyChanged();
    ShowInteriorParameters();
}

void TImagePropertiesForm::CopyInterior()
{
    // Typed values are read into the copy first, so the clipboard gets what the edits show. A
    // failed read copies nothing.
    if (!ReadPages(true))
        return;
    InteriorOrientationClipboard = state_.Copy.Interior;
    InteriorOrientationClipboardFilled = true;
}

void TImagePropertiesForm::PasteInterior()
{
    if (!InteriorOrientationClipboardFilled)
        return;
    // Pasted values are not typed: the rounded display is never read back over them.
    state_.Copy.Interior = InteriorOrientationClipboard;
    state_.InteriorEdited = 0;
    copyChanged();
    ShowInteriorParameters();
}

// ---- Transformations page ----------------------------------------------------------------------

void TImagePropertiesForm::ShowOrientation(int mode)
{
    const ExteriorOrientation& eo = state_.Copy.Exterior;
    // Mode 0 draws everything, mode 1 the orientation edits, boxes and matrix, and mode 2 only the
    // transformation grid.
    if (mode == 0 || mode == 1) {
        // The edits show the copy again: their rounded display read back on OK cut the stored values.
        state_.ExteriorEdited = 0;
        const int objectUnit = LayoutSettings.MetricUnitsObject;
        const int angleUnit = LayoutSettings.AngleUnits;
        // Lengths get 6 decimals in the object unit and angles 8 decimals in the angle unit.
        ShowValueInEdit(ExteriorEdits[0], eo.X0, 0, 0, LengthFamily, objectUnit, 0, 6, true);
        ShowValueInEdit(ExteriorEdits[1], eo.Y0, 0, 0, LengthFamily, objectUnit, 0, 6, true);
        ShowValueInEdit(ExteriorEdits[2], eo.Z0, 0, 0, LengthFamily, objectUnit, 0, 6, true);
        ShowValueInEdit(ExteriorEdits[3], eo.Omega, 0, 0, AngleFamily, angleUnit, 0, 8, true);
        ShowValueInEdit(ExteriorEdits[4], eo.Phi, 0, 0, AngleFamily, angleUnit, 0, 8, true);
        ShowValueInEdit(ExteriorEdits[5], eo.Kappa, 0, 0, AngleFamily, angleUnit, 0, 8, true);
        // The boxes are set from the copy with their signals blocked, so setting them is not taken
        // as a user choice.
        const QSignalBlocker b1(ComboBox3), b2(ComboBox2), b3(ComboBox6);
        ComboBox3->setCurrentIndex(eo.RotationOrder);
        ComboBox2->setCurrentIndex(eo.CoordSystem);
        ComboBox6->setCurrentIndex(eo.ReferencePlane);
        // The rotation matrix is indexed from 1, the grid from 0.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                StringGrid3->setItem(i - 1, j - 1, new QTableWidgetItem(FloatToText(12, 8, eo.RotationMatrix(i, j))));
    }
    if (mode == 0 || mode == 2) {
        // The grid's rows and values depend on the kind chosen in ComboBox1.
        const int kind = std::max(0, ComboBox1->currentIndex());
        const int rows = TransformGridRowCount(kind);
        StringGrid1->setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            StringGrid1->setItem(r, 0, new QTableWidgetItem(TransformGridRowName(r)));
            StringGrid1->setItem(r, 1, new QTableWidgetItem(FloatToText(12, 8, TransformGridValue(state_.Copy, kind, r))));
        }
    }
}

void TImagePropertiesForm::ComboBox3Click()
{
    ExteriorOrientation& eo = state_.Copy.Exterior;
    eo.RotationOrder = uint8_t(ComboBox3->currentIndex());
    // The matrix is rebuilt from the copy's angles in the new order.
    RotationMatrix(eo.RotationMatrix, eo.RotationOrder, eo.Omega, eo.Phi, eo.Kappa);
    state_.DataModified = true;
    ShowOrientation(1);
}

void TImagePropertiesForm::SpeedButton5Click()
{
    if (!confirm(QStringLiteral("Set all values to zero?")))
        return;
    // Resets the copy only, and clears the bits so the old edit texts are not read back over the
    // zeros.
    ResetExteriorOrientation(state_.Copy.Exterior);
    state_.ExteriorEdited = 0;
    copyChanged();
    ShowOrientation(1);
}

void TImagePropertiesForm::Button8Click()
{
    // Inverts the copy in place. The redraw then shows the inverted values.
    InvertExteriorOrientation(state_.Copy.Exterior);
    state_.ExteriorEdited = 0;
    copyChanged();
    ShowOrientation(1);
}

void TImagePropertiesForm::Button2Click()
{
    const TFileChoice choice =
        ChooseOpenFile(this, QStringLiteral("Import rotation matrix"), {TextFilter, AllFilter}, {});
    if (choice.File.isEmpty())
        return;
    // Only a successful read (status 0) updates the display. The reader writes into the copy.
    if (ReadRotationMatrixFile(choice.File, state_.Copy.Exterior) == 0) {
        state_.ExteriorEdited = 0;
        copyChanged();
        ShowOrientation(1);
    }
}

void TImagePropertiesForm::Button11Click()
{
    if (!CurrentImage)
        return;
    // The copy is taken from the record only after a transformation: reloading it before lost on Abort what was reset or pasted.
    TTransformImageForm form(this);
    // Any result except Abort counts as a transformation, and the exterior orientation comes back
    // from the record.
    if (RunModal(form) != mrAbort) {
        state_.Copy.Exterior = CurrentImage->Orientation.Exterior;
        state_.ExteriorEdited = 0;
        ShowOrientation(1);
        markProjectModified();
    }
}

void TImagePropertiesForm::BitBtn17Click()
{
    TImageRecord* image = CurrentImage;
    if (!image)
        return;
    const QStringList filters = {QStringLiteral("Tevo (*.tvj)"),
                                 QStringLiteral("AICON DPA-Win/CDW (*.eor)"),
                                 QStringLiteral("AICON 3D-Studio (*.eor)"),
                                 QStringLiteral("AXIOS Ax.Ori (*.htm)"),
                                 QStringLiteral("Bundle (*.html)"),
                                 QStringLiteral("LPS Export (*.dat)"),
                                 QStringLiteral("iWitness (*.txt)"),
                                 QStringLiteral("AgiSoft XML (*.xml)"),
                                 QStringLiteral("AgiSoft Export (*.txt)"),
                                 QStringLiteral("Pix4D Export (*.txt)")};
    const TFileChoice choice = ChooseOpenFile(this, QStringLiteral("Import"), filters, {});
    if (choice.File.isEmpty())
        return;
    // The readers find the image by its number or, in the formats that name images by file, by its
    // file name; only the copied exterior orientation comes back.
    TImageRecord temporary;
    temporary.ImageNumber = image->ImageNumber;
    temporary.ImageFile = image->ImageFile;
    temporary.Orientation.Exterior = image->Orientation.Exterior;
    // Mends a failed read or refused record going unsaid and "Accept new data?" asked over unchanged values.
    const TReadNotes notes;
    // The filter index is clamped to the ten filters offered.
    const int status = ImportOrientationsInto(choice.File, std::clamp(choice.FilterIndex, 1, 10), {&temporary});
    // The notes fill the error text, the warning and the question.
    const QString notTaken = notes.Empty() ? QString() : QStringLiteral("not taken:\n") + notes.Text();
    if (status != 0) {
        ShowMessageBoxHelp(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" reading file") +
                               (notTaken.isEmpty() ? QString() : QLatin1Char('\n') + notTaken),
                           MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}), HelpKeyword);
        return;
    }
    // An unchanged orientation gets a warning and no question.
    if (SameExteriorOrientation(temporary.Orientation.Exterior, image->Orientation.Exterior)) {
        ShowMessageBoxHelp(QStringLiteral("The file gives image ") + QString::number(image->ImageNumber) +
                               QStringLiteral(" no new orientation") +
                               (notTaken.isEmpty() ? QStringLiteral(".") : QStringLiteral("; ") + notTaken),
                           MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}), HelpKeyword);
        return;
    }
    // The new values are shown in the pages before the question, so the user can see what they
    // accept.
    state_.Copy.Exterior = temporary.Orientation.Exterior;
    state_.ExteriorEdited = 0;
    ShowOrientation(1);
    if (ShowMessageBox((notes.Empty() ? QString() : QStringLiteral("Not taken:\n") + notes.Text() + QLatin1Char('\n')) +
                           QStringLiteral("Accept new data?"),
                       MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}),
                       ReturnAnswer(QuestionYes::KeepsRequestedWork)) == mrYes) {
        // Accepted values go straight into the record as well as the copy.
        image->Orientation.Exterior = state_.Copy.Exterior;
        // Written at once: unmarked, Close then Exit lost the accepted import without a question.
        markProjectModified();
    } else {
        // Declining puts back the record's orientation in both copy and display.
        state_.Copy.Exterior = image->Orientation.Exterior;
        ShowOrientation(1);
    }
}

void TImagePropertiesForm::BitBtn16Click()
{
    // The copy is marked only when ExecuteTransformGrid reports a change. The grid is redrawn in
    // any case.
    if (ExecuteTransformGrid(state_.Copy, std::max(0, ComboBox1->currentIndex()), std::max(0, ComboBox7->currentIndex())))
        copyChanged();
    ShowOrientation(2);
}

void TImagePropertiesForm::CopyExterior()
{
    if (!ReadPages(true))
        return;
    ExteriorOrientationClipboard = state_.Copy.Exterior;
    ExteriorOrientationClipboardFilled = true;
}

void TImagePropertiesForm::PasteExterior()
{
    if (!ExteriorOrientationClipboardFilled)
        return;
    state_.Copy.Exterior = ExteriorOrientationClipboard;
    state_.ExteriorEdited = 0;
    copyChanged();
    ShowOrientation(1);
}

// ---- Image coordinates page --------------------------------------------------------------------

void TImagePropertiesForm::keepPointTicks()
{
    // Mends the user's tick changes being undone by a refill of the list before OK reads them back.
    if (CurrentImage && CurrentImage->ImagePoints && PointModel->Image() == CurrentImage &&
        CarryPointTicks(CurrentImage->ImagePoints->Points, PointModel->RowTicks()))
        markProjectModified();
}

void TImagePropertiesForm::refillPoints()
{
    // The rows come back unselected; the image's selection list and its count are left as they are.
    ShowImagePoints();
}

void TImagePropertiesForm::DropProject()
{
    // The model keeps both display switches and drops its image pointer, so it never reads a freed
    // record.
    PointModel->Fill(nullptr, Pixelkoordinaten1->isChecked(), Verzeichnunganzeigen1->isChecked());
}

void TImagePropertiesForm::ForgetRecord(const TFreedRecord& freed)
{
    // Only a freed record that the model shows empties it.
    if (freed.Is(PointModel->Image()))
        DropProject();
}

void TImagePropertiesForm::ShowImagePoints()
{
    // Fill resets the model, so the view loses its selection and header sort.
    PointModel->Fill(CurrentImage, Pixelkoordinaten1->isChecked(), Verzeichnunganzeigen1->isChecked());
    {
        // The rows stand in list order again: the header shows no sort until the next click.
        const QSignalBlocker blocker(ListView1->header());
        ListView1->header()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    // The point count comes from the image and ignores any row filter.
    const int count = CurrentImage && CurrentImage->ImagePoints ? int(CurrentImage->ImagePoints->Points.size()) : 0;
    LabelPointCount->setText(QString::number(count) + QStringLiteral(" Points"));
    // The residuals are redrawn with every refill, so they match the points just shown.
    ShowResiduals();
}

void TImagePropertiesForm::ShowResiduals()
{
    if (!CurrentImage)
        return;
    const double values[] = {CurrentImage->ResidualRMSX, CurrentImage->ResidualRMSY, CurrentImage->ResidualMaxX,
                             CurrentImage->ResidualMaxY};
    // Residuals always use length unit 1 with 6 decimals, whatever the layout's unit.
    for (int i = 0; i < 4; ++i)
        ResidualLabels[size_t(i)]->setText(FormatValueUnit(values[i], LengthFamily, 1, 0, 6, true));
}

std::vector<int> TImagePropertiesForm::SelectedRows() const
{
    std::vector<int> rows;
    const QItemSelection selection = ListView1->selectionModel()->selection();
    // Each range spans all columns of its rows, so rows are collected per range and duplicates
    // removed: ranges 2–4 and 3–5 give 2, 3, 4, 5.
    for (const QItemSelectionRange& range : selection)
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    // Sorted ascending, which SelectRows and the toggle walk rely on.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TImagePropertiesForm::SelectRows(const std::vector<int>& rows)
{
    // Runs of neighbouring rows become one range each.
    QItemSelection selection;
    const int last = PointModel->columnCount() - 1;
    // Expects ascending rows: [1, 2, 3, 7] becomes the ranges 1–3 and 7–7. Unsorted rows only make
    // more ranges.
    for (size_t k = 0; k < rows.size();) {
        size_t end = k;
        while (end + 1 < rows.size() && rows[end + 1] == rows[end] + 1)
            ++end;
        // Each range covers every column, matching row selection.
        selection.append(QItemSelectionRange(PointModel->index(rows[k], 0), PointModel->index(rows[end], last)));
        k = end + 1;
    }
    // Cleared first: comparing an old and a new selection of many ranges costs their product.
    ListView1->selectionModel()->clearSelection();
    ListView1->selectionModel()->select(selection, QItemSelectionModel::Select);
}

void TImagePropertiesForm::ReadPointSelection()
{
    const std::vector<int> rows = SelectedRows();
    // The selection list is rebuilt from the selected rows in view order, as copies of the points.
    if (TImageRecord* image = CurrentImage; image && image->ImagePoints) {
        if (!image->SelectedPoints)
            image->SelectedPoints = std::make_unique<TCoordinateListXY>();
        TCoordinateListXY& selected = *image->SelectedPoints;
        // The list is emptied first, so no selection leaves it empty.
        selected.Points.clear();
        for (int index : PointModel->PointIndices(rows))
            selected.Points.push_back(image->ImagePoints->Points[size_t(index)]);
        selected.Count = int(selected.Points.size());
        selected.InvalidatePointIndex();
    }
    // The count shows the selected rows, also when the image has no point list.
    LabelSelectedCount->setText(QString::number(rows.size()) + QStringLiteral(" selected"));
}

void TImagePropertiesForm::ShowPointSelection()
{
    std::vector<int> rows;
    TImageRecord* image = CurrentImage;
    if (image && image->ImagePoints && image->SelectedPoints) {
        // Matches by number: every row whose point number appears in the selection list is
        // selected, so a repeated number selects all its rows.
        std::unordered_set<int> numbers;
        for (const ImagePointRecord& p : image->SelectedPoints->Points)
            numbers.insert(p.PointNumber);
        const XYcoordinates& points = image->ImagePoints->Points;
        // Walks the rows in view order, so the positions passed to SelectRows come out ascending.
        for (int r = 0; r < PointModel->rowCount(); ++r)
            if (numbers.count(points[size_t(PointModel->PointIndex(r))].PointNumber))
                rows.push_back(r);
    }
    SelectRows(rows);
    LabelSelectedCount->setText(QString::number(rows.size()) + QStringLiteral(" selected"));
}

int TImagePropertiesForm::focusedRow() const
{
    const QModelIndex current = ListView1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TImagePropertiesForm::Neu1Click()
{
    TImageRecord* image = CurrentImage;
    if (!image)
        return;
    // Ticks are carried into the points before the list changes and is refilled.
    keepPointTicks();
    TEdit2DpointForm editor(this);
    ImagePointRecord p;
    // The proposed number is count + 1, and the editor reports whether it is free.
    p.PointNumber = NewPointNumber(*image);
    editor.EditPoint = p;
    // The editor checks numbers against this list. A missing list means no number is taken.
    editor.PointList = image->ImagePoints.get();
    editor.Editing = false;
    if (RunModal(editor) != mrOK)
        return;
    // The first point creates the list.
    if (!image->ImagePoints)
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
    AddPointXY(*image->ImagePoints, editor.EditPoint);
    // Residuals are recomputed, and ShowImagePoints then displays them.
    ComputeResidualRMS(*image);
    markProjectModified();
    // The refill leaves no row selected, so ReadPointSelection then empties the selection list.
    ShowImagePoints();
    ReadPointSelection();
}

void TImagePropertiesForm::Bearbeiten1Click()
{
    TImageRecord* image = CurrentImage;
    // Without a focused row, or with a row that has no point, the index is negative and nothing
    // opens.
    const int index = PointModel->PointIndex(focusedRow());
    if (!image || !image->ImagePoints || index < 0)
        return;
    keepPointTicks();
    TEdit2DpointForm editor(this);
    // The editor works on a copy. Only OK writes it back to the same index.
    editor.EditPoint = image->ImagePoints->Points[size_t(index)];
    editor.PointList = image->ImagePoints.get();
    editor.Editing = true;
    if (RunModal(editor) != mrOK)
        return;
    image->ImagePoints->Points[size_t(index)] = editor.EditPoint;
    // The number may have changed, so any index by number must be rebuilt.
    image->ImagePoints->InvalidatePointIndex();
    ComputeResidualRMS(*image);
    ShowImagePoints();
    ReadPointSelection();
    markProjectModified();
}

void TImagePropertiesForm::Loeschen1Click()
{
    TImageRecord* image = CurrentImage;
    const std::vector<int> rows = SelectedRows();
    // Nothing is asked without a selection.
    if (!image || !image->ImagePoints || rows.empty())
        return;
    if (!confirm(QStringLiteral("Delete all selected points?")))
        return;
    keepPointTicks();
    // Row positions are turned into point indices, so the deletion hits the points the user sees
    // selected, whatever the sort.
    DeletePointsAt(*image->ImagePoints, PointModel->PointIndices(rows));
    markProjectModified();
    ComputeResidualRMS(*image);
    ShowImagePoints();
    // The selection is cleared, and ReadPointSelection then empties the image's selection list.
    ListView1->selectionModel()->clearSelection();
    ReadPointSelection();
}

void TImagePropertiesForm::SetSelectedActive(bool active)
{
    TImageRecord* image = CurrentImage;
    const std::vector<int> rows = SelectedRows();
    if (!image || !image->ImagePoints || rows.empty())
        return;
    keepPointTicks();
    // Writes PointOff directly into the selected points.
    SetPointsActive(*image->ImagePoints, PointModel->PointIndices(rows), active);
    // The points stay switched after Close: unmarked, Exit lost the change without a question.
    markProjectModified();
    // The refill builds the ticks from the new PointOff values, so they show the change.
    refillPoints();
}

void TImagePropertiesForm::Punkteauswaehlen1Click()
{
    // Nothing in the view changes when SelectPointTableRows returns false.
    if (!SelectPointTableRows(*PointModel, HelpKeyword))
        return;
    {
        // The dialog's order replaces any header sort; the indicator goes without sorting again.
        const QSignalBlocker blocker(ListView1->header());
        ListView1->header()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    // The rows may stand in new positions, so any earlier selection is dropped.
    ListView1->clearSelection();
}

void TImagePropertiesForm::BitBtn9Click()
{
    keepPointTicks();
    TFilterPointsForm filter(this);
    // The filter dialog opens on its first page.
    filter.SetPage(0);
    if (RunModal(filter) != mrOK)
        return;
    // The project is marked directly, in the same way markProjectModified does.
    if (CurrentProject)
        CurrentProject->Modified = true;
    refillPoints();
}

void TImagePropertiesForm::Alleauswaehlen1Click()
{
    // Selects every row and then rebuilds the selection list from it.
    ListView1->selectAll();
    ReadPointSelection();
}

void TImagePropertiesForm::Auswahlwechseln1Click()
{
    const std::vector<int> selected = SelectedRows();
    std::vector<int> rows;
    // One walk over the sorted selection: with 5 rows and {1, 3} selected, the new selection is
    // {0, 2, 4}.
    size_t k = 0;
    // Both the selection and the row walk are ascending, so one index k is enough to match them.
    for (int r = 0; r < PointModel->rowCount(); ++r) {
        if (k < selected.size() && selected[k] == r)
            ++k;
        else
            rows.push_back(r);
    }
    SelectRows(rows);
    ReadPointSelection();
}

void TImagePropertiesForm::MehrfachePunktNummern1Click()
{
    if (!CurrentImage || !CurrentImage->ImagePoints)
        return;
    // Passing the model's rows makes the result row positions in the current view order, ready for
    // SelectRows.
    SelectRows(RowsWithRepeatedNumbers(CurrentImage->ImagePoints->Points, PointModel->Rows()));
}

void TImagePropertiesForm::BildformatPruefen1Click()
{
    if (!CurrentImage || !CurrentImage->ImagePoints || CurrentImage->ImagePoints->Points.empty())
        return;
    // Selects the rows whose point lies inside the sensor window, in the current view order.
    SelectRows(RowsInImageFormat(*CurrentImage, PointModel->Rows()));
}

void TImagePropertiesForm::Sortieren1Click()
{
    TImageRecord* image = CurrentImage;
    if (!image || !image->ImagePoints)
        return;
    keepPointTicks();
    // By row index, not by point number: swapping by number scrambles points whose numbers repeat.
    XYcoordinates ordered;
    ordered.reserve(PointModel->Rows().size());
    // The points are rebuilt in the order the view shows, which makes the displayed sort the
    // list's own order.
    for (int index : PointModel->Rows())
        ordered.push_back(image->ImagePoints->Points[size_t(index)]);
    // Points that a row filter left out are not in the rows, so they are not in the new list
    // either.
    image->ImagePoints->Points = std::move(ordered);
    image->ImagePoints->InvalidatePointIndex();
    // After the refill the rows stand in list order again, which now equals the sorted order.
    ShowImagePoints();
    markProjectModified();
}

void TImagePropertiesForm::Kopieren1Click()
{
    if (!CurrentImage || !CurrentImage->ImagePoints)
        return;
    // Row positions are turned into point indices, and the clipboard gets the points in reverse
    // selection order.
    ImagePointClipboard = CopyPointsReversed(CurrentImage->ImagePoints->Points, PointModel->PointIndices(SelectedRows()));
}

void TImagePropertiesForm::Einfuegen1Click()
{
    if (!CurrentImage)
        return;
    keepPointTicks();
    // Appends the clipboard after the existing points, creating the list when needed.
    PastePoints(*CurrentImage, ImagePointClipboard);
    markProjectModified();
    refillPoints();
}

void TImagePropertiesForm::Tabellekopieren1Click()
{
    if (!CurrentImage)
        return;
    // Only the selected rows are copied, with the system locale's decimal separator.
    QApplication::clipboard()->setText(PointTableText(*CurrentImage, PointModel->PointIndices(SelectedRows())));
}

void TImagePropertiesForm::BitBtn7Click()
{
    TImageRecord* image = CurrentImage;
    if (!image)
        return;
    const QStringList filters = {QStringLiteral("Image coordinates (*.pho)"), QStringLiteral("AICON (*.phc)"),
                                 QStringLiteral("AXIOS Ax.Ori (*.htm *.html)"),
                                 QStringLiteral("Individual format (*.*)")};
    // The open dialog starts in the folder and name of the image's last coordinate import.
    const TFileChoice choice = ChooseOpenFile(this, QStringLiteral("Import"), filters, QFileInfo(image->ImageCoords).path(),
                                              QFileInfo(image->ImageCoords).fileName());
    if (!choice.File.isEmpty()) {
        // "Individual format" reads with the layout the import options name.
        const int layout = ImportCoordinateLayout(std::clamp(choice.FilterIndex, 1, 4));
        // Asked before reading: Yes replaces the existing coordinates.
        const bool replace = ShowMessageBoxHelp(QStringLiteral("Overwrite existing coordinates?"),
                                                MessageKind::Confirmation,
                                                ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                                                ReturnAnswer(QuestionYes::ReplacesOtherData), HelpKeyword) == mrYes;
        // The notes gather the lines the import did not take.
        const TReadNotes notes;
        keepPointTicks();
        // A file read past a damaged line keeps its points: show them and name the lines left out.
        if (ImageCoordinatesReadThrough(
                ImportImageCoordinates(choice.File, image, image->ImageNumber, layout, replace))) {
            ShowImagePoints();
            // The file is remembered only when the read went through, so the next import starts
            // there.
            image->ImageCoords = choice.File;
            markProjectModified();
            if (!notes.Empty())
                ShowMessageBoxHelp(QStringLiteral("The image coordinates were imported; not taken:\n") + notes.Text(),
                                   MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}),
                                   HelpKeyword);
        }
    }
    // Runs also after a cancelled dialog or a failed read, so the selection list always matches
    // the view.
    ReadPointSelection();
}

void TImagePropertiesForm::BitBtn5Click()
{
    keepPointTicks();
    // Ticks are carried into the points before the transformation dialog can change them.
    TTransImageCoordsForm form(this);
    if (RunModal(form) == mrOK)
        markProjectModified();
    // The list is redrawn whatever the dialog returned.
    ShowImagePoints();
    ReadPointSelection();
}

void TImagePropertiesForm::Button10Click()
{
    if (!CurrentImage)
        return;
    // Recomputes the residuals from the current points before showing them.
    ComputeResidualRMS(*CurrentImage);
    ShowResiduals();
}

void TImagePropertiesForm::ListView1Click()
{
    const int index = PointModel->PointIndex(focusedRow());
    TImageRecord* image = CurrentImage;
    if (image && image->ImagePoints && index >= 0) {
        // Mode 1 centres only this image's window on the point's index.
        if (ImageDisplayMode == 1) {
            if (auto* window = dynamic_cast<TChildForm1*>(image->Window))
                window->CenterOnImagePoint(index);
        } else if (ImageDisplayMode == 2) {
            // Mode 2 looks up the clicked point's number in every image and centres each image
            // window that has it.
            const int number = image->ImagePoints->Points[size_t(index)].PointNumber;
            for (int i = 0; i < ProjectImages.Count(); ++i) {
                TImageRecord* other = ProjectImages.Object(i);
                auto* window = dynamic_cast<TChildForm1*>(other->Window);
                // Images without a point list, or without this number, are skipped.
                const int at = other->ImagePoints ? IndexOfPointXY(*other->ImagePoints, number) : -1;
                if (window && at >= 0)
                    window->CenterOnImagePoint(at);
            }
        }
    }
    ReadPointSelection();
}

// ---- Interest points page ----------------------------------------------------------------------

void TImagePropertiesForm::ShowInterestPointCount()
{
    LabelInterestCount->setText(CurrentImage ? QString::number(CurrentImage->InterestPoints.size()) : QString());
}

void TImagePropertiesForm::Button3Click()
{
    // Nothing is asked when the image has no interest points.
    if (!CurrentImage || CurrentImage->InterestPoints.empty() || !confirm(QStringLiteral("Delete all points?")))
        return;
    CurrentImage->InterestPoints.clear();
    ShowInterestPointCount();
    markProjectModified();
}

void TImagePropertiesForm::BitBtn6Click()
{
    TImageRecord* image = CurrentImage;
    if (!image || image->InterestPoints.empty())
        return;
    if (!confirm(QStringLiteral("Store interest points as image points?\r") +
                 QString::number(image->InterestPoints.size()) + QStringLiteral(" Points")))
        return;
    keepPointTicks();
    // Each interest point replaces an image point with the same number.
    StoreInterestPoints(*image);
    ShowInterestPointCount();
    refillPoints();
    markProjectModified();
}

void TImagePropertiesForm::Button4Click()
{
    // The text is built on request, and done clears it again.
    Memo1->setPlainText(CurrentImage ? InterestPointText(*CurrentImage) : QString());
}

// ---- Contours page -----------------------------------------------------------------------------

int TImagePropertiesForm::focusedContourRow() const
{
    QTreeWidgetItem* item = ListView2->currentItem();
    // The row index of the focused item, or -1 without one.
    return item ? ListView2->indexOfTopLevelItem(item) : -1;
}

int TImagePropertiesForm::focusedListedContour() const
{
    // In point mode the focused row is a point of the current contour, not a contour.
    return ListView2->property("tag").toInt() == 0 ? focusedContourRow() : -1;
}

void TImagePropertiesForm::ShowContours()
{
    // Signals are blocked, so rebuilding and refocusing do not run ListView2SelectItem. The
    // property edits keep what they show.
    const QSignalBlocker block(ListView2);
    KonturBearbeiten1->setEnabled(true);
    KonturBearbeiten1->setText(QStringLiteral("&Edit"));
    KonturNeu1->setEnabled(true);
    // The tag 0 marks contour mode. The handlers read this tag to decide whether a row is a
    // contour or a point.
    ListView2->setProperty("tag", 0);
    ListView2->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView2->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Edge type"), QStringLiteral("Nodes"),
                                QStringLiteral("Points"), QStringLiteral("Length")});
    // Captured before clear, so the same row position can be focused again.
    const int remembered = focusedContourRow();
    ListView2->clear();
    TImageRecord* image = CurrentImage;
    if (!image || !image->Contours)
        return;
    for (int i = 0; i < image->Contours->Count(); ++i) {
        const TContour* c = image->Contours->Object(i);
        auto* item = new QTreeWidgetItem(ListView2);
        item->setText(0, c->Name);
        item->setText(1, c->ContourType < EdgeTypeNames.size() ? EdgeTypeNames[c->ContourType] : QString());
        item->setText(2, QString::number(c->Nodes.size()));
        item->setText(3, QString::number(c->Points.size()));
        item->setText(4, FloatToText(0, LayoutSettings.DecimalsImage, PolylineLengthXY(c->Points, false)));
    }
    // The remembered row is focused only while it still exists.
    if (remembered >= 0 && remembered < ListView2->topLevelItemCount())
        ListView2->setCurrentItem(ListView2->topLevelItem(remembered));
    // The current contour wins over the remembered row.
    if (image->CurrentContour) {
        const int at = image->Contours->IndexOfObject(image->CurrentContour);
        if (at >= 0)
            ListView2->setCurrentItem(ListView2->topLevelItem(at));
    }
}

void TImagePropertiesForm::ShowContourPoints()
{
    TImageRecord* image = CurrentImage;
    if (!image || !image->CurrentContour)
        return;
    const QSignalBlocker block(ListView2);
    KonturBearbeiten1->setEnabled(true);
    KonturBearbeiten1->setText(QStringLiteral("Back"));
    KonturNeu1->setEnabled(false);
    // The tag 1 marks point mode, where the rows are the current contour's points.
    ListView2->setProperty("tag", 1);
    ListView2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView2->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("x'"), QStringLiteral("y'"), QString(), QString()});
    ListView2->clear();
    // One row per point of the current contour.
    for (const ImagePointRecord& p : image->CurrentContour->Points) {
        auto* item = new QTreeWidgetItem(ListView2);
        item->setText(0, QString::number(p.PointNumber));
        item->setText(1, FloatToText(12, LayoutSettings.DecimalsImage, p.X));
        item->setText(2, FloatToText(12, LayoutSettings.DecimalsImage, p.Y));
        // Right-aligned, as the image point list shows its coordinates.
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TImagePropertiesForm::ListView2SelectItem()
{
    TImageRecord* image = CurrentImage;
    const int row = focusedContourRow();
    // Only a valid contour row in contour mode loads the property edits.
    if (ListView2->property("tag").toInt() != 0 || !image || !image->Contours || !image->Contours->IsValidIndex(row))
        return;
    TContour* c = image->Contours->Object(row);
    // Focusing a contour also makes it the image's current contour.
    image->CurrentContour = c;
    Edit32->setText(c->Name);
    ComboBox38->setCurrentIndex(c->ContourType);
    LabelNodes->setText(QString::number(c->Nodes.size()));
    LabelContourPoints->setText(QString::number(c->Points.size()));
    EditProfileLength->setValue(c->ProfileLength);
    EditStepWidth->setValue(c->StepWidth);
    EditMaxPoints->setValue(c->MaxPoints);
}

void TImagePropertiesForm::Button6Click()
{
    TImageRecord* image = CurrentImage;
    // In point mode this gives -1, so nothing is stored and the list returns to the contours.
    const int row = focusedListedContour();
    if (image && image->Contours && image->Contours->IsValidIndex(row)) {
        TContour* c = image->Contours->Object(row);
        image->CurrentContour = c;
        // Name and list key are set together by RenameContour.
        RenameContour(*image, row, Edit32->text());
        // A box without a choice stores type 0.
        c->ContourType = uint8_t(std::max(0, ComboBox38->currentIndex()));
        c->ProfileLength = EditProfileLength->value();
        c->StepWidth = EditStepWidth->value();
        c->MaxPoints = EditMaxPoints->value();
        markProjectModified();
    }
    ShowContours();
}

void TImagePropertiesForm::SpeedButton8Click()
{
    TImageRecord* image = CurrentImage;
    const int row = focusedListedContour();
    // The question comes only when the contour has nodes.
    if (image && image->Contours && image->Contours->IsValidIndex(row) &&
        !image->Contours->Object(row)->Nodes.empty() && confirm(QStringLiteral("Delete contour nodes?"))) {
        image->Contours->Object(row)->Nodes.clear();
        markProjectModified();
    }
    ShowContours();
}

void TImagePropertiesForm::SpeedButton9Click()
{
    TImageRecord* image = CurrentImage;
    const int row = focusedListedContour();
    // The question comes only when the contour has points.
    if (image && image->Contours && image->Contours->IsValidIndex(row) &&
        !image->Contours->Object(row)->Points.empty() && confirm(QStringLiteral("Delete contour points?"))) {
        image->Contours->Object(row)->Points.clear();
        markProjectModified();
    }
    ShowContours();
}

void TImagePropertiesForm::KonturNeu1Click()
{
    // New works only in contour mode.
    if (!CurrentImage || ListView2->property("tag").toInt() != 0)
        return;
    AddNewContour(*CurrentImage);
    ShowContours();
    markProjectModified();
}

void TImagePropertiesForm::KonturLoeschen1Click()
{
    TImageRecord* image = CurrentImage;
    if (!image || !image->Contours)
        return;
    // In contour mode the focused contour is deleted after the question.
    if (ListView2->property("tag").toInt() == 0) {
        const int row = focusedContourRow();
        if (image->Contours->IsValidIndex(row)) {
            // The focused contour becomes current before the question, and DeleteContour clears it
            // again if the answer is Yes.
            image->CurrentContour = image->Contours->Object(row);
            if (confirm(QStringLiteral("Delete contour \"") + image->CurrentContour->Name + QStringLiteral("\"?"))) {
                DeleteContour(*image, row);
                markProjectModified();
            }
        }
        ShowContours();
        return;
    }
    TContour* c = image->CurrentContour;
    const int row = focusedContourRow();
    // In point mode a valid focused point row is required before anything is asked.
    if (c && row >= 0 && size_t(row) < c->Points.size() && confirm(QStringLiteral("Delete all selected points?"))) {
        std::vector<int> rows;
        for (QTreeWidgetItem* item : ListView2->selectedItems())
            rows.push_back(ListView2->indexOfTopLevelItem(item));
        // Erasing from the highest row down keeps the lower indices valid: rows {1, 3} erase 3
        // first and then 1.
        std::sort(rows.rbegin(), rows.rend());
        for (int r : rows)
            if (r >= 0 && size_t(r) < c->Points.size())
                c->Points.erase(c->Points.begin() + r);
        markProjectModified();
    }
    ShowContourPoints();
}

void TImagePropertiesForm::KonturBearbeiten1Click()
{
    TImageRecord* image = CurrentImage;
    // In point mode this action is Back and returns to the contour list.
    if (ListView2->property("tag").toInt() == 1) {
        ShowContours();
        return;
    }
    const int row = focusedContourRow();
    if (!image || !image->Contours || !image->Contours->IsValidIndex(row)) {
        ShowContours();
        return;
    }
    // The focused contour becomes current, and its points replace the contour rows.
    image->CurrentContour = image->Contours->Object(row);
    ShowContourPoints();
}
