#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <future>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One client per working directory: the first start holds a lock file
// there and listens on a local socket named after the folder; a later start
// in the same folder asks the first to bring its window to the front and
// ends. A lock left by a killed client is taken over (its process is gone).
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *LockFileName = "VelStore.lock";
    static constexpr int AnswerTimeoutMs = 10000;

    enum class Claim
    {
        Primary,    // this process is the folder's client
        HandedOff,  // the running client was asked to the front
        NoAnswer,   // a client holds the folder but does not answer
        Updating,   // the updater holds the folder
        Unwritable, // no lock file can be made in the folder
    };

    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Starts the first try for the lock file on a worker: writing the file
    // waits for the disk, and needs no application object, so it can run
    // while that is made. claim() takes its result.
    void tryLockAhead();
    // Takes the folder or hands off to its client. Blocks for at most
    // AnswerTimeoutMs while a running client is asked.
    Claim claim();
    // Text for the user about a claim that did not make this the client.
    QString describe(Claim claim) const;
    // Pid of the process that holds the folder (after a failed claim).
    qint64 holderPid() const { return m_holderPid; }

    // Server name for a folder: one per user and folder.
    static QString serverName(const QString &folder);
    // Name the updater's lock carries as its program.
    static QString updaterProgramName();

signals:
    // A later start in the same folder wants the window in front.
    void activationRequested();

private:
    bool tryLock();
    bool lockIsAFile() const;
    bool askHolderToActivate();
    void listen();
    void answer(QLocalSocket *socket);

    const QString m_folder;
    QLockFile m_lock;
    std::future<bool> m_lockedAhead;
    QLocalServer *m_server = nullptr;
    qint64 m_holderPid = 0;
};
