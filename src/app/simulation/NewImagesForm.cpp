/*
 * Dialog that creates simulated images, either as copies of a chosen template or as an image block
 * planned from a scheme, a camera, an optional object and the scheme's parameters. params_ holds
 * the last parameter set that read back valid, and scheme_ the last selectable scheme state.
 * updateSchemeControls relabels the three parameter edits, and UpdateImageCount recounts after
 * each edit. generate plans the block and adds its images to the project, either for good or as
 * preview images drawn in the embedded 3D viewer. Preview images are deleted when the parameters
 * change, before each creation, on done and in the destructor. created_ decides whether the dialog
 * ends Accepted.
 */
#include "NewImagesForm.h"
#include "FrameParts.h"
#include "ObjectRows.h"
#include "WidgetTeardown.h"

#include <utility>
#include <QCheckBox>
#include <QDateTime>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <numbers>

#include "Bodies.h"
#include "CameraRecord.h"
#include "CommandContracts.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "Random.h"
#include "Settings.h"
#include "Units.h"
#include "Viewer3D.h"
#include "ViewerActions.h"
#include "Viewport.h"

namespace {

// How a scheme edit is shown and read. newImgEditUnused marks an edit the scheme does not use; it
// is cleared and disabled.
enum NewImagesEditKind { newImgEditLength, newImgEditAngle, newImgEditPercent, newImgEditUnused };

// What the three scheme edits hold in a scheme state, and their captions.
struct NewImagesEditRole {
    const char* Caption;
    NewImagesEditKind Kind;
    // Member pointer to the TImageBlockParameters field the edit holds; nullptr for an unused
    // edit.
    double TImageBlockParameters::*Value;
};

// Gives the caption, kind and field for each of the three parameter edits of a scheme state.
// Closed uses Distance as its radius and leaves the third edit unused. Any state not listed, for
// example a single image, uses only the distance edit.
std::array<NewImagesEditRole, 3> newImagesRoles(int scheme)
{
    using P = TImageBlockParameters;
    const NewImagesEditRole unused{"", newImgEditUnused, nullptr};
    switch (scheme) {
    case SchemeAerial:
    case SchemeOblique:
        return {{{"Imaging distance", newImgEditLength, &P::Distance},
                 {"Overlap", newImgEditPercent, &P::Overlap},
                 {"Sidelap", newImgEditPercent, &P::Sidelap}}};
    case SchemeClosed:
        return {{{"Radius", newImgEditLength, &P::Distance}, {"Horizontal angle", newImgEditAngle, &P::HorizontalAngle}, unused}};
    case SchemeSemiSphere:
    case SchemeSphere:
        return {{{"Radius", newImgEditLength, &P::Distance},
                 {"Horizontal angle", newImgEditAngle, &P::HorizontalAngle},
                 {"Vertical angle", newImgEditAngle, &P::ObliqueAngle}}};
    case SchemeStereoModel:
        return {{{"Imaging distance", newImgEditLength, &P::Distance},
                 {"Base length", newImgEditLength, &P::BaseLength},
                 {"Angle", newImgEditAngle, &P::HorizontalAngle}}};
    default:
        return {{{"Imaging distance", newImgEditLength, &P::Distance}, unused, unused}};
    }
}

// Percentages are stored as fractions. 0.6 is shown as "60.0" with one decimal.
void newImagesShow(QLineEdit* edit, NewImagesEditKind kind, double value)
{
    switch (kind) {
    case newImgEditLength:
        ShowValueInEdit(edit, value, 0, 0, LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                        LayoutSettings.DecimalsObject, false);
        break;
    case newImgEditAngle:
        ShowValueInEdit(edit, value, 0, 0, AngleFamily, LayoutSettings.AngleUnits, 0, LayoutSettings.DecimalsAngle,
                        false);
        break;
    case newImgEditPercent:
        ShowValueInEdit(edit, value * 100.0, 0, 0, NumberFamily, 0, 0, 1, false);
        break;
    case newImgEditUnused:
        edit->clear();
        break;
    }
}

// Reads the edit within [min, max] in base units (both 0: no limit; fractions for percentages); an
// edit whose text is no number or out of range is marked.
bool newImagesRead(QLineEdit* edit, NewImagesEditKind kind, double& value, double min = 0.0, double max = 0.0)
{
    switch (kind) {
    case newImgEditLength:
        return ReadLengthFromEdit(edit, value, LayoutSettings.MetricUnitsObject, min, max);
    case newImgEditAngle:
        return ReadAngleFromEdit(edit, value, LayoutSettings.AngleUnits, min, max);
    case newImgEditPercent: {
        // The current value, in percent, is passed in, and the limits are scaled to percent too:
        // tiny..1.0 becomes 1e-28..100.
        double percent = value * 100.0;
        if (!ReadFloatFromEdit(edit, percent, NumberFamily, 0, min * 100.0, max * 100.0))
            return false;
        value = percent / 100.0;
        return true;
    }
    default:
        return true;
    }
}

}  // namespace

