// The wheel over a closed combo box in a scrolled frame scrolls the frame and leaves the value: the
// single image orientation frame on the demo at 1366 x 768, the wheel turned over its image choice
// while the frame does not fit its dock. Only a combo box that has the focus takes the wheel.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <vector>

#include "AppTestSupport.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ProgramWindows.h"
#include "TMainForm.h"

namespace {

// The scroll areas around the widget that can scroll down, nearest first.
std::vector<QScrollBar*> wheelRoadBars(QWidget* widget)
{
    std::vector<QScrollBar*> bars;
    for (QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && area->verticalScrollBar()->maximum() > 0)
            bars.push_back(area->verticalScrollBar());
    return bars;
}

// One notch of the wheel towards the user (down) over the middle of the widget.
void wheelRoadTurn(QWidget* widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

}  // namespace

TEST(ScrollWheelRoad, TheWheelOverAClosedComboInAScrolledFrameScrollsTheFrame)
{
    DemoRoad road([] { RegisterProgramWindows(); }, 1, QSize(1366, 768));
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    CurrentImage = GetImageRecord(ProjectImages, 1);
    CurrentObject = road.control;
    form.UpdateMenuState();
    QAction* resection = form.Command(QStringLiteral("Rueckwaertsschnitt1"));
    ASSERT_TRUE(resection && resection->isEnabled());
    resection->trigger();
    TFrame* frame = form.Frame(QStringLiteral("FrameResect"));
    ASSERT_TRUE(frame && frame->isVisible());
    QComboBox* image = nullptr;
    for (QComboBox* combo : frame->findChildren<QComboBox*>())
        if (combo->count() == ProjectImages.Count())
            image = combo;
    ASSERT_TRUE(image);
    // The frame taller than its place: its middle (or its holder) scrolls.
    form.resizeDocks({form.DockOf(frame)}, {300}, Qt::Vertical);
    QCoreApplication::processEvents();
    std::vector<QScrollBar*> bars = wheelRoadBars(image);
    ASSERT_FALSE(bars.empty()) << "nothing scrolls around the image choice";
    for (QScrollBar* bar : bars)
        bar->setValue(0);
    const int chosen = image->currentIndex();
    ASSERT_LT(chosen + 1, image->count());
    ASSERT_FALSE(image->hasFocus());

    wheelRoadTurn(image);
    EXPECT_EQ(image->currentIndex(), chosen) << "the wheel changed the image being resected";
    EXPECT_EQ(CurrentImage, GetImageRecord(ProjectImages, 1));
    EXPECT_GT(bars.front()->value(), 0) << "the frame did not scroll";
    EXPECT_FALSE(image->hasFocus()) << "the wheel gave the combo box the focus";
    EXPECT_EQ(image->focusPolicy(), Qt::StrongFocus);

    // Clicked into (it has the focus), it takes the wheel as a combo box does.
    QApplication::setActiveWindow(&form);
    image->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->hasFocus(); }, 2000));
    const int scrolled = bars.front()->value();
    wheelRoadTurn(image);
    EXPECT_EQ(image->currentIndex(), chosen + 1);
    EXPECT_EQ(bars.front()->value(), scrolled);

    if (CurrentProject)
        CurrentProject->Modified = false;
}

namespace {

// What a value control shows, to tell whether a wheel changed it.
QString wheelRoadValue(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return QString::number(combo->currentIndex()) + QLatin1Char(':') + combo->currentText();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
        return spin->text();
    if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        return QString::number(slider->value());
    return {};
}

// Every combo box, spin box and slider of the dialog that has no focus keeps its value under the
// wheel (one notch down, one up); returns what was turned over, by its value before.
QStringList wheelEveryUnfocusedControl(QDialog& dialog, QStringList& changed)
{
    QStringList turned;
    const QList<QWidget*> widgets = dialog.findChildren<QWidget*>();
    for (QWidget* control : widgets) {
        const bool valueControl = qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                                  (qobject_cast<QAbstractSlider*>(control) && !qobject_cast<QScrollBar*>(control));
        if (!valueControl || !control->isEnabled() || control->hasFocus())
            continue;
        const QString before = wheelRoadValue(control);
        for (const int notch : {-120, 120}) {
            const QPointF at = QRectF(control->rect()).center();
            QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(control, &wheel);
            if (wheelRoadValue(control) != before)
                changed << before + QStringLiteral(" -> ") + wheelRoadValue(control);
        }
        turned << before;
    }
    return turned;
}

}  // namespace

// In dialogs the wheel over a closed combo box, spin box or slider changes nothing unless the control
// has the focus: one notch over "Camera type" made the digital camera a film camera with fiducials,
// which OK (the default button) then stored; the anaglyph dialog's image choices, colour mode and
// parallaxes moved the same way.
TEST(ScrollWheelRoad, TheWheelOverAnUnfocusedControlOfADialogLeavesItsValue)
{
    DemoRoad road([] { RegisterProgramWindows(); }, 2, QSize(1366, 768));
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    CurrentImage = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(CurrentImage && CurrentImage->Camera);
    CurrentCamera = CurrentImage->Camera;
    form.UpdateMenuState();

    struct Dialog {
        const char* Item;
        const char* MustTurn;  // a value the dialog shows that the wheel must have been turned over
    } const dialogs[] = {
        {"KamerasParameter1", "Digital camera"},
        {"Anaglyphenbild1", "Red Cyan"},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.Item);
        QAction* item = form.Command(QLatin1String(d.Item));
        ASSERT_TRUE(item && item->isEnabled());
        QStringList turned;
        QStringList changed;
        bool ran = false;
        road.dialogs.Then([&](QDialog& dialog) {
            ran = true;
            turned = wheelEveryUnfocusedControl(dialog, changed);
            dialog.done(QDialog::Rejected);
        });
        item->trigger();
        ASSERT_TRUE(ran);
        EXPECT_TRUE(changed.isEmpty()) << changed.join(QStringLiteral(" | ")).toStdString();
        EXPECT_GE(turned.size(), 3);
        EXPECT_TRUE(turned.join(QLatin1Char('|')).contains(QLatin1String(d.MustTurn)))
            << turned.join(QStringLiteral(" | ")).toStdString();
    }
    if (CurrentProject)
        CurrentProject->Modified = false;
}
