/*
 * Edits one plane transformation of the current image, previews it in a small picture and creates
 * either one transformed image or a whole stack of them. The transformation lives in a single
 * function-static state that every frame instance shares, while the output size sits in the
 * frame's own Area. PrepareFrame takes the current image and then resets. Each later edit (method,
 * rotation, quarter turns, coefficients, distortion steps) writes into the state, then calls
 * ShowParameters to redraw the fields and ButtonPreviewClick to resample the preview. Create and
 * Image stack first pass prepareRun, which re-reads the fields, sizes Area and checks the limits;
 * they then hand the new records to the project and close the frame.
 */
#include "ImageTransFrame.h"
#include "RectificationDock.h"

#include "AbortableProgress.h"
#include "ChildForm.h"
#include "CommandContracts.h"
#include "FrameParts.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "PixelAccess.h"
#include "ProgramCursors.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "StatusCodes.h"
#include "Settings.h"
#include "StringUnit.h"
#include "UiHelpers.h"
#include "Units.h"

#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

// Row 3 (c1/c2) is the denominator row and rows 4 to 6 are the higher polynomial terms;
// ShowParameters decides which of the seven rows are visible.
const char* const kImageTransRowLabelsX[7] = {"a0", "a1", "a2", "c1", "a3", "a4", "a5"};
const char* const kImageTransRowLabelsY[7] = {"b0", "b1", "b2", "c2", "b3", "b4", "b5"};

// Every error of the frame goes through this box, which has only an OK button.
void imageTransError(const QString& text)
{
    ShowMessageBox(text, MessageKind::Error, ButtonSet({MessageButton::OK}));
}

// A label that acts on a click.
class imageTransClickFilter : public QObject {
public:
    // The filter is parented to the label, so it is freed together with the label it watches.
    imageTransClickFilter(QObject* parent, std::function<void()> click) : QObject(parent), click_(std::move(click)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Other events, presses included, return false and so reach the label as usual; only the
        // release runs the callback.
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        click_();
        // Returning true consumes the release, so the label does no further handling of it.
        return true;
    }

private:
    std::function<void()> click_;
};

// The tooltip promises cycling, and the two labels built here (resampling and transformation) each
// step to their next option when clicked.
QLabel* imageTransClickLabel(QWidget* parent, const std::function<void()>& click)
{
    auto* label = new QLabel(parent);
    label->setToolTip(QStringLiteral("Click for next option"));
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(new imageTransClickFilter(label, click));
    return label;
}

}  // namespace

// A function-local static: one state for all frames, kept between openings of the frame and built
// on the first call.
ImageTransState& ImageTransFrameState()
{
    static ImageTransState state;
    return state;
}

