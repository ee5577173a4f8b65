#pragma once
// The template creation dialog: small synthetic targets for template matching, drawn from a
// pattern, pasted from the clipboard or touched up pixel by pixel, saved as a bitmap.

#include "TmcmImage.h"
#include "Utilities.h"

#include <QDialog>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TColorPanel;
class TTemplateView;

// ---- Headless part --------------------------------------------------------------------------------

struct TTemplateInputs {
    int Width = 21;
    int Height = 21;
    double Dx = 0.0;
    double Dy = 0.0;
    double Angle = 0.0;  // radians
    double A = 9.0;
    double B = 5.0;
    int Pattern = 0;     // 0 ellipse, 1 cone, 2 cross, 3 chessboard, 4 triangles, 5 rectangle
    bool Rgb = false;
    bool EdgeImage = false;
    bool OddSize = true;  // "ungerade": the upright patterns centred on a pixel
    TColor Background = 0x000000;
    TColor Target = 0xFFFFFF;
};

struct TTemplateTexts {
    QString Width, Height, Dx, Dy, AngleDegrees, A, B;
};
// Reads width, height (5..2000), dx, dy, the angle (degrees 0..180), a and b (1..999) in this order,
// each only when the ones before were valid. Returns the index of the first invalid text, -1 when
// all were valid.
int ReadTemplateInputs(const TTemplateTexts& texts, TTemplateInputs& inputs);
// The shown texts of the inputs.
TTemplateTexts TemplateTextsOf(const TTemplateInputs& inputs);
// Centre and the two sizes handed to the pattern drawing.
QPointF TemplatePatternCentre(const TTemplateInputs& inputs);
QPointF TemplatePatternSizes(const TTemplateInputs& inputs);
// A new image of the inputs' size and format with the pattern drawn; foreground gets the number of
// pattern pixels. Nil when the image cannot be made.
std::unique_ptr<TmcmImage> CreateTemplateImage(const TTemplateInputs& inputs, int& foreground);
// Replaces the picture by its edges with the installed edge filter (its simple variant, 3 x 3).
void ApplySimpleEdgeFilter(TmcmImage& image);
// The filter list's edge filter (variant, kernel size) applied to a picture in place, 0 on success;
// the program installs it at start, as the image filters live above this library.
using TemplateEdgeFilter = std::function<int(TmcmImage& image, int variant, int size)>;
void SetTemplateEdgeFilter(TemplateEdgeFilter filter);

// ---- Dialog ---------------------------------------------------------------------------------------

class TCreateTemplateForm : public QDialog {
    Q_OBJECT
public:
    explicit TCreateTemplateForm(QWidget* parent = nullptr);
    ~TCreateTemplateForm() override;

    // The file of the last save; empty when nothing was saved.
    const QString& SavedFileName() const { return savedFile_; }
    const TmcmImage* TemplateImage() const { return image_.get(); }
    const TTemplateInputs& Inputs() const { return inputs_; }
    int ForegroundCount() const { return foreground_; }

    // The buttons' actions.
    bool CreateClick();
    void PasteClick();
    void SaveClick();
    void ImageObjectClick();

private:
    bool readInputs();
    void refreshInputs();

    TTemplateInputs inputs_;
    std::unique_ptr<TmcmImage> image_;
    QString savedFile_;
    int foreground_ = 0;
    int backgroundCount_ = 0;
    int addedImages_ = 0;

    QFormLayout* form_ = nullptr;
    QHBoxLayout* dxRow_ = nullptr;
    QHBoxLayout* dyRow_ = nullptr;
    QComboBox* pattern_ = nullptr;
    QComboBox* format_ = nullptr;
    TColorPanel* background_ = nullptr;
    TColorPanel* target_ = nullptr;
    QCheckBox* edge_ = nullptr;
    QCheckBox* odd_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QLineEdit* dx_ = nullptr;
    QLineEdit* dy_ = nullptr;
    QLabel* centreX_ = nullptr;
    QLabel* centreY_ = nullptr;
    QLineEdit* angle_ = nullptr;
    QLineEdit* a_ = nullptr;
    QLineEdit* b_ = nullptr;
    QLabel* aLabel_ = nullptr;
    QLabel* bLabel_ = nullptr;
    QLabel* angleLabel_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* readout_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* imageObject_ = nullptr;
    QPushButton* fit_ = nullptr;
    QPushButton* pencil_ = nullptr;
    TTemplateView* view_ = nullptr;
};
