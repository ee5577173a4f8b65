/*
 * Builds the zoom frame: a form of count, window size, brightness and contrast controls above a
 * scroll area that holds one TImageBox per box, while the per-box data lives in a TZoomBoxes
 * object. Changing the count resizes boxes_ first and then deletes or creates widgets from the
 * back, so widget i lines up with state box i. Each combo writes its image number into that state.
 * ShowPoint and slider changes go to boxes_ first, and showBox then copies each box's visible flag
 * and display picture into its TZoomPicture. Closing clears the pictures before hiding the frame
 * and asking the host to refresh.
 */
#include "TFrameZoomImages.h"
#include "FrameParts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "MainServices.h"
#include "ProgramState.h"
#include "TmcmImage.h"
#include "UiHelpers.h"

#include <algorithm>

// The picture of a box, scaled to fit; the mouse over it reports the pixel.
class TZoomPicture : public QWidget {
public:
    // Without mouse tracking, move events would only arrive while a button is held.
    explicit TZoomPicture(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }
    const TmcmImage* Picture = nullptr;
    // Takes the smaller ratio so the whole picture fits with its aspect kept; a 200x100 widget and
    // a 50x50 picture give min(4, 2) = 2. A missing or empty picture yields 1.0 and avoids
    // dividing by a zero size.
    double Scale() const
    {
        if (!Picture || Picture->IsEmpty())
            return 1.0;
        return std::min(width() / double(Picture->Width()), height() / double(Picture->Height()));
    }
    std::function<void(QString)> OnPixel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        if (!Picture || Picture->IsEmpty() || isHidden())
            return;
        const double s = Scale();
        // The picture is drawn from the top-left corner, and any spare strip keeps the window
        // colour filled above.
        p.drawImage(QRectF(0, 0, Picture->Width() * s, Picture->Height() * s), Picture->Image());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!Picture || Picture->IsEmpty() || !OnPixel)
            return;
        // The same scale used for painting is passed so the helper can map the cursor back to a
        // picture pixel. Empty text leaves the status line unchanged.
        const QString text = ZoomBoxPixelText(*Picture, event->position().x(), event->position().y(), Scale());
        if (!text.isEmpty())
            OnPixel(text);
    }
};

TImageBox::TImageBox(int index, QWidget* parent) : QGroupBox(QStringLiteral("Image"), parent), Index(index)
{
    setObjectName(QStringLiteral("ImageBox%1").arg(index));
    auto* layout = new QVBoxLayout(this);
    ComboBox = new QComboBox(this);
    ComboBox->setObjectName(QStringLiteral("ComboBox"));
    layout->addWidget(ComboBox, 0, Qt::AlignLeft | Qt::AlignTop);
    ImageCtrl = new TZoomPicture(this);
    // With a Fixed vertical policy, the height comes from sizeHint, which is derived from the
    // width.
    ImageCtrl->setMinimumSize(48, 48);  // the box fits a narrow dock without a sideways scroll bar
    ImageCtrl->hide();
    layout->addWidget(ImageCtrl, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Shape = AddGroupBoxCorner(this, 13, 0, 2, QColor(0xA6, 0xCA, 0xF0));  // sky blue
    Shape->setObjectName(QStringLiteral("Shape"));
    // Raised above the earlier layout children so they do not cover the corner shape.
    Shape->raise();
}

QSize TImageBox::sizeHint() const
{
    // Uses the scroll area's inner widget width minus 2: a width of 250 gives a height of 248,
    // unless the minimum size hint is larger.
    const QWidget* area = parentWidget();
    return QSize(QGroupBox::sizeHint().width(),
                 std::max(minimumSizeHint().height(), (area ? area->width() : width()) - 2));
}

void TImageBox::FillImages(int chosenNumber)
{
    // Blocking signals stops clear() and the refill from firing currentIndexChanged, which would
    // make comboChanged overwrite the box's stored image number.
    const QSignalBlocker block(ComboBox);
    ComboBox->clear();
    // Data 0 means "follow the current image"; comboChanged maps it to CurrentImage.
    ComboBox->addItem(QStringLiteral("Current image"), 0);
    int selected = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const int number = ProjectImages.Object(i)->ImageNumber;
        ComboBox->addItem(QString::number(number), number);
        if (number == chosenNumber)
            selected = ComboBox->count() - 1;
    }
    // A box whose image is gone keeps its number as an entry of its own.
    if (chosenNumber != 0 && selected == 0) {
        ComboBox->addItem(QString::number(chosenNumber), chosenNumber);
        selected = ComboBox->count() - 1;
    }
    ComboBox->setCurrentIndex(selected);
}

