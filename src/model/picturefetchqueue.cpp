#include "model/picturefetchqueue.h"

#include "model/imageservice.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkAccessManager>
#include <QUrl>

#include <algorithm>

QPointer<PictureFetchQueue> PictureFetchQueue::s_instance;

PictureFetchQueue::PictureFetchQueue(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    m_decoders.setMaxThreadCount(DecoderThreads);
}

PictureFetchQueue::~PictureFetchQueue()
{
    // Decoders hand their results to services through this object's thread.
    m_decoders.waitForDone();
}

PictureFetchQueue *PictureFetchQueue::instance()
{
    if (!s_instance)
        s_instance = new PictureFetchQueue(QCoreApplication::instance());
    return s_instance;
}

namespace {
QString serverOf(const QString &address)
{
    const QUrl url(address);
    return url.scheme() + QLatin1Char(' ') + url.host() + QLatin1Char(' ') +
           QString::number(url.port());
}
} // namespace

void PictureFetchQueue::enqueue(ImageService *service)
{
    release(service);
    m_waiting.append({service, serverOf(service->address())});
    startWaiting();
}

void PictureFetchQueue::release(ImageService *service, bool answered)
{
    remove(&m_waiting, service);
    if (answered)
        m_answered.insert(serverOf(service->address()));
    if (remove(&m_running, service))
        startWaiting();
}

bool PictureFetchQueue::remove(QList<Fetch> *fetches, ImageService *service)
{
    return fetches->removeIf([service](const Fetch &fetch) { return fetch.service == service; }) >
           0;
}

int PictureFetchQueue::runningTo(const QString &server) const
{
    return int(std::count_if(m_running.cbegin(), m_running.cend(),
                             [&server](const Fetch &fetch) { return fetch.server == server; }));
}

// The manager opens no more connections to a server than it has requests
// for, and never more than MaxConnections.
int PictureFetchQueue::connectionsInUse() const
{
    QHash<QString, int> perServer;
    for (const Fetch &fetch : m_running)
        ++perServer[fetch.server];
    int connections = 0;
    for (const int count : std::as_const(perServer))
        connections += std::min(count, MaxConnections);
    return connections;
}

bool PictureFetchQueue::canStart(const QString &server) const
{
    if (m_running.size() >= MaxRunning)
        return false;
    // A server that has every connection it may get already takes one
    // more request on one of them, once it has answered.
    if (runningTo(server) >= MaxConnections)
        return m_answered.contains(server);
    return connectionsInUse() < MaxConnections;
}

void PictureFetchQueue::startWaiting()
{
    // A service that starts may end at once and come back here.
    if (m_starting)
        return;
    m_starting = true;
    for (qsizetype i = 0; i < m_waiting.size();) {
        if (!canStart(m_waiting.at(i).server)) {
            ++i;
            continue;
        }
        const Fetch next = m_waiting.takeAt(i);
        m_running.append(next);
        next.service->startRequest(m_manager);
        // Starting may have ended fetches and changed the line.
        i = 0;
    }
    m_starting = false;
}
