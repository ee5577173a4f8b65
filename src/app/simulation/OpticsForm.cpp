/*
 * The dialog holds its own copies of an image's optics values and interior orientation. It shows
 * them in grouped edits, and each group's Calculate button reads its group back, recomputes and
 * shows everything again. ShowOpticsValues first recomputes the derived values with
 * UpdateOpticsValues, then writes every edit and records the exact text written. As a result,
 * edits the user has not touched are kept at full precision instead of being parsed back from
 * rounded text. Choosing a camera or reading EXIF changes only the copies. OK stores the copies
 * into the chosen image and marks the image and the project modified. The child diagram repaints
 * from the same copies using the graphics controls' settings.
 */
#include "OpticsForm.h"
#include "FrameParts.h"
#include "DecimalSpinBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "Bodies.h"
#include "CameraRecord.h"
#include "FrameRegistry.h"
#include "ImageMetadata.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "Optics.h"
#include "ProgramState.h"
#include "Services.h"
#include "Settings.h"
#include "Units.h"

namespace {

// Help topic used both by the Help button and by the Help button of the error messages.
const QString opticsHelp = QStringLiteral("Kameras_Optik");
constexpr int opticsMm = 1;  // the length unit index of mm
// Unit families of the velocity edit and of the two resolution edits, passed to the show and read
// helpers.
constexpr UnitFamily opticsSpeedFamily = 14;
constexpr UnitFamily opticsResolutionFamily = 12;

// Name of the dynamic property on each edit that holds the text opticsShow last wrote.
constexpr const char* opticsShownProperty = "opticsShown";

// Shows the value, an infinite or undefined one as such; the text shown is remembered.
void opticsShow(QLineEdit* edit, double value, UnitFamily family, int unit, int decimals, double min = 0,
                double max = 0)
{
    // A finite value is formatted in its unit and decimals, then trimmed so the recorded text
    // matches what is shown. Infinity or NaN is written with QString::number instead.
    if (std::isfinite(value)) {
        ShowValueInEdit(edit, value, min, max, family, unit, 0, decimals, true);
        edit->setText(edit->text().trimmed());
    } else {
        edit->setText(QString::number(value));
    }
    // The text is recorded after trimming, so opticsRead's comparison matches the text exactly as
    // displayed.
    edit->setProperty(opticsShownProperty, edit->text());
}

// An edit still showing what the dialog wrote keeps the held value: reading the rounded text back
// would lose digits (4 ms shown with two decimals as "0.00 s").
bool opticsRead(QLineEdit* edit, double& value, UnitFamily family, int unit, double min, double max)
{
    // An untouched edit counts as valid and keeps its value. For example, a far point shown as
    // infinity is never parsed back.
    if (edit->text() == edit->property(opticsShownProperty).toString())
        return true;
    return ReadFloatFromEdit(edit, value, family, unit, min, max);
}

QLineEdit* opticsEdit(QWidget* parent, bool readOnly = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(readOnly);
    return edit;
}

}  // namespace

// The optical diagram; redrawn on every paint from the dialog's values.
class TOpticsDiagram : public QWidget {
public:
    // The diagram is parented to the form so it can hold form_. The constructor later moves it
    // into the Graphics box.
    explicit TOpticsDiagram(TOpticsForm& form) : QWidget(&form), form_(form)
    {
        setMinimumSize(360, 260);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // Filled from the zoom sliders, caption box, direction buttons and offset by the dialog's
    // redraw lambda.
    OpticsDiagramSettings Settings;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Painted straight from the form's current copies, so any update() shows the latest
        // calculated values.
        DrawOpticsDiagram(painter, size(), form_.Values(), form_.Interior(), Settings);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        QAction* copy = menu.addAction(QStringLiteral("Copy"));
        // Only the Copy action puts a grab of the diagram on the clipboard; dismissing the menu
        // does nothing.
        if (menu.exec(event->globalPos()) == copy)
            QApplication::clipboard()->setPixmap(grab());
    }

private:
    TOpticsForm& form_;
};

