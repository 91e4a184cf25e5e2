/*
 * Works through a queue of app ids with asynchronous calls that share one network manager. start
 * launches the first calls, and each one that finishes launches the next, until queue and calls
 * are both used up and finished is emitted. The records then wait for takeRecords.
 */
#include "view/updatecheck.h"

#include "model/velglobalapp.h"
#include "ws/storeurls.h"
#include "ws/wsasynccall.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QNetworkAccessManager>
#include <QTimer>

UpdateCheck::UpdateCheck(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this))
{}

UpdateCheck::~UpdateCheck()
{
    dropCalls();
}

void UpdateCheck::dropCalls()
{
    const QList<WsAsyncCall *> calls = m_inFlight.keys();
    // Forgotten and disconnected, an old call can no longer report into a newer check.
    m_inFlight.clear();
    for (WsAsyncCall *call : calls) {
        call->disconnect(this);
        call->deleteLater();
    }
}

void UpdateCheck::start(const QString &userId, const QString &token, const QStringList &appIds)
{
    dropCalls();
    m_records.clear();
    m_userId = userId;
    m_token = token;
    m_queue = appIds;
    m_queue.removeDuplicates();
    m_running = true;
    if (m_queue.isEmpty()) {
        // Reported from the event loop, as every check is.
        QTimer::singleShot(0, this, [this] {
            // Checked again because another start may have come in between and filled the queue.
            if (m_running && m_inFlight.isEmpty() && m_queue.isEmpty()) {
                m_running = false;
                emit finished();
            }
        });
        return;
    }
    // With six ids, four calls start here and the other two follow as replies arrive.
    while (m_inFlight.size() < MaxInFlight && !m_queue.isEmpty())
        launchNext();
}

void UpdateCheck::launchNext()
{
    const QString id = m_queue.takeFirst();
    auto *call = new WsAsyncCall(m_manager, this);
    m_inFlight.insert(call, id);
    connect(call, &WsAsyncCall::finished, this, &UpdateCheck::callFinished);
    call->start(wsRequestBuilder::WS_GetAppInfor(m_userId, id, m_token));
}

void UpdateCheck::callFinished(WsAsyncCall *call)
{
    const QString id = m_inFlight.take(call);
    call->deleteLater();
    if (!call->failed()) {
        int code = 0;
        VelGlobalApp *record = nullptr;
        wsResponseParser::parseAppInfor(call->replyText(), StoreUrls::baseUrl(), code, record);
        // Owned at once, so that a rejected record is freed too.
        std::unique_ptr<VelGlobalApp> owned(record);
        // A record of another app is no answer for this one.
        if (code <= 1 && owned && owned->id() == id)
            m_records[id] = std::move(owned);
    }
    if (!m_queue.isEmpty()) {
        launchNext();
        return;
    }
    if (m_inFlight.isEmpty()) {
        // Cleared before the signal, so that a receiver can start a new check right away.
        m_running = false;
        emit finished();
    }
}

UpdateCheck::Records UpdateCheck::takeRecords()
{
    Records records;
    records.swap(m_records);
    return records;
}