TFrameZoomImages::TFrameZoomImages(TMainServices& host, QWidget* parent) : TFrame(host, parent)
{
    setObjectName(QStringLiteral("FrameZoomImages"));
    Tag = 1;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    const TTitleRow title = AddTitleRow(*outer, QString());
    title.Panel->setText(QStringLiteral("Zoom window"));
    QToolButton* help = title.Help;
    QToolButton* close = title.Close;

    auto* form = new QFormLayout;
    mcmIntSpin1 = new QSpinBox(this);
    mcmIntSpin1->setObjectName(QStringLiteral("mcmIntSpin1"));
    // A count of 0 removes every box.
    mcmIntSpin1->setRange(0, MaxZoomBoxes);
    IntSpinWindow = new QSpinBox(this);
    IntSpinWindow->setObjectName(QStringLiteral("IntSpinWindow"));
    IntSpinWindow->setRange(1, 255);
    IntSpinWindow->setValue(15);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(-255, 255);
    TrackBar1->setPageStep(1);
    TrackBar1->setTickInterval(50);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar2 = new QSlider(Qt::Horizontal, this);
    TrackBar2->setObjectName(QStringLiteral("TrackBar2"));
    TrackBar2->setRange(-100, 100);
    TrackBar2->setPageStep(1);
    TrackBar2->setTickInterval(50);
    TrackBar2->setTickPosition(QSlider::TicksBelow);
    form->addRow(QStringLiteral("Count"), mcmIntSpin1);
    form->addRow(QStringLiteral("Window size"), IntSpinWindow);
    form->addRow(QStringLiteral("Brightness"), TrackBar1);
    form->addRow(QStringLiteral("Contrast"), TrackBar2);
    outer->addLayout(form);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(true);
    boxArea_ = new QWidget(ScrollBox1);
    boxLayout_ = new QVBoxLayout(boxArea_);
    // The stretch keeps the boxes at the top. Boxes are inserted at their own index, which sits
    // just before the stretch.
    boxLayout_->addStretch(1);
    ScrollBox1->setWidget(boxArea_);
    // Lets eventFilter see resizes of the box area.
    boxArea_->installEventFilter(this);
    outer->addWidget(ScrollBox1, 1);
    auto* panel3 = new QPushButton(QStringLiteral("Close"), this);
    panel3->setObjectName(QStringLiteral("Panel3"));
    outer->addWidget(panel3);

    connect(mcmIntSpin1, &QSpinBox::valueChanged, this, &TFrameZoomImages::mcmIntSpin1Change);
    connect(IntSpinWindow, &QSpinBox::valueChanged, this, &TFrameZoomImages::IntSpinWindowChange);
    connect(TrackBar1, &QSlider::valueChanged, this, &TFrameZoomImages::BrightnessContrastChange);
    connect(TrackBar2, &QSlider::valueChanged, this, &TFrameZoomImages::BrightnessContrastChange);
    connect(close, &QToolButton::clicked, this, &TFrameZoomImages::CloseFrame);
    connect(panel3, &QPushButton::clicked, this, &TFrameZoomImages::CloseFrame);
    connect(help, &QToolButton::clicked, this,
            [this] { Host().ShowQuickHelp(28, QStringLiteral("Fenster_Zoomfenster")); });
}

void TFrameZoomImages::InitFrame() {}

bool TFrameZoomImages::eventFilter(QObject* watched, QEvent* event)
{
    // The boxes stay as high as the scroll box is wide.
    if (watched == boxArea_ && event->type() == QEvent::Resize)
        for (TImageBox* box : widgets_)
            box->updateGeometry();
    return TFrame::eventFilter(watched, event);
}

void TFrameZoomImages::showEvent(QShowEvent* event)
{
    TFrame::showEvent(event);
    // Shows that IsMinimizeOrRestore reports skip the combo refill.
    if (IsMinimizeOrRestore(event))
        return;
    RefreshView();
}

