/*
 * Builds the image-processing dialog: a list of project images, an editable list of process steps,
 * six parameter pages, and two linked views of the input and the result that share one zoom and
 * one origin. Choosing an image copies its picture into input_ and fits a thumbnail pair for the
 * contrast page's live preview. Each page's controls write into a working step (WorkLut,
 * WorkFilter, WorkColor, WorkLight, WorkText, WorkCorrelation), and currentWorkingStep turns the
 * current page's one into a TImageStep for Add, Replace and Test. Test runs that single step on
 * the input, Preview runs the step list up to a chosen step, and Start runs the whole list on
 * every selected image through RunImageCorrection. beginRun and endRun set and clear running_,
 * which disables the buttons and makes the editing actions return early; Abort, Esc and closing
 * only raise abort_ and MeasureAbortFlag, and the progress callbacks call processEvents so that
 * those clicks reach the dialog during a run.
 */
#include "ImageCorrForm.h"
#include "EditText.h"
#include "FrameParts.h"
#include "DecimalSpinBox.h"

#include "ChildForm.h"
#include "FrameRegistry.h"
#include "ImageCorrRun.h"
#include "ImagePipeline.h"
#include "ImagePresets.h"
#include "ImageRecord.h"
#include "KeyChoiceList.h"
#include "MainServices.h"
#include "MeasureProgress.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "SaveFileDialog.h"
#include "StatusCodes.h"
#include "UiHelpers.h"
#include "MoveResizeFrame.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SideFiles.h"
#include "StringUnit.h"
#include "TemplateList.h"
#include "TmcmImage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Help topic handed to OpenManualAt by the Help button and to each message box the dialog opens.
const QString kImageCorrHelp = QStringLiteral("Bilder_Bildverarbeitung");
// Shared by the load and the save preset dialogs; the "tvr" suffix is added separately through
// setDefaultSuffix.
const QString kImageCorrPresetFilter = QStringLiteral("Tevo preset files (*.tvr)");
// Each view has this fixed size, and ChooseImage fits the thumbnail into the input view's box, so
// both sizes follow from these two constants.
constexpr int kImageCorrViewWidth = 320;
constexpr int kImageCorrViewHeight = 240;
constexpr double kImageCorrWheelFactor = 1.2;

// TColor keeps red in the low byte, green in bits 8-15 and blue in bits 16-23, so 0x0000FF is pure
// red and 0xFFFFFF is white.
QColor imageCorrColorOf(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Packs a QColor the same way; QColor(0, 128, 255) gives 0 + 32768 + 16711680 = 16744448.
TColor imageCorrColorValue(const QColor& c)
{
    return TColor(c.red()) + 256u * TColor(c.green()) + 65536u * TColor(c.blue());
}

// The value is kept in the "colour" property so imageCorrSwatchColor can read it back exactly; the
// style sheet only shows it.
void imageCorrPaintSwatch(QPushButton* swatch, TColor c)
{
    swatch->setProperty("colour", QVariant::fromValue<uint>(c));
    swatch->setStyleSheet(QStringLiteral("background-color: %1").arg(imageCorrColorOf(c).name()));
}

// A button that was never painted has no "colour" property, and an invalid QVariant converts to 0,
// so it reads as black.
TColor imageCorrSwatchColor(const QPushButton* swatch)
{
    return TColor(swatch->property("colour").toUInt());
}

// Any format other than RGB24 and PAL8 is reported as grey values.
QString imageCorrFormatText(const TmcmImage& picture)
{
    if (picture.ImageFormat() == IF_RGB24)
        return QStringLiteral("RGB 24 bit");
    return picture.ImageFormat() == IF_PAL8 ? QStringLiteral("Color values 8 bit") : QStringLiteral("Greyvalues 8 bit");
}

// Shows or hides a control together with the label at the start of its grid row.
void imageCorrShowRow(QWidget* w, bool on)
{
    // The widget's own visibility is always set; the label is only reached when the widget sits in
    // a grid layout.
    w->setVisible(on);
    auto* grid = qobject_cast<QGridLayout*>(w->parentWidget()->layout());
    // indexOf gives -1 for a widget not in this grid, and the early return then leaves any label
    // alone.
    const int index = grid ? grid->indexOf(w) : -1;
    if (index < 0)
        return;
    int row = 0, column = 0, rs = 0, cs = 0;
    grid->getItemPosition(index, &row, &column, &rs, &cs);
    // The label is the widget at column 0 of the same row; a control that itself sits in column 0
    // is not toggled twice.
    if (QLayoutItem* label = grid->itemAtPosition(row, 0); label && label->widget() && label->widget() != w)
        label->widget()->setVisible(on);
}

// A colour step that refuses the picture's format says so in its own words; every other code is named
// by number.
QString imageCorrErrorText(int status, const TImageStepList& steps, int failedStep)
{
    // The step counts as a colour step only when failedStep is a valid index and that step holds a
    // TFuncColorMode; -1 or an index past the list falls back to the numbered text.
    const bool colour = failedStep >= 0 && failedStep < int(steps.size()) &&
                        std::holds_alternative<TFuncColorMode>(steps[size_t(failedStep)].Step);
    return status == kStepFormatRefused && colour
               ? kStepFormatRefusedText
               : QStringLiteral("Image processing error ") + QString::number(status);
}

}  // namespace

