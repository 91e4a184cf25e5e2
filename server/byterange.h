#pragma once

#include <QByteArray>
#include <QDateTime>

namespace velserver {

// What a file response sends, decided from the request's Range and If-Range
// headers against the file's size and validators.
struct ByteRange
{
    enum class Kind
    {
        // 200 with the whole file: no usable Range, or If-Range did not match.
        Whole,
        // 206 with bytes first..last (inclusive).
        Partial,
        // 416: the range starts past the end.
        Unsatisfiable,
    };

    Kind kind = Kind::Whole;
    qint64 first = 0;
    qint64 last = -1;

    qint64 length() const { return last - first + 1; }
};

// One range of "bytes=N-", "bytes=N-M" or "bytes=-S"; several ranges or a
// malformed header are ignored (the whole file), as HTTP allows. If-Range
// holds an entity tag (compared strongly) or the exact Last-Modified text.
ByteRange decideRange(const QByteArray &range, const QByteArray &ifRange, qint64 size,
                      const QByteArray &etag, const QByteArray &lastModified);

// "bytes 0-99/1000" for a partial answer, "bytes */1000" for a 416.
QByteArray contentRange(const ByteRange &range, qint64 size);

// IMF-fixdate of RFC 9110: "Fri, 18 Dec 2026 21:58:51 GMT".
QByteArray httpDate(const QDateTime &time);

} // namespace velserver