// The host parameter is unused. values_ and interior_ are created before any widget because the
// diagram and LoadImage read them.
TOpticsForm::TOpticsForm(TMainServices* /*host*/, QWidget* parent)
    : QDialog(parent), values_(std::make_unique<OpticsValues>()), interior_(std::make_unique<InteriorOrientation>())
{
    setWindowTitle(QStringLiteral("Optics"));
    auto* columns = new QHBoxLayout;
    // Two columns of groups keep the dialog within a 1000-pixel-high screen.
    auto* left = new QVBoxLayout;
    auto* middle = new QVBoxLayout;
    // The grid lambda adds each new group to whichever layout column points to. Switching it to
    // middle before "Angle" starts the second column.
    QVBoxLayout* column = left;

    const auto grid = [&](const QString& title, QGroupBox*& box) {
        box = new QGroupBox(title, this);
        column->addWidget(box);
        return new QGridLayout(box);
    };
    // Label in column 0, field in column 1 and the optional extra in column 2. The label is
    // parented to the field's parent, which is the group box.
    const auto row = [](QGridLayout* g, int r, const QString& text, QWidget* w, QWidget* extra = nullptr) {
        g->addWidget(new QLabel(text, w->parentWidget()), r, 0);
        g->addWidget(w, r, 1);
        if (extra)
            g->addWidget(extra, r, 2);
    };

    QGroupBox* basic = nullptr;
    QGridLayout* g = grid(QStringLiteral("Basic settings"), basic);
    ImageBox = new QComboBox(basic);
    ExifButton = new QPushButton(QStringLiteral("EXIF"), basic);
    CameraBox = new QComboBox(basic);
    ObjectBox = new QComboBox(basic);
    PrincipalDistanceEdit = opticsEdit(basic, true);
    row(g, 0, QStringLiteral("Image"), ImageBox, ExifButton);
    row(g, 1, QStringLiteral("Camera"), CameraBox);
    row(g, 2, QStringLiteral("Object"), ObjectBox);
    row(g, 3, QStringLiteral("Principal distance"), PrincipalDistanceEdit);

    // Seven marks sit beside f, aperture, focus distance, circle of confusion, near, far and
    // depth, at indexes 0, 1, 2, 3, 4, 5 and 6. setCalculationMarks fills them.
    for (QLabel*& mark : marks_)
        mark = new QLabel(this);

    QGroupBox* lens = nullptr;
    g = grid(QStringLiteral("Lens"), lens);
    FocalEdit = opticsEdit(lens);
    ApertureEdit = opticsEdit(lens);
    ImageCircleEdit = opticsEdit(lens);
    row(g, 0, QStringLiteral("Focal length"), FocalEdit, marks_[0]);
    row(g, 1, QStringLiteral("Aperture"), ApertureEdit, marks_[1]);
    row(g, 2, QStringLiteral("Imaging circle"), ImageCircleEdit);

    QGroupBox* focus = nullptr;
    g = grid(QStringLiteral("Focus"), focus);
    CalculationBox = new QComboBox(focus);
    // This item order is the FocusCalculation index that CalculateFocus casts to, and also the
    // index into resultOf.
    CalculationBox->addItems({QStringLiteral("Depth of field"), QStringLiteral("Aperture"),
                              QStringLiteral("Focal length"), QStringLiteral("Focus distance"),
                              QStringLiteral("Circle of confusion")});
    DistanceEdit = opticsEdit(focus);
    ImageDistanceEdit = opticsEdit(focus, true);
    NearEdit = opticsEdit(focus);
    ConfusionEdit = opticsEdit(focus);
    FarEdit = opticsEdit(focus);
    DepthEdit = opticsEdit(focus);
    FocusButton = new QPushButton(QStringLiteral("Calculate"), focus);
    row(g, 0, QStringLiteral("Calculation"), CalculationBox, FocusButton);
    row(g, 1, QStringLiteral("Focus distance"), DistanceEdit, marks_[2]);
    row(g, 2, QStringLiteral("Image distance"), ImageDistanceEdit);
    row(g, 3, QStringLiteral("Closest point"), NearEdit, marks_[4]);
    row(g, 4, QStringLiteral("Circle of confusion"), ConfusionEdit, marks_[3]);
    row(g, 5, QStringLiteral("Farest point"), FarEdit, marks_[5]);
    row(g, 6, QStringLiteral("Depth of field"), DepthEdit, marks_[6]);

    left->addStretch();
    column = middle;
    QGroupBox* angle = nullptr;
    g = grid(QStringLiteral("Angle"), angle);
    WidthEdit = opticsEdit(angle);
    HeightEdit = opticsEdit(angle);
    DiagonalEdit = opticsEdit(angle, true);
    HorAngleEdit = opticsEdit(angle, true);
    VerAngleEdit = opticsEdit(angle, true);
    FieldOfViewEdit = opticsEdit(angle, true);
    AngleButton = new QPushButton(QStringLiteral("Calculate"), angle);
    row(g, 0, QStringLiteral("Hor. image format"), WidthEdit, AngleButton);
    row(g, 1, QStringLiteral("Ver. image format"), HeightEdit);
    row(g, 2, QStringLiteral("Image diagonal"), DiagonalEdit);
    row(g, 3, QStringLiteral("Hor. format angle"), HorAngleEdit);
    row(g, 4, QStringLiteral("Ver. format angle"), VerAngleEdit);
    row(g, 5, QStringLiteral("Field of view"), FieldOfViewEdit);

    QGroupBox* resolution = nullptr;
    g = grid(QStringLiteral("Resolution"), resolution);
    PixelSizeEdit = opticsEdit(resolution);
    KellEdit = opticsEdit(resolution);
    // "2" is replaced by v.KellFactor as soon as LoadImage at the end of the constructor calls
    // ShowOpticsValues.
    KellEdit->setText(QStringLiteral("2"));
    ScaleEdit = opticsEdit(resolution, true);
    ObjectPixelEdit = opticsEdit(resolution, true);
    ResolutionEdit = opticsEdit(resolution, true);
    DpiEdit = opticsEdit(resolution, true);
    ResolutionButton = new QPushButton(QStringLiteral("Calculate"), resolution);
    row(g, 0, QStringLiteral("Pixel size"), PixelSizeEdit, ResolutionButton);
    row(g, 1, QStringLiteral("Kell factor"), KellEdit);
    row(g, 2, QStringLiteral("Scale"), ScaleEdit);
    row(g, 3, QStringLiteral("Object pixel (GSD)"), ObjectPixelEdit);
    row(g, 4, QStringLiteral("Image resolution"), ResolutionEdit, DpiEdit);

    QGroupBox* exposure = nullptr;
    g = grid(QStringLiteral("Exposure"), exposure);
    TimeEdit = opticsEdit(exposure);
    ShutterBox = new QComboBox(exposure);
    for (const QString& name : ShutterTypeNames)
        ShutterBox->addItem(name);
    SpeedEdit = opticsEdit(exposure);
    // The blurs follow from t, v and the scale: a typed blur was stored against them.
    ImageBlurEdit = opticsEdit(exposure, true);
    ObjectBlurEdit = opticsEdit(exposure, true);
    ExposureButton = new QPushButton(QStringLiteral("Calculate"), exposure);
    row(g, 0, QStringLiteral("Exposure time"), TimeEdit, ExposureButton);
    row(g, 1, QStringLiteral("Shutter"), ShutterBox);
    row(g, 2, QStringLiteral("Velocity"), SpeedEdit);
    row(g, 3, QStringLiteral("Image blur"), ImageBlurEdit);
    row(g, 4, QStringLiteral("Object blur"), ObjectBlurEdit);

    auto* graphics = new QGroupBox(QStringLiteral("Graphics"), this);
    auto* graphicsLayout = new QGridLayout(graphics);
    // Created with the form as parent for form_, then reparented into the graphics box.
    Diagram = new TOpticsDiagram(*this);
    Diagram->setObjectName(QStringLiteral("Diagram"));
    Diagram->setParent(graphics);
    HorizontalZoom = new QSlider(Qt::Horizontal, graphics);
    HorizontalZoom->setRange(-10, 10);
    HorizontalZoom->setToolTip(QStringLiteral("Scale Horizontal"));
    VerticalZoom = new QSlider(Qt::Vertical, graphics);
    VerticalZoom->setRange(-20, 20);
    VerticalZoom->setToolTip(QStringLiteral("Scale Vertical"));
    CaptionBox = new QCheckBox(QStringLiteral("Caption"), graphics);
    CaptionBox->setChecked(true);
    HorizontalButton = new QRadioButton(QStringLiteral("Horizontal (x)"), graphics);
    VerticalButton = new QRadioButton(QStringLiteral("Vertical (y)"), graphics);
    VerticalButton->setChecked(true);
    OffsetSpin = new TDecimalSpinBox(graphics);
    OffsetSpin->setDecimals(2);
    OffsetSpin->setRange(-1e6, 1e6);
    OffsetSpin->setSingleStep(1.0);
    OffsetSpin->setValue(3.0);
    auto* options = new QHBoxLayout;
    options->addWidget(CaptionBox);
    options->addWidget(HorizontalButton);
    options->addWidget(VerticalButton);
    options->addWidget(new QLabel(QStringLiteral("Offset"), graphics));
    options->addWidget(OffsetSpin);
    graphicsLayout->addWidget(Diagram, 0, 0);
    graphicsLayout->addWidget(VerticalZoom, 0, 1);
    graphicsLayout->addWidget(HorizontalZoom, 1, 0);
    graphicsLayout->addLayout(options, 2, 0, 1, 2);

    middle->addStretch();
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addWidget(graphics, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    HelpButton = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CloseButton);
    buttons->addWidget(HelpButton);
    layout->addLayout(buttons);

    // Any one graphics control copies all five settings into the diagram and schedules a repaint.
    const auto redraw = [this] {
        Diagram->Settings.HorizontalZoom = HorizontalZoom->value();
        Diagram->Settings.VerticalZoom = VerticalZoom->value();
        Diagram->Settings.Caption = CaptionBox->isChecked();
        Diagram->Settings.Vertical = VerticalButton->isChecked();
        Diagram->Settings.Offset = OffsetSpin->value();
        Diagram->update();
    };
    connect(HorizontalZoom, &QSlider::valueChanged, this, redraw);
    connect(VerticalZoom, &QSlider::valueChanged, this, redraw);
    connect(CaptionBox, &QCheckBox::toggled, this, redraw);
    connect(VerticalButton, &QRadioButton::toggled, this, redraw);
    connect(OffsetSpin, &QDoubleSpinBox::valueChanged, this, redraw);
    // activated fires only on the user's choice, so the setCurrentIndex calls below do not reload
    // anything.
    connect(ImageBox, &QComboBox::activated, this, [this] { LoadImage(chosenImage()); });
    connect(CameraBox, &QComboBox::activated, this, [this] { ChooseCamera(); });
    connect(ExifButton, &QPushButton::clicked, this, [this] { TakeExif(); });
    // currentIndexChanged also fires on programmatic changes, so the marks always follow the
    // combo.
    connect(CalculationBox, &QComboBox::currentIndexChanged, this, [this] { setCalculationMarks(); });
    connect(FocusButton, &QPushButton::clicked, this, [this] { CalculateFocus(); });
    connect(AngleButton, &QPushButton::clicked, this, [this] { CalculateAngles(); });
    connect(ResolutionButton, &QPushButton::clicked, this, [this] { CalculateResolution(); });
    connect(ExposureButton, &QPushButton::clicked, this, [this] { CalculateExposure(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { Accept(); });
    // Close rejects the dialog, and the copies are discarded; values reach an image only through
    // OK.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, opticsHelp); });

    // The combos are filled in list order, so the IndexOfObject positions used below are also
    // combo indexes.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ImageBox->addItem(ProjectImages.Key(i));
    for (int i = 0; i < ProjectCameras.Count(); ++i)
        CameraBox->addItem(ProjectCameras.Key(i));
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        ObjectBox->addItem(ProjectObjects.Key(i));
    TImageRecord* image = CurrentImage;
    // -1 leaves no current item when there is no current image; chosenImage then returns null.
    ImageBox->setCurrentIndex(image ? ProjectImages.IndexOfObject(image) : -1);
    CameraBox->setCurrentIndex(image && image->Camera ? ProjectCameras.IndexOfObject(image->Camera) : -1);
    ObjectBox->setCurrentIndex(CurrentObject ? ProjectObjects.IndexOfObject(CurrentObject) : -1);
    setCalculationMarks();
    // With a null image, LoadImage keeps the default-constructed copies and only fills in format
    // and defaults.
    LoadImage(image);
}

TOpticsForm::~TOpticsForm() = default;

void TOpticsForm::showEvent(QShowEvent* event)
{
    // Minimize and restore pass straight through. Any other show recomputes and rewrites every
    // edit.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    ShowOpticsValues();
    QDialog::showEvent(event);
}

TImageRecord* TOpticsForm::chosenImage() const
{
    // Looked up by the combo text, so an index of -1 gives null without a lookup.
    return ImageBox->currentIndex() >= 0 ? ProjectImages.Find(ImageBox->currentText()) : nullptr;
}

namespace {

// Cameras that give only the format window (or only the picture size) still have a format.
void opticsFormatSize(InteriorOrientation& io)
{
    // The !(x > 0) test also catches NaN. The width comes from the format window or, failing that,
    // from Sx * Px, for example 6000 * 0.004 = 24.
    if (!(io.FormatWidth > 0.0))
        io.FormatWidth = io.FormatXmax - io.FormatXmin > 0.0 ? io.FormatXmax - io.FormatXmin : io.Sx * io.Px;
    if (!(io.FormatHeight > 0.0))
        io.FormatHeight = io.FormatYmax - io.FormatYmin > 0.0 ? io.FormatYmax - io.FormatYmin : io.Sy * io.Py;
}

}  // namespace

void TOpticsForm::LoadImage(TImageRecord* image)
{
    // Only an actual image replaces both copies; otherwise the previous copies stay as they were.
    if (image) {
        *interior_ = image->Orientation.Interior;
        *values_ = OpticsValuesOf(*image);
    }
    opticsFormatSize(*interior_);
    ApplyOpticsDefaults(*values_, *interior_);
    // The image file's metadata is read again on each load, and EXIF stays disabled for files
    // without EXIF.
    ExifButton->setEnabled(image && ReadPictureMetadata(image->ImageFile).HasExif);
    ShowOpticsValues();
}

void TOpticsForm::ChooseCamera()
{
    // Only the interior orientation is replaced; values_ keeps the image's optics values. An
    // unknown name changes nothing.
    const TCameraRecord* camera = ProjectCameras.Find(CameraBox->currentText());
    if (!camera)
        return;
    *interior_ = camera->Interior;
    opticsFormatSize(*interior_);
    // A camera without a focal length gave f = 0, and angles and a' of a division by zero.
    if (!(interior_->Focal > 0.0))
        interior_->Focal = std::fabs(interior_->Ck);
    ShowOpticsValues();
}

void TOpticsForm::TakeExif()
{
    const TImageRecord* image = chosenImage();
    if (!image)
        return;
    const TPictureMetadata meta = ReadPictureMetadata(image->ImageFile);
    if (!meta.HasExif)
        return;
    // Each EXIF field is taken only when it is positive, so missing tags keep the current values.
    if (meta.ExposureTime > 0.0)
        values_->ShutterTime = meta.ExposureTime;
    if (meta.FNumber > 0.0)
        values_->Aperture = meta.FNumber;
    if (meta.Iso > 0)
        values_->Iso = meta.Iso;
    if (meta.FocalLength > 0.0)
        interior_->Focal = meta.FocalLength;
    ShowOpticsValues();
}

void TOpticsForm::ShowOpticsValues()
{
    OpticsValues& v = *values_;
    // UpdateOpticsValues also writes derived values into v, so the edits below show the values
    // just recomputed.
    const OpticsDerived derived = UpdateOpticsValues(v, *interior_);
    const int object = LayoutSettings.MetricUnitsObject;
    const int dObject = LayoutSettings.DecimalsObject;
    const int dImage = LayoutSettings.DecimalsImage;
    // Read-only, so it is shown here but never read back in ReadOpticsValues.
    opticsShow(PrincipalDistanceEdit, interior_->Ck, LengthFamily, opticsMm, dImage);
    opticsShow(FocalEdit, interior_->Focal, LengthFamily, opticsMm, dImage, 0.1, 10000);
    opticsShow(ApertureEdit, v.Aperture, NumberFamily, 0, 2, 0.01, 1000);
    opticsShow(ImageCircleEdit, v.ImageCircle, LengthFamily, opticsMm, dImage);
    opticsShow(DistanceEdit, v.Distance, LengthFamily, object, dObject);
    opticsShow(ImageDistanceEdit, v.ImageDistance, LengthFamily, opticsMm, dImage);
    opticsShow(NearEdit, v.MinFocus, LengthFamily, object, dObject);
    opticsShow(ConfusionEdit, v.CircleOfConfusion, LengthFamily, opticsMm, dImage);
    opticsShow(FarEdit, v.MaxFocus, LengthFamily, object, dObject);
    opticsShow(DepthEdit, v.DepthOfField, LengthFamily, object, dObject);
    opticsShow(WidthEdit, interior_->FormatWidth, LengthFamily, opticsMm, dImage, 0.0001, 1e30);
    opticsShow(HeightEdit, interior_->FormatHeight, LengthFamily, opticsMm, dImage, 0.0001, 1e30);
    opticsShow(DiagonalEdit, derived.Diagonal, LengthFamily, opticsMm, dImage);
    opticsShow(HorAngleEdit, v.HorAngle, AngleFamily, LayoutSettings.AngleUnits, LayoutSettings.DecimalsAngle);
    opticsShow(VerAngleEdit, v.VerAngle, AngleFamily, LayoutSettings.AngleUnits, LayoutSettings.DecimalsAngle);
    opticsShow(FieldOfViewEdit, v.FieldOfView, AngleFamily, LayoutSettings.AngleUnits, LayoutSettings.DecimalsAngle);
    opticsShow(PixelSizeEdit, interior_->Px, LengthFamily, opticsMm, dImage, 0.0001, 1);
    opticsShow(KellEdit, v.KellFactor, NumberFamily, 0, 1, 0.0001, 1e30);
    opticsShow(ScaleEdit, v.ImageScale, NumberFamily, 0, 8);
    opticsShow(ObjectPixelEdit, derived.ObjectPixel, LengthFamily, opticsMm, dObject);
    opticsShow(ResolutionEdit, v.ImageResolution, opticsResolutionFamily, 0, 2);
    // The same resolution is shown in two units of its family, unit 0 and unit 1.
    opticsShow(DpiEdit, v.ImageResolution, opticsResolutionFamily, 1, 2);
    // Short times (1/250 s) would round to nothing with the usual two decimals.
    const int timeDecimals = SignificantDecimals(
        LayoutSettings.DecimalsTime, v.ShutterTime / GetUnitFactor(TimeFamily, LayoutSettings.TimeUnits, 0.0));
    opticsShow(TimeEdit, v.ShutterTime, TimeFamily, LayoutSettings.TimeUnits, timeDecimals, 1e-7, 1e30);
    // An out-of-range shutter type is shown as the first entry.
    ShutterBox->setCurrentIndex(v.ShutterType < ShutterTypeNames.size() ? v.ShutterType : 0);
    opticsShow(SpeedEdit, v.Speed, opticsSpeedFamily, LayoutSettings.VelocityUnits, LayoutSettings.DecimalsVelocity);
    opticsShow(ImageBlurEdit, v.ImageBlur, LengthFamily, opticsMm, dImage);
    opticsShow(ObjectBlurEdit, v.ObjectBlur, LengthFamily, opticsMm, dObject);
    Diagram->update();
}

bool TOpticsForm::ReadOpticsValues(bool report, int groups)
{
    OpticsValues& v = *values_;
    InteriorOrientation& io = *interior_;
    const int object = LayoutSettings.MetricUnitsObject;
    // The focal length is always read. The && chains stop at the first invalid edit, and values
    // read before it are already in the copies.
    bool ok = opticsRead(FocalEdit, io.Focal, LengthFamily, opticsMm, 0.1, 10000);
    if (ok && (groups & FocusGroup))
        ok = opticsRead(ImageCircleEdit, v.ImageCircle, LengthFamily, opticsMm, 0, 0) &&
             opticsRead(ApertureEdit, v.Aperture, NumberFamily, 0, 0.01, 1000) &&
             opticsRead(DistanceEdit, v.Distance, LengthFamily, object, 0, 0) &&
             opticsRead(ConfusionEdit, v.CircleOfConfusion, LengthFamily, opticsMm, 0, 0) &&
             opticsRead(NearEdit, v.MinFocus, LengthFamily, object, 0, 0) &&
             opticsRead(FarEdit, v.MaxFocus, LengthFamily, object, 0, 0) &&
             opticsRead(DepthEdit, v.DepthOfField, LengthFamily, object, 0, 0);
    if (ok && (groups & AngleGroup)) {
        ok = opticsRead(WidthEdit, io.FormatWidth, LengthFamily, opticsMm, 0.0001, 1e30) &&
             opticsRead(HeightEdit, io.FormatHeight, LengthFamily, opticsMm, 0.0001, 1e30);
        // Valid width and height rebuild the format window centred on zero; for example, width 36
        // gives -18..18.
        if (ok) {
            io.FormatXmin = -io.FormatWidth / 2.0;
            io.FormatXmax = io.FormatWidth / 2.0;
            io.FormatYmin = -io.FormatHeight / 2.0;
            io.FormatYmax = io.FormatHeight / 2.0;
        }
    }
    if (ok && (groups & ResolutionGroup))
        ok = opticsRead(PixelSizeEdit, io.Px, LengthFamily, opticsMm, 0.0001, 1) &&
             opticsRead(KellEdit, v.KellFactor, NumberFamily, 0, 0.0001, 1e30);
    if (ok && (groups & ExposureGroup)) {
        // A combo with no current item (-1) is stored as type 0.
        v.ShutterType = static_cast<uint8_t>(std::max(0, ShutterBox->currentIndex()));
        ok = opticsRead(TimeEdit, v.ShutterTime, TimeFamily, LayoutSettings.TimeUnits, 1e-7, 1e30) &&
             opticsRead(SpeedEdit, v.Speed, opticsSpeedFamily, LayoutSettings.VelocityUnits, 0, 0) &&
             opticsRead(ImageBlurEdit, v.ImageBlur, LengthFamily, opticsMm, 0, 0) &&
             opticsRead(ObjectBlurEdit, v.ObjectBlur, LengthFamily, opticsMm, 0, 0);
    }
    // With report false, a failure is returned without any message.
    if (!ok && report)
        ShowMessageBoxHelp(QStringLiteral("Invalid input"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), opticsHelp);
    return ok;
}

void TOpticsForm::CalculateFocus()
{
    if (!ReadOpticsValues(true, FocusGroup))
        return;
    const auto calculation = static_cast<FocusCalculation>(std::max(0, CalculationBox->currentIndex()));
    const int status = ::CalculateFocus(calculation, *values_, *interior_);
    // Status 1 shows an error and 0 shows the results. Any other status leaves the edits as they
    // were.
    if (status == 1) {
        ShowMessageBoxHelp(QStringLiteral("Calculation error"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), opticsHelp);
        return;
    }
    if (status == 0)
        ShowOpticsValues();
}

void TOpticsForm::CalculateAngles()
{
    if (ReadOpticsValues(true, AngleGroup))
        ShowOpticsValues();
}

void TOpticsForm::CalculateResolution()
{
    // The resolution group, then the focus distance the scale and the object pixel come from.
    if (!ReadOpticsValues(true, ResolutionGroup))
        return;
    // The focus distance is not part of ResolutionGroup, so it is read here on its own, with the
    // same unchanged-text rule.
    if (!opticsRead(DistanceEdit, values_->Distance, LengthFamily, LayoutSettings.MetricUnitsObject, 0, 0)) {
        ShowMessageBoxHelp(QStringLiteral("Invalid input"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), opticsHelp);
        return;
    }
    ShowOpticsValues();
}

void TOpticsForm::CalculateExposure()
{
    // The edits are read and stored in every case, but they are shown again only when the image
    // scale is nonzero.
    if (ReadOpticsValues(true, ExposureGroup) && values_->ImageScale != 0.0)
        ShowOpticsValues();
}

void TOpticsForm::Accept()
{
    // An invalid edit has already been reported. With no image chosen, the dialog simply stays
    // open.
    if (!ReadOpticsValues(true))
        return;
    TImageRecord* image = chosenImage();
    if (!image)
        return;
    // Values typed and taken with OK without a calculation stored a stale a', scale and blur.
    UpdateOpticsValues(*values_, *interior_);
    StoreOpticsValues(*values_, *image);
    // The image and the current project, if any, are both marked modified so the change counts as
    // unsaved.
    image->Modified = true;
    if (CurrentProject)
        CurrentProject->Modified = true;
    accept();
}

void TOpticsForm::setCalculationMarks()
{
    // f, k, a, u, near, far, depth of field: what the chosen calculation gives; the rest it takes.
    static const int resultOf[5] = {-1, 1, 0, 2, 3};
    const int index = std::clamp(CalculationBox->currentIndex(), 0, 4);
    for (int k = 0; k < 7; ++k) {
        // Mark 6, the depth of field, is always a result. For example, index 3 (focus distance)
        // marks 2 and 6 as results and the rest as inputs.
        const bool result = k == 6 || k == resultOf[index] || (index == 0 && k >= 4);
        marks_[k]->setText(result ? QStringLiteral("\u25C0") : QStringLiteral("\u25B6"));
        marks_[k]->setToolTip(result ? QStringLiteral("Result") : QStringLiteral("Input"));
    }
}

void RegisterOpticsForm()
{
    // The host reference is passed as a pointer because that is what the TOptionsForm constructor
    // takes.
    RegisterDialog(QStringLiteral("TOpticsForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TOpticsForm(&host, parent);
    });
}
