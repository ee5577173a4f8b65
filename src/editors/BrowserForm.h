#pragma once
// The image browser: a folder tree and the folder's images as thumbnails; the selected images are
// added to the project ("Load"), or added and opened in windows ("Window").
#include <QDialog>
#include <QImage>
#include <QStringList>

class QFileSystemModel;
class QLabel;
class QListView;
class QPushButton;
class QTreeView;
class TThumbnailModel;

// "Greyvalues 8 bit", "Color values 8 bit", "RGB 24 bit" or "Unknown image format".
QString ImageColorText(QImage::Format format);
// The colour text of an image file, by the pixels the file itself holds.
QString ImageFileColorText(const QString& file);
// Adds the files as project images with the next free numbers; with openWindows each becomes the
// current image and its window is shown. Returns the number added.
int AddBrowserImages(const QStringList& files, bool openWindows);

class TBrowserForm : public QDialog {
    Q_OBJECT
public:
    explicit TBrowserForm(QWidget* parent = nullptr);
    ~TBrowserForm() override;

    // The folder shown; the caller hands over the folder it kept, and showing goes to the process's
    // current folder.
    QString Folder;

    void SetFolder(const QString& folder);
    QStringList SelectedFiles() const;
    void SelectThumbnails(const QList<int>& rows);
    void ThumbClick();
    void ButtonLoadClick();
    void ButtonLoadWindowClick();
    TThumbnailModel* Thumbnails() const { return thumbnails_; }

    QTreeView* ShellTreeView1 = nullptr;
    QListView* mcmThumbView1 = nullptr;
    QLabel* LabelWidth = nullptr;
    QLabel* LabelHeight = nullptr;
    QLabel* LabelDate = nullptr;
    QLabel* LabelTime = nullptr;
    QLabel* LabelColor = nullptr;
    QLabel* StatusFiles = nullptr;
    QLabel* StatusFile = nullptr;
    QPushButton* ButtonLoad = nullptr;
    QPushButton* ButtonLoadWindow = nullptr;
    QPushButton* BitBtn2 = nullptr;  // close
    QPushButton* BitBtn5 = nullptr;  // help

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QFileSystemModel* folders_ = nullptr;
    TThumbnailModel* thumbnails_ = nullptr;
};
