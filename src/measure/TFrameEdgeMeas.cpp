/*
 * Panel for measuring contours on the current image. It lists the image's contours followed by a
 * "[New contour]" row and offers a choice of start method. It also switches the image window into
 * contour-measuring mode so clicks place nodes, and runs an automatic contour follow whose search
 * steps are drawn as an overlay. FrameImage is the image worked on, MeasureWindow its window and
 * SelectedContour the contour that receives nodes; PrepareFrame sets them from CurrentImage, while
 * CleanUp, DropProject and ForgetRecord release them. Clicks in MeasureImageContour mode reach
 * TakeMeasuredNode through the registered measure receiver, and the shown changes to contours or
 * the method mark the project modified.
 */
#include "TFrameEdgeMeas.h"

#include "AlgorithmParameters.h"
#include "ChildForm.h"
#include "Contour.h"
#include "ContourMeasRules.h"
#include "FrameParts.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "KeyChoiceList.h"
#include "MeasureFrameParts.h"
#include "NameTables.h"
#include "ObjectPointCompute.h"
#include "ProgramState.h"
#include "TmcmImage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TFrameEdgeMeas::TFrameEdgeMeas(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    title->addWidget(Panel2 = new QLabel(QStringLiteral("Contour measurement")), 1);
    title->addWidget(spOptions = new QToolButton);
    spOptions->setText(QStringLiteral("..."));
    spOptions->setToolTip(QStringLiteral("Programm options"));
    title->addWidget(spFrameHelp = new QToolButton);
    spFrameHelp->setText(QStringLiteral("?"));
    spFrameHelp->setToolTip(QStringLiteral("Help"));
    title->addWidget(Panel4 = NewFrameCloseButton());
    title->addWidget(spCloseFrame = NewFrameCloseCross());
    layout->addLayout(title);
    layout->addWidget(GroupBox1 = new QGroupBox(QStringLiteral("Image")));
    GroupBox1->setMinimumHeight(120);
    // The overview label has no layout; ShowOverview sets its geometry by hand inside the group
    // box.
    OverviewImageCtrl = new QLabel(GroupBox1);
    OverviewImageCtrl->setObjectName(QStringLiteral("OverviewImageCtrl"));

    GroupBox2 = new QGroupBox(QStringLiteral("Method"));
    auto* mg = new QHBoxLayout(GroupBox2);
    mg->addWidget(new QLabel(QStringLiteral("Method:")));
    mg->addWidget(cbMethods = new QComboBox, 1);
    layout->addWidget(GroupBox2);

    GroupBox3 = new QGroupBox(QStringLiteral("Contours"));
    auto* cg = new QVBoxLayout(GroupBox3);
    // A row reached with the keys is taken as a click on it, the "[New contour]" row included.
    cg->addWidget(ListBox1 = NewKeyChoiceList([this](int row) { ListClick(row); }));
    PopupMenu2 = new QMenu(this);
    Neu1 = PopupMenu2->addAction(QStringLiteral("&New"), this, &TFrameEdgeMeas::NewClick);
    Loeschen1 = PopupMenu2->addAction(QStringLiteral("&Delete"), this, &TFrameEdgeMeas::DeleteClick);
    Eigenschaften1 = PopupMenu2->addAction(QStringLiteral("&Properties"), this, &TFrameEdgeMeas::PropertiesClick);
    auto* measure = new QHBoxLayout;
    measure->addWidget(PolygonButton = new QPushButton(QStringLiteral("Points")));
    PolygonButton->setCheckable(true);
    measure->addWidget(ButtonMeasure = new QPushButton(QStringLiteral("Measure")));
    ButtonMeasure->setToolTip(QStringLiteral("Activate/deactivate measurement"));
    cg->addLayout(measure);
    cg->addWidget(Label19 = new QLabel);
    Label19->setStyleSheet(QStringLiteral("color: red"));
    Label19->hide();
    layout->addWidget(GroupBox3);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1 = new QPushButton(QStringLiteral("Close")));
    layout->addLayout(bottom);
    layout->addStretch(1);

    Timer2 = new QTimer(this);
    // While point mode is on, the button text swaps between "Points" and "Active" every 500 ms;
    // PolygonButtonClick and CleanUp stop it and set "Points" back.
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, [this] {
        PolygonButton->setText(PolygonButton->text() == QLatin1String("Points") ? QStringLiteral("Active")
                                                                                : QStringLiteral("Points"));
    });
    connect(spFrameHelp, &QToolButton::clicked, this, &TFrameEdgeMeas::HelpClick);
    connect(spOptions, &QToolButton::clicked, this, &TFrameEdgeMeas::OptionsClick);
    // All three close controls act alike: hide the overview, leave measuring mode, then notify
    // through Closed.
    for (QAbstractButton* close : std::initializer_list<QAbstractButton*>{spCloseFrame, Panel4, BitBtn1})
        connect(close, &QAbstractButton::clicked, this, [this] {
            ShowOverview(nullptr);
            CleanUp();
            if (Closed)
                Closed();
        });
    connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ListClick(ListBox1->row(item)); });
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListBox1, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(ListBox1->viewport()->mapToGlobal(at)); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { PropertiesClick(); });
    connect(cbMethods, &QComboBox::activated, this, &TFrameEdgeMeas::MethodSelect);
    connect(PolygonButton, &QPushButton::clicked, this, &TFrameEdgeMeas::PolygonButtonClick);
    connect(ButtonMeasure, &QPushButton::clicked, this, &TFrameEdgeMeas::ButtonMeasureClick);

    // Registered for the frame's lifetime; the destructor registers an empty receiver so that no
    // click reaches a destroyed frame.
    RegisterMeasureReceiver(TMeasureMode::MeasureImageContour, [this](TMeasureClick& click) {
        // The last measured point takes the node's number, not the next one's.
        click.Number = Node.PointNumber;
        TakeMeasuredNode(click.Position);
    });
}

