#pragma once
// Images > Create images: empty images from a template, and image blocks designed by scheme (aerial
// flights, oblique images, rings and spheres, stereo pairs, stations at object points) with a 3D
// preview; made on first use and kept, so the values stay between openings.
#include <QDialog>

#include <array>
#include <memory>
#include <optional>

#include "ImageConfiguration.h"
#include "ViewerSurface.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
class T3Dviewer;
class TMainServices;
class TViewport;

class TNewImagesForm : public QDialog {
    Q_OBJECT
public:
    // kind: where the preview is drawn; by default what this platform offers.
    explicit TNewImagesForm(TMainServices& host, QWidget* parent = nullptr,
                            std::optional<ViewerSurfaceKind> kind = std::nullopt);
    ~TNewImagesForm() override;

    int Scheme() const { return scheme_; }
    const TImageBlockParameters& Parameters() const { return params_; }
    // The block's count from the edits (0 when invalid), also shown in the count label.
    long long UpdateImageCount();
    // "Create" of the single images and of the block; the number of images made.
    int CreateSingleImagesClick();
    int CreateBlockClick();
    // The block as preview images (the earlier preview's removed first); their number.
    int PreviewClick();
    int PreviewCount() const { return PreviewImageCount(); }
    bool Created() const { return created_; }
    // Pop-up commands: 0 Reset, 1 Fit, 2..5 the views XYZ, XY, XZ, YZ, 6 Options.
    void PopupCommand(int index);
    T3Dviewer& Viewer() { return *viewer_; }
    TViewport& CurrentView() { return *viewports_[size_t(view_)]; }

    QSpinBox* SpinNewImages = nullptr;     // "Number of new images"
    QListWidget* ListTemplate = nullptr;   // "Based on image"
    QSpinBox* SpinFirstNumber = nullptr;   // "Image numbers from"
    QPushButton* ButtonCreateSingle = nullptr;
    QComboBox* ComboCategory = nullptr;
    QComboBox* ComboScheme = nullptr;
    QComboBox* ComboCamera = nullptr;
    QComboBox* ComboObject = nullptr;
    QComboBox* ComboUnit = nullptr;
    QToolButton* ButtonArea = nullptr;     // area from the current object
    std::array<QLabel*, 3> ParamLabels{};
    std::array<QLineEdit*, 3> ParamEdits{};  // distance; overlap / angle / base; sidelap / angle
    QLineEdit* EditXFrom = nullptr;
    QLineEdit* EditXTo = nullptr;
    QLineEdit* EditYFrom = nullptr;
    QLineEdit* EditYTo = nullptr;
    QLabel* LabelDirection = nullptr;
    QLineEdit* EditDirection = nullptr;
    QLabel* LabelOblique = nullptr;
    QLineEdit* EditOblique = nullptr;
    QCheckBox* CheckNoise = nullptr;
    QLineEdit* EditPositionNoise = nullptr;
    QLineEdit* EditAngleNoise = nullptr;
    QCheckBox* CheckBitmaps = nullptr;
    QLabel* LabelCount = nullptr;
    QPushButton* ButtonCreateBlock = nullptr;
    QPushButton* ButtonClose = nullptr;
    QPushButton* ButtonHelp = nullptr;
    QPushButton* ButtonPreview = nullptr;
    TViewerPanel* PanelPreview = nullptr;
    QMenu* PopupMenu = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The wheel anywhere in the dialog acts on the preview.
    void wheelEvent(QWheelEvent* event) override;

private:
    void fillSchemes();
    void updateSchemeControls();
    void showParameters();
    bool readParameters(TImageBlockParameters& p);
    TCameraRecord* camera() const;
    int generate(bool preview);
    void redraw();

    TMainServices& host_;
    TImageBlockParameters params_;
    int scheme_ = SchemeAerial;
    int view_ = 0;
    bool created_ = false;
    std::unique_ptr<T3Dviewer> viewer_;
    std::array<std::unique_ptr<TViewport>, 4> viewports_;
};

void RegisterNewImagesForm();
