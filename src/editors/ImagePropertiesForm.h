#pragma once
// The image properties dialog: a thin dialog over ImagePropertiesRules, OrientationRules and
// ImagePointRules. It always shows the current image. The orientation pages edit a working copy that
// OK (or moving to another image) writes back; every other page changes the image at once.
#include <QDialog>
#include <QPalette>

#include <array>

#include "ImagePointRules.h"
#include "ImagePropertiesRules.h"
#include "ProjectBound.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTreeView;
class QTreeWidget;
class QWidget;
class TImagePointModel;
class TImageRecord;
class THistogramBox;

// Module-wide state of the dialog, kept for the run.
extern int ImageDisplayMode;  // 0 none, 1 current image, 2 all images
extern XYcoordinates ImagePointClipboard;
extern InteriorOrientation InteriorOrientationClipboard;
extern bool InteriorOrientationClipboardFilled;
extern ExteriorOrientation ExteriorOrientationClipboard;
extern bool ExteriorOrientationClipboardFilled;

class TImagePropertiesForm : public QDialog, public TProjectBound {
    Q_OBJECT
public:
    explicit TImagePropertiesForm(QWidget* parent = nullptr);
    ~TImagePropertiesForm() override;
    // The project closes: the point table lets go of its image.
    void DropProject() override;
    // The image about to be freed leaves the point table.
    void ForgetRecord(const TFreedRecord& freed) override;

    // Page indices of PageControl1.
    enum Page { PageImage, PageInterior, PageExterior, PagePoints, PageInterest, PageContours };

    void LoadImage();
    // Reads and checks every editable field; "Invalid input" when asked and invalid.
    bool ReadPages(bool message);
    // ReadPages, then the working copy and the number into the image. A number the files cannot hold
    // stops OK; moving on (">", "<") passes it over and stores the rest.
    bool StoreImage(bool movingOn = false);
    void ShowImageProperties();
    void ShowInteriorParameters();
    void ShowOrientation(int mode);  // 0 all, 1 edits, boxes and matrix, 2 the grid
    void ShowImagePoints();
    void ReadPointSelection();
    void ShowPointSelection();
    void ShowResiduals();
    void ShowInterestPointCount();
    void ShowContours();
    void ShowContourPoints();
    const TImagePropertiesState& State() const { return state_; }

