#include "linkresolver.h"

#include "app/velsettings.h"
#include "install/downloadrules.h"
#include "ws/storeurls.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
constexpr int MillisecondsPerSecond = 1000;
}

LinkResolver::LinkResolver(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{}

LinkResolver::~LinkResolver()
{
    abort();
}

void LinkResolver::resolve(const QString &link)
{
    abort();
    m_pageText.clear();
    m_tooLarge = false;
    if (!StoreUrls::isWebAddress(link)) {
        QTimer::singleShot(0, this, [this] { emit resolved(QString()); });
        return;
    }
    QNetworkRequest request{QUrl(link)};
    // A server that stops answering must not hold the download for ever.
    request.setTransferTimeout(VelSettings::wsTimeoutSeconds() * MillisecondsPerSecond);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &LinkResolver::catchReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &LinkResolver::pageFinished);
}

void LinkResolver::abort()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void LinkResolver::catchReadyRead()
{
    // A reply aborted by its time-out is closed and has nothing to give.
    if (!m_reply || !m_reply->isOpen())
        return;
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
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_tooLarge || reply->error() != QNetworkReply::NoError ||
        DownloadRules::isErrorStatus(status)) {
        finish(QString());
        return;
    }
    const QString address = StoreUrls::fileAddressFromPage(m_pageText);
    finish(StoreUrls::isWebAddress(address) ? address : QString());
}

void LinkResolver::finish(const QString &address)
{
    m_pageText.clear();
    emit resolved(address);
}
