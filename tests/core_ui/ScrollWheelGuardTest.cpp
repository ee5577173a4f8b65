// The wheel over a combo box, spin box or slider in a form that scrolls: the form scrolls and the
// value stays, also when the control kept the focus from its last choice and the scrolling brought it
// under the pointer; outside a form that scrolls, a focused control takes the wheel.

#include "ScrollWheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A frame in a scroll area: three value controls at its top and room below them.
class WheelForm {
public:
    explicit WheelForm(int areaHeight)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(area = new QScrollArea);
        area->setWidgetResizable(true);
        area->setFixedHeight(areaHeight);
        auto* frame = new QWidget;
        auto* rows = new QVBoxLayout(frame);
        rows->addWidget(combo = new QComboBox);
        combo->addItems({QStringLiteral("Manually"), QStringLiteral("Centroid"), QStringLiteral("Ellipse operator"),
                         QStringLiteral("Edge point")});
        combo->setCurrentIndex(2);
        rows->addWidget(spin = new QSpinBox);
        spin->setRange(0, 100);
        spin->setValue(50);
        rows->addWidget(slider = new QSlider(Qt::Horizontal));
        slider->setRange(0, 100);
        slider->setValue(50);
        rows->addSpacing(400);
        area->setWidget(frame);
        window.resize(300, areaHeight + 40);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    QScrollArea* area = nullptr;
    QComboBox* combo = nullptr;
    QSpinBox* spin = nullptr;
    QSlider* slider = nullptr;
};

QString valueOf(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return spin->text();
    return QString::number(static_cast<QSlider*>(control)->value());
}

// One notch of the wheel towards the user (down) over the middle of the control.
void turnDown(QWidget* control)
{
    const QPointF at = QRectF(control->rect()).center();
    QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &wheel);
}

TEST(ScrollWheelGuard, AFormThatScrollsKeepsTheWheelFromItsControlsFocusedOrNot)
{
    InstallScrollWheelGuard();
    struct Case {
        const char* name;
        std::function<QWidget*(WheelForm&)> control;
        bool focused;
        bool scrolls;  // the form is taller than its area
    } const cases[] = {
        {"combo box", [](WheelForm& f) -> QWidget* { return f.combo; }, false, true},
        {"combo box with the focus", [](WheelForm& f) -> QWidget* { return f.combo; }, true, true},
        {"spin box with the focus", [](WheelForm& f) -> QWidget* { return f.spin; }, true, true},
        {"slider with the focus", [](WheelForm& f) -> QWidget* { return f.slider; }, true, true},
        {"combo box with the focus, form fits", [](WheelForm& f) -> QWidget* { return f.combo; }, true, false},
        {"spin box with the focus, form fits", [](WheelForm& f) -> QWidget* { return f.spin; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WheelForm form(c.scrolls ? 120 : 700);
        QScrollBar* bar = form.area->verticalScrollBar();
        ASSERT_EQ(bar->maximum() > 0, c.scrolls);
        QWidget* control = c.control(form);
        if (c.focused) {
            QApplication::setActiveWindow(&form.window);
            control->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([control] { return control->hasFocus(); }, 2000));
        }
        const QString before = valueOf(control);
        EXPECT_EQ(WheelLeavesValueAlone(*control), c.scrolls);
        turnDown(control);
        if (c.scrolls) {
            EXPECT_EQ(valueOf(control), before) << "the wheel turned the control";
            EXPECT_GT(bar->value(), 0) << "the form did not scroll";
        } else {
            EXPECT_NE(valueOf(control), before) << "the focused control did not take the wheel";
        }
        EXPECT_EQ(control->hasFocus(), c.focused);
    }
}

}  // namespace