    // Rows selected in the point list, ascending.
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int>& rows);

    // Bottom bar.
    QTabWidget* PageControl1 = nullptr;
    QPushButton* BitBtn1 = nullptr;       // OK
    QPushButton* BitBtn2 = nullptr;       // Close
    QPushButton* BitBtnHelp = nullptr;
    QPushButton* SpeedButton3 = nullptr;  // next image
    QPushButton* SpeedButton6 = nullptr;  // previous image
    QLineEdit* Edit34 = nullptr;          // image number jump

    // Image page.
    QLineEdit* EditFileName = nullptr;
    QLabel* LabelFolder = nullptr;
    QLabel* LabelSaved = nullptr;
    QLabel* LabelTimeStamp = nullptr;
    QPushButton* Button9 = nullptr;  // time stamp "..."
    QCheckBox* CheckBoxActive = nullptr;
    QLineEdit* Edit1 = nullptr;      // image number
    QPushButton* BitBtn3 = nullptr;  // next free image number
    QLineEdit* Edit33 = nullptr;     // description
    QLabel* LabelSize = nullptr;
    QLabel* LabelDepth = nullptr;
    std::array<QLineEdit*, 4> FormatEdits{};  // Px, Py, width, height
    QLabel* LabelXRange = nullptr;
    QLabel* LabelYRange = nullptr;
    QLabel* LabelSensor = nullptr;
    QPushButton* SpeedButton1 = nullptr;  // format from pixel size
    QPushButton* SpeedButton2 = nullptr;  // pixel size from format
    QPushButton* Button7 = nullptr;       // rename
    QLabel* LabelMake = nullptr;
    QLabel* LabelModel = nullptr;
    QLabel* LabelAcquired = nullptr;
    QLabel* LabelExposure = nullptr;
    QLabel* LabelAperture = nullptr;
    QLabel* LabelFocal = nullptr;
    QLabel* LabelIso = nullptr;
    QPushButton* Button1 = nullptr;  // histogram "Calculate"
    QCheckBox* CheckBoxAuto = nullptr;
    std::array<QLabel*, 12> HistogramLabels{};  // min, max, mean, sigma per channel
    THistogramBox* PaintBox1 = nullptr;

    // Interior orientation page.
    std::array<QLineEdit*, InteriorEditCount> InteriorEdits{};  // the edits read back, by InteriorEdit
    // Ck, Xh, Yh, A1, A2, A3, R0, B1, B2, C1, C2, Ps, C3, A4, A5, A6, A7, K0: the edits whose colour
    // and read-only state follow "Standard deviations".
    std::array<QLineEdit*, 18> InteriorParameterEdits{};
    QLineEdit* EditRadius = nullptr;
    QLineEdit* EditSector = nullptr;
    QCheckBox* CheckBox3 = nullptr;   // standard deviations
    QComboBox* ComboBox4 = nullptr;   // calibration model
    QLabel* LabelCamera = nullptr;
    QLabel* LabelTransformation = nullptr;
    QLabel* LabelLensMap = nullptr;
    QPushButton* BitBtn4 = nullptr;   // camera manager
    QPushButton* BitBtn10 = nullptr;  // new camera
    QPushButton* Button5 = nullptr;   // lens map
    QPushButton* SpeedButton4 = nullptr;  // reset distortion
    QGroupBox* GroupInterior = nullptr;

    // Transformations page.
    std::array<QLineEdit*, 6> ExteriorEdits{};
    QComboBox* ComboBox3 = nullptr;  // rotation order
    QTableWidget* StringGrid3 = nullptr;
    QPushButton* Button2 = nullptr;   // import rotation matrix
    QPushButton* Button8 = nullptr;   // invert
    QPushButton* Button11 = nullptr;  // transform units
    QPushButton* BitBtn17 = nullptr;  // import orientation
    QPushButton* SpeedButton5 = nullptr;  // reset
    QComboBox* ComboBox2 = nullptr;  // coordinate system
    QComboBox* ComboBox5 = nullptr;  // object
    QComboBox* ComboBox6 = nullptr;  // reference plane
    QComboBox* ComboBox1 = nullptr;  // grid kind
    QTableWidget* StringGrid1 = nullptr;
    QComboBox* ComboBox7 = nullptr;  // grid action
    QPushButton* BitBtn16 = nullptr; // execute
    QGroupBox* GroupExterior = nullptr;

    // Image coordinates page.
    QTreeView* ListView1 = nullptr;
    TImagePointModel* PointModel = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Neu1 = nullptr;
    QAction* Bearbeiten1 = nullptr;
    QAction* Loeschen1 = nullptr;
    QAction* Aktivieren1 = nullptr;
    QAction* Deaktivieren1 = nullptr;
    QAction* Alleauswaehlen1 = nullptr;
    QAction* Auswahlwechseln1 = nullptr;
    QAction* Punkteauswaehlen1 = nullptr;
    QAction* MehrfachePunktNummern1 = nullptr;
    QAction* BildformatPruefen1 = nullptr;
    QAction* Sortieren1 = nullptr;
    QAction* Kopieren1 = nullptr;
    QAction* Einfuegen1 = nullptr;
    QAction* Verzeichnunganzeigen1 = nullptr;
    QAction* Pixelkoordinaten1 = nullptr;
    QAction* Tabellekopieren1 = nullptr;
    QLabel* LabelPointCount = nullptr;
    QLabel* LabelSelectedCount = nullptr;
    QPushButton* BitBtn7 = nullptr;  // import
    QPushButton* BitBtn5 = nullptr;  // transform
    QPushButton* BitBtn9 = nullptr;  // filter
    QPushButton* Button10 = nullptr; // statistics
    std::array<QLabel*, 4> ResidualLabels{};
    std::array<QRadioButton*, 3> RadioGroup1{};

    // Interest points page.
    QLabel* LabelInterestCount = nullptr;
    QPushButton* Button3 = nullptr;  // delete
    QPushButton* BitBtn6 = nullptr;  // to image coordinates
    QPushButton* Button4 = nullptr;  // display
    QPlainTextEdit* Memo1 = nullptr;

    // Contours page.
    QTreeWidget* ListView2 = nullptr;
    QLineEdit* Edit32 = nullptr;
    QComboBox* ComboBox38 = nullptr;
    QLabel* LabelNodes = nullptr;
    QLabel* LabelContourPoints = nullptr;
    QSpinBox* EditProfileLength = nullptr;  // 7 .. 1000
    QSpinBox* EditStepWidth = nullptr;      // 1 .. 1000
    QSpinBox* EditMaxPoints = nullptr;      // 0 .. 10,000,000
    QPushButton* Button6 = nullptr;       // accept
    QPushButton* SpeedButton8 = nullptr;  // delete nodes
    QPushButton* SpeedButton9 = nullptr;  // delete points
    QAction* KonturNeu1 = nullptr;
    QAction* KonturLoeschen1 = nullptr;
    QAction* KonturBearbeiten1 = nullptr;

    // Handlers.
    void SpeedButton3Click();  // next
    void SpeedButton6Click();  // previous
    void Edit34Return();
    void Button7Click();
    void Button9Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void Button1Click();
    void BitBtn4Click();
    void BitBtn10Click();
    void Button5Click();
    void SpeedButton4Click();
    void ComboBox3Click();
    void SpeedButton5Click();
    void Button8Click();
    void Button2Click();
    void Button11Click();
    void BitBtn17Click();
    void BitBtn16Click();
    void CopyInterior();
    void PasteInterior();
    void CopyExterior();
    void PasteExterior();
    void Neu1Click();
    void Bearbeiten1Click();
    void Loeschen1Click();
    void SetSelectedActive(bool active);
    void Alleauswaehlen1Click();
    void Punkteauswaehlen1Click();
    void BitBtn9Click();
    void Auswahlwechseln1Click();
    void MehrfachePunktNummern1Click();
    void BildformatPruefen1Click();
    void Sortieren1Click();
    void Kopieren1Click();
    void Einfuegen1Click();
    void Tabellekopieren1Click();
    void BitBtn7Click();
    void BitBtn5Click();
    void Button10Click();
    void ListView1Click();
    void Button3Click();
    void BitBtn6Click();
    void Button4Click();
    void ListView2SelectItem();
    void Button6Click();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void KonturNeu1Click();
    void KonturLoeschen1Click();
    void KonturBearbeiten1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildImagePage(QWidget* page);
    void buildInteriorPage(QWidget* page);
    void buildExteriorPage(QWidget* page);
    void buildPointsPage(QWidget* page);
    void buildInterestPage(QWidget* page);
    void buildContoursPage(QWidget* page);
    TImagePageInput pageInput() const;
    void markInvalid(int field);
    void moveTo(TImageRecord* image, bool store);
    void refillPoints();
    // The rows' ticks into the points, before an action changes the points or fills the list again.
    void keepPointTicks();
    void markProjectModified();
    void copyChanged();
    int focusedRow() const;
    int focusedContourRow() const;
    // The focused contour's index in list mode; -1 in point mode.
    int focusedListedContour() const;
    void okClick();

    TImagePropertiesState state_;
    QLineEdit* invalidEdit_ = nullptr;  // marked by the last read; its own colours come back first
    QPalette invalidPalette_;
    bool loading_ = false;
    int pageBefore_ = 0;
};
