#pragma once
// The "Anaglyphs" dialog: a left and a right project image shifted by x and y parallaxes, mixed in a
// colour mode into a reduced preview and, on "Create", into a new 24-bit project image of the whole
// left image or of a window drawn over the preview. The rules live in AnaglyphImages.h and the
// builder in AnaglyphBuilder.h; the dialog maps its controls onto them.

#include <QDialog>

#include <array>
#include <atomic>

class MoveResizeFrame;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QStatusBar;
class QToolButton;
class TImageRecord;
class TMainServices;

class TAnaglyphForm : public QDialog {
    Q_OBJECT
public:
    TAnaglyphForm(TMainServices& host, QWidget* parent);
    ~TAnaglyphForm() override;

    // Sides: 0 left, 1 right.
    std::array<QComboBox*, 2> ImageCombos{};
    std::array<QGroupBox*, 2> ImageGroups{};
    std::array<QLabel*, 2> ImageViews{};
    // Parallaxes in the order x left, y left, x right, y right.
    std::array<QSlider*, 4> Sliders{};
    std::array<QSpinBox*, 4> Spins{};
    std::array<QPushButton*, 4> ResetLabels{};  // "Left"/"Right" beside the sliders
    QLabel* AnaglyphView = nullptr;
    QCheckBox* CheckLeft = nullptr;
    QCheckBox* CheckRight = nullptr;
    QComboBox* ColorMode = nullptr;
    QPushButton* ButtonColors = nullptr;  // "..."
    QToolButton* ButtonDefineWindow = nullptr;
    QToolButton* ButtonResetWindow = nullptr;
    MoveResizeFrame* WindowFrame = nullptr;
    QPushButton* ButtonPreview = nullptr;
    QPushButton* ButtonCreate = nullptr;
    QPushButton* ButtonAbort = nullptr;
    QPushButton* ButtonHelp = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel = nullptr;  // panel 0
    QProgressBar* Progress = nullptr;

    TImageRecord* LeftImage = nullptr;
    TImageRecord* RightImage = nullptr;
    double Scale = 1.0;  // f: left-image pixels per view pixel

    // Chooses the image of that project number on a side (0 left, 1 right).
    void ChooseImage(int side, int imageNumber);
    void Preview();
    // Asks for the name, builds the anaglyph and adds it to the project; the dialog closes with OK.
    void Create();
    // The parallax spins' values.
    int Parallax(int index) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void imageChosen();
    void colorModeChosen(int index);
    void showColorsDialog();
    void showFrameReadout();
    void abortClick();
    bool picturesReady() const { return picturesMissing().isEmpty(); }
    // Why Preview and Create are greyed: an image not chosen or its picture not loaded; empty when ready.
    QString picturesMissing() const;

    TMainServices& host_;
    bool running_ = false;
    std::atomic<bool> abort_{false};
};

// Registers "TAnaglyphForm" with the main window.
void RegisterAnaglyphForm();