TNewImagesForm::TNewImagesForm(TMainServices& host, QWidget* parent, std::optional<ViewerSurfaceKind> kind)
    : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("TNewImagesForm"));
    setWindowTitle(QStringLiteral("Create images"));
    // Four viewports, numbered 0–3, one for each view in the popup menu. The viewer starts on
    // viewport 0 (3D-XYZ).
    viewer_ = std::make_unique<T3Dviewer>();
    for (int k = 0; k < 4; ++k)
        viewports_[size_t(k)] = std::make_unique<TViewport>(k);
    viewer_->Viewport = viewports_[0].get();

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);

    auto* single = new QGroupBox(QStringLiteral("Single image"), this);
    auto* singleGrid = new QGridLayout(single);
    SpinNewImages = new QSpinBox(single);
    // 0 is allowed so the button can be disabled. The valueChanged handler enables Create only for
    // n > 0.
    SpinNewImages->setRange(0, 1000);
    ListTemplate = new QListWidget(single);
    ListTemplate->setMaximumHeight(80);
    SpinFirstNumber = new QSpinBox(single);
    SpinFirstNumber->setRange(1, 32676);
    ButtonCreateSingle = new QPushButton(QStringLiteral("Create"), single);
    singleGrid->addWidget(new QLabel(QStringLiteral("Number of new images"), single), 0, 0);
    singleGrid->addWidget(SpinNewImages, 0, 1);
    singleGrid->addWidget(new QLabel(QStringLiteral("Based on image"), single), 1, 0);
    singleGrid->addWidget(ListTemplate, 1, 1);
    singleGrid->addWidget(new QLabel(QStringLiteral("Image numbers from"), single), 2, 0);
    singleGrid->addWidget(SpinFirstNumber, 2, 1);
    singleGrid->addWidget(ButtonCreateSingle, 3, 1);
    left->addWidget(single);

    auto* block = new QGroupBox(QStringLiteral("Image block"), this);
    auto* grid = new QGridLayout(block);
    ComboCategory = new QComboBox(block);
    ComboCategory->addItems(SchemeCategoryNames());
    ComboScheme = new QComboBox(block);
    ComboCamera = new QComboBox(block);
    ComboObject = new QComboBox(block);
    ComboUnit = new QComboBox(block);
    for (const QString& name : LengthUnitNames)
        ComboUnit->addItem(name);
    ButtonArea = new QToolButton(block);
    ButtonArea->setText(QStringLiteral("XY"));
    ButtonArea->setToolTip(QStringLiteral("Area from object"));
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Scheme"), block), row, 0);
    grid->addWidget(ComboCategory, row, 1);
    grid->addWidget(ComboScheme, row++, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Camera"), block), row, 0);
    grid->addWidget(ComboCamera, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Object"), block), row, 0);
    grid->addWidget(ComboObject, row, 1, 1, 2);
    grid->addWidget(ButtonArea, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("Unit"), block), row, 0);
    grid->addWidget(ComboUnit, row++, 1);
    for (size_t i = 0; i < 3; ++i) {
        ParamLabels[i] = new QLabel(block);
        ParamEdits[i] = new QLineEdit(block);
        grid->addWidget(ParamLabels[i], row, 0);
        grid->addWidget(ParamEdits[i], row++, 1);
    }
    EditXFrom = new QLineEdit(block);
    EditXTo = new QLineEdit(block);
    EditYFrom = new QLineEdit(block);
    EditYTo = new QLineEdit(block);
    grid->addWidget(new QLabel(QStringLiteral("Dimension X"), block), row, 0);
    grid->addWidget(EditXFrom, row, 1);
    grid->addWidget(EditXTo, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Dimension Y"), block), row, 0);
    grid->addWidget(EditYFrom, row, 1);
    grid->addWidget(EditYTo, row++, 2);
    LabelDirection = new QLabel(QStringLiteral("Direction"), block);
    EditDirection = new QLineEdit(block);
    LabelOblique = new QLabel(QStringLiteral("Angle"), block);
    EditOblique = new QLineEdit(block);
    grid->addWidget(LabelDirection, row, 0);
    grid->addWidget(EditDirection, row++, 1);
    grid->addWidget(LabelOblique, row, 0);
    grid->addWidget(EditOblique, row++, 1);
    CheckNoise = new QCheckBox(QStringLiteral("Noise"), block);
    EditPositionNoise = new QLineEdit(block);
    EditAngleNoise = new QLineEdit(block);
    grid->addWidget(CheckNoise, row, 0);
    grid->addWidget(new QLabel(QStringLiteral("Position"), block), row, 1);
    grid->addWidget(EditPositionNoise, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Angle"), block), row, 1);
    grid->addWidget(EditAngleNoise, row++, 2);
    CheckBitmaps = new QCheckBox(QStringLiteral("Bitmaps"), block);
    LabelCount = new QLabel(QStringLiteral("0 Images"), block);
    ButtonCreateBlock = new QPushButton(QStringLiteral("Create"), block);
    grid->addWidget(CheckBitmaps, row, 0);
    grid->addWidget(LabelCount, row, 1);
    grid->addWidget(ButtonCreateBlock, row++, 2);
    left->addWidget(block);

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 1);
    auto* preview = new QGroupBox(QStringLiteral("Preview"), this);
    PanelPreview = new TViewerPanel(*viewer_, kind ? *kind : DetectViewerSurface(), preview);
    PanelPreview->setMinimumSize(300, 300);
    (new QVBoxLayout(preview))->addWidget(PanelPreview);
    right->addWidget(preview, 1);
    auto* buttons = new QHBoxLayout;
    ButtonPreview = new QPushButton(QStringLiteral("Preview"), this);
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonHelp = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(ButtonPreview);
    buttons->addStretch();
    buttons->addWidget(ButtonClose);
    buttons->addWidget(ButtonHelp);
    right->addLayout(buttons);

    PopupMenu = new QMenu(this);
    const char* const popupNames[7] = {"Reset", "&Fit", "3D-XYZ", "2D-XY", "2D-XZ", "2D-YZ", "Options"};
    // The action index is passed to PopupCommand: 2–5 pick a view, 6 opens options, and any other
    // goes to the shared viewer actions.
    for (int i = 0; i < 7; ++i)
        connect(PopupMenu->addAction(QString::fromLatin1(popupNames[i])), &QAction::triggered, this,
                [this, i] { PopupCommand(i); });
    connect(PanelPreview, &TViewerPanel::ContextMenuAt, this, [this](const QPoint& at) { PopupMenu->popup(at); });

    connect(SpinNewImages, qOverload<int>(&QSpinBox::valueChanged), this, [this](int n) {
        ButtonCreateSingle->setEnabled(n > 0);
        updateSchemeControls();
    });
    connect(ButtonCreateSingle, &QPushButton::clicked, this, [this] { CreateSingleImagesClick(); });
    connect(ComboCategory, qOverload<int>(&QComboBox::activated), this, [this] {
        fillSchemes();
        updateSchemeControls();
    });
    connect(ComboScheme, qOverload<int>(&QComboBox::activated), this, [this] { updateSchemeControls(); });
    connect(ComboCamera, qOverload<int>(&QComboBox::activated), this, [this] { UpdateImageCount(); });
    connect(ComboObject, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // By the row's own object: by its name the first of two objects of one name came.
        CurrentObject = ObjectOfRow(ComboObject, index);
        UpdateImageCount();
    });
    connect(ComboUnit, qOverload<int>(&QComboBox::activated), this, [this](int unit) {
        // Reads the edits while they are still in the old unit, so params_ keeps base values.
        // updateSchemeControls then shows them in the new unit. Reading after the switch would
        // take the old numbers as new units.
        TImageBlockParameters p = params_;
        if (readParameters(p))
            params_ = p;
        LayoutSettings.MetricUnitsObject = static_cast<std::uint8_t>(unit);
        updateSchemeControls();
    });
    connect(ButtonArea, &QToolButton::clicked, this, [this] {
        // Needs an object with points. UpdateBoundsXYZ refreshes MinX..MaxY before they are copied
        // into the area edits.
        if (!CurrentObject || !CurrentObject->Points || CurrentObject->Points->Points.empty())
            return;
        UpdateBoundsXYZ(*CurrentObject->Points);
        const TCoordinateListXYZ& points = *CurrentObject->Points;
        newImagesShow(EditXFrom, newImgEditLength, points.MinX);
        newImagesShow(EditXTo, newImgEditLength, points.MaxX);
        newImagesShow(EditYFrom, newImgEditLength, points.MinY);
        newImagesShow(EditYTo, newImgEditLength, points.MaxY);
        UpdateImageCount();
    });
    for (QLineEdit* edit : {ParamEdits[0], ParamEdits[1], ParamEdits[2], EditXFrom, EditXTo, EditYFrom, EditYTo,
                            EditDirection, EditOblique, EditPositionNoise, EditAngleNoise})
        connect(edit, &QLineEdit::textEdited, this, [this] { UpdateImageCount(); });
    connect(CheckNoise, &QCheckBox::toggled, this, [this](bool on) {
        EditPositionNoise->setEnabled(on);
        EditAngleNoise->setEnabled(on);
    });
    connect(ButtonCreateBlock, &QPushButton::clicked, this, [this] { CreateBlockClick(); });
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { PreviewClick(); });
    // The result reflects only whether images were created, not which button was pressed.
    connect(ButtonClose, &QPushButton::clicked, this, [this] { done(created_ ? Accepted : Rejected); });
    connect(ButtonHelp, &QPushButton::clicked, this,
            [this] { host_.OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Bilder_BilderAnlegen")); });

    // Noise edits start disabled to match the unchecked Noise box; the toggled handler enables
    // them.
    EditPositionNoise->setEnabled(false);
    EditAngleNoise->setEnabled(false);
    ButtonCreateSingle->setEnabled(false);
    fillSchemes();
    resize(1000, 640);
}

TNewImagesForm::~TNewImagesForm()
{
    // The preview panel draws through the viewer: it goes first.
    delete std::exchange(PanelPreview, nullptr);
    // Preview images are removed from the project, so none outlive the dialog.
    DeletePreviewImages();
    DisconnectChildrenFrom(this);
}

void TNewImagesForm::fillSchemes()
{
    // Each item carries its scheme state as data. updateSchemeControls reads that state back
    // through currentData.
    ComboScheme->clear();
    const std::vector<TSchemeEntry> entries = SchemesOfCategory(ComboCategory->currentIndex());
    auto* model = qobject_cast<QStandardItemModel*>(ComboScheme->model());
    for (size_t i = 0; i < entries.size(); ++i) {
        ComboScheme->addItem(entries[i].Caption, entries[i].State);
        // A scheme without a generator is listed but cannot be chosen.
        if (entries[i].State < 0 && model)
            model->item(static_cast<int>(i))->setEnabled(false);
    }
    // Always back to the category's first entry, also after a category change.
    ComboScheme->setCurrentIndex(0);
}

void TNewImagesForm::showEvent(QShowEvent* event)
{
    // Minimizing or restoring keeps the lists and state as they were. Only a real show refills
    // them.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    ListTemplate->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ListTemplate->addItem(ProjectImages.Key(i));
    ListTemplate->setEnabled(ProjectImages.Count() > 0);
    // No template is selected, so CreateSingleImagesClick works without one unless the user picks
    // an image.
    ListTemplate->clearSelection();
    ListTemplate->setCurrentRow(-1);
    ComboCamera->clear();
    for (int i = 0; i < ProjectCameras.Count(); ++i)
        ComboCamera->addItem(ProjectCameras.Key(i));
    ComboCamera->setCurrentIndex(ComboCamera->count() > 0 ? 0 : -1);
    ComboObject->clear();
    AddProjectObjectRows(ComboObject);
    ComboObject->setEnabled(ProjectObjects.Count() > 0);
    ComboObject->setCurrentIndex(RowOfObject(ComboObject, CurrentObject));
    ComboUnit->setCurrentIndex(LayoutSettings.MetricUnitsObject);
    // created_ is reset on each showing, so the result of done reflects only this showing.
    created_ = false;
    fillSchemes();
    updateSchemeControls();
    // Writes the shared layout settings: the preview shows fields of view and no camera images.
    // Both stay set after the dialog closes.
    LayoutSettings.ShowFieldOfView = 1;
    LayoutSettings.ShowCameraImage = 0;
    viewer_->Body = nullptr;
    viewer_->RenderMode = LayoutSettings.Shading;
    viewer_->ResetView();
    viewer_->Resize();
    // The base showEvent runs first so the panel is shown before the first redraw.
    QDialog::showEvent(event);
    redraw();
}

void TNewImagesForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Resizing during construction, before a viewport is set, skips the viewer.
    if (viewer_->Viewport) {
        viewer_->Resize();
        redraw();
    }
}

