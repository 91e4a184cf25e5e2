/*
 * Posts one XML document over HTTP and blocks in a local event loop until the reply has finished,
 * a deadline aborts it or the loop is quit. sendRequest clears the state of an earlier call,
 * starts the post and lets readyRead gather the text while the loop runs. checkOutcome then
 * reduces time-out, size, status and network error to one recorded failure through fail(). The
 * results have a meaning once sendRequest has returned.
 */
#include "wsinteraction.h"

#include "app/logcategories.h"
#include "app/velsettings.h"
#include "model/latin1text.h"
#include "ws/storeurls.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
constexpr int MillisecondsPerSecond = 1000;
// Success is the half-open range from 200 to 300: 204 passes, 300 does not.
constexpr int FirstSuccessStatus = 200;
constexpr int FirstNonSuccessStatus = 300;
} // namespace

wsInteraction::wsInteraction(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this))
{}

wsInteraction::~wsInteraction()
{
    if (m_reply) {
        // Disconnect first: abort() can emit signals at once, and none may reach this object while
        // it is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QByteArray wsInteraction::toLatin1Body(const QString &document)
{
    return Latin1Text::lossy(document);
}

void wsInteraction::fail(const QString &why, const ServiceFailure &failure)
{
    // The first cause wins: a time-out aborts the reply, and the error of that abort must not
    // replace it.
    if (!m_failed) {
        m_errorString = why;
        m_failure = failure;
    }
    m_failed = true;
}

QString wsInteraction::sendRequest(const QString &document)
{
    m_replyText.clear();
    m_failed = m_timedOut = m_tooLarge = m_statusOnly = false;
    m_errorString.clear();
    m_failure = ServiceFailure::none();
    m_httpStatus = 0;

    QNetworkRequest request{QUrl(StoreUrls::serviceUrl())};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));

    // Held by QPointer because events run during the wait may delete the reply; it then reads as
    // null below.
    QPointer<QNetworkReply> reply = m_manager->post(request, toLatin1Body(document));
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &wsInteraction::readyRead);

    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, reply, [this, reply] {
        // Set before abort(), which finishes the reply and so ends the loop.
        m_timedOut = true;
        reply->abort();
    });
    deadline.start(VelSettings::wsTimeoutSeconds() * MillisecondsPerSecond);
    // A reply that has already finished emits no second finished signal, so the loop would miss
    // its normal end.
    if (!reply->isFinished())
        loop.exec(QEventLoop::AllEvents);
    deadline.stop();

    if (!reply) {
        fail(QStringLiteral("reply vanished"), noAnswer());
    } else {
        // The loop also ends when the application quits; then the reply is
        // incomplete.
        if (!reply->isFinished()) {
            fail(QStringLiteral("wait interrupted"), noAnswer());
            reply->disconnect(this);
            reply->abort();
        } else {
            // Collects bytes that came after the last readyRead signal.
            readyRead();
            checkOutcome(reply);
        }
        reply->deleteLater();
    }
    m_reply = nullptr;
    if (m_failed)
        qCWarning(lcWs).noquote() << "Service call failed:" << m_errorString;
    return m_replyText;
}

ServiceFailure wsInteraction::noAnswer()
{
    return ServiceFailure::noAnswer(StoreUrls::baseUrl());
}

void wsInteraction::checkOutcome(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    m_httpStatus = status.isValid() ? status.toInt() : 0;
    const bool successStatus =
        m_httpStatus >= FirstSuccessStatus && m_httpStatus < FirstNonSuccessStatus;
    if (m_timedOut)
        fail(QStringLiteral("no complete reply within the time-out"), noAnswer());
    if (m_tooLarge)
        fail(QStringLiteral("reply too large"), ServiceFailure::notUnderstood());
    // An error status comes with an error of the reply; any other error
    // (refused, reset, TLS) means no whole answer came.
    if (m_httpStatus == 0) {
        fail(reply->errorString(), noAnswer());
        return;
    }
    if (!successStatus) {
        // Judged before fail() sets m_failed: after a time-out or size fault the body is not
        // whole.
        m_statusOnly = !m_failed;
        fail(QStringLiteral("HTTP status %1").arg(m_httpStatus),
             ServiceFailure::httpStatus(m_httpStatus));
        return;
    }
    if (reply->error() != QNetworkReply::NoError)
        fail(reply->errorString(), noAnswer());
}

void wsInteraction::readyRead()
{
    // An aborted reply is closed and has nothing more to give.
    if (!m_reply || m_tooLarge || !m_reply->isOpen())
        return;
    if (m_replyText.size() + m_reply->bytesAvailable() > MaxReplyBytes) {
        // The flag must precede abort(), so that a readyRead raised after it returns at once and
        // the text stays empty.
        m_tooLarge = true;
        m_replyText.clear();
        m_reply->abort();
        return;
    }
    m_replyText.append(QString::fromLatin1(m_reply->readAll()));
}
