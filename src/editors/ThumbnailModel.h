#pragma once
// Thumbnails of a folder's images as a list model. The pictures are decoded on worker threads at
// thumbnail size (the reader scales while decoding) and arrive row by row, so the view stays
// responsive and the first rows show long before the last is read.
#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QImage>
#include <QStringList>

#include <vector>

// The picture at most size x size pixels (aspect kept); null when it does not read.
QImage DecodeThumbnail(const QString& file, int size);
// The image files of a folder (by the extensions of the installed readers), in name order.
QStringList ImageFilesOfFolder(const QString& folder);

class TThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int FileRole = Qt::UserRole + 1;

    explicit TThumbnailModel(QObject* parent = nullptr);
    ~TThumbnailModel() override;

    int ThumbnailSize = 100;

    // Lists the folder and starts decoding its thumbnails (a running decode is stopped first).
    void SetFolder(const QString& folder);
    void SetFiles(const QStringList& files);
    // Stops decoding; thumbnails read so far stay.
    void Stop();
    bool Running() const;
    int Decoded() const { return decoded_; }
    QString Folder() const { return folder_; }
    QString File(int row) const;
    bool HasThumbnail(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    // Thumbnails decoded so far of the total.
    void Progress(int decoded, int total);
    void Finished();

private:
    void resultReady(int index);
    QString folder_;
    QStringList files_;
    std::vector<QImage> thumbnails_;
    int decoded_ = 0;
    bool running_ = false;  // until the last result has arrived
    QFutureWatcher<QImage> watcher_;
};
