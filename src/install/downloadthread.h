#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

#include <atomic>
#include <memory>

class BufferedFile;
class ImageService;
class LinkResolver;
class QNetworkAccessManager;
class QPixmap;
class QThread;
class StagedInstall;
class VelLocalApp;

// Carries one app from its download link to an installed folder under the
// apps root: resolves the link to the file's address, downloads the file
// into the working directory while the record shows the progress, unpacks a
// ZIP archive (or copies an ".exe") into a staging folder beside the app's
// folder, swaps it in and runs the app's own "setup.exe" (StagedInstall),
// saves the icon there, and reports downloadFinished or downloadFailed, at
// most one of them, through the event loop. A failed installation leaves an
// installed app exactly as it was.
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

    static constexpr const char *InstallFailedText =
        "Can't install this application in your computer!";
    static constexpr const char *SetupProgram = "setup.exe";
    static constexpr const char *DefaultIconName = "icon.png";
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

    int state() const { return m_state; }
    // An archive is being unpacked, a file copied or the installer runs.
    bool isBusy() const { return m_busy; }
    bool isCancelled() const { return m_cancelled; }
    // downloadFinished or downloadFailed has been reported.
    bool hasEnded() const { return m_ended; }
    // The downloaded file in the working directory, once named.
    QString fileName() const { return m_fileName; }
    // Why the installation failed, in plain words (InstallCause); empty
    // when it did not fail or failed before it began.
    QString installFailureCause() const { return m_installCause; }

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
    };
    enum class Cleanup
    {
        Nothing,       // an installed app stays
        FileOnly,      // the downloaded file
        FileAndStaging // and the staged installation, rolled back
    };

    void linkResolved(const QString &address);
    void downloadReadyRead();
    void downloadProgress(qint64 received, qint64 total);
    void fileReplyFinished();
    bool chooseFile();
    void iconLoaded();
    void iconProbed(ImageService *service, QPixmap *pixmap);
    bool saveIcon(const QPixmap &pixmap);

    void install();
    void startWorker(const QString &extension);
    void workerFinished();
    void runSetup(const QString &folder);
    void setupFinished(int exitCode, QProcess::ExitStatus status);
    void setupFailedToStart(QProcess::ProcessError error);
    void setupEnded(bool started, bool crashed, int exitCode);
    void completeInstall();
    void finishIfComplete();

    void fail(Cleanup cleanup);
    void failInstall(const QString &cause);
    void stop(Cleanup cleanup);
    Cleanup cleanupOnCancel() const;
    void stopNetwork();
    bool stopRunningStep();
    void cleanUp(Cleanup cleanup);
    void removeDownloadedFile();

    QPointer<VelLocalApp> m_app;
    QString m_appId;
    QString m_link;
    QNetworkAccessManager *m_manager = nullptr;
    LinkResolver *m_resolver = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<BufferedFile> m_file;
    QString m_fileName; // in the working directory, numbered when taken
    QString m_ownName;  // as the server named it
    QString m_filePath; // absolute, for the worker
    QString m_folder;   // the app folder, once the new one is in place
    std::shared_ptr<StagedInstall> m_staged;
    QString m_installCause;
    int m_state = Requesting;
    bool m_cancelled = false;
    bool m_busy = false;
    bool m_fileNameChosen = false;
    bool m_iconDone = false;
    bool m_iconArrived = false; // announced before the folder was the app's
    bool m_ended = false;
    // A worker that did not stop in time leaves its clean-up to its end.
    Cleanup m_pendingCleanup = Cleanup::Nothing;

    QThread *m_worker = nullptr;
    std::shared_ptr<WorkerState> m_workerState;
    QProcess *m_setup = nullptr;
    QPointer<ImageService> m_iconProbe;
};
