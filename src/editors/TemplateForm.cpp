/*
 * Builds template images from a pattern and its parameters, and provides the dialog that edits
 * those parameters, previews the picture and saves it or adds it to the project. The headless
 * functions convert the edit texts into TTemplateInputs and back, and derive the pattern centre
 * and sizes from the inputs. They draw the image with DrawTargetPattern, optionally followed by
 * the edge filter installed through SetTemplateEdgeFilter. In the dialog, readInputs and
 * refreshInputs keep inputs_ and the edits in step, and CreateClick or PasteClick replace image_.
 * TTemplateView draws image_ through a raw pointer that every replacement must update.
 */
#include "TemplateForm.h"

#include "Histograms.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "SaveFileDialog.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"
#include "StyleLists.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include <cmath>
#include <numbers>

// ---- Headless part --------------------------------------------------------------------------------

namespace {

// Reads the text with the number parser after commas become points. A value that does not parse,
// is infinite or NaN, or lies outside [min, max] leaves value untouched and returns false.
bool readNumber(const QString& text, double min, double max, double& value)
{
    double v = 0.0;
    if (!ParseValueUnit(CommaToPoint(text.trimmed()), NumberFamily, 0, v) || !std::isfinite(v) || v < min || v > max)
        return false;
    value = v;
    return true;
}

// Accepts only whole numbers as QString::toInt reads them after trimming, so "12.5" and "12x"
// fail. value is written only on success.
bool readInteger(const QString& text, int min, int max, int& value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    value = v;
    return true;
}

constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

}  // namespace

int ReadTemplateInputs(const TTemplateTexts& t, TTemplateInputs& in)
{
    // Starts from the stored angle in degrees. in.Angle is replaced only once the degree text has
    // passed its check.
    double degrees = in.Angle * DegreesPerRadian;
    // Fields are read in order, and the first failure returns its index, from 0 for Width to 6 for
    // B, following the order of TTemplateTexts. Fields before the failing one are already written
    // into in. Example: width "100" and height "3" set in.Width to 100 and return 1, since 3 is
    // below 5.
    if (!readInteger(t.Width, 5, 2000, in.Width))
        return 0;
    if (!readInteger(t.Height, 5, 2000, in.Height))
        return 1;
    if (!readNumber(t.Dx, -1e30, 1e30, in.Dx))
        return 2;
    if (!readNumber(t.Dy, -1e30, 1e30, in.Dy))
        return 3;
    if (!readNumber(t.AngleDegrees, 0, 180, degrees))
        return 4;
    // Example: 90 degrees becomes pi/2 radians. A return of -1 means every field passed.
    in.Angle = degrees / DegreesPerRadian;
    if (!readNumber(t.A, 1, 999, in.A))
        return 5;
    if (!readNumber(t.B, 1, 999, in.B))
        return 6;
    return -1;
}

TTemplateTexts TemplateTextsOf(const TTemplateInputs& in)
{
    // Width and height come out as integers, and the angle is shown in degrees, converted back
    // from the stored radians.
    return {QString::number(in.Width),
            QString::number(in.Height),
            FloatToText(0, 4, in.Dx),
            FloatToText(0, 4, in.Dy),
            FloatToText(0, 2, in.Angle * DegreesPerRadian),
            FloatToText(0, 2, in.A),
            FloatToText(0, 2, in.B)};
}

QPointF TemplatePatternCentre(const TTemplateInputs& in)
{
    // Patterns 0 and 2 are shifted by Dx and Dy, while 1 and the rest sit at the middle. Patterns
    // 0 and 1 use the exact half, 2 and the rest the integer half. Example: for a width of 25 and
    // Dx 0, pattern 0 gives 12.5 and pattern 2 gives 12.
    switch (in.Pattern) {
    case 0: return {in.Width / 2.0 + in.Dx, in.Height / 2.0 + in.Dy};
    case 1: return {in.Width / 2.0, in.Height / 2.0};
    case 2: return {in.Width / 2 + in.Dx, in.Height / 2 + in.Dy};
    default: return {static_cast<double>(in.Width / 2), static_cast<double>(in.Height / 2)};
    }
}

