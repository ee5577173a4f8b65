#include "UpdateCheck.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "FrameRegistry.h"
#include "TextFiles.h"
#include "UiHelpers.h"

TUpdateSettings ReadUpdateSettings()
{
    QSettings settings;
    TUpdateSettings s;
    s.DistributionFolder = settings.value(QStringLiteral("Updates/DistributionFolder")).toString();
    s.Server = settings.value(QStringLiteral("Updates/Server")).toString();
    s.ListName = settings.value(QStringLiteral("Updates/ListName")).toString();
    return s;
}

bool IsNewerVersionAvailable(const QString& programFile, const QString& distributionFolder)
{
    if (programFile.isEmpty() || distributionFolder.isEmpty())
        return false;
    const QFileInfo program(programFile);
    const QFileInfo published(QDir(distributionFolder).filePath(program.fileName()));
    if (!program.isFile() || !published.isFile())
        return false;
    return program.lastModified() < published.lastModified();
}

bool OpenDistributionFolder(const QString& distributionFolder)
{
    if (distributionFolder.isEmpty() || !QFileInfo(distributionFolder).isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(distributionFolder));
}

int ParseVersionListDate(const QString& list, const QString& listName, QDateTime& date)
{
    date = QDateTime();
    if (listName.isEmpty())
        return HttpNoVersionList;
    const qsizetype key = list.indexOf(listName + QStringLiteral("_en"));
    if (key < 0)
        return HttpNoVersionList;
    const QString entry = list.mid(key);
    const qsizetype first = entry.indexOf(QLatin1Char(','));
    const qsizetype second = first < 0 ? -1 : entry.indexOf(QLatin1Char(','), first + 1);
    const qsizetype end = second < 0 ? -1 : entry.indexOf(QLatin1Char(';'), second + 1);
    if (end < 0)
        return HttpNoVersionList;
    // The field's last character is not part of the date.
    const QString text = end - second - 2 > 0 ? entry.mid(second + 1, end - second - 2) : QString();
    bool ok = !text.isEmpty();
    for (const QChar c : text)
        ok = ok && c.isDigit() && c.unicode() < 128;
    const qulonglong seconds = ok ? text.toULongLong(&ok) : 0;
    if (!ok || seconds > 0xFFFFFFFFull)
        return HttpFailed;
    date = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC);
    return HttpOk;
}

bool FetchUpdateText(const QString& address, QString& text, qint64 limit)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(15000);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QByteArray bytes;
    bool tooLong = false;
    // Read as it comes, so that a reply past the limit is stopped instead of held whole.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        bytes += reply->read(limit + 1 - bytes.size());
        if (bytes.size() > limit && !tooLong) {
            tooLong = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!tooLong)
        bytes += reply->read(limit + 1 - bytes.size());
    const bool ok = !tooLong && bytes.size() <= limit && reply->error() == QNetworkReply::NoError;
    if (ok)
        text = QString::fromUtf8(bytes);
    else if (tooLong || bytes.size() > limit)
        WriteLogLine(QStringLiteral("Update check: the reply of ") + address + QStringLiteral(" is longer than ") +
                     QString::number(limit) + QStringLiteral(" bytes and was not read"));
    reply->deleteLater();
    return ok;
}

int THttpConnection::Connect()
{
    loaded_ = false;
    list_.clear();
    // Only an https server is asked.
    const QUrl server(BaseAddress);
    if (!server.isValid() || server.scheme() != QLatin1String("https") || server.host().isEmpty())
        return HttpNoVersionList;
    const QString address = server.resolved(QUrl(QStringLiteral("currentVersions.php"))).toString();
    QString text;
    const bool fetched = Fetch ? Fetch(address, text) : FetchUpdateText(address, text);
    if (!fetched || text.size() > kUpdateReplyLimit)
        return HttpNoVersionList;
    list_ = text;
    loaded_ = !list_.isEmpty();
    return loaded_ ? HttpOk : HttpNoVersionList;
}

void THttpConnection::Disconnect()
{
    loaded_ = false;
}

bool THttpConnection::CheckNewerVersion(int& status)
{
    const QFileInfo program(ProgramFile);
    if (!loaded_)
        Connect();
    if (!loaded_ || list_.isEmpty()) {
        status = HttpNoVersionList;
        return false;
    }
    QDateTime server;
    status = ParseVersionListDate(list_, ListName, server);
    if (status != HttpOk)
        return false;
    return program.isFile() && program.lastModified() < server;
}

int THttpConnection::DownloadFile()
{
    if (!loaded_)
        return HttpNoVersionList;
    if (TargetFile.isEmpty())
        return HttpNoTargetFile;
    // Programs are never fetched and unpacked by the program itself.
    return HttpFailed;
}

TCheckVersionForm::TCheckVersionForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Updates"));
    auto* layout = new QVBoxLayout(this);
    // Without a line of text the dialog was a column of bare buttons.
    Label1 = new QLabel(QStringLiteral("Compares this program with the copy in the distribution folder."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(320);
    layout->addWidget(Label1);
    Button1 = new QPushButton(QStringLiteral("Check for newer version"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Download new version"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setEnabled(false);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setToolTip(QStringLiteral("Click to open file explorer"));
    Button3 = new QPushButton(QStringLiteral("Visit Tevo website"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, Label2, Button3, BitBtn1})
        layout->addWidget(w);
    Settings = ReadUpdateSettings();
    ProgramFile = QCoreApplication::applicationFilePath();
    Connection.ProgramFile = ProgramFile;
    Connection.BaseAddress = Settings.Server;
    Connection.Host = QUrl(Settings.Server).host();
    Connection.ListName = Settings.ListName;
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [] { OpenWebSite(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

TCheckVersionForm::~TCheckVersionForm() = default;

void TCheckVersionForm::Button1Click()
{
    NewerFound = IsNewerVersionAvailable(ProgramFile, Settings.DistributionFolder);
    Label1->setText(NewerFound ? QStringLiteral("A newer version was found.") : QStringLiteral("No newer version was found."));
    UpdateButtons();
}

void TCheckVersionForm::Button2Click()
{
    OpenDistributionFolder(Settings.DistributionFolder);
}

void TCheckVersionForm::UpdateButtons()
{
    // A newer copy is offered by opening its folder; nothing is fetched.
    Button2->setEnabled(NewerFound);
    Label2->setText(NewerFound ? QStringLiteral("New program version available") : QString());
}

void TCheckVersionForm::closeEvent(QCloseEvent* event)
{
    if (Connection.Loaded())
        Connection.Disconnect();
    QDialog::closeEvent(event);
}

void RegisterCheckVersionForm()
{
    RegisterDialog(QStringLiteral("TCheckVersionForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TCheckVersionForm(parent); });
}
