/*
 * Builds requests with a transfer time-out, reads a reply's status and detaches replies from their
 * owner.
 */
#include "networkfetch.h"

#include "app/velsettings.h"

#include <QUrl>

QNetworkRequest NetworkFetch::request(const QString &address)
{
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(VelSettings::wsTimeoutSeconds() * MillisecondsPerSecond);
    return request;
}

int NetworkFetch::httpStatus(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QNetworkReply *NetworkFetch::release(QPointer<QNetworkReply> &reply, const QObject *receiver,
                                     bool abort)
{
    QNetworkReply *taken = reply;
    // The caller's pointer is cleared and the signals are cut before the abort, because abort
    // emits finished at once and would otherwise re-enter the receiver.
    reply = nullptr;
    if (!taken)
        return nullptr;
    taken->disconnect(receiver);
    if (abort)
        taken->abort();
    taken->deleteLater();
    return taken;
}
