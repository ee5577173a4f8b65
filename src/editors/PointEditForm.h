#pragma once
// "Edit object point": one object point with number, active flag, coordinates, code and, on the
// Sigma panel, deviations, covariance and time; stores it into a point list (OK, Next) or renames it.

#include "ObjectPoints.h"

#include <QDialog>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;
class QToolButton;
class QWidget;

class TEdit3DPointForm : public QDialog {
    Q_OBJECT
public:
    explicit TEdit3DPointForm(QWidget* parent = nullptr);
    ~TEdit3DPointForm() override;

    ObjectPointRecord Point;
    TCoordinateListXYZ* PointList = nullptr;  // nil: the first store makes CreatedList
    std::unique_ptr<TCoordinateListXYZ> CreatedList;  // taken over by the caller
    ObjectPointRecord InitialPoint;
    // Something was stored into the list while shown ("Next" stores before the dialog ends, so even an
    // aborted dialog may have changed the list).
    bool Stored = false;
    // The indices points were stored at while shown, in order.
    std::vector<int> StoredAt;
    // The index of the point "Rename" removed because it had the new number, -1 when none.
    int RenameDeletedAt = -1;

    bool StorePoint();
    void NextFreeNumber();
    void Next();
    void Rename();
    void ToggleSigma();
    void ZeroAccuracy();
    void CovarianceFromDeviations();
    void DeviationsFromCovariance();
    void EditAttribute();

    QLineEdit* Edit1 = nullptr;      // number
    QToolButton* BitBtn3 = nullptr;  // next free number
    QCheckBox* CheckBox1 = nullptr;  // Active
    std::array<QLineEdit*, 3> Coordinates{};  // X, Y, Z
    QLineEdit* mcmIntEdit1 = nullptr;  // code
    QToolButton* SpeedButton1 = nullptr;  // attribute
    QToolButton* SpeedButton2 = nullptr;  // Sigma
    QPushButton* BitBtn4 = nullptr;  // Next
    QPushButton* BitBtn5 = nullptr;  // Rename
    QPushButton* BitBtn2 = nullptr;  // OK
    QPushButton* BitBtn1 = nullptr;  // Abort
    QPushButton* BitBtn6 = nullptr;  // Help
    QWidget* Panel2 = nullptr;
    QWidget* Panel1 = nullptr;       // the Sigma panel
    std::array<QLineEdit*, 3> Deviations{};  // sX, sY, sZ
    QTableWidget* StringGrid3 = nullptr;
    QDateEdit* MaskEdit1 = nullptr;  // date, four-digit year
    QTimeEdit* MaskEdit2 = nullptr;
    QToolButton* BitBtn10 = nullptr;  // covariance from deviations
    QToolButton* BitBtn7 = nullptr;   // "0"
    QToolButton* BitBtn11 = nullptr;  // deviations from covariance
    QToolButton* BitBtn8 = nullptr;   // time zero
    QToolButton* BitBtn9 = nullptr;   // time now

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showCovariance();
    void fitHeight();
    void setStamp(double stamp);
};
