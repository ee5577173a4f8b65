#pragma once
// The shared output window: shows a protocol file, counts, sorts and saves its lines.
#include <QDialog>
#include <QStringList>

class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TMemoForm : public QDialog {
    Q_OBJECT
public:
    explicit TMemoForm(QWidget* parent = nullptr);
    ~TMemoForm() override;

    // Shows the file modally when it exists; a missing file shows nothing and returns at once, with
    // a status-bar note naming it. A
    // file whose last write failed is not shown: the user is told why instead.
    void ShowTextFile(const QString& file);

    // The memo's lines as they stand, edits included (an empty memo has none).
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    // Sorts the lines by character code, ascending ("a - Z") or descending ("Z - a").
    void SortLines(bool ascending);
    // Writes the lines (UTF-8, CR LF) through a temporary file; returns 0 or a file error number
    // (message tells why).
    int SaveLines(const QString& fileName, QString* message = nullptr) const;

    QPlainTextEdit* Memo1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;       // line count
    QPushButton* BitBtn2 = nullptr;  // sort ascending
    QPushButton* BitBtn3 = nullptr;  // sort descending
    QPushButton* BitBtn4 = nullptr;  // save
    QPushButton* BitBtn1 = nullptr;  // close
    QFileDialog* SaveDialog1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BitBtn4Click();
};
