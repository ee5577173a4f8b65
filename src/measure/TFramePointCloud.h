#pragma once
// The docked frame "Point cloud": fills the point cloud of a target object by monoplotting an image
// or an object raster onto the current object's triangle mesh (PointCloudRaster.h), and shows and
// cycles the object measurement's method settings. Esc during a run asks "Abort measurement?".

#include "PointCloudRaster.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

class TFramePointCloud : public QWidget {
    Q_OBJECT
public:
    explicit TFramePointCloud(QWidget* parent = nullptr);
    ~TFramePointCloud() override;

    void InitFrame();
    void PrepareFrame();
    void CleanUp();
    void ShowMethods();
    void ShowArea();
    // Reads the raster of ComboBox1's kind; stops at the first invalid field.
    bool ReadArea();
    void ButtonMeasureClick();
    void ImageRowClicked(int row);
    void CycleOperator();
    void CycleMethod();
    void CycleMatching();

    // The raster definitions, kept between uses of the frame.
    static TImageRaster ImageRaster;
    static TObjectRaster ObjectRaster;

    std::function<void()> Closed;
    std::function<void()> Help;
    // Shows a refusal; tests replace it.
    std::function<void(const QString&)> ShowError;
    // "Abort measurement?": true for Yes. Tests replace it.
    std::function<bool()> AskAbort;
    // The object tree and the windows follow a run.
    std::function<void()> Changed;

    QLabel* Panel2 = nullptr;
    QToolButton *spFrameHelp = nullptr, *spCloseFrame = nullptr;
    QPushButton* Panel1 = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox4 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QLabel *Label5 = nullptr, *Label2 = nullptr, *Label7 = nullptr, *Label9 = nullptr, *Label3 = nullptr,
           *Label4 = nullptr, *Label6 = nullptr;
    QPushButton* ButtonMeasure = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr;
    QLabel *Label1 = nullptr, *Label16 = nullptr, *Label14 = nullptr;
    QComboBox* ComboBox2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool running_ = false;
};