// The outer layout stacks the title row, the scrolling middle, the calculation buttons and Close,
// so only the middle scrolls.
TFrameImageTrans::TFrameImageTrans(TMainServices& host, QWidget* parent) : QWidget(parent), host_(host)
{
    auto* layout = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    Panel1 = new QLabel(QStringLiteral("Image transformation"), this);
    spCloseFrame = new QToolButton(this);
    MarkFrameClose(spCloseFrame);
    spCloseFrame->setText(QStringLiteral("x"));
    spCloseFrame->setToolTip(QStringLiteral("Close"));
    auto* help = new QToolButton(this);
    help->setText(QStringLiteral("?"));
    help->setToolTip(QStringLiteral("Help"));
    connect(help, &QToolButton::clicked, this,
            [this] { host_.ShowQuickHelp(26, QStringLiteral("Entzerrung_Bildtransformation")); });
    title->addWidget(Panel1, 1);
    title->addWidget(help);
    title->addWidget(spCloseFrame);
    layout->addLayout(title);

    // The settings scroll between the title row and the calculation's buttons, which stay in view
    // on a low screen.
    auto* middle = new TFrameMiddle(this);
    layout->addWidget(middle, 1);
    QVBoxLayout* parts = middle->Layout();

    GroupBox1 = new QGroupBox(QStringLiteral("Preview"), this);
    auto* previewLayout = new QVBoxLayout(GroupBox1);
    PreviewImageCtrl = new QLabel(GroupBox1);
    PreviewImageCtrl->setFixedSize(200, 150);
    PreviewImageCtrl->setAlignment(Qt::AlignCenter);
    previewLayout->addWidget(PreviewImageCtrl);
    parts->addWidget(GroupBox1);

    auto* method = new QGroupBox(QStringLiteral("Method"), this);
    auto* methodLayout = new QGridLayout(method);
    methodLayout->addWidget(new QLabel(QStringLiteral("Resampling"), method), 0, 0);
    Label3 = imageTransClickLabel(method, [this] { Label3Click(); });
    methodLayout->addWidget(Label3, 0, 1);
    methodLayout->addWidget(new QLabel(QStringLiteral("Transformation"), method), 1, 0);
    Label30 = imageTransClickLabel(method, [this] { Label30Click(); });
    methodLayout->addWidget(Label30, 1, 1);
    parts->addWidget(method);

    auto* function = new QGroupBox(QStringLiteral("Function"), this);
    auto* functionLayout = new QGridLayout(function);
    functionLayout->addWidget(new QLabel(QStringLiteral("Rotation"), function), 0, 0);
    Edit11 = new QLineEdit(function);
    functionLayout->addWidget(Edit11, 0, 1);
    functionLayout->addWidget(new QLabel(QStringLiteral("Scaling"), function), 1, 0);
    Edit12 = new QLineEdit(function);
    functionLayout->addWidget(Edit12, 1, 1);
    auto* buttons = new QHBoxLayout;
    const char* texts[4] = {"+90", "-90", "Mirror rows", "Mirror columns"};
    // Pointers to the member fields let one loop create all four buttons; k + 1 gives 1 for +90, 2
    // for -90, 3 for mirror rows and 4 for mirror columns, the numbering SpeedButtonClick expects.
    QToolButton** speed[4] = {&SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4};
    for (int k = 0; k < 4; ++k) {
        *speed[k] = new QToolButton(function);
        (*speed[k])->setText(QString::fromLatin1(texts[k]));
        buttons->addWidget(*speed[k]);
        connect(*speed[k], &QToolButton::clicked, this, [this, k] { SpeedButtonClick(k + 1); });
    }
    functionLayout->addLayout(buttons, 2, 0, 1, 2);
    functionLayout->addWidget(new QLabel(QStringLiteral("Image width"), function), 3, 0);
    Label17 = new QLabel(function);
    functionLayout->addWidget(Label17, 3, 1);
    functionLayout->addWidget(new QLabel(QStringLiteral("Image height"), function), 4, 0);
    Label18 = new QLabel(function);
    functionLayout->addWidget(Label18, 4, 1);
    Button1 = new QPushButton(QStringLiteral("Reset"), function);
    functionLayout->addWidget(Button1, 5, 0, 1, 2);
    parts->addWidget(function);

    auto* parameters = new QGroupBox(QStringLiteral("Transformation"), this);
    auto* parameterLayout = new QGridLayout(parameters);
    parameterLayout->addWidget(new QLabel(QStringLiteral("X"), parameters), 0, 1);
    parameterLayout->addWidget(new QLabel(QStringLiteral("Y"), parameters), 0, 3);
    // Each row fills four grid columns (X label, X edit, Y label, Y edit) at grid row r + 1, below
    // the X/Y header.
    for (int r = 0; r < 7; ++r) {
        LabelX[size_t(r)] = new QLabel(QString::fromLatin1(kImageTransRowLabelsX[r]), parameters);
        LabelY[size_t(r)] = new QLabel(QString::fromLatin1(kImageTransRowLabelsY[r]), parameters);
        EditX[size_t(r)] = new QLineEdit(parameters);
        EditY[size_t(r)] = new QLineEdit(parameters);
        parameterLayout->addWidget(LabelX[size_t(r)], r + 1, 0);
        parameterLayout->addWidget(EditX[size_t(r)], r + 1, 1);
        parameterLayout->addWidget(LabelY[size_t(r)], r + 1, 2);
        parameterLayout->addWidget(EditY[size_t(r)], r + 1, 3);
        // Editing any single coefficient re-reads all of them through Edit1KeyUp.
        connect(EditX[size_t(r)], &QLineEdit::textEdited, this, [this] { Edit1KeyUp(); });
        connect(EditY[size_t(r)], &QLineEdit::textEdited, this, [this] { Edit1KeyUp(); });
    }
    parts->addWidget(parameters);

    auto* distortion = new QGroupBox(QStringLiteral("Distortion"), this);
    auto* distortionLayout = new QGridLayout(distortion);
    distortionLayout->addWidget(new QLabel(QStringLiteral("Parameters"), distortion), 0, 1);
    distortionLayout->addWidget(new QLabel(QStringLiteral("Exponent"), distortion), 0, 3);
    // Each distortion row has a value edit, a step spin box (-100..100) and a decimal exponent
    // (-20..0); UpDownChanged combines the step and the exponent into the value.
    QLineEdit** edits[2] = {&Edit5, &Edit6};
    QSpinBox** exponents[2] = {&mcmIntSpin1, &mcmIntSpin2};
    QSpinBox** steps[2] = {&UpDown1, &UpDown2};
    for (int k = 0; k < 2; ++k) {
        distortionLayout->addWidget(new QLabel(k == 0 ? QStringLiteral("A1") : QStringLiteral("A2"), distortion), k + 1,
                                    0);
        *edits[k] = new QLineEdit(distortion);
        *steps[k] = new QSpinBox(distortion);
        (*steps[k])->setRange(-100, 100);
        *exponents[k] = new QSpinBox(distortion);
        (*exponents[k])->setRange(-20, 0);
        distortionLayout->addWidget(*edits[k], k + 1, 1);
        distortionLayout->addWidget(*steps[k], k + 1, 2);
        distortionLayout->addWidget(*exponents[k], k + 1, 3);
        // valueChanged delivers the new position; UpDownChanged keeps the previous one so it can
        // use the position being left.
        connect(*steps[k], &QSpinBox::valueChanged, this, [this, k](int position) { UpDownChanged(k, position); });
    }
    parts->addWidget(distortion);

    auto* calculation = new QGroupBox(QStringLiteral("Calculation"), this);
    auto* calculationLayout = new QHBoxLayout(calculation);
    ButtonPreview = new QPushButton(QStringLiteral("Preview"), calculation);
    ButtonPreview->setDefault(true);
    ButtonCreate = new QPushButton(QStringLiteral("Create"), calculation);
    ButtonStack = new QPushButton(QStringLiteral("Image stack"), calculation);
    calculationLayout->addWidget(ButtonPreview);
    calculationLayout->addWidget(ButtonCreate);
    calculationLayout->addWidget(ButtonStack);
    // The stretch sits inside the scrolling part, pushing its groups to the top; the calculation
    // group is added to the outer layout so it stays visible.
    parts->addStretch(1);
    layout->addWidget(calculation);
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    MarkFrameClose(ButtonClose);
    layout->addWidget(ButtonClose);

    // Every group, the calculation buttons included, gets a corner control to show or hide it.
    for (QGroupBox* box : {GroupBox1, method, function, parameters, distortion, calculation})
        AddGroupBoxCorner(box)->setToolTip(QStringLiteral("Show/hide"));

    connect(spCloseFrame, &QToolButton::clicked, this, [this] { CloseFrame(); });
    connect(ButtonClose, &QPushButton::clicked, this, [this] { CloseFrame(); });
    // Rotation and scale share one handler, which reads both edits together.
    connect(Edit11, &QLineEdit::textEdited, this, [this] { Edit11KeyUp(); });
    connect(Edit12, &QLineEdit::textEdited, this, [this] { Edit11KeyUp(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { ButtonPreviewClick(); });
    connect(ButtonCreate, &QPushButton::clicked, this, [this] { ButtonCreateClick(); });
    connect(ButtonStack, &QPushButton::clicked, this, [this] { ButtonStackClick(); });
    // A default button takes Return only in a dialog: in the dock a typed value was never checked.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::returnPressed, ButtonPreview, &QPushButton::click);
}

TFrameImageTrans::~TFrameImageTrans() = default;

void TFrameImageTrans::InitFrame()
{
    // The stored method is clamped to 4, so a stored 7 becomes 4; ShowSettings still reduces Kind
    // modulo kImageTransKinds before using it as an index.
    ImageTransFrameState().Kind = std::min<std::uint8_t>(FunctionSettings.RectificationOptions.PlaneRectMethod, 4);
}

// A null CurrentImage leaves the frame without a source; ShowSettings then disables all three
// calculation buttons.
void TFrameImageTrans::PrepareFrame()
{
    SourceImage = CurrentImage;
    PreviewImageCtrl->clear();
    if (SourceImage) {
        PrepareImageTrans(ImageTransFrameState(), *SourceImage);
        // The image window fits the area left beside the frame, at its present zoom.
        if (TChildForm1* window = ImageWindowOf(SourceImage)) {
            host_.ComputeImageWindowSize();
            window->SizeImageWindow(true, 0, 0, window->Scale());
        }
        // These labels first show the picture's own size; ShowParameters replaces it with the
        // output size once an area can be computed.
        if (SourceImage->Picture) {
            Label17->setText(QString::number(SourceImage->Picture->Width()));
            Label18->setText(QString::number(SourceImage->Picture->Height()));
        }
    }
    ShowSettings();
    ImageWindowHost().UpdateQuickHelp(22);
    // Every preparation ends by resetting the plane transformation and the rotation and scale
    // edits, and then previews.
    Button1Click();
}

void TFrameImageTrans::ShowSettings()
{
    ImageTransState& state = ImageTransFrameState();
    GroupBox1->setTitle(SourceImage ? QStringLiteral("Preview: Image ") + QString::number(SourceImage->ImageNumber)
                                    : QStringLiteral("Preview"));
    // ResamplingType is clamped to 2 so it always indexes the names table.
    Label3->setText(ResamplingNames[std::min<size_t>(FunctionSettings.ResamplingType, 2)]);
    const bool available = ImageTransAvailable(state.Kind);
    // The modulo keeps an out-of-range Kind inside the names table.
    Label30->setText(Trans2DTypeNames[state.Kind % kImageTransKinds]
                     + (available ? QString() : QStringLiteral(" (not available)")));
    const bool loaded = SourceImage && SourceImage->Picture;
    // Preview, Create and Stack all need a loaded picture and an available method.
    ButtonPreview->setEnabled(loaded && available);
    ButtonCreate->setEnabled(loaded && available);
    ButtonStack->setEnabled(loaded && available);
    // Rotation is shown in the user's angle unit with the configured number of decimals.
    Edit11->setText(FormatValueUnit(state.Rotation, AngleFamily, LayoutSettings.AngleUnits, 0,
                                    LayoutSettings.DecimalsAngle, true));
    Edit11->setToolTip(QStringLiteral("-3.14159..3.14159"));
    Edit12->setText(QString::number(state.Scale, 'f', 1));
    Edit12->setToolTip(QStringLiteral("1e-30..10000"));
    ShowParameters();
}

// Rows 0 to 2 are always visible, row 3 only for a method with a denominator, and rows 4 to 6 only
// for polynomial methods.
void TFrameImageTrans::ShowParameters()
{
    ImageTransState& state = ImageTransFrameState();
    const bool polynomial = ImageTransShowsPolynomialRows(state.Kind);
    const bool denominator = ImageTransShowsDenominator(state.Kind);
    for (int r = 0; r < 7; ++r) {
        const bool visible = r < 3 || (r == 3 && denominator) || (r > 3 && polynomial);
        for (QWidget* w : {static_cast<QWidget*>(EditX[size_t(r)]), static_cast<QWidget*>(EditY[size_t(r)]),
                           static_cast<QWidget*>(LabelX[size_t(r)]), static_cast<QWidget*>(LabelY[size_t(r)])})
            w->setVisible(visible);
    }
    const auto text = [](double v) { return QString::number(v, 'f', 8); };
    if (polynomial) {
        // The order table maps rows to coefficient indexes: rows 0,1,2,4,5,6 show B/C[0..5], and
        // row 3 (-1) is skipped.
        const int order[7] = {0, 1, 2, -1, 3, 4, 5};
        for (int r = 0; r < 7; ++r)
            if (order[r] >= 0) {
                EditX[size_t(r)]->setText(text(state.B[size_t(order[r])]));
                EditY[size_t(r)]->setText(text(state.C[size_t(order[r])]));
            }
    } else {
        // Otherwise the eight entries of A fill rows 0 to 3: column X takes A[0],A[1],A[2],A[6]
        // and column Y takes A[3],A[4],A[5],A[7].
        const int x[4] = {0, 1, 2, 6}, y[4] = {3, 4, 5, 7};
        for (int r = 0; r < 4; ++r) {
            EditX[size_t(r)]->setText(text(state.A[size_t(x[r])]));
            EditY[size_t(r)]->setText(text(state.A[size_t(y[r])]));
        }
    }
    // Exponent notation with field width 10 and 3 decimals, for example 1.500e-07.
    Edit5->setText(QStringLiteral("%1").arg(state.Distortion.A1, 10, 'e', 3));
    Edit6->setText(QStringLiteral("%1").arg(state.Distortion.A2, 10, 'e', 3));
    // If the area cannot be computed, the size labels keep their previous text.
    if (SourceImage && ComputeImageTransArea(*SourceImage, state, Area)) {
        Label17->setText(QString::number(Area.Width));
        Label18->setText(QString::number(Area.Height));
    }
}

// Reads the visible fields back into the state; it stops at the first field TypedTextToFloat
// rejects, with the fields before that one already stored.
bool TFrameImageTrans::ReadParameters()
{
    ImageTransState& state = ImageTransFrameState();
    ResetImageTransBlocks(state);
    state.A[5] = 0.0;  // A from a1 = 1 alone
    const auto read = [](QLineEdit* edit, double& value) { return TypedTextToFloat(edit->text(), value); };
    // The polynomial branch reads rows 0,1,2,4,5,6 into B[0..5] and C[0..5] and returns without
    // reading the distortion edits.
    if (state.Kind == itPolynomial) {
        const int rows[6] = {0, 1, 2, 4, 5, 6};
        for (int k = 0; k < 6; ++k)
            if (!read(EditX[size_t(rows[k])], state.B[size_t(k)]))
                return false;
        for (int k = 0; k < 6; ++k)
            if (!read(EditY[size_t(rows[k])], state.C[size_t(k)]))
                return false;
        return true;
    }
    // This is the inverse of ShowParameters' mapping; row 3 is read here even while it is hidden.
    const int x[4] = {0, 1, 2, 6}, y[4] = {3, 4, 5, 7};
    for (int r = 0; r < 3; ++r)
        if (!read(EditX[size_t(r)], state.A[size_t(x[r])]))
            return false;
    for (int r = 0; r < 3; ++r)
        if (!read(EditY[size_t(r)], state.A[size_t(y[r])]))
            return false;
    if (!read(EditX[3], state.A[size_t(x[3])]) || !read(EditY[3], state.A[size_t(y[3])]))
        return false;
    // The distortion values are read last and only for the non-polynomial methods.
    return read(Edit5, state.Distortion.A1) && read(Edit6, state.Distortion.A2);
}

void TFrameImageTrans::Label30Click()
{
    ImageTransState& state = ImageTransFrameState();
    // Steps to the next method and wraps to 0 after the last, then redraws and previews.
    state.Kind = std::uint8_t((state.Kind + 1) % kImageTransKinds);
    ShowSettings();
    ButtonPreviewClick();
}

void TFrameImageTrans::Label3Click()
{
    // Opens the options dialog on its page 18; the settings are redrawn only on accept, but the
    // preview runs either way.
    if (RunRegisteredDialog(host_, this, "TOptionsForm1", 18) == QDialog::Accepted)
        ShowSettings();
    ButtonPreviewClick();
}

void TFrameImageTrans::Edit11KeyUp()
{
    double alpha = 0.0, s = 1.0;
    // Each check that fails returns before the state changes, so half-typed text in either edit
    // leaves the transformation as it was.
    const double limit = 2.0 * std::numbers::pi;
    if (!ReadAngleFromEdit(Edit11, alpha, LayoutSettings.AngleUnits, -limit, limit))
        return;
    if (!ValidateFloatEdit(Edit12, s, 1e-30, 1000.0))
        return;
    // If SetImageTransRotation refuses the pair, nothing is redrawn or previewed.
    if (!SetImageTransRotation(ImageTransFrameState(), alpha, s))
        return;
    ShowParameters();
    ButtonPreviewClick();
}

void TFrameImageTrans::SpeedButtonClick(int button)
{
    ImageTransState& state = ImageTransFrameState();
    // Buttons 1 and 2 turn a quarter turn and put ±90 in the rotation edit; 3 mirrors rows and 4
    // mirrors columns.
    if (button == 1 || button == 2) {
        SetImageTransQuarterTurn(state, button == 1);
        Edit11->setText(QString::number(button == 1 ? 90 : -90));
    } else {
        SetImageTransMirror(state, button == 3);
    }
    ShowParameters();
    ButtonPreviewClick();
}

void TFrameImageTrans::Button1Click()
{
    // The rotation and scale edits are reset to 0 and 1 to match the reset plane.
    ResetImageTransPlane(ImageTransFrameState());
    Edit11->setText(QStringLiteral("0"));
    Edit12->setText(QStringLiteral("1"));
    ShowParameters();
    ButtonPreviewClick();
}

void TFrameImageTrans::Edit1KeyUp()
{
    // Invalid text returns before ShowParameters, so the user's typing is not overwritten.
    if (!ReadParameters())
        return;
    ShowParameters();
    ButtonPreviewClick();
}

void TFrameImageTrans::UpDownChanged(int which, int position)
{
    // The position the step leaves, not the one it leads to.
    const int left = UpDownPosition[which];
    UpDownPosition[which] = position;
    ImageTransState& state = ImageTransFrameState();
    // Worked example: left at 15 with exponent -6 gives A1 = 15 / 10 × 10^-6 = 1.5e-6.
    if (which == 0) {
        state.Exponent1 = mcmIntSpin1->value();
        state.Distortion.A1 = left / 10.0 * std::pow(10.0, state.Exponent1);
    } else {
        state.Exponent2 = mcmIntSpin2->value();
        state.Distortion.A2 = left / 10.0 * std::pow(10.0, state.Exponent2);
    }
    // ShowParameters writes the newly computed A1 or A2 back into its edit.
    ShowParameters();
    ButtonPreviewClick();
}

// Shared by Create and Stack with checkData true and by Preview with false; it fills Area for the
// caller.
bool TFrameImageTrans::prepareRun(bool checkData)
{
    if (!ReadParameters()) {
        imageTransError(QStringLiteral("Invalid input"));
        return false;
    }
    ImageTransState& state = ImageTransFrameState();
    // A missing source or an area that cannot be computed fails without a message.
    if (!SourceImage || !ComputeImageTransArea(*SourceImage, state, Area))
        return false;
    // An image without a picture is checked as if it were RGB24.
    const int format = SourceImage->Picture ? SourceImage->Picture->ImageFormat() : IF_RGB24;
    if (!ImageTransSizeAllowed(Area, format, checkData)) {
        imageTransError(QStringLiteral("Maximum permitted image size exceeded"));
        return false;
    }
    return true;
}

void TFrameImageTrans::ButtonPreviewClick()
{
    PreviewImageCtrl->clear();
    PreviewImageCtrl->hide();
    ImageTransState& state = ImageTransFrameState();
    if (!SourceImage || !SourceImage->Picture || !ImageTransAvailable(state.Kind) || !prepareRun(false))
        return;
    // Fits the output's aspect into the 200x150 box: 1000x500 gives ph = 200*500/1000 = 100
    // (200x100), while 500x1000 gives pw = 150*500/1000 = 75 (75x150).
    int pw = PreviewImageCtrl->width(), ph = PreviewImageCtrl->height();
    if (Area.Height <= Area.Width)
        ph = pw * Area.Height / Area.Width;
    else
        pw = ph * Area.Width / Area.Height;
    const TWaitCursor wait;
    // A temporary record on the stack holds a small picture in the source's format, filled with
    // the background colour.
    TImageRecord target;
    target.Picture = CreateImageAs(*SourceImage->Picture, pw, ph, LayoutSettings.BackgroundColor);
    if (!target.Picture)
        return;
    // The preview is shown only when resampling returns 0; otherwise it stays hidden.
    if (ResampleTransformedImage(SourceImage, &target, Area, state, nullptr) == 0) {
        PreviewImageCtrl->setPixmap(QPixmap::fromImage(target.Picture->Image()));
        PreviewImageCtrl->show();
    }
}

// Asks for confirmation with a free product name proposed for the new image; only the Yes answer
// goes on.
void TFrameImageTrans::ButtonCreateClick()
{
    if (!SourceImage || !prepareRun(true))
        return;
    ImageTransState& state = ImageTransFrameState();
    TMessageForm& question = MessageForm();
    question.LabelMessage->setText(QStringLiteral("Create rectified image?\nNew image size: ")
                                   + QString::number(Area.Width) + QStringLiteral("x")
                                   + QString::number(Area.Height) + QStringLiteral(" px"));
    question.LabelValue1->setText(QStringLiteral("File name"));
    question.EditValue1->setText(FreeProductImageName(TransformedImageName(SourceImage->ImageNumber)));
    question.LabelValue2->hide();
    question.EditValue2->hide();
    question.ButtonMode = 4;
    if (RunModal(question) != mrYes)
        return;
    state.NewImageName = question.EditValue1->text();
    int status = 0;
    std::unique_ptr<TImageRecord> record;
    {
        const TWaitCursor wait;
        TAbortableProgress progress(host_, QStringLiteral("Image transformation"));
        // The source is passed both as the picture to resample and as the record the result is
        // based on; the progress window's Abort flag can stop the run.
        record = CreateTransformedRecord(*SourceImage, *SourceImage, Area, state, &progress, &progress.Abort, status);
    }
    // A picture that could not be made closed the frame without a word; it stays open with its settings.
    if (status == Status::NoPicture) {
        imageTransError(NoImageMemoryText(Area.Width, Area.Height));
        return;
    }
    // Ownership goes to the project; if the project did not list the record, the unique_ptr takes
    // it back and frees it at scope end.
    if (record) {
        TImageRecord* raw = record.release();
        host_.AddImageToProject(raw, state.NewImageName, 0);
        if (ProjectImages.IndexOfObject(raw) < 0)
            record.reset(raw);
        // The source keeps its plane transformation: A (to its pixels) silently replaced an assigned fit.
        if (CurrentProject)
            CurrentProject->Modified = true;
    }
    // Any outcome other than NoPicture refreshes the tree and closes the frame, even when no
    // record was made.
    host_.UpdateImageTree();
    CloseFrame();
}

// Transforms several chosen images with the source's transformation and area, adding each result
// as its own project image.
void TFrameImageTrans::ButtonStackClick()
{
    if (!SourceImage || !prepareRun(true))
        return;
    ImageTransState& state = ImageTransFrameState();
    TListSelectUse use;
    TListSelectForm& chooser = *use;
    chooser.setWindowTitle(QStringLiteral("Images"));
    // The chooser lists the project's image keys with the source preselected; its SelectedItems
    // come back as image numbers.
    const QStringList items = ProjectImageKeys();
    chooser.SourceItems = &items;
    chooser.SetMultiSelect(true);
    chooser.SelectedIndex = ProjectImages.IndexOfObject(SourceImage);
    if (RunModal(chooser) == QDialog::Accepted && !chooser.SelectedItems.isEmpty()) {
        const QString text = QStringLiteral("Create rectified image?\n") + QString::number(chooser.SelectedItems.size())
                             + QStringLiteral(" Images\nNew image size: ") + QString::number(Area.Width)
                             + QStringLiteral("x") + QString::number(Area.Height) + QStringLiteral(" px");
        if (ShowMessageBox(text, MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}))
            != mrYes)
            return;
        std::vector<ImageTransStackItem> stack;
        // Numbers that name no project image are skipped.
        for (const QString& number : chooser.SelectedItems)
            if (TImageRecord* image = GetImageRecord(ProjectImages, number.toInt()))
                stack.push_back({image, nullptr, {}});
        int status = 0;
        {
            const TWaitCursor wait;
            TAbortableProgress progress(host_, QStringLiteral("Image stack"));
            // The callback writes each image's number to the status bar while the stack runs.
            status = CreateTransformedStack(*SourceImage, stack, Area, state, &progress, &progress.Abort,
                                            [this](const TImageRecord& image) {
                                                host_.ShowStatusText(1, QStringLiteral("Image: ")
                                                                            + QString::number(image.ImageNumber));
                                            });
        }
        // Records are added only when the whole run returned 0, with the same take-back when the
        // project did not keep a record.
        if (status == 0)
            for (ImageTransStackItem& item : stack) {
                if (!item.Record)
                    continue;
                TImageRecord* raw = item.Record.release();
                host_.AddImageToProject(raw, FreeProductImageName(item.Name), 0);
                if (ProjectImages.IndexOfObject(raw) < 0)
                    item.Record.reset(raw);
            }
        // Images whose picture could not be made were left out without a word; the others are kept.
        QStringList unmade;
        // Only NoPicture and VeryLargeImageData items are reported, one line per image.
        if (status == 0)
            for (const ImageTransStackItem& item : stack)
                if (item.Status == Status::NoPicture || item.Status == Status::VeryLargeImageData)
                    unmade << QStringLiteral("Image ") + QString::number(item.Image->ImageNumber) + QStringLiteral(": ")
                                  + (item.Status == Status::NoPicture
                                         ? NoImageMemoryText(Area.Width, Area.Height)
                                         : QStringLiteral("Maximum permitted image size exceeded"));
        if (!unmade.isEmpty())
            imageTransError(unmade.join(QLatin1Char('\n')));
    }
    // Once prepareRun passes, the tree is refreshed, the project marked modified and the frame
    // closed, even when the chooser was cancelled.
    host_.UpdateImageTree();
    if (CurrentProject)
        CurrentProject->Modified = true;
    CloseFrame();
}

