/*
 * Builds the "3D graphics" dialog and the small dialog that edits a view's seven values. The form
 * owns one viewer and four viewports, one per Projection item; the viewer is bound to whichever
 * viewport ComboBox1 selects before every command, apply and show. The global LayoutSettings is
 * the state shared with the rest of the program: controls are read into it and shown from it, and
 * a snapshot of what was last shown lets each paint pick up settings changed elsewhere without
 * overwriting what the user is typing. Showing restores the viewer from the settings, and hiding
 * writes the current view position back. The registered factory stores the form in a guarded
 * pointer that other code reads through Photo3DViewWindow.
 */
#include "Photo3DViewForm.h"
#include "WidgetTeardown.h"

#include "CommandContracts.h"
#include "FrameParts.h"
#include "FrameRegistry.h"
#include "ImageWindowHost.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Units.h"
#include "Viewer3D.h"
#include "ViewerActions.h"
#include "Viewport.h"

#include <utility>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// QPointer clears itself when the form is destroyed, so Photo3DViewWindow then returns null, not a
// dangling pointer.
QPointer<TPhoto3DViewForm1> view3dInstance;

// The order is the RunAction index, and the Action combo and the first five popup entries are
// filled from this table. Keeping that order makes a combo index equal the command it runs.
const char* const view3dActionNames[6] = {"Reset", "Fit", "Origin", "Center", "Coordinates", "Update"};

// Hands painting to a callback that receives the current size, so the strip and the label row are
// drawn by the form's own const members.
class View3dPaintBox : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QSize&)>;
    View3dPaintBox(Painter painter, QWidget* parent) : QWidget(parent), painter_(std::move(painter))
    {
        setMinimumHeight(14);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter_(painter, size());
    }

private:
    Painter painter_;
};

