#pragma once
// Whether a newer program file has been published: in the distribution folder (a folder where new
// builds are placed) or in the version list of the update server. Nothing here downloads or
// unpacks anything.

#include "StatusCodes.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

// Where updates are looked for (settings "Updates/..."); empty entries mean no check.
struct TUpdateSettings {
    QString DistributionFolder;
    QString Server;    // https address of the update server
    QString ListName;  // the program's word in the version list
};
TUpdateSettings ReadUpdateSettings();

// True when the distribution folder holds a file of the program file's name that is newer.
bool IsNewerVersionAvailable(const QString& programFile, const QString& distributionFolder);
// The distribution folder in the system's file explorer; false when there is none to open.
bool OpenDistributionFolder(const QString& distributionFolder);

// Statuses of the connection.
enum : int {
    HttpOk = Status::Ok,
    HttpNoVersionList = Status::NoVersionList,
    HttpNoTargetFile = Status::NoTargetFile,
    HttpFailed = Status::DownloadFailed
};

// The most bytes a reply of the update server may have: the version list is a few lines.
inline constexpr qint64 kUpdateReplyLimit = 64 * 1024;
// Fetches the address's reply as text; false for a failure or a reply longer than limit (the
// reading stops there).
bool FetchUpdateText(const QString& address, QString& text, qint64 limit = kUpdateReplyLimit);

// The date of the program's entry (key listName + "_en") of a version list: the text between the
// entry's second comma and the next semicolon without its last character, in seconds since 1970
// (UTC). 9008 when there is no such entry, 9010 when the date is not a whole number.
int ParseVersionListDate(const QString& list, const QString& listName, QDateTime& date);

class THttpConnection {
public:
    // Fetches a text by GET; false on failure. Empty: the system's network access.
    using TFetch = std::function<bool(const QString& address, QString& text)>;

    QString ProgramFile;
    QString TargetFile;
    QString Host;
    QString BaseAddress;  // the server's address; the version list is "currentVersions.php" there
    QString FileName;
    QString ListName;
    TFetch Fetch;

    bool Loaded() const { return loaded_; }
    const QString& VersionList() const { return list_; }
    // Requests the version list (https only).
    int Connect();
    void Disconnect();
    // Whether the server's date of the program is later than the program file's.
    bool CheckNewerVersion(int& status);
    // Never transfers: the statuses of what is missing, else 9010.
    int DownloadFile();

private:
    bool loaded_ = false;
    QString list_;
};

// The update dialog of the Help menu and the start screen.
class TCheckVersionForm : public QDialog {
    Q_OBJECT
public:
    explicit TCheckVersionForm(QWidget* parent = nullptr);
    ~TCheckVersionForm() override;

    void Button1Click();  // check
    void Button2Click();  // the distribution folder
    void UpdateButtons();

    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label1 = nullptr;  // what the dialog does, then what the check found
    QLabel* Label2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    bool NewerFound = false;
    TUpdateSettings Settings;
    QString ProgramFile;
    THttpConnection Connection;

protected:
    void closeEvent(QCloseEvent* event) override;
};

void RegisterCheckVersionForm();
