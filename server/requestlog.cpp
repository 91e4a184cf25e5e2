/*
 * Formats a finished request as one line of text and passes it to a sink. write supplies the
 * current UTC time, while the static line takes the time as an argument and so gives the same text
 * for the same input. The method and target are rewritten first so that they cannot break the
 * line.
 */
#include "requestlog.h"

#include <QUrl>

#include <cstdio>

namespace velserver {

namespace {

// Characters a path may show as they are; the rest (spaces, line breaks,
// anything a terminal could act on) is percent-encoded.
const QByteArray PathPunctuation = "/!$&'()*+,;=:@-._~";

// Anything but capital letters, or an empty method, is shown as "-".
QByteArray safeMethod(const QByteArray &method)
{
    for (const char c : method) {
        if (c < 'A' || c > 'Z')
            return "-";
    }
    return method.isEmpty() ? QByteArray("-") : method;
}

// Path "/a b" with the query ticket=7 gives "/a%20b?ticket=*". Names are decoded and then encoded
// once, so "&" or "=" inside a name stays distinguishable.
QByteArray maskedTarget(const QString &path, const QUrlQuery &query)
{
    QByteArray target =
        path.isEmpty() ? QByteArray("-") : QUrl::toPercentEncoding(path, PathPunctuation);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    for (qsizetype i = 0; i < items.size(); ++i)
        target += (i == 0 ? '?' : '&') + QUrl::toPercentEncoding(items.at(i).first) + "=*";
    return target;
}

void writeToStandardError(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

// An empty sink is replaced here, so write can call m_sink without a test.
RequestLog::RequestLog(Sink sink) : m_sink(sink ? std::move(sink) : Sink(writeToStandardError)) {}

void RequestLog::write(const RequestLogEntry &entry) const
{
    m_sink(line(entry, QDateTime::currentDateTimeUtc()));
}

QByteArray RequestLog::line(const RequestLogEntry &entry, const QDateTime &when)
{
    return when.toUTC().toString(Qt::ISODateWithMs).toLatin1() + ' ' + safeMethod(entry.method) +
           ' ' + maskedTarget(entry.path, entry.query) + ' ' + QByteArray::number(entry.status) +
           ' ' + QByteArray::number(entry.bytes) + ' ' + QByteArray::number(entry.elapsedMs) +
           "ms\n";
}

} // namespace velserver
