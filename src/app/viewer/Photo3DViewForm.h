#pragma once
// The "3D graphics" window: the project's objects, clouds and cameras in the viewer, four views,
// display switches, an accuracy colour scale, view commands and Copy. Made on first use and kept;
// "Parameters" edits the seven values of a view.

#include "ViewerSurface.h"

#include <QDialog>

#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class T3Dviewer;
class TMainServices;
class TViewport;

class TEdit7ParForm : public QDialog {
    Q_OBJECT
public:
    explicit TEdit7ParForm(QWidget* parent = nullptr);

    // Scale, X, Y, Z, omega, phi, kappa (angles in degrees).
    std::array<double, 7> Values{};
    int AngleUnitIndex = 1;
    int Kind = 0;

    // Every edit read back (angles in degrees); false at the first invalid one.
    bool ReadValues();

    QLineEdit* Edits[7] = {};
    QPushButton* OkButton = nullptr;
    QPushButton* AbortButton = nullptr;
    QPushButton* AcceptButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

class TPhoto3DViewForm1 : public QDialog {
    Q_OBJECT
public:
    // kind: where the view is drawn; by default what this platform offers.
    TPhoto3DViewForm1(TMainServices& host, QWidget* parent = nullptr,
                      std::optional<ViewerSurfaceKind> kind = std::nullopt);
    ~TPhoto3DViewForm1() override;

    T3Dviewer& Viewer() { return *viewer_; }
    TViewport& View(int kind) { return *viewports_[static_cast<size_t>(kind)]; }
    TViewport& CurrentView();
    TViewerPanel* PanelView() const { return panel_; }
    TEdit7ParForm* ParametersDialog() const { return edit7_.get(); }
    QMenu* PopupMenu() const { return popup_; }

    // Refresh: read the switches and, when valid, show them, apply the view settings and redraw.
    void Aktualisieren1Click();
    // The view commands by index: 0 Reset, 1 Fit, 2 Origin, 3 Center, 4 Coordinates, 5 Update.
    void RunAction(int index);
    void Bookmark();
    void Recall();
    // The view onto the clipboard.
    void CopyView();
    void MinClick();
    void MaxClick();

    QCheckBox* CheckBox36 = nullptr;  // "Points"
    QCheckBox* CheckBox1 = nullptr;   // "Residuals"
    QCheckBox* CheckBox2 = nullptr;   // "Auto"
    QLineEdit* Edit7 = nullptr;       // Size
    QLineEdit* Edit3 = nullptr;       // Factor
    QLineEdit* Edit1 = nullptr;       // scale minimum
    QLineEdit* Edit2 = nullptr;       // scale maximum
    QComboBox* ComboBox1 = nullptr;   // Projection
    QComboBox* ComboBox2 = nullptr;   // Action
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* BitBtn4 = nullptr;   // Update
    QPushButton* Button1 = nullptr;   // Min
    QPushButton* Button2 = nullptr;   // Max
    QPushButton* BitBtn1 = nullptr;   // Close
    QPushButton* BitBtn2 = nullptr;   // Options
    QPushButton* BitBtn3 = nullptr;   // Help
    QWidget* ScalePanel = nullptr;
    QWidget* PaintBox1 = nullptr;     // colour strip
    QWidget* PaintBox2 = nullptr;     // labels

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // typing: the edit the user is typing in, whose text is his even when its setting changed elsewhere.
    bool readSwitches(const QLineEdit* typing = nullptr);
    void showSwitches();
    void showChangedSwitches(const QLineEdit* typing = nullptr);
    void applyViewSettings();
    void loadTextures();
    void projectionChanged(int index);
    void readScaleEnds();
    void showScaleEnds();
    void paintStrip(QPainter& painter, const QSize& size) const;
    void paintLabels(QPainter& painter, const QSize& size) const;

    TMainServices& host_;
    std::unique_ptr<T3Dviewer> viewer_;
    std::array<std::unique_ptr<TViewport>, 4> viewports_;
    std::array<double, 7> bookmark_{};
    std::unique_ptr<TEdit7ParForm> edit7_;
    TViewerPanel* panel_ = nullptr;
    QMenu* popup_ = nullptr;
    bool showing_ = false;
    // The switches as the window last showed or read them.
    struct TShownSwitches {
        bool Points = false;
        bool Errors = false;
        double Size = 0.0;
        double Factor = 0.0;
    };
    std::optional<TShownSwitches> shownSwitches_;
};

// The kept window while it exists (the main window's 3D frame refreshes it).
TPhoto3DViewForm1* Photo3DViewWindow();
void RegisterPhoto3DViewForm();
