/*
 * Runs the relative orientation of one stereo model: it prepares a working copy of the chosen
 * model, shows both images as overviews, lets the user measure points and tick point numbers in a
 * left and a right list, calculates the orientation, and then saves or drops it on closing. All
 * model and list data live in state_; the two list models and the overviews only read it, so each
 * change to state_ is followed by RefreshLists and CollectPointPairs to reset the lists, recount
 * the pairs and redraw results and overviews. Clicks measured in relative-orientation mode reach
 * StoreModelPoint through the receiver registered in the constructor. PrepareFrame creates the
 * working copy, and CloseClick, CleanUpFrame and DropProject stop measuring before they release
 * it.
 */
#include "FrameRelOri.h"

#include "ChildForm.h"
#include "FrameParts.h"
#include "GreyedReason.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "KeyChoiceList.h"
#include "ImageWindowHost.h"
#include "ImageWindows.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ModelPropertiesForm.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "StartScreen.h"
#include "TextFiles.h"
#include "UiHelperRules.h"
#include "Transform2D.h"
#include "UiHelpers.h"
#include "Units.h"

#include <QAbstractListModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QAction>
#include <QListView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>
#include <functional>

namespace {
// Used by both the "?" button and the save question in CloseClick.
const QString kRelOriHelpKeyword = QStringLiteral("Orientierung_Relative_Orientierung");

}  // namespace

// One side's point numbers with their ticks, over the state's list.
class TCheckListModel : public QAbstractListModel {
public:
    // Keeps a reference to the list, not a copy. In this file the lists are state_.Left and
    // state_.Right, and the models are children of the frame that owns them.
    TCheckListModel(TCheckList& list, QObject* parent) : QAbstractListModel(parent), list_(list) {}
    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(list_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows past the list's end give nothing. The list can shrink in state_ before Reset tells
        // the view about it.
        if (!index.isValid() || size_t(index.row()) >= list_.size())
            return {};
        const TCheckItem& item = list_[size_t(index.row())];
        // The point number is the row's text, and its tick is the check box.
        if (role == Qt::DisplayRole)
            return QString::number(item.Number);
        if (role == Qt::CheckStateRole)
            return item.Ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // The default flags plus a check box, so every row can be ticked.
        return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Only tick changes are taken; an edit of the text or a stale row returns false and
        // changes nothing.
        if (role != Qt::CheckStateRole || !index.isValid() || size_t(index.row()) >= list_.size())
            return false;
        // Only a full Qt::Checked counts as ticked; any other value unticks the row.
        list_[size_t(index.row())].Ticked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        // Called after the list and the view are updated, so the frame's ListTicked already sees
        // the new tick.
        if (OnTicked)
            OnTicked();
        return true;
    }
    // The state's list changed as a whole.
    void Reset()
    {
        // The empty reset pair is enough because the data already changed in state_. Views lose
        // their current row here, which RefreshLists puts back.
        beginResetModel();
        endResetModel();
    }
    // Set by the frame to ListTicked with the list's side; when empty, a tick only changes the
    // list.
    std::function<void()> OnTicked;

private:
    TCheckList& list_;
};

// A small overview of an image with its points (red) and the pairs of the model (lime). With a
// picture it leads to the image's window: a click brings it forward at the clicked place, a drag
// with the button held makes it follow.
class TOverviewBox : public QWidget {
public:
    explicit TOverviewBox(QWidget* parent) : QWidget(parent) { setMinimumSize(110, 72); }
    // A raw pointer. ForgetRecord drops the project when this image is freed, so a paint never
    // reads a freed image.
    const TImageRecord* Image = nullptr;
    // Asked at every paint: a list kept here outlived the working model it belonged to, and a paint
    // while pictures loaded read freed memory.
    std::function<const TCoordinateListXY*()> Pairs;