void TFrameZoomImages::RefreshView()
{
    // Each combo is rebuilt around its stored number, and with signals blocked the state is not
    // changed.
    for (size_t i = 0; i < widgets_.size(); ++i)
        widgets_[i]->FillImages(boxes_.Box(int(i)).ImageNumber);
    // Pictures are pushed to the widgets only when ForgetMissingImages returns true.
    if (boxes_.ForgetMissingImages())
        for (int i = 0; i < boxes_.Count(); ++i)
            showBox(i);
}

void TFrameZoomImages::mcmIntSpin1Change()
{
    const int n = mcmIntSpin1->value();
    // The state is resized before any widget is made, so every new index already has a box in
    // boxes_.
    boxes_.SetCount(n, IntSpinWindow->value());
    while (static_cast<int>(widgets_.size()) > n) {
        // Deleting a widget also removes it from boxLayout_.
        delete widgets_.back();
        widgets_.pop_back();
    }
    while (static_cast<int>(widgets_.size()) < n) {
        const int index = static_cast<int>(widgets_.size());
        auto* box = new TImageBox(index, boxArea_);
        box->FillImages(0);
        box->ImageCtrl->OnPixel = [this](const QString& text) { Host().ShowStatusText(2, text); };
        // Capturing index by value is sound because widgets are only removed from the back, so
        // this box keeps index i while it exists.
        connect(box->ComboBox, &QComboBox::currentIndexChanged, this, [this, index] { comboChanged(index); });
        boxLayout_->insertWidget(index, box);
        box->show();
        widgets_.push_back(box);
    }
}

void TFrameZoomImages::comboChanged(int i)
{
    TImageBox* box = widgets_[static_cast<size_t>(i)];
    const int number = box->ComboBox->currentData().toInt();
    boxes_.Box(i).ImageNumber = number;
    // Find looks the record up by the number's text form.
    const TImageRecord* shown = number == 0 ? CurrentImage : ProjectImages.Find(QString::number(number));
    // Falls back to a plain "Image" title when no record is found, such as a missing number or no
    // current image.
    box->setTitle(shown ? QStringLiteral("Image: ") + QString::number(shown->ImageNumber) : QStringLiteral("Image"));
    if (boxes_.ForgetMissingImages())
        showBox(i);
}

void TFrameZoomImages::IntSpinWindowChange()
{
    // Only the state changes here, and nothing is redrawn until the next point or slider change.
    boxes_.SetWindowSize(IntSpinWindow->value());
}

void TFrameZoomImages::BrightnessContrastChange()
{
    // Every box is redrawn because the adjustment applies to all of them.
    boxes_.ApplyBrightnessContrast(TrackBar1->value(), TrackBar2->value());
    for (int i = 0; i < boxes_.Count(); ++i)
        showBox(i);
}

void TFrameZoomImages::showBox(int i)
{
    TImageBox* box = widgets_[static_cast<size_t>(i)];
    const TZoomBoxState& state = boxes_.Box(i);
    // Hidden boxes get a null picture, so paintEvent and mouseMoveEvent return early.
    box->ImageCtrl->Picture = state.Visible ? state.Display.get() : nullptr;
    box->ImageCtrl->setVisible(state.Visible);
    box->ImageCtrl->update();
}

void TFrameZoomImages::ShowPoint(const TImageRecord* image, double x, double y)
{
    // When boxes_ reports nothing to show, no widget is touched.
    if (!boxes_.ShowPoint(image, x, y))
        return;
    for (int i = 0; i < boxes_.Count(); ++i) {
        // Mends a "Current image" box captioned with another image than the pixels it shows.
        if (image && boxes_.Box(i).Visible && boxes_.Box(i).ShownImage == image->ImageNumber &&
            boxes_.Box(i).ImageNumber == 0)
            widgets_[size_t(i)]->setTitle(QStringLiteral("Image: ") + QString::number(image->ImageNumber));
        showBox(i);
    }
}

void TFrameZoomImages::CloseFrame()
{
    // Calling showBox after ClearPictures replaces each widget's raw Picture pointer with whatever
    // the state now holds, so no widget keeps pointing at a cleared picture.
    boxes_.ClearPictures();
    for (int i = 0; i < boxes_.Count(); ++i)
        showBox(i);
    // The frame is hidden before the host resets and refreshes its windows, tree and views.
    // EndMenuCommand runs last.
    Host().ShowFrame(this, false);
    Host().ResetImageWindows(-1);
    Host().UpdateImageTree();
    Host().RefreshViews();
    Host().EndMenuCommand();
}
