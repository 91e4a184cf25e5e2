#pragma once

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

namespace velserver {

// What the site needs of one request, copied so that it can be answered
// later (the latency option) after the server has moved on.
struct HttpRequestData
{
    enum class Method
    {
        Get,
        // Answered as GET without the body.
        Head,
        Post,
        Other,
    };

    Method method = Method::Other;
    QString path;
    QUrlQuery query;
    QByteArray contentType;
    QByteArray body;
    // Range and If-Range; null when the request has none.
    QByteArray range;
    QByteArray ifRange;
};

} // namespace velserver
