#pragma once
// "Properties" of an object: the selection group (choice, name, info, New, Delete, colour, Visible),
// the Object page (information, dimensions, deletion of parts, texture) and the Transformation page.
// Works on CurrentObject directly; OK reads the dimensions and marks the project modified. The
// object coordinates, polygon, point cloud and triangle pages join at the indexes 2 to 5. A caller
// may name the page to open by the dynamic property "Tag".

#include <QDialog>

#include <array>

#include "ProjectBound.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TBodyRecord;
class TColorPanel;
class TEdit3DPointForm;

class TObjectPropertiesForm : public QDialog, public TProjectBound {
    Q_OBJECT
public:
    explicit TObjectPropertiesForm(QWidget* parent = nullptr);
    ~TObjectPropertiesForm() override;

    bool LoadAllPoints = false;
    bool ShowDeviations = false;
    TEdit3DPointForm* PointEditor = nullptr;

    // Puts a page of another part in place of the empty page at the index (2 to 5).
    void SetPageWidget(int index, QWidget* page);

    void RefreshPages();
    // The selection group and every page show CurrentObject (another dialog may have chosen it).
    void ShowCurrentObject();
    // The project closes (no object is current): the lists and pages let go of its objects.
    void DropProject() override;
    // An object about to be freed leaves the lists; the pages show the current object (none when it
    // was that one).
    void ForgetRecord(const TFreedRecord& freed) override;
    void FillObjectPage();
    // The six box edits of the Object page from the object's bounding box.
    void ShowDimensions(const TBodyRecord& object);
    void ShowTransformation(const TBodyRecord* object);
    void UpdateControlStates();
    // Redraws the image windows: 1 the current image's, 2 all, 0 none.
    static void RedrawImageWindows(int mode);
    bool ApplyChanges();

    // Selection group
    void ComboBox2Select(int index);
    void PreviousObject();
    void NextObject();
    void NewObject();
    void DeleteObject();
    void RenameObject();
    // Object page
    void CalculateDimensions();
    void DeleteObjectPart(int part);  // 0 points, 1 polygons, 2 point cloud, 3 triangles, 4 point images
    void ChooseTextureImage();
    void RemoveTextureImage();
    // Transformation page
    bool ReadTransformation(TBodyRecord* object);
    void AssignTransformation();
    void TransformPoints();

    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Edit1 = nullptr;    // name
    QPushButton* Button1 = nullptr;  // Rename
    QLineEdit* Edit7 = nullptr;    // info
    QPushButton* Button8 = nullptr;  // New
    QPushButton* Button2 = nullptr;  // Delete
    TColorPanel* Panel16 = nullptr;
    QCheckBox* CheckBox2 = nullptr;  // Visible
    QToolButton* SpeedButton6 = nullptr;  // previous
    QToolButton* SpeedButton3 = nullptr;  // next
    QTabWidget* PageControl1 = nullptr;

    QLabel* LabelFormat = nullptr;
    QLabel* LabelFile = nullptr;
    std::array<QLabel*, 5> Counts{};  // points, polygons, cloud, triangles, images
    std::array<QToolButton*, 5> DeleteButtons{};
    QLabel* Label59 = nullptr;  // texture image
    QToolButton* sbTextureImage = nullptr;
    QLabel* LabelCreated = nullptr;
    QLabel* LabelModified = nullptr;
    QGroupBox* GroupDimensions = nullptr;
    std::array<QLineEdit*, 6> Dimensions{};  // Xmin, Xmax, Ymin, Ymax, Zmin, Zmax
    QPushButton* Button5 = nullptr;  // Calculate

    QComboBox* ComboBox3 = nullptr;  // source
    QComboBox* ComboBox4 = nullptr;  // target
    std::array<QLineEdit*, 7> TransformEdits{};  // X0, Y0, Z0, omega, phi, kappa, m
    QTableWidget* StringGrid3 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QLabel* Label66 = nullptr;
    QPushButton* Button3 = nullptr;  // Assign transformation
    QPushButton* Button4 = nullptr;  // Transform object points

    QPushButton* BitBtn2 = nullptr;  // OK
    QPushButton* BitBtn1 = nullptr;  // Close
    QPushButton* BitBtn8 = nullptr;  // Help

signals:
    // After RefreshPages filled the Object and Transformation pages: the other pages fill theirs.
    void PagesRefreshed();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildObjectPage();
    QWidget* buildTransformationPage();
    void fillObjectLists();
    void selectCurrentInCombo();
    TBodyRecord* objectOf(const QComboBox* box) const;
};
