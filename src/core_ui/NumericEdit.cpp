/*
 * Reads, checks and shows numbers in line edits, using the program's unit families and a colour
 * code. ShowValueInEdit writes a value together with a tooltip that gives its limits. The Read and
 * Validate functions parse the text, test its range and mark the edit through its background or
 * font colour. A refused edit is brought forward or focused, and RefuseEdit also shows a message
 * box. A drag edit gets a TEditMouse event filter, which changes the number by vertical mouse
 * moves with Shift, Ctrl or Alt. The property value 2 that AttachEditMouse sets changes how
 * ShowValueInEdit colours the edit and words its hint.
 */
#include "NumericEdit.h"

#include "ImagePoints.h"
#include "MessageForms.h"
#include "StringUnit.h"
#include "Utilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QRect>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

QColor toQColor(uint32_t color)
{
    // The low byte is red, the next green and the third blue, so 0x0000FF gives pure red.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

void setBackground(QLineEdit* edit, const QColor& color)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, color);
    edit->setPalette(p);
}

void setFontColor(QLineEdit* edit, const QColor& color)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, color);
    edit->setPalette(p);
}

void markValid(QLineEdit* edit, bool valid)
{
    setFontColor(edit, valid ? QColor(Qt::black) : QColor(Qt::red));
}

// Only an edit whose own visibility was switched off counts as hidden; an edit on a dialog that
// is not shown yet is read as usual.
bool isShown(const QLineEdit* edit)
{
    // True for an edit that was never explicitly hidden.
    return !(edit->isHidden() && edit->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

// Shows an edit with an invalid entry: it is made visible, and the pages holding it (tab pages
// and other stacked pages) are brought forward.
void bringForward(QLineEdit* edit)
{
    // Each stacked widget on the way up, including the page stacks inside tab widgets, is switched
    // to the child on the path to the edit.
    for (QWidget* w = edit; w && w->parentWidget(); w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            stack->setCurrentWidget(w);
    edit->show();
    edit->raise();
}

// Reads a text in a unit family: plain numbers, names of the family's units, and angle texts.
bool readFamily(const QString& text, UnitFamily family, int defaultUnit, double& value)
{
    switch (family) {
    case NumberFamily: return TextToFloat(text, value);
    case LengthFamily: return ParseLengthUnit(text, defaultUnit, value);
    case 4: return ParsePeakPowerUnit(text, defaultUnit, value);
    case AngleFamily: return ParseAngleUnit(text, defaultUnit, value);
    case RatioFamily: return ParseRatioUnit(text, defaultUnit, value);
    case TimeFamily: return ParseTimeUnit(text, defaultUnit, value);
    case 14: return ParseSpeedUnit(text, defaultUnit, value);
    default: return ParseValueUnit(text, family, defaultUnit, value);
    }
}

}  // namespace

void ShowValueInEdit(QLineEdit* edit, double value, double min, double max, UnitFamily family, int unit,
                     int width, int decimals, bool showUnit)
{
    if (!edit)
        return;
    edit->setText(FormatValueUnit(value, family, unit, width, decimals, showUnit));
    // Equal zero limits mean "no limits": the hint then shows ±1e30.
    if (min == 0 && max == 0) {
        min = -1e30;
        max = 1e30;
    }
    // A read-only edit gets the palette's normal base colour and no limits hint.
    if (edit->isReadOnly()) {
        edit->setToolTip(QStringLiteral("Read only"));
        setBackground(edit, QApplication::palette(edit).color(QPalette::Base));
        return;
    }
    const QString unitName = family == NumberFamily ? QStringLiteral(" ") : UnitName(family, unit);
    // The limits are written like the value; the unit stands in brackets in front.
    QString hint = QLatin1Char('[') + unitName + QStringLiteral("]: ") +
                   FormatValueUnit(min, family, unit, width, decimals, false) + QStringLiteral(" ... ") +
                   FormatValueUnit(max, family, unit, width, decimals, false);
    // Property value 2 is set by AttachEditMouse. Such edits keep the drag colour and get a prefix
    // on the hint.
    if (edit->property(EditTagProperty).toInt() == 2) {
        hint.prepend(QStringLiteral("(-:]~~ "));
        setBackground(edit, toQColor(EditColorDrag));
    } else {
        setBackground(edit, toQColor(EditColorValid));
    }
    edit->setToolTip(hint);
}

bool EvaluateSimpleExpression(QString& text, double& value)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('=')))
        return false;
    const QString rest = t.mid(1);
    QChar op;
    // Example: "=4/2" picks '/', and the text is split at its first occurrence, so a = 4, b = 2
    // and the result is 2, which is written back to text as "2".
    for (const char c : {'*', '/', '+', '-'})  // the last of these that occurs at all is taken
        if (rest.contains(QLatin1Char(c)))
            op = QLatin1Char(c);
    if (op.isNull())
        return false;
    const qsizetype p = rest.indexOf(op);
    double a = 0, b = 0;
    if (!TextToFloat(rest.left(p), a) || !TextToFloat(rest.mid(p + 1), b))
        return false;
    double r = 0;
    switch (op.unicode()) {
    case '*': r = a * b; break;
    case '+': r = a + b; break;
    case '-': r = a - b; break;
    default:
        // A zero divisor makes the whole expression fail, and value and text are left unchanged.
        if (!IsNonZero(b))
            return false;
        r = a / b;
    }
    value = r;
    text = QString::number(r, 'g', 15);
    return true;
}

