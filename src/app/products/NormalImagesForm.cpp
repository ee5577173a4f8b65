/*
 * A dialog that resamples a pair of project images into normal-case images, either a pair chosen
 * in the two image lists or the pair of a chosen stereo model. On its first real showing it
 * switches the settings, saves the images' orientations and fills the lists. Each choice goes
 * through LoadPair, which computes the pair's base orientations, writes them into the image
 * records, sets the output format through ComputeOutputFormat and renders previews. Create and
 * CreateStereoModel add full-size images, and the stereo command can add a model, to the project.
 * formClose restores the orientations and settings once, when the dialog closes or is destroyed.
 */
#include "NormalImagesForm.h"
#include "FrameParts.h"

#include "AbortableProgress.h"
#include "CanvasDrawing.h"
#include "FrameRegistry.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "ImageRows.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "MoveResizeFrame.h"
#include "ModalRun.h"
#include "UiHelpers.h"
#include "NumericEdit.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StringUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const QString kNormalHelpKeyword = QStringLiteral("Entzerrung_Normalbilder");
// showInput multiplies width by height in double, so a 4000 x 3000 picture (12,000,000 pixels)
// gets a reduced copy sized to the view, while a 3000 x 3000 one (9,000,000) is shown as it is.
constexpr int kNormalLargePicture = 10000000;  // pixels shown directly up to this, a reduced copy above
constexpr int kNormalMarkerMargin = 16;        // the marker lines keep this far from the views' edges

// The dialog's own progress bar in its status bar.
class NormalFormProgress : public TevoServices {
public:
    // The bar is only pointed to. Its parent is the dialog's status bar, which outlives each
    // progress object made for one Preview or Create run.
    explicit NormalFormProgress(QProgressBar* bar) : bar_(bar) {}
    void ShowProgressBar() override
    {
        // Set to zero before showing, so a new run does not start at the position where the last
        // one ended.
        bar_->setValue(0);
        bar_->show();
    }
    // Positions go to the bar unchanged. The constructor gives it the range 0..100.
    void SetProgressPosition(int position) override { bar_->setValue(position); }
    void HideProgressBar() override { bar_->hide(); }

private:
    QProgressBar* bar_;
};

// fillLists adds one entry per project image in list order, so row i of both image boxes is
// ProjectImages index i, and the handlers rely on this.
QString normalImageText(const TImageRecord* image)
{
    return QString::number(image->ImageNumber);
}

}  // namespace

