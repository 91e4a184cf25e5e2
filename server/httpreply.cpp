/*
 * Builds parts of HTTP/1.1 responses as byte strings and keeps no state. httpResponseHead() joins
 * the status line, with its phrase from reasonPhrase(), and the caller's headers;
 * contentDisposition() and pictureType() make values such headers can carry.
 */
#include "httpreply.h"

namespace velserver {

namespace {

constexpr char16_t FirstPrintable = 0x20;
constexpr char16_t LastAscii = 0x7e;

} // namespace

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case HttpStatus::Ok:
        return "OK";
    case HttpStatus::BadRequest:
        return "Bad Request";
    case HttpStatus::NotFound:
        return "Not Found";
    case HttpStatus::MethodNotAllowed:
        return "Method Not Allowed";
    case HttpStatus::RequestTimeout:
        return "Request Timeout";
    case HttpStatus::PayloadTooLarge:
        return "Content Too Large";
    case HttpStatus::HeaderFieldsTooLarge:
        return "Request Header Fields Too Large";
    case HttpStatus::InternalError:
        return "Internal Server Error";
    case HttpStatus::ServiceUnavailable:
        return "Service Unavailable";
    // A code without a case, such as 206, gets this neutral word; clients go by the number.
    default:
        return "Status";
    }
}

QByteArray httpResponseHead(int status, const HttpHeaders &headers, qint64 contentLength)
{
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    // Headers go out as given and in list order. Content-Length is added below, so the caller must
    // not pass it too.
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n\r\n";
    return head;
}

QByteArray contentDisposition(const QString &fileName)
{
    QByteArray name;
    // Works on UTF-16 units: "ä.zip" becomes "_.zip", and a character beyond 0xFFFF becomes two
    // underscores.
    for (const QChar c : fileName) {
        const char16_t code = c.unicode();
        const bool safe = code >= FirstPrintable && code <= LastAscii && code != u'"' &&
                          code != u'\\' && code != u'/';
        name += safe ? char(code) : '_';
    }
    return "attachment; filename=\"" + name + '"';
}

QByteArray pictureType(const QString &path)
{
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return "image/png";
    if (path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
        path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        return "image/jpeg";
    return {};
}

} // namespace velserver