// Unpacks a packed colour with red in the lowest byte, green in the next and blue in the third,
// and drops the higher bits. For example, 0x00FF8000 gives red 0, green 128, blue 255.
QColor view3dColor(TColor color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace

// ---- TEdit7ParForm ------------------------------------------------------------------------------

TEdit7ParForm::TEdit7ParForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Parameters"));
    setObjectName(QStringLiteral("TEdit7ParForm"));
    // Group captions sit in column 0 at rows 0, 1 and 4, symbols in column 1 and edits in column
    // 2. The button row goes below at row 7 and spans all three columns.
    auto* grid = new QGridLayout(this);
    const char* names[7] = {"m", "X", "Y", "Z", "\u03C9", "\u03C6", "\u03BA"};
    grid->addWidget(new QLabel(QStringLiteral("Scale"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Position"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Angle"), this), 4, 0);
    for (int i = 0; i < 7; ++i) {
        Edits[i] = new QLineEdit(this);
        grid->addWidget(new QLabel(QString::fromUtf8(names[i]), this), i, 1);
        grid->addWidget(Edits[i], i, 2);
    }
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    AbortButton = new QPushButton(QStringLiteral("Abort"), this);
    AcceptButton = new QPushButton(QStringLiteral("Accept"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OkButton);
    buttons->addWidget(AbortButton);
    buttons->addWidget(AcceptButton);
    grid->addLayout(buttons, 7, 0, 1, 3);
    // OK and Accept close only when every edit reads back, so an invalid entry keeps the dialog
    // open. They return different results: RunAction reopens the dialog after Accept (mrYes) and
    // stops after OK.
    connect(OkButton, &QPushButton::clicked, this, [this] {
        if (ReadValues())
            done(mrOK);
    });
    connect(AbortButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(AcceptButton, &QPushButton::clicked, this, [this] {
        if (ReadValues())
            done(mrYes);
    });
}

// The edits are refilled on each real show, not on minimize or restore, so values the caller puts
// in Values before RunModal appear. Angles are multiplied by the unit factor here, and ReadValues
// divides by the same factor.
void TEdit7ParForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    const LayoutParameters& l = LayoutSettings;
    const double factor = GetUnitFactor(AngleFamily, AngleUnitIndex, 0.0);
    ShowValueInEdit(Edits[0], Values[0], 0, 0, NumberFamily, 0, 0, 8, false);
    for (int i = 1; i <= 3; ++i)
        ShowValueInEdit(Edits[i], Values[static_cast<size_t>(i)], 0, 0, LengthFamily, l.MetricUnitsObject, 0,
                        l.DecimalsObject, true);
    for (int i = 4; i <= 6; ++i)
        ShowValueInEdit(Edits[i], Values[static_cast<size_t>(i)] * factor, 0, 0, AngleFamily, l.AngleUnits, 0,
                        l.DecimalsAngle, true);
    // EditableAngles decides which of omega, phi and kappa may be changed. Disabled edits are
    // still read back by ReadValues from the text written above.
    const std::array<bool, 3> editable = EditableAngles(Kind);
    for (int i = 0; i < 3; ++i)
        Edits[4 + i]->setEnabled(editable[static_cast<size_t>(i)]);
}

// Works on a copy, so Values changes only when all seven edits parse. The order is position, then
// angles, then scale; the first failure returns false and leaves Values as it was.
bool TEdit7ParForm::ReadValues()
{
    const LayoutParameters& l = LayoutSettings;
    std::array<double, 7> read = Values;
    for (int i = 1; i <= 3; ++i)
        if (!ReadLengthFromEdit(Edits[i], read[static_cast<size_t>(i)], l.MetricUnitsObject, 0, 0))
            return false;
    for (int i = 4; i <= 6; ++i)
        if (!ReadAngleFromEdit(Edits[i], read[static_cast<size_t>(i)], l.AngleUnits, 0, 0))
            return false;
    // The scale must lie between 1e-12 and 1e30, so zero or a negative scale is refused.
    if (!ReadFloatFromEdit(Edits[0], read[0], NumberFamily, 0, 1e-12, 1e30))
        return false;
    const double factor = GetUnitFactor(AngleFamily, AngleUnitIndex, 0.0);
    for (int i = 4; i <= 6; ++i)
        read[static_cast<size_t>(i)] /= factor;
    Values = read;
    return true;
}

// ---- TPhoto3DViewForm1 --------------------------------------------------------------------------

TPhoto3DViewForm1::TPhoto3DViewForm1(TMainServices& host, QWidget* parent, std::optional<ViewerSurfaceKind> kind)
    : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("TPhoto3DViewForm1"));
    setWindowTitle(QStringLiteral("3D graphics"));
    setModal(false);
    // Viewport 0 matches the first Projection item, XYZ. Each viewport is indexed like ComboBox1.
    viewer_ = std::make_unique<T3Dviewer>();
    for (int k = 0; k < 4; ++k)
        viewports_[static_cast<size_t>(k)] = std::make_unique<TViewport>(k);
    viewer_->Viewport = viewports_[0].get();
    edit7_ = std::make_unique<TEdit7ParForm>(this);

    CheckBox36 = new QCheckBox(QStringLiteral("Points"), this);
    CheckBox1 = new QCheckBox(QStringLiteral("Residuals"), this);
    Edit7 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({QStringLiteral("XYZ"), QStringLiteral("XY"), QStringLiteral("XZ"), QStringLiteral("YZ")});
    ComboBox2 = new QComboBox(this);
    for (const char* name : view3dActionNames)
        ComboBox2->addItem(QString::fromLatin1(name));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral(">"));
    SpeedButton1->setToolTip(QStringLiteral("Execute"));
    CheckBox2 = new QCheckBox(QStringLiteral("Auto"), this);
    BitBtn4 = new QPushButton(QStringLiteral("Update"), this);
    BitBtn4->setToolTip(QStringLiteral("Update"));

    auto* top = new QHBoxLayout;
    top->addWidget(CheckBox36);
    top->addWidget(CheckBox1);
    top->addWidget(new QLabel(QStringLiteral("Size"), this));
    top->addWidget(Edit7);
    top->addWidget(new QLabel(QStringLiteral("Factor"), this));
    top->addWidget(Edit3);
    top->addWidget(new QLabel(QStringLiteral("Projection"), this));
    top->addWidget(ComboBox1);
    top->addWidget(new QLabel(QStringLiteral("Action"), this));
    top->addWidget(ComboBox2);
    top->addWidget(SpeedButton1);
    top->addWidget(CheckBox2);
    top->addWidget(BitBtn4);
    top->addStretch();

    // An explicit surface kind overrides detection.
    panel_ = new TViewerPanel(*viewer_, kind ? *kind : DetectViewerSurface(), this);
    panel_->setObjectName(QStringLiteral("PanelView"));
    panel_->setMinimumSize(200, 150);

    ScalePanel = new QWidget(this);
    Edit1 = new QLineEdit(ScalePanel);
    Edit2 = new QLineEdit(ScalePanel);
    Button1 = new QPushButton(QStringLiteral("Min"), ScalePanel);
    Button2 = new QPushButton(QStringLiteral("Max"), ScalePanel);
    // Both boxes capture this form and repaint through paintStrip and paintLabels whenever Qt
    // asks.
    PaintBox1 = new View3dPaintBox([this](QPainter& p, const QSize& s) { paintStrip(p, s); }, ScalePanel);
    PaintBox2 = new View3dPaintBox([this](QPainter& p, const QSize& s) { paintLabels(p, s); }, ScalePanel);
    PaintBox2->setMinimumHeight(20);
    auto* scale = new QGridLayout(ScalePanel);
    scale->setContentsMargins(0, 0, 0, 0);
    scale->addWidget(Button1, 0, 0);
    scale->addWidget(Edit1, 1, 0);
    scale->addWidget(PaintBox1, 0, 1);
    scale->addWidget(PaintBox2, 1, 1);
    scale->addWidget(Button2, 0, 2);
    scale->addWidget(Edit2, 1, 2);
    scale->setColumnStretch(1, 1);

    BitBtn1 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Options"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn2);
    bottom->addWidget(BitBtn3);
    bottom->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(panel_, 1);
    layout->addWidget(ScalePanel);
    layout->addLayout(bottom);
    resize(800, 600);

    popup_ = new QMenu(this);
    // Each action gets its text as object name, so it can be looked up by name.
    const auto addAction = [this](const char* text, std::function<void()> run) {
        QAction* action = popup_->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(text));
        connect(action, &QAction::triggered, this, std::move(run));
    };
    // Entries 0 to 4 run the matching commands. Update sits after the second separator but still
    // runs index 5.
    for (int i = 0; i < 5; ++i)
        addAction(view3dActionNames[i], [this, i] { RunAction(i); });
    popup_->addSeparator();
    addAction("Bookmark", [this] { Bookmark(); });
    addAction("Recall", [this] { Recall(); });
    popup_->addSeparator();
    addAction("Update", [this] { RunAction(5); });
    addAction("Copy", [this] { CopyView(); });
    connect(panel_, &TViewerPanel::ContextMenuAt, this, [this](const QPoint& at) { popup_->popup(at); });

    connect(CheckBox36, &QCheckBox::clicked, this, [this] { Aktualisieren1Click(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { Aktualisieren1Click(); });
    // The edit being typed in is passed on, so showChangedSwitches does not replace its text while
    // the user types. Only valid values are applied and redrawn.
    const auto sizeEdited = [this](const QLineEdit* typing) {
        if (readSwitches(typing)) {
            applyViewSettings();
            viewer_->Redraw();
        }
    };
    connect(Edit7, &QLineEdit::textEdited, this, [this, sizeEdited] { sizeEdited(Edit7); });
    connect(Edit3, &QLineEdit::textEdited, this, [this, sizeEdited] { sizeEdited(Edit3); });
    // activated fires only on a user choice, not on setCurrentIndex, so only the user switches
    // projection this way.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this](int index) { projectionChanged(index); });
    connect(ComboBox2, qOverload<int>(&QComboBox::activated), this, [this](int index) { RunAction(index); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { RunAction(ComboBox2->currentIndex()); });
    // The Auto state goes straight to the viewer and is not stored in LayoutSettings.
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        viewer_->ScaleWithZoom = on;
        viewer_->Redraw();
    });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { Aktualisieren1Click(); });
    // Finishing either edit reads both ends.
    connect(Edit1, &QLineEdit::editingFinished, this, [this] { readScaleEnds(); });
    connect(Edit2, &QLineEdit::editingFinished, this, [this] { readScaleEnds(); });
    connect(Button1, &QPushButton::clicked, this, [this] { MinClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { MaxClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });
    // When no Options dialog is registered nothing changes. Otherwise the settings it may have
    // changed are shown, applied and drawn.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (RunRegisteredDialog(host_, this, "TOptionsForm1", 20) == NoRegisteredDialog)
            return;
        showSwitches();
        applyViewSettings();
        viewer_->Redraw();
    });
    connect(BitBtn3, &QPushButton::clicked, this,
            [this] { host_.OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Grafik_3DViewer")); });
}

TPhoto3DViewForm1::~TPhoto3DViewForm1()
{
    // Focus leaving a scale edit while the children go would run its slot on a half-destroyed form.
    DisconnectChildrenFrom(this);
    // The panel draws through the viewer: it goes first.
    delete std::exchange(panel_, nullptr);
}

TViewport& TPhoto3DViewForm1::CurrentView()
{
    // Clamping maps an empty combo (index -1) to viewport 0 and keeps any index within 0..3.
    return *viewports_[static_cast<size_t>(std::clamp(ComboBox1->currentIndex(), 0, 3))];
}

// shownSwitches_ is dereferenced below, which holds because showChangedSwitches fills it when it
// is empty. Both check boxes are stored even if an edit then fails. The size is stored before the
// factor is checked, so a bad factor leaves the new size in place.
bool TPhoto3DViewForm1::readSwitches(const QLineEdit* typing)
{
    showChangedSwitches(typing);
    LayoutParameters& l = LayoutSettings;
    TShownSwitches& shown = *shownSwitches_;
    l.ShowPoints = CheckBox36->isChecked() ? 1 : 0;
    l.ShowErrors = CheckBox1->isChecked() ? 1 : 0;
    shown.Points = l.ShowPoints != 0;
    shown.Errors = l.ShowErrors != 0;
    double size = 0, factor = 0;
    if (!ValidateFloatEdit(Edit7, size, 0, 1e30))
        return false;
    l.PointSize = size;
    shown.Size = size;
    if (!ValidateFloatEdit(Edit3, factor, 0, 1e30))
        return false;
    // The one factor feeds both ObjectResidualFactor and ErrorScale.
    l.ObjectResidualFactor = factor;
    l.ErrorScale = factor;
    shown.Factor = factor;
    return true;
}

// Pushes every setting into the controls with two decimals, shows the scale panel only when
// residuals are on, and records the snapshot that later comparisons use.
void TPhoto3DViewForm1::showSwitches()
{
    const LayoutParameters& l = LayoutSettings;
    CheckBox36->setChecked(l.ShowPoints != 0);
    CheckBox1->setChecked(l.ShowErrors != 0);
    Edit7->setText(QString::number(l.PointSize, 'f', 2));
    Edit3->setText(QString::number(l.ObjectResidualFactor, 'f', 2));
    ScalePanel->setVisible(CheckBox1->isChecked());
    shownSwitches_ = TShownSwitches{l.ShowPoints != 0, l.ShowErrors != 0, l.PointSize, l.ObjectResidualFactor};
}

void TPhoto3DViewForm1::showChangedSwitches(const QLineEdit* typing)
{
    // Mends a refresh (the 3D frame's switches, Options) writing the window's stale controls back over them.
    if (!shownSwitches_) {
        showSwitches();
        return;
    }
    const LayoutParameters& l = LayoutSettings;
    TShownSwitches& shown = *shownSwitches_;
    // Each setting is compared with the snapshot, not with the control, so only changes made since
    // the last show or read are pushed. Example: Options changes PointSize from 1.00 to 2.50 while
    // the snapshot holds 1.00, so Edit7 becomes "2.50" unless the user is typing in it.
    if ((l.ShowPoints != 0) != shown.Points)
        CheckBox36->setChecked(l.ShowPoints != 0);
    if ((l.ShowErrors != 0) != shown.Errors) {
        CheckBox1->setChecked(l.ShowErrors != 0);
        ScalePanel->setVisible(CheckBox1->isChecked());
    }
    if (typing != Edit7 && l.PointSize != shown.Size)
        Edit7->setText(QString::number(l.PointSize, 'f', 2));
    if (typing != Edit3 && l.ObjectResidualFactor != shown.Factor)
        Edit3->setText(QString::number(l.ObjectResidualFactor, 'f', 2));
    // The snapshot is updated even for a skipped edit, so the text being typed wins on the next
    // read.
    shown = TShownSwitches{l.ShowPoints != 0, l.ShowErrors != 0, l.PointSize, l.ObjectResidualFactor};
}

// The three fields set here (Viewport, RenderMode, SceneBackground) are what event() compares.
// After this runs they match the settings, which stops repeated applies. The background is also
// split into float channels for the viewer.
void TPhoto3DViewForm1::applyViewSettings()
{
    viewer_->Viewport = &CurrentView();
    viewer_->Resize();
    viewer_->RenderMode = LayoutSettings.Shading;
    viewer_->SceneBackground = LayoutSettings.BackgroundColor;
    ColorToRGBFloat(LayoutSettings.BackgroundColor, viewer_->BackgroundRed, viewer_->BackgroundGreen,
                    viewer_->BackgroundBlue);
    viewer_->Redraw();
}

// The controls are rewritten only after a valid read, so invalid text stays for the user to
// correct. The view is applied and the strip and labels repainted either way.
void TPhoto3DViewForm1::Aktualisieren1Click()
{
    if (readSwitches())
        showSwitches();
    applyViewSettings();
    viewer_->Redraw();
    PaintBox1->update();
    PaintBox2->update();
}

void TPhoto3DViewForm1::loadTextures()
{
    // Clearing first frees old textures when cameras or camera images are switched off.
    viewer_->Textures.clear();
    if (!LayoutSettings.ShowCameras || !LayoutSettings.ShowCameraImage)
        return;
    CreateTextureFiles(&host_);
    // Textures is sized to the image count so texture i belongs to project image i. Inactive
    // images or missing files leave an empty bitmap at their index.
    viewer_->Textures.resize(static_cast<size_t>(ProjectImages.Count()));
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        if (image->ImageActive && !image->TextureFile.isEmpty() && QFileInfo::exists(image->TextureFile))
            viewer_->Textures[static_cast<size_t>(i)].Bitmap.load(image->TextureFile);
    }
}

