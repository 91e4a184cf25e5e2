/*
 * Posts one document and gathers the reply through signals, ending in its own finished signal.
 * Success, network error, time-out and oversize all meet in replyFinished: the last two set a flag
 * and abort the reply, which makes it emit finished. A new start drops an earlier reply
 * unreported, so one object carries one call at a time.
 */
#include "ws/wsasynccall.h"

#include "app/logcategories.h"
#include "app/velsettings.h"
#include "ws/networkfetch.h"
#include "ws/storeurls.h"
#include "ws/wsinteraction.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
constexpr int FirstSuccessStatus = 200;
constexpr int FirstNonSuccessStatus = 300;
} // namespace

WsAsyncCall::WsAsyncCall(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent), m_manager(manager), m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &WsAsyncCall::timedOut);
}

WsAsyncCall::~WsAsyncCall()
{
    NetworkFetch::release(m_reply, this, true);
}

void WsAsyncCall::start(const QString &document)
{
    NetworkFetch::release(m_reply, this, true);
    m_replyText.clear();
    m_errorString.clear();
    m_failed = m_timedOut = m_tooLarge = false;

    QNetworkRequest request{QUrl(StoreUrls::serviceUrl())};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
    m_reply = m_manager->post(request, wsInteraction::toLatin1Body(document));
    connect(m_reply, &QNetworkReply::readyRead, this, &WsAsyncCall::readAvailable);
    connect(m_reply, &QNetworkReply::finished, this, &WsAsyncCall::replyFinished);
    // Started once per call and not extended by arriving data, so it limits the whole exchange.
    m_deadline->start(VelSettings::wsTimeoutSeconds() * NetworkFetch::MillisecondsPerSecond);
}

void WsAsyncCall::readAvailable()
{
    if (!m_reply || m_tooLarge || !m_reply->isOpen())
        return;
    // Checked before reading. Each Latin-1 byte becomes one character, so the text's size equals
    // the bytes taken so far.
    if (m_replyText.size() + m_reply->bytesAvailable() > wsInteraction::MaxReplyBytes) {
        m_tooLarge = true;
        m_replyText.clear();
        // The abort can run replyFinished before it returns, which clears m_reply, so nothing may
        // use the reply after it.
        m_reply->abort();
        return;
    }
    m_replyText.append(QString::fromLatin1(m_reply->readAll()));
}

void WsAsyncCall::timedOut()
{
    m_timedOut = true;
    if (m_reply)
        m_reply->abort();
}

void WsAsyncCall::fail(const QString &why)
{
    // The first reason wins: a time-out or oversize is kept instead of the cancel error that the
    // abort causes.
    if (!m_failed)
        m_errorString = why;
    m_failed = true;
}

void WsAsyncCall::replyFinished()
{
    if (!m_reply)
        return;
    m_deadline->stop();
    // Takes the bytes still waiting in the reply, and may set the oversize flag tested below.
    readAvailable();
    if (m_timedOut)
        fail(QStringLiteral("no complete reply within the time-out"));
    if (m_tooLarge)
        fail(QStringLiteral("reply too large"));
    if (m_reply->error() != QNetworkReply::NoError)
        fail(m_reply->errorString());
    const int code = NetworkFetch::httpStatus(m_reply);
    if (code < FirstSuccessStatus || code >= FirstNonSuccessStatus)
        fail(QStringLiteral("HTTP status %1").arg(code));
    // Released before the signal, so isRunning is already false in the receiver's slot.
    NetworkFetch::release(m_reply, this, false);
    if (m_failed)
        qCWarning(lcWs).noquote() << "Service call failed:" << m_errorString;
    emit finished(this);
}
