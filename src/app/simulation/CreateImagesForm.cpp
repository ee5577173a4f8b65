/*
 * Builds one picture at a time, either a synthetic test pattern or a combination of two project
 * images, shows it in a pan-and-zoom preview, and on Apply adds it to the project as a new image
 * or copies it into the reference image's picture. Generate and Combine both fill generated_, set
 * ready_ and name_ and end in showGenerated, which refreshes the preview and enables Apply only
 * for a ready, non-empty result. The reference is the image current when the dialog is built;
 * after Apply makes a new image, that new record becomes the reference. ShowPatternControls,
 * driven by the createImagesControls table, shows only the parameters the chosen pattern uses.
 * Closing through done releases the picture and asks the host to refresh its windows and trees.
 */
#include "CreateImagesForm.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "ChildForm.h"
#include "FrameRegistry.h"
#include "ImageCtrl.h"
#include "PreviewPanZoom.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Random.h"
#include "Services.h"
#include "Settings.h"
#include "TestPatterns.h"
#include "TmcmImage.h"

namespace {

// Help keyword shared by the Help button, the Apply question and the out-of-memory message.
const QString createImagesHelp = QStringLiteral("Bilder_Bilderzeugung");
// Side limits of both size spin boxes; a reference outside them is clamped by the spin boxes, and
// SizeNote reports it.
constexpr int createImagesMinSide = 2;
constexpr int createImagesMaxSide = 20000;
// Dynamic property under which each colour panel keeps its colour as an unsigned integer.
constexpr const char* createImagesColour = "colour";

// A panel whose property was never set reads as 0, because QVariant::toUInt gives 0 for an invalid
// variant.
uint32_t panelColour(const QToolButton* panel)
{
    return panel->property(createImagesColour).toUInt();
}

// Stores the colour and repaints the button in it, so the panel itself is the colour display.
void setPanelColour(QToolButton* panel, uint32_t colour)
{
    panel->setProperty(createImagesColour, colour);
    // Red sits in the low byte, green in the next and blue in the third: 0x008000 becomes
    // QColor(0, 128, 0).
    const QColor c(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    // The minimum width keeps a button with no text wide enough to show its colour.
    panel->setStyleSheet(QStringLiteral("background-color: %1; min-width: 24px;").arg(c.name()));
}

// Labels of G1..G4 per pattern; an empty label hides the parameter.
struct PatternControls {
    // Labels[k] belongs to G[k]; an empty label also hides the spin box.
    const char* Labels[4];
    // Shape, Palette and Smooth show or hide ShapeBox, PaletteBox and SmoothButton.
    bool Shape;
    bool Palette;
    bool Smooth;
    // The colours the pattern uses: background (the fill it leaves where it draws nothing), 1 and 2.
    bool Background, Color1, Color2;
};
// Looked up by the MethodBox index, so row k describes the k-th entry of TestImageNames;
// ShowPatternControls clamps the index to 0..13 before reading a row.
const PatternControls createImagesControls[14] = {
    {{"", "", "", ""}, false, false, false, true, false, false},                                 // empty
    {{"Line width", "Distance", "", ""}, false, false, false, true, true, false},               // grid
    {{"Count", "", "", ""}, false, false, false, true, true, false},                            // chess board
    {{"Size", "", "", ""}, false, false, false, true, true, false},                             // raster
    {{"Size x", "Distance x", "Size y", "Distance y"}, true, false, false, true, true, true},   // point grid
    {{"Count", "", "", ""}, false, false, false, false, false, false},                          // grey wedge
    {{"", "", "", ""}, false, true, false, false, true, true},                                  // colour scale
    {{"Line width", "", "", ""}, false, false, true, false, true, true},                        // wave pattern
    {{"", "", "", ""}, false, false, true, false, true, true},                                  // frequency pattern
    {{"Count", "", "", ""}, false, false, false, true, true, true},                             // Siemens star
    {{"Size x", "Size y", "", ""}, true, false, false, true, true, true},                      // point patterns
    {{"Size x", "Size y", "", ""}, true, false, false, true, true, true},                      // object targets
    {{"", "", "", ""}, false, false, false, false, false, false},                               // polar coordinates
    {{"Sigma", "", "", ""}, false, false, true, false, false, false},                           // noise
};

}  // namespace

// reference_ is taken from CurrentImage once, here, and generated_ starts as an empty picture that
// every later result reuses.
TCreateImagesForm::TCreateImagesForm(TMainServices* host, QWidget* parent)
    : QDialog(parent), host_(host), generated_(std::make_unique<TmcmImage>()), reference_(CurrentImage)
{
    setWindowTitle(QStringLiteral("Image creation"));
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;

    auto* synthetic = new QGroupBox(QStringLiteral("Synthetic images"), this);
    auto* grid = new QGridLayout(synthetic);
    MethodBox = new QComboBox(synthetic);
    for (const QString& name : TestImageNames)
        MethodBox->addItem(name);
    WidthSpin = new QSpinBox(synthetic);
    HeightSpin = new QSpinBox(synthetic);
    for (QSpinBox* spin : {WidthSpin, HeightSpin})
        spin->setRange(createImagesMinSide, createImagesMaxSide);
    // The size starts at 500 x 500 when there is no reference, or when the reference has neither a
    // sensor size nor a non-empty picture.
    int width = 500;
    int height = 500;
    if (reference_) {
        const InteriorOrientation& io = reference_->Orientation.Interior;
        // The interior orientation's Sx and Sy win over the picture's own size, and only when both
        // are positive.
        if (io.Sx > 0 && io.Sy > 0) {
            width = io.Sx;
            height = io.Sy;
        } else if (reference_->Picture && !reference_->Picture->IsEmpty()) {
            width = reference_->Picture->Width();
            height = reference_->Picture->Height();
        }
    }
    // setValue clamps to 2..20000: a 30000 x 1000 reference gives 20000 x 1000 in the spin boxes.
    WidthSpin->setValue(width);
    HeightSpin->setValue(height);
    // A reference beyond the size limits gives the nearest size the dialog makes, and says so.
    SizeNote = new QLabel(synthetic);
    SizeNote->setObjectName(QStringLiteral("SizeNote"));
    SizeNote->setWordWrap(true);
    SizeNote->setVisible(false);
    // A spin value that differs from the wanted size shows that clamping happened; in the example
    // above the note reads 30000 x 1000 and the limits.
    if (WidthSpin->value() != width || HeightSpin->value() != height) {
        SizeNote->setText(QStringLiteral("The reference image has %1 x %2 pixels; the size is limited to %3 ... %4 pixels a side.")
                              .arg(width)
                              .arg(height)
                              .arg(createImagesMinSide)
                              .arg(createImagesMaxSide));
        SizeNote->setVisible(true);
    }
    grid->addWidget(new QLabel(QStringLiteral("Method"), synthetic), 0, 0);
    grid->addWidget(MethodBox, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Horizontal"), synthetic), 1, 0);
    grid->addWidget(WidthSpin, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Vertical"), synthetic), 1, 2);
    grid->addWidget(HeightSpin, 1, 3);
    // Row 7 puts the note under the Ok button, which sits in row 6.
    grid->addWidget(SizeNote, 7, 0, 1, 4);
    // Start values of G1..G4; the loop places them two to a row, so k = 0 and 1 fill row 2 and k =
    // 2 and 3 fill row 3, each label left of its spin box.
    const int defaults[4] = {8, 20, 8, 20};
    for (int k = 0; k < 4; ++k) {
        G[k] = new QSpinBox(synthetic);
        // 1..255 is the default range; ShowPatternControls widens or narrows it for some patterns.
        G[k]->setRange(1, 255);
        G[k]->setValue(defaults[k]);
        GLabel[k] = new QLabel(synthetic);
        grid->addWidget(GLabel[k], 2 + k / 2, (k % 2) * 2);
        grid->addWidget(G[k], 2 + k / 2, (k % 2) * 2 + 1);
    }
    BackgroundPanel = new QToolButton(synthetic);
    BackgroundPanel->setToolTip(QStringLiteral("Background color"));
    // Starting colours: white background, green target colour 1 (0x008000 is green 128 alone) and
    // black target colour 2.
    setPanelColour(BackgroundPanel, 0xFFFFFF);
    Color1Panel = new QToolButton(synthetic);
    Color1Panel->setToolTip(QStringLiteral("Target color 1"));
    setPanelColour(Color1Panel, 0x008000);
    Color2Panel = new QToolButton(synthetic);
    Color2Panel->setToolTip(QStringLiteral("Target color 2"));
    setPanelColour(Color2Panel, 0x000000);
    // Checked, it sets Grey8 in the settings; the tooltip names the two depths it switches
    // between.
    Grey8Button = new QToolButton(synthetic);
    Grey8Button->setText(QStringLiteral("8"));
    Grey8Button->setCheckable(true);
    Grey8Button->setToolTip(QStringLiteral("24 bit / 8 bit"));
    SmoothButton = new QToolButton(synthetic);
    SmoothButton->setText(QStringLiteral("~"));
    SmoothButton->setCheckable(true);
    SmoothButton->setToolTip(QStringLiteral("Smooth"));
    auto* switches = new QHBoxLayout;
    for (QToolButton* b : {BackgroundPanel, Color1Panel, Color2Panel, Grey8Button, SmoothButton})
        switches->addWidget(b);
    switches->addStretch();
    grid->addLayout(switches, 4, 0, 1, 4);
    ShapeBox = new QComboBox(synthetic);
    ShapeBox->addItems({QStringLiteral("Ellipse"), QStringLiteral("Cone"), QStringLiteral("Cross"),
                        QStringLiteral("Chessboard"), QStringLiteral("Triangles"), QStringLiteral("Rectangle")});
    PaletteBox = new QComboBox(synthetic);
    PaletteBox->addItems({QStringLiteral("Color circle"), QStringLiteral("Blue-Green-Red"), QStringLiteral("Rainbow"),
                          QStringLiteral("Two colours"), QStringLiteral("Color interpolation")});
    // The palette starts at the stored colour map, clamped into the five entries listed above.
    PaletteBox->setCurrentIndex(std::clamp(int(LayoutSettings.ColorMap), 0, 4));
    grid->addWidget(ShapeBox, 5, 0, 1, 2);
    grid->addWidget(PaletteBox, 5, 2, 1, 2);
    GenerateButton = new QPushButton(QStringLiteral("Ok"), synthetic);
    grid->addWidget(GenerateButton, 6, 3);
    left->addWidget(synthetic);

    auto* combinations = new QGroupBox(QStringLiteral("Image combinations"), this);
    auto* combinationGrid = new QGridLayout(combinations);
    Image1Box = new QComboBox(combinations);
    Image2Box = new QComboBox(combinations);
    OperationBox = new QComboBox(combinations);
    for (const QString& name : ImageArithmeticNames)
        OperationBox->addItem(name);
    CombineButton = new QPushButton(QStringLiteral("Ok"), combinations);
    combinationGrid->addWidget(new QLabel(QStringLiteral("Image 1"), combinations), 0, 0);
    combinationGrid->addWidget(Image1Box, 0, 1);
    combinationGrid->addWidget(new QLabel(QStringLiteral("Image 2"), combinations), 1, 0);
    combinationGrid->addWidget(Image2Box, 1, 1);
    combinationGrid->addWidget(OperationBox, 2, 0, 1, 2);
    combinationGrid->addWidget(CombineButton, 3, 1);
    left->addWidget(combinations);
    left->addStretch();

    auto* preview = new QGroupBox(QStringLiteral("Image"), this);
    auto* previewLayout = new QVBoxLayout(preview);
    View = new TmcmImageCtrl(preview);
    View->setMinimumSize(360, 300);
    View->SetScaleToFit(true);
    View->setContextMenuPolicy(Qt::CustomContextMenu);
    previewLayout->addWidget(View);

    columns->addLayout(left);
    columns->addWidget(preview, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    auto* buttons = new QHBoxLayout;
    ApplyButton = new QPushButton(QStringLiteral("Apply"), this);
    // Nothing has been made yet, so there is nothing to apply.
    ApplyButton->setEnabled(false);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    HelpButton = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch();
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CloseButton);
    buttons->addWidget(HelpButton);
    layout->addLayout(buttons);

    // A width change matters because the wave pattern limits G1 to half the width.
    connect(MethodBox, &QComboBox::currentIndexChanged, this, [this] { ShowPatternControls(); });
    connect(WidthSpin, &QSpinBox::valueChanged, this, [this] { ShowPatternControls(); });
    connect(GenerateButton, &QPushButton::clicked, this, [this] { Generate(); });
    connect(CombineButton, &QPushButton::clicked, this, [this] { Combine(); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { Apply(); });
    // Close accepts the dialog, which runs the done override below.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpButton, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, createImagesHelp); });
    for (QToolButton* panel : {BackgroundPanel, Color1Panel, Color2Panel})
        connect(panel, &QToolButton::clicked, this, [this, panel] { chooseColor(panel); });

    // Preview: pan, fit and zoom as in the other previews; read-out while the mouse moves freely.
    AttachPreviewPanZoom(View);
    // Shows the pixel under the mouse in status pane 2; display coordinates are divided by the
    // view scale, so at scale 0.5 the display point (100, 40) reads pixel (200, 80).
    connect(View, &TmcmImageCtrl::MouseMoved, this, [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint display) {
        const double scale = View->Scale();
        // No read-out while a button is held (panning), before a result is ready, or at a scale
        // that is not positive, which would make the division meaningless.
        if (buttons != Qt::NoButton || !ready_ || generated_->IsEmpty() || scale <= 0.0)
            return;
        const int x = static_cast<int>(display.x() / scale);
        const int y = static_cast<int>(display.y() / scale);
        // Points past the picture's edges give no read-out rather than reading outside it.
        if (x < 0 || y < 0 || x >= generated_->Width() || y >= generated_->Height())
            return;
        // The pixel is unpacked in the same byte order as the colour panels: red low, then green,
        // then blue.
        const uint32_t c = generated_->Pixel(x, y);
        if (host_)
            host_->ShowStatusText(2, QStringLiteral("u=%1 v=%2  R=%3 G=%4 B=%5")
                                         .arg(x).arg(y).arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF));
    });
    // The pop-up menu takes the right-button release, so the press already fits the view.
    connect(View, &TmcmImageCtrl::MousePressed, this,
            [this](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {
                if (button == Qt::RightButton)
                    ResetPreview(View);
            });
    // Fit goes back to the unshifted origin with scale-to-fit; Original size turns fitting off and
    // shows one screen pixel per image pixel.
    connect(View, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* fit = menu.addAction(QStringLiteral("&Fit"));
        QAction* original = menu.addAction(QStringLiteral("&Original size"));
        QAction* chosen = menu.exec(View->mapToGlobal(at));
        if (chosen == fit) {
            View->SetOrigin(QPoint());
            View->SetScaleToFit(true);
        } else if (chosen == original) {
            View->SetScaleToFit(false);
            View->SetScale(1.0);
        }
    });

    // Fills the image combinations and fits the parameter controls to the first method before the
    // dialog is shown.
    fillImageBoxes();
    ShowPatternControls();
}

TCreateImagesForm::~TCreateImagesForm() = default;

// Refills both image lists from the project while keeping each selection by its text.
void TCreateImagesForm::fillImageBoxes()
{
    const QString first = Image1Box->currentText();
    const QString second = Image2Box->currentText();
    Image1Box->clear();
    Image2Box->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        Image1Box->addItem(ProjectImages.Key(i));
        Image2Box->addItem(ProjectImages.Key(i));
    }
    // findText gives -1 for a name no longer in the project, so std::max selects the first image
    // instead.
    Image1Box->setCurrentIndex(std::max(0, Image1Box->findText(first)));
    Image2Box->setCurrentIndex(std::max(0, Image2Box->findText(second)));
}

// Every parameter range is reset to 1..255 first so that a range a previous pattern set does not
// carry over.
void TCreateImagesForm::ShowPatternControls()
{
    const int pattern = std::clamp(MethodBox->currentIndex(), 0, 13);
    const PatternControls& controls = createImagesControls[pattern];
    for (int k = 0; k < 4; ++k) {
        const QString label = QLatin1String(controls.Labels[k]);
        GLabel[k]->setText(label);
        GLabel[k]->setVisible(!label.isEmpty());
        G[k]->setVisible(!label.isEmpty());
        // QSpinBox::setRange clamps the value too: leaving noise with sigma 500 for another
        // pattern brings G1 down to 255.
        G[k]->setRange(1, 255);
    }
    // Grey wedge counts run 2..256; the wave pattern's line width runs up to half the width (width
    // 500 gives 1..250, width 2 or 3 gives 1); noise sigma runs 1..1000.
    if (pattern == 5)
        G[0]->setRange(2, 256);
    else if (pattern == 7)
        G[0]->setRange(1, std::max(1, WidthSpin->value() / 2));
    else if (pattern == 13)
        G[0]->setRange(1, 1000);
    ShapeBox->setVisible(controls.Shape);
    PaletteBox->setVisible(controls.Palette);
    SmoothButton->setVisible(controls.Smooth);
    BackgroundPanel->setVisible(controls.Background);
    Color1Panel->setVisible(controls.Color1);
    Color2Panel->setVisible(controls.Color2);
}

// Takes a snapshot of every control; Pattern is the raw combo index, not clamped as in
// ShowPatternControls.
TestPatternSettings TCreateImagesForm::Settings() const
{
    TestPatternSettings s;
    s.Pattern = MethodBox->currentIndex();
    s.Width = WidthSpin->value();
    s.Height = HeightSpin->value();
    s.G1 = G[0]->value();
    s.G2 = G[1]->value();
    s.G3 = G[2]->value();
    s.G4 = G[3]->value();
    s.Background = panelColour(BackgroundPanel);
    s.Color1 = panelColour(Color1Panel);
    s.Color2 = panelColour(Color2Panel);
    s.Grey8 = Grey8Button->isChecked();
    s.Smooth = SmoothButton->isChecked();
    s.Shape = ShapeBox->currentIndex();
    s.Palette = PaletteBox->currentIndex();
    return s;
}

// Makes the chosen test pattern into generated_, with the host's progress bar shown for the
// duration.
void TCreateImagesForm::Generate()
{
    const TestPatternSettings s = Settings();
    // Without its source the pattern makes nothing: the preview and what Apply would add stay.
    if (!TestPatternHasSource(s, reference_, CurrentObject))
        return;
    // Noise reseeds the program's random generator from the clock, so each Generate gives a new
    // noise image.
    if (s.Pattern == 13)
        SeedProgramRandom(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    const auto progress = [this](int percent) {
        if (host_)
            host_->SetProgressPosition(percent);
    };
    if (host_)
        host_->ShowProgressBar();
    // The pattern may need the reference image or the current object as its source, so both are
    // passed along.
    const bool made = GenerateTestPattern(s, reference_, CurrentObject, *generated_, progress);
    if (host_)
        host_->HideProgressBar();
    // On failure the preview is cleared and Apply disabled before the memory message names the
    // size that could not be made.
    if (!made) {
        const TmcmImage* source = reference_ && reference_->Picture ? reference_->Picture.get() : nullptr;
        int width = s.Width, height = s.Height;
        // For polar coordinates the message size is 360 wide and half the source diagonal tall: a
        // 3000 x 4000 source gives hypot 5000, so 360 x 2500.
        if (s.Pattern == 12 && source && !source->IsEmpty()) {
            width = 360;
            height = int(std::lround(std::hypot(double(source->Width()), double(source->Height())) / 2.0));
        }
        ready_ = false;
        showGenerated();
        noMemory(width, height);
        return;
    }
    // Each successful Generate takes a new number from the image counter for its proposed name.
    name_ = TestPatternName(s.Pattern, Services().NewImageCounter());
    ready_ = true;
    showGenerated();
}

// Combines the two chosen project images with the chosen arithmetic operation into generated_.
void TCreateImagesForm::Combine()
{
    const TImageRecord* first = ProjectImages.Find(Image1Box->currentText());
    const TImageRecord* second = ProjectImages.Find(Image2Box->currentText());
    // A missing record or picture returns at once, so the previous result and Apply state stay as
    // they were.
    if (!first || !second || !first->Picture || !second->Picture)
        return;
    // An empty operation list gives index -1, which is raised to 0.
    const int operation = std::max(0, OperationBox->currentIndex());
    if (!CombinePictures(*first->Picture, *second->Picture, operation, *generated_)) {
        // The result stays empty; say why instead of showing nothing.
        ready_ = false;
        showGenerated();
        ShowMessageBox(QStringLiteral("Images of different size or pixel format cannot be combined"), MessageKind::Warning,
                       ButtonSet({MessageButton::OK}));
        return;
    }
    // The operation's name becomes the proposed name of the new image.
    name_ = ImageArithmeticNames[static_cast<size_t>(operation)];
    ready_ = true;
    showGenerated();
}

// Shows generated_ only when ready_, fitted and unshifted, and enables Apply to match.
void TCreateImagesForm::showGenerated()
{
    // A result that is not ready is not shown, so a failed run never leaves a stale or partial
    // picture in the preview.
    View->SetPicture(ready_ ? generated_.get() : nullptr);
    View->SetOrigin(QPoint());
    View->SetScaleToFit(true);
    View->Invalidate();
    ApplyButton->setEnabled(ready_ && !generated_->IsEmpty());
}

// Puts the ready result into the project, as a new image or into the reference's picture, and
// leaves generated_ so Apply can be pressed again.
void TCreateImagesForm::Apply()
{
    if (!ready_ || generated_->IsEmpty())
        return;
    bool create = true;
    // The question is asked only while the reference is still in the project; Yes makes a new
    // image, No replaces the reference's picture, and Abort or Help ends without change.
    if (reference_ && ProjectImages.IndexOfObject(reference_) >= 0) {
        const int answer = ShowMessageBoxHelp(
            QStringLiteral("Create new image?"), MessageKind::Confirmation,
            ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Abort, MessageButton::Help}),
            createImagesHelp);
        if (answer != mrYes && answer != mrNo)
            return;
        create = answer == mrYes;
    }
    if (create) {
        auto record = std::make_unique<TImageRecord>();
        record->Picture = std::make_unique<TmcmImage>();
        // Assign copies generated_ into the record's own picture; on failure the unique_ptr frees
        // the record when the function returns.
        if (!record->Picture->Assign(*generated_)) {
            noMemory(generated_->Width(), generated_->Height());
            return;
        }
        record->Picture->SetModified(true);
        record->Modified = true;
        // Ownership passes to the host, which files the record under a free name based on name_.
        TImageRecord* raw = record.release();
        if (host_)
            host_->AddImageToProject(raw, FreeProductImageName(name_), 0);
        // When the host did not put the record into the project, for example without a host, it is
        // freed here.
        if (ProjectImages.IndexOfObject(raw) < 0) {
            delete raw;
            return;
        }
        // The new image becomes the reference, so the next Apply asks about it.
        reference_ = raw;
    } else {
        if (!reference_->Picture)
            reference_->Picture = std::make_unique<TmcmImage>();
        // Assigned in place: an open window keeps its pointer to the picture.
        if (!reference_->Picture->Assign(*generated_)) {
            noMemory(generated_->Width(), generated_->Height());
            return;
        }
        reference_->Picture->SetModified(true);
        reference_->Modified = true;
        // An open child window of the reference is told to redraw the changed picture.
        if (auto* window = dynamic_cast<TChildForm1*>(reference_->Window))
            window->PictureChanged();
    }
    if (host_)
        host_->UpdateImageTree();
    if (CurrentProject)
        CurrentProject->Modified = true;
    // The combination lists pick up the image Apply may have just added.
    fillImageBoxes();
}

// Shows the out-of-memory text for the given size, with help on this dialog's topic.
void TCreateImagesForm::noMemory(int width, int height)
{
    ShowMessageBoxHelp(NoImageMemoryText(width, height),
                       MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}), createImagesHelp);
}