QPointF TemplatePatternSizes(const TTemplateInputs& in)
{
    // Patterns 0 and 1 take A and B as given, and 3 and 4 cover the whole image. Patterns 2, 5 and
    // any others use one less: A = 10 gives 9.
    switch (in.Pattern) {
    case 0:
    case 1: return {in.A, in.B};
    case 3:
    case 4: return {static_cast<double>(in.Width), static_cast<double>(in.Height)};
    default: return {in.A - 1, in.B - 1};
    }
}

std::unique_ptr<TmcmImage> CreateTemplateImage(const TTemplateInputs& in, int& foreground)
{
    // foreground is cleared first, so a failed Create leaves it at 0 along with the null result.
    foreground = 0;
    auto image = std::make_unique<TmcmImage>();
    if (!image->Create(in.Width, in.Height, in.Rgb ? IF_RGB24 : IF_GREY8))
        return nullptr;
    image->Fill(in.Background);
    const QPointF centre = TemplatePatternCentre(in);
    const QPointF sizes = TemplatePatternSizes(in);
    // Pattern 1 is always drawn unrotated, which is why refreshInputs hides its angle row.
    const double angle = in.Pattern == 1 ? 0.0 : in.Angle;
    int background = 0;
    // DrawTargetPattern fills foreground. CreateClick shows it in pixels and derives the
    // background count from it.
    DrawTargetPattern(image.get(), in.Pattern, centre.x(), centre.y(), sizes.x(), sizes.y(), angle, in.Background,
                      in.Background, in.Target, background, foreground, in.OddSize);
    // The edge filter runs after drawing, on the whole image.
    if (in.EdgeImage)
        ApplySimpleEdgeFilter(*image);
    return image;
}

namespace {
TemplateEdgeFilter& edgeFilter()
{
    // The filter is empty until SetTemplateEdgeFilter installs one. An empty filter makes
    // ApplySimpleEdgeFilter do nothing.
    static TemplateEdgeFilter filter;
    return filter;
}
}  // namespace

void SetTemplateEdgeFilter(TemplateEdgeFilter filter)
{
    edgeFilter() = std::move(filter);
}

// The image is marked modified only when the installed filter returns 0.
void ApplySimpleEdgeFilter(TmcmImage& image)
{
    // The filter list's "Simple edge filter", first variant, so that edge templates match filtered pictures.
    if (edgeFilter() && edgeFilter()(image, 0, 3) == 0)
        image.SetModified(true);
}

// ---- Preview --------------------------------------------------------------------------------------

class TTemplateView : public QWidget {
public:
    explicit TTemplateView(QWidget* parent) : QWidget(parent)
    {
        setMouseTracking(true);
        setMinimumSize(220, 220);
    }
    // The view does not own the image. The dialog points it at image_ after each replacement and
    // clears it in the dialog's destructor.
    TmcmImage* Image = nullptr;
    bool Fit = false;
    bool Pencil = false;
    // These are the pencil colours for the left and right buttons, kept in step with the dialog's
    // colour panels.
    TColor Target = 0xFFFFFF;
    TColor Background = 0;
    std::function<void(const QString&)> Readout;

