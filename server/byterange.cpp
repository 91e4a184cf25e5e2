/*
 * Turns the Range and If-Range headers of a request into the bytes to send, and formats the
 * matching reply headers. decideRange falls back to the whole file for a header it cannot use, and
 * keeps Unsatisfiable for a well-formed range with no byte in the file. contentRange then words a
 * Partial or Unsatisfiable result.
 */
#include "byterange.h"

#include <QLocale>

namespace velserver {

namespace {

// Eighteen nines still fit a qint64, while some numbers of nineteen digits do not.
constexpr int MaxDigits = 18;

// Plain decimal digits that fit a qint64; -1 otherwise.
qint64 readPosition(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > MaxDigits)
        return -1;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
    }
    return text.toLongLong();
}

bool validatorMatches(const QByteArray &ifRange, const QByteArray &etag,
                      const QByteArray &lastModified)
{
    const QByteArray wanted = ifRange.trimmed();
    // A weak tag never matches here: a range needs the very same bytes.
    if (wanted.startsWith('"') || wanted.startsWith("W/"))
        return !etag.isEmpty() && wanted == etag;
    // Dates are compared as text, so the same moment written differently does not match.
    return !lastModified.isEmpty() && wanted == lastModified;
}

} // namespace

ByteRange decideRange(const QByteArray &range, const QByteArray &ifRange, qint64 size,
                      const QByteArray &etag, const QByteArray &lastModified)
{
    ByteRange whole;
    const QByteArray spec = range.trimmed();
    if (!spec.startsWith("bytes=") || spec.contains(','))
        return whole;
    // Null means there was no If-Range header; one that is present but empty matches nothing and
    // gives the whole file.
    if (!ifRange.isNull() && !validatorMatches(ifRange, etag, lastModified))
        return whole;
    const QByteArray set = spec.mid(int(qstrlen("bytes="))).trimmed();
    const int dash = set.indexOf('-');
    if (dash < 0)
        return whole;
    const QByteArray from = set.left(dash).trimmed();
    const QByteArray to = set.mid(dash + 1).trimmed();
    ByteRange answer;
    answer.kind = ByteRange::Kind::Partial;
    if (from.isEmpty()) {
        const qint64 suffix = readPosition(to);
        if (suffix < 0)
            return whole;
        if (suffix == 0 || size == 0) {
            answer.kind = ByteRange::Kind::Unsatisfiable;
            return answer;
        }
        // For 1000 bytes, "bytes=-300" gives 700 to 999; a suffix of 5000 is cut to the size and
        // gives 0 to 999.
        answer.first = size - std::min(suffix, size);
        answer.last = size - 1;
        return answer;
    }
    answer.first = readPosition(from);
    answer.last = to.isEmpty() ? size - 1 : readPosition(to);
    // An open end is left out of these tests: "bytes=1500-" on 1000 bytes has last 999, below
    // first, yet must reach the Unsatisfiable case below.
    if (answer.first < 0 || (!to.isEmpty() && answer.last < 0) ||
        (!to.isEmpty() && answer.last < answer.first))
        return whole;
    if (answer.first >= size) {
        answer.kind = ByteRange::Kind::Unsatisfiable;
        return answer;
    }
    answer.last = std::min(answer.last, size - 1);
    return answer;
}

QByteArray contentRange(const ByteRange &range, qint64 size)
{
    const QByteArray total = '/' + QByteArray::number(size);
    if (range.kind == ByteRange::Kind::Unsatisfiable)
        return "bytes *" + total;
    return "bytes " + QByteArray::number(range.first) + '-' + QByteArray::number(range.last) +
           total;
}

QByteArray httpDate(const QDateTime &time)
{
    // The C locale keeps day and month names English whatever the system language.
    return QLocale::c()
        .toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

} // namespace velserver
