#pragma once

#include "install/downloadfailure.h"
#include "install/transferrules.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class BufferedFile;
class QNetworkAccessManager;

// Fetches one file into "<name>.part" and renames it to its name only when
// it is whole and, when the server announced a SHA-256, matches it. A
// connection that breaks off or falls silent (for the service time-out,
// NetworkFetch) is taken up again by itself
// with a range request (If-Range carrying the server's ETag or
// Last-Modified); pause() keeps the .part and resume() goes on from its end.
// An answer that does not fit the request, a package that changed meanwhile
// or a wrong digest fails the transfer, and the .part is deleted.
class PackageTransfer : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *PartSuffix = ".part";

    enum class State
    {
        Idle,
        Requesting, // waiting for the answer's head
        Receiving,
        Waiting, // the pause before another attempt
        Paused,
        Done, // the file is in place under its name
        Failed,
        Aborted
    };

    // Gives the absolute final path for the first answer (its headers name
    // the file), or an empty text to refuse it.
    using Namer = std::function<QString(const QNetworkReply &reply)>;

    PackageTransfer(QNetworkAccessManager *manager, const QString &address, Namer namer,
                    QObject *parent = nullptr);
    // Unless done, the .part goes with the transfer.
    ~PackageTransfer() override;

    void start();
    void pause();
    void resume();
    // Stops without a report and deletes the .part.
    void abort();

    State state() const { return m_state; }
    bool isPaused() const { return m_state == State::Paused; }
    // Pausing makes sense while bytes may still come.
    bool canPause() const;
    qint64 receivedBytes() const { return m_received; }
    // -1 while unknown.
    qint64 totalBytes() const { return m_total; }
    // Over the current attempt; 0 while paused or waiting.
    qint64 bytesPerSecond() const;
    QString finalPath() const { return m_finalPath; }
    QString partPath() const;
    DownloadFailure failure() const { return m_failure; }
    int retries() const { return m_retries; }

signals:
    void progressed(qint64 received, qint64 total);
    // Paused, resumed, waiting to try again, or going on.
    void stateChanged();
    void finished();
    // failure() says why; the .part is gone.
    void failed();

private:
    void sendRequest();
    void readAvailable();
    void replyFinished();
    // The file's writer has written a block: room for more, or the end.
    void blockWritten();
    bool acceptHead();
    bool checkSameFile(const QNetworkReply &reply, const TransferRules::Digest &digest);
    bool startFile(const QNetworkReply &reply);
    bool restartFile();
    void breakOff();
    void complete();
    void fail(const DownloadFailure &failure);
    void dropReply();
    void dropFile();
    void setState(State state);

    QNetworkAccessManager *m_manager;
    QString m_address;
    Namer m_namer;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<BufferedFile> m_file;
    QString m_finalPath;
    TransferRules::Digest m_digest;
    QByteArray m_etag;
    QByteArray m_lastModified;
    QByteArray m_validator;
    qint64 m_requestedStart = 0;
    qint64 m_received = 0;
    qint64 m_total = -1;
    qint64 m_attemptBytes = 0;
    qint64 m_furthest = 0; // the most bytes the file ever held
    QElapsedTimer m_attemptClock;
    int m_retries = 0;
    bool m_headAccepted = false;
    // Whole, waiting for the writer to finish the file.
    bool m_completing = false;
    State m_state = State::Idle;
    DownloadFailure m_failure;
    QTimer m_retryTimer;
};
