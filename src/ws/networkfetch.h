#pragma once

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>

// What every plain GET of the client (pictures, download pages, app files,
// the client's release) does alike: the request and the end of a reply.
class NetworkFetch
{
public:
    static constexpr int MillisecondsPerSecond = 1000;

    // A GET of the address that fails once the server has sent nothing for
    // the web-service time-out: a server that stops answering must not hold
    // anything for ever.
    static QNetworkRequest request(const QString &address);
    // The reply's HTTP status; 0 before its headers have arrived.
    static int httpStatus(const QNetworkReply *reply);
    // Takes the reply out of `reply`, cuts its signals to `receiver`, aborts
    // it when asked and deletes it from the event loop. The reply taken (or
    // null) stays readable until then.
    static QNetworkReply *release(QPointer<QNetworkReply> &reply, const QObject *receiver,
                                  bool abort);
};
