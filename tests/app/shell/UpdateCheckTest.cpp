// The update check: file dates against the distribution folder, the version list's date field, the
// connection's statuses (with a stand-in fetch: no network), and the dialog.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#include "TestSupport.h"
#include "UpdateCheck.h"

namespace {

void updateCheckSetTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

}  // namespace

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
        {"other_en,1.0,1600000000x;", 9008, ""},
        {"tevo_en,2.6", 9008, ""},
        {"", 9008, ""},
    };
    for (const Case& c : cases) {
        QDateTime date;
        EXPECT_EQ(ParseVersionListDate(QLatin1String(c.list), QStringLiteral("tevo"), date), c.status) << c.list;
        EXPECT_EQ(date.isValid() ? date.toString(Qt::ISODate) : QString(), QLatin1String(c.date)) << c.list;
    }
}

TEST(UpdateCheck, ConnectionStatusesWithoutNetwork)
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

    // Only https servers are asked.
    connection.BaseAddress = QStringLiteral("http://updates.example.org/download/");
    EXPECT_EQ(connection.Connect(), 9008);
    EXPECT_TRUE(asked.isEmpty());

    connection.BaseAddress = QStringLiteral("https://updates.example.org/");
    int status = -1;
    served = QStringLiteral("tevo_en,2.6,1700000000x;");
    EXPECT_TRUE(connection.CheckNewerVersion(status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(asked, QStringList{QStringLiteral("https://updates.example.org/currentVersions.php")});

    // A date that is not a number is never newer.
    connection.Disconnect();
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

    // Downloads never reach the server.
    const int before = int(asked.size());
    EXPECT_EQ(connection.DownloadFile(), 9008);
    serve = true;
    served = QStringLiteral("tevo_en,2.6,1700000000x;");
    ASSERT_EQ(connection.Connect(), 0);
    connection.TargetFile.clear();
    EXPECT_EQ(connection.DownloadFile(), 9009);
    connection.TargetFile = folder.file(QStringLiteral("new.zip"));
    EXPECT_EQ(connection.DownloadFile(), 9010);
    EXPECT_FALSE(QFile::exists(connection.TargetFile));
    EXPECT_EQ(int(asked.size()), before + 1);
}

TEST(UpdateCheck, DialogOffersTheFolderOnlyWhenANewerCopyIsThere)
{
    TempFolder program;
    TempFolder distribution;
    program.write(QStringLiteral("tevo"), "x");
    updateCheckSetTime(program.file(QStringLiteral("tevo")), QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    TCheckVersionForm form;
    form.ProgramFile = program.file(QStringLiteral("tevo"));
    form.Settings.DistributionFolder = distribution.path();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Updates"));
    EXPECT_FALSE(form.Button2->isEnabled());
    EXPECT_FALSE(form.Label1->text().isEmpty());
    form.Button1->click();
    EXPECT_FALSE(form.NewerFound);
    EXPECT_FALSE(form.Button2->isEnabled());
    EXPECT_EQ(form.Label1->text(), QStringLiteral("No newer version was found."));

    distribution.write(QStringLiteral("tevo"), "y");
    updateCheckSetTime(distribution.file(QStringLiteral("tevo")), QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
    form.Button1->click();
    EXPECT_TRUE(form.NewerFound);
    EXPECT_TRUE(form.Button2->isEnabled());
    EXPECT_FALSE(form.Label2->text().isEmpty());
    EXPECT_EQ(form.Label1->text(), QStringLiteral("A newer version was found."));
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