// One of the two linked views: the form's picture at the shared zoom and pan.
class TCorrImageView : public QWidget {
public:
    // Both views read the zoom and origin from the form, so a pan or zoom in either one moves
    // both; result_ only chooses which picture is drawn.
    TCorrImageView(TImageCorrForm& form, bool result, QWidget* parent) : QWidget(parent), form_(form), result_(result)
    {
        setFixedSize(kImageCorrViewWidth, kImageCorrViewHeight);
        setMouseTracking(true);
    }
    // The result view shows the result picture, the input view the input picture; either may be
    // null before an image is chosen or run.
    const TmcmImage* Picture() const { return result_ ? form_.ResultPicture() : form_.InputPicture(); }

protected:
    // The dark grey fill shows wherever the view reaches past the picture's edges.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::darkGray);
        const TmcmImage* picture = Picture();
        double zoom = form_.ViewZoom();
        QPointF origin = form_.ViewOrigin();
        // In the result view the live thumbnail, when the form offers one, replaces the shared
        // zoom and pan for this paint only.
        if (result_ && form_.LivePicture()) {
            // The live thumbnail is the input fitted to the view: shown whole, at zoom 1.
            picture = form_.LivePicture();
            zoom = 1.0;
            origin = QPointF(0, 0);
        }
        if (!picture || picture->IsEmpty())
            return;
        // Only the visible part is drawn, so large pictures stay quick.
        const QRectF visible = QRectF(-origin.x() / zoom, -origin.y() / zoom, width() / zoom, height() / zoom)
                                   .intersected(QRectF(0, 0, picture->Width(), picture->Height()));
        if (visible.isEmpty())
            return;
        // The clipped part is mapped forward again, so the drawn rectangle lands exactly where
        // those pixels belong on screen.
        const QRectF target(origin.x() + visible.x() * zoom, origin.y() + visible.y() * zoom, visible.width() * zoom,
                            visible.height() * zoom);
        p.drawImage(target, picture->Image(), visible);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // A right click fits the picture back into the views instead of starting any drag.
        if (event->button() == Qt::RightButton) {
            form_.FitViews();
            return;
        }
        if (event->button() == Qt::LeftButton) {
            // pressAt_ is always recorded so the release can tell a click from a drag, even when
            // the area frame blocks panning.
            pressAt_ = event->position();
            // With the area frame shown a left drag is the frame's: the views stay where they are.
            if (!form_.AreaFrame->isVisible())
                dragStart_ = event->position();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // dragStart_.x() >= 0 marks a pan in progress; it is -1 before a press, after a release,
        // and when the press fell on a view with the area frame shown.
        if ((event->buttons() & Qt::LeftButton) && dragStart_.x() >= 0) {
            const QPointF shift = event->position() - dragStart_;
            dragStart_ = event->position();
            // The origin moves by the pointer's shift since the last move, at the same zoom, so
            // both views pan together.
            form_.SetViewZoom(form_.ViewZoom(), form_.ViewOrigin() + shift);
            return;
        }
        // Without a pan the pointer position is reported for the pixel readout and the g -> g'
        // path.
        form_.PointerOverView(result_, event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A click without a drag picks the pixel's colour.
        if (event->button() == Qt::LeftButton && (event->position() - pressAt_).manhattanLength() < 2)
            form_.ViewClicked(result_, event->position().toPoint());
        // Clearing dragStart_ ends the pan, so a later move with the button held does not continue
        // it.
        dragStart_ = QPointF(-1, -1);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        // Only the sign of the vertical wheel delta matters; a large delta still zooms by one
        // factor.
        const double f = event->angleDelta().y() > 0 ? kImageCorrWheelFactor : 1.0 / kImageCorrWheelFactor;
        // The picture point under the pointer stays put.
        const QPointF at = event->position();
        // The picture point under the pointer is (at - origin) / zoom; choosing origin = at - (at
        // - origin) * f keeps it there at zoom * f. With at (100, 0), origin (0, 0) and f 1.2 the
        // new origin is (-20, 0).
        const QPointF origin = at - (at - form_.ViewOrigin()) * f;
        form_.SetViewZoom(form_.ViewZoom() * f, origin);
        event->accept();
    }

private:
    TImageCorrForm& form_;
    bool result_;
    QPointF dragStart_{-1, -1};
    QPointF pressAt_{-1, -1};
};

// The 128 x 128 curve diagram of the contrast page: the working tables, optionally over the
// source's histogram, and the g -> g' path.
class TCorrCurveDiagram : public QWidget {
public:
    // Two extra pixels leave a one-pixel border on each side; paintEvent draws it and then shifts
    // its painter by (1, 1).
    TCorrCurveDiagram(TImageCorrForm& form, QWidget* parent) : QWidget(parent), form_(form)
    {
        setFixedSize(kCurveDiagramSize + 2, kCurveDiagramSize + 2);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::black);
        p.drawRect(0, 0, width() - 1, height() - 1);
        p.translate(1, 1);
        // Intensity checked makes all three colour curves count as shown, whatever their own boxes
        // say.
        const bool intensity = form_.Channels[0]->isChecked();
        const std::array<bool, 3> channel{form_.Channels[1]->isChecked() || intensity,
                                          form_.Channels[2]->isChecked() || intensity,
                                          form_.Channels[3]->isChecked() || intensity};
        const TImageRecord* source = form_.SourceImage;
        const TmcmImage* picture = form_.InputPicture();
        // The histogram is drawn only when "Histogram" is checked and the source has a valid
        // histogram and an input picture exists.
        if (form_.CheckHistogram->isChecked() && source && source->Histogram && source->HistogramValid && picture) {
            const bool colour = picture->ImageFormat() == IF_RGB24;
            const std::array<QColor, 3> tints{QColor(255, 198, 198), QColor(198, 255, 198), QColor(198, 198, 255)};
            // A colour picture draws up to three tinted channel histograms; any other picture
            // draws channel 0 in grey, and only while Intensity is checked.
            for (int c = 0; c < (colour ? 3 : 1); ++c) {
                if (colour ? !form_.Channels[size_t(c + 1)]->isChecked() : !intensity)
                    continue;
                const HistogramChannel& h = (*source->Histogram)[size_t(c)];
                // The tallest bar fills 127 pixels: a count of 50 with a highest count of 200
                // reaches y = 127 - round(31.75) = 95.
                const int highest = *std::max_element(std::begin(h.Counts), std::end(h.Counts));
                // A channel whose counts are all zero is skipped, which also avoids dividing by
                // zero.
                if (highest <= 0)
                    continue;
                p.setPen(colour ? tints[size_t(c)] : QColor(198, 198, 198));
                for (int g = 0; g < 256; ++g) {
                    const int y = 127 - int(std::nearbyint(double(h.Counts[g]) / highest * 127));
                    p.drawLine(CurveDiagramX(g), 127, CurveDiagramX(g), y);
                }
            }
        }
        const TFuncLookupTable& lut = form_.WorkLut;
        const std::array<const TStepTable*, 3> tables{&lut.Red, &lut.Green, &lut.Blue};
        const std::array<QColor, 3> pens{Qt::red, Qt::green, Qt::blue};
        // Blue is drawn first and red last, so the red or black curve ends on top where they
        // overlap.
        for (int c = 2; c >= 0; --c) {
            if (!channel[size_t(c)])
                continue;
            // With Intensity checked the first curve is drawn in black to stand for all three
            // channels.
            p.setPen(c == 0 && intensity ? QColor(Qt::black) : pens[size_t(c)]);
            for (int g = 1; g < 256; ++g)
                p.drawLine(CurveDiagramX(g - 1), CurveDiagramY((*tables[size_t(c)])[size_t(g - 1)]), CurveDiagramX(g),
                           CurveDiagramY((*tables[size_t(c)])[size_t(g)]));
        }
        // The dashed path is drawn only while PathValue() is not negative; the values come from
        // the pixel last hovered with "g -> g'" checked.
        if (form_.PathValue() >= 0) {
            // The path from each channel's value on the input axis up to its curve and across.
            for (int c = 0; c < 3; ++c) {
                const int g = form_.PathValues()[size_t(c)];
                if (!channel[size_t(c)])
                    continue;
                p.setPen(QPen(pens[size_t(c)], 1, Qt::DashLine));
                // A dashed line rises from the bottom line at the input value g to its curve and
                // then runs left to the output axis at x = 0.
                const int y = CurveDiagramY((*tables[size_t(c)])[size_t(g)]);
                p.drawLine(CurveDiagramX(g), 127, CurveDiagramX(g), y);
                p.drawLine(CurveDiagramX(g), y, 0, y);
            }
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Subtracting (1, 1) undoes the border so the position matches the painted diagram; a move
        // passes "drawing" only while the left button is held.
        form_.DiagramPointer(event->position().toPoint() - QPoint(1, 1), event->buttons() & Qt::LeftButton, false);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // A left press starts a freehand stroke; DiagramPointer draws nothing unless the method is
        // 13.
        if (event->button() == Qt::LeftButton)
            form_.DiagramPointer(event->position().toPoint() - QPoint(1, 1), true, false);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release passes "released", which ends the stroke so the next one does not join to
        // this point.
        if (event->button() == Qt::LeftButton)
            form_.DiagramPointer(event->position().toPoint() - QPoint(1, 1), false, true);
    }

private:
    TImageCorrForm& form_;
};

// ---- Construction ------------------------------------------------------------------------------

TImageCorrForm::TImageCorrForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    // Layout: a top row of the image and step lists, the parameter pages and the two views, then
    // the buttons, the error label and the status bar.
    setWindowTitle(QStringLiteral("Image processing"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    // Images and process steps.
    auto* left = new QVBoxLayout;
    top->addLayout(left);
    auto* imagesGroup = new QGroupBox(QStringLiteral("Images"), this);
    auto* imagesLayout = new QVBoxLayout(imagesGroup);
    // A row reached with the keys in either list is taken as a click on it.
    ImageList = NewKeyChoiceList([this](int row) { ChooseImage(ImageList->item(row)->data(Qt::UserRole).toInt()); },
                                 imagesGroup);
    // Several images can be selected for Start; only the clicked or key-reached one is shown in
    // the views.
    ImageList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    imagesLayout->addWidget(ImageList);
    left->addWidget(imagesGroup);
    auto* stepsGroup = new QGroupBox(QStringLiteral("Process steps"), this);
    auto* stepsLayout = new QVBoxLayout(stepsGroup);
    StepList = NewKeyChoiceList([this](int row) { ShowStep(row); }, stepsGroup);
    StepList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    stepsLayout->addWidget(StepList);
    auto* stepButtons = new QHBoxLayout;
    // The lambda captures the local layouts by reference, which only works because it is called
    // within this constructor.
    auto makeStepButton = [&](QToolButton*& b, const QString& text, const QString& hint) {
        b = new QToolButton(stepsGroup);
        b->setText(text);
        b->setToolTip(hint);
        stepButtons->addWidget(b);
    };
    makeStepButton(ButtonAdd, QStringLiteral("+"), QStringLiteral("Add current function"));
    makeStepButton(ButtonReplace, QStringLiteral("<>"), QStringLiteral("Replace selected function"));
    makeStepButton(ButtonPreviewUpTo, QStringLiteral(">|"), QStringLiteral("Show preview up to selected function"));
    makeStepButton(ButtonRemove, QStringLiteral("-"), QStringLiteral("Remove selected functions"));
    makeStepButton(ButtonUp, QStringLiteral("^"), QStringLiteral("Move up selected objects"));
    makeStepButton(ButtonDown, QStringLiteral("v"), QStringLiteral("Move down selected objects"));
    stepsLayout->addLayout(stepButtons);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(QStringLiteral("Preset"), stepsGroup));
    // Index 0 loads and index 1 saves; names appended later follow at index 2 onward, in step with
    // PresetFiles.
    Presets = new QComboBox(stepsGroup);
    Presets->addItems({QStringLiteral("Load preset"), QStringLiteral("Save preset")});
    // The box shows no entry; PresetChosen puts it back to -1 after every choice.
    Presets->setCurrentIndex(-1);
    presetRow->addWidget(Presets, 1);
    stepsLayout->addLayout(presetRow);
    left->addWidget(stepsGroup);

    // Pages.
    Pages = new QTabWidget(this);
    // The tab order must match the PageContrast..PageCorrelation indices that the build calls and
    // every page switch use.
    const QString pageNames[6] = {QStringLiteral("Contrast"),       QStringLiteral("Filter"),
                                  QStringLiteral("Color"),          QStringLiteral("Light fall-off"),
                                  QStringLiteral("Text"),           QStringLiteral("Correlation")};
    for (const QString& name : pageNames)
        Pages->addTab(new QWidget(Pages), name);
    buildContrastPage(Pages->widget(PageContrast));
    buildFilterPage(Pages->widget(PageFilter));
    buildColorPage(Pages->widget(PageColor));
    buildLightPage(Pages->widget(PageLightFallOff));
    buildTextPage(Pages->widget(PageText));
    buildCorrelationPage(Pages->widget(PageCorrelation));
    Pages->setMinimumWidth(460);  // all six page tabs readable
    top->addWidget(Pages);

    // The linked views.
    auto* views = new QVBoxLayout;
    top->addLayout(views);
    auto* inputGroup = new QGroupBox(QStringLiteral("Input image"), this);
    auto* inputLayout = new QVBoxLayout(inputGroup);
    InputView = new TCorrImageView(*this, false, inputGroup);
    inputLayout->addWidget(InputView);
    views->addWidget(inputGroup);
    auto* resultGroup = new QGroupBox(QStringLiteral("Result image"), this);
    auto* resultLayout = new QVBoxLayout(resultGroup);
    ResultView = new TCorrImageView(*this, true, resultGroup);
    resultLayout->addWidget(ResultView);
    views->addWidget(resultGroup);
    // As a child of the input view the frame's geometry is in that view's pixels, the same space
    // zoom_ and origin_ describe.
    AreaFrame = new MoveResizeFrame(InputView);
    AreaFrame->SetHandleColor(Qt::white);
    AreaFrame->hide();

    // Buttons.
    auto* buttons = new QHBoxLayout;
    // The checkable AOI button shows or hides the area frame; its menu's "Reset" sets the area
    // back to the whole picture.
    ButtonAoi = new QToolButton(this);
    ButtonAoi->setText(QStringLiteral("AOI"));
    ButtonAoi->setToolTip(QStringLiteral("Select area of interest"));
    ButtonAoi->setCheckable(true);
    auto* aoiMenu = new QMenu(ButtonAoi);
    aoiMenu->addAction(QStringLiteral("Reset"), this, [this] { ResetAreaOfInterest(); });
    ButtonAoi->setMenu(aoiMenu);
    ButtonAoi->setPopupMode(QToolButton::MenuButtonPopup);
    ButtonLive = new QToolButton(this);
    ButtonLive->setText(QStringLiteral("Live"));
    ButtonLive->setCheckable(true);
    ButtonOverwrite = new QToolButton(this);
    ButtonOverwrite->setText(QStringLiteral("Overwrite"));
    ButtonOverwrite->setToolTip(QStringLiteral("Images are overwritten automatically"));
    ButtonOverwrite->setCheckable(true);
    ButtonTest = new QPushButton(QStringLiteral("Test"), this);
    ButtonTest->setToolTip(QStringLiteral("Test current function"));
    ButtonInput = new QPushButton(QStringLiteral("Input"), this);
    ButtonPreview = new QPushButton(QStringLiteral("Preview"), this);
    ButtonPreview->setToolTip(QStringLiteral("Preview about all functions"));
    ButtonStart = new QPushButton(QStringLiteral("Start"), this);
    ButtonImageObject = new QPushButton(QStringLiteral("Image object"), this);
    ButtonImageObject->setToolTip(QStringLiteral("Creates an image object for the result image"));
    ButtonAbort = new QPushButton(QStringLiteral("Abort"), this);
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonHelp = new QPushButton(QStringLiteral("Help"), this);
    // The buttons appear in this order from left to right.
    for (QWidget* w : std::initializer_list<QWidget*>{ButtonAoi, ButtonLive, ButtonTest, ButtonInput, ButtonOverwrite,
                                                      ButtonPreview, ButtonStart, ButtonImageObject, ButtonAbort,
                                                      ButtonClose, ButtonHelp})
        buttons->addWidget(w);
    layout->addLayout(buttons);
    ErrorLabel = new QLabel(this);
    ErrorLabel->setStyleSheet(QStringLiteral("color: red"));
    ErrorLabel->hide();
    layout->addWidget(ErrorLabel);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // Panel 0 shows the chosen file and its format, or the abort count; panel 1 shows the pixel
    // readout or the diagram's g values.
    for (QLabel*& panel : StatusPanels) {
        panel = new QLabel(StatusBar);
        panel->setMinimumWidth(200);
        StatusBar->addWidget(panel);
    }
    // The bar is only shown while showStepProgress reports less than 100 percent.
    Progress = new QProgressBar(StatusBar);
    Progress->setRange(0, 100);
    Progress->hide();
    StatusBar->addWidget(Progress, 1);
    layout->addWidget(StatusBar);

    // The working text step uses the dialog's font, transparent.
    WorkText.HasFont = true;
    WorkText.Font.Name = font().family();
    WorkText.Font.Size = std::max(1, font().pointSize());
    WorkText.BrushStyle = 1;

    // A mouse click on an image chooses it by the number stored in the item.
    connect(ImageList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ChooseImage(item->data(Qt::UserRole).toInt()); });
    // Selection changes in either list only re-evaluate which buttons are enabled.
    connect(ImageList, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(StepList, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(StepList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ShowStep(StepList->row(item)); });
    connect(ButtonAdd, &QToolButton::clicked, this, [this] { AddStep(); });
    connect(ButtonReplace, &QToolButton::clicked, this, [this] { ReplaceStep(); });
    connect(ButtonRemove, &QToolButton::clicked, this, [this] { RemoveSteps(); });
    connect(ButtonUp, &QToolButton::clicked, this, [this] { MoveSteps(true); });
    connect(ButtonDown, &QToolButton::clicked, this, [this] { MoveSteps(false); });
    connect(ButtonPreviewUpTo, &QToolButton::clicked, this, [this] { Preview(true); });
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { Preview(false); });
    connect(ButtonTest, &QPushButton::clicked, this, [this] { Test(); });
    // Live makes "Test" checkable and checked so it shows the live state; switching on runs one
    // Test at once, and thumbShown_ false stops a stale thumbnail from showing.
    connect(ButtonLive, &QToolButton::toggled, this, [this](bool on) {
        ButtonTest->setCheckable(on);
        ButtonTest->setChecked(on);
        thumbShown_ = false;
        ResultView->update();
        if (on)
            Test();
    });
    connect(ButtonStart, &QPushButton::clicked, this, [this] { Start(); });
    connect(ButtonImageObject, &QPushButton::clicked, this, [this] { MakeImageObject(); });
    connect(ButtonInput, &QPushButton::clicked, this, [this] { ResultToInput(); });
    // Abort only raises the flags; a running pipeline sees them after processEvents in a progress
    // callback lets this click through.
    connect(ButtonAbort, &QPushButton::clicked, this, [this] {
        if (running_) {
            abort_ = true;
            MeasureAbortFlag = true;
        }
    });
    // Close does nothing during a run, so the dialog cannot go away under a running step.
    connect(ButtonClose, &QPushButton::clicked, this, [this] {
        if (!running_)
            reject();
    });
    connect(ButtonHelp, &QPushButton::clicked, this,
            [this] { host_.OpenManualAt(ApplicationSettings.ManualFile, kImageCorrHelp); });
    // A declined confirmation unchecks the button under a signal blocker so this handler does not
    // run again for the change.
    connect(ButtonOverwrite, &QToolButton::toggled, this, [this](bool on) {
        if (on && ShowMessageBoxHelp(QStringLiteral("Caution: All processed image files will be overwritten automatically"),
                                     MessageKind::Confirmation, ButtonSet({MessageButton::OK, MessageButton::Abort}),
                                     kImageCorrHelp)
                      != mrOK) {
            const QSignalBlocker block(ButtonOverwrite);
            ButtonOverwrite->setChecked(false);
        }
    });
    connect(ButtonAoi, &QToolButton::toggled, this, [this](bool on) { SetAreaOfInterestShown(on); });
    connect(AreaFrame, &MoveResizeFrame::Moved, this, [this] { frameChanged(); });
    connect(AreaFrame, &MoveResizeFrame::Resized, this, [this] { frameChanged(); });
    // activated fires only on a user choice, not on setCurrentIndex, so resetting the box to -1
    // triggers nothing.
    connect(Presets, &QComboBox::activated, this, [this](int index) { PresetChosen(index); });
    // With no image chosen yet this disables every button that needs a picture, a result or a
    // step.
    updateButtons();
}

