#include "storeserver.h"

#include "catalogbuilder.h"
#include "democatalogue.h"
#include "demopackages.h"
#include "downloadtickets.h"
#include "listenurl.h"
#include "serviceworkers.h"
#include "sessionstore.h"
#include "storedatabase.h"
#include "storehttpserver.h"
#include "storeservice.h"
#include "storesite.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTemporaryFile>

namespace velserver {

namespace {

// Being 64-bit, it makes the product with the idle seconds 64-bit too: 2,592,000 seconds (30 days)
// become 2,592,000,000 ms, which a 32-bit int could not hold.
constexpr qint64 MsPerSecond = 1000;

// One file name fills both exeName and packageFile, so the record leads to the file that
// prepareExtraFile() writes. The fixed creation date gives the same record on each start. As the
// app is not listed, StoreSite::buyPage() answers "not found" for it.
AppRecord throughputApp(const ServerOptions &options)
{
    AppRecord app;
    app.id = QString::fromLatin1(ThroughputAppId);
    app.name = QStringLiteral("Throughput Sample");
    app.description = QStringLiteral("A large file for measuring downloads.");
    app.version = QStringLiteral("1.0");
    app.exeName = options.extraFileName;
    app.categoryId = QStringLiteral("6");
    app.packageFile = options.extraFileName;
    app.created = QDateTime(QDate(2014, 1, 1), QTime(0, 0), Qt::UTC);
    app.listed = false;
    return app;
}

} // namespace

StoreServer::StoreServer(const ServerOptions &options, MonotonicClock clock, QObject *parent)
    : QObject(parent), m_options(options), m_clock(std::move(clock))
{}

// The default order would not do: members die in reverse order of declaration, so m_service would
// go before m_workers while a job might still be inside its handle().
StoreServer::~StoreServer()
{
    // The HTTP server and its sockets go first: they use everything else.
    m_http.reset();
    // Then the work under way, which uses the database.
    m_workers.reset();
}

QString StoreServer::baseUrl() const
{
    return listenUrl(m_options.listenAddress, m_port);
}

QString StoreServer::publicUrl() const
{
    // Without a public URL the result depends on m_port, which is 0 until start() has listened.
    return m_options.publicUrl.isEmpty() ? baseUrl() : m_options.publicUrl;
}

bool StoreServer::prepareCatalogue(QString *error)
{
    m_database = std::make_unique<StoreDatabase>();
    if (!m_database->open(m_options.database(), error))
        return false;
    // The files first: an empty database's demo apps are imported from them.
    m_files = std::make_unique<CatalogBuilder>(m_options.effectiveFilesDir());
    if (!m_files->isBuilt() && !m_files->build(demoCatalogue(), error))
        return false;
    if (!m_database->seedWhenEmpty(demoCatalogue(), m_options.effectiveFilesDir())) {
        *error = QStringLiteral("Cannot seed the database: %1").arg(m_database->lastError());
        return false;
    }
    if (!m_database->setAppVersion(QString::fromLatin1(SelfUpdateAppId), m_options.clientVersion)) {
        *error = m_database->lastError();
        return false;
    }
    if (!raiseNewerVersions(error))
        return false;
    return prepareExtraFile(error) && prepareRelease(error);
}

bool StoreServer::raiseNewerVersions(QString *error)
{
    for (const QString &id : m_options.newerVersions) {
        std::optional<AppRecord> app;
        // The return value tells whether the lookup worked, the optional whether the app exists,
        // so a database error and a mistyped id get different messages.
        if (!m_database->findApp(id, &app)) {
            *error = m_database->lastError();
            return false;
        }
        if (!app) {
            *error = QStringLiteral("--newer-versions: there is no app %1").arg(id);
            return false;
        }
        // Raised from the catalogue's version, so a restart does not raise
        // it again.
        const DemoApp *demo = demoCatalogue().findApp(id);
        // For an id outside the demo catalogue, the stored version is the starting point instead.
        const QString newer = raisedVersion(demo ? demo->record.version : app->version);
        if (!m_database->setAppVersion(id, newer)) {
            *error = m_database->lastError();
            return false;
        }
    }
    return true;
}

bool StoreServer::prepareRelease(QString *error)
{
    const QString folder = m_options.releaseDir;
    if (folder.isEmpty())
        return true;
    if (!QFileInfo(folder).isDir()) {
        *error = QStringLiteral("The release folder %1 does not exist").arg(folder);
        return false;
    }
    const QList<ZipWriter::Entry> entries = DemoPackages::releaseEntries(folder);
    if (entries.isEmpty()) {
        *error = QStringLiteral("The release folder %1 holds no files").arg(folder);
        return false;
    }
    // Packed apart from the files folder, which other servers may share.
    m_release = std::make_unique<QTemporaryFile>(
        QDir::temp().filePath(QStringLiteral("velstore-release-XXXXXX.zip")));
    if (!m_release->open()) {
        *error =
            QStringLiteral("Cannot create the release archive: %1").arg(m_release->errorString());
        return false;
    }
    m_release->close();
    if (!ZipWriter(entries).write(m_release->fileName(), error))
        return false;
    m_files->setReleasePackage(m_release->fileName());
    return true;
}

bool StoreServer::prepareExtraFile(QString *error)
{
    const QString id = QString::fromLatin1(ThroughputAppId);
    if (m_options.extraFileName.isEmpty()) {
        // A database kept from an earlier run may still hold the sample app, so without a file for
        // it the record is taken out.
        if (!m_database->removeApp(id)) {
            *error = m_database->lastError();
            return false;
        }
        return true;
    }
    // The file is written before the record is stored, so a failed write does not add an app
    // without its package.
    if (!m_files->writeExtraFile(m_options.extraFileName, m_options.extraFileSize, error))
        return false;
    if (!m_database->putApp(throughputApp(m_options))) {
        *error = m_database->lastError();
        return false;
    }
    return true;
}

bool StoreServer::start(QString *error)
{
    if (!prepareCatalogue(error))
        return false;
    m_sessions = std::make_unique<SessionStore>(
        m_database.get(), m_options.sessionIdleSeconds * MsPerSecond, m_clock);
    m_tickets = std::make_unique<DownloadTickets>(m_database.get(), m_clock);
    m_service = std::make_unique<StoreService>(m_database.get(), m_sessions.get(), m_tickets.get(),
                                               m_options.forcedErrors);
    m_workers = std::make_unique<ServiceWorkers>(m_options.effectiveWorkers());
    m_service->setWorkers(m_workers.get());
    m_site = std::make_unique<StoreSite>(m_service.get(), m_database.get(), m_tickets.get(),
                                         m_files.get());
    // Has to succeed before listening: pictures are answered from this table alone.
    if (!m_site->loadPictureTable(error))
        return false;
    const FileTransfer::Limits limits{m_options.dropAfterBytes, m_options.rateBytesPerSecond};
    m_http = std::make_unique<StoreHttpServer>(m_site.get(), m_options.latencyMs, limits);
    m_http->setConnectionLimits(m_options.connectionLimits);
    m_http->setWrongDigest(m_options.wrongDigest);
    QString listenError;
    m_port = m_http->listenGated(m_options.listenAddress, quint16(m_options.port), &listenError);
    if (m_port == 0) {
        *error = QStringLiteral("Cannot listen on %1 port %2: %3")
                     .arg(m_options.listenAddress.toString())
                     .arg(m_options.port)
                     .arg(listenError);
        m_http.reset();
        return false;
    }
    m_service->setBaseUrl(publicUrl());
    return true;
}

} // namespace velserver
