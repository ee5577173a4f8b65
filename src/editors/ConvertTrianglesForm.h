#pragma once
// "Object points from triangles": the current object's mesh vertices as object points of a target
// object, vertices closer than a minimum distance merged; "Append" keeps the target's points.

#include <QDialog>
#include <QString>

class QCheckBox;
class TBodyRecord;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TConvertTrianglesForm : public QDialog {
    Q_OBJECT
public:
    explicit TConvertTrianglesForm(QWidget* parent = nullptr);
    ~TConvertTrianglesForm() override;

    double MinDistance = 0.001;  // mm

    // Reads the distance, makes the target when needed and converts; false (nothing changed, the
    // edit marked) when the distance does not read.
    bool Extract();
    // The object whose points the last Extract made (nullptr before one).
    const TBodyRecord* Target() const { return target_; }

    QLabel* Label2 = nullptr;  // triangles
    QLabel* Label3 = nullptr;  // points
    QLineEdit* Edit1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // Append
    QPushButton* BitBtn1 = nullptr;  // Extract
    QPushButton* BitBtn2 = nullptr;  // Abort
    QPushButton* BitBtn3 = nullptr;  // Help

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString shownDistance_;  // the distance as the field showed it
    const TBodyRecord* target_ = nullptr;
};
