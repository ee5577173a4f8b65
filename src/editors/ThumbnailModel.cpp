/*
 * Decodes a folder's image files into small thumbnails on worker threads and serves them as a flat
 * list model. SetFolder lists the files by the installed readers' extensions and hands them to
 * SetFiles, which stops any running decode, resets the rows to empty images and maps
 * DecodeThumbnail over the files. The watcher passes each result to resultReady, which stores it,
 * signals the changed row and reports progress; its finished signal clears running_ and emits
 * Finished. Stop cancels and waits, so the destructor does not return while workers still run.
 */
#include "ThumbnailModel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QtConcurrent/QtConcurrentMap>

QImage DecodeThumbnail(const QString& file, int size)
{
    // A JPEG goes to the reader whole from memory: fed from a file in small pieces, the decoder
    // keeps falling back to its slow Huffman path, and entropy decoding is nearly all the work at
    // thumbnail size (the reader already decodes at a reduced DCT scale).
    QBuffer memory;
    {
        QFile device(file);
        // Only a file that starts with the JPEG start-of-image marker FF D8 FF is read into
        // memory; any other file, or one that does not open, leaves the buffer empty.
        if (device.open(QIODevice::ReadOnly) && device.peek(3) == QByteArray("\xFF\xD8\xFF", 3))
            memory.setData(device.readAll());
    }
    QImageReader reader;
    // An empty buffer (not a JPEG, unreadable or empty file) lets the reader open the file by name
    // and detect the format itself.
    if (memory.data().isEmpty()) {
        reader.setFileName(file);
    } else {
        memory.open(QIODevice::ReadOnly);
        reader.setDevice(&memory);
        // The format is fixed because the header check has already identified the data as JPEG.
        reader.setFormat("jpeg");
    }
    // The picture is turned by its stored orientation while it is read.
    reader.setAutoTransform(true);
    QSize full = reader.size();
    // The reader only scales down: 4000 x 3000 at size 100 becomes 100 x 75, while 64 x 48 is read
    // at full size. expandedTo keeps a very thin picture from reaching zero, e.g. 10000 x 20 gives
    // 100 x 0, which becomes 100 x 1.
    if (full.isValid() && (full.width() > size || full.height() > size)) {
        full.scale(size, size, Qt::KeepAspectRatio);
        reader.setScaledSize(full.expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    // When the size was unknown or the reader ignored the scaled size, the full image is scaled
    // here after decoding.
    if (!image.isNull() && (image.width() > size || image.height() > size))
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QStringList ImageFilesOfFolder(const QString& folder)
{
    QStringList masks;
    // One mask per reader format, e.g. "*.png".
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        masks << QStringLiteral("*.") + QString::fromLatin1(format);
    const QDir dir(folder);
    QStringList files;
    // Only files are listed, sorted by name with case ignored, and they are returned as full
    // paths.
    for (const QString& name : dir.entryList(masks, QDir::Files, QDir::Name | QDir::IgnoreCase))
        files << dir.filePath(name);
    return files;
}

TThumbnailModel::TThumbnailModel(QObject* parent) : QAbstractListModel(parent)
{
    connect(&watcher_, &QFutureWatcher<QImage>::resultReadyAt, this, &TThumbnailModel::resultReady);
    connect(&watcher_, &QFutureWatcher<QImage>::finished, this, [this] {
        running_ = false;
        emit Finished();
    });
}

TThumbnailModel::~TThumbnailModel()
{
    Stop();
}

void TThumbnailModel::SetFolder(const QString& folder)
{
    folder_ = folder;
    SetFiles(folder.isEmpty() ? QStringList() : ImageFilesOfFolder(folder));
}

void TThumbnailModel::SetFiles(const QStringList& files)
{
    Stop();
    beginResetModel();
    files_ = files;
    // One null image per file; HasThumbnail reports null rows as not decoded, which also covers
    // files that failed to read.
    thumbnails_.assign(static_cast<size_t>(files.size()), QImage());
    decoded_ = 0;
    endResetModel();
    emit Progress(0, static_cast<int>(files_.size()));
    // An empty list finishes at once, and no future is started.
    if (files_.isEmpty()) {
        emit Finished();
        return;
    }
    // The size is captured by value, so changing ThumbnailSize later does not affect a decode that
    // is already running.
    const int size = ThumbnailSize;
    running_ = true;
    watcher_.setFuture(QtConcurrent::mapped(files_, [size](const QString& file) { return DecodeThumbnail(file, size); }));
}

void TThumbnailModel::Stop()
{
    if (watcher_.isRunning()) {
        watcher_.cancel();
        watcher_.waitForFinished();
    }
    // running_ is cleared even when no decode was running.
    running_ = false;
}

bool TThumbnailModel::Running() const
{
    return running_;
}

QString TThumbnailModel::File(int row) const
{
    return row >= 0 && row < files_.size() ? files_.at(row) : QString();
}

bool TThumbnailModel::HasThumbnail(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < thumbnails_.size() && !thumbnails_[static_cast<size_t>(row)].isNull();
}

int TThumbnailModel::rowCount(const QModelIndex& parent) const
{
    // This is a flat list, so only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

QVariant TThumbnailModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= files_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(files_.at(row)).fileName();
    case Qt::DecorationRole:
        // The pixmap is rebuilt from the stored image on each request.
        return HasThumbnail(row) ? QVariant(QPixmap::fromImage(thumbnails_[static_cast<size_t>(row)])) : QVariant();
    case Qt::SizeHintRole:
        return QSize(ThumbnailSize + 20, ThumbnailSize + 30);
    case Qt::ToolTipRole:
    // The tooltip and FileRole both return the full path.
    case FileRole:
        return files_.at(row);
    default:
        return {};
    }
}

void TThumbnailModel::resultReady(int index)
{
    // Results that arrive after Stop, or whose index lies outside the current list, are dropped.
    if (!running_ || index < 0 || static_cast<size_t>(index) >= thumbnails_.size())
        return;
    thumbnails_[static_cast<size_t>(index)] = watcher_.resultAt(index);
    // decoded_ counts every result that arrives, including null images from files that did not
    // read.
    ++decoded_;
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed, {Qt::DecorationRole});
    emit Progress(decoded_, static_cast<int>(files_.size()));
}
