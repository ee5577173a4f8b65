/*
 * Builds the anaglyph dialog. It has two input images picked from the project, four parallax
 * controls, the colour mode options and an optional window frame over the preview. Preview and
 * Create both send the pair to BuildAnaglyphImage. Each real showing refills the image lists from
 * ProjectImages and clears both choices. Choosing an image sets the parallax ranges from its
 * picture size and draws the preview. Create runs the full-size build with a progress bar;
 * running_ and abort_ are shared with the Abort button and the close event. On success, Create
 * hands a new image record to the host. The colour mode goes into the shared AnaglyphColors state
 * and the single AnaglyphColorsForm.
 */
#include "AnaglyphForm.h"
#include "FrameParts.h"

#include "AnaglyphBuilder.h"
#include "AnaglyphColors.h"
#include "AnaglyphColorsForm.h"
#include "AnaglyphImages.h"
#include "FrameRegistry.h"
#include "GreyedReason.h"
#include "ImageRecord.h"
#include "ImageRows.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "UiHelpers.h"
#include "MoveResizeFrame.h"
#include "NameTables.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TmcmImage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kAnaglyphFormHelp = QStringLiteral("Entzerrung_Anaglyphen");
constexpr int kAnaglyphViewWidth = 400;
constexpr int kAnaglyphViewHeight = 300;
constexpr int kAnaglyphThumbWidth = 200;
constexpr int kAnaglyphThumbHeight = 150;

// False for a null record, a record without a picture, and an empty picture.
bool anaglyphHasPicture(const TImageRecord* image)
{
    return image && image->Picture && !image->Picture->IsEmpty();
}

// Progress of a Create in the dialog's own bar; events are let through so that "Abort" can stop it.
class AnaglyphFormProgress : public TevoServices {
public:
    explicit AnaglyphFormProgress(QProgressBar& bar) : bar_(bar) {}
    // processEvents lets a click on Abort run during the build and set abort_, which the builder
    // receives by pointer. Other clicks that arrive this way are refused by the running_ checks.
    void SetProgressPosition(int position) override
    {
        bar_.setValue(position);
        QCoreApplication::processEvents();
    }

private:
    QProgressBar& bar_;
};

}  // namespace