TImageCorrForm::~TImageCorrForm() = default;

void TImageCorrForm::buildContrastPage(QWidget* page)
{
    // The contrast page: one row per parameter, each shown only for the lookup-table methods that
    // use it.
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Method"), page), 0, 0);
    LutMethod = new QComboBox(page);
    // The combobox index is the lookup method number that UpdateLookupTable, showContrastControls
    // and ShowStep switch on.
    for (const QString& name : LookupMethodNames)
        LutMethod->addItem(name);
    grid->addWidget(LutMethod, 0, 1, 1, 3);
    // Each call adds a label, a spin box and a slider on one row and records the spin-slider pair
    // so showContrastControls can hide both.
    auto spin = [&](QSpinBox*& s, int min, int max, int value, int row, const QString& label) {
        grid->addWidget(new QLabel(label, page), row, 0);
        s = new QSpinBox(page);
        s->setRange(min, max);
        s->setValue(value);
        grid->addWidget(s, row, 1);
        // Each value slider mirrors its spin edit.
        auto* slider = new QSlider(Qt::Horizontal, page);
        slider->setRange(min, max);
        slider->setValue(value);
        grid->addWidget(slider, row, 2, 1, 2);
        valueSliders_.push_back({s, slider});
        QSpinBox* edit = s;
        // The slider sets the spin box, whose handler moves the slider under a blocker and
        // rebuilds the table, so a change on either side rebuilds it once.
        connect(slider, &QSlider::valueChanged, edit, &QSpinBox::setValue);
        connect(edit, &QSpinBox::valueChanged, this, [this, slider](int v) {
            {
                const QSignalBlocker block(slider);
                slider->setValue(v);
            }
            UpdateLookupTable();
        });
    };
    spin(Threshold1, 0, 255, 0, 1, QStringLiteral("Threshold"));
    spin(Threshold2, 0, 255, 255, 2, QStringLiteral("Threshold 2"));
    spin(StepCount, kStepsMin, kStepsMax, 256, 3, QStringLiteral("Steps"));
    spin(Contrast, kContrastMin, kContrastMax, 0, 4, QStringLiteral("Contrast"));
    spin(Brightness, -255, 255, 0, 5, QStringLiteral("Brightness"));
    grid->addWidget(new QLabel(QStringLiteral("Gamma"), page), 6, 0);
    // A gamma of 0 could not be read back as a positive gamma, so the range starts at 0.001.
    Gamma = new TDecimalSpinBox(page);
    // Three decimals: with two the lower limit 0.001 would show and read as a gamma of 0.
    Gamma->setDecimals(3);
    Gamma->setRange(0.001, 10);
    Gamma->setSingleStep(0.02);
    Gamma->setValue(1);
    grid->addWidget(Gamma, 6, 1);
    // The gamma slider works on its own 1..100 scale; SliderOfGamma and GammaOfSlider convert in
    // each direction.
    GammaSlider = new QSlider(Qt::Horizontal, page);
    GammaSlider->setRange(1, 100);
    GammaSlider->setValue(SliderOfGamma(1));
    grid->addWidget(GammaSlider, 6, 2, 1, 2);
    connect(Gamma, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        {
            const QSignalBlocker block(GammaSlider);
            GammaSlider->setValue(SliderOfGamma(v));
        }
        UpdateLookupTable();
    });
    // A slider move sets the gamma box, whose own handler then updates the slider position and the
    // table.
    connect(GammaSlider, &QSlider::valueChanged, this, [this](int p) { Gamma->setValue(GammaOfSlider(p)); });
    BackColor = new QPushButton(page);
    BackColor->setFixedSize(24, 18);
    // The background colour starts black and is only shown for method 14.
    imageCorrPaintSwatch(BackColor, 0);
    grid->addWidget(BackColor, 7, 1);
    // The pixel under the pointer: its colour and its red, green and blue parts.
    auto* swatches = new QHBoxLayout;
    // The four pixel swatches show the hovered colour and its red, green and blue parts;
    // PointerOverView fills them.
    for (QLabel*& swatch : PixelSwatches) {
        swatch = new QLabel(page);
        swatch->setFixedSize(18, 18);
        swatch->setAutoFillBackground(true);
        swatches->addWidget(swatch);
    }
    swatches->addStretch();
    grid->addLayout(swatches, 7, 2, 1, 2);
    connect(BackColor, &QPushButton::clicked, this, [this] { pickColor(BackColor); });
    auto* channels = new QHBoxLayout;
    const QString channelNames[4] = {QStringLiteral("Intensity"), QStringLiteral("Red"), QStringLiteral("Green"),
                                     QStringLiteral("Blue")};
    // Box 0 is Intensity and boxes 1..3 are red, green and blue; box c becomes bit c of the
    // channel mask built in UpdateLookupTable.
    for (int c = 0; c < 4; ++c) {
        Channels[size_t(c)] = new QCheckBox(channelNames[c], page);
        Channels[size_t(c)]->setChecked(true);
        channels->addWidget(Channels[size_t(c)]);
        connect(Channels[size_t(c)], &QCheckBox::toggled, this, [this] { UpdateLookupTable(); });
    }
    grid->addLayout(channels, 8, 0, 1, 4);
    CheckHistogram = new QCheckBox(QStringLiteral("Histogram"), page);
    CheckPath = new QCheckBox(QStringLiteral("g -> g'"), page);
    grid->addWidget(CheckHistogram, 9, 0);
    grid->addWidget(CheckPath, 9, 1);
    // "g -> g'" has no handler of its own: PointerOverView checks it before updating the path.
    connect(CheckHistogram, &QCheckBox::toggled, this, [this] { UpdateLookupTable(); });
    Diagram = new TCorrCurveDiagram(*this, page);
    grid->addWidget(Diagram, 10, 0, 1, 4);
    grid->setRowStretch(11, 1);
    // A new method first changes which rows show and their labels, then rebuilds the table with
    // the new method.
    connect(LutMethod, &QComboBox::currentIndexChanged, this, [this] {
        showContrastControls();
        UpdateLookupTable();
    });
    // Shows only the rows of the method selected at start.
    showContrastControls();
}