// Clears the preview and then tells the owner through Closed, if set.
void TFrameImageTrans::CloseFrame()
{
    PreviewImageCtrl->clear();
    if (Closed)
        Closed();
}

// Only the source image matters here; the shared state is kept, and ShowSettings then disables the
// buttons because there is no source.
void TFrameImageTrans::ForgetRecord(const TFreedRecord& freed)
{
    if (!freed.Is(SourceImage))
        return;
    DropProject();
    ShowSettings();
}

// Drops only the source pointer and the preview; the shared transformation state stays as it was.
void TFrameImageTrans::DropProject()
{
    SourceImage = nullptr;
    PreviewImageCtrl->clear();
}

namespace {

// Wraps the frame in the rectification dock and forwards InitFrame and PrepareFrame to it.
class TImageTransDock : public TRectificationDock<TFrameImageTrans> {
public:
    TImageTransDock(TMainServices& host, QWidget* parent)
        : TRectificationDock(host, parent, QStringLiteral("Image transformation"))
    {
    }
    void InitFrame() override { frame_->InitFrame(); }
    void PrepareFrame() override { frame_->PrepareFrame(); }
};

}  // namespace

void RegisterImageTransFrames()
{
    // Each call of the factory builds a new dock with its own frame.
    RegisterFrame(QStringLiteral("FrameImageTrans"), [](TMainServices& host, QWidget* parent) -> TFrame* {
        return new TImageTransDock(host, parent);
    });
}
