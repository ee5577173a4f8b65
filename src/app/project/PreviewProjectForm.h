#pragma once
// Project > Preview project: a folder tree, the projects found there, and a preview of the chosen
// one as its summary, its text or its pictures. OK hands the chosen file to the Open command.

#include <QDialog>

#include <atomic>
#include <memory>

#include "CommandContracts.h"
#include "UiHelperRules.h"

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTreeView;
class QTreeWidget;
class QWidget;
class TMainServices;
class TProjectParameters;

class TPreviewProjectForm : public QDialog, public TProjectFileChooser {
    Q_OBJECT
public:
    TPreviewProjectForm(TMainServices& host, QWidget* parent);
    ~TPreviewProjectForm() override;

    QString ChosenProjectFile() const override { return chosen_; }

    // Lists the projects of the folder (the tree goes there too).
    void ListFolder(const QString& folder);
    // The preview of the selected row by the chosen view kind.
    void ListView1Click();
    void BitBtn1Click();  // Filter
    void BitBtn2Click();  // Load
    void BitBtn4Click();  // Help

    QTreeView* ShellTreeView1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // sub-folders
    QCheckBox* CheckBox2 = nullptr;  // filter on
    QPushButton* BitBtn1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QRadioButton* RadioDetails = nullptr;
    QRadioButton* RadioText = nullptr;
    QRadioButton* RadioImages = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QWidget* Panel4 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QPushButton* AbortListing = nullptr;  // shown while a folder tree is read
    // The thumbnail box of the last Images preview (nil before one).
    QScrollArea* Thumbnails() const { return thumbs_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillList();
    void listFolderOnce();
    void showImages(const QString& projectFolder);

    TMainServices& host_;
    QFileSystemModel* folders_ = nullptr;
    QScrollArea* thumbs_ = nullptr;
    std::unique_ptr<TProjectParameters> preview_;
    QString folder_;
    QString chosen_;
    int generation_ = 0;  // a new preview stops the pictures of the old one
    bool shownOnce_ = false;
    bool followStartNode_ = false;  // the start folder's node is kept in view while its parents load
    bool listing_ = false;
    bool relist_ = false;                      // a folder was clicked while another was read
    std::atomic_bool* runningAbort_ = nullptr;  // stops the listing that runs
};

void RegisterPreviewProjectForm();