void TNewImagesForm::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    // handled tells whether the viewer used the wheel. Only an unused wheel event goes to the
    // dialog.
    if (viewer_->ViewerMouseWheel(ViewerShiftState(event->buttons(), event->modifiers()), event->angleDelta().y(),
                                  handled))
        PanelPreview->UpdateView();
    if (!handled)
        QDialog::wheelEvent(event);
}

void TNewImagesForm::redraw()
{
    viewer_->Redraw();
    PanelPreview->UpdateView();
}

void TNewImagesForm::updateSchemeControls()
{
    // "Test field calibration 8" selects nothing: the previous state stays.
    const int state = ComboScheme->currentData().isValid() ? ComboScheme->currentData().toInt() : -1;
    if (state >= 0)
        scheme_ = state;
    showParameters();
    UpdateImageCount();
}

// The edits always show params_, the last valid set, not what was typed. XY area and direction
// apply only to aerial and oblique schemes, and the oblique angle only to SchemeOblique.
void TNewImagesForm::showParameters()
{
    const std::array<NewImagesEditRole, 3> roles = newImagesRoles(scheme_);
    for (size_t i = 0; i < 3; ++i) {
        ParamLabels[i]->setText(QString::fromLatin1(roles[i].Caption));
        newImagesShow(ParamEdits[i], roles[i].Kind, roles[i].Value ? params_.*(roles[i].Value) : 0.0);
        ParamEdits[i]->setEnabled(roles[i].Kind != newImgEditUnused);
    }
    const bool aerial = scheme_ == SchemeAerial || scheme_ == SchemeOblique;
    newImagesShow(EditXFrom, newImgEditLength, params_.XFrom);
    newImagesShow(EditXTo, newImgEditLength, params_.XTo);
    newImagesShow(EditYFrom, newImgEditLength, params_.YFrom);
    newImagesShow(EditYTo, newImgEditLength, params_.YTo);
    newImagesShow(EditDirection, newImgEditAngle, params_.Direction);
    newImagesShow(EditOblique, newImgEditAngle, params_.ObliqueAngle);
    newImagesShow(EditPositionNoise, newImgEditLength, params_.PositionNoise);
    newImagesShow(EditAngleNoise, newImgEditAngle, params_.AngleNoise);
    for (QLineEdit* edit : {EditXFrom, EditXTo, EditYFrom, EditYTo})
        edit->setEnabled(aerial);
    LabelDirection->setVisible(aerial);
    EditDirection->setVisible(aerial);
    LabelOblique->setVisible(scheme_ == SchemeOblique);
    EditOblique->setVisible(scheme_ == SchemeOblique);
}

