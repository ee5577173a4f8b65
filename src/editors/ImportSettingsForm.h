#pragma once
// The settings between choosing a coordinate file and importing it into an object: a preview of the
// file's head, unit, scale, offset, separators and whether the scale and offset stay with the object.
// Comment and decimal characters are shown only. Lives for one import.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TImportForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportForm(QWidget* parent = nullptr);
    ~TImportForm() override;

    QString FileName;
    QString FormatName;
    bool SaveTransformation = false;

    QPlainTextEdit* Memo1 = nullptr;  // preview
    QLabel* Label11 = nullptr;        // format name
    QComboBox* ComboBox36 = nullptr;  // unit
    QCheckBox* CheckBox1 = nullptr;   // Unit
    QLineEdit* Edit1 = nullptr;       // Scale
    QLineEdit* Edit3 = nullptr;       // offset X
    QLineEdit* Edit4 = nullptr;       // offset Y
    QLineEdit* Edit5 = nullptr;       // offset Z
    QLineEdit* Edit2 = nullptr;       // Delimiter
    QCheckBox* CheckBox5 = nullptr;   // Tab
    QCheckBox* CheckBox2 = nullptr;   // Space
    QLineEdit* Edit10 = nullptr;      // Comment char (shown only)
    QComboBox* ComboBox2 = nullptr;   // Decimal point (shown only)
    QCheckBox* CheckBox3 = nullptr;   // Save
    QPushButton* OkButton = nullptr;
    QPushButton* BitBtn2 = nullptr;   // Abort
    QPushButton* BitBtn1 = nullptr;   // Help

    // Fills the controls from the file and the layout settings; false when the file does not exist.
    bool ShowSettings();
    void ComboBox36Change(int unit);
    // Reads the fields into the layout settings; false (dialog kept open) at the first invalid field.
    bool ReadImportSettings();

protected:
    void showEvent(QShowEvent* event) override;
};
