#pragma once
// Simulation > Noise: random errors added once to the image coordinates, object points, exterior or
// interior orientations of the entries chosen in the list.
#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class TMainServices;

class TNoiseForm : public QDialog {
    Q_OBJECT
public:
    explicit TNoiseForm(TMainServices& host, QWidget* parent = nullptr);

    // The mode's list, captions and values.
    void ShowMode(int mode);
    int Mode() const { return mode_; }
    // Reads the edits into the settings and adds the errors; -1 when an edit is invalid, else the
    // number of elements processed (also shown in a message).
    int Apply();
    // 0 none, 1 all, 2 toggle.
    void SetSelection(int how);

    std::array<QRadioButton*, 4> ModeButtons{};
    std::array<QLabel*, 6> Labels{};
    std::array<QLineEdit*, 6> Edits{};
    QCheckBox* CheckBoxNormal = nullptr;      // "Normal distribution"
    QCheckBox* CheckBoxDistortion = nullptr;  // "Distortion"
    QToolButton* ButtonOptions = nullptr;     // "..."
    QListWidget* ListSelection = nullptr;
    QMenu* PopupMenu = nullptr;
    QPushButton* ButtonApply = nullptr;
    QPushButton* ButtonClose = nullptr;
    QPushButton* ButtonHelp = nullptr;
    int LastCount = -1;

private:
    void updateApply();
    // The captions and values of the mode's edits.
    void showValues();
    TMainServices& host_;
    int mode_ = 0;
};

void RegisterNoiseForm();
