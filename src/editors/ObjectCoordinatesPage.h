#pragma once
// The "Object coordinates" page of the object properties dialog: the current object's points as
// rows that refer to their points, with every list operation, the point style, the image display
// on click and the import, raster, filter and transform buttons. Changes act on the object at once.

#include "ObjectPointModel.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QToolButton;
class TColorPanel;
class TObjectPointModel;
class TObjectPropertiesForm;
class TPatternCombo;

// 0 none, 1 the current image, 2 all images: where a clicked point is shown. 0 with each dialog.
extern int ObjectImageDisplayMode;

// Dialogs of other libraries the page opens by their registered names ("TPointRasterForm",
// "TTransformPointsForm"); set by the main window. Without them their buttons stay hidden.
struct TObjectPageDialogs {
    std::function<bool(const QString& name)> Available;
    // Makes the dialog, lets prepare set it up, runs it modally; the modal result (0 when none).
    std::function<int(const QString& name, QWidget* parent, const std::function<void(QDialog&)>& prepare)> Run;
};
TObjectPageDialogs& ObjectPageDialogs();

class TObjectCoordinatesPage : public QWidget {
    Q_OBJECT
public:
    explicit TObjectCoordinatesPage(TObjectPropertiesForm& form, QWidget* parent = nullptr);
    ~TObjectCoordinatesPage() override;

    TObjectPointModel& Model() const { return *model_; }
    // Row positions selected in the view, ascending.
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int>& rows);

    void FillPointList();
    // The rows' tick changes are held by point; run before the points change or the rows refill.
    void KeepPointTicks();
    void ShowPointStyle();
    void ListView3DCoordsClick();
    // Header click: sorts by the column; a second click on it reverses the order.
    void ColumnClick(int column);

    void Neu1Click();
    void Bearbeiten1Click();
    void Loeschen1Click();
    void Kopieren1Click();
    void Einfuegen1Click();
    void ResetStandardabw1Click();
    void Alleauswaehlen1Click();
    void Auswahlwechseln1Click();
    void Punkteauswaehlen1Click();
    void MehrfachePunktnummern1Click();
    void Sortieren1Click();
    void AllePunkteladen1Click();
    void Neunummerieren1Click();
    void PunktezuPolygon1Click();
    void PunktezuStrecken1Click();
    void PunktezuPunktwolke1Click();
    void Attribute1Click();
    void Tabellekopieren1Click();
    void BitBtn7Click();  // Import
    void BitBtn3Click();  // Point raster
    void BitBtn9Click();  // Filter
    void BitBtn4Click();  // Transform
    void SpeedButton1Click();  // style dialog

    QTableView* ListView3DCoords = nullptr;
    QLabel* Label47 = nullptr;
    QComboBox* ComboBox1 = nullptr;   // Unit
    QCheckBox* CheckBox1 = nullptr;   // Standard deviations
    QCheckBox* CheckBox3 = nullptr;   // Time stamp
    QToolButton* SpeedButton1 = nullptr;
    TColorPanel* Panel7 = nullptr;
    TPatternCombo* ComboBox7 = nullptr;
    QSpinBox* mcmIntSpin2 = nullptr;
    QCheckBox* CheckBox8 = nullptr;   // 123
    QCheckBox* CheckBox4 = nullptr;   // Display
    std::array<QRadioButton*, 3> RadioGroup1{};
    QPushButton* BitBtn7 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn9 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QMenu* PopupMenuObjectPoints = nullptr;
    // The popup's items by caption, in menu order.
    QAction* Action(const QString& caption) const;

private:
    void refill();
    // Without ask, more than 1000 points not all loaded show the first 1000 without the question.
    void fillPointList(bool ask);
    // The polygon list or the cloud page and the Object page after elements were made of rows.
    void refillMadeElements(bool cloud);
    void clearMarks();
    void afterPointEdit();
    void markModified();
    void stampObject();
    void updateActions();
    std::vector<int> selectedPoints() const;

    TObjectPropertiesForm& form_;
    TObjectPointModel* model_ = nullptr;
    // Each column's direction of its next header click (+1 ascending), kept while the dialog lives.
    std::array<int, ObjectPointColumnCount> columnSign_;
};
