#pragma once
// Images > Image creation: synthetic test patterns and combinations of two project images,
// previewed and added as a new image or put in place of the reference image's picture.
#include <QDialog>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class TImageRecord;
class TMainServices;
class TmcmImage;
class TmcmImageCtrl;
struct TestPatternSettings;

class TCreateImagesForm : public QDialog {
    Q_OBJECT
public:
    explicit TCreateImagesForm(TMainServices* host, QWidget* parent = nullptr);
    ~TCreateImagesForm() override;

    void Generate();
    void Combine();
    void Apply();
    // Shows the parameters of the chosen pattern.
    void ShowPatternControls();
    TestPatternSettings Settings() const;

    const TmcmImage* Generated() const { return generated_.get(); }
    bool Ready() const { return ready_; }
    QString ProposedName() const { return name_; }
    TImageRecord* Reference() const { return reference_; }

    QComboBox* MethodBox = nullptr;
    QSpinBox* WidthSpin = nullptr;
    QSpinBox* HeightSpin = nullptr;
    QLabel* SizeNote = nullptr;  // says that a reference's size was brought within the limits
    QSpinBox* G[4] = {};
    QLabel* GLabel[4] = {};
    QToolButton* BackgroundPanel = nullptr;
    QToolButton* Color1Panel = nullptr;
    QToolButton* Color2Panel = nullptr;
    QToolButton* Grey8Button = nullptr;
    QToolButton* SmoothButton = nullptr;
    QComboBox* ShapeBox = nullptr;
    QComboBox* PaletteBox = nullptr;
    QPushButton* GenerateButton = nullptr;
    QComboBox* Image1Box = nullptr;
    QComboBox* Image2Box = nullptr;
    QComboBox* OperationBox = nullptr;
    QPushButton* CombineButton = nullptr;
    TmcmImageCtrl* View = nullptr;
    QPushButton* ApplyButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* HelpButton = nullptr;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void done(int result) override;

private:
    void fillImageBoxes();
    void showGenerated();
    void chooseColor(QToolButton* panel);
    void noMemory(int width, int height);

    TMainServices* host_;
    std::unique_ptr<TmcmImage> generated_;
    bool ready_ = false;
    QString name_;
    TImageRecord* reference_ = nullptr;
};

void RegisterCreateImagesForm();