    // The image shown (nil for none): the crosshair over a picture, the default cursor otherwise.
    void SetImage(const TImageRecord* image)
    {
        Image = image;
        // The cursor follows Picture(): an image whose picture is not loaded gives an empty
        // rectangle and the default cursor.
        if (Picture().isEmpty())
            unsetCursor();
        else
            setCursor(Qt::CrossCursor);
    }
    // Where the picture is drawn; empty without a loaded picture.
    QRect Picture() const
    {
        // No image, no picture or an empty picture all give the empty rectangle that every caller
        // treats as "nothing to show".
        if (!Image || !Image->Picture || Image->Picture->IsEmpty())
            return {};
        // Fitted inside the box from the top-left corner. For example, a 1000×500 picture in a
        // 110×72 box is drawn 110×55.
        return QRect(QPoint(0, 0), Image->Picture->Image().size().scaled(size(), Qt::KeepAspectRatio));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QRect picture = Picture();
        // The manager is given the point and the fitted size, both in the box's coordinates, where
        // the picture starts at the top-left.
        if (TImageWindowManager* windows = ImageWindowManager(); windows && !picture.isEmpty())
            windows->ThumbnailMouseUp(Image->ImageNumber, event->button(), event->position().toPoint(), picture.size());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QRect picture = Picture();
        if (TImageWindowManager* windows = ImageWindowManager(); windows && !picture.isEmpty())
            windows->ThumbnailMouseMove(Image->ImageNumber, event->buttons(), event->position().toPoint(), picture.size());
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Cleared first, so a box whose picture went away shows blank instead of the last picture.
        painter.fillRect(rect(), palette().window());
        const QRect shown = Picture();
        if (shown.isEmpty())
            return;
        const QImage& picture = Image->Picture->Image();
        const QSize fitted = shown.size();
        painter.drawImage(shown, picture);
        // A single factor is enough because the aspect ratio is kept. For example, 1000 pixels
        // shown 110 wide give 0.11 for both axes.
        const double scale = double(fitted.width()) / picture.width();
        painter.setBrush(Qt::NoBrush);
        auto draw = [&](const TCoordinateListXY* points, const QColor& colour) {
            if (!points)
                return;
            painter.setPen(colour);
            for (const ImagePointRecord& p : points->Points) {
                ImagePointRecord pixel;
                // Image coordinates go to pixels through the image's affine ImageToPixel, and then
                // to the box through the scale.
                TransformPointAffine(p, pixel, Image->Orientation.ImageToPixel);
                const int x = qRound(pixel.X * scale), y = qRound(pixel.Y * scale);
                // A 4×4 square centred on the point.
                painter.drawRect(x - 2, y - 2, 4, 4);
            }
        };
        // The image's own points come first and the model's pairs are drawn over them, so a paired
        // point shows lime.
        draw(Image->ImagePoints.get(), Qt::red);
        // Without a callback, or once no working model is left, the callback gives null and no
        // pairs are drawn.
        draw(Pairs ? Pairs() : nullptr, QColor(0, 255, 0));
    }
};

TFrameRelOri::TFrameRelOri(TMainServices& host, QWidget* parent) : TFrame(host, parent)
{
    BuildControls();
    // While an image window is in RelativeOrientation mode, each measured click is handed to
    // StoreModelPoint.
    RegisterMeasureReceiver(TMeasureMode::RelativeOrientation, [this](TMeasureClick& click) { StoreModelPoint(click); });
}

TFrameRelOri::~TFrameRelOri()
{
    // The empty callback unregisters the frame, so no later click reaches a destroyed frame.
    RegisterMeasureReceiver(TMeasureMode::RelativeOrientation, {});
}

