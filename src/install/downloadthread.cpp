#include "downloadthread.h"

#include "app/logcategories.h"
#include "app/velmessagebox.h"
#include "install/appfolder.h"
#include "install/bufferedfile.h"
#include "install/downloadrules.h"
#include "install/installcause.h"
#include "install/linkresolver.h"
#include "install/safename.h"
#include "install/stagedinstall.h"
#include "model/imageservice.h"
#include "model/vellocalapp.h"
#include "ws/networkfetch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QThread>
#include <QTimer>

namespace {
// Bounds what waits in the network layer when the file is written slower
// than it arrives.
constexpr qint64 ReplyBufferBytes = 1024 * 1024;

bool existsInWorkingDirectory(const QString &name)
{
    return QFileInfo::exists(QDir::current().filePath(name));
}
} // namespace

DownloadThread::DownloadThread(VelLocalApp *app, const QString &link, QObject *parent)
    : QObject(parent), m_app(app), m_link(link), m_manager(new QNetworkAccessManager(this)),
      m_resolver(new LinkResolver(m_manager, this))
{
    if (app)
        m_appId = app->id();
    connect(m_resolver, &LinkResolver::resolved, this, &DownloadThread::linkResolved);
    if (!app || !SafeName::isComponent(m_appId)) {
        // The id becomes a folder name: a bad one fails before any disk work.
        m_iconDone = true;
        QTimer::singleShot(0, this, [this] { fail(Cleanup::FileOnly); });
        return;
    }
    connect(app, &VelApp::iconLoadedEvent, this, &DownloadThread::iconLoaded);
    connect(app, &QObject::destroyed, this, &DownloadThread::cancel);

    m_iconDone = !app->iconPath().contains(QLatin1String("http://"));
    if (!m_iconDone && app->rawIcon())
        iconLoaded();
    app->setDownloadedPercentage(0);
    m_resolver->resolve(link);
}

DownloadThread::~DownloadThread()
{
    // Deleted while it runs: undone as by cancel(), without a report.
    if (!m_ended) {
        m_cancelled = true;
        stop(cleanupOnCancel());
    }
    if (m_worker && m_worker->wait(QDeadlineTimer(StopWaitMs))) {
        m_worker->disconnect(this);
        cleanUp(std::exchange(m_pendingCleanup, Cleanup::Nothing));
    } else if (m_worker) {
        // It holds nothing of ours but its shared state; it ends alone.
        m_workerState->cancelled = true;
        m_worker->disconnect(this);
        m_worker->setParent(nullptr);
        connect(m_worker, &QThread::finished, m_worker, &QObject::deleteLater);
    }
}

VelLocalApp *DownloadThread::app() const
{
    return m_app;
}

bool DownloadThread::removeFolder(const QString &path)
{
    return AppFolder::removeFolder(path);
}

// ---- the link and the file -------------------------------------------------

void DownloadThread::linkResolved(const QString &address)
{
    if (m_ended)
        return;
    if (address.isEmpty()) {
        fail(Cleanup::FileOnly);
        return;
    }
    m_fileNameChosen = false;
    m_reply = m_manager->get(NetworkFetch::request(address));
    m_reply->setReadBufferSize(ReplyBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadThread::downloadReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &DownloadThread::downloadProgress);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadThread::fileReplyFinished);
    m_state = Requesting;
}

void DownloadThread::downloadReadyRead()
{
    if (m_ended || !m_reply)
        return;
    if (!m_fileNameChosen && !chooseFile())
        return;
    // Until the installation begins, a failure leaves an installed copy of
    // the app as it is.
    if (m_reply->isOpen() && !m_file->append(m_reply->readAll()))
        fail(Cleanup::FileOnly); // the disk is full or gone
}