TAnaglyphForm::TAnaglyphForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Anaglyphs"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    // The two input images.
    auto* inputs = new QVBoxLayout;
    top->addLayout(inputs);
    // Side 0 is left and side 1 is right, in ImageCombos, ImageViews, ImageGroups and the
    // LeftImage/RightImage pair alike.
    const QString sideLabels[2] = {QStringLiteral("Left image"), QStringLiteral("Right image")};
    for (int side = 0; side < 2; ++side) {
        auto* group = new QGroupBox(this);
        auto* groupLayout = new QVBoxLayout(group);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(sideLabels[side], group));
        ImageCombos[size_t(side)] = new QComboBox(group);
        row->addWidget(ImageCombos[size_t(side)], 1);
        groupLayout->addLayout(row);
        ImageViews[size_t(side)] = new QLabel(group);
        ImageViews[size_t(side)]->setFixedSize(kAnaglyphThumbWidth, kAnaglyphThumbHeight);
        ImageViews[size_t(side)]->setAlignment(Qt::AlignCenter);
        groupLayout->addWidget(ImageViews[size_t(side)]);
        ImageGroups[size_t(side)] = group;
        inputs->addWidget(group);
        // activated fires only on a user choice, not on setCurrentIndex. The item data holds the
        // image number, not the row.
        connect(ImageCombos[size_t(side)], &QComboBox::activated, this, [this, side](int index) {
            if (index >= 0)
                ChooseImage(side, ImageCombos[size_t(side)]->itemData(index).toInt());
        });
    }

    // The anaglyph with its options.
    auto* anaglyphGroup = new QGroupBox(QStringLiteral("Anaglyphs"), this);
    auto* anaglyphLayout = new QVBoxLayout(anaglyphGroup);
    auto* options = new QHBoxLayout;
    CheckLeft = new QCheckBox(QStringLiteral("Left image"), anaglyphGroup);
    CheckRight = new QCheckBox(QStringLiteral("Right image"), anaglyphGroup);
    CheckLeft->setChecked(true);
    CheckRight->setChecked(true);
    options->addWidget(CheckLeft);
    options->addWidget(CheckRight);
    options->addWidget(new QLabel(QStringLiteral("Color mode"), anaglyphGroup));
    ColorMode = new QComboBox(anaglyphGroup);
    for (const QString& name : AnaglyphModeNames)
        ColorMode->addItem(name);
    options->addWidget(ColorMode);
    ButtonColors = new QPushButton(QStringLiteral("..."), anaglyphGroup);
    ButtonColors->setFixedWidth(30);
    options->addWidget(ButtonColors);
    ButtonDefineWindow = new QToolButton(anaglyphGroup);
    ButtonDefineWindow->setText(QStringLiteral("[ ]"));
    ButtonDefineWindow->setToolTip(QStringLiteral("Define window"));
    ButtonDefineWindow->setCheckable(true);
    ButtonResetWindow = new QToolButton(anaglyphGroup);
    ButtonResetWindow->setText(QStringLiteral("[=]"));
    ButtonResetWindow->setToolTip(QStringLiteral("Reset window"));
    options->addWidget(ButtonDefineWindow);
    options->addWidget(ButtonResetWindow);
    options->addStretch();
    anaglyphLayout->addLayout(options);
    AnaglyphView = new QLabel(anaglyphGroup);
    AnaglyphView->setFixedSize(kAnaglyphViewWidth, kAnaglyphViewHeight);
    AnaglyphView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AnaglyphView->setStyleSheet(QStringLiteral("background-color: black"));
    anaglyphLayout->addWidget(AnaglyphView);
    // The frame is a child of AnaglyphView, so FrameRect is in preview coordinates; Scale converts
    // it into picture pixels.
    WindowFrame = new MoveResizeFrame(AnaglyphView);
    WindowFrame->SetHandleColor(Qt::white);
    top->addWidget(anaglyphGroup, 1);

    // Parallaxes: x left, y left, x right, y right.
    auto* parallax = new QGridLayout;
    layout->addLayout(parallax);
    parallax->addWidget(new QLabel(QStringLiteral("x-Parallax"), this), 0, 0);
    parallax->addWidget(new QLabel(QStringLiteral("y-Parallax"), this), 1, 0);
    // k = 2 * side + row, so 0 is x left, 1 is y left, 2 is x right and 3 is y right. For example,
    // k = 3 gives side 1 and row 1, with the controls in grid columns 4, 5 and 6.
    for (int k = 0; k < 4; ++k) {
        const int side = k / 2;
        const int row = k % 2;
        ResetLabels[size_t(k)] = new QPushButton(side == 0 ? QStringLiteral("Left") : QStringLiteral("Right"), this);
        ResetLabels[size_t(k)]->setFlat(true);
        Sliders[size_t(k)] = new QSlider(Qt::Horizontal, this);
        Sliders[size_t(k)]->setTickPosition(QSlider::TicksBelow);
        Spins[size_t(k)] = new QSpinBox(this);
        parallax->addWidget(ResetLabels[size_t(k)], row, 1 + 3 * side);
        parallax->addWidget(Sliders[size_t(k)], row, 2 + 3 * side);
        parallax->addWidget(Spins[size_t(k)], row, 3 + 3 * side);
        connect(Sliders[size_t(k)], &QSlider::valueChanged, this, [this, k](int v) { Spins[size_t(k)]->setValue(v); });
        // The slider drives the spin box. The spin box updates the slider with its signal blocked,
        // so there is no loop, and it redraws the preview once for each change.
        connect(Spins[size_t(k)], &QSpinBox::valueChanged, this, [this, k](int v) {
            {
                const QSignalBlocker block(Sliders[size_t(k)]);
                Sliders[size_t(k)]->setValue(v);
            }
            Preview();
        });
        // Resetting goes through the slider, so it reaches the spin box and Preview like a drag to
        // 0.
        connect(ResetLabels[size_t(k)], &QPushButton::clicked, this, [this, k] { Sliders[size_t(k)]->setValue(0); });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonPreview = new QPushButton(QStringLiteral("Preview"), this);
    ButtonCreate = new QPushButton(QStringLiteral("Create"), this);
    ButtonAbort = new QPushButton(QStringLiteral("Abort"), this);
    ButtonHelp = new QPushButton(QStringLiteral("Help"), this);
    for (QPushButton* b : {ButtonPreview, ButtonCreate, ButtonAbort, ButtonHelp})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusPanel = new QLabel(StatusBar);
    StatusPanel->setMinimumWidth(260);
    StatusBar->addWidget(StatusPanel);
    Progress = new QProgressBar(StatusBar);
    Progress->setRange(0, 100);
    Progress->hide();
    StatusBar->addWidget(Progress, 1);
    layout->addWidget(StatusBar);

    connect(CheckLeft, &QCheckBox::toggled, this, [this] { Preview(); });
    connect(CheckRight, &QCheckBox::toggled, this, [this] { Preview(); });
    connect(ColorMode, &QComboBox::activated, this, [this](int index) { colorModeChosen(index); });
    connect(ButtonColors, &QPushButton::clicked, this, [this] { showColorsDialog(); });
    connect(ButtonDefineWindow, &QToolButton::toggled, this, [this](bool on) {
        WindowFrame->setVisible(on);
        if (on)
            showFrameReadout();
    });
    connect(ButtonResetWindow, &QToolButton::clicked, this, [this] {
        WindowFrame->ResetToParent();
        if (WindowFrame->isVisible())
            showFrameReadout();
    });
    connect(WindowFrame, &MoveResizeFrame::Moving, this, [this] { showFrameReadout(); });
    connect(WindowFrame, &MoveResizeFrame::Resizing, this, [this] { showFrameReadout(); });
    connect(WindowFrame, &MoveResizeFrame::Moved, this, [this] { showFrameReadout(); });
    connect(WindowFrame, &MoveResizeFrame::Resized, this, [this] { showFrameReadout(); });
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { Preview(); });
    connect(ButtonCreate, &QPushButton::clicked, this, [this] { Create(); });
    connect(ButtonAbort, &QPushButton::clicked, this, [this] { abortClick(); });
    connect(ButtonHelp, &QPushButton::clicked, this,
            [this] { host_.OpenManualAt(ApplicationSettings.ManualFile, kAnaglyphFormHelp); });
}

