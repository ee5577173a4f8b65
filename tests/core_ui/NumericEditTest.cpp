/*
 * Tests the numeric edit helpers. They write values with units into QLineEdit fields and read them
 * back with unit conversion, decimal commas and one-operator calculations. They colour the field
 * background or font to mark valid and invalid input, and they turn an edit into a mouse-drag
 * spinner through AttachEditMouse. The file also covers optional values paired with a check box,
 * fitting a rectangle to an aspect ratio, and reordering two image point lists so that their
 * common points come first in matching order. The fixture resets the program-wide decimal sign
 * before and after each test, because SetDecimalSign changes it for every reader and writer.
 */
#include <gtest/gtest.h>

#include "ImagePoints.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "StringUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRect>
#include <QTabWidget>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

// The test texts are UTF-8 byte strings, and this turns them into QString.
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Red is taken from the lowest byte, green from the next and blue from the third. For example,
// 0x123456 gives red 0x56, green 0x34 and blue 0x12; the EditColor constants are compared in this
// layout.
QColor color(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The helpers mark the field state through the palette's Base role, and the validators use the
// Text role read by fontColor.
QColor background(const QLineEdit& e)
{
    return e.palette().color(QPalette::Base);
}

void setBackground(QLineEdit& e, const QColor& c)
{
    QPalette p = e.palette();
    p.setColor(QPalette::Base, c);
    e.setPalette(p);
}

QColor fontColor(const QLineEdit& e)
{
    return e.palette().color(QPalette::Text);
}

class NumericEdit : public ::testing::Test {
protected:
    // SetDecimalSign is global, so a test that changes it must not leak the sign into later tests.
    void SetUp() override { ResetDecimalSign(); }
    void TearDown() override { ResetDecimalSign(); }
    QLineEdit edit;
};

// ---- Showing values ----------------------------------------------------------------------------

TEST_F(NumericEdit, ShowValueWritesUnitTextRangeHintAndColour)
{
    // The base value 1500 is shown as 1.500 m. Limits of 0 and 0 mean no range, so the hint shows
    // -1e30 ... 1e30 formatted like the value.
    ShowValueInEdit(&edit, 1500, 0, 0, LengthFamily, 2, 0, 3, true);
    EXPECT_EQ(edit.text(), QStringLiteral("1.500 m"));
    EXPECT_EQ(background(edit), color(EditColorValid));
    const QString hint = edit.toolTip();
    EXPECT_TRUE(hint.startsWith(QStringLiteral("[m]: "))) << hint.toStdString();
    // No limits given: -1e30 ... 1e30 written like the value (in m, 3 decimals).
    EXPECT_EQ(hint, QStringLiteral("[m]: ") + FormatValueUnit(-1e30, LengthFamily, 2, 0, 3, false) +
                        QStringLiteral(" ... ") + FormatValueUnit(1e30, LengthFamily, 2, 0, 3, false));

    // With limits 1..10 the hint lists them with the value's one decimal. The unit name of the
    // number family is a blank inside the brackets.
    ShowValueInEdit(&edit, 2.5, 1, 10, NumberFamily, 0, 0, 1, true);
    EXPECT_EQ(edit.text(), QStringLiteral("2.5"));
    EXPECT_EQ(edit.toolTip(), QStringLiteral("[ ]: 1.0 ... 10.0"));

    // 1600 comes out as 2 KB and the 4096 limit as 4, whole numbers in both places.
    ShowValueInEdit(&edit, 1600, 0, 4096, 11, 1, 0, 3, true);
    EXPECT_EQ(edit.text(), QStringLiteral("2 KB"));
    EXPECT_EQ(edit.toolTip(), QStringLiteral("[KB]: 0 ... 4"));

    // Family 10 has no unit names, so the brackets and both range values come out empty.
    ShowValueInEdit(&edit, 1, 0, 2, 10, 0, 0, 1, true);  // a family without names
    EXPECT_EQ(edit.toolTip(), QStringLiteral("[]:  ... "));
}

TEST_F(NumericEdit, ReadOnlyAndDragEditsGetTheirOwnHintAndColour)
{
    // A read-only edit gets the hint "Read only" and the application's default Base colour instead
    // of the valid colour.
    edit.setReadOnly(true);
    ShowValueInEdit(&edit, 5, 0, 0, LengthFamily, 1, 0, 2, true);
    EXPECT_EQ(edit.text(), QStringLiteral("5.00 mm"));
    EXPECT_EQ(edit.toolTip(), QStringLiteral("Read only"));
    EXPECT_EQ(background(edit), QApplication::palette(&edit).color(QPalette::Base));

    QLineEdit drag;
    // Tag value 2 marks a drag edit, the same value AttachEditMouse sets. Such an edit gets the
    // drag colour and a prefixed hint.
    drag.setProperty(EditTagProperty, 2);
    ShowValueInEdit(&drag, 5, 1, 9, LengthFamily, 1, 0, 0, false);
    EXPECT_EQ(drag.toolTip(), QStringLiteral("(-:]~~ [mm]: 1 ... 9"));
    EXPECT_EQ(background(drag), color(EditColorDrag));
}

// ---- Reading values ----------------------------------------------------------------------------

TEST_F(NumericEdit, ReadFloatFromEditReadsUnitsCommasAndCalculations)
{
    struct Case {
        const char* text;
        int family, unit;
        double min, max;
        bool ok;
        double value;
    };
    // Family and unit are indices; min and max of 0 and 0 mean no range. "1,5 km" shows that a
    // typed unit overrides the displayed one. "5" with unit 2 reads as 5000, which shows that a
    // bare number takes the displayed unit and that the range is checked in base units.
    const Case cases[] = {
        {"2,5", 0, 0, 0, 0, true, 2.5},
        {"12", 0, 0, 0, 10, false, 12},          // out of range
        {"1.5 m", 1, 1, 0, 0, true, 1500},
        {"1,5 km", 1, 1, 0, 0, true, 1.5e6},
        {"2*3=", 1, 2, 0, 0, true, 6000},        // a calculation in the displayed unit
        {"1+2=", 0, 0, 0, 0, true, 3},
        {"10/4=", 0, 0, 0, 0, true, 2.5},
        {"10/0=", 0, 0, 0, 0, false, 0},         // division by zero is refused
        {"1-2*3=", 0, 0, 0, 0, false, 0},
        {"abc", 0, 0, 0, 0, false, 0},
        {"45\xc2\xb0 30'", 7, 0, 0, 0, true, 45.5 * std::numbers::pi / 180},
        {"50 %", 8, 0, 0, 0, true, 0.5},
        {"2 h", 9, 0, 0, 0, true, 7200},
        {"3 kWp", 4, 0, 0, 0, true, 3000},
        {"36 km/h", 14, 0, 0, 0, true, 10},
        {"5", 1, 2, 1000, 10000, true, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit.setText(S(c.text));
        // The background is reset to black first, so each case proves the reader set the valid or
        // invalid colour itself.
        setBackground(edit, color(0));
        double v = -1;
        EXPECT_EQ(ReadFloatFromEdit(&edit, v, UnitFamily(c.family), c.unit, c.min, c.max), c.ok);
        if (c.ok)
            EXPECT_NEAR(v, c.value, 1e-9 * std::max(1.0, std::fabs(c.value)));
        EXPECT_EQ(background(edit), color(c.ok ? EditColorValid : EditColorInvalid));
        // Even a calculation such as "2*3=" is not replaced by its result in the field.
        EXPECT_EQ(edit.text(), S(c.text));  // the edit keeps what the user typed
    }
}

TEST_F(NumericEdit, ReadFloatFromEditLeavesEmptyAndHiddenEditsAlone)
{
    // Empty text reads as a failure but leaves the colour and the value untouched.
    edit.setText(QString());
    setBackground(edit, color(0x123456));
    double v = 7;
    EXPECT_FALSE(ReadFloatFromEdit(&edit, v, NumberFamily, 0, 0, 0));
    EXPECT_EQ(background(edit), color(0x123456));  // the colour stays

    edit.setText(QStringLiteral("nonsense"));
    // An edit hidden with hide() is skipped by every reader. Each one returns true, keeps the old
    // value and marks nothing.
    edit.hide();
    EXPECT_TRUE(ReadFloatFromEdit(&edit, v, NumberFamily, 0, 0, 0));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(ReadLengthFromEdit(&edit, v, 1, 0, 0));
    EXPECT_TRUE(ReadAngleFromEdit(&edit, v, 0, 0, 0));
    EXPECT_TRUE(ValidateFloatEdit(&edit, v, 0, 0));
    EXPECT_EQ(v, 7);
    int n = 7;
    EXPECT_TRUE(ValidateIntEdit(&edit, n, 0, 0));
    EXPECT_EQ(n, 7);
    EXPECT_EQ(background(edit), color(0x123456));  // nothing marked
    // A null edit is also treated as nothing to read and succeeds.
    EXPECT_TRUE(ReadFloatFromEdit(nullptr, v, NumberFamily, 0, 0, 0));
}

TEST_F(NumericEdit, InvalidEntryBringsItsPageForward)
{
    QTabWidget tabs;
    auto* first = new QWidget;
    auto* second = new QWidget;
    auto* child = new QLineEdit(second);
    tabs.addTab(first, QStringLiteral("One"));
    tabs.addTab(second, QStringLiteral("Two"));
    tabs.show();
    ASSERT_EQ(tabs.currentWidget(), first);
    // The child is not visible only because its page is behind, unlike the explicitly hidden edit
    // above.
    ASSERT_FALSE(child->isVisible());

    child->setText(QStringLiteral("5"));
    double v = 0;
    EXPECT_TRUE(ReadFloatFromEdit(child, v, NumberFamily, 0, 0, 10));  // on a page behind: still read
    EXPECT_EQ(v, 5);
    EXPECT_EQ(tabs.currentWidget(), first);

    child->setText(QStringLiteral("12"));
    // An out-of-range entry switches the tab widget to the child's page, so the user sees the
    // marked field.
    EXPECT_FALSE(ReadFloatFromEdit(child, v, NumberFamily, 0, 0, 10));
    EXPECT_EQ(tabs.currentWidget(), second);
    EXPECT_TRUE(child->isVisible());
}

TEST_F(NumericEdit, ReadIntFromEditTruncatesAndRefusesWhatNoIntegerHolds)
{
    // Fractions are truncated toward zero: 7.9 gives 7 and -7.9 gives -7. Failures keep the
    // previous value.
    int v = 3;
    edit.setText(QStringLiteral("7.9"));
    EXPECT_TRUE(ReadIntFromEdit(&edit, v, 0, 10, NumberFamily, 0));
    EXPECT_EQ(v, 7);
    edit.setText(QStringLiteral("-7.9"));
    EXPECT_TRUE(ReadIntFromEdit(&edit, v, 0, 0, NumberFamily, 0));
    EXPECT_EQ(v, -7);
    edit.setText(QStringLiteral("11"));
    EXPECT_FALSE(ReadIntFromEdit(&edit, v, 0, 10, NumberFamily, 0));
    EXPECT_EQ(v, -7);
    // No limits are given, yet 1e30 is refused because no int can hold it.
    edit.setText(QStringLiteral("1e30"));  // no limits, yet no integer
    EXPECT_FALSE(ReadIntFromEdit(&edit, v, 0, 0, NumberFamily, 0));
    EXPECT_EQ(v, -7);
    EXPECT_EQ(background(edit), color(EditColorInvalid));
}

// Image and point numbers: the files keep whole numbers from 1 up, so only those are read; the edit
// refuses anything else with "Invalid input" and a red font, and leaves the number alone.
TEST_F(NumericEdit, NumbersTheFilesCannotHoldAreRefused)
{
    struct Case {
        const char* text;
        bool valid;
        int number;
    };
    // 2147483647 is the largest int and is accepted, while 2147483648 is refused. Surrounding
    // spaces are allowed, but 0, -0, fractions and blanks are not.
    const Case cases[] = {{"1", true, 1},         {" 42 ", true, 42}, {"2147483647", true, 2147483647},
                          {"0", false, 0},        {"-0", false, 0},   {"-1", false, 0},
                          {"abc", false, 0},      {"", false, 0},     {" ", false, 0},
                          {"1.5", false, 0},      {"2147483648", false, 0}};
    QStringList messages;
    // The hook records the lines of every TMessageForm1 and clicks its first button, so the modal
    // box closes without a user. It is cleared at the end.
    SetModalHook([&messages](QDialog& dialog) {
        if (auto* box = dynamic_cast<TMessageForm1*>(&dialog)) {
            messages << box->MessageLines().join(QLatin1Char('\n'));
            box->Button(0)->click();
        }
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int number = -7;
        // ReadStorableNumber parses the string alone, with no message. ReadNumberFromEdit adds the
        // message and the font colour.
        EXPECT_EQ(ReadStorableNumber(QString::fromLatin1(c.text), number), c.valid);
        EXPECT_EQ(number, c.valid ? c.number : -7);
        messages.clear();
        edit.setText(QString::fromLatin1(c.text));
        number = -7;
        EXPECT_EQ(ReadNumberFromEdit(&edit, number), c.valid);
        EXPECT_EQ(number, c.valid ? c.number : -7);
        EXPECT_EQ(messages, c.valid ? QStringList() : QStringList{QStringLiteral("Invalid input")});
        EXPECT_EQ(fontColor(edit), c.valid ? QColor(Qt::black) : QColor(Qt::red));
    }
    SetModalHook({});
}

TEST_F(NumericEdit, EvaluateSimpleExpressionTakesTheLastOperatorOfTheOrder)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
        const char* result;
    };
    // On success the text is rewritten to the result, with 15 significant digits for 1/3. In
    // "=1-2*3" the split falls at the minus, leaving "2*3" as an operand that is no number. Every
    // failure keeps both the text and the value.
    const Case cases[] = {
        {"=2*3", true, 6, "6"},
        {" =1.5+2.25 ", true, 3.75, "3.75"},
        {"=10/4", true, 2.5, "2.5"},
        {"=7-10", true, -3, "-3"},
        {"=1/3", true, 1.0 / 3, "0.333333333333333"},
        {"=10/0", false, 0, nullptr},
        {"=1-2*3", false, 0, nullptr},    // the minus is taken; 2*3 is no number
        {"=-2*3", false, 0, nullptr},     // empty left part
        {"2*3", false, 0, nullptr},       // no "="
        {"=23", false, 0, nullptr},       // no operator
        {"=a+1", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = S(c.text);
        double v = 42;
        EXPECT_EQ(EvaluateSimpleExpression(text, v), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
            EXPECT_EQ(text, S(c.result));
        } else {
            EXPECT_EQ(v, 42);
            EXPECT_EQ(text, S(c.text));
        }
    }
}

// The validators mark the font rather than the background, and they put the range in the hint.
TEST_F(NumericEdit, ValidatorsColourTheFontAndHintTheRange)
{
    double d = 0;
    edit.setText(QStringLiteral("2.5"));
    EXPECT_TRUE(ValidateFloatEdit(&edit, d, 0, 10));
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(fontColor(edit), QColor(Qt::black));
    EXPECT_EQ(edit.toolTip(), QStringLiteral("Double: [0...10]"));
    edit.setText(QStringLiteral("12"));
    EXPECT_FALSE(ValidateFloatEdit(&edit, d, 0, 10));
    EXPECT_EQ(fontColor(edit), QColor(Qt::red));
    edit.setText(QStringLiteral("x"));
    EXPECT_FALSE(ValidateFloatEdit(&edit, d, 0, 0));
    EXPECT_EQ(edit.toolTip(), QStringLiteral("Double: "));

    int i = 0;
    edit.setText(QStringLiteral("1"));
    EXPECT_TRUE(ValidateIntEdit(&edit, i, 1, 1));
    // When min is not below max, the hint shows no range.
    EXPECT_EQ(edit.toolTip(), QStringLiteral("Integer: "));  // min is not below max
    EXPECT_EQ(fontColor(edit), QColor(Qt::black));
    edit.setText(QStringLiteral("$10"));
    // The "$" prefix reads as hexadecimal, so "$10" gives 16.
    EXPECT_TRUE(ValidateIntEdit(&edit, i, 0, 20));
    EXPECT_EQ(i, 16);
    EXPECT_EQ(edit.toolTip(), QStringLiteral("Integer: [0...20]"));
    edit.setText(QStringLiteral("1.5"));
    EXPECT_FALSE(ValidateIntEdit(&edit, i, 0, 20));
    EXPECT_EQ(fontColor(edit), QColor(Qt::red));
}

TEST_F(NumericEdit, LengthAndAngleReadersCheckTheRange)
{
    double v = 0;
    edit.setText(QStringLiteral("2 m"));
    // "2 m" gives 2000 base units. The same text fails against the maximum of 1000 in the next
    // call.
    EXPECT_TRUE(ReadLengthFromEdit(&edit, v, 1, 0, 5000));
    EXPECT_EQ(v, 2000);
    EXPECT_EQ(fontColor(edit), QColor(Qt::black));
    EXPECT_FALSE(ReadLengthFromEdit(&edit, v, 1, 0, 1000));
    EXPECT_EQ(fontColor(edit), QColor(Qt::red));

    edit.setText(S("-12\xc2\xb0 30'"));
    // -12 degrees 30 minutes reads as -12.5 degrees in radians. A minutes part of 60 is refused.
    EXPECT_TRUE(ReadAngleFromEdit(&edit, v, 0, 0, 0));
    EXPECT_NEAR(v, -12.5 * std::numbers::pi / 180, 1e-12);
    edit.setText(S("12\xc2\xb0 60'"));
    EXPECT_FALSE(ReadAngleFromEdit(&edit, v, 0, 0, 0));
    EXPECT_EQ(fontColor(edit), QColor(Qt::red));
}

// A number typed with a decimal comma reads as with a point in every reader of a field.
TEST_F(NumericEdit, EveryReaderTakesATypedDecimalComma)
{
    using Reader = std::function<bool(QLineEdit*, double&)>;
    // Each reader gets a comma text. "2,5" with length unit 2 gives 2500. "-0,5 gon" is converted
    // with pi/200 per gon, whatever the unit index.
    const struct {
        const char* Name;
        Reader Read;
        const char* Text;
        double Value;
    } cases[] = {
        {"ValidateFloatEdit", [](QLineEdit* e, double& v) { return ValidateFloatEdit(e, v, 0, 10); }, "2,5", 2.5},
        {"ReadLengthFromEdit", [](QLineEdit* e, double& v) { return ReadLengthFromEdit(e, v, 2, 0, 0); }, "2,5", 2500},
        {"ReadLengthFromEdit", [](QLineEdit* e, double& v) { return ReadLengthFromEdit(e, v, 1, 0, 0); }, "-0,25 m",
         -250},
        {"ReadAngleFromEdit", [](QLineEdit* e, double& v) { return ReadAngleFromEdit(e, v, 1, 0, 0); }, "12,5",
         12.5 * std::numbers::pi / 180},
        {"ReadAngleFromEdit", [](QLineEdit* e, double& v) { return ReadAngleFromEdit(e, v, 1, 0, 0); }, "-0,5 gon",
         -0.5 * std::numbers::pi / 200},
        {"ReadFloatFromEdit",
         [](QLineEdit* e, double& v) { return ReadFloatFromEdit(e, v, NumberFamily, 0, 0, 0); }, "2,5", 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Text);
        edit.setText(S(c.Text));
        double v = -1;
        EXPECT_TRUE(c.Read(&edit, v));
        EXPECT_NEAR(v, c.Value, 1e-12 * std::max(1.0, std::fabs(c.Value)));
    }
}

// ---- Drag edits --------------------------------------------------------------------------------

void mouse(QLineEdit& e, QEvent::Type type, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Only y matters to a drag edit, so x stays at 5. Press and release carry the left button as
    // their cause, and moves carry it as held.
    const QPointF pos(5, y);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, e.mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(&e, &event);
}

TEST_F(NumericEdit, DragEditStepsByAFractionOfATenthPerRow)
{
    // The edit shows mm (unit 1). From the start value of 40, a tenth is 4, and each row upward
    // adds that tenth times 0.1 with Shift, 0.01 with Control or 0.001 with Alt. A move with no
    // modifier changes nothing.
    AttachEditMouse(&edit, LengthFamily, 1, 10000, 0.1);
    EXPECT_EQ(edit.property(EditTagProperty).toInt(), 2);
    EXPECT_EQ(background(edit), color(EditColorDrag));

    edit.setText(QStringLiteral("40.00 mm"));
    edit.setModified(false);
    mouse(edit, QEvent::MouseButtonPress, 20);
    mouse(edit, QEvent::MouseMove, 19, Qt::ShiftModifier);    // up one row: + 0.1 * 4
    EXPECT_EQ(edit.text(), QStringLiteral("40.40 mm"));
    mouse(edit, QEvent::MouseMove, 18);                       // no key: the value stays
    EXPECT_EQ(edit.text(), QStringLiteral("40.40 mm"));
    mouse(edit, QEvent::MouseMove, 19, Qt::ControlModifier);  // down: - 0.01 * 4
    EXPECT_EQ(edit.text(), QStringLiteral("40.36 mm"));
    // 40.36 - 0.004 = 40.356, which displays rounded as 40.36.
    mouse(edit, QEvent::MouseMove, 20, Qt::AltModifier);      // - 0.001 * 4, shown with two decimals
    EXPECT_EQ(edit.text(), QStringLiteral("40.36 mm"));
    // The step still comes from the start value of 40: 40.356 + 0.4 = 40.756, shown as 40.76.
    mouse(edit, QEvent::MouseMove, 19, Qt::ShiftModifier);    // the step stays a tenth of the start
    EXPECT_EQ(edit.text(), QStringLiteral("40.76 mm"));
    mouse(edit, QEvent::MouseButtonRelease, 19);
    // Releasing after a drag flags the edit as modified.
    EXPECT_TRUE(edit.isModified());

    // After release, moving does nothing.
    mouse(edit, QEvent::MouseMove, 10, Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("40.76 mm"));
}

TEST_F(NumericEdit, DragEditStopsWhereAFullStepWouldLeaveTheLimits)
{
    // The upper limit is 105. Before a step is applied it is checked as a full tenth of the start,
    // even though Shift applies only a tenth of that: 100 + 10 > 105 is refused. The downward row
    // is allowed and applies 100 - 1 = 99.
    AttachEditMouse(&edit, NumberFamily, 0, 105, 0);
    edit.setText(QStringLiteral("100"));
    mouse(edit, QEvent::MouseButtonPress, 50);
    mouse(edit, QEvent::MouseMove, 49, Qt::ShiftModifier);  // 100 + 10 > 105: refused
    EXPECT_EQ(edit.text(), QStringLiteral("100"));
    mouse(edit, QEvent::MouseMove, 50, Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("99"));
    mouse(edit, QEvent::MouseButtonRelease, 50);

    // Text that reads as no number starts no drag, so neither the text nor the modified flag
    // changes.
    edit.setText(QStringLiteral("abc"));  // no number: no drag
    edit.setModified(false);
    mouse(edit, QEvent::MouseButtonPress, 50);
    mouse(edit, QEvent::MouseMove, 40, Qt::ShiftModifier);
    mouse(edit, QEvent::MouseButtonRelease, 40);
    EXPECT_EQ(edit.text(), QStringLiteral("abc"));
    EXPECT_FALSE(edit.isModified());
}

TEST_F(NumericEdit, DragEditStartingAtZeroMovesTheLastDigitWithinTheLimits)
{
    // A tenth of zero is zero, so the step becomes one unit of the last shown digit: 0.00 moves to
    // 0.01 mm.
    AttachEditMouse(&edit, LengthFamily, 1, 10, 0);
    edit.setText(QStringLiteral("0.00 mm"));
    mouse(edit, QEvent::MouseButtonPress, 50);
    mouse(edit, QEvent::MouseMove, 49, Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("0.01 mm"));
    mouse(edit, QEvent::MouseButtonRelease, 49);

    // Zero outside the limits: the drag starts at the nearest limit.
    AttachEditMouse(&edit, NumberFamily, 0, 10000, 0.1);
    edit.setText(QStringLiteral("0.0"));
    mouse(edit, QEvent::MouseButtonPress, 50);
    // A downward row starting at the lower limit of 0.1 cannot go below it, so the text shows 0.1.
    mouse(edit, QEvent::MouseMove, 51, Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("0.1"));
    mouse(edit, QEvent::MouseButtonRelease, 51);
}

// A typed comma drags as a point does; the text is written back with the program's decimal sign.
TEST_F(NumericEdit, DragEditKeepsTheDecimalsOfADecimalComma)
{
    // "50,0" reads as 50 with either sign. Shift adds a tenth of a tenth, 0.5, and the result is
    // written with the current sign.
    const struct {
        char Sign;
        const char* Dragged;
    } cases[] = {{',', "50,5"}, {'.', "50.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sign);
        SetDecimalSign(QLatin1Char(c.Sign));
        AttachEditMouse(&edit, NumberFamily, 0, 1000, 0);
        edit.setText(QStringLiteral("50,0"));
        mouse(edit, QEvent::MouseButtonPress, 50);
        mouse(edit, QEvent::MouseMove, 49, Qt::ShiftModifier);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.Dragged));
        mouse(edit, QEvent::MouseButtonRelease, 49);
    }
}

TEST_F(NumericEdit, AttachingAgainReplacesTheDragLimits)
{
    AttachEditMouse(&edit, NumberFamily, 0, 1000, 0);
    // Attaching again keeps one TEditMouse child, and the new maximum of 51 applies: the full step
    // check of 50 + 5 refuses the move.
    AttachEditMouse(&edit, NumberFamily, 0, 51, 0);
    EXPECT_EQ(edit.findChildren<TEditMouse*>().size(), 1);
    edit.setText(QStringLiteral("50"));
    mouse(edit, QEvent::MouseButtonPress, 50);
    mouse(edit, QEvent::MouseMove, 49, Qt::ShiftModifier);  // 50 + 5 > 51
    EXPECT_EQ(edit.text(), QStringLiteral("50"));
    mouse(edit, QEvent::MouseButtonRelease, 49);
}

// ---- Optional values, rectangles and common points ---------------------------------------------

TEST_F(NumericEdit, OptionalValuesGoThroughEditAndCheckBox)
{
    QCheckBox box;
    // Active sets the check box, and 1500 is shown as 1.50 m with two decimals.
    ShowOptionalValue(OptionalValue{true, 1500}, &edit, &box, true, 2, LengthFamily, 2);
    EXPECT_EQ(edit.text(), QStringLiteral("1.50 m"));
    EXPECT_TRUE(box.isChecked());
    // Digits of -1 select exponent form, padded to width 12. An inactive value clears the box.
    ShowOptionalValue(OptionalValue{false, 0.00015}, &edit, &box, false, 0, NumberFamily, -1);
    EXPECT_EQ(edit.text(), QStringLiteral(" 1.500E-0004"));  // exponent form in width 12
    EXPECT_FALSE(box.isChecked());
    // A null edit and a null box are both allowed and show nothing.
    ShowOptionalValue(OptionalValue{true, 1}, nullptr, nullptr, false, 0, NumberFamily, 1);

    OptionalValue v;
    edit.setText(QStringLiteral("2 m"));
    box.setChecked(false);
    // Active is taken from the box, and with no box the value counts as active. An unreadable text
    // makes the read fail.
    EXPECT_TRUE(ReadOptionalValue(v, &edit, &box, LengthFamily, 1));
    EXPECT_EQ(v.Value, 2000);
    EXPECT_FALSE(v.Active);
    EXPECT_TRUE(ReadOptionalValue(v, nullptr, nullptr, LengthFamily, 1));
    EXPECT_TRUE(v.Active);  // no box: active
    edit.setText(QStringLiteral("x"));
    EXPECT_FALSE(ReadOptionalValue(v, &edit, nullptr, LengthFamily, 1));
}

TEST_F(NumericEdit, FitRectToAspectFillsWidthOrHeight)
{
    struct Case {
        QPoint corner;
        int w, h, pw, ph;
        QRect rect;
    };
    // The rectangle starts at the corner and fills the w x h area's width or height to match
    // pw:ph. For 100x100 at 400:200, the width of 100 gives a height of 50, so the rectangle ends
    // at 109,69. A zero size or a zero aspect side leaves only the 1x1 corner pixel.
    const Case cases[] = {
        {{10, 20}, 100, 100, 400, 200, QRect(QPoint(10, 20), QPoint(109, 69))},
        {{0, 0}, 100, 100, 200, 400, QRect(QPoint(0, 0), QPoint(49, 99))},
        {{5, 5}, 100, 50, 100, 50, QRect(QPoint(5, 5), QPoint(104, 54))},
        {{0, 0}, 3, 10, 2, 1, QRect(QPoint(0, 0), QPoint(2, 1))},  // 1.5 rounds to the even 2
        {{0, 0}, 0, 100, 10, 10, QRect(QPoint(0, 0), QPoint(0, 0))},
        {{0, 0}, 100, 100, 10, 0, QRect(QPoint(0, 0), QPoint(0, 0))},
    };
    for (const Case& c : cases) {
        QRect r(1, 2, 3, 4);
        FitRectToAspect(c.corner, c.w, c.h, c.pw, c.ph, r);
        EXPECT_EQ(r, c.rect) << c.w << "x" << c.h << " " << c.pw << "x" << c.ph;
    }
}

// Each point gets X = number*10 and Y = number*100, so a test can tell which whole record moved.
std::vector<ImagePointRecord> points(std::initializer_list<std::pair<int, int>> numbersAndCodes)
{
    std::vector<ImagePointRecord> list;
    for (const auto& [number, code] : numbersAndCodes) {
        ImagePointRecord p;
        SetImagePoint(number, code, p, number * 10.0, number * 100.0);
        list.push_back(p);
    }
    return list;
}

std::vector<int> numbers(const std::vector<ImagePointRecord>& list)
{
    std::vector<int> n;
    for (const ImagePointRecord& p : list)
        n.push_back(p.PointNumber);
    return n;
}

// Points present in both lists are moved to the front of each list in a's order, and count is the
// number of pairs. With a = 5,3,9 and b = 9,5, a becomes 5,9,3 and b becomes 5,9.
TEST_F(NumericEdit, GatherCommonPointsPairsInTheOrderOfTheFirstList)
{
    auto a = points({{5, 0}, {3, 0}, {9, 0}});
    auto b = points({{9, 0}, {5, 0}});
    int count = -1;
    GatherCommonPoints(a, b, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(numbers(a), (std::vector<int>{5, 9, 3}));
    EXPECT_EQ(numbers(b), (std::vector<int>{5, 9}));
    EXPECT_EQ(a[1].X, 90);  // whole records move

    // Negative codes are never paired.
    a = points({{1, -1}, {2, 0}, {3, 0}});
    b = points({{3, 0}, {2, 0}, {1, 0}});
    GatherCommonPoints(a, b, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(numbers(a), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(numbers(b), (std::vector<int>{2, 3, 1}));

    // An empty first list pairs nothing, and count is set to 0.
    a = points({});
    GatherCommonPoints(a, b, count);
    EXPECT_EQ(count, 0);
}

TEST_F(NumericEdit, GatherCommonPointsCopesWithANumberTwice)
{
    // The same number appears twice in one list, in either list, and is still paired only once.
    for (const bool twiceInA : {false, true}) {
        auto a = twiceInA ? points({{5, 0}, {5, 0}}) : points({{5, 0}});
        auto b = twiceInA ? points({{5, 0}}) : points({{5, 0}, {5, 0}});
        int count = -1;
        GatherCommonPoints(a, b, count);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(a[0].PointNumber, 5);
        EXPECT_EQ(b[0].PointNumber, 5);
    }
}

}  // namespace