void TFrameRelOri::BuildControls()
{
    setWindowTitle(QStringLiteral("Relative orientation"));
    auto* layout = new QVBoxLayout(this);
    // "?" shows the frame's quick help, which leads on to the manual.
    const TTitleRow title = AddTitleRow(*layout, QString());
    Panel2 = title.Panel;
    Panel2->setText(QStringLiteral("Relative orientation"));
    spFrameHelp = title.Help;
    connect(title.Close, &QToolButton::clicked, this, [this] { CloseClick(); });
    connect(spFrameHelp, &QToolButton::clicked, this, [this] { Host().ShowQuickHelp(19, kRelOriHelpKeyword); });
    auto* options = new QToolButton(this);
    options->setText(QStringLiteral("..."));
    options->setToolTip(QStringLiteral("Options"));
    connect(options, &QToolButton::clicked, this, [] { ImageWindowHost().ShowOptions(17, RelativeAdjustment); });
    // Item 0 is the title row that AddTitleRow has just added; the options button becomes its
    // second widget.
    static_cast<QHBoxLayout*>(layout->itemAt(0)->layout())->insertWidget(1, options);

    // The model and its points scroll between the title row and the calculation with its result
    // and buttons, which stay in view on a low screen.
    auto* middle = new TFrameMiddle(this);
    // Stretch 1: the middle part takes all spare height, while the parts added later keep their
    // size.
    layout->addWidget(middle, 1);
    QVBoxLayout* parts = middle->Layout();

    auto* model = new QGroupBox(QStringLiteral("Stereo model"), this);
    auto* grid = new QGridLayout(model);
    grid->addWidget(new QLabel(QStringLiteral("Model:")), 0, 0);
    Label3 = new QLabel(model);
    Label3->setToolTip(QStringLiteral("Stereo models"));
    Label3->setCursor(Qt::PointingHandCursor);
    // The label works as a link: eventFilter turns a mouse release on it into ChooseModelClick.
    Label3->installEventFilter(this);
    Button1 = new QPushButton(QStringLiteral("..."), model);
    Button1->setToolTip(QStringLiteral("Properties"));
    connect(Button1, &QPushButton::clicked, this, [this] { ModelDialogClick(); });
    grid->addWidget(Label3, 0, 1, 1, 2);
    grid->addWidget(Button1, 0, 3);
    auto* leftCaption = new QPushButton(QStringLiteral("Left image:"), model);
    auto* rightCaption = new QPushButton(QStringLiteral("Right image:"), model);
    leftCaption->setFlat(true);
    rightCaption->setFlat(true);
    connect(leftCaption, &QPushButton::clicked, this, [this] {
        // Without a working model these captions do nothing.
        if (state_.Working())
            Host().ShowImageWindow(state_.Working()->LeftImage);
    });
    connect(rightCaption, &QPushButton::clicked, this, [this] {
        if (state_.Working())
            Host().ShowImageWindow(state_.Working()->RightImage);
    });
    Label9 = new QLabel(model);
    Label11 = new QLabel(model);
    // Each image's caption above its overview, both on one row: the point lists below keep the room.
    grid->addWidget(leftCaption, 1, 0);
    grid->addWidget(Label9, 1, 1);
    grid->addWidget(rightCaption, 1, 2);
    grid->addWidget(Label11, 1, 3);
    leftOverview_ = new TOverviewBox(model);
    rightOverview_ = new TOverviewBox(model);
    leftOverview_->setObjectName(QStringLiteral("PaintBox1"));
    rightOverview_->setObjectName(QStringLiteral("PaintBox2"));
    grid->addWidget(leftOverview_, 2, 0, 1, 2);
    grid->addWidget(rightOverview_, 2, 2, 1, 2);
    // Both callbacks give null once state_ has no working model, so the overviews then draw only
    // the images' points.
    leftOverview_->Pairs = [this]() -> const TCoordinateListXY* {
        const TModelRecord* m = state_.Working();
        return m ? m->LeftPoints : nullptr;
    };
    rightOverview_->Pairs = [this]() -> const TCoordinateListXY* {
        const TModelRecord* m = state_.Working();
        return m ? m->RightPoints : nullptr;
    };
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    parts->addWidget(model);

    auto* method = new QGroupBox(QStringLiteral("Method"), this);
    auto* methodLayout = new QHBoxLayout(method);
    // Only the top and bottom margins are narrowed; left and right keep their defaults.
    methodLayout->setContentsMargins(methodLayout->contentsMargins().left(), 2, methodLayout->contentsMargins().right(), 2);
    Label2 = new QPushButton(method);
    Label2->setFlat(true);
    Label2->setToolTip(QStringLiteral("Click for next option"));
    connect(Label2, &QPushButton::clicked, this, [this] { MethodClick(); });
    methodLayout->addWidget(Label2);
    parts->addWidget(method);

    GroupBox3 = new QGroupBox(QStringLiteral("Image points"), this);
    auto* points = new QGridLayout(GroupBox3);
    Label5 = new QLabel(QStringLiteral("No.:"), GroupBox3);
    Label5->setToolTip(QStringLiteral("Click for next option"));
    points->addWidget(Label5, 0, 0);
    EditPoint = new QSpinBox(GroupBox3);
    EditPoint->setRange(1, INT_MAX);
    EditPoint->setValue(1);
    // state_.CurrentNumber always follows the box. StoreModelPoint numbers each new point with it.
    connect(EditPoint, &QSpinBox::valueChanged, this, [this](int value) { state_.CurrentNumber = value; });
    BitBtn5 = new QPushButton(QStringLiteral("+"), GroupBox3);
    BitBtn5->setToolTip(QStringLiteral("Next free point number"));
    connect(BitBtn5, &QPushButton::clicked, this, [this] {
        // Needs a current image with a point list. The next free number is searched starting at
        // the box's value and is taken only if HaveNextFreeNumber accepts it.
        if (!CurrentImage || !CurrentImage->ImagePoints)
            return;
        const std::optional<int> next = NextFreePointNumberXY(*CurrentImage->ImagePoints, EditPoint->value());
        if (HaveNextFreeNumber(next))
            EditPoint->setValue(*next);
    });
    ButtonMeasure = new QPushButton(QStringLiteral("Measure"), GroupBox3);
    // Checkable so that ShowMeasureButton can show the measuring state as a pressed button.
    ButtonMeasure->setCheckable(true);
    connect(ButtonMeasure, &QPushButton::clicked, this, [this] { ButtonMeasureClick(); });
    points->addWidget(EditPoint, 0, 1);
    points->addWidget(BitBtn5, 0, 2);
    points->addWidget(ButtonMeasure, 0, 3);
    points->addWidget(new QLabel(QStringLiteral("Left:")), 1, 0, 1, 2);
    points->addWidget(new QLabel(QStringLiteral("Right:")), 1, 3);
    // Throughout the frame, side 0 is the left list and side 1 the right.
    leftModel_ = new TCheckListModel(state_.Left, this);
    rightModel_ = new TCheckListModel(state_.Right, this);
    leftModel_->OnTicked = [this] { ListTicked(0); };
    rightModel_->OnTicked = [this] { ListTicked(1); };
    // A point row reached with the keys is taken as a click on it.
    clbLeftPoints = NewKeyChoiceView([this](int row) { ListClicked(0, row); }, GroupBox3);
    clbRightPoints = NewKeyChoiceView([this](int row) { ListClicked(1, row); }, GroupBox3);
    clbLeftPoints->setModel(leftModel_);
    clbRightPoints->setModel(rightModel_);
    for (int side : {0, 1}) {
        QListView* view = side == 0 ? clbLeftPoints : clbRightPoints;
        view->setUniformItemSizes(true);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // Four rows at least; the lists take whatever height the frame has left.
        view->setMinimumHeight(4 * (view->fontMetrics().height() + 2) + 2 * view->frameWidth());
        connect(view, &QListView::clicked, this, [this, side](const QModelIndex& index) { ListClicked(side, index.row()); });
        connect(view, &QWidget::customContextMenuRequested, this, [this, side, view](const QPoint& at) {
            // Remembered so the pop-up's actions work on the list that opened it.
            popupSide_ = side;
            PopupMenu1->popup(view->viewport()->mapToGlobal(at));
        });
    }
    points->addWidget(clbLeftPoints, 2, 0, 1, 2);
    points->addWidget(clbRightPoints, 2, 3);
    points->setRowStretch(2, 1);
    points->setColumnStretch(1, 1);
    points->setColumnStretch(3, 1);
    // Two by two between the lists, no taller than the lists' least height.
    auto* transfers = new QGridLayout;
    BitBtn2 = new QPushButton(QStringLiteral("->"), GroupBox3);
    BitBtn2->setToolTip(QStringLiteral("Transfer of selected points from left to right list"));
    BitBtn3 = new QPushButton(QStringLiteral("<-"), GroupBox3);
    BitBtn3->setToolTip(QStringLiteral("Transfer of selected points from right to left list"));
    BitBtn7 = new QPushButton(QStringLiteral("All"), GroupBox3);
    BitBtn7->setToolTip(QStringLiteral("Selection and transfer of all points"));
    SpeedButton7 = new QToolButton(GroupBox3);
    SpeedButton7->setText(QStringLiteral("Auto"));
    SpeedButton7->setCheckable(true);
    // On by default: each tick is transferred to the other list at once (see ListTicked).
    SpeedButton7->setChecked(true);
    SpeedButton7->setToolTip(QStringLiteral("Automatic point transfer on/off"));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { TransferClick(0); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { TransferClick(1); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { SelectAllAndTransferClick(); });
    int place = 0;
    // Places 0 to 3 fill the cells (0,0), (0,1), (1,0) and (1,1); the stretch on row 2 keeps them
    // at the top.
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn2, BitBtn3, BitBtn7, SpeedButton7}) {
        w->setMaximumWidth(48);
        transfers->addWidget(w, place / 2, place % 2);
        ++place;
    }
    transfers->setRowStretch(2, 1);
    points->addLayout(transfers, 2, 2);
    parts->addWidget(GroupBox3, 1);

    GroupBox4 = new QGroupBox(QStringLiteral("Calculation"), this);
    auto* calc = new QHBoxLayout(GroupBox4);
    ButtonCalc = new QPushButton(QStringLiteral("Calculate"), GroupBox4);
    connect(ButtonCalc, &QPushButton::clicked, this, [this] { ButtonCalcClick(); });
    SpeedButton1 = new QToolButton(GroupBox4);
    SpeedButton1->setText(QStringLiteral("Log"));
    SpeedButton1->setToolTip(QStringLiteral("Output log"));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        // A modal memo on the stack that shows the calculation's log file.
        TMemoForm memo(this);
        memo.ShowTextFile(ProtocolFileName(QStringLiteral("relative.txt")));
    });
    SpeedButton5 = new QToolButton(GroupBox4);
    SpeedButton5->setText(QStringLiteral("Reset"));
    SpeedButton5->setToolTip(QStringLiteral("Reset"));
    connect(SpeedButton5, &QToolButton::clicked, this, [this] {
        // The parameters are reset in state_, and ShowResults shows the result values again along
        // with the buttons' states.
        state_.ResetParameters();
        ShowResults();
    });
    calc->addWidget(ButtonCalc);
    calc->addWidget(SpeedButton1);
    calc->addWidget(SpeedButton5);
    // Added to the outer layout and not to the scrolling middle, so it stays in view.
    layout->addWidget(GroupBox4);

    auto* result = new QGroupBox(QStringLiteral("Result"), this);
    auto* resultGrid = new QGridLayout(result);
    // Six values in two columns of three. For example, i = 4 goes to row 1, with its caption in
    // column 2 and its value in column 3.
    for (int i = 0; i < 6; ++i) {
        ResultCaptions[i] = new QLabel(result);
        ResultValues[i] = new QLabel(result);
        ResultValues[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        resultGrid->addWidget(ResultCaptions[i], i % 3, (i / 3) * 2);
        resultGrid->addWidget(ResultValues[i], i % 3, (i / 3) * 2 + 1);
    }
    resultGrid->addWidget(new QLabel(QStringLiteral("py:")), 3, 0);
    Label18 = new QLabel(result);
    resultGrid->addWidget(Label18, 3, 1);
    layout->addWidget(result);

    auto* buttons = new QHBoxLayout;
    BitBtn4 = new QPushButton(QStringLiteral("Save"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Abort"), this);
    // Save and Close both close without the abort flag. Abort passes true, which changes only what
    // Yes means in the save question.
    connect(BitBtn4, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { CloseClick(true); });
    // "Close" beside them, so that the point lists keep their rows on a low screen.
    Panel3 = new QPushButton(QStringLiteral("Close"), this);
    connect(Panel3, &QPushButton::clicked, this, [this] { CloseClick(); });
    buttons->addWidget(BitBtn4);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(Panel3);
    layout->addLayout(buttons);

    // Shapes[i] is the show/hide corner of boxes[i], in this order.
    const std::array<QGroupBox*, 5> boxes{model, method, GroupBox3, GroupBox4, result};
    for (size_t i = 0; i < boxes.size(); ++i) {
        Shapes[i] = AddGroupBoxCorner(boxes[i]);
        Shapes[i]->setToolTip(QStringLiteral("Show/hide"));
    }

    // The pop-up of both point lists; it acts on the list it was opened on.
    PopupMenu1 = new QMenu(this);
    // Adds a pop-up action with an object name and a handler, and returns it so the caller can
    // keep it, as for Punkteauswaehlen1.
    const auto addPopup = [this](const char* name, const QString& text, auto handler) {
        QAction* action = PopupMenu1->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // The modes given to SetAllTicked: 1 ticks all, 0 ticks none, 2 toggles.
    addPopup("Alleauswaehlen1", QStringLiteral("Select &all"), [this] { PopupTickAll(1); });
    addPopup("Keineauswaehlen1", QStringLiteral("Select &none"), [this] { PopupTickAll(0); });
    addPopup("Auswahlumkehren1", QStringLiteral("&Toggle selection"), [this] { PopupTickAll(2); });
    Punkteauswaehlen1 = addPopup("Punkteauswaehlen1", QStringLiteral("&Select points"), [this] { SelectPointsClick(); });
    addPopup("Koordinatenanzeigen1", QStringLiteral("Display coordinates"), [this] {
        if (const TModelRecord* m = state_.Working()) {
            // Makes the pop-up side's image the current one, opens its properties on page 3, and
            // prepares the frame again.
            CurrentImage = popupSide_ == 0 ? m->LeftImage : m->RightImage;
            ImageWindowHost().ShowImagePropertiesPage(3);
            PrepareFrame();
        }
    });
    addPopup("Loeschen1", QStringLiteral("Löschen"), [this] { DeleteClick(popupSide_); });

    Timer1 = new QTimer(this);
    // Every 500 ms while measuring, the button's text switches between "Active" and "Measure".
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] {
        blink_ = !blink_;
        ButtonMeasure->setText(blink_ ? QStringLiteral("Active") : QStringLiteral("Measure"));
    });
    // With no working model yet, this shows method 0's captions and empty values.
    ShowResults();
}

void TFrameRelOri::InitFrame() {}

void TFrameRelOri::PrepareFrame()
{
    // Image points are always shown while this frame works.
    LayoutSettings.ImagePoint.Show = 1;
    // Without a model that can be prepared, the frame closes at once.
    if (!state_.Prepare(CurrentModel)) {
        CloseClick();
        return;
    }
    // The images and lists come first; the point number and the pair count then read the freshly
    // prepared state.
    LoadModelImages();
    EditPoint->setValue(state_.CurrentNumber);
    CollectPointPairs();
    const TModelRecord* m = state_.Working();
    QStringList unloaded;
    // Collects the number of each model image whose picture is not loaded.
    for (const TImageRecord* image : {m->LeftImage, m->RightImage})
        if (image && !image->Picture)
            unloaded << QString::number(image->ImageNumber);
    // An empty reason enables Measure. For example, with images 12 and 13 unloaded the reason ends
    // in "image 12 and 13 is not loaded".
    EnableOrSayWhy(ButtonMeasure, !m->LeftImage || !m->RightImage
                                      ? QStringLiteral("The model has no left or right image")
                                  : unloaded.isEmpty()
                                      ? QString()
                                      : QStringLiteral("Measuring needs both pictures: image ")
                                            + unloaded.join(QStringLiteral(" and ")) + QStringLiteral(" is not loaded"));
    // Updates quick-help page 19, the one the "?" button shows.
    ImageWindowHost().UpdateQuickHelp(19);
}

void TFrameRelOri::CleanUpFrame()
{
    // Another command takes over: measuring stops; the working copy goes unsaved.
    SetMeasuring(false);
    state_.Release();
}

void TFrameRelOri::DropProject()
{
    SetMeasuring(false);
    state_.Release();
    // The overviews hold raw image pointers, so they are cleared together with the project's data.
    leftOverview_->SetImage(nullptr);
    rightOverview_->SetImage(nullptr);
    RefreshLists();
}

void TFrameRelOri::ForgetRecord(const TFreedRecord& freed)
{
    // A freed image is also checked against the overviews, which can still show it after state_
    // has let it go.
    const bool shown = freed.Is(leftOverview_->Image) || freed.Is(rightOverview_->Image);
    if (state_.Forget(freed) || shown)
        DropProject();
}

void TFrameRelOri::LoadModelImages()
{
    TModelRecord* m = state_.Working();
    if (!m)
        return;
    // Image windows are opened only when an image window manager exists.
    if (TImageWindowManager* windows = ImageWindowManager())
        windows->ShowModelImageWindows(m);
    leftOverview_->SetImage(m->LeftImage);
    rightOverview_->SetImage(m->RightImage);
    // A newly loaded model's lists start without a current row.
    RefreshLists(false);
}

void TFrameRelOri::RefreshLists(bool keepRows)
{
    // A tick or a transfer keeps each list's row: the next arrow key went on from the first row.
    // Lists filled anew (another model, the frame prepared again) start without one.
    const auto reset = [keepRows](QListView* view, auto* model) {
        // For example, if row 5 was current and selected and the list now has 4 rows, no row is
        // set. If row 2 was current, it is set again and selected only if it was selected before.
        const QModelIndex current = keepRows ? view->currentIndex() : QModelIndex();
        const bool selected = current.isValid() && view->selectionModel()->isSelected(current);
        model->Reset();
        if (current.isValid() && current.row() < model->rowCount())
            view->selectionModel()->setCurrentIndex(model->index(current.row(), 0),
                                                    selected ? QItemSelectionModel::ClearAndSelect
                                                             : QItemSelectionModel::NoUpdate);
    };
    reset(clbLeftPoints, leftModel_);
    reset(clbRightPoints, rightModel_);
    DrawOverviews();
}

void TFrameRelOri::DrawOverviews()
{
    leftOverview_->update();
    rightOverview_->update();
}

int TFrameRelOri::CollectPointPairs()
{
    // The pairs are counted by state_ with the image corrections. ShowResults then updates
    // captions, values and which controls are enabled.
    const int count = state_.CollectPointPairs(LayoutSettings.ImageCorrections);
    ShowResults();
    DrawOverviews();
    return count;
}

void TFrameRelOri::ShowResults()
{
    const TModelRecord* m = state_.Working();
    Label3->setText(m ? m->ModelName : QString());
    Label9->setText(m && m->LeftImage ? QString::number(m->LeftImage->ImageNumber) : QString());
    Label11->setText(m && m->RightImage ? QString::number(m->RightImage->ImageNumber) : QString());
    const uint8_t method = m ? m->Method : 0;
    // Methods 1, 3 and 4 show three angles for each image. All others, including method 0 without
    // a model, show base components bx, by and bz for the first image.
    const bool angles = method == 1 || method == 3 || method == 4;
    const QStringList captions = angles ? QStringList{"o1=", "p1=", "k1=", "o2=", "p2=", "k2="}
                                        : QStringList{"bx=", "by=", "bz=", "o2=", "p2=", "k2="};
    for (int i = 0; i < 6; ++i)
        ResultCaptions[i]->setText(captions[i]);
    auto angle = [](double value) {
        // Angles appear in the chosen angle units with six decimals.
        return FormatValueUnit(value, AngleFamily, LayoutSettings.AngleUnits, 0, 6, true);
    };
    if (m) {
        if (angles) {
            ResultValues[0]->setText(angle(m->iv_omega1));
            ResultValues[1]->setText(angle(m->iv_phi1));
            ResultValues[2]->setText(angle(m->iv_kappa1));
        } else {
            ResultValues[0]->setText(QString::number(m->iv_bx, 'f', 6));
            ResultValues[1]->setText(QString::number(m->iv_by, 'f', 6));
            ResultValues[2]->setText(QString::number(m->iv_bz, 'f', 6));
        }
        ResultValues[3]->setText(angle(m->iv_omega2));
        ResultValues[4]->setText(angle(m->iv_phi2));
        ResultValues[5]->setText(angle(m->iv_kappa2));
    } else {
        for (QLabel* value : ResultValues)
            value->clear();
    }
    // A method with no entry in RelOriMethodNames leaves the label empty.
    Label2->setText(method < RelOriMethodNames.size() ? RelOriMethodNames[method] : QString());
    // Each control is enabled only when state_ gives no reason against it. Otherwise the reason is
    // shown with it.
    EnableOrSayWhy(ButtonCalc, state_.CalculateMissing());
    EnableOrSayWhy(BitBtn4, state_.SaveMissing());
    EnableOrSayWhy(GroupBox3, state_.MethodClosedReason());
    EnableOrSayWhy(GroupBox4, state_.MethodClosedReason());
    // Resets a blinking text; while the timer runs, the next tick sets it again.
    ButtonMeasure->setText(QStringLiteral("Measure"));
}

void TFrameRelOri::StoreModelPoint(TMeasureClick& click)
{
    // Takes the image the click names, or else the active image window's image.
    TImageRecord* image = click.Image ? click.Image : (ActiveImageWindow ? ActiveImageWindow->Image() : nullptr);
    if (!image || !state_.Working())
        return;
    // Tells the click which number the point was stored under.
    click.Number = state_.CurrentNumber;
    // A negative result means nothing was stored, so nothing is refreshed.
    if (state_.StoreModelPoint(image, click.ImagePoint) < 0)
        return;
    if (state_.NoFreeNumber)
        ShowNoFreeNumber();
    // Storing can change state_.CurrentNumber, and the box is set to show it.
    EditPoint->setValue(state_.CurrentNumber);
    RefreshLists();
    CollectPointPairs();
    // Redraws only the measured image's window, if it is open.
    if (TChildForm1* window = ImageWindowOf(image))
        window->RedrawImageWindow(false);
    MarkModified();
}

void TFrameRelOri::ButtonCalcClick()
{
    if (!state_.Working())
        return;
    CollectPointPairs();
    // The pairs are counted again just before this check, so the minimum is tested against the
    // current ticks.
    if (state_.PairCount < state_.MinimumPoints()) {
        ShowMessageBox(QStringLiteral("Not enough points"), MessageKind::Error, ButtonSet({MessageButton::OK}));
        return;
    }
    // The log's print level comes from the relative adjustment's settings.
    const int status =
        state_.Calculate(LayoutSettings.ImageCorrections, FunctionSettings.AdjustmentPar[RelativeAdjustment].PrintLevel);
    // The mean y-parallax is shown even when the calculation fails.
    Label18->setText(FloatToText(0, 4, state_.Working()->MeanYparallax));
    if (status != 0)
        ShowMessageBox(QStringLiteral("Calculation error: ") + QString::number(status), MessageKind::Error,
                       ButtonSet({MessageButton::OK}));
    // Shown after a failure too: with the flag kept from a good run, Save stored what the failed run left, unseen.
    ShowResults();
    DrawOverviews();
}

// The button down and the results refreshed by the timer while measuring.
void TFrameRelOri::ShowMeasureButton(bool down)
{
    ButtonMeasure->setChecked(down);
    if (down)
        Timer1->start();
    else
        Timer1->stop();
    // This resets the button's text to "Measure", so the blinking always starts from there.
    ShowResults();
}

void TFrameRelOri::SetMeasuring(bool on)
{
    const TModelRecord* m = state_.Working();
    bool down = false;
    if (m) {
        // The button goes down only if turning on and at least one of the two image windows is
        // open.
        for (TImageRecord* image : {m->RightImage, m->LeftImage}) {
            TChildForm1* window = ImageWindowOf(image);
            if (!window)
                continue;
            const TMeasureMode mode = on ? TMeasureMode::RelativeOrientation : TMeasureMode::Nothing;
            window->SetMeasuringMode(mode);
            window->SetModeCursor(mode);
            down = on;
        }
        // When measuring starts, the left image's window comes to the front.
        if (on && m->LeftImage)
            Host().ShowImageWindow(m->LeftImage);
    }
    ShowMeasureButton(down);
}

void TFrameRelOri::ButtonMeasureClick()
{
    const TModelRecord* m = state_.Working();
    TChildForm1* left = m ? ImageWindowOf(m->LeftImage) : nullptr;
    TChildForm1* right = m ? ImageWindowOf(m->RightImage) : nullptr;
    if (!left && !right) {
        // With no window open the click changes nothing, and the button goes back to whether
        // measuring was already running.
        ButtonMeasure->setChecked(Timer1->isActive());  // nothing changes
        return;
    }
    // Each open window switches its own mode: from measuring back to normal, from any other to
    // measuring. The button follows the window switched last.
    TChildForm1* last = nullptr;
    for (TChildForm1* window : {left, right}) {
        if (!window)
            continue;
        // Each window flips on its own. Two windows in different modes both flip and stay
        // different.
        const TMeasureMode mode = window->Mode() == TMeasureMode::RelativeOrientation ? TMeasureMode::Nothing
                                                                                       : TMeasureMode::RelativeOrientation;
        window->SetMeasuringMode(mode);
        window->SetModeCursor(mode);
        last = window;
    }
    if (left)
        Host().ShowImageWindow(m->LeftImage);
    // last is never null here, because at least one window exists.
    const bool down = last->Mode() == TMeasureMode::RelativeOrientation;
    ShowMeasureButton(down);
}

void TFrameRelOri::CloseClick(bool aborting)
{
    // Asks only when there are values to save.
    if (state_.ValuesToSave) {
        // After Abort the user asked to drop the values: there Yes would replace the model's stored
        // orientation unasked.
        const int answer = ShowMessageBoxHelp(QStringLiteral("Save relative orientation?"), MessageKind::Confirmation,
                                              ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Abort}),
                                              ReturnAnswer(aborting ? QuestionYes::ReplacesOtherData
                                                                    : QuestionYes::KeepsRequestedWork),
                                              kRelOriHelpKeyword);
        // Abort cancels the closing, and the frame stays as it is.
        if (answer == mrAbort)
            return;
        if (answer == mrYes) {
            state_.Save();
            MarkModified();
        }
        ShowWhetherKept(Host(), answer == mrYes, QStringLiteral("Relative orientation not saved"));
    }
    // SetMeasuring finds the image windows through the working model, so it runs before Release.
    SetMeasuring(false);
    state_.Release();
    RefreshLists();
    Host().ShowFrame(this, false);
    if (TImageWindowManager* windows = ImageWindowManager())
        windows->ResetImageWindows(-1);
    Host().UpdateProjectTree();
    Host().RefreshViews();
    Host().EndMenuCommand();
}