bool DownloadThread::chooseFile()
{
    // An error page is no app, whatever its body.
    if (DownloadRules::isErrorStatus(NetworkFetch::httpStatus(m_reply))) {
        fail(Cleanup::FileOnly);
        return false;
    }
    const QString named = DownloadRules::fileNameFromHeaders(m_reply->rawHeaderPairs());
    m_ownName = SafeName::baseName(named);
    if (!SafeName::isComponent(m_ownName)) {
        fail(Cleanup::FileOnly);
        return false;
    }
    m_fileName = DownloadRules::numberedName(m_ownName, existsInWorkingDirectory);
    m_filePath = QDir::current().absoluteFilePath(m_fileName);
    m_file = std::make_unique<BufferedFile>(m_filePath);
    if (!m_file->createNew()) {
        m_file.reset();
        fail(Cleanup::FileOnly);
        return false;
    }
    m_fileNameChosen = true;
    m_state = Receiving;
    return true;
}

void DownloadThread::downloadProgress(qint64 received, qint64 total)
{
    const int pc = DownloadRules::percentage(received, total);
    if (!m_ended && pc >= 0 && m_app)
        m_app->setDownloadedPercentage(pc);
}

void DownloadThread::fileReplyFinished()
{
    if (m_ended || !m_reply)
        return;
    downloadReadyRead(); // the last bytes; an empty reply creates its file here
    if (m_ended)
        return;
    const QNetworkReply *reply = NetworkFetch::release(m_reply, this, false);
    const bool failed = reply->error() != QNetworkReply::NoError ||
                        DownloadRules::isErrorStatus(NetworkFetch::httpStatus(reply));
    if (failed || !m_file || !m_file->close()) {
        fail(Cleanup::FileOnly);
        return;
    }
    install();
}

// ---- installing ------------------------------------------------------------

void DownloadThread::install()
{
    if (m_cancelled || !m_app) {
        fail(Cleanup::FileAndStaging);
        return;
    }
    m_state = Installing;
    const QString root = AppFolder::reachRoot(AppFolder::CreateMissing);
    if (!root.isEmpty())
        m_staged = std::make_shared<StagedInstall>(root, m_appId, m_fileName);
    if (!m_staged || !m_staged->prepare()) {
        QPointer<DownloadThread> self(this);
        VelMessageBox box(QLatin1String(InstallFailedText), VelMessageBox::Ok, nullptr);
        box.exec();
        if (self && !m_ended) // the dialog's loop may have cancelled us
            failInstall(m_staged ? m_staged->failureCause() : InstallCause::folderNotPrepared());
        return;
    }
    startWorker(DownloadRules::extension(m_fileName));
}

void DownloadThread::startWorker(const QString &extension)
{
    m_busy = true;
    m_workerState = std::make_shared<WorkerState>();
    const std::shared_ptr<WorkerState> shared = m_workerState;
    const std::shared_ptr<StagedInstall> staged = m_staged;
    const QString source = m_filePath;
    const QString ownName = m_ownName;
    m_worker = QThread::create([shared, staged, extension, source, ownName] {
        const auto cancelled = [&shared] { return shared->cancelled.load(); };
        // Anything else puts nothing into the folder.
        bool ok = true;
        if (extension == QLatin1String("zip"))
            ok = staged->unpack(source, cancelled);
        else if (extension == QLatin1String("exe"))
            ok = staged->copyIn(source, ownName, cancelled);
        shared->ok = ok && staged->carryOver(cancelled);
    });
    m_worker->setParent(this);
    connect(m_worker, &QThread::finished, this, &DownloadThread::workerFinished);
    m_worker->start();
}

void DownloadThread::workerFinished()
{
    if (!m_worker)
        return;
    m_worker->deleteLater();
    m_worker = nullptr;
    m_busy = false;
    if (m_ended) {
        // cancel() gave up waiting; what it could not undo is undone now.
        cleanUp(std::exchange(m_pendingCleanup, Cleanup::Nothing));
        return;
    }
    // Every entry must be in place: a damaged or refused archive, a full
    // disk or a bound passed installs nothing, and the app stays as it was.
    if (m_cancelled) {
        fail(Cleanup::FileAndStaging);
        return;
    }
    if (!m_workerState->ok || !m_staged->swapIn()) {
        failInstall(m_staged->failureCause());
        return;
    }
    m_folder = m_staged->finalPath();
    runSetup(m_folder);
}