TNormalImagesForm::TNormalImagesForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Normal-case images"));
    // Grid layout: column 0 holds the pair choice and column 1 the format fields, in rows 0-1.
    // Rows 2 and 3 hold the input and normal-case views. Row 4 holds the buttons and row 5 the
    // status bar.
    auto* layout = new QGridLayout(this);

    auto* pairBox = new QWidget(this);
    auto* pairLayout = new QGridLayout(pairBox);
    pairLayout->addWidget(new QLabel(QStringLiteral("Stereo model"), pairBox), 0, 0);
    ComboBox1 = new QComboBox(pairBox);
    pairLayout->addWidget(ComboBox1, 0, 1);
    pairLayout->addWidget(new QLabel(QStringLiteral("Left image"), pairBox), 1, 0);
    ComboBox3 = new QComboBox(pairBox);
    pairLayout->addWidget(ComboBox3, 1, 1);
    pairLayout->addWidget(new QLabel(QStringLiteral("Right image"), pairBox), 2, 0);
    ComboBox4 = new QComboBox(pairBox);
    pairLayout->addWidget(ComboBox4, 2, 1);
    pairLayout->addWidget(new QLabel(QStringLiteral("Principal distance"), pairBox), 3, 0);
    Edit9 = new QLineEdit(pairBox);
    pairLayout->addWidget(Edit9, 3, 1);
    pairLayout->addWidget(new QLabel(QStringLiteral("Mode"), pairBox), 4, 0);
    Label14 = new QLabel(QStringLiteral("absolute"), pairBox);
    pairLayout->addWidget(Label14, 4, 1);
    pairLayout->addWidget(new QLabel(QStringLiteral("Image format"), pairBox), 5, 0);
    ComboBox2 = new QComboBox(pairBox);
    // The item order is read back as the nf mode constants. ComputeOutputFormat and the handlers
    // compare currentIndex with them, and the index is also passed on as the mode byte.
    ComboBox2->addItems({QStringLiteral("Input image"), QStringLiteral("Optimal size"), QStringLiteral("User-defined"),
                         QStringLiteral("Window")});
    pairLayout->addWidget(ComboBox2, 5, 1);
    layout->addWidget(pairBox, 0, 0, 2, 1);

    auto* formatBox = new QWidget(this);
    auto* formatLayout = new QGridLayout(formatBox);
    formatLayout->addWidget(new QLabel(QStringLiteral("Image format horizontal"), formatBox), 0, 1, 1, 2);
    formatLayout->addWidget(new QLabel(QStringLiteral("Image format vertical"), formatBox), 0, 3, 1, 2);
    const char* heads[4] = {"Min", "Max", "Min", "Max"};
    for (int k = 0; k < 4; ++k)
        formatLayout->addWidget(new QLabel(QString::fromLatin1(heads[k]), formatBox), 1, k + 1);
    formatLayout->addWidget(new QLabel(QStringLiteral("Left image"), formatBox), 2, 0);
    formatLayout->addWidget(new QLabel(QStringLiteral("Right image"), formatBox), 3, 0);
    // Edit k belongs to side k/4, and k%4 runs MinX, MaxX, MinY, MaxY. For example k=5 is the
    // right image's MaxX, placed at row 3, column 2. ShowState and ReadDimensions use the same
    // order.
    for (int k = 0; k < 8; ++k) {
        ExtentEdits[size_t(k)] = new QLineEdit(formatBox);
        ExtentEdits[size_t(k)]->setMaximumWidth(80);
        formatLayout->addWidget(ExtentEdits[size_t(k)], 2 + k / 4, 1 + k % 4);
        // Each keystroke tries to read all eight extents. Nothing changes until the whole set is
        // valid (see ExtentEdited).
        connect(ExtentEdits[size_t(k)], &QLineEdit::textEdited, this, [this, k] { ExtentEdited(k); });
    }
    // Label 2*side shows the side's width and 2*side+1 its height. They sit in row 2 (left) or 3
    // (right), columns 5 and 6.
    for (int k = 0; k < 4; ++k) {
        SizeLabels[size_t(k)] = new QLabel(formatBox);
        // Room for five-digit sizes, so that the unit is never cut off.
        SizeLabels[size_t(k)]->setMinimumWidth(SizeLabels[size_t(k)]->fontMetrics().horizontalAdvance(QStringLiteral("99999 px")));
        formatLayout->addWidget(SizeLabels[size_t(k)], 2 + k / 2, 5 + k % 2);
    }
    auto makeButton = [formatBox](const QString& text, const QString& hint, bool checkable) {
        auto* button = new QToolButton(formatBox);
        button->setText(text);
        button->setToolTip(hint);
        button->setCheckable(checkable);
        return button;
    };
    // Checked, it copies LeftArea into RightArea in ShowState and ReadDimensions and disables the
    // four right-hand extent edits. Clicking it calls ShowState, so the copy happens at once.
    SpeedButton7 = makeButton(QStringLiteral("="), QStringLiteral("Right image format like the left"), true);
    SpeedButton7->setChecked(true);
    // This button is mirrored into FunctionSettings.MirrorColumns and the next one into
    // MirrorRows. ShowState sets both back from those settings.
    SpeedButton17 = makeButton(QStringLiteral("<>"), QStringLiteral("Horizontale Spiegelung anschalten"), true);
    SpeedButton19 = makeButton(QStringLiteral("^v"), QStringLiteral("Vertikale Spiegelung anschalten"), true);
    SpeedButton4 = makeButton(QStringLiteral("[ ]"), QStringLiteral("Reset window"), false);
    auto* tools = new QHBoxLayout;
    for (QToolButton* button : {SpeedButton7, SpeedButton17, SpeedButton19, SpeedButton4})
        tools->addWidget(button);
    tools->addStretch();
    formatLayout->addLayout(tools, 4, 0, 1, 7);
    layout->addWidget(formatBox, 0, 1, 2, 1);

    const QString captions[4] = {QStringLiteral("Input image left"), QStringLiteral("Input image right"),
                                 QStringLiteral("Normal-case image  left"), QStringLiteral("Normal-case image  right")};
    // Pointers to the members let the loop create all four views. Index k gives pair k/2 (0 =
    // input, 1 = normal-case) and side k%2, which also fix each group box's grid cell.
    TmcmImageCtrl** views[4] = {&LeftImageCtrl1, &RightImageCtrl1, &LeftNormalImageCtrl1, &RightNormalImageCtrl1};
    for (int k = 0; k < 4; ++k) {
        GroupBoxes[size_t(k)] = new QGroupBox(captions[k], this);
        auto* boxLayout = new QVBoxLayout(GroupBoxes[size_t(k)]);
        *views[k] = new TmcmImageCtrl(GroupBoxes[size_t(k)]);
        (*views[k])->setMinimumSize(320, 180);
        (*views[k])->SetScaleToFit(true);
        boxLayout->addWidget(*views[k]);
        layout->addWidget(GroupBoxes[size_t(k)], 2 + k / 2, k % 2);
        // Zoom, drag, read-out and the marker overlay are wired here per pair.
        connectView(*views[k], k / 2);
    }
    for (int k = 0; k < 2; ++k) {
        TmcmImageCtrl* view = k == 0 ? LeftImageCtrl1 : RightImageCtrl1;
        // Hover and clicks outside the frame fall through to the view (read-out).
        windowBounds_[size_t(k)] = new QWidget(view->viewport());
        windowBounds_[size_t(k)]->setMouseTracking(true);
        windowBounds_[size_t(k)]->hide();
        WindowFrames[size_t(k)] = new MoveResizeFrame(windowBounds_[size_t(k)]);
        // The dialog watches the viewport's resizes (eventFilter) so that the bounds follow a
        // change of the fitted scale.
        view->viewport()->installEventFilter(this);
        for (QScrollBar* bar : {view->horizontalScrollBar(), view->verticalScrollBar()})
            connect(bar, &QScrollBar::valueChanged, this, [this, k] { placeWindowBounds(k); });
        // While dragging, only the window rectangle is recorded. The final Moved or Resized signal
        // also recomputes the area, so a drag does not recompute it on every step.
        connect(WindowFrames[size_t(k)], &MoveResizeFrame::Moving, this, [this, k] { frameChanged(k, false); });
        connect(WindowFrames[size_t(k)], &MoveResizeFrame::Resizing, this, [this, k] { frameChanged(k, false); });
        connect(WindowFrames[size_t(k)], &MoveResizeFrame::Moved, this, [this, k] { frameChanged(k, true); });
        connect(WindowFrames[size_t(k)], &MoveResizeFrame::Resized, this, [this, k] { frameChanged(k, true); });
    }

    auto* buttons = new QHBoxLayout;
    BitBtn5 = new QPushButton(QStringLiteral("Preview"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Create"), this);
    BitBtn4 = new QPushButton(QStringLiteral("Steromodell"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    for (QPushButton* button : {BitBtn5, BitBtn1, BitBtn4})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    layout->addLayout(buttons, 4, 0, 1, 2);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setMinimumWidth(260);
    StatusBar1->addWidget(StatusPanel0);
    ProgressBar = new QProgressBar(StatusBar1);
    ProgressBar->setRange(0, 100);
    StatusBar1->addWidget(ProgressBar, 1);
    ProgressBar->hide();
    layout->addWidget(StatusBar1, 5, 0, 1, 2);

    // activated fires only on a user's choice, not on setCurrentIndex. The index changes made by
    // fillLists, LoadPair and the image handlers therefore do not start another load.
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) { ComboBox1Select(index); });
    connect(ComboBox3, &QComboBox::activated, this, [this](int index) { ComboBox3Select(index); });
    connect(ComboBox4, &QComboBox::activated, this, [this](int index) { ComboBox4Select(index); });
    connect(ComboBox2, &QComboBox::activated, this, [this](int index) { ComboBox2Select(index); });
    connect(SpeedButton7, &QToolButton::clicked, this, [this] { ShowState(); });
    for (QToolButton* mirror : {SpeedButton17, SpeedButton19})
        connect(mirror, &QToolButton::clicked, this, [this] {
            // The settings hold 1 or 0. They are read when images are made, and ShowState writes
            // them back to the buttons.
            FunctionSettings.MirrorColumns = SpeedButton17->isChecked() ? 1 : 0;
            FunctionSettings.MirrorRows = SpeedButton19->isChecked() ? 1 : 0;
        });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { ResetWindows(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { Preview(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Create(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { CreateStereoModel(); });
    // Close goes through done(), which runs formClose before the dialog ends.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn3, &QPushButton::clicked, this,
            [this] { host_.OpenManualAt(ApplicationSettings.ManualFile, kNormalHelpKeyword); });
}

// formClose is guarded by closed_, so the call made here after done() already ran does nothing.
TNormalImagesForm::~TNormalImagesForm()
{
    formClose();
}

void TNormalImagesForm::showEvent(QShowEvent* event)
{
    // A minimize or restore only passes the event on, so a restored dialog keeps its pair, views
    // and saved orientations.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // The set-up runs once per dialog object. The orientations are taken before any LoadPair
    // overwrites them, so formClose can put them back.
    if (!opened_) {
        opened_ = true;
        settings_.Switch();
        orientations_.Take(ProjectImages);
        fillLists();
        clearViews(true, true);
        ComputeOutputFormat();
        ShowState();
    }
    QDialog::showEvent(event);
}

void TNormalImagesForm::done(int result)
{
    // done() covers accept and reject alike, so every closing path restores before the base class
    // ends the dialog.
    formClose();
    QDialog::done(result);
}

void TNormalImagesForm::formClose()
{
    // This does nothing before the first showing and after the first close. It undoes showEvent's
    // steps in reverse order: the views are cleared, the orientations LoadPair wrote are restored,
    // and the settings switched on opening come back.
    if (!opened_ || closed_)
        return;
    closed_ = true;
    clearViews(true, true);
    orientations_.Restore(ProjectImages);
    settings_.Restore();
}

void TNormalImagesForm::fillLists()
{
    // The previous model row is kept, clamped to the new list. A row 3 with only two models left
    // (three entries with None) becomes row 2, and a box without selection (-1) becomes None.
    const int model = ComboBox1->currentIndex();
    ComboBox1->clear();
    ComboBox1->addItem(QStringLiteral("None"));
    for (int i = 0; i < ProjectModels.Count(); ++i)
        ComboBox1->addItem(ProjectModels.Key(i));
    ComboBox1->setCurrentIndex(std::clamp(model, 0, ComboBox1->count() - 1));
    for (QComboBox* box : {ComboBox3, ComboBox4}) {
        box->clear();
        for (int i = 0; i < ProjectImages.Count(); ++i)
            box->addItem(normalImageText(ProjectImages.Object(i)));
        // Both boxes start with no selection and only the loaded images are selected again. A
        // record that is no longer in the project gets a negative index, which leaves its box
        // empty.
        box->setCurrentIndex(-1);
    }
    if (LeftImage)
        ComboBox3->setCurrentIndex(ProjectImages.IndexOfObject(LeftImage));
    if (RightImage)
        ComboBox4->setCurrentIndex(ProjectImages.IndexOfObject(RightImage));
}

void TNormalImagesForm::clearViews(bool input, bool normal)
{
    // The views drop their pictures before the owned copies are freed, so no view points at a
    // freed image.
    if (input) {
        LeftImageCtrl1->SetPicture(nullptr);
        RightImageCtrl1->SetPicture(nullptr);
        reduced_[0].reset();
        reduced_[1].reset();
    }
    if (normal) {
        LeftNormalImageCtrl1->SetPicture(nullptr);
        RightNormalImageCtrl1->SetPicture(nullptr);
        previews_[0].reset();
        previews_[1].reset();
    }
}

void TNormalImagesForm::showInput(int side)
{
    TImageRecord* image = side == 0 ? LeftImage : RightImage;
    TmcmImageCtrl* view = side == 0 ? LeftImageCtrl1 : RightImageCtrl1;
    // A side without a loaded, non-empty picture leaves its view as clearViews left it.
    if (!image || !image->Picture || image->Picture->IsEmpty())
        return;
    const TmcmImage& picture = *image->Picture;
    if (double(picture.Width()) * picture.Height() <= kNormalLargePicture) {
        view->SetPicture(&picture);
    } else {
        QRect fitted;
        // The reduced copy takes the size of the rectangle fitted into the view, at least 1 x 1,
        // so a view not yet laid out (size 0) still gets a valid image.
        FitRectToAspect(QPoint(0, 0), view->width(), view->height(), picture.Width(), picture.Height(), fitted);
        // The copy lives in reduced_ and the view only points at it. clearViews(true, …) must
        // release it after the view lets go.
        reduced_[size_t(side)] = ResizeImage(&picture, std::max(1, fitted.width()), std::max(1, fitted.height()));
        view->SetPicture(reduced_[size_t(side)].get());
    }
    view->SetScaleToFit(true);
}

void TNormalImagesForm::LoadPair(TImageRecord* left, TImageRecord* right, const ExteriorOrientation* leftE,
                                 const ExteriorOrientation* rightE)
{
    // PairValid drops and ShowState runs before any loading, so the action buttons stay disabled
    // while the pictures load and when the pair turns out invalid.
    clearViews(true, true);
    LeftImage = left;
    RightImage = right;
    PairValid = false;
    ShowState();
    TImageRecord* images[2] = {left, right};
    const ExteriorOrientation* orientations[2] = {leftE, rightE};
    QComboBox* boxes[2] = {ComboBox3, ComboBox4};
    const QString sides[2] = {QStringLiteral("left"), QStringLiteral("right")};
    for (int k = 0; k < 2; ++k) {
        TImageRecord* image = images[k];
        GroupBoxes[size_t(k)]->setTitle(QStringLiteral("Input image ") + sides[k]);
        // A missing side keeps the generic caption and its combo box and view stay as they are.
        if (!image)
            continue;
        if (!image->Picture)
            LoadImagePicture(*image);  // stays loaded in the record
        showInput(k);
        // The handlers pass the orientation saved when the dialog opened, or kept at creation. A
        // pair loaded again thus starts from that orientation and not from the base orientation an
        // earlier load wrote into the record.
        if (orientations[k])
            image->Orientation.Exterior = *orientations[k];
        boxes[k]->setCurrentIndex(ProjectImages.IndexOfObject(image));
        GroupBoxes[size_t(k)]->setTitle(FileNameOnly(image->ImageFile));
    }
    if (!left || !right)
        return;
    // A non-zero result from NormalCasePair refuses the pair. It is reported with the
    // coinciding-centres message and leaves PairValid false.
    if (NormalCasePair(left->Orientation.Exterior, right->Orientation.Exterior, baseLeft_, baseRight_) != 0) {
        ShowMessageBoxHelp(QStringLiteral("The projection centres of both images coincide"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), kNormalHelpKeyword);
        ShowState();
        return;
    }
    PairValid = true;
    for (int k = 0; k < 2; ++k) {
        // The base orientations stay whole in baseLeft_ and baseRight_ for CreateStereoModel. Only
        // the copies written into the records get their projection centre moved to the origin.
        ExteriorOrientation E = k == 0 ? baseLeft_ : baseRight_;
        E.X0 = E.Y0 = E.Z0 = 0.0;
        images[k]->Orientation.Exterior = E;
    }
    // Edit9 is filled from the left image's Ck. Preview, Create and the stereo command read the
    // principal distance back from this edit.
    ShowValueInEdit(Edit9, left->Orientation.Interior.Ck, 0, 0, LengthFamily, LayoutSettings.MetricUnitsImage, 0,
                    LayoutSettings.DecimalsImage, false);
    ComputeOutputFormat();
    ShowState();
    // Preview needs the format just computed, so it runs after ComputeOutputFormat.
    Preview();
}

// The result is false with no left image, or when the chosen mode could not give a format. In
// Window mode it returns true without checking anything more.
bool TNormalImagesForm::ComputeOutputFormat()
{
    if (!LeftImage)
        return false;
    const InteriorOrientation& li = LeftImage->Orientation.Interior;
    // The left area's resolution and distance always come from the left interior orientation,
    // whichever mode follows.
    LeftArea.ResX = li.Px;
    LeftArea.ResY = li.Py;
    LeftArea.Z = li.Ck;
    WindowsShown = false;
    bool ok = false;
    switch (ComboBox2->currentIndex()) {
    case nfInputImage:
    case nfOptimalSize:
        // Both automatic modes need a right image and a valid pair. The combo index itself tells
        // ComputeNormalFormat which of the two formats to compute.
        ok = RightImage && PairValid &&
             ComputeNormalFormat(std::uint8_t(ComboBox2->currentIndex()), *LeftImage, *RightImage, LeftArea, RightArea);
        break;
    case nfUserDefined:
        // ReadDimensions also reads the principal distance. Its -|c| is then replaced by the
        // images' Ck, and the right side uses the left Ck when no right image is loaded.
        ok = ReadDimensions() && IsNonZero(LeftArea.ResX) && IsNonZero(LeftArea.ResY) && IsNonZero(RightArea.ResX) &&
             IsNonZero(RightArea.ResY);
        if (ok) {
            LeftArea.Z = li.Ck;
            RightArea.Z = RightImage ? RightImage->Orientation.Interior.Ck : li.Ck;
            ComputeNormalAreaSize(LeftArea);
            ComputeNormalAreaSize(RightArea);
        }
        break;
    case nfWindow:
        // Window mode resets both normal-case views to the origin and to fit. The areas keep their
        // extents and only their sizes in pixels are recomputed here.
        WindowsShown = true;
        for (TmcmImageCtrl* view : {LeftNormalImageCtrl1, RightNormalImageCtrl1}) {
            view->SetScrollPosition(QPoint(0, 0));
            view->SetScaleToFit(true);
        }
        ComputeNormalAreaSize(LeftArea);
        ComputeNormalAreaSize(RightArea);
        ok = true;
        break;
    default:
        break;
    }
    // Only a successful format becomes the reference that WindowToArea and the coordinate read-out
    // work from. A failure keeps the previous reference.
    if (ok) {
        LeftReference = LeftArea;
        RightReference = RightArea;
    }
    // ResetWindows places the window rectangles, and in Window mode also rebuilds the areas from
    // them, so in that mode the areas follow the whole displayed pictures.
    if (WindowsShown) {
        ResetWindows();
    } else {
        for (QWidget* bounds : windowBounds_)
            bounds->hide();
    }
    LeftImageCtrl1->Invalidate();
    RightImageCtrl1->Invalidate();
    return ok;
}

void TNormalImagesForm::ShowState()
{
    // Preview, Create and the stereo command need both pictures loaded and a pair that
    // NormalCasePair accepted.
    const bool loaded = LeftImage && LeftImage->Picture && RightImage && RightImage->Picture && PairValid;
    BitBtn5->setEnabled(loaded);
    BitBtn1->setEnabled(loaded);
    BitBtn4->setEnabled(loaded);
    const bool userDefined = ComboBox2->currentIndex() == nfUserDefined;
    for (int k = 0; k < 8; ++k)
        ExtentEdits[size_t(k)]->setEnabled(userDefined && (k < 4 || !SpeedButton7->isChecked()));
    if (SpeedButton7->isChecked())
        RightArea = LeftArea;
    SpeedButton17->setChecked(FunctionSettings.MirrorColumns != 0);
    SpeedButton19->setChecked(FunctionSettings.MirrorRows != 0);
    const NormalCaseArea* areas[2] = {&LeftArea, &RightArea};
    for (int side = 0; side < 2; ++side) {
        const NormalCaseArea& a = *areas[side];
        const double values[4] = {a.MinX, a.MaxX, a.MinY, a.MaxY};
        for (int k = 0; k < 4; ++k) {
            QLineEdit* edit = ExtentEdits[size_t(4 * side + k)];
            // The edit being typed in is not rewritten, so its text and cursor stay. Values of
            // magnitude 1e29 and above show as 0.
            if (4 * side + k != editingExtent_)
                ShowValueInEdit(edit, std::abs(values[k]) < 1e29 ? values[k] : 0.0, 0, 0, LengthFamily,
                                LayoutSettings.MetricUnitsImage, 0, 2, false);
        }
        SizeLabels[size_t(2 * side)]->setText(QString::number(a.Width) + QStringLiteral(" px"));
        SizeLabels[size_t(2 * side + 1)]->setText(QString::number(a.Height) + QStringLiteral(" px"));
    }
    Label14->setText(ModelMode ? QStringLiteral("relative") : QStringLiteral("absolute"));
    LeftNormalImageCtrl1->Invalidate();
    RightNormalImageCtrl1->Invalidate();
}

bool TNormalImagesForm::ReadPrincipalDistance()
{
    // The reading depends only on the magnitude: c = 50 or c = -50 gives Z = -50 for both areas.
    double c = 0.0;
    if (!ReadLengthFromEdit(Edit9, c, LayoutSettings.MetricUnitsImage, 0, 0))
        return false;
    // A positive c put the plane behind both cameras, 0 through their centres: blank pictures passed as made.
    if (!IsNonZero(c)) {
        MarkInvalidEdit(Edit9);  // refused unmarked, Preview and Create did nothing without a word
        return false;
    }
    LeftArea.Z = RightArea.Z = -std::abs(c);
    return true;
}

bool TNormalImagesForm::ReadDimensions()
{
    if (!ReadPrincipalDistance())
        return false;
    double v[8];
    for (int k = 0; k < 8; ++k)
        if (!ReadLengthFromEdit(ExtentEdits[size_t(k)], v[k], LayoutSettings.MetricUnitsImage, 0, 0))
            return false;
    // Each maximum must be strictly greater than its minimum. MinX -10 with MaxX 10 passes, equal
    // values fail, and so does a NaN, because the comparison is negated. On failure the areas stay
    // unchanged.
    if (!(v[1] > v[0]) || !(v[3] > v[2]) || !(v[5] > v[4]) || !(v[7] > v[6]))
        return false;
    NormalCaseArea* areas[2] = {&LeftArea, &RightArea};
    for (int side = 0; side < 2; ++side) {
        areas[side]->MinX = v[4 * side];
        areas[side]->MaxX = v[4 * side + 1];
        areas[side]->MinY = v[4 * side + 2];
        areas[side]->MaxY = v[4 * side + 3];
    }
    // With "=" checked the right extents typed are ignored and the left ones are used for both
    // sides.
    if (SpeedButton7->isChecked())
        RightArea = LeftArea;
    return true;
}

void TNormalImagesForm::ExtentEdited(int edit)
{
    // The field being typed in keeps its text.
    editingExtent_ = edit;
    // Only a complete, valid set of eight extents recomputes the format, and the other fields are
    // refreshed around the one being edited.
    if (ReadDimensions()) {
        ComputeOutputFormat();
        ShowState();
    }
    // Reset after the refresh, so later ShowState calls write every field again.
    editingExtent_ = -1;
}

bool TNormalImagesForm::CheckImageSize()
{
    // Factor is reset on every check, so a reduction accepted for an earlier run is not carried
    // over when none is needed.
    Factor = 1.0;
    if (!LeftImage || !LeftImage->Picture || LeftArea.Width < 1 || LeftArea.Height < 1)
        return false;
    // Only the left picture's format and the left area's size are judged. The factor found is then
    // used for both sides.
    const NormalReduction reduction =
        NormalReductionFor(LeftImage->Picture->ImageFormat(), LeftArea.Width, LeftArea.Height);
    if (!reduction.NeedsReduction)
        return true;
    // Declining the reduction ends Create or the stereo command before anything is made.
    if (ShowMessageBox(QStringLiteral("Image too large, resolution will be reduced"), MessageKind::Confirmation,
                       ButtonSet({MessageButton::OK, MessageButton::Abort}))
        != mrOK)
        return false;
    Factor = reduction.Factor;
    return true;
}

void TNormalImagesForm::ComboBox1Select(int index)
{
    // None (or no row) returns to the pair in the image boxes. Each side is loaded with its saved
    // orientation, or with none when nothing was saved for it.
    if (index <= 0) {
        ModelMode = false;
        ChosenModel = nullptr;
        const int l = ComboBox3->currentIndex(), r = ComboBox4->currentIndex();
        TImageRecord* left = ProjectImages.IsValidIndex(l) ? ProjectImages.Object(l) : nullptr;
        TImageRecord* right = ProjectImages.IsValidIndex(r) ? ProjectImages.Object(r) : nullptr;
        LoadPair(left, right, orientations_.SavedExterior(left), orientations_.SavedExterior(right));
        return;
    }
    // By its place after "None": by its name the first of two models of one name came.
    if (!ProjectModels.IsValidIndex(index - 1))
        return;
    TModelRecord* model = ProjectModels.Object(index - 1);
    // A model choice also becomes the project's current model, and its stored exterior
    // orientations are the ones LoadPair writes into the images.
    CurrentModel = model;
    ChosenModel = model;
    ModelMode = true;
    LoadPair(model->LeftImage, model->RightImage, &model->LeftExterior, &model->RightExterior);
}

void TNormalImagesForm::ComboBox3Select(int index)
{
    // Choosing an image leaves model mode and shows None in the model list. The other side comes
    // from its own box, and a side without a valid row is loaded as null.
    ModelMode = false;
    ChosenModel = nullptr;
    ComboBox1->setCurrentIndex(0);
    TImageRecord* left = ProjectImages.IsValidIndex(index) ? ProjectImages.Object(index) : nullptr;
    const int r = ComboBox4->currentIndex();
    TImageRecord* right = ProjectImages.IsValidIndex(r) ? ProjectImages.Object(r) : nullptr;
    LoadPair(left, right, orientations_.SavedExterior(left), orientations_.SavedExterior(right));
}

void TNormalImagesForm::ComboBox4Select(int index)
{
    ModelMode = false;
    ChosenModel = nullptr;
    ComboBox1->setCurrentIndex(0);
    const int l = ComboBox3->currentIndex();
    TImageRecord* left = ProjectImages.IsValidIndex(l) ? ProjectImages.Object(l) : nullptr;
    TImageRecord* right = ProjectImages.IsValidIndex(index) ? ProjectImages.Object(index) : nullptr;
    LoadPair(left, right, orientations_.SavedExterior(left), orientations_.SavedExterior(right));
}

void TNormalImagesForm::ComboBox2Select(int)
{
    // The message appears only when a left image exists, for example after User-defined is chosen
    // with extents where a maximum is not above its minimum. The state is refreshed in any case.
    if (!ComputeOutputFormat() && LeftImage)
        ShowMessageBoxHelp(QStringLiteral("Invalid image size"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), kNormalHelpKeyword);
    ShowState();
}

void TNormalImagesForm::Preview()
{
    // A preview needs a readable, non-zero principal distance and an accepted pair. Otherwise the
    // old previews remain.
    if (!ReadPrincipalDistance() || !PairValid)
        return;
    TImageRecord* inputs[2] = {LeftImage, RightImage};
    const NormalCaseArea* areas[2] = {&LeftArea, &RightArea};
    TmcmImageCtrl* views[2] = {LeftNormalImageCtrl1, RightNormalImageCtrl1};
    NormalFormProgress progress(ProgressBar);
    // Both sides are rendered at the size of the left normal-case view, so the two previews share
    // one scale.
    const QSize box = LeftNormalImageCtrl1->ClientSize();
    for (int k = 0; k < 2; ++k) {
        views[k]->SetPicture(nullptr);
        previews_[size_t(k)].reset();
        TImageRecord* input = inputs[k];
        const NormalCaseArea& area = *areas[k];
        if (!input || !input->Picture || input->Picture->IsEmpty() || area.Width < 1 || area.Height < 1)
            continue;
        int w = box.width(), h = box.height();
        // The preview is fitted to the area's shape inside that box. With a 400 x 300 box and a
        // 2000 x 1000 area it is 400 x 200, and with a 1000 x 2000 area it is 150 x 300. The
        // 64-bit product keeps large areas from overflowing.
        if (area.Width >= area.Height)
            h = std::max(1, int(std::int64_t(w) * area.Height / area.Width));
        else
            w = std::max(1, int(std::int64_t(h) * area.Width / area.Height));
        // The temporary record owns the new picture. When rendering fails it is freed at the end
        // of the iteration, and that side's view stays empty.
        TImageRecord temporary;
        temporary.Picture = CreateImageAs(*input->Picture, std::max(1, w), h, LayoutSettings.BackgroundColor);
        if (!temporary.Picture)
            continue;
        // Status 0 counts as success, and only then does the preview move into previews_, where it
        // outlives the temporary.
        if (RenderNormalImage(input, &temporary, area, &progress, nullptr) == 0) {
            previews_[size_t(k)] = std::move(temporary.Picture);
            views[k]->SetPicture(previews_[size_t(k)].get());
            views[k]->SetScaleToFit(true);
        }
    }
    ShowState();
}

// The result refers to data held by the chosen model, the saved orientations or the record itself.
// The caller must pass a side whose image exists, as Create checks before calling.
const ExteriorOrientation& TNormalImagesForm::exteriorForCreate(int side) const
{
    TImageRecord* input = side == 0 ? LeftImage : RightImage;
    // Mends wrong orientations: "Steromodell" makes its new model current, which is not this pair's.
    if (ModelMode && ChosenModel)
        return side == 0 ? ChosenModel->LeftExterior : ChosenModel->RightExterior;
    // Without model mode, the orientation saved before this dialog changed the record comes first.
    // The record's present orientation is used only when nothing was saved.
    const ExteriorOrientation* saved = orientations_.SavedExterior(input);
    return saved ? *saved : input->Orientation.Exterior;
}

void TNormalImagesForm::Create()
{
    if (!PairValid || !ReadPrincipalDistance() || !CheckImageSize())
        return;
    TImageRecord* inputs[2] = {LeftImage, RightImage};
    const NormalCaseArea* areas[2] = {&LeftArea, &RightArea};
    // Finished images wait here and are added only after both sides ran, so an abort on the second
    // side leaves the project without the first one.
    std::vector<std::pair<std::unique_ptr<TImageRecord>, QString>> made;
    NormalFormProgress bar(ProgressBar);
    for (int k = 0; k < 2; ++k) {
        TImageRecord* input = inputs[k];
        if (!input || !input->Picture)
            continue;
        QString name = FreeProductImageName(QStringLiteral("Normal-case image  from ") + FileNameOnly(input->ImageFile));
        // Each side is asked for separately, and declining skips only that side.
        if (AskSingleValue(QStringLiteral("Create new image?"), QStringLiteral("File name"), name, 4) != mrYes)
            continue;
        int status = 0;
        std::unique_ptr<TImageRecord> record;
        {
            TAbortableProgress progress(bar, QStringLiteral("Normal-case images"));
            record = CreateNormalImage(input, *areas[k], Factor, exteriorForCreate(k), &progress, &progress.Abort,
                                       status);
        }
        // The records made so far are freed with made on return.
        if (status == kImageRowsAborted)
            return;  // nothing joins the project
        if (record) {
            made.emplace_back(std::move(record), name);
        } else {
            // Mends a silent failure: a side that could not be made would simply be missing.
            ShowMessageBox(QStringLiteral("Calculation error ") + QString::number(status), MessageKind::Error,
                           ButtonSet({MessageButton::OK}), status);
        }
    }
    // Ownership passes to the project only when the record then appears in ProjectImages.
    // Otherwise it goes back to the unique_ptr and is freed with made.
    for (auto& [record, name] : made) {
        TImageRecord* raw = record.release();
        host_.AddImageToProject(raw, name, 0);
        if (ProjectImages.IndexOfObject(raw) < 0)
            record.reset(raw);
        else
            orientations_.Keep(raw);  // loading it as a pair later must not change it for good
    }
    if (CurrentProject)
        CurrentProject->Modified = true;
    // The lists are rebuilt only when some image was made, and the rebuild keeps the current pair
    // selected.
    if (!made.empty()) {
        fillLists();
        host_.UpdateImageTree();
    }
}

void TNormalImagesForm::CreateStereoModel()
{
    if (!PairValid || !ReadPrincipalDistance() || !CheckImageSize())
        return;
    // The default name comes from the two input image numbers. Its edited value is used both as
    // the prefix of the image names and as the model name.
    QString modelName = NormalModelName(LeftImage->ImageNumber, RightImage->ImageNumber);
    if (AskSingleValue(QStringLiteral("Resample images and create new model?"), QStringLiteral("Name"), modelName, 3) !=
        mrOK)
        return;

    TImageRecord* inputs[2] = {LeftImage, RightImage};
    const NormalCaseArea* areas[2] = {&LeftArea, &RightArea};
    const QString prefixes[2] = {QStringLiteral("Left image from "), QStringLiteral("Right image from ")};
    std::array<std::unique_ptr<TImageRecord>, 2> made;
    NormalFormProgress bar(ProgressBar);
    for (int k = 0; k < 2; ++k) {
        // With a model the new images stay in the base system: no rotation, the right one at the base.
        // Mends both new images sharing centre 0: the inputs' present orientations have it at the origin.
        const ExteriorOrientation& E = ModelMode ? (k == 0 ? baseLeft_ : baseRight_) : exteriorForCreate(k);
        int status = 0;
        {
            TAbortableProgress progress(bar, QStringLiteral("Normal-case images"));
            made[size_t(k)] = CreateNormalImage(inputs[k], *areas[k], Factor, E, &progress, &progress.Abort, status);
        }
        // Both sides are made before anything is added, so an abort on either side returns with
        // made freeing everything.
        if (status == kImageRowsAborted)
            return;  // the project stays as it was
        // Mends a silent failure: a side that could not be made would simply be missing from the model.
        if (!made[size_t(k)])
            ShowMessageBox(QStringLiteral("Calculation error ") + QString::number(status), MessageKind::Error,
                           ButtonSet({MessageButton::OK}), status);
    }
    TImageRecord* images[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        if (!made[size_t(k)])
            continue;
        TImageRecord* raw = made[size_t(k)].release();
        // Both image names share the model name, with a left or right prefix, and
        // FreeProductImageName picks a free name from it.
        host_.AddImageToProject(raw, FreeProductImageName(prefixes[k] + modelName), 0);
        if (ProjectImages.IndexOfObject(raw) < 0) {
            made[size_t(k)].reset(raw);
        } else {
            images[k] = raw;
            orientations_.Keep(raw);
        }
    }
    // When neither image joined the project, nothing is marked modified and the lists stay as they
    // are.
    if (!images[0] && !images[1])
        return;
    // Mends a stereo model with a missing image: a side that failed gets no second name and no model.
    if (images[0] && images[1]) {
        // The proposed name is the model name, "_n_" and both new image numbers, for example "M"
        // with images 12 and 13 gives "M_n_12_13". Cancelling the question keeps the first name.
        QString stereoName = modelName + QStringLiteral("_n_") + QString::number(images[0]->ImageNumber) +
                             QStringLiteral("_") + QString::number(images[1]->ImageNumber);
        if (AskSingleValue(QStringLiteral("Name of stereo model"), QStringLiteral("Name"), stereoName, 3) == mrOK)
            modelName = stereoName;
        auto model = MakeNormalCaseModel(modelName, images[0], images[1]);
        TModelRecord* added = model.get();
        // The model is filed under its name, and the project's current model then points at it.
        ProjectModels.Add(modelName, std::move(model));
        CurrentModel = added;
        host_.UpdateModelTree();
    }
    if (CurrentProject)
        CurrentProject->Modified = true;
    fillLists();
    host_.UpdateImageTree();
}

void TNormalImagesForm::WindowToArea(int side)
{
    // Only the input views carry window rectangles, so side selects the left or right input view.
    TmcmImageCtrl* view = side == 0 ? LeftImageCtrl1 : RightImageCtrl1;
    const TmcmImage* picture = view->Picture();
    if (!picture || picture->IsEmpty())
        return;
    // W and H are the displayed picture's size in viewport pixels. A 2000-pixel-wide picture at
    // scale 0.25 gives W = 500. The picture may be the reduced copy, whose scale differs
    // accordingly.
    const int W = int(std::lround(picture->Width() * view->Scale()));
    const int H = int(std::lround(picture->Height() * view->Scale()));
    // The rectangle maps relative to the reference area saved at the last successful format, so
    // repeated moves do not compound on an already narrowed area.
    if (side == 0)
        WindowRectToArea(LeftReference, LeftWindow, W, H, LeftArea);
    else
        WindowRectToArea(RightReference, RightWindow, W, H, RightArea);
    ShowState();
}

void TNormalImagesForm::ResetWindows()
{
    TmcmImageCtrl* views[2] = {LeftImageCtrl1, RightImageCtrl1};
    QRect* windows[2] = {&LeftWindow, &RightWindow};
    // Each window is reset to the whole displayed picture, and a side without a picture just hides
    // its bounds.
    for (int k = 0; k < 2; ++k) {
        const TmcmImage* picture = views[k]->Picture();
        if (!picture || picture->IsEmpty()) {
            windowBounds_[size_t(k)]->hide();
            continue;
        }
        *windows[k] = QRect(0, 0, int(std::lround(picture->Width() * views[k]->Scale())),
                            int(std::lround(picture->Height() * views[k]->Scale())));
        // The bounds start at the picture's top-left corner in viewport coordinates, and the frame
        // is then reset to fill them.
        windowBounds_[size_t(k)]->setGeometry(QRect(views[k]->ToViewport(QPoint(0, 0)), windows[k]->size()));
        WindowFrames[size_t(k)]->ResetToParent();
        WindowFrames[size_t(k)]->setVisible(WindowsShown);
        windowBounds_[size_t(k)]->setVisible(WindowsShown);
        // Left as it was, the area made the old window while the rectangles showed the whole picture.
        if (WindowsShown)
            WindowToArea(k);
        views[k]->Invalidate();
    }
}

void TNormalImagesForm::placeWindowBounds(int side)
{
    TmcmImageCtrl* view = side == 0 ? LeftImageCtrl1 : RightImageCtrl1;
    QWidget* bounds = windowBounds_[size_t(side)];
    const TmcmImage* picture = view->Picture();
    // Only bounds that are shown in Window mode follow the picture. Hidden bounds are placed again
    // by ResetWindows.
    if (!WindowsShown || !picture || picture->IsEmpty() || bounds->isHidden())
        return;
    const QSize size(int(std::lround(picture->Width() * view->Scale())),
                     int(std::lround(picture->Height() * view->Scale())));
    const QSize old = bounds->size();
    const QRect frame = WindowFrames[size_t(side)]->FrameRect();
    bounds->setGeometry(QRect(view->ToViewport(QPoint(0, 0)), size));
    // An unchanged size needs no rescale, and an empty old size has no ratio to scale by.
    if (old == size || old.isEmpty())
        return;
    // The rectangle keeps its place on the picture when the fitted scale changes.
    const double fx = double(size.width()) / old.width(), fy = double(size.height()) / old.height();
    WindowFrames[size_t(side)]->SetFrameRect(QRect(QPoint(int(std::lround(frame.left() * fx)), int(std::lround(frame.top() * fy))),
                                                   QSize(int(std::lround(frame.width() * fx)),
                                                         int(std::lround(frame.height() * fy)))));
    // The rescaled rectangle counts as a finished move, so the area is recomputed from it.
    frameChanged(side, true);
}

void TNormalImagesForm::frameChanged(int side, bool finished)
{
    (side == 0 ? LeftWindow : RightWindow) = WindowFrames[size_t(side)]->FrameRect();
    if (finished)
        WindowToArea(side);
}

bool TNormalImagesForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the two input viewports matter. Every event still goes on to the base
    // filter, so the viewports keep their own handling.
    if (event->type() == QEvent::Resize) {
        for (int k = 0; k < 2; ++k)
            if (watched == (k == 0 ? LeftImageCtrl1 : RightImageCtrl1)->viewport())
                placeWindowBounds(k);
    }
    return QDialog::eventFilter(watched, event);
}

void TNormalImagesForm::MoveMarkers(int top)
{
    // The marker's range comes from the left normal-case view's height. Both normal-case views
    // draw it at the same MarkerTop.
    const int height = LeftNormalImageCtrl1->ClientSize().height();
    const int marker = std::max(1, int(LayoutSettings.EpipolarLine.LineWidth));
    // The outer max keeps the range valid in short views: with height 30 and a 1-pixel line the
    // upper end would be 13, so MarkerTop is held at 16.
    MarkerTop = std::clamp(top, kNormalMarkerMargin, std::max(kNormalMarkerMargin, height - marker - kNormalMarkerMargin));
    LeftNormalImageCtrl1->Invalidate();
    RightNormalImageCtrl1->Invalidate();
}

void TNormalImagesForm::zoomPair(int pair, bool in)
{
    TmcmImageCtrl* first = pair == 0 ? LeftImageCtrl1 : LeftNormalImageCtrl1;
    TmcmImageCtrl* second = pair == 0 ? RightImageCtrl1 : RightNormalImageCtrl1;
    // Both views of the pair take the first view's scale times 1.2 (or divided by it), so a pair
    // with differing scales ends up matched. Leaving fit mode keeps the chosen scale through later
    // resizes.
    const double scale = first->Scale() * (in ? 1.2 : 1.0 / 1.2);
    for (TmcmImageCtrl* view : {first, second}) {
        view->SetScaleToFit(false);
        view->SetScale(scale);
    }
    // Zooming the input pair changes the displayed size, so the window bounds are rescaled with
    // it.
    if (pair == 0) {
        placeWindowBounds(0);
        placeWindowBounds(1);
    }
}

void TNormalImagesForm::wheelEvent(QWheelEvent* event)
{
    // The wheel over the dialog outside the views zooms both pairs in the same direction.
    const bool in = event->angleDelta().y() > 0;
    zoomPair(0, in);
    zoomPair(1, in);
    event->accept();
}

void TNormalImagesForm::connectView(TmcmImageCtrl* view, int pair)
{
    // The marker line is drawn on the normal-case views only, and only when the epipolar line
    // style is shown and a left preview exists. It spans the view's client width at MarkerTop.
    view->OverlayPainter = [this, view, pair](QPainter& painter) {
        if (pair == 0)
            return;  // the window rectangles are frames of their own
        const LineStyleRecord& style = LayoutSettings.EpipolarLine;
        if (!style.Show || !previews_[0])
            return;
        const QPoint from = view->ToDisplay(QPoint(0, MarkerTop));
        painter.setPen(QPen(ColorToQColor(style.Color), std::max(1, int(style.LineWidth))));
        painter.drawLine(from, from + QPoint(view->ClientSize().width(), 0));
    };
    connect(view, &TmcmImageCtrl::WheelTurned, this, [this, pair](int delta, Qt::KeyboardModifiers, QPoint) {
        zoomPair(pair, delta > 0);
    });
    connect(view, &TmcmImageCtrl::MousePressed, this,
            [this, view, pair](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint display) {
                // Only the left button starts a marker drag or a pan.
                if (button != Qt::LeftButton)
                    return;
                pressViewport_ = view->ToViewport(display);
                // A press within 3 pixels of the marker line on a normal-case view drags the
                // marker instead of panning.
                if (pair == 1 && LayoutSettings.EpipolarLine.Show && previews_[0] &&
                    std::abs(pressViewport_.y() - MarkerTop) <= 3) {
                    markerDrag_ = true;
                    return;
                }
                if (ComboBox2->currentIndex() == nfWindow)
                    return;  // no panning in mode Window: the pictures stay put under the window rectangles
                dragPair_ = pair;
                // Both views' scroll positions are stored at the press, so panning moves them
                // together by the same shift and keeps them aligned.
                pressScroll_[0] = (pair == 0 ? LeftImageCtrl1 : LeftNormalImageCtrl1)->ScrollPosition();
                pressScroll_[1] = (pair == 0 ? RightImageCtrl1 : RightNormalImageCtrl1)->ScrollPosition();
            });
    connect(view, &TmcmImageCtrl::MouseMoved, this,
            [this, view, pair](Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint display) {
                const QPoint now = view->ToViewport(display);
                const TmcmImage* picture = view->Picture();
                // The read-out converts the display point to picture pixels by dividing by the
                // scale, then passes that position and the picture's size through
                // NormalPlanePosition against a reference area, to 3 decimals.
                if (picture && !picture->IsEmpty()) {
                    const double scale = view->Scale();
                    double X = 0.0, Y = 0.0;
                    NormalPlanePosition(pair == 0 ? LeftReference : RightReference, display.x() / scale,
                                        display.y() / scale, picture->Width(), picture->Height(), X, Y);
                    StatusPanel0->setText(QStringLiteral("x=") + QString::number(X, 'f', 3) + QStringLiteral("  y=") +
                                          QString::number(Y, 'f', 3));
                }
                // Hovering only updates the read-out, and dragging needs the left button held.
                if (!(buttons & Qt::LeftButton))
                    return;
                const QPoint shift = now - pressViewport_;
                if (markerDrag_) {
                    MoveMarkers(now.y());
                } else if (dragPair_ == pair) {
                    (pair == 0 ? LeftImageCtrl1 : LeftNormalImageCtrl1)->SetScrollPosition(pressScroll_[0] - shift);
                    (pair == 0 ? RightImageCtrl1 : RightNormalImageCtrl1)->SetScrollPosition(pressScroll_[1] - shift);
                }
            });
    connect(view, &TmcmImageCtrl::MouseReleased, this,
            [this, pair](Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {
                // A right-button release scrolls the pair back to its origin and returns before
                // the drag state is touched.
                if (button == Qt::RightButton) {
                    for (TmcmImageCtrl* v : {pair == 0 ? LeftImageCtrl1 : LeftNormalImageCtrl1,
                                             pair == 0 ? RightImageCtrl1 : RightNormalImageCtrl1})
                        v->SetScrollPosition(QPoint(0, 0));
                    return;
                }
                markerDrag_ = false;
                dragPair_ = -1;
            });
}

void RegisterNormalImagesForm()
{
    // Each call of the registered factory creates a new dialog for the given host and parent.
    RegisterDialog(QStringLiteral("TNormalImagesForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TNormalImagesForm(host, parent);
    });
}
