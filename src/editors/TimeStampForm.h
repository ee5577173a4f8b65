#pragma once
// The time stamp dialog: a day count and the time of day of an image.
#include <QDialog>

#include "TimeStampRules.h"

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TEditDateTimeForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditDateTimeForm(QWidget* parent = nullptr);

    int Msec = 0;  // set before showing, read after OK
    int Days = 0;

    QLineEdit* Edit1 = nullptr;  // milliseconds
    QPushButton* SpeedButton1 = nullptr;  // take the milliseconds over
    QSpinBox* IntSpinDays = nullptr;
    QSpinBox* IntSpinHour = nullptr;
    QSpinBox* IntSpinMin = nullptr;
    QDoubleSpinBox* RealSpinSec = nullptr;
    QPushButton* SpeedButton2 = nullptr;  // recompute
    QPushButton* BitBtn2 = nullptr;       // OK
    QPushButton* BitBtn1 = nullptr;       // Abort

    void SpeedButton1Click();
    void SpeedButton2Click();
    const TTimeStamp& Stamp() const { return stamp_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showStamp(bool seconds = true);  // false: the seconds field keeps its text

    TTimeStamp stamp_;
    bool filling_ = false;
};
