#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

class ImageService;
class QNetworkAccessManager;

// Every picture fetch of the program goes through one network manager (one
// connection thread) and at most MaxRunning connections at a time; the rest
// wait their turn in order. A page of many tiles must not cost a manager,
// a thread and a connection per picture. Pictures are decoded on a small
// pool of its own, off the GUI thread.
//
// One queue for the run, a child of the application object, used from the
// GUI thread only.
class PictureFetchQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxRunning = 6;
    // One large picture decoding must not hold up the small ones behind it.
    static constexpr int DecoderThreads = 2;

    static PictureFetchQueue *instance();
    // The queue when there is one; null before the first fetch and after
    // the application object has gone.
    static PictureFetchQueue *existing() { return s_instance; }
    ~PictureFetchQueue() override;

    // Starts the service's request now, or once a running one has ended.
    void enqueue(ImageService *service);
    // The service holds no place any more: its transfer ended, it fetches
    // something else or it is going away.
    void release(ImageService *service);

    QNetworkAccessManager *manager() const { return m_manager; }
    QThreadPool *decoders() { return &m_decoders; }
    int runningCount() const { return int(m_running.size()); }
    int waitingCount() const { return int(m_waiting.size()); }

private:
    explicit PictureFetchQueue(QObject *parent);
    void startWaiting();

    QNetworkAccessManager *m_manager = nullptr;
    QList<ImageService *> m_waiting;
    QList<ImageService *> m_running;
    QThreadPool m_decoders;
    bool m_starting = false;

    static QPointer<PictureFetchQueue> s_instance;
};
