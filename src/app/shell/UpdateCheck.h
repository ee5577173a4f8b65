#pragma once
// Whether a newer program file has been published: in the distribution folder (a folder where new
// builds are placed) or in the version list of the update server, and the download of the
// published archive into a chosen file. Nothing here unpacks or runs what it fetched.

#include "StatusCodes.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QTimer;
class QUrl;

// Where updates are looked for (settings "Updates/..."); empty entries mean no check.
struct TUpdateSettings {
    QString DistributionFolder;
    QString Server;    // https address of the update server
    QString ListName;  // the program's word in the version list
};
TUpdateSettings ReadUpdateSettings();

// True when the distribution folder holds a file of the program file's name that is newer.
bool IsNewerVersionAvailable(const QString& programFile, const QString& distributionFolder);
// The folder in the system's file explorer; false when it is no folder or does not open.
bool OpenFolderWithShell(const QString& folder);
// The distribution folder in the system's file explorer; false when there is none to open.
bool OpenDistributionFolder(const QString& distributionFolder);

// Statuses of the connection.
enum : int {
    HttpOk = Status::Ok,
    HttpNoVersionList = Status::NoVersionList,
    HttpNoTargetFile = Status::NoTargetFile,
    HttpFailed = Status::DownloadFailed
};

// The addresses the connection asks: https, or http to this machine's loopback (nothing of it leaves
// the machine). The fetches hold every address of a redirect chain to the same rule.
bool UpdateAddressAllowed(const QUrl& address);
// The server's download folder: the server address followed by "download/".
QString UpdateBaseAddress(const QString& server);
// The version list "currentVersions.php" of the server whose download folder is baseAddress.
QString VersionListAddress(const QString& baseAddress);
// The published archive of the program: "tevo-" + listName + "-en-latest.zip".
QString UpdateDownloadFileName(const QString& listName);

// The most bytes a reply of the update server may have: the version list is a few lines.
inline constexpr qint64 kUpdateReplyLimit = 64 * 1024;
// Fetches the address's reply as text; false for a failure or a reply longer than limit (the
// reading stops there). client: the connection's HTTP client, else one for this request.
bool FetchUpdateText(const QString& address, QString& text, qint64 limit = kUpdateReplyLimit,
                     QNetworkAccessManager* client = nullptr);
// Fetches the address (GET) into the target through the shared output-file function: the file
// takes the target's place only when the whole reply arrived and was written. 0, or 9010 for any
// failure (the previous file stays).
int FetchUpdateFile(const QString& address, const QString& target, QNetworkAccessManager* client = nullptr);

// The date of the program's entry (key listName + "_en") of a version list: the text between the
// entry's second comma and the next semicolon without its last character, in seconds since 1970
// (UTC). 9008 when there is no such entry, 9010 when the date is not a whole number.
int ParseVersionListDate(const QString& list, const QString& listName, QDateTime& date);

class THttpConnection {
public:
    // Fetches a text by GET; false on failure. Empty: the HTTP client.
    using TFetch = std::function<bool(const QString& address, QString& text)>;

    THttpConnection();
    ~THttpConnection();

    QString ProgramFile;
    QString TargetFile;
    QString Host;
    QString BaseAddress;  // the server's download folder; the version list is beside it
    QString FileName;     // the file of the download folder that DownloadFile fetches
    QString ListName;
    TFetch Fetch;

    bool Loaded() const { return loaded_; }
    bool HasClient() const { return client_ != nullptr; }
    const QString& VersionList() const { return list_; }
    // Makes the HTTP client when there is none and requests the version list.
    int Connect();
    // Frees the HTTP client.
    void Disconnect();
    // Whether the server's date of the program is later than the program file's.
    bool CheckNewerVersion(int& status);
    // Requests BaseAddress + FileName into TargetFile: 9008 without a client or list, 9009 without
    // a target, 9010 when the transfer fails. The file is saved, never unpacked or run.
    int DownloadFile();

private:
    std::unique_ptr<QNetworkAccessManager> client_;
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
    void Label2Click();   // the folder of the path Label2 shows
    void Timer1Timer();
    void UpdateButtons();

    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label1 = nullptr;  // blink label
    QLabel* Label2 = nullptr;  // the newer copy's path, when one was found
    QPushButton* Button3 = nullptr;
    QLineEdit* Edit1 = nullptr;  // hidden
    QPushButton* BitBtn1 = nullptr;
    QTimer* Timer1 = nullptr;  // 500 ms, not started
    bool NewerFound = false;
    bool DownloadAllowed = false;
    QString DownloadFileName;
    TUpdateSettings Settings;
    QString ProgramFile;
    THttpConnection Connection;
    // Opens a folder in the file explorer (tests watch it).
    std::function<bool(const QString& folder)> OpenFolder = OpenFolderWithShell;

public slots:
    // Closing stops Timer1 and frees the connection's client.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};

void RegisterCheckVersionForm();
