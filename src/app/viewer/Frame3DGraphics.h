#pragma once
// The right-docked "Graphics" frame: a picture of the image format with the measured and
// reprojected points, the project in the 3D viewer, and six value rows for the current image's
// interior or exterior orientation or a free object point. A row's change moves the value in
// memory at once and both views follow; "Accept" keeps it, "Reset" and closing bring back what the
// rows changed.

#include "FrameRegistry.h"
#include "GraphicsFrameModel.h"

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class T3Dviewer;
class TViewerPanel;
class TViewport;
class TImagePointBox;

class TFrame3DGraphics : public TFrame {
    Q_OBJECT
public:
    TFrame3DGraphics(TMainServices& host, QWidget* parent);
    ~TFrame3DGraphics() override;

    void InitFrame() override;
    void PrepareFrame() override;
    void RefreshView() override;
    void DropProject() override;
    void ForgetRecord(const TFreedRecord& freed) override;

    void SelectDataSet(int mode);
    void DrawImagePoints();
    void FreeViewer();

    // The row operations (index 0..5).
    void EditChange(int row);
    void UpClick(int row);
    void DownClick(int row);
    void StepChange(int row);

    void Reset1Click();
    void Ursprung1Click();
    void Einpassen1Click();
    void AktuellesBild1Click(TImageChoice choice);
    void ComboBox3Select(int index);
    void ComboBox4Select(int index);
    void Button1Click();  // Reset
    void Button2Click();  // Accept
    void Optionen1Click();
    void CloseFrame();

    bool Busy = false;
    ObjectPointRecord SimulationPoint;
    T3Dviewer* Viewer() const { return viewer_.get(); }
    TViewport* Viewport() const { return viewport_.get(); }
    const TDataRows& Rows() const { return rows_; }
    const TGraphicsEditLog& EditLog() const { return log_; }
    TImageChoice ImageChoice() const { return choice_; }
    // How often the views were redrawn (each RefreshView that ran).
    int RedrawCount() const { return redraws_; }

    QLabel* Panel2 = nullptr;
    QToolButton* spCloseFrame = nullptr;
    QToolButton* spFrameHelp = nullptr;
    QToolButton* spOptions = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QWidget* PaintBox1 = nullptr;  // the picture of the image format
    QWidget* PaintHost = nullptr;       // the contents of the three group boxes
    QWidget* ViewHost = nullptr;
    QWidget* SimulationHost = nullptr;
    TViewerPanel* Panel5 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QComboBox* ComboBox4 = nullptr;
    std::array<QLabel*, 6> NameLabels{};
    std::array<QLineEdit*, 6> Edits{};
    std::array<QToolButton*, 6> UpButtons{};
    std::array<QToolButton*, 6> DownButtons{};
    std::array<QLabel*, 6> StepLabels{};
    std::array<QDoubleSpinBox*, 6> StepEdits{};
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Panel1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    // PopupMenu1: Fit, Origin, Reset, points, polygons, clouds, triangles, cameras, rays, options.
    QAction* Einpassen1 = nullptr;
    QAction* Ursprung1 = nullptr;
    QAction* Reset1 = nullptr;
    QAction* Objektpunkte1 = nullptr;
    QAction* Polygone1 = nullptr;
    QAction* Punktwolken1 = nullptr;
    QAction* Dreiecke1 = nullptr;
    QAction* Kameras1 = nullptr;
    QAction* Bildstrahlen1 = nullptr;
    QAction* Optionen1 = nullptr;
    // PopupMenu2.
    std::array<QAction*, 4> ImageChoices{};
    QAction* GemessenePunkte1 = nullptr;
    QAction* BerechnetePunkte1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class TImagePointBox;
    void showDataControls();
    void fillImageCombo();
    void toggleSwitch(std::uint8_t& value);
    void paintImagePoints(QPainter& painter);

    std::unique_ptr<TViewport> viewport_;
    std::unique_ptr<T3Dviewer> viewer_;
    TDataRows rows_;
    const TImageRecord* boundImage_ = nullptr;  // compared only
    TGraphicsEditLog log_;
    TImageChoice choice_ = TImageChoice::Current;
    int redraws_ = 0;
};

void RegisterGraphicsFrame();
