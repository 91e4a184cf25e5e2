/*
 * Fetches a web page and picks the address of a file out of its text. resolve() sends the request
 * and starts the deadline, catchReadyRead() collects the text, and pageFinished() or
 * deadlinePassed() ends the attempt through finish(). Both release the reply before they report,
 * so a signal that comes late finds m_reply null and does nothing.
 */
#include "linkresolver.h"

#include "app/velsettings.h"
#include "install/downloadrules.h"
#include "ws/networkfetch.h"
#include "ws/storeurls.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

LinkResolver::LinkResolver(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &LinkResolver::deadlinePassed);
}

LinkResolver::~LinkResolver()
{
    abort();
}

void LinkResolver::resolve(const QString &link)
{
    abort();
    m_pageText.clear();
    m_tooLarge = false;
    m_noAnswer = false;
    if (!StoreUrls::isWebAddress(link)) {
        // Sent from the event loop, so the caller is not called back while still inside resolve().
        QTimer::singleShot(0, this, [this] { emit resolved(QString()); });
        return;
    }
    m_reply = m_manager->get(NetworkFetch::request(link));
    connect(m_reply, &QNetworkReply::readyRead, this, &LinkResolver::catchReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &LinkResolver::pageFinished);
    // Runs for the whole page and is not renewed when data arrives.
    m_deadline.start(VelSettings::wsTimeoutSeconds() * NetworkFetch::MillisecondsPerSecond);
}

void LinkResolver::abort()
{
    m_deadline.stop();
    NetworkFetch::release(m_reply, this, true);
}

void LinkResolver::catchReadyRead()
{
    // A reply aborted by its time-out is closed and has nothing to give.
    if (!m_reply || !m_reply->isOpen())
        return;
    // Tested before reading, so the text never outgrows the limit. Latin-1 makes one character of
    // each byte, which lets size() stand for bytes.
    if (m_pageText.size() + m_reply->bytesAvailable() > MaxPageBytes) {
        m_tooLarge = true;
        m_reply->abort(); // finished() follows
        return;
    }
    m_pageText += QString::fromLatin1(m_reply->readAll());
}

void LinkResolver::pageFinished()
{
    if (!m_reply)
        return;
    if (!m_tooLarge)
        catchReadyRead();
    const QNetworkReply *reply = NetworkFetch::release(m_reply, this, false);
    // Status 0 means no HTTP answer came; a page that was too large did answer.
    m_noAnswer = !m_tooLarge && NetworkFetch::httpStatus(reply) == 0;
    if (m_tooLarge || reply->error() != QNetworkReply::NoError ||
        DownloadRules::isErrorStatus(NetworkFetch::httpStatus(reply))) {
        finish(QString());
        return;
    }
    const QString address = StoreUrls::fileAddressFromPage(m_pageText);
    finish(StoreUrls::isWebAddress(address) ? address : QString());
}

void LinkResolver::deadlinePassed()
{
    if (!m_reply)
        return;
    m_noAnswer = true;
    NetworkFetch::release(m_reply, this, true);
    finish(QString());
}

void LinkResolver::finish(const QString &address)
{
    m_deadline.stop();
    m_pageText.clear();
    // Comes last, with the state cleared, because a receiver may call resolve() again at once.
    emit resolved(address);
}
