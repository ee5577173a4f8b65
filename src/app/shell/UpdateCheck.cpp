/*
 * Finds out whether a newer program file has been published and offers it. The local path compares
 * the program file's modification time with the file of the same name in the configured
 * distribution folder. The network path has THttpConnection fetch the server's version list, read
 * the program's date from it with ParseVersionListDate and download the archive through
 * FetchUpdateFile. Both fetches go through fetchInPieces, which runs a local event loop until the
 * GET ends, checks each redirect hop with UpdateAddressAllowed and hands the reply on piece by
 * piece. TCheckVersionForm builds the dialog from the stored settings, and its check button
 * consults only the distribution folder.
 */
#include "UpdateCheck.h"
#include "FrameParts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "ClickLabel.h"
#include "FrameRegistry.h"
#include "OutputFile.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "UiHelpers.h"

namespace {

// GETs the address and hands every piece of the reply to take; false stops the transfer. True when
// the whole reply arrived without an error and take accepted all of it.
bool fetchInPieces(const QString& address, QNetworkAccessManager* client, const std::function<bool(const QByteArray&)>& take)
{
    // This is checked before anything is sent, so a disallowed first address makes no request at
    // all.
    if (!UpdateAddressAllowed(QUrl(address)))
        return false;
    // This manager is used only when the caller passes no client. It lives on this stack frame, so
    // the whole request, event loop included, runs before the function returns.
    QNetworkAccessManager local;
    QNetworkAccessManager& manager = client ? *client : local;
    QNetworkRequest request{QUrl(address)};
    // A transfer that stays idle for 15 seconds is ended with an error, so the loop below cannot
    // wait forever on a stalled server.
    request.setTransferTimeout(15000);
    // Under this policy a redirect is followed only once redirectAllowed is emitted, which is what
    // lets the handler below judge each hop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    bool refused = false;
    // Mends a redirect followed to a plain-http address of another host: every address of the chain
    // meets the rule of the first.
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& to) {
        const QUrl target = reply->url().resolved(to);
        if (UpdateAddressAllowed(target)) {
            emit reply->redirectAllowed();
            return;
        }
        WriteLogLine(QStringLiteral("Update check: ") + address + QStringLiteral(" redirects to ") +
                     target.toString() + QStringLiteral(", which is not followed"));
        // refused makes the result false whatever error the abort leaves, and it stops
        // takeAvailable from handing on any more bytes.
        refused = true;
        reply->abort();
    });
    // Taken as it comes, so that a reply is never held whole.
    const auto takeAvailable = [&] {
        if (refused)
            return;
        // readAll takes everything buffered so far, so piece sizes follow the network and not any
        // line or record boundary.
        const QByteArray piece = reply->readAll();
        // Empty reads are never offered to take. A false from take aborts the transfer, and the
        // reply then counts as failed.
        if (!piece.isEmpty() && !take(piece)) {
            refused = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, takeAvailable);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // finished may already have been emitted before the connection above was made, and exec would
    // then wait on a signal that never comes again.
    if (!reply->isFinished())
        loop.exec();
    // This takes any bytes still buffered when finished came after the last readyRead. After an
    // abort it does nothing.
    takeAvailable();
    bool ok = !refused && reply->error() == QNetworkReply::NoError;
    // Mends a redirect chain that ended without the server's answer reported as a whole empty file:
    // only a reply with the status "200 OK" is the file.
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply can end without a network error and still not be the file, e.g. a 204 answer or a
    // hop that was not followed. Only status 200 passes.
    if (ok && code != 200) {
        WriteLogLine(QStringLiteral("Update check: ") + address + QStringLiteral(" ended at ") + reply->url().toString() +
                     QStringLiteral(" without the server's answer (HTTP status ") + QString::number(code) +
                     QStringLiteral("); nothing was taken"));
        ok = false;
    }
    reply->deleteLater();
    return ok;
}

}  // namespace

// Keys missing from the settings read as empty strings, which later means no distribution folder,
// no server or no list name.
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
    // The published copy is looked for under the program file's own name, e.g. /opt/bin/app with
    // folder /share/dist gives /share/dist/app.
    const QFileInfo published(QDir(distributionFolder).filePath(program.fileName()));
    if (!program.isFile() || !published.isFile())
        return false;
    // Only a strictly later time counts as newer. Equal times, or either file missing, give false.
    return program.lastModified() < published.lastModified();
}

