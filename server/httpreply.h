#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace velserver {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

namespace HttpStatus {
constexpr int Ok = 200;
constexpr int PartialContent = 206;
constexpr int BadRequest = 400;
constexpr int NotFound = 404;
constexpr int MethodNotAllowed = 405;
constexpr int RequestTimeout = 408;
constexpr int PayloadTooLarge = 413;
constexpr int RangeNotSatisfiable = 416;
constexpr int HeaderFieldsTooLarge = 431;
constexpr int InternalError = 500;
constexpr int ServiceUnavailable = 503;
} // namespace HttpStatus

QByteArray reasonPhrase(int status);

// Status line and headers of an HTTP/1.1 response with a body of the given
// length, up to and including the blank line.
QByteArray httpResponseHead(int status, const HttpHeaders &headers, qint64 contentLength);

// attachment; filename="name", with characters that could end or break the
// quoted name replaced by "_".
QByteArray contentDisposition(const QString &fileName);

// "image/png" or "image/jpeg" by the path's suffix; empty for anything else.
QByteArray pictureType(const QString &path);

} // namespace velserver