bool ReadFloatFromEdit(QLineEdit* edit, double& value, UnitFamily family, int defaultUnit, double min, double max)
{
    // A null or hidden edit counts as valid and leaves value as the caller set it. An empty text
    // fails without any marking.
    if (!edit || !isShown(edit))
        return true;
    QString text;
    CommaToPoint(edit->text(), text);
    if (text.isEmpty())
        return false;
    // A text ending in '=' is tried as an expression. Example: "3*4=" becomes "=3*4", which gives
    // "12". That result is parsed below while the edit's own text is not touched; an expression
    // that fails is parsed as typed.
    if (text.endsWith(QLatin1Char('='))) {
        QString expression = QLatin1Char('=') + text.left(text.size() - 1);
        double computed = 0;
        if (EvaluateSimpleExpression(expression, computed))
            text = expression;  // the edit keeps what was typed
    }
    // Success or failure colours the background, and a failure also brings the edit forward.
    const bool ok = readFamily(text, family, defaultUnit, value) && IsInRange(value, min, max);
    MarkReadEdit(edit, ok);
    return ok;
}

void MarkReadEdit(QLineEdit* edit, bool valid)
{
    if (!edit)
        return;
    setBackground(edit, toQColor(valid ? EditColorValid : EditColorInvalid));
    if (!valid)
        bringForward(edit);
}

bool ReadIntFromEdit(QLineEdit* edit, int& value, int min, int max, UnitFamily family, int defaultUnit)
{
    // Starting from the caller's value keeps it unchanged when the edit is null or hidden.
    double v = value;
    if (!ReadFloatFromEdit(edit, v, family, defaultUnit, min, max))
        return false;
    // Without limits a number may lie beyond the integers: refused like any invalid entry.
    if (!(std::fabs(v) < 2147483648.0)) {
        if (edit) {
            setBackground(edit, toQColor(EditColorInvalid));
            bringForward(edit);
        }
        return false;
    }
    value = int(std::trunc(v));
    return true;
}

bool MarkRefusedEdit(QLineEdit* edit)
{
    if (edit) {
        // Only the font turns red, and the focus moves to the edit. The false result lets callers
        // return this call directly.
        markValid(edit, false);
        edit->setFocus();
    }
    return false;
}

void MarkValidEdit(QLineEdit* edit)
{
    if (edit)
        markValid(edit, true);
}

void MarkInvalidEdit(QLineEdit* edit)
{
    if (edit)
        markValid(edit, false);
}

bool RefuseEdit(QLineEdit* edit)
{
    MarkRefusedEdit(edit);
    ShowMessageBox(QStringLiteral("Invalid input"), MessageKind::Error, ButtonSet({MessageButton::OK}));
    return false;
}

bool ReadStorableNumber(const QString& text, int& number)
{
    int value = 0;
    // Only whole numbers of 1 or more are accepted; number is left unchanged on failure.
    if (!TextToInt(text, value) || value < 1)
        return false;
    number = value;
    return true;
}

bool ReadNumberFromEdit(QLineEdit* edit, int& number)
{
    // A null edit is refused too, which still shows the message box.
    if (!edit || !ReadStorableNumber(edit->text(), number))
        return RefuseEdit(edit);
    markValid(edit, true);
    return true;
}

QString NoFreeNumberText()
{
    return QStringLiteral("No free number: numbers end at %1").arg(INT_MAX);
}

void ShowNoFreeNumber()
{
    ShowMessageBox(NoFreeNumberText(), MessageKind::Error, ButtonSet({MessageButton::OK}));
}

