// The update check: file dates against the distribution folder, the version list's date field, the
// connection's statuses (with a stand-in fetch), its download from a server on this machine's
// loopback, and the dialog.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <map>
#include <memory>

#include "TestSupport.h"
#include "TextFiles.h"
#include "UpdateCheck.h"

namespace {

void updateCheckSetTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// An HTTP server on 127.0.0.1 answering GETs from a table of paths (anything else: 404), counting
// the requests it got.
class LoopbackServer {
public:
    explicit LoopbackServer(const QHostAddress& on = QHostAddress(QHostAddress::LocalHost))
    {
        listening = server_.listen(on);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    if (!request->contains("\r\n\r\n"))
                        return;
                    const QByteArray path = request->split(' ').value(1);
                    paths << QString::fromLatin1(path);
                    if (const auto moved = redirects.find(path); moved != redirects.end()) {
                        socket->write("HTTP/1.1 302 Found\r\nLocation: " + moved->second +
                                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        socket->disconnectFromHost();
                        return;
                    }
                    const auto found = replies.find(path);
                    const QByteArray body = found == replies.end() ? QByteArray("missing") : found->second;
                    socket->write((found == replies.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                                  QByteArray("\r\nContent-Length: ") + QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }

    int port() const { return server_.serverPort(); }

    bool listening = false;
    std::map<QByteArray, QByteArray> replies;
    std::map<QByteArray, QByteArray> redirects;  // path -> the address of its Location
    QStringList paths;

private:
    QTcpServer server_;
};

}  // namespace

TEST(UpdateCheck, AddressesOfTheServer)
{
    EXPECT_EQ(UpdateBaseAddress(QStringLiteral("https://updates.example.org")),
              QStringLiteral("https://updates.example.org/download/"));
    EXPECT_EQ(UpdateBaseAddress(QStringLiteral("https://example.org/tevo/")), QStringLiteral("https://example.org/tevo/download/"));
    EXPECT_TRUE(UpdateBaseAddress(QString()).isEmpty());
    EXPECT_EQ(VersionListAddress(QStringLiteral("https://example.org/tevo/download/")),
              QStringLiteral("https://example.org/tevo/currentVersions.php"));
    EXPECT_EQ(UpdateDownloadFileName(QStringLiteral("pro")), QStringLiteral("tevo-pro-en-latest.zip"));

    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {{"https://updates.example.org/currentVersions.php", true},
                          {"http://updates.example.org/currentVersions.php", false},
                          {"http://127.0.0.1:8080/currentVersions.php", true},
                          {"http://[::1]/download/x.zip", true},
                          {"http://localhost.example.org/x", false},
                          {"ftp://127.0.0.1/x", false},
                          {"file:///tmp/x", false},
                          {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(UpdateAddressAllowed(QUrl(QLatin1String(c.address))), c.allowed) << c.address;
}

TEST(UpdateCheck, DistributionCopyIsNewerOnlyWhenLater)
{
    TempFolder program;
    TempFolder distribution;
    const QDateTime built(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    program.write(QStringLiteral("tevo"), "x");
    updateCheckSetTime(program.file(QStringLiteral("tevo")), built);
    struct Case {
        int secondsLater;  // of the distribution copy; below -1000: none there
        bool expected;
    };
    const Case cases[] = {{0, false}, {60, true}, {-60, false}, {-5000, false}};
    for (const Case& c : cases) {
        QFile::remove(distribution.file(QStringLiteral("tevo")));
        if (c.secondsLater > -1000) {
            distribution.write(QStringLiteral("tevo"), "y");
            updateCheckSetTime(distribution.file(QStringLiteral("tevo")), built.addSecs(c.secondsLater));
        }
        EXPECT_EQ(IsNewerVersionAvailable(program.file(QStringLiteral("tevo")), distribution.path()), c.expected)
            << c.secondsLater;
    }
    // No folder set: nothing is newer.
    EXPECT_FALSE(IsNewerVersionAvailable(program.file(QStringLiteral("tevo")), QString()));
    EXPECT_FALSE(OpenDistributionFolder(QString()));
    EXPECT_FALSE(OpenDistributionFolder(distribution.file(QStringLiteral("absent"))));
}

TEST(UpdateCheck, VersionListDateField)
{
    struct Case {
        const char* list;
        int status;
        const char* date;  // UTC, ISO
    };
    const Case cases[] = {
        // The character before the semicolon is dropped.
        {"other_en,1.0,1600000000x;tevo_en,2.6,1700000000x;", 0, "2023-11-14T22:13:20Z"},
        {"tevo_en,2.6,17000000000;", 0, "2023-11-14T22:13:20Z"},
        {"tevo_en,2.6,17x00000000;", 9010, ""},
        {"tevo_en,2.6,;", 9010, ""},
        {"tevo_en,2.6,-1700000000x;", 9010, ""},
        {"tevo_en,2.6,99999999999x;", 9010, ""},
        // The field is read as a whole number: blanks around it and a plus sign are taken.
        {"tevo_en,x, 1700000000x;", 0, "2023-11-14T22:13:20Z"},
        {"tevo_en,x,+1700000000x;", 0, "2023-11-14T22:13:20Z"},
        // Without a second comma the field starts right after the first one.
        {"tevo_en,1700000000x;", 0, "2023-11-14T22:13:20Z"},
        // No semicolon, or one before the field: no date.
        {"tevo_en,2.6", 9010, ""},
        {"tevo_en,x,1700000000x", 9010, ""},
        {"tevo_en,x;y,1700000000x;", 9010, ""},
        {"other_en,1.0,1600000000x;", 9008, ""},
        {"", 9008, ""},
    };
    for (const Case& c : cases) {
        QDateTime date;
        EXPECT_EQ(ParseVersionListDate(QLatin1String(c.list), QStringLiteral("tevo"), date), c.status) << c.list;
        EXPECT_EQ(date.isValid() ? date.toString(Qt::ISODate) : QString(), QLatin1String(c.date)) << c.list;
    }
}

TEST(UpdateCheck, ConnectionStatusesWithAStandInFetch)
{
    TempFolder folder;
    folder.write(QStringLiteral("tevo"), "x");
    updateCheckSetTime(folder.file(QStringLiteral("tevo")), QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC));
    QStringList asked;
    QString served;
    bool serve = true;
    THttpConnection connection;
    connection.ProgramFile = folder.file(QStringLiteral("tevo"));
    connection.ListName = QStringLiteral("tevo");
    connection.Fetch = [&](const QString& address, QString& text) {
        asked << address;
        text = served;
        return serve;
    };

    // Without a list nothing is downloaded.
    connection.TargetFile = folder.file(QStringLiteral("new.zip"));
    EXPECT_EQ(connection.DownloadFile(), 9008);

    // Only https servers (or this machine's loopback) are asked.
    connection.BaseAddress = QStringLiteral("http://updates.example.org/download/");
    EXPECT_EQ(connection.Connect(), 9008);
    EXPECT_TRUE(asked.isEmpty());

    connection.BaseAddress = QStringLiteral("https://updates.example.org/download/");
    int status = -1;
    served = QStringLiteral("tevo_en,2.6,1700000000x;");
    EXPECT_TRUE(connection.CheckNewerVersion(status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(asked, QStringList{QStringLiteral("https://updates.example.org/currentVersions.php")});

    // A date that is not a number is never newer.
    connection.Disconnect();
    EXPECT_FALSE(connection.HasClient());
    served = QStringLiteral("tevo_en,2.6,soon!;");
    EXPECT_FALSE(connection.CheckNewerVersion(status));
    EXPECT_EQ(status, 9010);

    // An empty list, or a failed request, means no list.
    connection.Disconnect();
    served.clear();
    EXPECT_FALSE(connection.CheckNewerVersion(status));
    EXPECT_EQ(status, 9008);
    serve = false;
    EXPECT_EQ(connection.Connect(), 9008);
    EXPECT_FALSE(connection.Loaded());
    EXPECT_EQ(connection.DownloadFile(), 9008);

    // Without a target file nothing is requested.
    serve = true;
    served = QStringLiteral("tevo_en,2.6,1700000000x;");
    ASSERT_EQ(connection.Connect(), 0);
    const int before = int(asked.size());
    connection.TargetFile.clear();
    EXPECT_EQ(connection.DownloadFile(), 9009);
    EXPECT_EQ(int(asked.size()), before);
}

// The archive comes from the base address + the file name into the target; a failed transfer
// leaves the earlier file as it was.
TEST(UpdateCheck, DownloadWritesTheWholeReplyOrNothing)
{
    LoopbackServer server;
    ASSERT_TRUE(server.listening);
    const QByteArray archive(200000, 'z');
    server.replies["/currentVersions.php"] = "tevo_en,2.6,1700000000x;";
    server.replies["/download/tevo-tevo-en-latest.zip"] = archive;
    TempFolder folder;
    folder.write(QStringLiteral("new.zip"), "earlier");

    THttpConnection connection;
    connection.ListName = QStringLiteral("tevo");
    connection.BaseAddress = UpdateBaseAddress(server.address());
    connection.FileName = UpdateDownloadFileName(connection.ListName);
    connection.TargetFile = folder.file(QStringLiteral("new.zip"));
    ASSERT_EQ(connection.Connect(), 0);
    EXPECT_EQ(connection.VersionList(), QStringLiteral("tevo_en,2.6,1700000000x;"));

    EXPECT_EQ(connection.DownloadFile(), 0);
    EXPECT_EQ(server.paths.last(), QStringLiteral("/download/tevo-tevo-en-latest.zip"));
    QFile written(connection.TargetFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), archive);
    written.close();

    // Not there on the server: 9010, the file stays, no temporary is left.
    folder.write(QStringLiteral("new.zip"), "earlier");
    connection.FileName = QStringLiteral("tevo-none-en-latest.zip");
    EXPECT_EQ(connection.DownloadFile(), 9010);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("earlier"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("new.zip")});

    // A target in a folder that does not exist fails without asking the server.
    const int asked = int(server.paths.size());
    connection.FileName = UpdateDownloadFileName(connection.ListName);
    connection.TargetFile = folder.file(QStringLiteral("absent/new.zip"));
    EXPECT_EQ(connection.DownloadFile(), 9010);
    EXPECT_EQ(int(server.paths.size()), asked);

    connection.Disconnect();
    connection.TargetFile = folder.file(QStringLiteral("new.zip"));
    EXPECT_EQ(connection.DownloadFile(), 9008);
}

// A redirect is followed only to an address the first one could have been: a plain-http address of
// another host (here "localhost", which the rule does not take for this machine) is not asked,
// wherever it stands in the chain, for the version list as for the download.
TEST(UpdateCheck, RedirectsMeetTheRuleOfTheFirstAddress)
{
    LoopbackServer server;
    LoopbackServer other{QHostAddress(QHostAddress::Any)};
    ASSERT_TRUE(server.listening && other.listening);
    const QByteArray elsewhere = "http://localhost:" + QByteArray::number(other.port()) + "/";
    other.replies["/list"] = "tevo_en,2.6,1700000000x;";
    other.replies["/tevo-tevo-en-latest.zip"] = "foreign";
    server.replies["/here"] = "tevo_en,2.7,1700000000x;";
    server.redirects["/away"] = elsewhere + "list";
    server.redirects["/first"] = "/second";
    server.redirects["/second"] = elsewhere + "list";
    server.redirects["/home"] = "http://127.0.0.1:" + QByteArray::number(server.port()) + "/here";
    server.redirects["/relative"] = "here";

    const struct {
        const char* path;
        bool fetched;
    } cases[] = {{"away", false}, {"first", false}, {"home", true}, {"relative", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        QString text;
        EXPECT_EQ(FetchUpdateText(server.address() + QLatin1String(c.path), text), c.fetched);
        EXPECT_EQ(text, c.fetched ? QStringLiteral("tevo_en,2.7,1700000000x;") : QString());
    }
    EXPECT_EQ(server.paths, QStringList({"/away", "/first", "/second", "/home", "/here", "/relative", "/here"}));

    // The download: the archive's address sends the client elsewhere; the earlier file stays.
    server.replies["/currentVersions.php"] = "tevo_en,2.6,1700000000x;";
    server.redirects["/download/tevo-tevo-en-latest.zip"] = elsewhere + "tevo-tevo-en-latest.zip";
    TempFolder folder;
    folder.write(QStringLiteral("new.zip"), "earlier");
    THttpConnection connection;
    connection.ListName = QStringLiteral("tevo");
    connection.BaseAddress = UpdateBaseAddress(server.address());
    connection.FileName = UpdateDownloadFileName(connection.ListName);
    connection.TargetFile = folder.file(QStringLiteral("new.zip"));
    ASSERT_EQ(connection.Connect(), 0);
    EXPECT_EQ(connection.DownloadFile(), 9010);
    QFile kept(connection.TargetFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
    EXPECT_TRUE(other.paths.isEmpty()) << other.paths.join(' ').toStdString();
}

// The archive's address sends the client through three redirects to another server on this
// machine, and the chain ends without that server's answer: the download fails, says so in the log,
// and the earlier file stays.
TEST(UpdateCheck, ADownloadThatEndsWithoutTheServersAnswerFailsAndKeepsTheEarlierFile)
{
    LoopbackServer server;
    LoopbackServer other;
    ASSERT_TRUE(server.listening && other.listening);
    server.replies["/currentVersions.php"] = "tevo_en,2.6,1700000000x;";
    server.redirects["/download/tevo-tevo-en-latest.zip"] = "/second";
    server.redirects["/second"] = "/third";
    server.redirects["/third"] = "http://127.0.0.1:" + QByteArray::number(other.port()) + "/tevo.zip";
    other.replies["/tevo.zip"] = QByteArray(5000, 'z');
    TempFolder folder;
    folder.write(QStringLiteral("new.zip"), "earlier");
    const QString log = LogFileName;
    LogFileName = folder.file(QStringLiteral("tevo.log"));
    StartLogFile(QStringLiteral("Update check"), true);

    THttpConnection connection;
    connection.ListName = QStringLiteral("tevo");
    connection.BaseAddress = UpdateBaseAddress(server.address());
    connection.FileName = UpdateDownloadFileName(connection.ListName);
    connection.TargetFile = folder.file(QStringLiteral("new.zip"));
    ASSERT_EQ(connection.Connect(), 0);
    EXPECT_EQ(connection.DownloadFile(), 9010);
    EXPECT_EQ(folder.read(QStringLiteral("new.zip")), QByteArray("earlier"));
    EXPECT_TRUE(QString::fromUtf8(folder.read(QStringLiteral("tevo.log")))
                    .contains(QStringLiteral("without the server's answer")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("new.zip"), QStringLiteral("tevo.log")}));
    LogFileName = log;
}

TEST(UpdateCheck, DialogOffersTheFolderOnlyWhenANewerCopyIsThere)
{
    TempFolder program;
    TempFolder distribution;
    program.write(QStringLiteral("tevo"), "x");
    updateCheckSetTime(program.file(QStringLiteral("tevo")), QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    TCheckVersionForm form;
    QStringList opened;
    form.OpenFolder = [&opened](const QString& folder) {
        opened << folder;
        return true;
    };
    form.ProgramFile = program.file(QStringLiteral("tevo"));
    form.Settings.DistributionFolder = distribution.path();
    form.Settings.ListName = QStringLiteral("tevo");
    form.DownloadFileName = UpdateDownloadFileName(form.Settings.ListName);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Updates"));
    EXPECT_EQ(form.Connection.FileName, QStringLiteral("tevo-tevo-en-latest.zip"));
    EXPECT_FALSE(form.Button2->isEnabled());
    EXPECT_TRUE(form.Label1->text().isEmpty());
    EXPECT_TRUE(form.Edit1->isHidden());
    EXPECT_TRUE(form.Label2->text().isEmpty());
    // A check that finds nothing says so, and why; the status label then opens nothing.
    const struct {
        QString folder;
        const char* status;
    } found[] = {{distribution.file(QStringLiteral("missing")), "Distribution folder not found"},
                 {QString(), "Distribution folder not found"},
                 {distribution.path(), "No newer version found"}};
    for (const auto& f : found) {
        form.Settings.DistributionFolder = f.folder;
        form.Button1->click();
        EXPECT_FALSE(form.NewerFound);
        EXPECT_FALSE(form.Button2->isEnabled());
        EXPECT_EQ(form.Label2->text(), QLatin1String(f.status));
        form.Label2Click();
        EXPECT_TRUE(opened.isEmpty());
    }

    distribution.write(QStringLiteral("tevo"), "y");
    updateCheckSetTime(distribution.file(QStringLiteral("tevo")), QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
    form.Button1->click();
    EXPECT_TRUE(form.NewerFound);
    EXPECT_TRUE(form.Button2->isEnabled());
    EXPECT_TRUE(form.Label1->text().isEmpty());
    // Label2 names the newer copy; a click opens its folder, as Button2 does.
    EXPECT_EQ(form.Label2->text(), QDir(distribution.path()).filePath(QStringLiteral("tevo")));
    form.Label2Click();
    form.Button2->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(QDir(opened[0]), QDir(distribution.path()));
    EXPECT_EQ(QDir(opened[1]), QDir(distribution.path()));

    // The blink timer is never started; each tick turns Label1 over; closing stops it.
    EXPECT_EQ(form.Timer1->interval(), 500);
    EXPECT_FALSE(form.Timer1->isActive());
    form.Timer1Timer();
    EXPECT_TRUE(form.Label1->isHidden());
    form.Timer1Timer();
    EXPECT_FALSE(form.Label1->isHidden());
    form.Timer1->start();
    form.BitBtn1->click();
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(form.isVisible());
}

// A server on this machine's loopback answers with a body of the given size.
TEST(UpdateCheck, ReplyLongerThanTheCapIsNotRead)
{
    for (const qint64 size : {qint64(100), kUpdateReplyLimit + 1, qint64(8) << 20}) {
        SCOPED_TRACE(size);
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, size] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(size) + "\r\nConnection: close\r\n\r\n");
                socket->write(QByteArray(size, 'v'));
                socket->disconnectFromHost();
            });
        });
        QString text;
        const bool fetched = FetchUpdateText(QStringLiteral("http://127.0.0.1:%1/currentVersions.php").arg(server.serverPort()), text);
        EXPECT_EQ(fetched, size <= kUpdateReplyLimit);
        EXPECT_EQ(text.size(), size <= kUpdateReplyLimit ? size : 0);
    }
}
