#pragma once
// "Polygon properties": name, point numbers as text (checked against the body's points), closed,
// line colour, fill pattern and width of one polygon. Point selection, delete and reverse change
// the polygon at once; OK reads the rest. A new polygon is made by the dialog and handed to the
// caller through TakeNewPolygon.

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TBodyRecord;
class TColorPanel;
class TPatternCombo;
class TPolygonRecord;

class TEditPolyForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditPolyForm(QWidget* parent = nullptr);
    ~TEditPolyForm() override;

    TPolygonRecord* Polygon = nullptr;  // set by the caller; nil for a new polygon
    TBodyRecord* Body = nullptr;
    QStringList PointNumbers;           // the body's point numbers, built at every showing

    // The polygon the dialog made for a caller that passed none (nil otherwise).
    std::unique_ptr<TPolygonRecord> TakeNewPolygon();

    void ShowPolygon();
    void ParsePointNumbers(const QString& text);
    void ChoosePoints();
    void DeletePoints();
    void ReversePoints();
    void Apply();

    QLineEdit* Edit2 = nullptr;        // name
    QLineEdit* Edit1 = nullptr;        // point numbers
    QToolButton* SpeedButton3 = nullptr;  // reverse
    QToolButton* SpeedButton1 = nullptr;  // delete
    QPushButton* Button1 = nullptr;    // point selection
    QCheckBox* CheckBox1 = nullptr;    // closed
    TColorPanel* Panel16 = nullptr;
    TPatternCombo* ComboBox21 = nullptr;
    QSpinBox* mcmIntSpin4 = nullptr;
    QPushButton* BitBtn2 = nullptr;    // OK
    QPushButton* BitBtn1 = nullptr;    // Abort

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPolygonRecord* ensurePolygon();
    std::unique_ptr<TPolygonRecord> made_;
};