void TPhoto3DViewForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showing_ makes only the first show after a hide initialise, so repeated show events do not
    // reset the view.
    if (showing_ || IsMinimizeOrRestore(event))
        return;
    showing_ = true;
    LayoutParameters& l = LayoutSettings;
    l.Background = l.BackgroundColor;
    viewer_->TestScene = l.TestGraphics != 0;
    loadTextures();
    showScaleEnds();
    showSwitches();
    applyViewSettings();
    viewer_->BuildTextures(0, 0, 0, 0);
    // Each show starts from the kind's default view, centred on the current object's points.
    viewer_->ResetView();
    viewer_->Resize();
    // Without a current object or its point list, the default view's translation stays.
    if (CurrentObject && CurrentObject->Points) {
        TViewport& view = CurrentView();
        const TCoordinateListXYZ& points = *CurrentObject->Points;
        view.TransX = points.CentreX;
        view.TransY = points.CentreY;
        view.TransZ = points.CentreZ;
    }
    viewer_->Redraw();
}

void TPhoto3DViewForm1::hideEvent(QHideEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::hideEvent(event);
        return;
    }
    // Only a window that was really shown saves its position, so a hide without a show leaves the
    // saved position alone. The order matches the parameters dialog and the bookmark: zoom, X, Y,
    // Z, omega, phi, kappa.
    if (showing_) {
        const TViewport& v = CurrentView();
        LayoutSettings.ViewingPosition = {v.Zoom, v.TransX, v.TransY, v.TransZ, v.Omega, v.Phi, v.Kappa};
    }
    showing_ = false;
    QDialog::hideEvent(event);
}

