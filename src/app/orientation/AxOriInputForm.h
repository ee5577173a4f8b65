#pragma once
// "Ax.Ori Input": the bundle adjustment's input file from the open project (cameras with states and
// parameters, images, control and new points with their codes), written into an editable memo,
// saved as ".axo" and handed to the adjustment program. A thin view over AxOriInput; made per use.

#include <QDialog>

#include <array>
#include <vector>

#include "AxOriInput.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TBodyRecord;
class TMainServices;
class TAxOriCheckModel;

// The input file last saved, for "Adjustment" also in a later use of the dialog; empty until then.
QString& AxOriInputFileName();
// The adjustment program kept in the per-user settings.
QString StoredAdjustmentProgram();
void StoreAdjustmentProgram(const QString& program);

class TAxOriInputForm : public QDialog {
    Q_OBJECT
public:
    explicit TAxOriInputForm(TMainServices* host, QWidget* parent = nullptr);
    ~TAxOriInputForm() override;

    std::vector<TAxOriCameraRecord> CameraParameterRecords;
    TBodyRecord* ControlObject = nullptr;
    TBodyRecord* NewPointObject = nullptr;

    QListView* CheckListBox1 = nullptr;  // images
    QSpinBox* mcmIntSpin2 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QComboBox* ComboBox1 = nullptr;        // control points
    QListView* CheckListBox3 = nullptr;
    QSpinBox* mcmIntSpin3 = nullptr;
    QPushButton* SpeedButton3 = nullptr;
    QComboBox* ComboBox2 = nullptr;        // new points
    QListView* CheckListBox4 = nullptr;
    QSpinBox* mcmIntSpin4 = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QListView* CheckListBox2 = nullptr;  // cameras
    QSpinBox* mcmIntSpin1 = nullptr;
    QPushButton* SpeedButton5 = nullptr;   // take from camera
    QPushButton* SpeedButton6 = nullptr;   // store
    std::array<QLineEdit*, AxOriParameterCount> FlagEdits{};
    std::array<QLineEdit*, AxOriParameterCount> ValueEdits{};
    QLineEdit* Edit1 = nullptr;            // a priori image points
    QLineEdit* Edit2 = nullptr;            // a priori object points
    QPushButton* SpeedButton1 = nullptr;   // Output
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn4 = nullptr;        // Close
    QPushButton* BitBtn1 = nullptr;        // Save
    QPushButton* BitBtn2 = nullptr;        // Adjustment
    QPushButton* BitBtn3 = nullptr;        // Help

    void BuildInputFile();
    // Writes the memo's lines; 0 or the file status.
    int SaveInputFile(const QString& fileName);
    void SaveClick();
    void AdjustmentClick();
    void SetImageStates();
    void SetPointStates(bool control);
    void ShowCameraRecord(int row);
    void TakeFromCamera();
    void StoreCameraRecord();

    // The check lists: rows, ticks and the highlighted rows.
    static int RowCount(const QListView* list);
    static bool IsTicked(const QListView* list, int row);
    static void SetTicked(QListView* list, int row, bool ticked);
    static void SelectRows(QListView* list, const std::vector<int>& rows);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void fillPoints(bool control, int index);

    TMainServices* host_ = nullptr;
    bool shownOnce_ = false;
};