bool TNewImagesForm::readParameters(TImageBlockParameters& p)
{
    // In the order of the scheme's values, each within its range; the first that fails is marked
    // and ends the reading.
    constexpr double big = 1e30, tiny = 1e-30, pi = std::numbers::pi;
    // Length and angle readers that carry their limits. Per newImagesRead, 0 and 0 mean no limit.
    const auto length = [](QLineEdit* edit, double& value, double min, double max) {
        return newImagesRead(edit, newImgEditLength, value, min, max);
    };
    const auto angle = [](QLineEdit* edit, double& value, double min, double max) {
        return newImagesRead(edit, newImgEditAngle, value, min, max);
    };
    // The noise edits are read for every scheme, even when Noise is off or the edits are disabled.
    if (!length(EditPositionNoise, p.PositionNoise, 0, 0) || !angle(EditAngleNoise, p.AngleNoise, 0, 0))
        return false;
    QLineEdit* distance = ParamEdits[0];
    QLineEdit* second = ParamEdits[1];
    QLineEdit* third = ParamEdits[2];
    bool ok = true;
    switch (scheme_) {
    case SchemeAerial:
    case SchemeOblique:
        // XFrom and YFrom are read before XTo and YTo, whose minimum is the value just read, so To
        // >= From. Example: XFrom 100 and XTo 50 fail at EditXTo. Overlap and sidelap must lie
        // above 0 and up to 100 %.
        ok = length(distance, p.Distance, tiny, big) && length(EditXFrom, p.XFrom, -big, big)
             && length(EditYFrom, p.YFrom, -big, big) && length(EditXTo, p.XTo, p.XFrom, big)
             && length(EditYTo, p.YTo, p.YFrom, big) && newImagesRead(second, newImgEditPercent, p.Overlap, tiny, 1.0)
             && newImagesRead(third, newImgEditPercent, p.Sidelap, tiny, 1.0)
             && (scheme_ != SchemeOblique || angle(EditOblique, p.ObliqueAngle, 0.01, pi))
             && angle(EditDirection, p.Direction, 0.0, pi / 2.0);
        break;
    case SchemeClosed:
        // A full turn (2π) is the largest horizontal angle for a closed ring.
        ok = length(distance, p.Distance, tiny, big) && angle(second, p.HorizontalAngle, 0.001, 2.0 * pi);
        break;
    case SchemeSemiSphere:
        // For the half sphere the horizontal angle is limited to π and the vertical to π/2. The
        // full sphere swaps these limits.
        ok = length(distance, p.Distance, tiny, big) && angle(second, p.HorizontalAngle, 0.001, pi)
             && angle(third, p.ObliqueAngle, 0.001, pi / 2.0);
        break;
    case SchemeSphere:
        ok = length(distance, p.Distance, tiny, big) && angle(second, p.HorizontalAngle, 0.001, pi / 2.0)
             && angle(third, p.ObliqueAngle, 0.001, pi);
        break;
    case SchemeAllAround:
    case SchemeSingleImage:
        ok = length(distance, p.Distance, tiny, big);
        break;
    case SchemeStereoModel:
        ok = length(distance, p.Distance, tiny, big) && length(second, p.BaseLength, tiny, big)
             && angle(third, p.HorizontalAngle, 0, 0);
        break;
    default:  // object points: nothing further
        break;
    }
    // CheckBlockParameters runs only after every edit has read, and its result decides too.
    return ok && CheckBlockParameters(scheme_, p);
}