    // Fit scales by the smaller ratio, so the whole image fits. Example: a 400 by 200 view and a
    // 100 by 100 image give min(4, 2) = 2. Without Fit, or with no image, the scale is 1.
    double Scale() const
    {
        if (!Image || Image->Width() < 1)
            return 1.0;
        return Fit ? std::min(double(width()) / Image->Width(), double(height()) / Image->Height()) : 1.0;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        if (!Image || Image->IsEmpty())
            return;
        const double s = Scale();
        p.drawImage(QRectF(0, 0, Image->Width() * s, Image->Height() * s), Image->Image());
        // Above a scale of 5, pixels are large enough for a grid line on every pixel border.
        if (s > 5) {
            p.setPen(QColor(192, 220, 192));
            for (int x = 0; x <= Image->Width(); ++x)
                p.drawLine(QPointF(x * s, 0), QPointF(x * s, Image->Height() * s));
            for (int y = 0; y <= Image->Height(); ++y)
                p.drawLine(QPointF(0, y * s), QPointF(Image->Width() * s, y * s));
        }
        p.setPen(Qt::red);
        p.setBrush(Qt::NoBrush);
        // Marks the centre pixel (integer halves Width / 2 and Height / 2) with a square one
        // scaled pixel wide.
        const double side = std::round(s);
        p.drawRect(QRectF((Image->Width() / 2) * s, (Image->Height() / 2) * s, side, side));
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        handle(event, event->buttons());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // On release, buttons() no longer holds the released button, so button() is passed
        // instead. A click without movement therefore still paints one pixel.
        handle(event, event->button());
    }

private:
    void handle(QMouseEvent* event, Qt::MouseButtons buttons)
    {
        if (!Image || Image->IsEmpty())
            return;
        const double s = Scale();
        // Widget coordinates are divided by the scale to reach image coordinates. The fractions
        // are kept for the readout, and the truncated values address the pixel. Example: at scale
        // 2, position (9, 5) is pixel (4, 2) and reads x=4.50 y=2.50.
        const double x = event->position().x() / s, y = event->position().y() / s;
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        if (px < 0 || py < 0 || px >= Image->Width() || py >= Image->Height())
            return;
        if (Pencil && (buttons & (Qt::LeftButton | Qt::RightButton))) {
            // The left button paints Target and the right paints Background. With both held, the
            // left wins.
            Image->SetPixel(px, py, (buttons & Qt::LeftButton) ? Target : Background);
            update();
        }
        // The pixel is read after painting, so the readout shows the new colour. The channels are
        // split as in ToQColor.
        const TColor c = Image->Pixel(px, py);
        if (Readout)
            Readout(QStringLiteral("x=%1 y=%2  R=%3 G=%4 B=%5")
                        .arg(x, 0, 'f', 2)
                        .arg(y, 0, 'f', 2)
                        .arg(c & 0xFF)
                        .arg((c >> 8) & 0xFF)
                        .arg((c >> 16) & 0xFF));
    }
};

// ---- Dialog ---------------------------------------------------------------------------------------