void DownloadThread::runSetup(const QString &folder)
{
    const QFileInfo setup(folder + QLatin1Char('/') + QLatin1String(SetupProgram));
    if (!setup.isFile() || setup.isSymLink()) {
        completeInstall();
        return;
    }
    m_busy = true;
    m_setup = new QProcess(this);
    m_setup->setWorkingDirectory(QDir::currentPath());
    m_setup->setProgram(setup.absoluteFilePath());
    m_setup->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_setup, &QProcess::finished, this, &DownloadThread::setupFinished);
    connect(m_setup, &QProcess::errorOccurred, this, &DownloadThread::setupFailedToStart);
    m_setup->start(QIODevice::ReadOnly);
}

void DownloadThread::setupFinished(int exitCode, QProcess::ExitStatus status)
{
    setupEnded(true, status != QProcess::NormalExit, exitCode);
}

void DownloadThread::setupFailedToStart(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart)
        setupEnded(false, false, -1);
}

void DownloadThread::setupEnded(bool started, bool crashed, int exitCode)
{
    if (!m_setup)
        return;
    m_setup->disconnect(this);
    m_setup->deleteLater();
    m_setup = nullptr;
    m_busy = false;
    if (m_ended)
        return;
    if (m_cancelled) {
        fail(Cleanup::FileAndStaging);
        return;
    }
    if (!started || crashed || exitCode != 0) {
        failInstall(InstallCause::ofSetup(started, crashed, exitCode));
        return;
    }
    completeInstall();
}

void DownloadThread::completeInstall()
{
    if (m_cancelled || !m_app) {
        fail(Cleanup::FileAndStaging);
        return;
    }
    if (m_app->exeName().isEmpty())
        m_app->setExeName(m_app->name() + QLatin1String(ExecutableSuffix));
    // The name is started later from the folder; it must not lead out of it.
    if (SafeName::resolveInside(m_folder, m_app->exeName()).isEmpty()) {
        failInstall(QStringLiteral("the app's program name leads out of its folder"));
        return;
    }
    const qint64 packageSize = QFileInfo(m_filePath).size();
    removeDownloadedFile();
    if (!m_staged->commit()) {
        failInstall(m_staged->failureCause());
        return;
    }
    m_state = Installed;
    m_app->finishDownload(m_folder);
    qCInfo(lcInstall).noquote() << "Installed" << m_appId << "from" << m_fileName << packageSize
                                << "bytes";
    // An icon that came during the installation goes into the folder now.
    if (!m_iconDone && (m_iconArrived || m_app->rawIcon()))
        iconLoaded();
    if (!m_iconDone && !m_ended) {
        // The record announces only an icon that arrived; asking once more
        // ourselves also learns of one that cannot be fetched.
        m_iconProbe = new ImageService(this, -1);
        connect(m_iconProbe, &ImageService::finishPixFromURL, this, &DownloadThread::iconProbed);
        m_iconProbe->fetch(m_app->iconPath());
    }
    finishIfComplete();
}

void DownloadThread::finishIfComplete()
{
    if (m_ended || m_state != Installed || !m_iconDone)
        return;
    m_ended = true;
    emit downloadFinished(this);
}

// ---- the icon --------------------------------------------------------------

void DownloadThread::iconLoaded()
{
    if (m_ended || m_cancelled || m_iconDone || !m_app)
        return;
    // Saved once the folder is the app's: an early icon would make a folder
    // of its own, or be lost with the old folder.
    m_iconArrived = true;
    if (m_state != Installed)
        return;
    const QPixmap *picture = m_app->rawIcon();
    if (picture) {
        if (!saveIcon(*picture))
            return; // no folder for it yet
    } else {
        m_app->setIcon(QString());
        m_iconDone = true;
    }
    finishIfComplete();
}