TCameraRecord* TNewImagesForm::camera() const
{
    // The camera is found by the combo's name. No entry, or a name no longer in the project, gives
    // nullptr.
    const int index = ProjectCameras.IndexOf(ComboCamera->currentText());
    return index >= 0 ? ProjectCameras.Object(index) : nullptr;
}

// Returns the planned number of images, 0 when the parameters are invalid or there is no camera.
// Only a valid read with a camera updates params_. The Create button depends only on whether there
// is a camera.
long long TNewImagesForm::UpdateImageCount()
{
    long long count = 0;
    TImageBlockParameters p = params_;
    TCameraRecord* cam = camera();
    if (readParameters(p) && cam) {
        params_ = p;
        SeedProgramRandom(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
        // The preview showed the old parameters: it goes with the first change of them.
        if (DeletePreviewImages() > 0) {
            host_.UpdateImageTree();
            redraw();
        }
        // Planning only; nothing is created here. Without an object the plan gets nullptr points.
        const TBlockPlan plan =
            PlanImageBlock(scheme_, p, BlockCameraOf(*cam), CurrentObject ? CurrentObject->Points.get() : nullptr);
        count = plan.Count;
    }
    LabelCount->setText(QString::number(count) + QStringLiteral(" Images"));
    ButtonCreateBlock->setEnabled(cam != nullptr);
    return count;
}

// Returns the number of images made. It returns 0 on invalid parameters, a refused or empty plan,
// or No at the question. A preview skips the question and marks its images so they are deleted
// later.
int TNewImagesForm::generate(bool preview)
{
    TImageBlockParameters p = params_;
    TCameraRecord* cam = camera();
    if (!readParameters(p) || !cam)
        return 0;
    params_ = p;
    // A preview replaces the previous one also when it makes no images.
    if (preview && DeletePreviewImages() > 0) {
        host_.UpdateImageTree();
        redraw();
    }
    const TBlockPlan plan =
        PlanImageBlock(scheme_, p, BlockCameraOf(*cam), CurrentObject ? CurrentObject->Points.get() : nullptr);
    if (plan.Refused) {
        ShowMessageBox(QString::number(plan.Count) + QStringLiteral(" images: blocks of more than ")
                           + QString::number(MaxBlockImages) + QStringLiteral(" images are not created."),
                       MessageKind::Warning, ButtonBit(MessageButton::OK));
        return 0;
    }
    if (plan.Stations.empty())
        return 0;
    if (!preview) {
        const QString question = QStringLiteral("Create  ") + QString::number(plan.Stations.size())
                                 + QStringLiteral("  images?");
        if (ShowMessageBox(question, MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}))
            != mrYes)
            return 0;
    }
    // Reseeded with the current time, so noisy stations differ between runs.
    SeedProgramRandom(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    // Removes any preview before creating final images, so the two never mix in the project.
    if (DeletePreviewImages() > 0)
        host_.UpdateImageTree();
    int next = SpinFirstNumber->value();
    TBlockCreation how;
    how.Noise = CheckNoise->isChecked();
    how.Bitmaps = CheckBitmaps->isChecked();
    how.FirstNumber = next;
    int missingBitmaps = 0;
    // next goes in as the first number and comes back as the next free one. 0 means the numbers
    // ran out, which triggers ShowNoFreeNumber.
    const std::vector<TImageRecord*> made =
        CreateBlockImages(plan, scheme_, *cam, p, how, AddNewImageToProject, next, &missingBitmaps);
    if (preview) {
        MarkPreviewImages(made);
        // The stations may lie far from the object: show the object and every camera.
        if (viewer_) {
            viewer_->Resize();
            viewer_->FitExtents(CurrentObject, true, true);
            CentreOnExtents(CurrentView(), 0.7);
        }
    } else {
        // Clamped to the spin box range, so the next creation goes on from the numbers that are
        // left.
        SpinFirstNumber->setValue(std::clamp(next, 1, 32676));
        created_ = true;
    }
    host_.UpdateImageTree();
    redraw();
    if (next == 0)
        ShowNoFreeNumber();
    // Asked for bitmaps and got none: the images stay (their orientations are what was asked), but
    // the user is told why they have no picture.
    if (missingBitmaps > 0)
        ShowMessageBox(MissingBitmapsMessage(missingBitmaps, *cam), MessageKind::Warning, ButtonBit(MessageButton::OK));
    return static_cast<int>(made.size());
}