// Opens Qt's own colour dialog on the panel's colour; cancelling keeps the colour.
void TCreateImagesForm::chooseColor(QToolButton* panel)
{
    const uint32_t colour = panelColour(panel);
    QColorDialog dialog(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const QColor c = dialog.selectedColor();
    // The chosen colour is packed back in the panel byte order, red in the low byte.
    setPanelColour(panel, uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

// The vertical wheel step goes to the preview's zoom wherever the mouse is, and the event ends
// here.
void TCreateImagesForm::wheelEvent(QWheelEvent* event)
{
    // The wheel anywhere in the dialog zooms the preview.
    ZoomPreview(View, event->angleDelta().y());
    event->accept();
}

// QDialog::accept and reject both arrive here, so every way of closing releases the result.
void TCreateImagesForm::done(int result)
{
    // The view lets go of the picture before it is cleared, so it cannot paint a cleared picture.
    View->SetPicture(nullptr);
    generated_->Clear();
    ready_ = false;
    if (host_) {
        // The host resets all image windows (-1) and redraws the image tree and views after
        // whatever Apply changed.
        host_->ResetImageWindows(-1);
        host_->UpdateImageTree();
        host_->RefreshViews();
    }
    QDialog::done(result);
}

// Registers a factory that builds this dialog with the host under its class name.
void RegisterCreateImagesForm()
{
    RegisterDialog(QStringLiteral("TCreateImagesForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TCreateImagesForm(&host, parent);
    });
}