void DownloadThread::iconProbed(ImageService *service, QPixmap *pixmap)
{
    std::unique_ptr<QPixmap> picture(pixmap);
    service->deleteLater();
    if (m_ended || m_cancelled || m_iconDone || !m_app)
        return;
    if (m_app->rawIcon() || !picture || picture->isNull()) {
        iconLoaded();
        return;
    }
    // The record's own fetch is late; this copy looks the same.
    const QPixmap scaled = picture->scaled(VelApp::IconSide, VelApp::IconSide,
                                           Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!saveIcon(scaled)) {
        m_app->setIcon(QString());
        m_iconDone = true;
    }
    finishIfComplete();
}

bool DownloadThread::saveIcon(const QPixmap &pixmap)
{
    const QString folder = m_folder;
    if (m_state != Installed || folder.isEmpty())
        return false;
    const QString path = m_app->iconPath();
    QString name = path.contains(QLatin1Char('/'))
                       ? path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)
                       : QLatin1String(DefaultIconName);
    if (!SafeName::isComponent(name))
        name = QLatin1String(DefaultIconName);
    const QDir dir(folder);
    name = DownloadRules::numberedName(name, [&dir](const QString &n) { return dir.exists(n); });
    const QString target = dir.filePath(name);
    const bool saved = ImageService::savePixmap(pixmap, target);
    m_app->setIcon(saved ? target : QString());
    m_iconDone = true;
    return true;
}

// ---- cancelling and failing ------------------------------------------------

void DownloadThread::cancel()
{
    if (m_ended)
        return;
    m_cancelled = true;
    fail(cleanupOnCancel());
}

DownloadThread::Cleanup DownloadThread::cleanupOnCancel() const
{
    switch (m_state) {
    case Requesting:
    case Receiving:
        return Cleanup::FileOnly;
    case Installing:
        return Cleanup::FileAndStaging;
    default: // installed: the app stays
        return Cleanup::Nothing;
    }
}

void DownloadThread::fail(Cleanup cleanup)
{
    if (m_ended)
        return;
    stop(cleanup);
    qCInfo(lcInstall).noquote() << "Download of" << m_appId
                                << (m_cancelled ? "cancelled" : "failed") << "in state" << m_state;
    emit downloadFailed(this);
}

void DownloadThread::stop(Cleanup cleanup)
{
    m_ended = true;
    stopNetwork();
    if (stopRunningStep())
        cleanUp(cleanup);
    else
        m_pendingCleanup = cleanup;
}

void DownloadThread::stopNetwork()
{
    m_resolver->abort();
    // A reply that failed already has ended; it needs no abort.
    NetworkFetch::release(m_reply, this, m_reply && m_reply->error() == QNetworkReply::NoError);
    if (m_iconProbe)
        m_iconProbe->deleteLater();
}

bool DownloadThread::stopRunningStep()
{
    if (m_setup) {
        QProcess *setup = m_setup;
        m_setup = nullptr;
        setup->disconnect(this);
        setup->terminate();
        if (!setup->waitForFinished(StopWaitMs)) {
            setup->kill();
            setup->waitForFinished(StopWaitMs);
        }
        setup->deleteLater();
        m_busy = false;
    }
    if (m_worker) {
        m_workerState->cancelled = true;
        if (!m_worker->wait(QDeadlineTimer(StopWaitMs)))
            return false; // workerFinished() cleans up
        m_worker->disconnect(this);
        m_worker->deleteLater();
        m_worker = nullptr;
        m_busy = false;
    }
    return true;
}

void DownloadThread::failInstall(const QString &cause)
{
    m_installCause = cause;
    fail(Cleanup::FileAndStaging);
}

void DownloadThread::cleanUp(Cleanup cleanup)
{
    if (cleanup == Cleanup::Nothing)
        return;
    removeDownloadedFile();
    // The app's folder is as it was before the installation began.
    if (m_staged)
        m_staged->rollBack();
}

void DownloadThread::removeDownloadedFile()
{
    if (m_file) {
        m_file->remove();
        m_file.reset();
    }
}
