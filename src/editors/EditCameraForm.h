#pragma once
// The camera editor: a thin dialog over CameraEditRules. It works on the given record itself:
// every value the user confirms (OK or a tool button) is stored at once; Abort undoes nothing.
#include <QDialog>

#include <array>

#include "CameraEditRules.h"
#include "ProjectBound.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QWidget;
class TCameraRecord;

class TEditCameraForm : public QDialog, public TProjectBound {
    Q_OBJECT
public:
    explicit TEditCameraForm(QWidget* parent = nullptr);
    ~TEditCameraForm() override;

    TCameraRecord* Camera = nullptr;  // set by the caller before showing
    // The project closes: its camera goes.
    void DropProject() override { Camera = nullptr; }
    // The camera about to be freed is edited no more.
    void ForgetRecord(const TFreedRecord& freed) override { freed.Drop(Camera); }
    // Each show edits the current camera (the main window's camera parameter command).
    bool FollowCurrentCamera = false;

    // Reads every field into the camera in the fixed order; shows "Invalid input" on failure.
    bool ReadCameraEdits();
    void ShowAllPages();
    void ShowImageCoordinateSystem();
    void ShowInteriorOrientation();
    void ShowDescription();

    QLineEdit* Edit(CameraEditField field) const { return edits_[static_cast<size_t>(field)]; }

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // interior orientation
    QWidget* TabSheet2 = nullptr;  // image coordinate system
    QWidget* TabSheet3 = nullptr;  // description
    QComboBox* ComboBox1 = nullptr;  // camera type
    QComboBox* ComboBox3 = nullptr;  // interior transformation
    QComboBox* ComboBox4 = nullptr;  // calibration model
    std::array<QLabel*, 9> ParameterLabels{};  // A1..A5, B1, B2, C1, C2
    QSpinBox* UpDown1 = nullptr;     // fiducial count
    QTableWidget* StringGrid1 = nullptr;
    QWidget* GroupBox3 = nullptr;    // fiducial marks
    QLineEdit* Edit23 = nullptr;     // reseau spacing
    QPushButton* Button1 = nullptr;  // create reseau
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* SpeedButton3 = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QPushButton* SpeedButton5 = nullptr;
    QPushButton* SpeedButton6 = nullptr;
    QPushButton* SpeedButton7 = nullptr;
    QPushButton* SpeedButton8 = nullptr;
    QPushButton* SpeedButton9 = nullptr;
    QPushButton* SpeedButton10 = nullptr;
    QPushButton* SpeedButton11 = nullptr;
    QPushButton* SpeedButton12 = nullptr;
    QPushButton* Button2 = nullptr;  // load picture
    QPushButton* Button5 = nullptr;  // lens map
    QPushButton* BitBtn2 = nullptr;  // OK
    QPushButton* BitBtn9 = nullptr;  // Abort
    QPushButton* BitBtn5 = nullptr;  // Help
    QLabel* LabelName = nullptr;
    QLabel* LabelFile = nullptr;
    QLabel* LabelPicture = nullptr;
    QLabel* LabelLensMap = nullptr;
    QLabel* LensMapTitle = nullptr;  // the lens-map heading, shown with its fields
    QPlainTextEdit* Memo1 = nullptr;

    void ComboBox1Select();
    void ComboBox3Change();
    void ComboBox4Select();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void SpeedButton10Click();
    void SpeedButton11Click();
    void SpeedButton12Click();
    void Button1Click();
    void Button2Click();
    void Button5Click();
    void BitBtn2Click();
    void UpDown1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TCameraEditInput gatherInput() const;
    void showFiducials();
    void setGridRows(int count);
    void clearGridCells();  // all but the row numbers
    void setGridMark(int row, const ImagePointRecord& mark);
    bool readFields(std::initializer_list<CameraEditField> fields, std::initializer_list<double*> targets);
    TCameraRecord* pickCamera();
    int lengthUnit() const;
    bool filling_ = false;
    bool firstShow_ = true;
    std::array<QLineEdit*, CameraEditFieldCount> edits_{};
};

// The editor kept for the whole run (made on first use): every caller shows this one, so the page
// last chosen carries over from one use to the next.
TEditCameraForm& EditCameraForm();
void ResetEditCameraForm();
// Runs the kept editor modally on the camera; its modal result.
int EditCameraModally(TCameraRecord* camera);
