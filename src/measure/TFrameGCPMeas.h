#pragma once
// The docked frame "Control point measurement": a point measured in the current image (mode 38)
// and its typed object coordinates stored under one number, as an image point of the image and an
// object point of the current object; browsing and deleting both. The store rule lives in
// GCPMeasRules.h.

#include "GCPMeasRules.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TChildForm1;
class TImageRecord;

class TFrameGCPMeas : public QWidget {
    Q_OBJECT
public:
    explicit TFrameGCPMeas(QWidget* parent = nullptr);
    ~TFrameGCPMeas() override;

    void InitFrame();
    void PrepareFrame();
    void TakeMeasuredPoint(const ImagePointRecord& imagePoint);
    bool ReadInputs();
    void SaveClick();
    void NextFreeClick();
    void ImageStep(int step);   // 0 first, 1 previous, 2 next, 3 last
    void ObjectStep(int step);
    void GotoClick();
    void DeleteImagePointClick();
    void DeleteObjectPointClick();
    void ButtonMeasureClick();
    void ShowImagePoint(int index);
    void ShowObjectPoint(int number);
    void ShowPointCounts();
    void CleanUp();
    std::function<void()> Closed;

    TImageRecord* FrameImage = nullptr;
    ImagePointRecord ImagePoint;
    ObjectPointRecord ObjectPoint;

    QLabel* Panel2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit *EditPoint = nullptr, *Editximage1 = nullptr, *Edityimage1 = nullptr;
    QLineEdit *EditX = nullptr, *EditY = nullptr, *EditZ = nullptr, *Edit1 = nullptr;
    QLabel *Label8 = nullptr, *Label9 = nullptr, *Label11 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox4 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr;
    QPushButton *ButtonMeasure = nullptr, *BitBtn1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    int EditNumber() const;
};

extern TChildForm1* GCPMeasureWindow;
