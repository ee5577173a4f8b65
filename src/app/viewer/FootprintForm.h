#pragma once
// Graphics > Image footprints: a plan view of the chosen images' footprints on a horizontal plane,
// their camera positions and axes, and the object points with their accuracy symbols.
#include <QDialog>
#include <QImage>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QWidget;
class TBodyRecord;
class TImageRecord;
class TMainServices;
struct TFootprintArea;

class TFootprintForm : public QDialog {
    Q_OBJECT
public:
    explicit TFootprintForm(TMainServices* host, QWidget* parent = nullptr);
    ~TFootprintForm() override;

    // Draws the plot into Picture and shows it.
    void DrawPlot();
    // Puts the plot on the clipboard as a bitmap.
    void CopyPlot();
    // The area := the footprint extents of the last drawing (minima / maxima), then the edits.
    void TakeFootprintMinima();
    void TakeFootprintMaxima();

    // The source: 0 images, 1 stereo models relative, 2 stereo models absolute; fills the list and
    // redraws (the relative mode sets the area -2 .. 2 at Z = -4).
    void SelectSource(int index);

    double Scale() const;
    const TFootprintArea& Area() const;
    double Factor() const;

    QComboBox* ComboBox1 = nullptr;    // selection
    QListWidget* ListBox1 = nullptr;   // images
    QLineEdit* Edit1 = nullptr;        // Xmin
    QLineEdit* Edit2 = nullptr;        // Xmax
    QLineEdit* Edit3 = nullptr;        // Ymin
    QLineEdit* Edit4 = nullptr;        // Ymax
    QLineEdit* Edit9 = nullptr;        // plane height
    QLineEdit* Edit10 = nullptr;       // grid spacing
    QCheckBox* CheckBox1 = nullptr;    // grid
    QCheckBox* CheckBox2 = nullptr;    // optical axis
    QCheckBox* CheckBox3 = nullptr;    // image points
    QCheckBox* CheckBox4 = nullptr;    // imaging path
    QCheckBox* CheckBox5 = nullptr;    // object points
    QCheckBox* CheckBox6 = nullptr;    // footprints
    QCheckBox* CheckBox7 = nullptr;    // camera positions
    QSlider* TrackBar1 = nullptr;
    QLineEdit* EditFactor = nullptr;
    QPushButton* Button1 = nullptr;    // Update
    QPushButton* ButtonClose = nullptr;
    QPushButton* BitBtn1 = nullptr;    // Help
    QPushButton* BitBtn2 = nullptr;    // Options
    QPushButton* Label11 = nullptr;    // "Min."
    QPushButton* Label12 = nullptr;    // "Max."
    QWidget* PaintBox1 = nullptr;
    QImage Picture;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool readDimensions();
    void showDimensions();
    void restoreOrientations();
    void fillList();

    struct SavedOrientation;
    const SavedOrientation* savedOf(const TImageRecord* image) const;
    // The images to draw with their orientations put in, and the object; false when a relative
    // model lacks an image (the drawing stops).
    bool collect(std::vector<TImageRecord*>& images, const TBodyRecord*& object);

    TMainServices* host_ = nullptr;
    std::vector<SavedOrientation> saved_;
    bool shown_ = false;
};

void RegisterFootprintForm();