int TNewImagesForm::CreateBlockClick()
{
    // Recounting reads the edits, commits params_ and drops a preview. A count of 0 ends the click
    // before generate asks anything.
    if (UpdateImageCount() <= 0)
        return 0;
    return generate(false);
}

int TNewImagesForm::PreviewClick()
{
    return generate(true);
}

// Needs n > 0 and a Yes. The template is used only when its list item is both current and
// selected. Its text is taken as the image number.
int TNewImagesForm::CreateSingleImagesClick()
{
    const int n = SpinNewImages->value();
    if (n <= 0)
        return 0;
    const QString question = QStringLiteral("Create  ") + QString::number(n) + QStringLiteral("  images?");
    if (ShowMessageBox(question, MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No})) != mrYes)
        return 0;
    const TImageRecord* templ = nullptr;
    if (QListWidgetItem* item = ListTemplate->currentItem(); item && item->isSelected())
        templ = GetImageRecord(ProjectImages, item->text().toInt());
    int next = SpinFirstNumber->value();
    const std::vector<TImageRecord*> made = CreateSingleImages(n, templ, next, AddNewImageToProject, next);
    host_.UpdateImageTree();
    SpinFirstNumber->setValue(std::clamp(next, 1, 32676));
    created_ = true;
    if (next == 0)
        ShowNoFreeNumber();
    return static_cast<int>(made.size());
}