void TFrameRelOri::MethodClick()
{
    // The method is changed in state_; ShowResults then shows the new captions and whether the
    // controls may be used.
    state_.CycleMethod();
    ShowResults();
}

void TFrameRelOri::TransferClick(int from)
{
    // Side 0 transfers the left list's ticks to the right list, and side 1 the other way.
    if (from == 0)
        TransferTicks(state_.Left, state_.Right);
    else
        TransferTicks(state_.Right, state_.Left);
    RefreshLists();
    CollectPointPairs();
}

void TFrameRelOri::SelectAllAndTransferClick()
{
    state_.SelectAndTransferAll();
    RefreshLists();
    CollectPointPairs();
}

void TFrameRelOri::ListTicked(int side)
{
    // With Auto on, a tick is transferred from its side at once, which also counts the pairs
    // again; with Auto off, only the pairs are counted again.
    if (SpeedButton7->isChecked()) {
        TransferClick(side);
        return;
    }
    CollectPointPairs();
}

void TFrameRelOri::ListClicked(int side, int row)
{
    const TModelRecord* m = state_.Working();
    const TCheckList& list = side == 0 ? state_.Left : state_.Right;
    // Rows outside the list, or a click without a working model, are ignored.
    if (!m || row < 0 || size_t(row) >= list.size())
        return;
    const int number = list[size_t(row)].Number;
    // The box's change also sets state_.CurrentNumber through its signal.
    EditPoint->setValue(number);
    // Each open image window is centred on the point with this number, if its image has that
    // point.
    auto centre = [number](const TImageRecord* image) {
        TChildForm1* window = ImageWindowOf(image);
        if (window && image->ImagePoints)
            if (const int index = IndexOfPointXY(*image->ImagePoints, number); index >= 0)
                window->CenterOnImagePoint(index);
    };
    centre(m->LeftImage);
    centre(m->RightImage);
}

