#pragma once
// "Create point raster": object points on an X/Y/Z grid from a start number, or a gridded point
// cloud in one of four raster orders, in the current object. OK only when points were made.

#include "PointRaster.h"

#include <QDialog>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TPointRasterForm : public QDialog {
    Q_OBJECT
public:
    explicit TPointRasterForm(QWidget* parent = nullptr);
    ~TPointRasterForm() override;

    PointRasterSettings Settings;  // steps and start number kept between uses, as is the raster order

    // Set by the caller before showing: the cloud raster, or object points.
    void SetPointCloudMode(bool cloud);

    void ShowRasterValues();
    // Reads the nine fields and the start number (extents into the object's point list); marks the
    // first invalid field. Shows the counts.
    bool ReadRasterEdits();
    void Create();

    // Xmin, Xmax, dX, Ymin, Ymax, dY, Zmin, Zmax, dZ
    std::array<QLineEdit*, 9> Edits{};
    std::array<QLabel*, 3> CountLabels{};
    QLabel* LabelCount = nullptr;
    QLineEdit* Edit1 = nullptr;      // start number
    QCheckBox* CheckBox1 = nullptr;  // point cloud
    QComboBox* ComboBox6 = nullptr;  // raster order
    QPushButton* BitBtn1 = nullptr;  // Create
    QPushButton* BitBtn2 = nullptr;  // Abort
    QPushButton* BitBtn3 = nullptr;  // Help

    // Abort, Esc and the close box: the object's extents go back to what they were when shown.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* invalid_ = nullptr;  // the field the last reading stopped at
    // The current object's point-list extents (MinX, MaxX, MinY, MaxY, MinZ, MaxZ) when the dialog was shown.
    std::optional<std::array<double, 6>> shownExtents_;
    void restoreShownExtents();
};

// Forgets the steps, start number and raster order kept from the last use (tests).
void ResetPointRasterFormContents();
