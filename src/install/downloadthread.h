#pragma once

#include "install/downloadfailure.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

#include <atomic>
#include <memory>

class LinkResolver;
class PackageTransfer;
class QNetworkAccessManager;
class QThread;
class StagedInstall;
class VelLocalApp;

// Carries one app from its download link to an installed folder under the
// apps root: resolves the link to the file's address, downloads the file
// into the working directory (PackageTransfer: resumed after a break,
// checked against the store's digest) while the record shows the progress,
// unpacks a ZIP archive (or copies an ".exe") into a staging folder beside
// the app's folder, swaps it in and runs the app's own "setup.exe"
// (StagedInstall), saves the icon there once the new folder is committed,
// and reports downloadFinished or downloadFailed, at most one of them,
// through the event loop. A failed installation leaves an installed app
// exactly as it was. A failure the user did not ask for is shown in one
// message naming the app and the cause. The icon never holds back the
// report: one that is late follows (IconFollower).
//
// The record's pauseRequested(), resumeRequested() and cancelRequested()
// (from its tile) steer the download.
//
// Nothing here blocks the event loop: the network is read through signals,
// unpacking and copying run on a worker thread and "setup.exe" runs as an
// asynchronous process. Other downloads go on meanwhile.
class DownloadThread : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        Requesting = 0, // resolving the link, then waiting for the file's first bytes
        Receiving = 1,  // writing the file
        Installing = 2, // putting the app into its folder, running its installer
        Installed = 3   // installed; the icon may still be on its way
    };

    static constexpr const char *InstallFailedText = DownloadFailure::CannotInstallText;
    static constexpr const char *SetupProgram = "setup.exe";
    static constexpr const char *ExecutableSuffix = ".exe";
    // How long cancel() (and the end of the object) waits for the unpacking
    // worker, and for "setup.exe" to end after it was asked to.
    static constexpr int StopWaitMs = 5000;

    // Starts at once. The record must outlive the download or be deleted
    // only after its failure was reported; deleting it earlier cancels.
    DownloadThread(VelLocalApp *app, const QString &link, QObject *parent);
    ~DownloadThread() override;

    // The record; null once it was deleted.
    VelLocalApp *app() const;
    // Stops the download, undoes what it had begun (an installed app stays
    // installed) and reports downloadFailed. Waits at most StopWaitMs for a
    // running step; nothing after a report.
    void cancel();
    // Stops receiving and keeps what came; resume() asks for the rest.
    void pause();
    void resume();
    bool isPaused() const;
    qint64 receivedBytes() const;
    // -1 while unknown.
    qint64 totalBytes() const;

    // Why the download failed; set by the step that failed, the first one
    // set wins. Shown to the user unless it is their own cancel.
    DownloadFailure failure() const { return m_failure; }
    void setFailure(const DownloadFailure &failure);

    int state() const { return m_state; }
    // An archive is being unpacked, a file copied or the installer runs.
    bool isBusy() const { return m_busy; }
    bool isCancelled() const { return m_cancelled; }
    // downloadFinished or downloadFailed has been reported.
    bool hasEnded() const { return m_ended; }
    // The downloaded file in the working directory, once named (it is
    // written as this name followed by ".part" until it is complete).
    QString fileName() const { return m_fileName; }
    // Why the installation failed, in plain words (InstallCause); empty
    // when it did not fail or failed before it began.
    QString installFailureCause() const { return m_installCause; }
    PackageTransfer *transfer() const { return m_transfer; }

    // Deletes a folder with all its content, inside the apps root only
    // (AppFolder::removeFolder).
    static bool removeFolder(const QString &path);

signals:
    void downloadFailed(DownloadThread *item);
    void downloadFinished(DownloadThread *item);

private:
    struct WorkerState
    {
        std::atomic_bool cancelled{false};
        bool ok = false;
        // The package is no longer needed whatever follows; freeing a large
        // file can take the disk a while, so the worker does it.
        bool packageRemoved = false;
    };
    enum class Cleanup
    {
        Nothing,       // an installed app stays
        FileOnly,      // the downloaded file
        FileAndStaging // and the staged installation, rolled back
    };

    void linkResolved(const QString &address);
    QString nameFile(const QNetworkReply &reply);
    void transferProgressed(qint64 received, qint64 total);
    void updateRecordTransfer();
    void transferFailed();
    void saveIcon();

    void install();
    void startWorker(const QString &extension);
    void workerFinished();
    void runSetup(const QString &folder);
    void setupFinished(int exitCode, QProcess::ExitStatus status);
    void setupFailedToStart(QProcess::ProcessError error);
    void setupEnded(bool started, bool crashed, int exitCode);
    void completeInstall();

    void
    fail(Cleanup cleanup,
         const DownloadFailure &failure = DownloadFailure(DownloadFailure::Cause::Unspecified));
    void failInstall(const QString &cause);
    void failInstall(const DownloadFailure &failure);
    void showFailure();
    void stop(Cleanup cleanup);
    Cleanup cleanupOnCancel() const;
    void stopNetwork();
    bool stopRunningStep();
    void cleanUp(Cleanup cleanup);
    void removeDownloadedFile();

    QPointer<VelLocalApp> m_app;
    QString m_appId;
    QString m_appName;
    QString m_link;
    QNetworkAccessManager *m_manager = nullptr;
    LinkResolver *m_resolver = nullptr;
    PackageTransfer *m_transfer = nullptr;
    bool m_haveFile = false; // the whole file lies under m_fileName
    QString m_fileName;      // in the working directory, numbered when taken
    QString m_ownName;       // as the server named it
    QString m_filePath;      // absolute, for the worker
    QString m_folder;        // the app folder, once the new one is in place
    std::shared_ptr<StagedInstall> m_staged;
    QString m_installCause;
    int m_state = Requesting;
    bool m_cancelled = false;
    bool m_busy = false;
    bool m_ended = false;
    DownloadFailure m_failure;
    // A worker that did not stop in time leaves its clean-up to its end.
    Cleanup m_pendingCleanup = Cleanup::Nothing;

    QThread *m_worker = nullptr;
    std::shared_ptr<WorkerState> m_workerState;
    QProcess *m_setup = nullptr;
};