void TFrameRelOri::PopupTickAll(int mode)
{
    SetAllTicked(popupSide_ == 0 ? state_.Left : state_.Right, mode);
    RefreshLists();
    CollectPointPairs();
}

void TFrameRelOri::SelectPointsClick()
{
    QListView* view = popupSide_ == 0 ? clbLeftPoints : clbRightPoints;
    TCheckList& list = popupSide_ == 0 ? state_.Left : state_.Right;
    // Below the list, centred on its left edge, as every number selection places it.
    const int result = RunNumberDialogAt(view);
    const TDecodeNumbersForm& form = DecodeNumbersForm();
    if (result == mrOK) {
        QStringList texts;
        texts.reserve(qsizetype(list.size()));
        for (const TCheckItem& item : list)
            texts << QString::number(item.Number);
        // One mark per row, matched against the numbers as text. Rows past the marks' end keep
        // their ticks.
        const std::vector<bool> marks = NumberSelectionMarks(form.NumberText, form.Numbers, texts);
        for (size_t i = 0; i < list.size() && i < marks.size(); ++i)
            list[i].Ticked = marks[i];
    }
    // Refreshed on cancel too; the ticks then stay unchanged.
    RefreshLists();
    // The automatic transfer happens only after OK, from the side the pop-up opened on.
    if (result == mrOK && SpeedButton7->isChecked())
        TransferClick(popupSide_);
}

