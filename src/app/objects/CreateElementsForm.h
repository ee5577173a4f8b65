#pragma once
// Objects > Elements: object points of sixteen geometric elements in an object, optionally joined by
// polygons, with a preview in a small 3D view of its own. The generation is ElementGenerator's.
#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class T3Dviewer;
class TBodyRecord;
class TMainServices;
class TViewerPanel;
class TViewport;
struct TElementParameters;

class TCreateElementsForm : public QDialog {
    Q_OBJECT
public:
    explicit TCreateElementsForm(TMainServices& host, QWidget* parent = nullptr);
    ~TCreateElementsForm() override;

    // Selects the element by its list index and applies the page rules.
    void SelectElement(int index);
    // Reads the page of the element; false at the first invalid shown edit.
    bool ReadPage();
    // The count label from the current edits.
    void ShowCount();
    // Generates into the current object (Create) and returns the stored count; -1 when nothing
    // could be started (no object, or an invalid start number or page, refused with "Invalid input").
    int CreateElement();
    // Generates into the preview body and shows it.
    void Preview();
    // Point picking: copies the chosen point of the current object into point 1..3 (which 0..2) or
    // the circle centre (3).
    void PickPoint(int which);

    TElementParameters& Parameters() { return *parameters_; }
    TBodyRecord* PreviewBody() const { return previewBody_.get(); }
    const TViewport* PreviewViewport() const;
    int SelectedElement() const { return element_; }

    QComboBox* ComboBox1 = nullptr;      // object
    QToolButton* SpeedButton4 = nullptr; // new object
    QComboBox* ComboBox2 = nullptr;      // data
    QListWidget* ListBox2 = nullptr;     // elements
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* Edit1 = nullptr;          // start number
    QLabel* Label34 = nullptr;           // count
    QCheckBox* CheckBox2 = nullptr;      // Warning
    QCheckBox* CheckBox3 = nullptr;      // Create polygon
    QPushButton* Button4 = nullptr;      // Preview
    QPushButton* BitBtn2 = nullptr;      // Create
    QPushButton* BitBtn1 = nullptr;      // Close
    QPushButton* BitBtn3 = nullptr;      // Help
    QPushButton* BitBtn10 = nullptr;     // Options
    // Image selection
    QListWidget* ListBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;      // Pt.No. = Image.No.
    // Straight line: point 1 X Y Z, point 2 X Y Z, spacing
    std::array<QLineEdit*, 7> LineEdits{};
    std::array<QPushButton*, 2> LinePick{};
    // Circle/Sphere: centre X Y Z, omega phi kappa, radius, angle, height
    std::array<QLineEdit*, 3> CentreEdits{};
    QPushButton* CentrePick = nullptr;
    std::array<QLineEdit*, 3> AngleEdits{};
    std::array<QLabel*, 3> AngleLabels{};
    QLabel* OrientationLabel = nullptr;
    QLineEdit* RadiusEdit = nullptr;
    QLineEdit* StepEdit = nullptr;
    QLineEdit* HeightEdit = nullptr;
    QLabel* RadiusLabel = nullptr;
    QLabel* StepLabel = nullptr;
    QLabel* HeightLabel = nullptr;
    QCheckBox* CheckBox4 = nullptr;      // Create center point
    // Point raster: Xmin Xmax dX, Ymin Ymax dY, Zmin Zmax dZ; periods, bar count
    std::array<QLineEdit*, 9> RasterEdits{};
    std::array<QLabel*, 3> RasterCounts{};
    QWidget* PeriodGroup = nullptr;
    QLineEdit* PeriodX = nullptr;
    QLineEdit* PeriodY = nullptr;
    QLineEdit* BarEdit = nullptr;
    QLabel* BarLabel = nullptr;
    // Plane
    QComboBox* ComboBox3 = nullptr;
    std::array<QPushButton*, 3> PlanePick{};
    std::array<QLabel*, 3> PlanePoints{};
    std::array<QLineEdit*, 4> PlaneCoefficients{};
    std::array<QLineEdit*, 6> PlaneExtentEdits{};  // Xmin Xmax dX Ymin Ymax dY
    QLineEdit* AlphaEdit = nullptr;
    std::array<QLabel*, 2> PlaneCounts{};
    QPushButton* ExtentsButton = nullptr;
    TViewerPanel* Panel5 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void done(int result) override;

private:
    void fillObjects();
    void objectChosen(int index);
    void newObject();
    void showPage();
    void showPlanePage();
    void showRasterCounts();
    bool noteRefused(QLineEdit* edit);
    // False when the start number is refused ("Invalid input"); an invalid page value only marks its edit
    // and clears pageValid, so that nothing is generated.
    bool readInputs(int& start, bool& pageValid);
    int generate(TBodyRecord* target, TBodyRecord* source, int start, bool ask);
    void redrawPreview(bool fit);

    TMainServices& host_;
    std::unique_ptr<TElementParameters> parameters_;
    std::unique_ptr<TBodyRecord> previewBody_;
    std::unique_ptr<T3Dviewer> viewer_;
    int element_ = -1;
    bool shown_ = false;
    QLineEdit* refused_ = nullptr;  // the edit that stopped the last page reading
};

void RegisterCreateElementsForm();
