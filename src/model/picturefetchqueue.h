#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>

class ImageService;
class QNetworkAccessManager;

// Every picture fetch of the program goes through one network manager (one
// connection thread) and at most MaxConnections connections at a time; the
// rest wait their turn in order. A page of many tiles must not cost a
// manager, a thread and a connection per picture. Fetches from a server
// that has answered before share its connections: past one per connection
// they are sent on a connection that is still busy (HTTP/1.1 pipelining),
// so a page's pictures need not wait for a round trip to end before they
// are asked for. A server not heard from yet gets one at a time per
// connection: the manager sends nothing behind a request on a connection
// until an answer has come on it. Pictures are decoded on a small pool of
// its own, off the GUI thread.
class PictureFetchQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxConnections = 6;
    // A connection carries its request and up to three sent behind it.
    static constexpr int FetchesPerConnection = 4;
    static constexpr int MaxRunning = MaxConnections * FetchesPerConnection;
    // One large picture decoding must not hold up the small ones behind it.
    static constexpr int DecoderThreads = 2;

    static PictureFetchQueue *instance();
    // The queue when there is one; null before the first fetch and after
    // the application object has gone.
    static PictureFetchQueue *existing() { return s_instance; }
    ~PictureFetchQueue() override;

    // Starts the service's request now, or once a running one has ended.
    void enqueue(ImageService *service);
    // The service holds no place any more: its transfer ended (answered:
    // the server sent an answer), it fetches something else or it is going
    // away.
    void release(ImageService *service, bool answered = false);

    QNetworkAccessManager *manager() const { return m_manager; }
    QThreadPool *decoders() { return &m_decoders; }
    int runningCount() const { return int(m_running.size()); }
    int waitingCount() const { return int(m_waiting.size()); }

private:
    struct Fetch
    {
        ImageService *service;
        // Scheme, host and port: the manager keeps connections per server.
        QString server;
    };

    explicit PictureFetchQueue(QObject *parent);
    void startWaiting();
    bool canStart(const QString &server) const;
    int runningTo(const QString &server) const;
    int connectionsInUse() const;
    static bool remove(QList<Fetch> *fetches, ImageService *service);

    QNetworkAccessManager *m_manager = nullptr;
    QList<Fetch> m_waiting;
    QList<Fetch> m_running;
    // Servers that have answered a fetch: their connections take more.
    QSet<QString> m_answered;
    QThreadPool m_decoders;
    bool m_starting = false;

    static QPointer<PictureFetchQueue> s_instance;
};
