#include "downloadthread.h"

#include "app/logcategories.h"
#include "app/velmessagebox.h"
#include "install/appfolder.h"
#include "install/downloadrules.h"
#include "install/iconfollower.h"
#include "install/installcause.h"
#include "install/linkresolver.h"
#include "install/packagetransfer.h"
#include "install/safename.h"
#include "install/stagedinstall.h"
#include "model/imageservice.h"
#include "model/vellocalapp.h"
#include "ws/storeurls.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QThread>
#include <QTimer>

namespace {
// A link counts, even one that leads nowhere.
bool existsInWorkingDirectory(const QString &name)
{
    const QFileInfo info(QDir::current().filePath(name));
    // exists() follows a link and is false when the target is missing, so isSymLink() is what
    // catches a dangling one.
    return info.exists() || info.isSymLink();
}
} // namespace

DownloadThread::DownloadThread(VelLocalApp *app, const QString &link, QObject *parent)
    : QObject(parent), m_app(app), m_link(link), m_manager(new QNetworkAccessManager(this)),
      m_resolver(new LinkResolver(m_manager, this))
{
    if (app) {
        // Kept as copies because the record may be deleted first: fail() still logs the id and
        // showFailure() still names the app.
        m_appId = app->id();
        m_appName = app->name();
    }
    connect(m_resolver, &LinkResolver::resolved, this, &DownloadThread::linkResolved);
    // A null record takes the same way out as a bad id, so the code below this block can use app
    // untested.
    if (!app || !SafeName::isComponent(m_appId)) {
        // The id becomes a folder name: a bad one fails before any disk work.
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop, not inside the constructor, so that the creator can
            // connect to downloadFailed first.
            fail(Cleanup::FileOnly, DownloadFailure(DownloadFailure::Cause::BadName));
        });
        return;
    }
    connect(app, &QObject::destroyed, this, &DownloadThread::cancel);
    connect(app, &VelLocalApp::pauseRequested, this, &DownloadThread::pause);
    connect(app, &VelLocalApp::resumeRequested, this, &DownloadThread::resume);
    connect(app, &VelLocalApp::cancelRequested, this, &DownloadThread::cancel);

    // Fetched meanwhile, so that it is there when the app is.
    if (StoreUrls::isWebAddress(app->iconPath()))
        app->rawIcon();
    app->setDownloadedPercentage(0);
    updateRecordTransfer();
    m_resolver->resolve(link);
}