void TNewImagesForm::PopupCommand(int index)
{
    // Fetched before the switch, so the shared actions act on the current viewport.
    TViewport& v = CurrentView();
    switch (index) {
    case 2:
    case 3:
    case 4:
    case 5:
        // Menu entries 2–5 map to viewports 0–3, e.g. "2D-XZ" (4) gives view_ 2. The view is reset
        // each time.
        view_ = index - 2;
        viewer_->Viewport = viewports_[size_t(view_)].get();
        viewer_->Resize();
        viewer_->ResetView();
        break;
    case 6:
        RunRegisteredDialog(host_, this, "TOptionsForm1", 20);
        break;
    default:
        // An action the shared handler does not take returns without a redraw.
        if (!RunSharedViewerAction(index, *viewer_, v))
            return;
    }
    redraw();
}

void TNewImagesForm::done(int result)
{
    // The preview images never outlive the dialog's showing.
    if (DeletePreviewImages() > 0)
        host_.UpdateImageTree();
    (void)result;
    // Every way out, including Esc, ends Accepted exactly when images were created during this
    // showing.
    QDialog::done(created_ ? Accepted : Rejected);
}

void RegisterNewImagesForm()
{
    RegisterDialog(QStringLiteral("TNewImagesForm"),
                   [](TMainServices& host, QWidget* parent) -> QDialog* { return new TNewImagesForm(host, parent); });
}
