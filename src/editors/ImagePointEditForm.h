#pragma once
// The image point editor: number, x', y', code and active flag of one image point.
#include <QDialog>

#include "ImagePoints.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class TEdit2DpointForm : public QDialog {
    Q_OBJECT
public:
    explicit TEdit2DpointForm(QWidget* parent = nullptr);

    // Set both before showing. Editing marks EditPoint as a point of PointList, whose own number then
    // stays allowed.
    ImagePointRecord EditPoint;
    const TCoordinateListXY* PointList = nullptr;
    bool Editing = false;

    QLineEdit* Edit1 = nullptr;  // number
    QLineEdit* Edit2 = nullptr;  // x'
    QLineEdit* Edit3 = nullptr;  // y'
    QLineEdit* Edit4 = nullptr;  // code
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* BitBtn3 = nullptr;  // next free number
    QPushButton* BitBtn2 = nullptr;  // OK
    QPushButton* BitBtn1 = nullptr;  // Abort

    void BitBtn2Click();
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int ownNumber_ = 0;
};
