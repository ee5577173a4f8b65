#pragma once
#include "Settings.h"  // OptionalValue
// Numbers in single-line edits: shown in the user's unit with a range hint, read back with an
// optional unit name, a decimal comma or a small calculation ("2*3="), range-checked and coloured.
// An edit that is hidden (its own visibility switched off) is never read: readers return True.

#include "Units.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct ImagePointRecord;

class QCheckBox;
class QComboBox;
class QEvent;
class QLineEdit;
class QPoint;
class QRect;

// Edit colours as 0x00BBGGRR values.
inline constexpr uint32_t EditColorValid = 9956082;    // light yellow: valid or normal
inline constexpr uint32_t EditColorInvalid = 33023;    // orange
inline constexpr uint32_t EditColorDrag = 4709589;     // light green-yellow: a drag edit
// Dynamic property of the edit holding its tag; 2 marks a drag edit.
inline constexpr const char* EditTagProperty = "tag";


void ShowValueInEdit(QLineEdit* edit, double value, double min, double max, UnitFamily family, int unit,
                     int width, int decimals, bool showUnit);
// min = max = 0: no limit. Invalid text colours the edit orange and shows it.
bool ReadFloatFromEdit(QLineEdit* edit, double& value, UnitFamily family, int defaultUnit, double min, double max);
bool ReadIntFromEdit(QLineEdit* edit, int& value, int min, int max, UnitFamily family, int defaultUnit);
// Plain numbers, a decimal comma read as a point (as in every reader here); the font turns red when
// invalid.
bool ValidateFloatEdit(QLineEdit* edit, double& value, double min, double max);
bool ValidateIntEdit(QLineEdit* edit, int& value, int min, int max);
bool ReadLengthFromEdit(QLineEdit* edit, double& value, int defaultUnit, double min, double max);
// Colours the edit as the readers above do, for a text read elsewhere: valid, or invalid and shown.
void MarkReadEdit(QLineEdit* edit, bool valid);
bool ReadAngleFromEdit(QLineEdit* edit, double& value, int defaultUnit, double min, double max);
// A refused value keeps its dialog open: the edit is marked and focused and "Invalid input" is shown.
// Always false, so that a reader can end with `return RefuseEdit(edit);`.
bool RefuseEdit(QLineEdit* edit);
// The same mark and focus without the message, for dialogs whose refusals are shown by the edit alone.
bool MarkRefusedEdit(QLineEdit* edit);
// Takes the refusal mark off again once the edit's value has been taken.
void MarkValidEdit(QLineEdit* edit);
// The red font alone, as the plain readers mark a refusal: for a value that reads but that the
// caller cannot take. Leaves the focus where it is.
void MarkInvalidEdit(QLineEdit* edit);
// Image and point numbers as the files keep them: whole numbers from 1 up. The project reader renumbers
// an image of a lower number, the image coordinate readers drop such points, and an object file writes
// a switched-off point as its negative number. True with the number for such a text (blanks around it
// allowed); every dialog that takes an image or point number reads it through this rule.
bool ReadStorableNumber(const QString& text, int& number);
// The edit's image or point number under ReadStorableNumber; any other text is refused as by RefuseEdit.
bool ReadNumberFromEdit(QLineEdit* edit, int& number);
// Said where the next free image or point number is wanted and there is none (FirstFreeNumberAbove).
QString NoFreeNumberText();
// Shows NoFreeNumberText as an error.
void ShowNoFreeNumber();
// True when there is a next free number; otherwise NoFreeNumberText is shown and false returned, so
// that the caller offers no number instead of one past the largest.
bool HaveNextFreeNumber(const std::optional<int>& next);
// The object name typed or chosen in an editable combo, trimmed (the combo shows it so). A text of
// blanks only is refused as by RefuseEdit; an empty text reads as "" (the caller's default object).
bool ReadObjectNameFromCombo(QComboBox* combo, QString& name);
// "=a op b" with one of * / + -; on success the text becomes the result.
bool EvaluateSimpleExpression(QString& text, double& value);

// Dragging the mouse up or down over a drag edit changes its number by a fraction of a tenth of
// it per row: Shift 0.1, Ctrl 0.01, Alt 0.001. Owned by the edit.
class TEditMouse : public QObject {
    Q_OBJECT
public:
    TEditMouse(QLineEdit* edit, UnitFamily family, int unit, double maxValue, double minValue);

    bool Active = false;
    double Value = 0.0;
    double Step = 0.0;
    int LastY = 0;
    UnitFamily Family = 0;
    int Unit = 0;
    int Decimals = 0;
    QString UnitText;
    double MinValue = 0.0;
    double MaxValue = 0.0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mouseDown(int y);
    void mouseMove(int y, Qt::KeyboardModifiers modifiers);
    void mouseUp();

    QLineEdit* edit_;
};

// Makes the edit a drag control; a second call replaces the first.
void AttachEditMouse(QLineEdit* edit, UnitFamily family, int unit, double max, double min);

// The edit and the check box may each be null.
void ShowOptionalValue(const OptionalValue& value, QLineEdit* edit, QCheckBox* box, bool showUnit, int unit,
                       UnitFamily family, int decimals);
bool ReadOptionalValue(OptionalValue& value, QLineEdit* edit, QCheckBox* box, UnitFamily family, int defaultUnit);

// The largest rectangle of the picture's aspect ratio in the box, at the corner (right and bottom
// inclusive); all zero when a size is below 1.
void FitRectToAspect(const QPoint& corner, int boxWidth, int boxHeight, int pictureWidth, int pictureHeight,
                     QRect& rect);
// Moves the points present in both lists (same number, codes not negative) to the front, pair by