bool HaveNextFreeNumber(const std::optional<int>& next)
{
    // An empty optional means no free number was found; the user is told and the caller gets
    // false.
    if (next)
        return true;
    ShowNoFreeNumber();
    return false;
}

bool ReadObjectNameFromCombo(QComboBox* combo, QString& name)
{
    const QString text = combo->currentText();
    name = text.trimmed();
    // A name made only of blanks is refused, while an empty text passes as an empty name. An
    // editable combo gets its text replaced by the trimmed name.
    if (name.isEmpty() && !text.isEmpty())
        return RefuseEdit(combo->lineEdit());
    if (name != text && combo->isEditable())
        combo->setEditText(name);
    return true;
}

bool ValidateFloatEdit(QLineEdit* edit, double& value, double min, double max)
{
    // Unlike ReadFloatFromEdit, a null edit fails here. Marking uses the font colour, not the
    // background.
    if (!edit)
        return false;
    if (!isShown(edit))
        return true;
    const bool ok = TypedTextToFloat(edit->text(), value) && IsInRange(value, min, max);
    markValid(edit, ok);
    QString hint = QStringLiteral("Double: ");
    // The range appears in the hint only when max is above min. Example: 0 and 5 give "Double:
    // [0...5]".
    if (max > min)
        hint += QLatin1Char('[') + FloatToText(0, 0, min) + QStringLiteral("...") + FloatToText(0, 0, max) +
                QLatin1Char(']');
    edit->setToolTip(hint);
    return ok;
}

bool ValidateIntEdit(QLineEdit* edit, int& value, int min, int max)
{
    if (!edit)
        return false;
    if (!isShown(edit))
        return true;
    const bool ok = TextToInt(edit->text(), value) && IsInRangeInt(value, min, max);
    markValid(edit, ok);
    QString hint = QStringLiteral("Integer: ");
    if (min < max)
        hint += QLatin1Char('[') + IntToText(min, 0) + QStringLiteral("...") + IntToText(max, 0) + QLatin1Char(']');
    edit->setToolTip(hint);
    return ok;
}

bool ReadLengthFromEdit(QLineEdit* edit, double& value, int defaultUnit, double min, double max)
{
    if (!edit || !isShown(edit))
        return true;
    // Commas are turned into points before parsing. The result shows through the font colour only.
    const bool ok = ParseLengthUnit(CommaToPoint(edit->text()), defaultUnit, value) && IsInRange(value, min, max);
    markValid(edit, ok);
    return ok;
}

bool ReadAngleFromEdit(QLineEdit* edit, double& value, int defaultUnit, double min, double max)
{
    if (!edit || !isShown(edit))
        return true;
    const bool ok = ParseAngleUnit(CommaToPoint(edit->text()), defaultUnit, value) && IsInRange(value, min, max);
    markValid(edit, ok);
    return ok;
}

// ---- Drag edits ------------------------------------------------------------------------------

TEditMouse::TEditMouse(QLineEdit* edit, UnitFamily family, int unit, double maxValue, double minValue)
    : QObject(edit), Family(family), Unit(unit), MinValue(minValue), MaxValue(maxValue), edit_(edit)
{
    // The filter is a child of the edit, so it is deleted with it. Note that the limits come in as
    // maxValue, then minValue.
    edit->installEventFilter(this);
}

bool TEditMouse::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mouseDown(int(static_cast<QMouseEvent*>(event)->position().y()));
            break;
        case QEvent::MouseMove: {
            const auto* e = static_cast<QMouseEvent*>(event);
            mouseMove(int(e->position().y()), e->modifiers());
            break;
        }
        case QEvent::MouseButtonRelease:
            mouseUp();
            break;
        default:
            break;
        }
    }
    // Returning false lets the edit handle every mouse event as usual, so the caret still moves.
    return false;  // the edit still places the caret as usual
}