TFrameEdgeMeas::~TFrameEdgeMeas()
{
    RegisterMeasureReceiver(TMeasureMode::MeasureImageContour, {});
    // Removes the overlay lambda, which captures this, from the window before the frame goes away.
    ClearSearchMarks();
}

void TFrameEdgeMeas::ClearSearchMarks()
{
    // The overlay reads SearchMarks, so it is detached from the window that holds it, and that
    // window is repainted to erase the drawn marks.
    SearchMarks.clear();
    if (markedWindow_) {
        markedWindow_->ExtraOverlay = nullptr;
        markedWindow_->Repaint();
    }
    markedWindow_ = nullptr;
}

void TFrameEdgeMeas::InitFrame()
{
    // The position of a name in the list is the method number handed to TakeContourNode and
    // FollowFrameContour and stored in ContourByte.
    cbMethods->clear();
    for (const QString& name : ContourStartNames)
        cbMethods->addItem(name);
    GroupBox1->setTitle(QStringLiteral("Image"));
}

void TFrameEdgeMeas::PrepareFrame()
{
    // Node numbering restarts at 1 on each preparation.
    Node = ImagePointRecord{};
    Node.PointNumber = 1;
    if (CurrentImage) {
        GroupBox1->setTitle(QStringLiteral("Image: ") + QString::number(CurrentImage->ImageNumber));
        // The contour list is created on demand, so the list view and AddFrameContour always have
        // a container.
        if (!CurrentImage->Contours)
            CurrentImage->Contours = std::make_unique<TKeyedList<TContour>>();
    }
    ClearSearchMarks();
    MeasureWindow = nullptr;
    ShowOverview(nullptr);
    // Without a picture the frame keeps the image prepared before.
    if (CurrentImage && CurrentImage->Picture && !CurrentImage->Picture->IsEmpty()) {
        ShowOverview(CurrentImage);
        FrameImage = CurrentImage;
        MeasureWindow = ImageWindowOf(CurrentImage);
    }
    if (MeasureWindow)
        MeasureWindow->SizeImageWindow(true, 0, 0, MeasureWindow->Scale());
    SelectedContour = nullptr;
    // A stored ContourByte beyond the method list, e.g. 7 with five methods, falls back to the
    // first method.
    cbMethods->setCurrentIndex(AlgorithmSettings.ContourByte < cbMethods->count() ? AlgorithmSettings.ContourByte : 0);
    Timer2->stop();
    ShowContourList();
    ImageWindowHost().UpdateQuickHelp(ModeIndex(TMeasureMode::MeasureImageContour));
}

