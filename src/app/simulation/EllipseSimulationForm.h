#pragma once
// Simulation > Ellipse eccentricity: a 3D circle (or a sphere's outline) imaged by the checked images,
// ellipses fitted to its images, their centres compared and intersected; intervals, a batch over an
// object's points and an output log. The main window keeps one instance. TSimuIntervalForm is its
// interval dialog.
#include <QDialog>

#include <array>
#include <memory>
#include <vector>

#include "EllipseSimulation.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QWidget;
class TBodyRecord;
class TMainServices;

class TSimuIntervalForm : public QDialog {
    Q_OBJECT
public:
    explicit TSimuIntervalForm(const TSimulationInterval& interval, QWidget* parent = nullptr);
    // OK: closes only with three numbers, maximum >= minimum and delta > 0.
    void OkClick();
    TSimulationInterval Interval;
    QLineEdit* MinimumEdit = nullptr;
    QLineEdit* MaximumEdit = nullptr;
    QLineEdit* DeltaEdit = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
};

class TSimuEllipseForm : public QDialog {
    Q_OBJECT
public:
    explicit TSimuEllipseForm(TMainServices* host, QWidget* parent = nullptr);
    ~TSimuEllipseForm() override;

    // Reads and validates the parameters into the settings; false when one is invalid.
    bool ReadParameters();
    // "Calculate ellipses" (intersect false) and "Ellipse+Intersection" (true), over the interval
    // when one is active; the number of runs made.
    int CalculateClick(bool intersect);
    // "Intersection": the status of IntersectEllipseCentres.
    int IntersectionClick();
    // "Batch"; the file status (-1 when it could not start).
    int BatchClick();
    void TestClick();
    void ObjectClick();
    // The image-point buttons: projected (false) or fitted (true) centres.
    void StoreCentresClick(bool fitted);
    // The 3D-point button: false without a current object.
    bool StorePointClick();
    // Opens the interval dialog for one of the interval edits.
    void IntervalClick(QLineEdit* edit);
    // Clicking an image of the list.
    void ImageClicked(int row);

    // "3D circle"
    QLineEdit* NumberEdit = nullptr;  // Edit9
    QPushButton* PickButton = nullptr;
    std::array<QLineEdit*, 3> CentreEdits{};   // Edit1..3
    QLineEdit* RadiusEdit = nullptr;            // Edit4
    std::array<QLineEdit*, 3> AngleEdits{};     // Edit5..7
    QLineEdit* CountEdit = nullptr;             // Edit8
    QLineEdit* ObjectNameEdit = nullptr;        // Edit10
    QPushButton* ObjectButton = nullptr;
    QRadioButton* CircleButton = nullptr;
    QRadioButton* SphereButton = nullptr;
    std::array<QLineEdit*, 6> OrientationEdits{};  // Edit45..50
    // "Images"
    QListWidget* ImageList = nullptr;
    // "Image space"
    std::array<QLabel*, 2> CentreLabels{};
    std::array<QLabel*, 8> EllipseLabels{};  // x', y', a, b, alpha, s0, mb, a/b
    std::array<QLabel*, 2> EccentricityLabels{};
    std::array<QLabel*, 2> CentroidLabels{};
    QLineEdit* StarCountEdit = nullptr;  // Edit44
    std::array<QLabel*, 2> StarLabels{};
    std::array<QLabel*, 2> CorrectedLabels{};
    QPushButton* StoreCentreButton = nullptr;
    QPushButton* StoreEllipseButton = nullptr;
    QComboBox* UnitBox = nullptr;
    QCheckBox* DistortionBox = nullptr;
    QPushButton* CalculateButton = nullptr;
    QCheckBox* StepwiseBox = nullptr;
    QPushButton* TestButton = nullptr;
    QSlider* ZoomBar = nullptr;
    QWidget* EllipseView = nullptr;  // PaintBox1
    QWidget* ImageView = nullptr;    // PaintBox2
    // "Intersection"
    std::array<QLabel*, 7> PointLabels{};       // Pt.No., X, Y, Z, sX, sY, sZ
    std::array<QLabel*, 3> NominalDiffLabels{};
    std::array<QLabel*, 3> CircleDiffLabels{};
    QPushButton* StorePointButton = nullptr;
    QPushButton* IntersectionButton = nullptr;
    QPushButton* EllipseIntersectionButton = nullptr;
    QLabel* StatusLabel = nullptr;
    // "Batch processing"
    QComboBox* SourceBox = nullptr;
    QLineEdit* TargetEdit = nullptr;
    QPushButton* BatchButton = nullptr;
    QCheckBox* SaveImagePointsBox = nullptr;
    QCheckBox* ContourPointsBox = nullptr;
    // "Output log"
    QCheckBox* FileBox = nullptr;
    QLineEdit* FileEdit = nullptr;
    QPushButton* FileButton = nullptr;
    QPushButton* CloseFileButton = nullptr;
    QPushButton* ShowFileButton = nullptr;
    QCheckBox* LogCircleBox = nullptr;
    QCheckBox* LogEllipseBox = nullptr;
    QCheckBox* LogCoordinatesBox = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* HelpButton = nullptr;

    TEllipseSimulationSettings Settings;
    std::vector<TEllipseRecord> Records;
    XYcoordinates CentreTrack;
    ObjectPointRecord EllipsePoint, CirclePoint;
    CircleParameters RecordsCircle;   // the circle the records were made from
    ObjectPointRecord NominalCentre;  // the circle centre of the intersection shown
    bool HasCirclePoint = false;  // an intersection has given CirclePoint
    TSimulationInterval Interval;
    QLineEdit* IntervalEdit = nullptr;
    int CurrentRecord = -1;

    // Every way out (Close, Esc, the window's x) closes the output log and releases the records.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillSourceBox();
    std::vector<TImageRecord*> checkedImages() const;
    const ExteriorOrientation* intervalExterior() const;
    bool runOnce(bool intersect);
    int intersectCentres();  // IntersectEllipseCentres on the records, numbered as they are
    void takeIntersection(const TEllipseIntersection& result);  // nothing for 2018
    void showRecord(int index);
    void showIntersection();
    void writeLog();
    void paintEllipse(QWidget& view);
    void paintImage(QWidget& view);
    void addObject(TBodyRecord* body, const XYZcoordinates& points);
    void markChanged();

    TMainServices* host_ = nullptr;
    TEllipseOutputLog log_;
    QString agreedLog_;  // the log file the save dialog or the user's Yes agreed to replace
    int clickedImage_ = -1;                // image number last clicked
    std::unique_ptr<ExteriorOrientation> clicked_;  // the dialog's copy of its orientation
};

void RegisterSimuEllipseForm();
