/*
 * Declares a group box that also implements the TPointPanelView interface, so shared point-panel
 * code can ask it to select a point, cut a chip, count chips or take a caught point without
 * knowing the widget type. The remaining public methods are per-control handlers and accessors,
 * and the widget pointers are public members that start as null. The panel holds its TMainServices
 * by reference, so that object must outlive the panel.
 */
#pragma once
// The point selection panel under the project tree: steps through the points of the current image
// or object, centres the image windows on them, overwrites them, catches them in a window, and shows,
// cuts, copies, imports, exports and deletes their point images (chips).

#include <QGroupBox>

#include "PanelFrames.h"
#include "PointPanel.h"

// Forward declarations suffice because the header only stores pointers to these types, which keeps
// the Qt widget headers out of every file that includes it.
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;
class TMainServices;
class TPointImageCtrl;

class TFramePointSelect : public QGroupBox, public TPointPanelView {
    Q_OBJECT
public:
    TFramePointSelect(TMainServices& host, QWidget* parent);
    // Marked override because QGroupBox already has a virtual destructor.
    ~TFramePointSelect() override;

    // TPointPanelView
    int SelectPanelPoint(int kind, int number, int navigation) override;
    void PointImageCut(int kind, int number) override;
    bool SelectionHasPointImages() const override;
    int PointImagePictures() const override;
    void ResetPointNumber() override;
    void TakeCaughtObjectPoint(int number) override;

    void ShowImagePointImages(const TImageRecord* image, int number);
    // The elaborated type specifier declares TBodyRecord at this point, so the header needs no
    // include for it.
    void ShowObjectPointImages(const class TBodyRecord* object, int number);

    // Handlers.
    void Navigate(int navigation);
    void RadioButtonClick();
    void sbCatchPointClick();
    void SpeedButton5Click();
    void SpeedButton1Click();
    void SpeedButton6Click();
    void sbShowPointImageClick();
    void sbMeasurePointImageClick();
    void spNextPointImageClick();
    void sbPrevPointImageClick();
    void sbDeletePointImageClick();
    void PopupPunktbilderKopieren1Click();
    void PopupPunktbilderImportieren1Click();
    void PopupPunktbilderExportieren1Click();
    void Timer2Timer();
    void TrackBar1Change();

    PanelKind Kind() const;
    int SelectedPicture() const;
    int PictureCount() const;
    double PictureScale() const;
    // Read-only view of chipArmed_, which only members of this class can change.
    bool ChipCuttingArmed() const { return chipArmed_; }
    int PanelHeight() const { return height_; }

    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLabel* Label2 = nullptr;  // "Point number" over the number box
    QSpinBox* EditPoint = nullptr;
    QLabel *LabelX = nullptr, *LabelY = nullptr, *LabelZ = nullptr;
    QLineEdit *EditX = nullptr, *EditY = nullptr, *EditZ = nullptr;
    QWidget* PanelPointSelection = nullptr;
    QToolButton *sbFirst = nullptr, *sbPrevious = nullptr, *sbNext = nullptr, *sbLast = nullptr;
    QToolButton *spGotoPoint = nullptr, *sbCatchPoint = nullptr;
    QToolButton *SpeedButton5 = nullptr, *SpeedButton1 = nullptr, *SpeedButton6 = nullptr, *sbShowPointImage = nullptr;
    TPointImageCtrl* PointImageCtrl1 = nullptr;
    QMenu* PopupMenuPointImage1 = nullptr;
    QToolButton *sbMeasurePointImage = nullptr, *sbDeletePointImage = nullptr;
    QToolButton *spNextPointImage = nullptr, *sbPrevPointImage = nullptr;
    QLabel* Label5 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QTimer* Timer2 = nullptr;

private:
    void setPanelHeight(int height);
    void showKindLabels(PanelKind kind);
    void centreWindowsOn(PanelKind kind, int number, const double* typed);
    void releaseChipButton();

    // A reference member, so it is bound once in the constructor and cannot be reseated later.
    TMainServices& host_;
    QWidget* coordinates_ = nullptr;
    QWidget* images_ = nullptr;
    bool chipArmed_ = false;
    // Exposed through PanelHeight and written only by members of this class, such as
    // setPanelHeight.
    int height_ = 0;
};
