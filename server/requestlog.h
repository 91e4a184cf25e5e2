#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <functional>

namespace velserver {

// One finished request, as the log shows it.
struct RequestLogEntry
{
    QByteArray method;
    QString path;
    QUrlQuery query;
    int status = 0;
    // Body bytes sent.
    qint64 bytes = 0;
    qint64 elapsedMs = 0;
};

// One line per request on standard error (or a given sink): time, method,
// path, status, body bytes, duration. Query values are replaced by "*", since
// download tickets travel there; bodies (passwords, tokens) are never logged.
class RequestLog
{
public:
    using Sink = std::function<void(const QByteArray &line)>;

    explicit RequestLog(Sink sink = {});

    void write(const RequestLogEntry &entry) const;

    static QByteArray line(const RequestLogEntry &entry, const QDateTime &when);

private:
    Sink m_sink;
};

} // namespace velserver