void TImageCorrForm::buildFilterPage(QWidget* page)
{
    // The filter page: the method chooses which of effect, size, threshold and noise rows are
    // visible.
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Method"), page), 0, 0);
    FilterMethod = new QComboBox(page);
    for (const QString& name : FilterMethodNames)
        FilterMethod->addItem(name);
    grid->addWidget(FilterMethod, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Effect"), page), 1, 0);
    FilterEffect = new QSlider(Qt::Horizontal, page);
    // The effect position 0..2 indexes the effect names chosen in showFilterControls.
    FilterEffect->setRange(0, 2);
    grid->addWidget(FilterEffect, 1, 1);
    FilterEffectText = new QLabel(page);
    grid->addWidget(FilterEffectText, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Filter size"), page), 3, 0);
    FilterSize = new QSpinBox(page);
    FilterSize->setRange(1, kFilterSizeMax);
    // Steps of 2 from the start value 3 give the sizes 3, 5, 7 and so on.
    FilterSize->setSingleStep(2);
    FilterSize->setValue(3);
    FilterSize->setToolTip(QStringLiteral("1 ... %1").arg(kFilterSizeMax));
    grid->addWidget(FilterSize, 3, 1);
    FilterThresholdLabel = new QLabel(QStringLiteral("Threshold"), page);
    grid->addWidget(FilterThresholdLabel, 4, 0);
    FilterThreshold = new QSpinBox(page);
    FilterThreshold->setRange(-kFilterThresholdLimit, kFilterThresholdLimit);
    FilterThreshold->setToolTip(QStringLiteral("-%1 ... %1").arg(kFilterThresholdLimit));
    grid->addWidget(FilterThreshold, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Noise"), page), 5, 0);
    NoiseLevel = new TDecimalSpinBox(page);
    NoiseLevel->setDecimals(1);
    NoiseLevel->setRange(0, 255);
    NoiseLevel->setToolTip(QStringLiteral("0 ... 255"));
    grid->addWidget(NoiseLevel, 5, 1);
    grid->setRowStretch(6, 1);
    // An index of -1 (an empty combobox) is stored as method 0.
    connect(FilterMethod, &QComboBox::currentIndexChanged, this, [this](int index) {
        WorkFilter.FilterMethod = std::uint8_t(std::max(0, index));
        showFilterControls();
        liveTest();
    });
    connect(FilterEffect, &QSlider::valueChanged, this, [this](int v) {
        WorkFilter.FilterEffect = v;
        showFilterControls();
        liveTest();
    });
    // Size, threshold and noise only trigger a live test here; readStepParameters copies their
    // values into WorkFilter.
    for (QSpinBox* s : {FilterSize, FilterThreshold})
        connect(s, &QSpinBox::valueChanged, this, [this] { liveTest(); });
    connect(NoiseLevel, &QDoubleSpinBox::valueChanged, this, [this] { liveTest(); });
    showFilterControls();
}

void TImageCorrForm::buildColorPage(QWidget* page)
{
    // The colour page shows the input's format and the result format the colour step will produce.
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Input image"), page), 0, 0);
    ColorFormat = new QLabel(page);
    grid->addWidget(ColorFormat, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Result image"), page), 1, 0);
    ColorMode = new QComboBox(page);
    for (const QString& name : ColorModeNames)
        ColorMode->addItem(name);
    grid->addWidget(ColorMode, 1, 1);
    grid->setRowStretch(2, 1);
    // The chosen index is stored as the colour mode number in WorkColor.
    connect(ColorMode, &QComboBox::currentIndexChanged, this, [this](int index) {
        WorkColor.ColorMode = std::uint8_t(std::max(0, index));
        liveTest();
    });
}

void TImageCorrForm::buildLightPage(QWidget* page)
{
    // The light fall-off page: ChooseImage and ShowStep fill the three lengths, readStepParameters
    // reads them back.
    auto* grid = new QGridLayout(page);
    const QString labels[3] = {QStringLiteral("Image format x"), QStringLiteral("Image format y"),
                               QStringLiteral("Focal length")};
    // Pointers to the member pointers let one loop create each edit and store it in its field.
    QLineEdit** edits[3] = {&FormatX, &FormatY, &FocalLength};
    for (int k = 0; k < 3; ++k) {
        grid->addWidget(new QLabel(labels[k], page), k, 0);
        *edits[k] = new QLineEdit(page);
        grid->addWidget(*edits[k], k, 1);
    }
    // Checked, Preview passes the source image's orientation and Start passes FromCameraData to
    // the run.
    FromCameraData = new QCheckBox(QStringLiteral("from camera data"), page);
    FromCameraData->setChecked(true);
    grid->addWidget(FromCameraData, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
}

void TImageCorrForm::buildTextPage(QWidget* page)
{
    // The text page: corner, position, colours, text lines and font of the text step.
    auto* grid = new QGridLayout(page);
    auto* corners = new QHBoxLayout;
    auto* group = new QButtonGroup(page);
    const QString cornerTexts[5] = {QStringLiteral("+"), QStringLiteral("TL"), QStringLiteral("TR"),
                                    QStringLiteral("BL"), QStringLiteral("BR")};
    // Button id k is the TextCorner value stored by the idClicked handler; 0 is the "+" button,
    // checked at start.
    for (int k = 0; k < 5; ++k) {
        Corners[size_t(k)] = new QToolButton(page);
        Corners[size_t(k)]->setText(cornerTexts[k]);
        Corners[size_t(k)]->setCheckable(true);
        group->addButton(Corners[size_t(k)], k);
        corners->addWidget(Corners[size_t(k)]);
    }
    Corners[0]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { WorkText.TextCorner = std::uint8_t(id); });
    grid->addLayout(corners, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Position x"), page), 1, 0);
    TextPosX = new QLineEdit(QStringLiteral("0"), page);
    grid->addWidget(TextPosX, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Position y"), page), 2, 0);
    TextPosY = new QLineEdit(QStringLiteral("0"), page);
    grid->addWidget(TextPosY, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Color"), page), 3, 0);
    auto* colours = new QHBoxLayout;
    TextColor = new QPushButton(page);
    TextBackColor = new QPushButton(page);
    // Both swatches start black; the text colour is then painted white.
    for (QPushButton* swatch : {TextColor, TextBackColor}) {
        swatch->setFixedSize(24, 18);
        imageCorrPaintSwatch(swatch, 0);
        colours->addWidget(swatch);
        connect(swatch, &QPushButton::clicked, this, [this, swatch] { pickColor(swatch); });
    }
    imageCorrPaintSwatch(TextColor, 0xFFFFFF);
    TextOpaque = new QCheckBox(QStringLiteral("Opaque"), page);
    colours->addWidget(TextOpaque);
    grid->addLayout(colours, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Text"), page), 4, 0);
    TextLines = new QPlainTextEdit(QStringLiteral("Tevo"), page);
    grid->addWidget(TextLines, 5, 0, 1, 2);
    TextFont = new QPushButton(QStringLiteral("Font"), page);
    grid->addWidget(TextFont, 6, 0);
    connect(TextFont, &QPushButton::clicked, this, [this] {
        // The font dialog opens with the working font, and an accepted font is copied into
        // WorkText and shown in the text edit.
        QFontDialog dialog(QFont(WorkText.Font.Name, WorkText.Font.Size), this);
        if (RunModal(dialog) != QDialog::Accepted)
            return;
        WorkText.HasFont = true;
        WorkText.Font.Name = dialog.selectedFont().family();
        WorkText.Font.Size = std::max(1, dialog.selectedFont().pointSize());
        TextLines->setFont(dialog.selectedFont());
    });
    // The edit's background shows the back colour while "Opaque" is on; BrushStyle 0 is opaque and
    // 1 transparent.
    connect(TextOpaque, &QCheckBox::toggled, this, [this](bool on) {
        WorkText.BrushStyle = on ? 0 : 1;
        TextLines->setStyleSheet(on ? QStringLiteral("background-color: %1")
                                          .arg(imageCorrColorOf(imageCorrSwatchColor(TextBackColor)).name())
                                    : QString());
    });
}

void TImageCorrForm::buildCorrelationPage(QWidget* page)
{
    // The correlation page picks a template from template list 0 and a threshold between -1 and 1.
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Template"), page), 0, 0);
    Template = new QComboBox(page);
    grid->addWidget(Template, 0, 1);
    TemplateSize = new QLabel(page);
    grid->addWidget(TemplateSize, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Threshold"), page), 2, 0);
    CorrThreshold = new TDecimalSpinBox(page);
    CorrThreshold->setRange(-1, 1);
    CorrThreshold->setDecimals(2);
    CorrThreshold->setSingleStep(0.05);
    grid->addWidget(CorrThreshold, 2, 1);
    grid->setRowStretch(3, 1);
    connect(Template, &QComboBox::currentIndexChanged, this, [this] { templateChosen(); });
}

// Shows the chosen template's size, or nothing when list 0 does not exist or has no such name.
void TImageCorrForm::templateChosen()
{
    const TTemplateList* list = TemplateListOf(0);
    const TTemplateRecord* record = list ? list->Find(Template->currentText()) : nullptr;
    TemplateSize->setText(record ? QString::number(record->TemplateWidth) + QStringLiteral(" x ") +
                                       QString::number(record->TemplateHeight)
                                 : QString());
    // Filter methods 9..12 take their size from the template, so their controls are refreshed for
    // the new one.
    if (WorkFilter.FilterMethod >= 9 && WorkFilter.FilterMethod <= 12)
        showFilterControls();
}

// ---- Show, close, lists ------------------------------------------------------------------------

void TImageCorrForm::showEvent(QShowEvent* event)
{
    // Minimizing and restoring pass through; every other show resets the dialog to no picture.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // The pictures and thumbnails of the last session are dropped, so no old image is shown or
    // run.
    input_.reset();
    result_.reset();
    thumb_.reset();
    thumbMapped_.reset();
    SourceImage = nullptr;
    fillImageList();
    {
        // The setting is clamped into the spin box's range; the blocker keeps this from starting a
        // live test.
        const QSignalBlocker block(FilterSize);
        FilterSize->setValue(std::clamp(int(AlgorithmSettings.FilterSize), 1, kFilterSizeMax));
    }
    WorkFilter.FilterSize = FilterSize->value();
    {
        // The list is refilled under a blocker and templateChosen is called once afterwards
        // instead of once per item.
        const QSignalBlocker block(Template);
        Template->clear();
        if (const TTemplateList* list = TemplateListOf(0))
            for (int i = 0; i < list->Count(); ++i)
                Template->addItem(list->Object(i)->TemplateName);
    }
    templateChosen();
    // Without template list 0 the correlation page cannot be used.
    Pages->setTabEnabled(PageCorrelation, TemplateListOf(0) != nullptr);
    // The table is rebuilt for the current controls with no picture; the lookup then waits for
    // ChooseImage.
    UpdateLookupTable();
    updateButtons();
    QDialog::showEvent(event);
}

// Reject is also what Esc and Close call, so during a run it only asks the run to stop.
void TImageCorrForm::reject()
{
    // Esc or the title bar during a run asks the run to stop; the dialog stays.
    if (running_) {
        abort_ = true;
        MeasureAbortFlag = true;
        return;
    }
    QDialog::reject();
}

// Closing from the title bar during a run is refused and the run is asked to stop.
void TImageCorrForm::closeEvent(QCloseEvent* event)
{
    if (running_) {
        abort_ = true;
        MeasureAbortFlag = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The origin scales with the zoom, so the picture point at the views' top-left corner stays:
// origin (-40, -20) at f 1.2 becomes (-48, -24), and 40 / z = 48 / (1.2 z).
void TImageCorrForm::wheelEvent(QWheelEvent* event)
{
    // The wheel elsewhere in the dialog acts as over the input view.
    const double f = event->angleDelta().y() > 0 ? kImageCorrWheelFactor : 1.0 / kImageCorrWheelFactor;
    SetViewZoom(zoom_ * f, origin_ * f);
    event->accept();
}

// Selection is kept by image number across the refill, so images added or removed since keep the
// right ones selected.
void TImageCorrForm::fillImageList()
{
    QList<int> selected;
    for (const QListWidgetItem* item : ImageList->selectedItems())
        selected.append(item->data(Qt::UserRole).toInt());
    // The blocker stops clear() and setSelected from firing the selection handler for each item.
    const QSignalBlocker block(ImageList);
    ImageList->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        auto* item = new QListWidgetItem(QString::number(image->ImageNumber) + QStringLiteral("  ") +
                                         FileNameOnly(image->ImageFile));
        item->setData(Qt::UserRole, image->ImageNumber);
        ImageList->addItem(item);
        item->setSelected(selected.contains(image->ImageNumber));
    }
}

// Selects exactly the listed image numbers and deselects every other item.
void TImageCorrForm::SelectImages(const QList<int>& imageNumbers)
{
    for (int i = 0; i < ImageList->count(); ++i)
        ImageList->item(i)->setSelected(imageNumbers.contains(ImageList->item(i)->data(Qt::UserRole).toInt()));
    updateButtons();
}

// Rebuilds the captions from Steps and selects the given rows; indices outside the list are
// ignored.
void TImageCorrForm::fillStepList(const std::vector<int>& selected)
{
    const QSignalBlocker block(StepList);
    StepList->clear();
    for (const TImageStepItem& item : Steps)
        StepList->addItem(item.Caption);
    for (int i : selected)
        if (i >= 0 && i < StepList->count()) {
            StepList->item(i)->setSelected(true);
            // setCurrentRow with the Current flag moves the focus without changing the selection.
            StepList->setCurrentRow(i, QItemSelectionModel::Current);
        }
    updateButtons();
}

std::vector<int> TImageCorrForm::selectedSteps() const
{
    std::vector<int> rows;
    for (int i = 0; i < StepList->count(); ++i)
        if (StepList->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

// Every editing and run button is disabled while running_ is set; only Abort is enabled then.
void TImageCorrForm::updateButtons()
{
    const bool idle = !running_;
    const int selectedSteps = int(this->selectedSteps().size());
    ButtonPreview->setEnabled(idle && !ImageList->selectedItems().isEmpty() && !Steps.empty());
    // Preview up to a step needs a shown picture, while the full Preview can choose one itself.
    ButtonPreviewUpTo->setEnabled(idle && selectedSteps > 0 && input_);
    ButtonStart->setEnabled(idle && !ImageList->selectedItems().isEmpty() && !Steps.empty());
    ButtonReplace->setEnabled(idle && selectedSteps == 1);
    ButtonRemove->setEnabled(idle && selectedSteps > 0);
    ButtonUp->setEnabled(idle && selectedSteps > 0);
    ButtonDown->setEnabled(idle && selectedSteps > 0);
    ButtonAdd->setEnabled(idle);
    ButtonTest->setEnabled(idle && input_);
    ButtonInput->setEnabled(idle && result_);
    ButtonImageObject->setEnabled(idle && result_);
    ButtonAoi->setEnabled(idle && input_);
    ButtonAbort->setEnabled(running_);
    ButtonClose->setEnabled(idle);
}

// ---- Source image and views ----------------------------------------------------------------------

void TImageCorrForm::ChooseImage(int imageNumber)
{
    // A number with no record or a running step leaves everything as it was.
    TImageRecord* image = GetImageRecord(ProjectImages, imageNumber);
    if (!image || running_)
        return;  // a running step still reads the shown picture
    // The picture is copied, so the runs here never change the record's own picture.
    auto picture = std::make_unique<TmcmImage>();
    if (image->Picture && !image->Picture->IsEmpty()) {
        picture->Assign(*image->Picture);
    } else if (!LoadImageFile(*image, picture.get())) {
        return;  // a file that cannot be read leaves the views as they were
    }
    input_ = std::move(picture);
    result_.reset();
    thumbShown_ = false;
    SourceImage = image;
    // A missing or stale histogram is computed over the whole picture, for the diagram and for
    // method 8.
    if (!image->Histogram || !image->HistogramValid)
        ComputeImageHistogram(*image, input_.get(), QRect(0, 0, input_->Width(), input_->Height()));
    // The thumbnail pair of the contrast page's live preview.
    QRect fit;
    // The thumbnail is the picture fitted into the view's box keeping its aspect; each side is at
    // least 1 pixel.
    FitRectToAspect(QPoint(0, 0), InputView->width(), InputView->height(), input_->Width(), input_->Height(), fit);
    thumb_ = ResizeImage(input_.get(), std::max(1, fit.width()), std::max(1, fit.height()));
    // thumbMapped_ has the thumbnail's size and receives the lookup-table result in mapThumbnail.
    thumbMapped_ = CreateImageLike(thumb_.get(), IF_NONE);
    ColorFormat->setText(input_->ImageFormat() == IF_RGB24 ? QStringLiteral("24 Bit RGB") : QStringLiteral("8 Bit"));
    // The light fall-off page shows the image's camera data.
    WorkLight.Parameters = image->Orientation;
    const InteriorOrientation& io = image->Orientation.Interior;
    const int unit = LayoutSettings.MetricUnitsImage;
    ShowValueInEdit(FormatX, io.FormatWidth, 1e-30, 1e30, LengthFamily, unit, 0, 4, true);
    ShowValueInEdit(FormatY, io.FormatHeight, 1e-30, 1e30, LengthFamily, unit, 0, 4, true);
    // Ck is kept negative, so the focal length is shown as -Ck; readStepParameters negates it
    // back.
    ShowValueInEdit(FocalLength, -io.Ck, 1e-30, 1e30, LengthFamily, unit, 0, 4, true);
    StatusPanels[0]->setText(FileNameOnly(image->ImageFile) + QStringLiteral(": ") + imageCorrFormatText(*input_));
    // The shown image is added to the selection without deselecting any other.
    for (int i = 0; i < ImageList->count(); ++i)
        if (ImageList->item(i)->data(Qt::UserRole).toInt() == imageNumber && !ImageList->item(i)->isSelected())
            ImageList->item(i)->setSelected(true);
    FitViews();
    // Methods 8 and 9 are rebuilt for the new picture; other tables stay and are only applied to
    // the new thumbnail.
    if (WorkLut.LUTmethod == 8 || WorkLut.LUTmethod == 9) {
        UpdateLookupTable();
    } else {
        mapThumbnail();
        Diagram->update();  // the new image's histogram when "Histogram" is checked
    }
    updateButtons();
}

void TImageCorrForm::SetViewZoom(double zoom, const QPointF& origin)
{
    // Written as negations so a NaN zoom is also refused; only zooms between 1e-4 and 1e4 are
    // taken.
    if (!(zoom > 1e-4) || !(zoom < 1e4))
        return;
    zoom_ = zoom;
    origin_ = origin;
    // The area frame moves with the views so it stays over the same pixels.
    placeAreaFrame();
    InputView->update();
    ResultView->update();
}

void TImageCorrForm::FitViews()
{
    // The input is fitted if there is one, else the result; a 640 x 480 picture in a 320 x 240
    // view gets zoom min(0.5, 0.5) = 0.5.
    const TmcmImage* picture = input_ ? input_.get() : result_.get();
    if (!picture || picture->IsEmpty()) {
        SetViewZoom(1.0, QPointF());
        return;
    }
    SetViewZoom(std::min(double(InputView->width()) / picture->Width(), double(InputView->height()) / picture->Height()),
                QPointF());
}

// Maps a view position back to a picture pixel; floor keeps positions just left of or above the
// picture negative so they are refused. Origin (10, 0) at zoom 2 and position (15, 7) give pixel
// (2, 3).
bool TImageCorrForm::pixelAt(bool result, const QPoint& position, QPoint& pixel, TColor& colour) const
{
    const TmcmImage* picture = result ? result_.get() : input_.get();
    if (!picture || picture->IsEmpty())
        return false;
    const int x = int(std::floor((position.x() - origin_.x()) / zoom_));
    const int y = int(std::floor((position.y() - origin_.y()) / zoom_));
    if (x < 0 || y < 0 || x >= picture->Width() || y >= picture->Height())
        return false;
    pixel = QPoint(x, y);
    colour = picture->Pixel(x, y);
    return true;
}

void TImageCorrForm::ViewClicked(bool result, const QPoint& position)
{
    QPoint pixel;
    TColor c = 0;
    // Only method 14 takes a clicked pixel's colour, as the background colour.
    if (LutMethod->currentIndex() != 14 || !pixelAt(result, position, pixel, c))
        return;
    imageCorrPaintSwatch(BackColor, c);
    UpdateLookupTable();
}

void TImageCorrForm::PointerOverView(bool result, const QPoint& position)
{
    QPoint pixel;
    TColor c = 0;
    // The readout is off while the area frame is shown, since the pointer then works the frame.
    if (AreaFrame->isVisible() || !pixelAt(result, position, pixel, c))
        return;
    const int x = pixel.x();
    const int y = pixel.y();
    StatusPanels[1]->setText(QStringLiteral("x=%1 y=%2 R=%3 G=%4 B=%5")
                                 .arg(x)
                                 .arg(y)
                                 .arg(c & 0xFF)
                                 .arg((c >> 8) & 0xFF)
                                 .arg((c >> 16) & 0xFF));
    // Each part keeps its channel in place, so c = 0x336699 gives the swatches QColor(153, 0, 0),
    // QColor(0, 102, 0) and QColor(0, 0, 51).
    const std::array<TColor, 4> parts{c, c & 0xFF, c & 0xFF00, c & 0xFF0000};
    for (size_t k = 0; k < 4; ++k) {
        QPalette palette = PixelSwatches[k]->palette();
        palette.setColor(QPalette::Window, imageCorrColorOf(parts[k]));
        PixelSwatches[k]->setPalette(palette);
    }
    if (CheckPath->isChecked()) {
        // Path values are stored in red, green, blue order, the order the diagram reads them.
        pathValues_ = {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
        Diagram->update();
    }
}

// ---- Contrast page -------------------------------------------------------------------------------

void TImageCorrForm::showContrastControls()
{
    // Method 2 uses one threshold, 3 two, 5 a minimum and maximum, 4 a step count, 6 contrast and
    // brightness, 7 gamma and 14 a background colour.
    const int method = LutMethod->currentIndex();
    // Hides or shows a row's label, control and, for the spin rows, its slider.
    auto show = [this](QWidget* w, bool on) {
        imageCorrShowRow(w, on);
        for (const auto& [edit, slider] : valueSliders_)
            if (edit == w)
                slider->setVisible(on);
    };
    show(Threshold1, method == 2 || method == 3 || method == 5);
    show(Threshold2, method == 3 || method == 5);
    show(StepCount, method == 4);
    show(Contrast, method == 6);
    show(Brightness, method == 6);
    show(Gamma, method == 7);
    GammaSlider->setVisible(method == 7);
    BackColor->setVisible(method == 14);
    // Assumes the widget sits in a grid with a label in column 0 of its row, as every row built by
    // buildContrastPage has.
    auto relabel = [](QWidget* w, const QString& text) {
        auto* grid = qobject_cast<QGridLayout*>(w->parentWidget()->layout());
        int row = 0, column = 0, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(w), &row, &column, &rs, &cs);
        if (auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget()))
            label->setText(text);
    };
    relabel(Threshold1, method == 3 ? QStringLiteral("Threshold 1")
                                    : (method == 5 ? QStringLiteral("Min.") : QStringLiteral("Threshold")));
    relabel(Threshold2, method == 5 ? QStringLiteral("Max.") : QStringLiteral("Threshold 2"));
}

void TImageCorrForm::UpdateLookupTable()
{
    // While ShowStep loads a step into the controls, their handlers must not rebuild WorkLut,
    // which it has just taken from the step.
    if (showingStep_)
        return;
    const int method = std::max(0, LutMethod->currentIndex());
    WorkLut.LUTmethod = std::uint8_t(method);
    // The source histogram is used only when present and valid; otherwise the table is built
    // without one.
    const HistogramRecord* histogram =
        SourceImage && SourceImage->Histogram && SourceImage->HistogramValid ? SourceImage->Histogram.get() : nullptr;
    // own lives until BuildLookupTable so a histogram computed here can be pointed to.
    HistogramRecord own;
    switch (method) {
    case 2: WorkLut.Gmin = Threshold1->value(); break;
    case 3:
    case 5:
        WorkLut.Gmin = Threshold1->value();
        WorkLut.Gmax = Threshold2->value();
        break;
    case 4: WorkLut.Nsteps = StepCount->value(); break;
    case 6:
        WorkLut.Gain = GainOfContrast(Contrast->value());
        WorkLut.Offset = Brightness->value();
        break;
    case 7: WorkLut.Gamma = Gamma->value(); break;
    case 8:
        // The source's lowest and highest value (red, or grey), between which the stretch runs.
        if (SourceImage && input_ && !input_->IsEmpty()) {
            if (!histogram) {
                // A missing histogram is computed from the whole input into own.
                ComputeHistograms(input_.get(), QRect(0, 0, input_->Width(), input_->Height()), 0, own);
                histogram = &own;
            }
            // Channel 0 gives the stretch's limits: red for a colour picture, grey otherwise.
            WorkLut.Gmin = (*histogram)[0].HistMin;
            WorkLut.Gmax = (*histogram)[0].HistMax;
        }
        break;
    case 14: {
        const TColor c = imageCorrSwatchColor(BackColor);
        WorkLut.BackRed = int(c & 0xFF);
        WorkLut.BackGreen = int((c >> 8) & 0xFF);
        WorkLut.BackBlue = int((c >> 16) & 0xFF);
        break;
    }
    default: break;
    }
    // Intensity and Blue checked give the mask 1 | 8 = 9.
    std::uint8_t channels = 0;
    for (int c = 0; c < 4; ++c)
        if (Channels[size_t(c)]->isChecked())
            channels |= std::uint8_t(1 << c);
    BuildLookupTable(WorkLut, channels, method, input_.get(), histogram);
    Diagram->update();
    mapThumbnail();
}

void TImageCorrForm::mapThumbnail()
{
    // Without a chosen image there is no thumbnail pair and nothing to map.
    if (!thumb_ || !thumbMapped_)
        return;
    ApplyLookupTableStep(WorkLut, thumb_.get(), thumbMapped_.get());
    // The mapped thumbnail is only shown live while Live is on and the contrast page is current.
    if (ButtonLive->isChecked() && Pages->currentIndex() == PageContrast) {
        thumbShown_ = true;
        ResultView->update();
    }
}

void TImageCorrForm::DiagramPointer(const QPoint& position, bool drawing, bool released)
{
    // The diagram has half the resolution of the grey values: x 64, y 32 show g = 128 and g' = 255
    // - 64 = 191.
    const int x = std::clamp(position.x(), 0, kCurveDiagramSize - 1);
    const int y = std::clamp(position.y(), 0, kCurveDiagramSize - 1);
    StatusPanels[1]->setText(QStringLiteral("g=%1  g'=%2").arg(2 * x).arg(255 - 2 * y));
    if (released) {
        // The stroke ends, so the next press starts a new one instead of joining this point.
        lastDiagram_ = QPoint(-1, -1);
        if (WorkLut.LUTmethod == 13) {
            Diagram->update();
            mapThumbnail();
        }
        return;
    }
    // Only method 13 draws freehand; for other methods the pointer only updates the readout.
    if (!drawing || WorkLut.LUTmethod != 13)
        return;
    // The first point of a stroke draws a segment from itself to itself.
    const QPoint from = lastDiagram_.x() < 0 ? QPoint(x, y) : lastDiagram_;
    const bool all = Channels[0]->isChecked();
    TStepTable* tables[3] = {&WorkLut.Red, &WorkLut.Green, &WorkLut.Blue};
    // With Intensity checked all three tables get the segment, else only the checked channels.
    for (int c = 0; c < 3; ++c)
        if (all || Channels[size_t(c + 1)]->isChecked())
            DrawFreeHandSegment(*tables[c], from.x(), from.y(), x, y);
    lastDiagram_ = QPoint(x, y);
    Diagram->update();
}

void TImageCorrForm::pickColor(QPushButton* swatch)
{
    QColorDialog dialog(imageCorrColorOf(imageCorrSwatchColor(swatch)), this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    imageCorrPaintSwatch(swatch, imageCorrColorValue(dialog.selectedColor()));
    // Only the background colour feeds the table; the text swatches are read by
    // readStepParameters.
    if (swatch == BackColor)
        UpdateLookupTable();
}

// ---- Filter page ---------------------------------------------------------------------------------

void TImageCorrForm::showFilterControls()
{
    const int method = WorkFilter.FilterMethod;
    const bool morphology = method >= 9 && method <= 12;
    // Methods 0..8, 13 and 14 use the effect slider, 9..12 are morphology, 17 uses the noise
    // level, and 18 and 19 use the threshold row under another label.
    const bool effect = method <= 8 || method == 13 || method == 14;
    imageCorrShowRow(FilterEffect, effect);
    FilterEffectText->setVisible(effect);
    imageCorrShowRow(FilterSize, effect || morphology || method == 18 || method == 19);
    imageCorrShowRow(FilterThreshold, morphology || method == 18 || method == 19);
    imageCorrShowRow(NoiseLevel, method == 17);
    FilterThresholdLabel->setText(method == 18 ? QStringLiteral("Step width")
                                               : (method == 19 ? QStringLiteral("Histogram") : QStringLiteral("Threshold")));
    static const QString effectNames[3][3] = {
        {QStringLiteral("Simple"), QStringLiteral("Prewitt"), QStringLiteral("High pass")},
        {QStringLiteral("Marr-Hildreth"), QStringLiteral("Canny"), QStringLiteral("Shen-Castan")},
        {QStringLiteral("normal"), QStringLiteral("medium"), QStringLiteral("heavy")}};
    // Method 5 names its effects by edge operator, 6 by the second set of names, every other
    // method by strength.
    const int row = method == 5 ? 0 : (method == 6 ? 1 : 2);
    FilterEffectText->setText(effectNames[row][std::clamp(FilterEffect->value(), 0, 2)]);
    // The morphology filters take the template's width as their size.
    FilterSize->setReadOnly(morphology);
    // A morphology filter shows the template's width, clamped into the size range, under a blocker
    // so no live test runs.
    if (morphology) {
        const TTemplateList* list = TemplateListOf(0);
        if (const TTemplateRecord* record = list ? list->Find(Template->currentText()) : nullptr) {
            const QSignalBlocker block(FilterSize);
            FilterSize->setValue(std::clamp(record->TemplateWidth, 1, kFilterSizeMax));
        }
    }
}

void TImageCorrForm::liveTest()
{
    // A live test runs only when Live is on, no step is being loaded and no run is going on.
    if (ButtonLive->isChecked() && !showingStep_ && !running_)
        Test();
}

// ---- Steps -----------------------------------------------------------------------------------------

bool TImageCorrForm::readStepParameters()
{
    // Copies the current page's typed values into its working step; false stops Add, Replace,
    // Test, Preview and Start. The contrast and colour pages keep their working steps current in
    // their handlers.
    switch (Pages->currentIndex()) {
    case PageFilter:
        WorkFilter.FilterSize = FilterSize->value();
        WorkFilter.FilterThreshold = FilterThreshold->value();
        WorkFilter.NoiseLevel = NoiseLevel->value();
        // Gaussian noise is taken from the function settings, not from this page.
        WorkFilter.GaussianNoise = FunctionSettings.GaussianNoise != 0;
        return true;
    case PageLightFallOff: {
        double x = 0, y = 0, c = 0;
        const int unit = LayoutSettings.MetricUnitsImage;
        const bool okX = ReadLengthFromEdit(FormatX, x, unit, 1e-30, 1e30);
        const bool okY = ReadLengthFromEdit(FormatY, y, unit, 1e-30, 1e30);
        const bool okC = ReadLengthFromEdit(FocalLength, c, unit, 1e-30, 1e30);
        // Any unreadable length leaves WorkLight as it was.
        if (!okX || !okY || !okC)
            return false;
        WorkLight.Parameters.Interior.FormatWidth = x;
        WorkLight.Parameters.Interior.FormatHeight = y;
        // The focal length is entered positive and stored as a negative Ck.
        WorkLight.Parameters.Interior.Ck = -c;  // kept negative
        return true;
    }
    case PageText: {
        bool okX = false, okY = false;
        const int x = TextPosX->text().trimmed().toInt(&okX);
        const int y = TextPosY->text().trimmed().toInt(&okY);
        // An unreadable position turns its edit orange; a readable one clears the mark.
        TextPosX->setStyleSheet(okX ? QString() : QStringLiteral("background-color: orange"));
        TextPosY->setStyleSheet(okY ? QString() : QStringLiteral("background-color: orange"));
        if (!okX || !okY)
            return false;
        WorkText.TextPosX = x;
        WorkText.TextPosY = y;
        WorkText.Lines = EditLines(*TextLines);
        WorkText.Font.Color = imageCorrSwatchColor(TextColor);
        WorkText.BackColor = imageCorrSwatchColor(TextBackColor);
        return true;
    }
    case PageCorrelation: {
        const TTemplateList* list = TemplateListOf(0);
        const TTemplateRecord* record = list ? list->Find(Template->currentText()) : nullptr;
        // Without a template image there is no correlation step to make.
        if (!record || !record->TemplateImage)
            return false;
        // The step holds a plain pointer to the template's image, which stays owned by the
        // template record.
        WorkCorrelation.Template = record->TemplateImage.get();
        WorkCorrelation.TemplateName = record->TemplateName;
        WorkCorrelation.Threshold = CorrThreshold->value();
        return true;
    }
    default: return true;
    }
}

// Any page index not listed, the contrast page included, gives the lookup-table step.
TImageStep TImageCorrForm::currentWorkingStep() const
{
    switch (Pages->currentIndex()) {
    case PageFilter: {
        TFuncFilter s = WorkFilter;
        s.Name = FilterMethod->currentText();
        return s;
    }
    case PageColor: {
        TFuncColorMode s = WorkColor;
        s.Name = ColorMode->currentText();
        return s;
    }
    case PageLightFallOff: {
        TFuncLightFallOff s = WorkLight;
        s.Name = QStringLiteral("Light fall-off");
        return s;
    }
    case PageText: {
        TFuncTextMode s = WorkText;
        s.Name = TextStepName(s);
        return s;
    }
    case PageCorrelation: {
        TFuncCorrelation s = WorkCorrelation;
        s.Name = s.TemplateName;
        return s;
    }
    default: {
        TFuncLookupTable s = WorkLut;
        s.Name = LutMethod->currentText();
        return s;
    }
    }
}

namespace {

// Every other step is captioned by StepCaption.
QString imageCorrCaption(const TImageStep& step)
{
    // A light fall-off step is captioned by its page alone.
    return std::holds_alternative<TFuncLightFallOff>(step) ? StepClassWord(step) : StepCaption(step);
}

}  // namespace

void TImageCorrForm::AddStep()
{
    // A running step or unreadable fields add nothing.
    if (running_ || !readStepParameters())
        return;
    TImageStep step = currentWorkingStep();
    Steps.push_back({imageCorrCaption(step), std::move(step)});
    // The new step is selected and focused at the end of the list.
    fillStepList({int(Steps.size()) - 1});
}

void TImageCorrForm::ReplaceStep()
{
    const std::vector<int> rows = selectedSteps();
    // Replacing needs exactly one selected step.
    if (running_ || rows.size() != 1 || !readStepParameters())
        return;
    TImageStep step = currentWorkingStep();
    Steps[size_t(rows[0])] = {imageCorrCaption(step), std::move(step)};
    fillStepList(rows);
}

void TImageCorrForm::RemoveSteps()
{
    if (running_)
        return;
    const std::vector<int> rows = selectedSteps();
    // Removing from the highest index down keeps the lower indices valid: rows {1, 3} remove 3 and
    // then 1.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        Steps.erase(Steps.begin() + *it);
    fillStepList();
}

void TImageCorrForm::MoveSteps(bool up)
{
    if (running_)
        return;
    const std::vector<int> selected = selectedSteps();
    const int focused = StepList->currentRow();
    // MoveStepBlock moves the selected block one place and returns the rows where those steps now
    // are, in the order of the selection.
    const std::vector<int> moved = MoveStepBlock(Steps, selected, focused, up);
    fillStepList(moved);
    // The focus stays on its step.
    const auto rank = std::find(selected.begin(), selected.end(), focused);
    if (rank != selected.end() && moved.size() == selected.size())
        StepList->setCurrentRow(moved[size_t(rank - selected.begin())], QItemSelectionModel::Current);
}

void TImageCorrForm::ShowStep(int index)
{
    if (index < 0 || index >= int(Steps.size()))
        return;
    const TImageStep& step = Steps[size_t(index)].Step;
    // The flag stops UpdateLookupTable and live tests while the setters below fire their handlers.
    showingStep_ = true;
    if (const auto* lut = std::get_if<TFuncLookupTable>(&step)) {
        // WorkLut is taken whole first, so the step's tables (a freehand curve too) survive the
        // setters.
        WorkLut = *lut;
        Pages->setCurrentIndex(PageContrast);
        // A method number beyond the list is shown as the last method.
        LutMethod->setCurrentIndex(std::min<int>(lut->LUTmethod, kLookupMethodCount - 1));
        Threshold1->setValue(lut->Gmin);
        Threshold2->setValue(lut->Gmax);
        StepCount->setValue(lut->Nsteps);
        Gamma->setValue(lut->Gamma);
        Contrast->setValue(ContrastOfGain(lut->Gain));
        // Held before the conversion: an offset past the integers came back as -2147483648.
        Brightness->setValue(int(std::clamp(std::trunc(lut->Offset), double(Brightness->minimum()),
                                            double(Brightness->maximum()))));
        imageCorrPaintSwatch(BackColor, TColor(lut->BackRed) + 256u * TColor(lut->BackGreen) +
                                            65536u * TColor(lut->BackBlue));
        Diagram->update();
    } else if (const auto* filter = std::get_if<TFuncFilter>(&step)) {
        WorkFilter = *filter;
        Pages->setCurrentIndex(PageFilter);
        FilterMethod->setCurrentIndex(filter->FilterMethod);
        FilterEffect->setValue(filter->FilterEffect);
        FilterSize->setValue(filter->FilterSize);
        FilterThreshold->setValue(filter->FilterThreshold);
        NoiseLevel->setValue(filter->NoiseLevel);
        // The method and effect handlers wrote into WorkFilter during the setters, so the step is
        // copied again to keep its exact values.
        WorkFilter = *filter;
        showFilterControls();
    } else if (const auto* colour = std::get_if<TFuncColorMode>(&step)) {
        WorkColor = *colour;
        Pages->setCurrentIndex(PageColor);
        ColorMode->setCurrentIndex(colour->ColorMode);
    } else if (const auto* light = std::get_if<TFuncLightFallOff>(&step)) {
        WorkLight = *light;
        Pages->setCurrentIndex(PageLightFallOff);
        const InteriorOrientation& io = light->Parameters.Interior;
        const int unit = LayoutSettings.MetricUnitsImage;
        ShowValueInEdit(FormatX, io.FormatWidth, 1e-30, 1e30, LengthFamily, unit, 0, 4, true);
        ShowValueInEdit(FormatY, io.FormatHeight, 1e-30, 1e30, LengthFamily, unit, 0, 4, true);
        ShowValueInEdit(FocalLength, -io.Ck, 1e-30, 1e30, LengthFamily, unit, 0, 4, true);
    } else if (const auto* text = std::get_if<TFuncTextMode>(&step)) {
        WorkText = *text;
        Pages->setCurrentIndex(PageText);
        SetEditLines(*TextLines, text->Lines);
        TextPosX->setText(QString::number(text->TextPosX));
        TextPosY->setText(QString::number(text->TextPosY));
        // A corner number above 4 selects the last corner button.
        Corners[std::min<size_t>(text->TextCorner, 4)]->setChecked(true);
        imageCorrPaintSwatch(TextColor, text->Font.Color);
        imageCorrPaintSwatch(TextBackColor, text->BackColor);
        TextOpaque->setChecked(text->BrushStyle == 0);
        if (text->HasFont)
            TextLines->setFont(QFont(text->Font.Name, text->Font.Size));
    }
    // A correlation step is not shown back.
    showingStep_ = false;
    // With the flag cleared, the loaded table is applied to the thumbnail and drawn.
    if (std::holds_alternative<TFuncLookupTable>(step)) {
        mapThumbnail();
        Diagram->update();
    }
}

// ---- Runs ----------------------------------------------------------------------------------------

TImageStepContext TImageCorrForm::StepContext()
{
    // The run context takes the template chosen on the correlation page as structuring element,
    // the dialog's font as default font, and the dialog's progress bar.
    TImageStepContext context;
    const TTemplateList* list = TemplateListOf(0);
    if (const TTemplateRecord* record = list ? list->Find(Template->currentText()) : nullptr)
        context.Structuring = record->TemplateImage.get();
    context.DefaultFont.Name = font().family();
    context.DefaultFont.Size = std::max(1, font().pointSize());
    context.Progress = [this](int percent) { showStepProgress(percent); };
    return context;
}

void TImageCorrForm::showStepProgress(int percent)
{
    // 100 percent or more hides the bar and skips processEvents.
    if (percent >= 100) {
        Progress->hide();
        return;
    }
    Progress->setValue(percent);
    Progress->show();
    // Lets "Abort" through while a run goes on.
    QCoreApplication::processEvents();
}

bool TImageCorrForm::beginRun()
{
    // A click let through by processEvents during a run cannot start a second run.
    if (running_)
        return false;
    running_ = true;
    abort_ = false;
    // Both flags start cleared, so an Abort from an earlier run does not stop this one.
    MeasureAbortFlag = false;
    Progress->setValue(0);
    updateButtons();
    return true;
}

void TImageCorrForm::endRun()
{
    // MeasureAbortFlag is cleared so an Abort during this run does not reach later measurements.
    running_ = false;
    MeasureAbortFlag = false;
    Progress->hide();
    updateButtons();
}

void TImageCorrForm::showPipelineError(int status, int failedStep)
{
    ShowErrorStatus(ErrorLabel, status);
    // A zero status shows no message box.
    if (status != 0)
        ShowMessageBoxHelp(imageCorrErrorText(status, Steps, failedStep), MessageKind::Error,
                           ButtonSet({MessageButton::OK}), kImageCorrHelp);
}

void TImageCorrForm::showResult(std::unique_ptr<TmcmImage> picture, bool fit)
{
    // The real result replaces any live thumbnail in the result view.
    thumbShown_ = false;
    result_ = std::move(picture);
    if (fit)
        FitViews();
    ResultView->update();
    updateButtons();
}

void TImageCorrForm::Test()
{
    // Test needs a picture and readable fields, and no run already going on.
    if (!input_ || !readStepParameters() || !beginRun())
        return;
    // A one-step list run up to index 0, without camera data or a progress callback in the
    // options.
    TImageStepList one;
    TImageStep step = currentWorkingStep();
    one.push_back({imageCorrCaption(step), std::move(step)});
    TImagePipelineOptions options;
    options.UseAreaOfInterest = AreaFrame->isVisible();
    options.AreaOfInterest = AreaOfInterest;
    options.Context = StepContext();
    options.Abort = &abort_;
    TImagePipelineResult r = RunImagePipeline(one, *input_, 0, options);
    endRun();
    ShowErrorStatus(ErrorLabel, r.Status);
    // Outside the colour page a refused format only shows in the error label.
    if (r.Status == kStepFormatRefused && Pages->currentIndex() == PageColor)
        ShowMessageBoxHelp(kStepFormatRefusedText, MessageKind::Error, ButtonSet({MessageButton::OK}), kImageCorrHelp);
    if (r.Image)
        showResult(std::move(r.Image), false);
}

void TImageCorrForm::Preview(bool upToSelected)
{
    if (!readStepParameters())
        return;
    // By default every step runs.
    int last = int(Steps.size()) - 1;
    if (upToSelected) {
        const std::vector<int> rows = selectedSteps();
        if (rows.empty())
            return;
        // The focused row is the last step run when it is selected; otherwise the last selected
        // row.
        last = StepList->currentRow() >= 0 && StepList->currentItem()->isSelected() ? StepList->currentRow() : rows.back();
    }
    if (!input_) {
        // A keyboard selection enables Preview with no picture shown: it ran on no picture, showing nothing.
        const QList<QListWidgetItem*> items = ImageList->selectedItems();
        if (items.isEmpty())
            return;
        // The first selected image is chosen; one that cannot be read stops the preview.
        ChooseImage(items.first()->data(Qt::UserRole).toInt());
        if (!input_)
            return;
    }
    // An empty step list gives last -1 and runs nothing.
    if (last < 0 || !beginRun())
        return;
    TImagePipelineOptions options;
    options.UseAreaOfInterest = AreaFrame->isVisible();
    options.AreaOfInterest = AreaOfInterest;
    options.CameraData = FromCameraData->isChecked() && SourceImage ? &SourceImage->Orientation : nullptr;
    options.Context = StepContext();
    options.Abort = &abort_;
    options.Progress = [this](int percent) { showStepProgress(percent); };
    TImagePipelineResult r = RunImagePipeline(Steps, *input_, last, options);
    endRun();
    // A cancelled run is reported as status 0, so no message box appears.
    showPipelineError(r.Status == Status::Cancelled ? 0 : r.Status, r.FailedStep);
    if (r.Image)
        showResult(std::move(r.Image), true);
}

namespace {

// The main window's progress bar, letting the dialog's "Abort" through between images.
class ImageCorrStartProgress : public TevoServices {
public:
    // Forwards each progress call to the main window; position updates also call processEvents so
    // "Abort" is seen between images.
    explicit ImageCorrStartProgress(TMainServices& host) : host_(host) {}
    void ShowProgressBar() override { host_.ShowProgressBar(); }
    void SetProgressPosition(int position) override
    {
        host_.SetProgressPosition(position);
        QCoreApplication::processEvents();
    }
    void HideProgressBar() override { host_.HideProgressBar(); }

private:
    TMainServices& host_;
};

}  // namespace

void TImageCorrForm::Start()
{
    if (Steps.empty() || !readStepParameters())
        return;
    std::vector<TImageRecord*> images;
    TImageCorrRunOptions options;
    // Images are collected in list order; ListIndex holds each one's row, in step with images.
    for (int i = 0; i < ImageList->count(); ++i)
        if (ImageList->item(i)->isSelected())
            if (TImageRecord* image = GetImageRecord(ProjectImages, ImageList->item(i)->data(Qt::UserRole).toInt())) {
                images.push_back(image);
                options.ListIndex.push_back(i);
            }
    options.ListCount = ImageList->count();
    if (images.empty() || !beginRun())
        return;
    // The bar lives on the stack and is only used during RunImageCorrection.
    ImageCorrStartProgress bar(host_);
    options.UseAreaOfInterest = AreaFrame->isVisible();
    options.AreaOfInterest = AreaOfInterest;
    options.FromCameraData = FromCameraData->isChecked();
    options.Overwrite = ButtonOverwrite->isChecked();
    options.Context = StepContext();
    options.Bar = &bar;
    options.Abort = &abort_;
    // Each image whose steps fail is named when it is met; the run goes on with the next one.
    options.OnFailure = [this](const TImageRecord& image, int status, int step) {
        ShowErrorStatus(ErrorLabel, status);
        ShowMessageBoxHelp(imageCorrErrorText(status, Steps, step) + QStringLiteral("\nImage ") +
                               QString::number(image.ImageNumber) + QStringLiteral(": ") + FileNameOnly(image.ImageFile),
                           MessageKind::Error, ButtonSet({MessageButton::OK}), kImageCorrHelp);
    };
    const TImageCorrRunResult r = RunImageCorrection(images, Steps, options);
    endRun();
    // The images done before a failure or an abort keep their new pictures.
    for (TImageRecord* image : r.ChangedImages)
        if (TChildForm1* window = ImageWindowOf(image))
            window->PictureChanged();
    // Any changed image marks the project modified and refreshes the main window's views and image
    // tree.
    if (r.Changed > 0) {
        if (CurrentProject)
            CurrentProject->Modified = true;
        host_.RefreshViews();
        host_.UpdateImageTree();
    }
    // An aborted run reports how many images were changed and leaves the dialog open.
    if (r.Status == Status::Cancelled) {
        StatusPanels[0]->setText(QStringLiteral("Aborted: %1 images processed").arg(r.Changed));
        return;  // the dialog stays
    }
    // A failed save is named with the image it concerns.
    if (r.SaveFailed && r.Failed) {
        // A save that failed: that image keeps its result in memory, unsaved.
        ShowErrorStatus(ErrorLabel, r.Status);
        ShowMessageBoxHelp(QStringLiteral("Image processing error ") + QString::number(r.Status) +
                               QStringLiteral("\nImage ") + QString::number(r.Failed->ImageNumber) +
                               QStringLiteral(": ") + FileNameOnly(r.Failed->ImageFile),
                           MessageKind::Error, ButtonSet({MessageButton::OK}), kImageCorrHelp);
    }
    // Any other nonzero status leaves the dialog open; only a clean run closes it with accept.
    if (r.Status != 0)
        return;  // the dialog stays with what failed named
    accept();
}

void TImageCorrForm::MakeImageObject()
{
    // An image object needs a result, a source image and no run going on.
    if (!result_ || !SourceImage || running_)
        return;
    auto record = std::make_unique<TImageRecord>();
    // The new picture takes the input's format, or the result's own when there is no input.
    auto picture = CreateImageLike(result_.get(), input_ ? input_->ImageFormat() : IF_NONE);
    if (!picture)
        return;
    CopyPixelsAt(result_.get(), picture.get(), 0, 0);
    picture->SetModified(true);
    record->Picture = std::move(picture);
    // The new image takes the source image's orientation and camera.
    record->Orientation = SourceImage->Orientation;
    record->Camera = SourceImage->Camera;
    record->Modified = true;
    // The record is released and handed over; IndexOfObject tells whether the project took it.
    TImageRecord* raw = record.release();
    host_.AddImageToProject(raw, FreeProductImageName(QStringLiteral("Image") + QString::number(host_.NewImageCounter())), 0);
    if (ProjectImages.IndexOfObject(raw) < 0) {
        // A record the project did not take is owned again and freed on return.
        record.reset(raw);  // the host did not take it
        return;
    }
    if (CurrentProject)
        CurrentProject->Modified = true;
    host_.UpdateImageTree();
    // The list shows the new image while keeping the selection.
    fillImageList();
}

void TImageCorrForm::ResultToInput()
{
    if (!result_ || running_)
        return;
    // The result is copied, so it stays in the result view as well.
    auto copy = std::make_unique<TmcmImage>();
    copy->Assign(*result_);
    input_ = std::move(copy);
    thumbShown_ = false;
    // The thumbnail pair is rebuilt for the new input; SourceImage, its histogram and the camera
    // data stay those of the chosen image.
    QRect fit;
    FitRectToAspect(QPoint(0, 0), InputView->width(), InputView->height(), input_->Width(), input_->Height(), fit);
    thumb_ = ResizeImage(input_.get(), std::max(1, fit.width()), std::max(1, fit.height()));
    thumbMapped_ = CreateImageLike(thumb_.get(), IF_NONE);
    InputView->update();
    ResultView->update();
    updateButtons();
}

// ---- Area of interest ----------------------------------------------------------------------------

void TImageCorrForm::SetAreaOfInterestShown(bool shown)
{
    // Without a picture the frame stays hidden, and the button is unchecked under a blocker so
    // this is not re-entered.
    if (shown && !input_)
        shown = false;
    if (ButtonAoi->isChecked() != shown) {
        const QSignalBlocker block(ButtonAoi);
        ButtonAoi->setChecked(shown);
    }
    if (shown) {
        // An empty area starts as the whole picture.
        if (AreaOfInterest.isEmpty())
            AreaOfInterest = QRect(0, 0, input_->Width(), input_->Height());
        AreaFrame->show();
        placeAreaFrame();
    } else {
        AreaFrame->hide();
    }
}

void TImageCorrForm::ResetAreaOfInterest()
{
    if (!input_)
        return;
    // The area becomes the whole picture again; the frame moves only when it is shown.
    AreaOfInterest = QRect(0, 0, input_->Width(), input_->Height());
    placeAreaFrame();
}

void TImageCorrForm::placeAreaFrame()
{
    // A hidden frame or an empty area is not placed.
    if (!AreaFrame->isVisible() || AreaOfInterest.isEmpty())
        return;
    // The frame stays over the same pixels while the views pan and zoom.
    AreaFrame->setGeometry(FrameOfAreaOfInterest(AreaOfInterest, zoom_, origin_));
}

void TImageCorrForm::frameChanged()
{
    if (!input_)
        return;
    // The frame is mapped back to picture pixels and clipped to the picture's size.
    const QRect area = AreaOfInterestOfFrame(AreaFrame->FrameRect(), zoom_, origin_, QSize(input_->Width(), input_->Height()));
    // A frame moved fully off the picture gives an empty area: the old area stays and the frame
    // snaps back to it.
    if (!area.isEmpty())
        AreaOfInterest = area;
    else
        placeAreaFrame();  // beside the picture the frame showed an area that the run did not use
}

// ---- Presets -------------------------------------------------------------------------------------

void TImageCorrForm::PresetChosen(int index)
{
    // -1 comes from resetting the box; during a run nothing is loaded or saved.
    if (index < 0 || running_)
        return;
    QString fileName;
    QString name;
    if (index == 1) {
        name.clear();
        // Both OK and Yes accept the name; an empty name saves nothing.
        const int answer = AskSingleValue(QStringLiteral("Enter a preset name"), QStringLiteral("Name"), name, 3);
        if ((answer != mrOK && answer != mrYes) || name.isEmpty())
            return;
        TSaveFileDialog dialog(this, QStringLiteral("Save preset"));
        dialog.setNameFilters({kImageCorrPresetFilter});
        dialog.setDefaultSuffix(QStringLiteral("tvr"));
        // The name only proposes a file in the dialog's folder.
        dialog.selectFile(SafeFileNamePart(name) + QStringLiteral(".tvr"));
        if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        fileName = dialog.selectedFiles().constFirst();
        // A positive status is a write error; a negative one means an empty step list.
        const int status = SavePreset(Steps, name, fileName);
        if (status != 0) {
            // A preset file that was not written would otherwise look saved.
            ShowMessageBoxHelp(status > 0 ? QStringLiteral("Error ") + QString::number(status) +
                                                QStringLiteral(" writing file\r") + fileName
                                          : QStringLiteral("The step list is empty: no preset was written."),
                               status > 0 ? MessageKind::Error : MessageKind::Information,
                               ButtonSet({MessageButton::OK}), kImageCorrHelp);
            return;
        }
    } else {
        if (index == 0) {
            QFileDialog dialog(this, QStringLiteral("Load preset"));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setNameFilters({kImageCorrPresetFilter});
            dialog.setDefaultSuffix(QStringLiteral("tvr"));
            if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return;
            fileName = dialog.selectedFiles().constFirst();
        } else {
            // Entries from index 2 map to PresetFiles[index - 2]; an index past the list does
            // nothing.
            if (index - 2 >= PresetFiles.size())
                return;
            fileName = PresetFiles[index - 2];
        }
        int status = 0;
        bool capped = false;
        int errorLine = 0;
        // Reads the file's steps into Steps and returns the preset name, empty when nothing was
        // loaded.
        name = LoadPreset(fileName, Steps, status, &capped, &errorLine);
        // The list shows whatever was read, including steps read before an error.
        fillStepList();
        // A file that went away loads nothing, unsaid; one that did not read is said (the steps read
        // before the error stay).
        if (name.isEmpty() && status != 0 && QFileInfo::exists(fileName))
            ShowMessageBoxHelp(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" reading file\r") +
                                   fileName +
                                   (errorLine > 0 ? QStringLiteral(", line ") + QString::number(errorLine) : QString()),
                               MessageKind::Error, ButtonSet({MessageButton::OK}), kImageCorrHelp);
        if (name.isEmpty())
            return;
        // A capped preset has loaded only its first kMaxPresetSteps steps.
        if (capped)
            ShowMessageBoxHelp(QStringLiteral("The preset holds more than ") + QString::number(kMaxPresetSteps) +
                                   QStringLiteral(" steps; only the first ") + QString::number(kMaxPresetSteps) +
                                   QStringLiteral(" were loaded (1004)"),
                               MessageKind::Warning, ButtonSet({MessageButton::OK}), kImageCorrHelp);
    }
    // A name is added once, with its file; later choices of it load from PresetFiles.
    if (Presets->findText(name) < 0) {
        Presets->addItem(name);
        PresetFiles.append(fileName);
    }
    // The box is emptied under a blocker so choosing the same entry again still fires activated.
    const QSignalBlocker block(Presets);
    Presets->setCurrentIndex(-1);
}

void RegisterImageCorrForm()
{
    // The main window creates the dialog through this factory, registered under the name
    // "TImageCorrForm".
    RegisterDialog(QStringLiteral("TImageCorrForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TImageCorrForm(host, parent);
    });
}