void TPhoto3DViewForm1::keyPressEvent(QKeyEvent* event)
{
    // Escape resets the view instead of closing the window.
    if (event->key() == Qt::Key_Escape) {
        // Index 0 is Reset in the command table.
        RunAction(0);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPhoto3DViewForm1::keyReleaseEvent(QKeyEvent* event)
{
    // Other keys go on to the host's image windows, so their shortcuts still work while this
    // window has focus. Escape is left out because the key press already used it for Reset.
    if (event->key() != Qt::Key_Escape)
        if (auto* windows = dynamic_cast<TImageWindowHost*>(&host_))
            windows->HandleShortcutKey(event->key(), event->modifiers());
    QDialog::keyReleaseEvent(event);
}

bool TPhoto3DViewForm1::event(QEvent* event)
{
    // Each paint of the window (it comes as one update request, whatever part is drawn) first takes
    // view settings changed elsewhere, such as the main menu's Options. Unchanged ones are not
    // applied again: their redraw would ask for the next paint without end.
    if (event->type() == QEvent::UpdateRequest) {
        showChangedSwitches();
        const LayoutParameters& l = LayoutSettings;
        // For example, Options changes Shading, so RenderMode differs and one apply redraws. The
        // next update request finds all three equal and does nothing.
        if (viewer_->Viewport != &CurrentView() || viewer_->RenderMode != l.Shading
            || viewer_->SceneBackground != l.BackgroundColor)
            applyViewSettings();
    }
    return QDialog::event(event);
}

void TPhoto3DViewForm1::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    // The viewer decides whether it used the wheel. Unused wheel events go to QDialog, which lets
    // them travel on to the parent.
    viewer_->ViewerMouseWheel(ViewerShiftState(event->buttons(), event->modifiers()), event->angleDelta().y(),
                              handled);
    if (!handled)
        QDialog::wheelEvent(event);
}

void TPhoto3DViewForm1::projectionChanged(int index)
{
    // Each projection keeps its own viewport, but choosing one resets it to its default view.
    viewer_->Viewport = viewports_[static_cast<size_t>(std::clamp(index, 0, 3))].get();
    viewer_->Resize();
    viewer_->ResetView();
    viewer_->Resize();
    viewer_->Redraw();
}

void TPhoto3DViewForm1::RunAction(int index)
{
    // Binding first makes every command act on the projection currently shown.
    TViewport& v = CurrentView();
    viewer_->Viewport = &v;
    viewer_->Resize();
    switch (index) {
    case 2:
        // Origin zeroes both the pan and the translation, then resizes for the cleared values.
        v.PanX = v.PanY = v.PanZ = 0.0;
        v.TransX = v.TransY = v.TransZ = 0.0;
        viewer_->Resize();
        break;
    case 3:
        CenterOnObjects(v);
        break;
    case 4: {
        int result = mrYes;
        // The loop reopens the dialog with the just-applied values after each Accept. OK applies
        // once and ends. Abort or any other result leaves the view unchanged.
        while (result == mrYes) {
            edit7_->Values = {v.Zoom, v.TransX, v.TransY, v.TransZ, v.Omega, v.Phi, v.Kappa};
            edit7_->AngleUnitIndex = 1;
            edit7_->Kind = v.Kind;
            result = RunModal(*edit7_);
            if (result != mrOK && result != mrYes)
                break;
            const std::array<double, 7>& n = edit7_->Values;
            v.Zoom = n[0];
            v.TransX = n[1];
            v.TransY = n[2];
            v.TransZ = n[3];
            v.Omega = n[4];
            v.Phi = n[5];
            v.Kappa = n[6];
            viewer_->Redraw();
        }
        break;
    }
    // Update returns directly because Aktualisieren1Click already redraws.
    case 5:
        Aktualisieren1Click();
        return;
    default:
        // Reset, Fit and any unknown index go to the shared viewer actions; a false return skips
        // the redraw.
        if (!RunSharedViewerAction(index, *viewer_, v))
            return;
    }
    viewer_->Redraw();
}

void TPhoto3DViewForm1::Bookmark()
{
    const TViewport& v = CurrentView();
    // A single slot is shared by all projections, so Recall applies it to whichever view is
    // current, even if it was stored in another.
    bookmark_ = {v.Zoom, v.TransX, v.TransY, v.TransZ, v.Omega, v.Phi, v.Kappa};
}

void TPhoto3DViewForm1::Recall()
{
    TViewport& v = CurrentView();
    v.Zoom = bookmark_[0];
    v.TransX = bookmark_[1];
    v.TransY = bookmark_[2];
    v.TransZ = bookmark_[3];
    v.Omega = bookmark_[4];
    v.Phi = bookmark_[5];
    v.Kappa = bookmark_[6];
    viewer_->Redraw();
}

void TPhoto3DViewForm1::CopyView()
{
    const QImage image = panel_->GrabView();
    // A null grab leaves the clipboard untouched.
    if (!image.isNull())
        QGuiApplication::clipboard()->setImage(image);
}

void TPhoto3DViewForm1::showScaleEnds()
{
    const LayoutParameters& l = LayoutSettings;
    // Both ends are shown in object length units with the object decimals.
    ShowValueInEdit(Edit1, l.ObjectMinError, 0, 0, LengthFamily, l.MetricUnitsObject, 0, l.DecimalsObject, true);
    ShowValueInEdit(Edit2, l.ObjectMaxError, 0, 0, LengthFamily, l.MetricUnitsObject, 0, l.DecimalsObject, true);
}

void TPhoto3DViewForm1::readScaleEnds()
{
    LayoutParameters& l = LayoutSettings;
    double value = 0;
    // The minimum is stored before the maximum is read, so a bad maximum keeps the new minimum and
    // skips the refresh.
    if (!ReadLengthFromEdit(Edit1, value, l.MetricUnitsObject, 0, 0))
        return;
    l.ObjectMinError = value;
    if (!ReadLengthFromEdit(Edit2, value, l.MetricUnitsObject, 0, 0))
        return;
    l.ObjectMaxError = value;
    Aktualisieren1Click();
}

void TPhoto3DViewForm1::MinClick()
{
    double smallest = 0, largest = 0;
    // Only the minimum takes the smallest sigma. When PointSigmaRange finds none the end stays,
    // but the view is still refreshed.
    if (PointSigmaRange(CurrentObject, smallest, largest)) {
        LayoutSettings.ObjectMinError = smallest;
        showScaleEnds();
    }
    Aktualisieren1Click();
}

void TPhoto3DViewForm1::MaxClick()
{
    double smallest = 0, largest = 0;
    // Only the maximum takes the largest sigma, and the refresh runs either way.
    if (PointSigmaRange(CurrentObject, smallest, largest)) {
        LayoutSettings.ObjectMaxError = largest;
        showScaleEnds();
    }
    Aktualisieren1Click();
}

void TPhoto3DViewForm1::paintStrip(QPainter& painter, const QSize& size) const
{
    const LayoutParameters& l = LayoutSettings;
    // The threshold comes from both scale ends and the residual limit, and it shifts where the
    // palette turns.
    const int threshold = ColorStripThreshold(l.ObjectMinError, l.ObjectMaxError, l.ObjectResidualLimit);
    // Draws one vertical line per pixel column, coloured by that column's palette index.
    for (int d = 0; d < size.width(); ++d) {
        const TColor color =
            GetPaletteColor(ColorStripIndex(d, size.width()), l.ColorMap, threshold, l.ColorLeft, l.ColorRight);
        painter.setPen(view3dColor(color));
        painter.drawLine(d, 0, d, size.height() - 1);
    }
}

void TPhoto3DViewForm1::paintLabels(QPainter& painter, const QSize& size) const
{
    const LayoutParameters& l = LayoutSettings;
    painter.fillRect(QRect(QPoint(0, 0), size), palette().window());
    const auto text = [&l](double value) {
        return FormatValueUnit(value, LengthFamily, l.MetricUnitsObject, 0, l.DecimalsObject, true);
    };
    const QFontMetrics metrics(painter.font());
    // Label positions come from the width and from the width of the maximum's text, taken as the
    // widest label.
    const TColorScaleLayout layout = ColorScaleLabels(l.ObjectMinError, l.ObjectMaxError, l.ObjectResidualLimit,
                                                      size.width(), metrics.horizontalAdvance(text(l.ObjectMaxError)));
    painter.setPen(Qt::black);
    for (size_t i = 0; i < layout.Values.size(); ++i) {
        const QString label = text(layout.Values[i]);
        const int x = layout.Positions[i];
        // Each label is centred on its x, with its baseline at 4 plus the ascent, under a 3-pixel
        // tick at the top.
        painter.drawText(x - metrics.horizontalAdvance(label) / 2, 4 + metrics.ascent(), label);
        painter.drawLine(x, 0, x, 2);
    }
    painter.setPen(Qt::red);
    // A red line marks where the threshold falls on the strip.
    painter.drawLine(layout.ThresholdX, 0, layout.ThresholdX, size.height() - 1);
}

TPhoto3DViewForm1* Photo3DViewWindow()
{
    return view3dInstance.data();
}

void RegisterPhoto3DViewForm()
{
    RegisterDialog(QStringLiteral("TPhoto3DViewForm1"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        // Each run of the factory makes a new form and stores it, so Photo3DViewWindow returns the
        // latest one.
        view3dInstance = new TPhoto3DViewForm1(host, parent);
        return view3dInstance.data();
    });
}
