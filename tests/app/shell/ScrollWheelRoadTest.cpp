// The wheel over a combo box in a scrolled frame scrolls the frame and leaves the value, with or without
// the focus; in dialogs it leaves the value of a control without the focus.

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

#include <functional>
#include <vector>

#include "AlgorithmParameters.h"
#include "AppTestSupport.h"
#include "FrameImageMeas.h"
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

// Frames that do not fit their dock at 1366 x 768: the single image orientation frame with its image
// choice (its dock made low), and the image measurement frame beside the point table with its method.
// The wheel turned over the closed combo box scrolls the frame and leaves the value; so it does after
// a choice, when the combo box keeps the focus and the frame scrolls it under the pointer ("Ellipse
// operator" became "Edge point" unnoticed).
TEST(ScrollWheelRoad, TheWheelOverAComboInAScrolledFrameScrollsTheFrameFocusedOrNot)
{
    DemoRoad road([] { RegisterProgramWindows(); }, 1, QSize(1366, 768));
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    struct Case {
        const char* name;
        const char* command;
        const char* frame;
        std::function<QComboBox*(TFrame&)> combo;
        bool pointTable;  // the point table opened beside it
        int dockHeight;   // made this low; 0 as it opens
    } const cases[] = {
        {"image choice of the resection", "Rueckwaertsschnitt1", "FrameResect",
         [](TFrame& frame) -> QComboBox* {
             for (QComboBox* combo : frame.findChildren<QComboBox*>())
                 if (combo->count() == ProjectImages.Count())
                     return combo;
             return nullptr;
         },
         false, 300},
        {"method of the image measurement", "MessenBildkoordinaten1", "FrameImageMeas",
         [](TFrame& frame) -> QComboBox* {
             auto* inner = frame.findChild<TFrameImageMeas*>();
             return inner ? inner->cbMethods : nullptr;
         },
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentImage = GetImageRecord(ProjectImages, 1);
        CurrentObject = road.control;
        form.UpdateMenuState();
        QAction* command = form.Command(QLatin1String(c.command));
        ASSERT_TRUE(command && command->isEnabled());
        command->trigger();
        TFrame* frame = form.Frame(QLatin1String(c.frame));
        ASSERT_TRUE(frame && frame->isVisible());
        if (c.pointTable) {
            QAction* table = form.Command(QStringLiteral("FramePunktkoordinaten1"));
            ASSERT_TRUE(table);
            if (!form.Frame(QStringLiteral("FramePoints"))->isVisible())
                table->trigger();
            ASSERT_TRUE(form.Frame(QStringLiteral("FramePoints"))->isVisible());
        }
        QComboBox* combo = c.combo(*frame);
        ASSERT_TRUE(combo);
        if (c.dockHeight > 0)
            form.resizeDocks({form.DockOf(frame)}, {c.dockHeight}, Qt::Vertical);
        QCoreApplication::processEvents();
        std::vector<QScrollBar*> bars = wheelRoadBars(combo);
        ASSERT_FALSE(bars.empty()) << "nothing scrolls around the combo box";
        for (QScrollBar* bar : bars)
            bar->setValue(0);
        const int chosen = combo->currentIndex();
        ASSERT_LT(chosen + 1, combo->count());
        ASSERT_FALSE(combo->hasFocus());
        const TImageRecord* current = CurrentImage;
        const int algorithm = AlgorithmSettings.Algorithm;

        wheelRoadTurn(combo);
        EXPECT_EQ(combo->currentIndex(), chosen) << "the wheel changed the value";
        EXPECT_EQ(CurrentImage, current);
        EXPECT_EQ(AlgorithmSettings.Algorithm, algorithm);
        EXPECT_GT(bars.front()->value(), 0) << "the frame did not scroll";
        EXPECT_FALSE(combo->hasFocus()) << "the wheel gave the combo box the focus";
        EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);

        // Clicked into for a choice, it keeps the focus; the frame scrolled back brings it under the
        // pointer again, and the wheel goes on scrolling the frame.
        QApplication::setActiveWindow(&form);
        combo->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return combo->hasFocus(); }, 2000));
        for (QScrollBar* bar : bars)
            bar->setValue(0);
        wheelRoadTurn(combo);
        EXPECT_EQ(combo->currentIndex(), chosen) << "the wheel changed the focused combo box";
        EXPECT_EQ(CurrentImage, current);
        EXPECT_EQ(AlgorithmSettings.Algorithm, algorithm);
        EXPECT_GT(bars.front()->value(), 0) << "the frame did not scroll";
        combo->clearFocus();
    }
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