void TFrameRelOri::DeleteClick(int side)
{
    const QListView* view = side == 0 ? clbLeftPoints : clbRightPoints;
    const QModelIndex current = view->currentIndex();
    // Needs a current row in the list, and state_ must really delete the point there.
    if (!current.isValid() || !state_.DeletePoint(side, current.row()))
        return;
    RefreshLists();
    CollectPointPairs();
    // Both images' windows are redrawn so the deleted point disappears from them.
    if (const TModelRecord* m = state_.Working())
        for (const TImageRecord* image : {m->LeftImage, m->RightImage})
            if (TChildForm1* window = ImageWindowOf(image))
                window->RedrawImageWindow(false);
    MarkModified();
}

void TFrameRelOri::ModelDialogClick()
{
    // The dialog's single instance; a freed one is never used (the pointer forgets it).
    TModelPropertiesForm* form = ModelPropertiesInstance();
    if (!form)
        form = new TModelPropertiesForm(window());
    // The model is loaded again only when the dialog was accepted and a working model exists.
    if (RunModal(*form) == QDialog::Accepted && state_.Working()) {
        state_.Reload(CurrentModel);
        LoadModelImages();
        CollectPointPairs();
    }
}

void TFrameRelOri::ChooseModelClick()
{
    QStringList names;
    // Names are listed in ProjectModels' order, so a row's place is also the model's index.
    for (int i = 0; i < ProjectModels.Count(); ++i)
        names << ProjectModels.Key(i);
    TListSelectForm& chooser = ListSelectForm();
    chooser.setWindowTitle(QStringLiteral("Stereo models"));
    chooser.SetMultiSelect(false);
    // The chooser gets a pointer to the local list, which is cleared after the run so it keeps no
    // pointer to it.
    chooser.SourceItems = &names;
    // Preselects the current model, or no row when there is none.
    chooser.SelectedIndex = CurrentModel ? ProjectModels.IndexOfObject(CurrentModel) : -1;
    const int result = RunModal(chooser);
    chooser.SourceItems = nullptr;
    // By the row's place in the list, sorted or not: by its name the first of two models of one name came.
    TModelRecord* model = result == QDialog::Accepted && ProjectModels.IsValidIndex(chooser.SelectedSource)
                              ? ProjectModels.Object(chooser.SelectedSource)
                              : nullptr;
    if (!model)
        return;
    // The chosen model replaces the current one, and PrepareFrame makes a new working copy from
    // it.
    CurrentModel = model;
    PrepareFrame();
}

bool TFrameRelOri::eventFilter(QObject* watched, QEvent* event)
{
    // The release is still passed on, so other handling of the label goes on as usual.
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease)
        ChooseModelClick();
    return TFrame::eventFilter(watched, event);
}

void TFrameRelOri::MarkModified()
{
    // Without an open project there is nothing to mark.
    if (CurrentProject)
        CurrentProject->Modified = true;
}
