/*
 * Lets picture services in by turns. enqueue puts a service at the end of m_waiting, startWaiting
 * moves it to m_running and calls its startRequest, and release takes it off both lists and fills
 * a freed place.
 */
#include "model/picturefetchqueue.h"

#include "model/imageservice.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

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

void PictureFetchQueue::enqueue(ImageService *service)
{
    // Leaving both lists first keeps a service that fetches again from being queued twice.
    release(service);
    m_waiting.append(service);
    startWaiting();
}

void PictureFetchQueue::release(ImageService *service)
{
    m_waiting.removeAll(service);
    if (m_running.removeAll(service) > 0)
        startWaiting();
}

void PictureFetchQueue::startWaiting()
{
    // A service that starts may end at once and come back here.
    if (m_starting)
        return;
    // A nested call returns above; this loop sees the place it freed.
    m_starting = true;
    while (m_running.size() < MaxRunning && !m_waiting.isEmpty()) {
        ImageService *next = m_waiting.takeFirst();
        m_running.append(next);
        next->startRequest(m_manager);
    }
    m_starting = false;
}