TCreateTemplateForm::TCreateTemplateForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CreateTemplateForm"));
    setWindowTitle(QStringLiteral("Create templates"));
    auto* outer = new QHBoxLayout(this);
    auto* form = new QFormLayout;
    form_ = form;
    outer->addLayout(form);
    pattern_ = new QComboBox;
    pattern_->addItems({QStringLiteral("Ellipse"), QStringLiteral("Cone"), QStringLiteral("Cross"),
                        QStringLiteral("Chessboard"), QStringLiteral("Triangles"), QStringLiteral("Rectangle")});
    form->addRow(QStringLiteral("Pattern"), pattern_);
    format_ = new QComboBox;
    format_->addItems({QStringLiteral("Greyvalues 8 bit"), QStringLiteral("RGB 24 bit")});
    form->addRow(QStringLiteral("Image format"), format_);
    background_ = new TColorPanel;
    background_->SetColor(inputs_.Background);
    form->addRow(QStringLiteral("Background color"), background_);
    target_ = new TColorPanel;
    target_->SetColor(inputs_.Target);
    form->addRow(QStringLiteral("Target color"), target_);
    edge_ = new QCheckBox(QStringLiteral("Kantenbild"));
    form->addRow(edge_);
    auto edit = [&](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    width_ = edit("Width");
    height_ = edit("Height");
    form->addRow(QStringLiteral("Width"), width_);
    form->addRow(QStringLiteral("Height"), height_);
    dx_ = edit("CoordinateX");
    dy_ = edit("CoordinateY");
    centreX_ = new QLabel;
    centreX_->setObjectName(QStringLiteral("CentreX"));
    centreY_ = new QLabel;
    centreY_->setObjectName(QStringLiteral("CentreY"));
    // Puts two widgets side by side in one row layout. The dx and dy rows are kept as layouts so
    // setRowVisible can hide the edit and its centre label together.
    auto pair = [](QWidget* a, QWidget* b) {
        auto* row = new QHBoxLayout;
        row->addWidget(a);
        row->addWidget(b);
        return row;
    };
    odd_ = new QCheckBox(QStringLiteral("ungerade"));
    odd_->setObjectName(QStringLiteral("OddSize"));
    form->addRow(odd_);
    dxRow_ = pair(dx_, centreX_);
    dyRow_ = pair(dy_, centreY_);
    form->addRow(QStringLiteral("Coordinate x"), dxRow_);
    form->addRow(QStringLiteral("Coordinate y"), dyRow_);
    angle_ = edit("Angle");
    angleLabel_ = new QLabel(QStringLiteral("Angle[°]"));
    form->addRow(angleLabel_, angle_);
    a_ = edit("A");
    b_ = edit("B");
    aLabel_ = new QLabel;
    bLabel_ = new QLabel;
    form->addRow(aLabel_, a_);
    form->addRow(bLabel_, b_);
    auto* create = new QPushButton(QStringLiteral("Create"));
    create->setObjectName(QStringLiteral("Create"));
    create->setDefault(true);
    auto* paste = new QPushButton(QStringLiteral("Einfügen"));
    form->addRow(pair(create, paste));

    auto* previewBox = new QGroupBox(QStringLiteral("Preview"));
    auto* preview = new QVBoxLayout(previewBox);
    view_ = new TTemplateView(previewBox);
    preview->addWidget(view_, 1);
    fit_ = new QPushButton(QStringLiteral("Fit"));
    fit_->setCheckable(true);
    pencil_ = new QPushButton(QStringLiteral("Pencil"));
    pencil_->setCheckable(true);
    preview->addLayout(pair(fit_, pencil_));
    readout_ = new QLabel;
    counts_ = new QLabel;
    counts_->setObjectName(QStringLiteral("Counts"));
    preview->addWidget(readout_);
    preview->addWidget(counts_);
    outer->addWidget(previewBox, 1);

    auto* buttons = new QVBoxLayout;
    save_ = new QPushButton(QStringLiteral("Save"));
    save_->setObjectName(QStringLiteral("Save"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    auto* help = new QPushButton(QStringLiteral("Help"));
    imageObject_ = new QPushButton(QStringLiteral("Image object"));
    imageObject_->setObjectName(QStringLiteral("ImageObject"));
    buttons->addWidget(save_);
    buttons->addWidget(close);
    buttons->addWidget(help);
    buttons->addWidget(imageObject_);
    buttons->addStretch();
    outer->addLayout(buttons);

    // Changing the pattern only stores the index and relabels the form; no image is drawn until
    // Create.
    connect(pattern_, &QComboBox::currentIndexChanged, this, [this](int index) {
        inputs_.Pattern = index;
        refreshInputs();
    });
    connect(create, &QPushButton::clicked, this, &TCreateTemplateForm::CreateClick);
    connect(paste, &QPushButton::clicked, this, &TCreateTemplateForm::PasteClick);
    connect(save_, &QPushButton::clicked, this, &TCreateTemplateForm::SaveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The templates are described with the options page that opens this dialog.
    connect(help, &QPushButton::clicked, this, [] {
        Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Extras_Einstellungen_Template matching"));
    });
    connect(imageObject_, &QPushButton::clicked, this, &TCreateTemplateForm::ImageObjectClick);
    connect(fit_, &QPushButton::toggled, this, [this](bool on) {
        view_->Fit = on;
        view_->update();
    });
    connect(pencil_, &QPushButton::toggled, this, [this](bool on) {
        view_->Pencil = on;
        view_->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    });
    // A chosen colour updates inputs_ for the next Create and the pencil colour at once.
    connect(target_, &TColorPanel::ColorChosen, this, [this](TColor c) { view_->Target = inputs_.Target = c; });
    connect(background_, &TColorPanel::ColorChosen, this,
            [this](TColor c) { view_->Background = inputs_.Background = c; });
    view_->Readout = [this](const QString& text) { readout_->setText(text); };
    view_->Target = inputs_.Target;
    view_->Background = inputs_.Background;
    // Fills the edits from the default inputs_, so the first Create reads valid texts.
    refreshInputs();
}

TCreateTemplateForm::~TCreateTemplateForm()
{
    // image_ is freed after this body, but view_, a child, is deleted only later by the QWidget
    // base. Its pointer is therefore cleared first.
    view_->Image = nullptr;
}

bool TCreateTemplateForm::readInputs()
{
    const TTemplateTexts texts{width_->text(), height_->text(), dx_->text(), dy_->text(),
                               angle_->text(), a_->text(),      b_->text()};
    // Any earlier error colour is cleared before the texts are read again.
    for (QLineEdit* e : {width_, height_, dx_, dy_, angle_, a_, b_})
        e->setStyleSheet(QString());
    // The returned index follows the order of the edits below, so the failing field is coloured.
    // Fields before it have already been stored in inputs_.
    const int failed = ReadTemplateInputs(texts, inputs_);
    if (failed >= 0) {
        QLineEdit* edits[] = {width_, height_, dx_, dy_, angle_, a_, b_};
        edits[failed]->setStyleSheet(
            QStringLiteral("background-color: %1;").arg(ToQColor(EditColorInvalid).name()));
        return false;
    }
    // Format, edge and odd size are read only when every text passed.
    inputs_.Rgb = format_->currentIndex() == 1;
    inputs_.EdgeImage = edge_->isChecked();
    inputs_.OddSize = odd_->isChecked();
    // Writes the parsed values back into the edits, so they show the values in the form
    // TemplateTextsOf gives them.
    refreshInputs();
    return true;
}

void TCreateTemplateForm::refreshInputs()
{
    const TTemplateTexts t = TemplateTextsOf(inputs_);
    width_->setText(t.Width);
    height_->setText(t.Height);
    odd_->setChecked(inputs_.OddSize);
    dx_->setText(t.Dx);
    dy_->setText(t.Dy);
    angle_->setText(t.AngleDegrees);
    a_->setText(t.A);
    b_->setText(t.B);
    // The centre labels add Dx and Dy to the exact half of the size. Example: width 25 with Dx 1
    // shows 13.5.
    centreX_->setText(FloatToText(0, 4, inputs_.Width / 2.0 + inputs_.Dx));
    centreY_->setText(FloatToText(0, 4, inputs_.Height / 2.0 + inputs_.Dy));
    static const char* const aTexts[] = {"Semi axis A", "Pattern size x", "Cross length", "", "", "Width x"};
    static const char* const bTexts[] = {"Semi axis B", "Pattern size y", "Cross length", "", "", "Height y"};
    // The pattern index is clamped so that an index outside 0 to 5 cannot read past the label
    // tables.
    const int p = std::clamp(inputs_.Pattern, 0, 5);
    aLabel_->setText(QString::fromLatin1(aTexts[p]));
    bLabel_->setText(QString::fromLatin1(p == 2 ? "Cross width" : bTexts[p]));
    // Whole rows: a hidden input takes its caption and the centre beside it along.
    const bool sizes = p != 3 && p != 4;
    // Chessboard and triangles (3, 4) hide A and B, since TemplatePatternSizes uses the image size
    // for them. The cone (1) hides the angle and offsets, which TemplatePatternCentre and
    // CreateTemplateImage do not use for it.
    form_->setRowVisible(a_, sizes);
    form_->setRowVisible(b_, sizes);
    const bool turns = p != 1;
    form_->setRowVisible(angle_, turns);
    form_->setRowVisible(dxRow_, turns);
    form_->setRowVisible(dyRow_, turns);
    // The counts are those of the last Create; a pasted image does not change them.
    counts_->setText(QStringLiteral("%1 px  %2 px").arg(foreground_).arg(backgroundCount_));
    save_->setEnabled(image_ && !image_->IsEmpty());
    // Adding to the project needs both a picture and an open project.
    imageObject_->setEnabled(save_->isEnabled() && CurrentProject != nullptr);
}

bool TCreateTemplateForm::CreateClick()
{
    if (!readInputs())
        return false;
    image_ = CreateTemplateImage(inputs_, foreground_);
    // Example: a 100 by 100 image with 1200 foreground pixels reports 8800 background pixels. A
    // failed creation reports 0.
    backgroundCount_ = image_ ? inputs_.Width * inputs_.Height - foreground_ : 0;
    // The view must follow image_ at once, since the assignment above freed the previous picture.
    view_->Image = image_.get();
    refreshInputs();
    view_->update();
    // Returns false for rejected input or a failed Create. On rejected input, image_ and the view
    // are unchanged.
    return image_ != nullptr;
}

void TCreateTemplateForm::PasteClick()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    auto image = std::make_unique<TmcmImage>();
    // The current picture is replaced only when the conversion succeeds, so a failed paste keeps
    // it.
    if (!image->FromQImage(qvariant_cast<QImage>(data->imageData())))
        return;
    image_ = std::move(image);
    view_->Image = image_.get();
    refreshInputs();
    view_->update();
}

void TCreateTemplateForm::SaveClick()
{
    // Starts in the project's folder, not in the process's working folder.
    TSaveFileDialog dialog(this, QStringLiteral("Template speichern"));
    if (CurrentProject)
        dialog.setDirectory(CurrentProject->Directory);
    dialog.setNameFilter(QStringLiteral("Bitmaps (*.bmp)"));
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    // Saves only when the dialog was accepted, a file was chosen and a picture exists. A failed
    // save shows the status code and the path in native separators.
    if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty() && image_) {
        const QString file = dialog.selectedFiles().constFirst();
        const int status = image_->SaveToFile(file);
        if (status == 0)
            savedFile_ = file;
        else
            ShowMessageBox(QStringLiteral("The template could not be saved (%1): %2")
                               .arg(status)
                               .arg(QDir::toNativeSeparators(file)),
                           MessageKind::Error, ButtonSet({MessageButton::OK}));
    }
    // The dialog closes as accepted after the save dialog, whatever that returned. savedFile_
    // holds a path only after a successful save.
    done(QDialog::Accepted);
}

void TCreateTemplateForm::ImageObjectClick()
{
    // This is the same condition as the enabled state set in refreshInputs, checked again for
    // direct calls.
    if (!image_ || image_->IsEmpty() || !CurrentProject)
        return;
    auto record = std::make_unique<TImageRecord>();
    SetImageRecordDefaults(*record);
    record->Picture = std::make_unique<TmcmImage>();
    // The project receives a copy, so image_ stays with the dialog and can still be changed or
    // saved.
    record->Picture->Assign(*image_);
    record->Picture->SetModified(true);
    // Ownership passes to the project with the raw pointer, and record stays empty until the check
    // below.
    TImageRecord* added = record.release();
    // A free name: "Template n" may already name a file or image of the project, which saving this picture would replace.
    Services().AddImageToProject(added, FreeProductImageName(QStringLiteral("Template %1").arg(++addedImages_)), 0);
    // Whether the record joined is checked by looking it up in ProjectImages. If it is absent,
    // record takes the pointer back and frees it on return.
    if (ProjectImages.IndexOfObject(added) < 0) {
        record.reset(added);  // no image joined the project
        return;
    }
    // Only a record that joined the project is updated and marks the project modified.
    UpdateImageState(*added);
    CurrentProject->Modified = true;
    Services().UpdateImageTree();
}
