/*
 * Builds the pieces that the docked measuring frames share: small tool and close buttons, the
 * title row, the timer that makes the measure button blink, and zoom steps for the current image
 * window and the overview picture. The functions keep no state of their own. The buttons are made
 * without a parent and get one once a layout takes them. The timer belongs to the owner passed in.
 */
#include "MeasureFrameParts.h"

#include "ChildForm.h"
#include "FrameParts.h"
#include "ImageCtrl.h"
#include "ImageWindows.h"
#include "ProgramState.h"
#include "ViewRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

QToolButton* NewFrameToolButton(const QString& text, const QString& hint)
{
    // The button starts without a parent. It gets one when it is added to a layout, as
    // AddFrameTitle does.
    auto* button = new QToolButton;
    button->setText(text);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

QPushButton* NewFrameCloseButton()
{
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close"));
    MarkFrameClose(close);
    return close;
}

QToolButton* NewFrameCloseCross()
{
    QToolButton* cross = NewFrameToolButton(QStringLiteral("x"), QStringLiteral("Close"));
    MarkFrameClose(cross);
    return cross;
}

void AddFrameTitle(QVBoxLayout* layout, QLabel* caption, std::initializer_list<QWidget*> buttons)
{
    auto* title = new QHBoxLayout;
    // Stretch 1 gives the caption all the spare width, so the buttons keep their natural size at
    // the right end, in the order they were passed.
    title->addWidget(caption, 1);
    for (QWidget* button : buttons)
        title->addWidget(button);
    layout->addLayout(title);
}

QTimer* NewMeasureBlinkTimer(QWidget* owner, QAbstractButton* button)
{
    // The timer is parented to the owner and is not started here. On each 500 ms tick the text
    // "Measure" becomes "Active", and any other text becomes "Measure".
    auto* timer = new QTimer(owner);
    timer->setInterval(500);
    QObject::connect(timer, &QTimer::timeout, owner, [button] {
        button->setText(button->text() == QLatin1String("Measure") ? QStringLiteral("Active")
                                                                   : QStringLiteral("Measure"));
    });
    return timer;
}

TChildForm1* CurrentImageWindowOrReset(QAbstractButton* measureButton)
{
    TChildForm1* window = ImageWindowOf(CurrentImage);
    // Without a window the button is unchecked and its text set back to "Measure", so no checked
    // or blinking state is left behind.
    if (!window) {
        measureButton->setChecked(false);
        measureButton->setText(QStringLiteral("Measure"));
    }
    return window;
}

void ZoomCurrentImageWindow(int direction)
{
    TChildForm1* window = ImageWindowOf(CurrentImage);
    if (!window)
        return;
    window->ZoomStep(direction, -1, -1);
    // The zoom display is refreshed only when a window manager exists.
    if (TImageWindowManager* manager = ImageWindowManager())
        manager->UpdateZoomDisplay();
}

void FitOverview(TmcmImageCtrl& overview)
{
    // The origin is reset to (0,0) and scale-to-fit is switched on, which undoes any earlier pan
    // and zoom.
    overview.SetOrigin(QPoint());
    overview.SetScaleToFit(true);
}

void ZoomOverview(TmcmImageCtrl& overview, int direction)
{
    // The step starts from the scale in use, read while fit may still be on. Fit is then switched
    // off so that the explicit scale set next stays in place.
    const double scale = overview.Scale();
    overview.SetScaleToFit(false);
    overview.SetScale(OverviewZoomStep(scale, direction));
}