bool OpenFolderWithShell(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool OpenDistributionFolder(const QString& distributionFolder)
{
    return OpenFolderWithShell(distributionFolder);
}

bool UpdateAddressAllowed(const QUrl& address)
{
    // A relative or hostless URL, e.g. "download/x.zip" on its own, is refused before its scheme
    // is looked at.
    if (!address.isValid() || address.host().isEmpty())
        return false;
    if (address.scheme() == QLatin1String("https"))
        return true;
    return address.scheme() == QLatin1String("http") && QHostAddress(address.host()).isLoopback();
}

QString UpdateBaseAddress(const QString& server)
{
    if (server.isEmpty())
        return {};
    QString base = server;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("download/");
}

QString VersionListAddress(const QString& baseAddress)
{
    return QUrl(baseAddress).resolved(QUrl(QStringLiteral("../currentVersions.php"))).toString();
}

QString UpdateDownloadFileName(const QString& listName)
{
    return QStringLiteral("tevo-") + listName + QStringLiteral("-") + QStringLiteral("en") +
           QStringLiteral("-latest.zip");
}

int ParseVersionListDate(const QString& list, const QString& listName, QDateTime& date)
{
    // date is cleared first, so every return other than HttpOk leaves it invalid.
    date = QDateTime();
    if (listName.isEmpty())
        return HttpNoVersionList;
    const qsizetype key = list.indexOf(listName + QStringLiteral("_en"));
    // Mends: a list without this program's key read the date of the list's first program.
    if (key < 0)
        return HttpNoVersionList;
    // From the key's second character on, past the first comma; then the text between the next comma
    // (the start when there is none) and the first semicolon, less its last character.
    QString rest = list.mid(key + 2);
    // Worked example: with listName "abc" and list "abc_en,1,1700000000x;", rest starts "c_en,1,…"
    // and this removal leaves "1,1700000000x;". Then q is 2, r is 14, and the length 14-2-2 = 10
    // gives "1700000000".
    rest.remove(0, rest.indexOf(QLatin1Char(',')) + 1);
    const qsizetype q = rest.indexOf(QLatin1Char(',')) + 1;
    const qsizetype r = rest.indexOf(QLatin1Char(';')) + 1;
    // With no semicolon r is 0, so the length is negative and the text is empty.
    const QString text = r - q - 2 > 0 ? rest.mid(q, r - q - 2) : QString();
    std::uint32_t seconds = 0;
    if (!TextToCardinal(text, seconds))
        return HttpFailed;
    // The seconds come from an unsigned 32-bit count and are taken as UTC.
    date = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC);
    return HttpOk;
}

bool FetchUpdateText(const QString& address, QString& text, qint64 limit, QNetworkAccessManager* client)
{
    QByteArray bytes;
    bool tooLong = false;
    const bool fetched = fetchInPieces(address, client, [&](const QByteArray& piece) {
        // Each piece is cut so the buffer holds at most limit+1 bytes. For example, with limit
        // 65536, 65000 bytes held and a piece of 1000, only 537 are kept.
        bytes += piece.left(limit + 1 - bytes.size());
        // Keeping one byte past the limit is what lets a reply of exactly limit bytes pass while
        // any longer one is detected and aborted.
        tooLong = bytes.size() > limit;
        return !tooLong;
    });
    if (tooLong)
        WriteLogLine(QStringLiteral("Update check: the reply of ") + address + QStringLiteral(" is longer than ") +
                     QString::number(limit) + QStringLiteral(" bytes and was not read"));
    if (!fetched || tooLong)
        return false;
    text = QString::fromUtf8(bytes);
    return true;
}

int FetchUpdateFile(const QString& address, const QString& target, QNetworkAccessManager* client)
{
    TOutputFile out;
    // If the target cannot be opened, nothing is requested.
    if (out.Open(target) != 0)
        return HttpFailed;
    QFile& device = *out.Device();
    const bool fetched = fetchInPieces(address, client, [&device](const QByteArray& piece) {
        // A short write refuses the piece, which aborts the transfer and makes fetched false.
        return device.write(piece) == piece.size();
    });
    // Nothing of a failed transfer takes the place of the previous file.
    return out.Commit(fetched ? 0 : HttpFailed) == 0 ? HttpOk : HttpFailed;
}

THttpConnection::THttpConnection() = default;

THttpConnection::~THttpConnection()
{
    // Disconnect is only called when a list was loaded. Otherwise the client goes with its
    // unique_ptr member.
    if (loaded_)
        Disconnect();
}

int THttpConnection::Connect()
{
    // The client is kept across calls, so a reconnect reuses it; only Disconnect frees it.
    if (!client_)
        client_ = std::make_unique<QNetworkAccessManager>();
    // These are cleared before fetching, so a failed reconnect never leaves an older list marked
    // as loaded.
    loaded_ = false;
    list_.clear();
    const QString address = VersionListAddress(BaseAddress);
    if (!UpdateAddressAllowed(QUrl(address)))
        return HttpNoVersionList;
    QString text;
    // An injected Fetch replaces the HTTP client entirely, so the list can be supplied without any
    // network.
    const bool fetched = Fetch ? Fetch(address, text) : FetchUpdateText(address, text, kUpdateReplyLimit, client_.get());
    // The size check also bounds an injected Fetch, which has no limit of its own. It counts
    // characters of the decoded text.
    if (!fetched || text.size() > kUpdateReplyLimit)
        return HttpNoVersionList;
    list_ = text;
    // An empty reply counts as no list.
    loaded_ = !list_.isEmpty();
    return loaded_ ? HttpOk : HttpNoVersionList;
}

void THttpConnection::Disconnect()
{
    client_.reset();
    loaded_ = false;
}

