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
        Post,
        Other,
    };

    Method method = Method::Other;
    QString path;
    QUrlQuery query;
    QByteArray contentType;
    QByteArray body;
};

} // namespace velserver
