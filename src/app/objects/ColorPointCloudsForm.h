#pragma once
// Objects > Color point cloud: the chosen object's cloud takes its colours from the selected images,
// with a plan-view preview that leaves the cloud alone.
#include <QDialog>
#include <QImage>

class QLabel;
class QListWidget;
class QPushButton;
class TMainServices;

class TColorPointCloudsForm : public QDialog {
    Q_OBJECT
public:
    explicit TColorPointCloudsForm(TMainServices* host, QWidget* parent = nullptr);

    // Colours the preview only; false when there is nothing to do or the run was aborted.
    bool Preview();
    // Colours the cloud (the project becomes modified when a colour changed) and closes.
    void Colorize();

    QListWidget* ListBox1 = nullptr;  // objects
    QListWidget* ListBox2 = nullptr;  // images, several selectable
    QLabel* PaintBox1 = nullptr;      // preview
    QPushButton* Button1 = nullptr;   // Preview
    QPushButton* BitBtn1 = nullptr;   // OK
    QPushButton* BitBtn2 = nullptr;   // Close
    QPushButton* BitBtn3 = nullptr;   // Help
    QImage PreviewImage;

private:
    bool run(bool preview);
    TMainServices* host_ = nullptr;
};

void RegisterColorPointCloudsForm();