void TFrameEdgeMeas::ShowOverview(const TImageRecord* image)
{
    const TmcmImage* picture = image ? image->Picture.get() : nullptr;
    if (!picture || picture->IsEmpty()) {
        OverviewImageCtrl->clear();
        OverviewImageCtrl->hide();
        return;
    }
    // Leaves 4 pixels of width and 16 of height for the group box frame and title, matching the
    // (2,16) origin below. Example: a 4000x3000 picture in a 304x136 box gives an area of 300x120,
    // and the fitted size is 160x120 (scale 0.04). max(1,...) keeps a valid size when the box has
    // collapsed.
    const QSize area(std::max(1, GroupBox1->width() - 4), std::max(1, GroupBox1->height() - 16));
    const QSize fitted = QSize(picture->Width(), picture->Height()).scaled(area, Qt::KeepAspectRatio);
    OverviewImageCtrl->setGeometry(2, 16, fitted.width(), fitted.height());
    OverviewImageCtrl->setPixmap(
        QPixmap::fromImage(picture->Image().scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    OverviewImageCtrl->show();
}

void TFrameEdgeMeas::HelpClick()
{
    if (ShowHelp)
        ShowHelp(4, QStringLiteral("Messen_Bildkoordinaten"));
    else
        ImageWindowHost().ShowQuickHelp(4, QStringLiteral("Messen_Bildkoordinaten"));
}

void TFrameEdgeMeas::OptionsClick()
{
    if (ShowOptions)
        ShowOptions(10);
    else
        ImageWindowHost().ShowOptions(10);
}

void TFrameEdgeMeas::ShowContourList()
{
    // Without a frame image the list is left as it is; DropProject is what empties it.
    if (!FrameImage)
        return;
    ListBox1->clear();
    int selected = -1;
    if (FrameImage->Contours)
        for (int i = 0; i < FrameImage->Contours->Count(); ++i) {
            ListBox1->addItem(FrameImage->Contours->Key(i));
            if (FrameImage->Contours->Object(i) == SelectedContour)
                selected = i;
        }
    // Mends nodes written into freed memory: a contour deleted elsewhere (the properties dialog) is
    // no longer held.
    if (selected < 0)
        SelectedContour = nullptr;
    // The last row is always "[New contour]", so contour i sits at row i and ListClick takes row
    // count-1 as the request for a new contour.
    ListBox1->addItem(QStringLiteral("[New contour]"));
    // A row of -1 leaves nothing selected when the selected contour is not in the list.
    ListBox1->setCurrentRow(selected);
    if (MeasureWindow)
        MeasureWindow->Repaint();
}

void TFrameEdgeMeas::TakeMeasuredNode(const ImagePointRecord& pixel)
{
    Label19->hide();
    // Nodes only go to a selected contour; with none the click is dropped and the node number
    // stays.
    if (!SelectedContour || !FrameImage)
        return;
    FrameImage->CurrentContour = SelectedContour;
    // TakeContourNode may advance the number; writing it back lets the next node continue the
    // numbering.
    int number = Node.PointNumber;
    TakeContourNode(*SelectedContour, cbMethods->currentIndex(), pixel, number);
    Node.PointNumber = number;
    // Mends nodes lost unasked when the project closes: they are saved with it, so placing them marks it.
    MarkProjectModifiedFlag();
    if (MeasureWindow)
        MeasureWindow->Repaint();
}

void TFrameEdgeMeas::ListClick(int row)
{
    if (!FrameImage || row < 0)
        return;
    // The last row creates a contour and selects it; the list refresh then shows it selected.
    if (row == ListBox1->count() - 1) {
        SelectedContour = AddFrameContour(*FrameImage);
        // Mends a new contour lost unasked when the project closes: making it marks the project.
        MarkProjectModifiedFlag();
        ShowContourList();
        return;
    }
    // Any other row maps straight to the contour at that index.
    SelectedContour = FrameImage->Contours ? FrameImage->Contours->Object(row) : nullptr;
    FrameImage->CurrentContour = SelectedContour;
}

void TFrameEdgeMeas::NewClick()
{
    if (!FrameImage)
        return;
    SelectedContour = AddFrameContour(*FrameImage);
    MarkProjectModifiedFlag();
    ShowContourList();
}

void TFrameEdgeMeas::DeleteClick()
{
    const int row = ListBox1->currentRow();
    // The row is checked against the contour count, so the "[New contour]" row cannot be deleted.
    if (!FrameImage || !FrameImage->Contours || row < 0 || row >= FrameImage->Contours->Count())
        return;
    // CurrentContour is cleared before the deletion, so the image does not keep pointing at the
    // removed contour.
    if (FrameImage->CurrentContour == FrameImage->Contours->Object(row))
        FrameImage->CurrentContour = nullptr;
    FrameImage->Contours->Delete(row);
    SelectedContour = nullptr;
    ShowContourList();
    MarkProjectModifiedFlag();
}

void TFrameEdgeMeas::PropertiesClick()
{
    const int row = ListBox1->currentRow();
    // Excludes the "[New contour]" row.
    if (!FrameImage || row < 0 || row >= ListBox1->count() - 1)
        return;
    if (ShowProperties)
        ShowProperties();
    // Rebuilt after the dialog because it can rename or delete contours; ShowContourList drops the
    // selection when the contour is gone.
    ShowContourList();
}

void TFrameEdgeMeas::MethodSelect(int index)
{
    // The method is kept in the project's algorithm settings, so changing it marks the project.
    AlgorithmSettings.ContourByte = std::uint8_t(index);
    MarkProjectModifiedFlag();
}

void TFrameEdgeMeas::PolygonButtonClick()
{
    // Without an open window for the current image the button just unchecks.
    TChildForm1* window = CurrentImage ? ImageWindowOf(CurrentImage) : nullptr;
    if (!window) {
        PolygonButton->setChecked(false);
        return;
    }
    MeasureWindow = window;
    const TMeasureMode next =
        window->Mode() == TMeasureMode::Nothing ? TMeasureMode::MeasureImageContour : TMeasureMode::Nothing;
    window->SetMeasuringMode(next);
    window->SetModeCursor(next);
    window->BringToFront();
    PolygonButton->setChecked(next != TMeasureMode::Nothing);
    if (PolygonButton->isChecked()) {
        Timer2->start();
        ShowContourList();
    } else {
        Timer2->stop();
        PolygonButton->setText(QStringLiteral("Points"));
    }
}

void TFrameEdgeMeas::ButtonMeasureClick()
{
    Label19->hide();
    // Point mode is left before following, so clicks do not add nodes during the run.
    if (PolygonButton->isChecked())
        PolygonButtonClick();
    if (!CurrentImage || !FrameImage || !SelectedContour || !FrameImage->Picture)
        return;
    // The contour is given the frame image's picture to search in.
    SelectedContour->Image = FrameImage->Picture.get();
    ClearSearchMarks();
    if (MeasureWindow)
        SetContourSearchObserver([this](const TContourSearchMark& mark) { SearchMarks.push_back(mark); });
    const int status =
        FollowFrameContour(*SelectedContour, cbMethods->currentIndex(), AlgorithmSettings.Edge_WindowSize);
    SetContourSearchObserver({});
    if (MeasureWindow && !SearchMarks.empty()) {
        // Step points red, cross profiles blue between two marks, new points green.
        markedWindow_ = MeasureWindow;
        // Marks are drawn in window coordinates scaled by the window's scale, each as a 4x4 square
        // around its point; e.g. pixel (10,20) at scale 2 gives a square from (18,38) to (22,42).
        MeasureWindow->ExtraOverlay = [this](QPainter& painter, double scale) {
            auto at = [scale](double x, double y) { return QPointF(x * scale, y * scale); };
            auto mark = [&painter](QPointF p, const QColor& colour) {
                painter.setPen(colour);
                painter.drawRect(QRectF(p.x() - 2, p.y() - 2, 4, 4));
            };
            painter.setBrush(Qt::NoBrush);
            for (const TContourSearchMark& m : SearchMarks) {
                if (m.What == TContourSearchMark::Profile) {
                    painter.setPen(Qt::blue);
                    painter.drawLine(at(m.X1, m.Y1), at(m.X2, m.Y2));
                    mark(at(m.X1, m.Y1), Qt::blue);
                    mark(at(m.X2, m.Y2), Qt::blue);
                } else {
                    mark(at(m.X1, m.Y1), m.What == TContourSearchMark::NewPoint ? Qt::green : Qt::red);
                }
            }
        };
    }
    // Mends followed points lost unasked when the project closes: following marks the project.
    MarkProjectModifiedFlag();
    // A non-zero status from the follow is shown in the red label as "State=" and the number.
    if (status != 0) {
        Label19->setText(QStringLiteral("State=") + QString::number(status));
        Label19->show();
    }
    if (MeasureWindow)
        MeasureWindow->Repaint();
}

void TFrameEdgeMeas::CleanUp()
{
    ClearSearchMarks();
    // The mode is reset only while the window is still in contour mode, so a mode chosen elsewhere
    // is kept.
    if (MeasureWindow && MeasureWindow->Mode() == TMeasureMode::MeasureImageContour) {
        MeasureWindow->SetMeasuringMode(TMeasureMode::Nothing);
        MeasureWindow->SetModeCursor(TMeasureMode::Nothing);
    }
    PolygonButton->setChecked(false);
    PolygonButton->setText(QStringLiteral("Points"));
    Timer2->stop();
}

void TFrameEdgeMeas::ForgetRecord(const TFreedRecord& freed)
{
    // Reacts only when the freed record is this frame's image.
    if (!freed.Is(FrameImage))
        return;
    DropProject();
    GroupBox1->setTitle(QStringLiteral("Image"));
}

void TFrameEdgeMeas::DropProject()
{
    // CleanUp runs before MeasureWindow is cleared because it needs the window to reset the mode
    // and remove the overlay.
    CleanUp();
    FrameImage = nullptr;
    MeasureWindow = nullptr;
    SelectedContour = nullptr;
    ShowOverview(nullptr);
    ListBox1->clear();
}

void TFrameEdgeMeas::hideEvent(QHideEvent* event)
{
    // Minimizing or restoring keeps the measuring state; only a real hide cleans up.
    if (IsMinimizeOrRestore(event)) {
        QWidget::hideEvent(event);
        return;
    }
    CleanUp();
    QWidget::hideEvent(event);
}