bool THttpConnection::CheckNewerVersion(int& status)
{
    const QFileInfo program(ProgramFile);
    // The list is fetched lazily: the first call connects, and later calls reuse the list until
    // Disconnect.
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
    // A missing program file gives false even though status stays HttpOk.
    return program.isFile() && program.lastModified() < server;
}

int THttpConnection::DownloadFile()
{
    // This needs an earlier successful Connect, because DownloadFile never connects by itself.
    if (!client_ || !loaded_)
        return HttpNoVersionList;
    if (TargetFile.isEmpty())
        return HttpNoTargetFile;
    const QString address = QUrl(BaseAddress).resolved(QUrl(FileName)).toString();
    // An empty FileName would resolve to the folder itself, which is why it gets its own check.
    if (FileName.isEmpty() || !UpdateAddressAllowed(QUrl(address)))
        return HttpFailed;
    return FetchUpdateFile(address, TargetFile, client_.get());
}

TCheckVersionForm::TCheckVersionForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Updates"));
    setMinimumWidth(320);
    // Label1 goes into the layout first and the rest in the loop below. Edit1 is never added and
    // stays hidden.
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    Button1 = new QPushButton(QStringLiteral("Check for newer version"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Download new version"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setEnabled(false);
    auto* status = new TClickLabel(this);
    status->OnClick = [this] { Label2Click(); };
    status->setCursor(Qt::PointingHandCursor);
    Label2 = status;
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setToolTip(QStringLiteral("Click to open file explorer"));
    Label2->setWordWrap(true);
    Button3 = new QPushButton(QStringLiteral("Visit Tevo website"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->hide();
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, Label2, Button3, BitBtn1})
        layout->addWidget(w);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Timer1 only toggles Label1 and is not started here.
    Timer1->setInterval(500);
    Settings = ReadUpdateSettings();
    ProgramFile = QCoreApplication::applicationFilePath();
    // The connection is filled once from the settings here, so changed settings take effect only
    // in a new dialog.
    Connection.ProgramFile = ProgramFile;
    Connection.BaseAddress = UpdateBaseAddress(Settings.Server);
    Connection.Host = QUrl(Settings.Server).host();
    Connection.ListName = Settings.ListName;
    DownloadFileName = UpdateDownloadFileName(Settings.ListName);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [] { OpenWebSite(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

TCheckVersionForm::~TCheckVersionForm() = default;

void TCheckVersionForm::showEvent(QShowEvent* event)
{
    // A show that only restores a minimized window keeps the dialog's state as it is.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    Connection.FileName = DownloadFileName;
    DownloadAllowed = false;
    // NewerFound survives between shows, so a copy found earlier is offered again at once.
    UpdateButtons();
    QDialog::showEvent(event);
}

void TCheckVersionForm::Button1Click()
{
    // Only the distribution folder is consulted; Connection is not used by this button.
    NewerFound = IsNewerVersionAvailable(ProgramFile, Settings.DistributionFolder);
    // UpdateButtons must run first, because it clears Label2 when nothing was found and would
    // otherwise wipe the message below.
    UpdateButtons();
    // Said in the status label: a check that finds nothing would otherwise look like no check at all.
    if (!NewerFound)
        Label2->setText(!Settings.DistributionFolder.isEmpty() && QFileInfo(Settings.DistributionFolder).isDir()
                            ? QStringLiteral("No newer version found")
                            : QStringLiteral("Distribution folder not found"));
}

void TCheckVersionForm::Button2Click()
{
    if (OpenFolder)
        OpenFolder(Settings.DistributionFolder);
}

void TCheckVersionForm::Label2Click()
{
    const QString shown = Label2->text();
    // The label holds the newer copy's full path, so absolutePath gives the folder that contains
    // it.
    if (NewerFound && !shown.isEmpty() && OpenFolder)
        OpenFolder(QFileInfo(shown).absolutePath());
}

void TCheckVersionForm::Timer1Timer()
{
    // Once Timer1 runs, each 500 ms tick flips Label1, making it blink.
    Label1->setHidden(!Label1->isHidden());
}

void TCheckVersionForm::UpdateButtons()
{
    // A newer copy is offered by opening its folder; nothing is fetched.
    Button2->setEnabled(NewerFound || DownloadAllowed);
    // Example: program /opt/bin/app and folder /share/dist show /share/dist/app.
    Label2->setText(NewerFound ? QDir(Settings.DistributionFolder).filePath(QFileInfo(ProgramFile).fileName())
                               : QString());
}

void TCheckVersionForm::done(int result)
{
    // The timer is stopped first so it no longer touches Label1 after closing.
    Timer1->stop();
    // The client is freed here only when a list was loaded. A connection that never loaded keeps
    // its client until the form is destroyed.
    if (Connection.Loaded())
        Connection.Disconnect();
    QDialog::done(result);
}

void RegisterCheckVersionForm()
{
    // The factory ignores the main services and hands parent to the dialog, which then owns it as
    // a child.
    RegisterDialog(QStringLiteral("TCheckVersionForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TCheckVersionForm(parent); });
}