TAnaglyphForm::~TAnaglyphForm() = default;

int TAnaglyphForm::Parallax(int index) const
{
    return Spins[size_t(index)]->value();
}

// Returns an empty string when both sides have loaded pictures; otherwise it returns one reason
// per side, joined by "; ". For example, with nothing chosen: "Choose the left image; choose the
// right image".
QString TAnaglyphForm::picturesMissing() const
{
    QStringList lacking;
    const TImageRecord* images[2] = {LeftImage, RightImage};
    for (int side = 0; side < 2; ++side) {
        const QString which = side == 0 ? QStringLiteral("left") : QStringLiteral("right");
        if (!images[side])
            lacking << QStringLiteral("choose the ") + which + QStringLiteral(" image");
        else if (!anaglyphHasPicture(images[side]))
            lacking << QStringLiteral("the picture of the ") + which + QStringLiteral(" image ")
                           + QString::number(images[side]->ImageNumber) + QStringLiteral(" is not loaded (show it first)");
    }
    if (lacking.isEmpty())
        return {};
    // lacking is known to be non-empty here, so first() exists; only the first reason gets a
    // capital letter.
    lacking.first()[0] = lacking.first()[0].toUpper();
    return lacking.join(QStringLiteral("; "));
}

void TAnaglyphForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // A real showing discards all earlier choices, because the project's images may have changed
    // since the last show.
    for (int side = 0; side < 2; ++side) {
        QComboBox* combo = ImageCombos[size_t(side)];
        const QSignalBlocker block(combo);
        combo->clear();
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            const TImageRecord* image = ProjectImages.Object(i);
            combo->addItem(QString::number(image->ImageNumber) + QStringLiteral("  ") + FileNameOnly(image->ImageFile),
                           image->ImageNumber);
        }
        // Index -1 shows no image, matching LeftImage and RightImage being set to null below.
        combo->setCurrentIndex(-1);
        ImageViews[size_t(side)]->clear();
        ImageGroups[size_t(side)]->setTitle(QStringLiteral("Input image ") +
                                            (side == 0 ? QStringLiteral("left") : QStringLiteral("right")));
    }
    AnaglyphView->clear();
    LeftImage = RightImage = nullptr;
    // Scale stays at 1 until a Preview computes the real value from the left picture.
    Scale = 1.0;
    {
        const QSignalBlocker block(ButtonDefineWindow);
        ButtonDefineWindow->setChecked(false);
    }
    WindowFrame->hide();
    EnableOrSayWhy(ButtonCreate, picturesMissing());
    EnableOrSayWhy(ButtonPreview, picturesMissing());
    // max(0, ...) guards the -1 of an empty combo. The shared preset is set to what ColorMode
    // shows, so the mix always matches the visible mode.
    AnaglyphColors().Preset = std::uint8_t(std::max(0, ColorMode->currentIndex()));
    AnaglyphColorsForm().SetAnaglyphMatrix();
    QDialog::showEvent(event);
}

