#pragma once
// The camera browser: the ".cam" and ".ior" files of a folder with their dates and camera counts,
// the data of a clicked file's camera, removing files, and the chosen files as its result.
#include <QDialog>
#include <QStringList>

#include <atomic>

#include "CameraBrowserRules.h"

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTreeView;

class TCameraBrowserForm : public QDialog {
    Q_OBJECT
public:
    explicit TCameraBrowserForm(QWidget* parent = nullptr);
    ~TCameraBrowserForm() override;

    QString Folder;            // the folder shown, with a trailing separator
    QStringList SelectedFiles; // the result of Load
    TCameraFileFilter CameraFileFilter;

    // Moves the folder tree to the folder and searches it.
    void SetFolder(const QString& folder);
    void SearchCameraFiles();
    void ListView1Click();
    void ButtonLoadClick();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn1Click();
    // The file of a list row.
    QString RowFile(int row) const;
    int RowCount() const;
    int RowCameras(int row) const;
    void SelectRows(const QList<int>& rows);

    QTreeView* ShellTreeView1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // scan sub-directories
    QPushButton* BitBtn1 = nullptr;  // filter
    QCheckBox* CheckBox2 = nullptr;  // apply
    QPushButton* BitBtn4 = nullptr;  // library
    QTreeView* ListView1 = nullptr;
    QLabel* LabelName = nullptr;
    QLabel* LabelType = nullptr;
    QLabel* LabelFormatX = nullptr;
    QLabel* LabelFormatY = nullptr;
    QLabel* LabelWidth = nullptr;
    QLabel* LabelHeight = nullptr;
    QLabel* LabelPixelSize = nullptr;
    QLabel* LabelFocal = nullptr;
    QLabel* StatusFiles = nullptr;
    QLabel* StatusFolder = nullptr;
    QPushButton* ButtonLoad = nullptr;
    QPushButton* BitBtn2 = nullptr;  // close
    QPushButton* BitBtn3 = nullptr;  // remove
    QPushButton* BitBtn5 = nullptr;  // help

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFileSystemModel* folders_ = nullptr;
    QStandardItemModel* files_ = nullptr;
    std::atomic<bool> abort_{false};
    bool searching_ = false;
};
