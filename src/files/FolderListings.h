#pragma once
// Whether files exist, answered from one listing per folder instead of one file-system call per
// file: opening a project of many images asks for every picture, camera and coordinate file. One
// object serves one reading pass; files made or removed after a folder was listed are not seen.

#include <QHash>
#include <QSet>
#include <QString>

class TFolderListings {
public:
    // A folder is asked file by file directLookups times before it is listed, so that a project of a
    // few images in a big folder does not pay for the listing.
    explicit TFolderListings(int directLookups = 16);

    // The answer of QFileInfo::exists(path).
    bool Exists(const QString& path);

private:
    struct Folder {
        int asked = 0;
        enum State { Unlisted, Listed, Absent, AskEachFile } state = Unlisted;
        QSet<QString> names;   // entries known to exist as listed
        QSet<QString> others;  // symbolic links and every entry case-folded: the file system decides
    };
    void list(const QString& folder, Folder& entry);

    int directLookups_;
    QHash<QString, Folder> folders_;
};