void TAnaglyphForm::closeEvent(QCloseEvent* event)
{
    // While a build runs, closing only asks it to stop. The event is ignored, so the dialog and
    // the pictures the build reads stay alive.
    if (running_) {
        abort_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TAnaglyphForm::hideEvent(QHideEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::hideEvent(event);
        return;
    }
    // A real hide drops the thumbnails and the preview pixmap; a minimize keeps them.
    for (QLabel* view : ImageViews)
        view->clear();
    AnaglyphView->clear();
    QDialog::hideEvent(event);
}

void TAnaglyphForm::ChooseImage(int side, int imageNumber)
{
    // Only a loaded picture is used: an image not shown yet keeps Preview and Create greyed.
    TImageRecord* image = GetImageRecord(ProjectImages, imageNumber);
    (side == 0 ? LeftImage : RightImage) = image;
    QComboBox* combo = ImageCombos[size_t(side)];
    // Needed when ChooseImage is called from outside the activated handler. An image number
    // missing from the combo gives -1, which clears the selection.
    const int index = combo->findData(imageNumber);
    if (index != combo->currentIndex()) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
    imageChosen();
}

void TAnaglyphForm::imageChosen()
{
    for (QLabel* view : ImageViews)
        view->clear();
    AnaglyphView->clear();
    EnableOrSayWhy(ButtonPreview, picturesMissing());
    EnableOrSayWhy(ButtonCreate, picturesMissing());
    const TImageRecord* images[2] = {LeftImage, RightImage};
    for (int side = 0; side < 2; ++side) {
        const TImageRecord* image = images[side];
        // A side without a loaded picture keeps an empty view and its earlier slider ranges.
        if (!anaglyphHasPicture(image))
            continue;
        const TmcmImage& picture = *image->Picture;
        QLabel* view = ImageViews[size_t(side)];
        // Reduced before the conversion to a pixmap, which would otherwise copy a large picture whole.
        view->setPixmap(QPixmap::fromImage(picture.Image().scaled(view->size(), Qt::KeepAspectRatio,
                                                                  Qt::FastTransformation)));
        ImageGroups[size_t(side)]->setTitle(FileNameOnly(image->ImageFile));
        const int w = picture.Width();
        const int h = picture.Height();
        for (int axis = 0; axis < 2; ++axis) {
            const int k = 2 * side + axis;
            // x moves across ± the picture's width and y across ± its height. For example, a 1200
            // x 800 picture gives x -1200..1200 with ticks every 120, and y -800..800 with ticks
            // every 80. Below 10 pixels the tick interval stays 1.
            const int range = axis == 0 ? w : h;
            const QSignalBlocker blockSlider(Sliders[size_t(k)]);
            const QSignalBlocker blockSpin(Spins[size_t(k)]);
            Sliders[size_t(k)]->setRange(-range, range);
            Sliders[size_t(k)]->setTickInterval(std::max(1, range / 10));
            Spins[size_t(k)]->setRange(-range, range);
            // setRange may clamp the spin box's value, so the slider is set to it afterwards. The
            // blockers hold back one preview per axis in favour of the single Preview at the end.
            Sliders[size_t(k)]->setValue(Spins[size_t(k)]->value());
        }
    }
    Preview();
}

void TAnaglyphForm::Preview()
{
    // Also refused while Create runs, since events let through by the progress callback could
    // otherwise start a second build.
    if (!picturesReady() || running_)
        return;
    const TmcmImage& left = *LeftImage->Picture;
    // The geometry comes from the left picture alone; Scale is kept so the frame readout and
    // Create can map preview coordinates back to pixels.
    const AnaglyphPreviewGeometry g =
        AnaglyphPreviewSize(left.Width(), left.Height(), AnaglyphView->width(), AnaglyphView->height());
    Scale = g.Scale;
    const AnaglyphBuildSettings s = AnaglyphPreviewSettings(g, Parallax(0), Parallax(1), Parallax(2), Parallax(3),
                                                            CheckLeft->isChecked(), CheckRight->isChecked());
    std::unique_ptr<TmcmImage> preview;
    // Status 0 is success. Any other status shows a black pixmap of the preview size, at least 1 x
    // 1.
    if (BuildAnaglyphImage(LeftImage->Picture.get(), RightImage->Picture.get(), s, AnaglyphColors().Matrix, preview)
        == 0) {
        AnaglyphView->setPixmap(QPixmap::fromImage(preview->Image()));
    } else {
        // A pair the builder refuses shows a black preview.
        QPixmap black(std::max(1, g.Width), std::max(1, g.Height));
        black.fill(Qt::black);
        AnaglyphView->setPixmap(black);
    }
    if (WindowFrame->isVisible())
        showFrameReadout();
}

void TAnaglyphForm::colorModeChosen(int index)
{
    if (index < 0)
        return;
    AnaglyphColors().Preset = std::uint8_t(index);
    AnaglyphColorsForm().SetAnaglyphMatrix();
    // The chosen mode is also stored in LayoutSettings.
    LayoutSettings.AnaglyphMode = std::uint8_t(index);
    Preview();
}

void TAnaglyphForm::showColorsDialog()
{
    TAnaglyphColorsForm& colors = AnaglyphColorsForm();
    // Only an accepted colours dialog changes anything here. After Abort it has put its own state
    // back, so there is nothing to redraw.
    if (RunModal(colors) != mrOK)
        return;
    Preview();
    const int preset = AnaglyphColors().Preset;
    {
        const QSignalBlocker block(ColorMode);
        // A custom or out-of-range preset is shown as index 0, the same rule the colours dialog
        // uses.
        ColorMode->setCurrentIndex(preset < kAnaglyphPresetCount ? preset : 0);
    }
    LayoutSettings.AnaglyphMode = std::uint8_t(preset);
}

void TAnaglyphForm::showFrameReadout()
{
    // The readout needs the left picture's size to convert the frame, so it shows nothing until
    // that picture is loaded.
    if (!anaglyphHasPicture(LeftImage))
        return;
    StatusPanel->setText(AnaglyphFrameReadout(WindowFrame->FrameRect(), Scale, LeftImage->Picture->Width(),
                                              LeftImage->Picture->Height()));
}

void TAnaglyphForm::abortClick()
{
    // During a build, Abort only sets the flag the builder polls; the dialog closes only when no
    // build is running.
    if (running_) {
        abort_ = true;
        return;
    }
    reject();
}

void TAnaglyphForm::Create()
{
    if (!picturesReady() || running_)
        return;
    const TmcmImage& left = *LeftImage->Picture;
    const TmcmImage& right = *RightImage->Picture;
    // Another left format made an all-black image that was added and reported as a made anaglyph.
    if (!AnaglyphFormatSupported(left) || !AnaglyphFormatSupported(right)) {
        ShowMessageBox(AnaglyphStatusText(kAnaglyphBadFormat), MessageKind::Error, ButtonSet({MessageButton::OK}));
        return;
    }
    // The suggested name is built from both image numbers and made free among the product images.
    // The user may edit it, and only a Yes goes on.
    QString name = FreeProductImageName(AnaglyphImageName(LeftImage->ImageNumber, RightImage->ImageNumber));
    if (AskSingleValue(QStringLiteral("Create new image?"), QStringLiteral("File name"), name, 4) != mrYes)
        return;

    // With the frame shown, the area is the frame mapped through Scale onto the left picture;
    // otherwise it is the whole left picture at factor 1.
    AnaglyphBuildSettings s = WindowFrame->isVisible()
                                  ? AnaglyphFrameArea(WindowFrame->FrameRect(), Scale, left.Width(), left.Height())
                                  : AnaglyphReducedArea(left.Width(), left.Height(), 1);
    // A window over the black band beside the preview covers no pixel: that was called "too large".
    if (const int refused = AnaglyphAreaStatus(s); refused != 0) {
        ShowMessageBox(AnaglyphStatusText(refused), MessageKind::Error, ButtonSet({MessageButton::Abort}));
        return;
    }
    // Parallaxes are set after the area, because both area helpers return freshly built settings.
    s.LeftX = Parallax(0);
    s.LeftY = Parallax(1);
    s.RightX = Parallax(2);
    s.RightY = Parallax(3);

    std::unique_ptr<TmcmImage> result;
    int status = 0;
    {
        // running_ is set before anything can let events through, so Preview, Create and
        // closeEvent see the build as running. Abort stays enabled to stop it.
        running_ = true;
        abort_ = false;
        for (QPushButton* b : {ButtonPreview, ButtonCreate, ButtonHelp})
            EnableOrSayWhy(b, QStringLiteral("An anaglyph is being made: Abort stops it"));
        Progress->setValue(0);
        Progress->show();
        AnaglyphFormProgress progress(*Progress);
        status = BuildAnaglyphImage(&left, &right, s, AnaglyphColors().Matrix, result, &progress, &abort_);
        Progress->hide();
        for (QPushButton* b : {ButtonPreview, ButtonCreate, ButtonHelp})
            EnableOrSayWhy(b, QString());
        running_ = false;
    }
    // An aborted build reports nothing and adds nothing.
    if (status == kImageRowsAborted)
        return;  // nothing joins the project; the dialog stays for another try
    if (status != 0) {
        ShowMessageBox(AnaglyphStatusText(status), MessageKind::Error, ButtonSet({MessageButton::Abort}));
        return;
    }
    // The finished anaglyph is shown scaled to the view, keeping its aspect ratio.
    AnaglyphView->setPixmap(QPixmap::fromImage(result->Image()).scaled(AnaglyphView->size(), Qt::KeepAspectRatio));
    auto record = std::make_unique<TImageRecord>();
    record->Picture = std::move(result);
    record->Modified = true;
    // Released before the call, because AddImageToProject takes a raw pointer.
    TImageRecord* raw = record.release();
    host_.AddImageToProject(raw, name, 0);
    // If the record is not in ProjectImages after the call, record takes it back and frees it when
    // leaving the function.
    if (ProjectImages.IndexOfObject(raw) < 0)
        record.reset(raw);  // the host did not take it
    done(mrOK);
}

void RegisterAnaglyphForm()
{
    // The factory is registered under the class name, and each call makes a new dialog for the
    // given host and parent.
    RegisterDialog(QStringLiteral("TAnaglyphForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TAnaglyphForm(host, parent);
    });
}