void TEditMouse::mouseDown(int y)
{
    Active = false;
    LastY = y;
    const QString text = edit_->text().trimmed();
    // The text is split at its first blank. Example: "12.5 mm" gives the number "12.5" and the
    // unit "mm", Step 1.25 and Decimals 1. A text whose number does not parse leaves the drag
    // inactive.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString numberText = CommaToPoint(blank >= 0 ? text.left(blank) : text);
    const QString unitText = blank >= 0 ? text.mid(blank + 1) : QString();
    double number = 0;
    if (!TextToFloat(numberText, number))
        return;
    Active = true;
    Value = number;
    Step = std::fabs(number / 10.0);
    UnitText = unitText;
    // Decimals after the point, also when the program writes a decimal comma.
    qsizetype point = numberText.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = numberText.indexOf(DecimalSign());
    Decimals = point >= 0 ? int(numberText.size() - point - 1) : 0;
    // Example: "0.00" has 2 decimals, so Step = 10^(1-2) = 0.1, and Shift (f = 0.1) moves by 0.01,
    // the last shown digit.
    if (Value == 0) {
        // A tenth of nothing is no step: take ten units of the last shown decimal, so that a row
        // with Shift moves the last digit, and start inside the drag limits.
        Step = std::pow(10.0, 1 - Decimals);
        if (MinValue <= MaxValue)
            Value = std::clamp(Value, MinValue, MaxValue);
    }
}

void TEditMouse::mouseMove(int y, Qt::KeyboardModifiers modifiers)
{
    if (!Active)
        return;
    double f = 0;
    if (modifiers & Qt::ShiftModifier)
        f = 0.1;
    else if (modifiers & Qt::ControlModifier)
        f = 0.01;
    else if (modifiers & Qt::AltModifier)
        f = 0.001;
    // The limits are tested with the full step although the change is its fraction f.
    const auto within = [this](double v) { return v >= MinValue && v <= MaxValue; };
    // Moving up raises the value and moving down lowers it, one fractional step for each move
    // event whatever the distance. Example: 12.5 with Step 1.25 and Shift moving up becomes
    // 12.625, written with 1 decimal and " mm".
    if (y < LastY && within(Value + Step))
        Value += f * Step;
    else if (y > LastY && within(Value - Step))
        Value -= f * Step;
    QString text = FloatToText(0, Decimals, Value);
    if (!UnitText.isEmpty())
        text += QLatin1Char(' ') + UnitText;
    edit_->setText(text);
    LastY = y;
}

void TEditMouse::mouseUp()
{
    // Marking the edit modified lets code that checks isModified see a drag as an edit.
    if (Active)
        edit_->setModified(true);
    Active = false;
}

void AttachEditMouse(QLineEdit* edit, UnitFamily family, int unit, double max, double min)
{
    if (!edit)
        return;
    // An older filter is deleted first, so each edit has one drag handler.
    for (TEditMouse* old : edit->findChildren<TEditMouse*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    new TEditMouse(edit, family, unit, max, min);  // owned by the edit
    edit->setProperty(EditTagProperty, 2);
    setBackground(edit, toQColor(EditColorDrag));
}

// ---- Optional values, picture rectangles, common points --------------------------------------

void ShowOptionalValue(const OptionalValue& value, QLineEdit* edit, QCheckBox* box, bool showUnit, int unit,
                       UnitFamily family, int decimals)
{
    if (edit)
        ShowValueInEdit(edit, value.Value, 0, 0, family, unit, decimals < 0 ? 12 : 0, decimals, showUnit);
    if (box)
        box->setChecked(value.Active);
}

bool ReadOptionalValue(OptionalValue& value, QLineEdit* edit, QCheckBox* box, UnitFamily family, int defaultUnit)
{
    // Without a check box the value counts as active. The edit is read with zero limits, that is,
    // any value is accepted.
    value.Active = true;
    const bool ok = edit ? ReadFloatFromEdit(edit, value.Value, family, defaultUnit, 0, 0) : true;
    if (box)
        value.Active = box->isChecked();
    return ok;
}

void FitRectToAspect(const QPoint& corner, int boxWidth, int boxHeight, int pictureWidth, int pictureHeight,
                     QRect& rect)
{
    // Any dimension below 1 gives a rectangle anchored at the origin.
    if (boxWidth < 1 || boxHeight < 1 || pictureWidth < 1 || pictureHeight < 1) {
        rect = QRect(QPoint(0, 0), QPoint(0, 0));
        return;
    }
    const double aspect = double(pictureWidth) / pictureHeight;
    int w = boxWidth, h = boxHeight;
    // The side that fills the box is the one whose picture-to-box ratio is larger. Example: box
    // 200x100 with picture 400x100 gives 2 > 1, so h = lrint(200 / 4) = 50 and the rectangle is
    // 200x50 from corner.
    if (double(pictureWidth) / boxWidth > double(pictureHeight) / boxHeight)
        h = int(std::lrint(boxWidth / aspect));
    else
        w = int(std::lrint(boxHeight * aspect));
    rect = QRect(corner, QPoint(corner.x() + w - 1, corner.y() + h - 1));
}