DownloadThread::~DownloadThread()
{
    // Deleted while it runs: undone as by cancel(), without a report.
    if (!m_ended) {
        m_cancelled = true;
        stop(cleanupOnCancel());
    }
    // m_worker is still set only if the wait in stopRunningStep() ran out. It gets one more wait,
    // and the clean-up left in m_pendingCleanup is then done here, since workerFinished() can no
    // longer do it.
    if (m_worker && m_worker->wait(QDeadlineTimer(StopWaitMs))) {
        m_worker->disconnect(this);
        cleanUp(std::exchange(m_pendingCleanup, Cleanup::Nothing));
    } else if (m_worker) {
        // It holds nothing of ours but its shared state; it ends alone.
        m_workerState->cancelled = true;
        m_worker->disconnect(this);
        // As a child the thread would be destroyed with this object, and destroying a QThread that
        // still runs aborts the program. Without a parent it deletes itself once finished.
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

bool DownloadThread::isPaused() const
{
    return m_transfer && m_transfer->isPaused();
}

qint64 DownloadThread::receivedBytes() const
{
    return m_transfer ? m_transfer->receivedBytes() : 0;
}

qint64 DownloadThread::totalBytes() const
{
    return m_transfer ? m_transfer->totalBytes() : -1;
}

void DownloadThread::setFailure(const DownloadFailure &failure)
{
    if (!m_failure.isSet())
        m_failure = failure;
}

// ---- the link and the file -------------------------------------------------

void DownloadThread::linkResolved(const QString &address)
{
    if (m_ended)
        return;
    // An empty address is how the resolver reports failure; gotNoAnswer() then tells a silent
    // store from an answer without a file address.
    if (address.isEmpty()) {
        fail(Cleanup::FileOnly,
             DownloadFailure(m_resolver->gotNoAnswer() ? DownloadFailure::Cause::StoreSilent
                                                       : DownloadFailure::Cause::NoFileAddress));
        return;
    }
    // The target path cannot be given up front, because the name comes from the reply's headers;
    // the transfer gets it through this callback.
    m_transfer = new PackageTransfer(
        m_manager, address, [this](const QNetworkReply &reply) { return nameFile(reply); }, this);
    connect(m_transfer, &PackageTransfer::progressed, this, &DownloadThread::transferProgressed);
    connect(m_transfer, &PackageTransfer::stateChanged, this,
            &DownloadThread::updateRecordTransfer);
    connect(m_transfer, &PackageTransfer::failed, this, &DownloadThread::transferFailed);
    connect(m_transfer, &PackageTransfer::finished, this, [this] {
        // Set before install(), so that a failure in there also deletes the finished file.
        m_haveFile = true;
        install();
    });
    m_state = Requesting;
    m_transfer->start();
}

// The first answer names the file; neither it nor its .part may exist yet.
QString DownloadThread::nameFile(const QNetworkReply &reply)
{
    m_ownName = SafeName::baseName(DownloadRules::fileNameFromHeaders(reply.rawHeaderPairs()));
    if (!SafeName::isComponent(m_ownName))
        return QString();
    // A name is taken if either form exists: with only "game.zip.part" in the directory,
    // "game.zip" is passed over too.
    m_fileName = DownloadRules::numberedName(m_ownName, [](const QString &name) {
        return existsInWorkingDirectory(name) ||
               existsInWorkingDirectory(name + QLatin1String(PackageTransfer::PartSuffix));
    });
    m_filePath = QDir::current().absoluteFilePath(m_fileName);
    m_state = Receiving;
    return m_filePath;
}

void DownloadThread::transferProgressed(qint64 received, qint64 total)
{
    if (m_ended || !m_app)
        return;
    // A negative percentage means that none can be told; the record then keeps its last one, while
    // the byte counts are still passed on.
    const int pc = DownloadRules::percentage(received, total);
    if (pc >= 0)
        m_app->setDownloadedPercentage(pc);
    updateRecordTransfer();
}

void DownloadThread::updateRecordTransfer()
{
    if (!m_app)
        return;
    VelLocalApp::Transfer transfer;
    if (m_transfer) {
        transfer.received = m_transfer->receivedBytes();
        transfer.total = m_transfer->totalBytes();
        transfer.bytesPerSecond = m_transfer->bytesPerSecond();
        transfer.paused = m_transfer->isPaused();
        // A paused transfer counts as pausable even if canPause() is false meanwhile. After the
        // end the flag is false whatever the transfer says.
        transfer.pausable = !m_ended && (m_transfer->canPause() || transfer.paused);
    } else {
        transfer.pausable = false; // still resolving the link
    }
    m_app->setTransfer(transfer);
}

void DownloadThread::transferFailed()
{
    // stop() sets m_ended before it aborts the transfer, so a failure signalled by that abort is
    // not reported again.
    if (!m_ended)
        fail(Cleanup::FileOnly, m_transfer->failure());
}

void DownloadThread::pause()
{
    // While the link is still being resolved there is no transfer, and a request to pause is
    // dropped, not remembered.
    if (m_ended || !m_transfer)
        return;
    m_transfer->pause();
}

void DownloadThread::resume()
{
    if (m_ended || !m_transfer)
        return;
    m_transfer->resume();
}

// ---- installing ------------------------------------------------------------

void DownloadThread::install()
{
    if (m_cancelled || !m_app) {
        fail(Cleanup::FileAndStaging, DownloadFailure(DownloadFailure::Cause::Cancelled));
        return;
    }
    // Changed before anything is staged, so that a cancel from here on asks for the staging to be
    // undone too.
    m_state = Installing;
    updateRecordTransfer();
    const QString root = AppFolder::reachRoot(AppFolder::CreateMissing);
    if (root.isEmpty()) {
        fail(Cleanup::FileAndStaging, DownloadFailure(DownloadFailure::Cause::CannotInstall));
        return;
    }
    m_staged = std::make_shared<StagedInstall>(root, m_appId, m_fileName);
    // m_staged is already stored, so cleanUp() also rolls back a prepare() that failed halfway.
    if (!m_staged->prepare()) {
        failInstall(DownloadFailure::ofInstall(DownloadFailure::Cause::CannotInstall,
                                               m_staged->failureCause()));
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
        shared->packageRemoved = QFile::remove(source);
    });
    m_worker->setParent(this);
    connect(m_worker, &QThread::finished, this, &DownloadThread::workerFinished);
    m_worker->start();
}

void DownloadThread::workerFinished()
{
    // A finished signal that was already queued when stopRunningStep() took the worker away still
    // arrives; the null pointer marks it as dealt with.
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
    // swapIn() is tried only after the worker succeeded. The new folder is then in place but not
    // yet for good: until commit() in completeInstall(), a failure still rolls it back.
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
    // isFile() looks through a link, so the second test is what keeps a linked "setup.exe" from
    // being run. Without an installer the app is complete already.
    if (!setup.isFile() || setup.isSymLink()) {
        completeInstall();
        return;
    }
    m_busy = true;
    m_setup = new QProcess(this);
    m_setup->setWorkingDirectory(QDir::currentPath());
    m_setup->setProgram(setup.absoluteFilePath());
    m_setup->setProcessChannelMode(QProcess::ForwardedChannels);
    // QProcess emits no finished() for a program that could not be started, so both signals are
    // needed to learn of every end.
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
    // A crash raises errorOccurred() as well as finished(); it is left to setupFinished(), which
    // has the exit status.
    if (error == QProcess::FailedToStart)
        setupEnded(false, false, -1);
}

void DownloadThread::setupEnded(bool started, bool crashed, int exitCode)
{
    if (!m_setup)
        return;
    // This runs inside a signal of the process itself, hence deleteLater() and no direct delete.
    // With m_setup null, a second call returns at the top.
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
    // A normal exit with code 3, say, fails the installation just as a crash does, and the folder
    // swapped in before is rolled back.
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
    // An app named "Chess" without a program name gets "Chess.exe"; the check below covers a given
    // name and this one alike.
    if (m_app->exeName().isEmpty())
        m_app->setExeName(m_app->name() + QLatin1String(ExecutableSuffix));
    // The name is started later from the folder; it must not lead out of it.
    if (SafeName::resolveInside(m_folder, m_app->exeName()).isEmpty()) {
        failInstall(QStringLiteral("the app's program name leads out of its folder"));
        return;
    }
    // Read for the log while the file is still there.
    const qint64 packageSize = QFileInfo(m_filePath).size();
    removeDownloadedFile();
    // The last step that can fail the installation, placed after the installer and the name check
    // because those still need the way back.
    if (!m_staged->commit()) {
        failInstall(m_staged->failureCause());
        return;
    }
    // From here cleanupOnCancel() yields Nothing, so the committed app stays.
    m_state = Installed;
    m_app->finishDownload(m_folder);
    qCInfo(lcInstall).noquote() << "Installed" << m_appId << "from" << m_fileName << packageSize
                                << "bytes";
    // Only now is the folder the app's: an earlier icon would have made a
    // folder of its own, or gone with the old one.
    saveIcon();
    m_ended = true;
    updateRecordTransfer();
    emit downloadFinished(this);
}

// ---- the icon --------------------------------------------------------------

// An icon already here is saved now; a late one follows without holding
// back the report.
void DownloadThread::saveIcon()
{
    const QString address = m_app->iconPath();
    if (!StoreUrls::isWebAddress(address))
        return;
    // A picture that cannot be saved gives the record an empty path. The follower is a child of
    // the record and deletes itself, so no pointer to it is kept.
    if (const QPixmap *picture = m_app->rawIcon())
        m_app->setIcon(IconFollower::saveInto(m_folder, address, *picture));
    else
        new IconFollower(m_app, m_folder);
}

// ---- cancelling and failing ------------------------------------------------

void DownloadThread::cancel()
{
    if (m_ended)
        return;
    // Both are set ahead of fail(): the flag picks the wording of its log line, and the cause must
    // be there before fail() offers its default, as the first one set stays.
    m_cancelled = true;
    setFailure(DownloadFailure(DownloadFailure::Cause::Cancelled));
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

void DownloadThread::fail(Cleanup cleanup, const DownloadFailure &failure)
{
    if (m_ended)
        return;
    // The cause is stored first and the signal sent last, so that a listener finds the work undone
    // or, with a worker that did not stop in time, its undoing left to the worker's end.
    setFailure(failure);
    stop(cleanup);
    qCInfo(lcInstall).noquote() << "Download of" << m_appId
                                << (m_cancelled ? "cancelled" : "failed") << "in state" << m_state;
    showFailure();
    emit downloadFailed(this);
}

// Shown without waiting for the answer: the download must not sit in a
// dialog's event loop, where anything may delete it.
void DownloadThread::showFailure()
{
    if (!m_failure.isShown())
        return;
    // Over the view that started the download, and gone with it.
    QObject *owner = parent();
    // Ends at the nearest widget or at null, which makes the cast below valid; with null the box
    // has no parent.
    while (owner && !owner->isWidgetType())
        owner = owner->parent();
    auto *box = new VelMessageBox(m_failure.message(m_appName), VelMessageBox::Ok,
                                  static_cast<QWidget *>(owner));
    box->setObjectName(QStringLiteral("downloadFailureBox"));
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    box->open();
}

void DownloadThread::stop(Cleanup cleanup)
{
    // Set first, because aborting and waiting can raise signals whose handlers must then do
    // nothing. Files are removed only when no step uses them any more; otherwise the clean-up
    // waits in m_pendingCleanup.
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
    if (m_transfer && m_transfer->state() != PackageTransfer::State::Done)
        m_transfer->abort(); // the .part goes
}

// False only if the worker still runs after the wait; true also when nothing was running.
bool DownloadThread::stopRunningStep()
{
    if (m_setup) {
        QProcess *setup = m_setup;
        // Cleared and disconnected before the wait, because waitForFinished() can itself emit
        // finished() and would lead into setupEnded() in the middle of stopping.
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
    failInstall(DownloadFailure::ofInstall(DownloadFailure::Cause::InstallFailed, cause));
}

void DownloadThread::failInstall(const DownloadFailure &failure)
{
    m_installCause = failure.installCause();
    fail(Cleanup::FileAndStaging, failure);
}

void DownloadThread::cleanUp(Cleanup cleanup)
{
    // The other two values do the same work here: what differs is m_staged, which is null until
    // install() creates it.
    if (cleanup == Cleanup::Nothing)
        return;
    removeDownloadedFile();
    // The app's folder is as it was before the installation began.
    if (m_staged)
        m_staged->rollBack();
}

void DownloadThread::removeDownloadedFile()
{
    if (m_transfer && m_transfer->state() != PackageTransfer::State::Done)
        m_transfer->abort();
    if (m_haveFile) {
        // Not while a worker may still read it; it removes the file itself.
        if (!m_busy && !(m_workerState && m_workerState->packageRemoved))
            QFile::remove(m_filePath);
        m_haveFile = false;
    }
}
