#pragma once
// Folder chooser (optionally listing the files of one extension) and the file-filter dialog.
#include <QDateTime>
#include <QDialog>
#include <QString>

class QCheckBox;
class QDateTimeEdit;
class QFileInfo;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class QWidget;
class TFolderFilterModel;

// Number of plain files in the folder whose name ends with the extension ("txt" and ".txt" alike,
// letter case ignored); 0 for an empty extension.
int CountFilesWithExtension(const QString& folder, const QString& extension);

class TSelectDirForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TSelectDirForm1(QWidget* parent = nullptr);
    ~TSelectDirForm1() override;

    QString Folder;          // in: folder to open (empty: the program's folder); out: the chosen one
    QString Extension;       // files with this extension are listed and counted; empty: folders only
    QString UpperExtension;  // Extension in capitals with a leading ".", made on show
    int FileCount = 0;       // out: files with Extension in the chosen folder

    // Whether the tree shows an entry: every folder, and files with UpperExtension.
    bool ShellTreeView1AddFolder(const QFileInfo& entry) const;
    // Path of the tree's current entry (the folder of a file entry); empty when there is none.
    QString CurrentPath() const;
    // Moves the tree's current entry to the folder.
    void OpenAt(const QString& folder);

    QTreeView* ShellTreeView1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn3 = nullptr;  // creates the folder named in Edit1
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Abort

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    void BitBtn1Click();
    void BitBtn3Click();

    QFileSystemModel* model_ = nullptr;
    // Scrolls back to the folder the tree opened at, after the model's pending changes.
    void keepOpenedInView();
    QString openedAt_;
    bool keeping_ = false;  // the tree opening the path itself, not the user  // the folder the tree opened at, kept in view while its path is listed
    TFolderFilterModel* filter_ = nullptr;
};

// The folder chooser kept for the whole run (made on first use).
TSelectDirForm1& SelectDirForm1();

class TFilterFileForm : public QDialog {
    Q_OBJECT
public:
    explicit TFilterFileForm(QWidget* parent = nullptr);
    ~TFilterFileForm() override;

    QString FilterText;
    QDateTime CreatedAfter;
    QDateTime CreatedBefore;
    QString Extension;

    // Copies the controls into the fields; unchecked dates give the pickers' outer bounds.
    bool ReadFilterSettings();

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // extension, shown only
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;  // text the names must contain
    QLabel* Label3 = nullptr;
    QCheckBox* DateTimeCheck1 = nullptr;  // the "Created after" picker's box
    QDateTimeEdit* DateTimePicker1 = nullptr;
    QLabel* Label4 = nullptr;
    QCheckBox* DateTimeCheck2 = nullptr;  // the "Created before" picker's box
    QDateTimeEdit* DateTimePicker2 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Abort

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void BitBtn1Click();
};

// Destroys the kept folder chooser so that tests start clean.
void ResetFolderForms();
