/*
 * Decides from HTTP status and headers how a download may go on. judge() uses parseContentRange()
 * to tell whether a response can be appended to the bytes already held, and parseDigest() takes
 * the expected SHA-256 from either of two headers. validator() picks the value for If-Range, while
 * isBreak() and retryPauseMs() sort network errors and give the pauses between retries. The
 * functions keep no state, and header text that does not parse strictly is reported as invalid or
 * malformed.
 */
#include "transferrules.h"

#include <QList>

namespace {
// More digits than any real file size has; keeps qint64 from overflowing.
constexpr int MaxNumberDigits = 18;
// In lower case because it is compared with lowered text; the space at its end belongs to the
// prefix.
const QByteArray BytesUnit = QByteArrayLiteral("bytes ");

bool readNumber(const QByteArray &text, qint64 *number)
{
    // The largest 18-digit number is just below 10^18, while qint64 reaches about 9.2 * 10^18.
    // Signs and spaces are refused, and on failure the output keeps its old value.
    if (text.isEmpty() || text.size() > MaxNumberDigits)
        return false;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    *number = value;
    return true;
}

// Strict Base64 of exactly a SHA-256; empty when it is anything else.
QByteArray sha256OfBase64(const QByteArray &text)
{
    // By default Qt skips characters that are not Base64; this option makes them an error instead.
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != TransferRules::Sha256Bytes)
        return QByteArray();
    return decoded.decoded;
}

// One "key=value" member of a comma-separated header, parameters cut off.
bool splitMember(const QByteArray &member, QByteArray *key, QByteArray *value)
{
    const QByteArray trimmed = member.trimmed();
    // The first "=" is the separator; later ones may be Base64 padding.
    const qsizetype equals = trimmed.indexOf('=');
    if (equals <= 0)
        return false;
    *key = trimmed.left(equals).trimmed().toLower();
    QByteArray rest = trimmed.mid(equals + 1).trimmed();
    // Only a structured-field parameter follows a ';' after the ":...:" form.
    if (rest.startsWith(':')) {
        // "SHA-256=:abc=:;p=1" gives the key "sha-256" and the value ":abc=:". Without a second
        // colon the value stays whole and fails to decode later.
        const qsizetype close = rest.indexOf(':', 1);
        if (close > 0)
            rest = rest.left(close + 1);
    }
    *value = rest;
    return true;
}

// Both headers list "key=value" members; only the value's framing differs.
template <typename Decode>
TransferRules::Digest readDigestMembers(const QByteArray &header, Decode decode)
{
    TransferRules::Digest digest;
    for (const QByteArray &member : header.split(',')) {
        QByteArray key;
        QByteArray value;
        if (!splitMember(member, &key, &value)) {
            // An empty member, as after a trailing comma, ends here too. sha256 may already be
            // filled from an earlier member, so malformed has to be tested first.
            digest.malformed = true;
            return digest;
        }
        // Other algorithms are passed over, but they must still have the "key=value" form. If
        // sha-256 is listed twice, the last one counts.
        if (key != "sha-256")
            continue;
        digest.sha256 = decode(value);
        if (digest.sha256.isEmpty()) {
            digest.malformed = true;
            return digest;
        }
    }
    return digest;
}

// Repr-Digest is a dictionary whose values are ":BASE64:" byte sequences.
TransferRules::Digest readReprDigest(const QByteArray &header)
{
    return readDigestMembers(header, [](const QByteArray &value) {
        // A single ":" both starts and ends with a colon, hence the test of the size.
        const bool framed = value.size() >= 2 && value.startsWith(':') && value.endsWith(':');
        return framed ? sha256OfBase64(value.mid(1, value.size() - 2)) : QByteArray();
    });
}

TransferRules::Digest readLegacyDigest(const QByteArray &header)
{
    return readDigestMembers(header, [](const QByteArray &value) { return sha256OfBase64(value); });
}
} // namespace

TransferRules::ContentRange TransferRules::parseContentRange(const QByteArray &value)
{
    ContentRange range;
    const QByteArray text = value.trimmed();
    if (!text.toLower().startsWith(BytesUnit))
        return range;
    const QByteArray spec = text.mid(BytesUnit.size());
    const qsizetype dash = spec.indexOf('-');
    const qsizetype slash = spec.indexOf('/');
    if (dash <= 0 || slash <= dash + 1)
        return range;
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1;
    // In "bytes 100-199/200" the dash is at 3 and the slash at 7 of the text after the unit, so
    // first is 100 and last is the 3 characters from 4 on, 199.
    if (!readNumber(spec.left(dash), &first) ||
        !readNumber(spec.mid(dash + 1, slash - dash - 1), &last) || last < first)
        return range;
    const QByteArray totalText = spec.mid(slash + 1);
    // Positions count from 0, so the last one must be below the total: 199 fits 200, but 200 does
    // not. For "*" the total stays -1.
    if (totalText != "*" && (!readNumber(totalText, &total) || last >= total))
        return range;
    range.first = first;
    range.last = last;
    range.total = total;
    range.valid = true;
    return range;
}

TransferRules::Answer TransferRules::judge(int status, qint64 requestedStart,
                                           const QByteArray &contentRange, qint64 contentLength,
                                           qint64 knownTotal)
{
    // This status brings the whole file from its first byte, so what is already held cannot be
    // continued.
    if (status == OkStatus)
        return Answer::Restart;
    if (status != PartialStatus || requestedStart <= 0)
        return Answer::Refuse; // a part nobody asked for is no file
    const ContentRange range = parseContentRange(contentRange);
    // We ask for everything from requestedStart on; anything else is not it.
    if (!range.valid || range.total < 0 || range.first != requestedStart ||
        range.last != range.total - 1)
        return Answer::Refuse;
    // A different total means the file is not the one the first part came from. A negative
    // knownTotal or contentLength means unknown and skips its test.
    if (knownTotal >= 0 && range.total != knownTotal)
        return Answer::Refuse;
    // With a start of 100 and "bytes 100-199/200" the body must have 199 - 100 + 1 = 100 bytes.
    if (contentLength >= 0 && contentLength != range.last - range.first + 1)
        return Answer::Refuse;
    return Answer::Append;
}

TransferRules::Digest TransferRules::parseDigest(const QByteArray &reprDigest,
                                                 const QByteArray &legacyDigest)
{
    if (!reprDigest.trimmed().isEmpty()) {
        const Digest digest = readReprDigest(reprDigest);
        // A malformed Repr-Digest is returned as it is and not covered up by the older header.
        // Only one without a sha-256 member lets the older header speak.
        if (digest.malformed || digest.isPresent())
            return digest;
    }
    if (!legacyDigest.trimmed().isEmpty())
        return readLegacyDigest(legacyDigest);
    return Digest();
}

QByteArray TransferRules::validator(const QByteArray &etag, const QByteArray &lastModified)
{
    // A weak tag begins with W/ and so fails the test for an opening quote. The date is used then,
    // and the result is empty when that is missing too.
    const QByteArray tag = etag.trimmed();
    // A weak tag cannot be compared strongly, which If-Range requires.
    if (tag.size() >= 2 && tag.startsWith('"') && tag.endsWith('"'))
        return tag;
    return lastModified.trimmed();
}

bool TransferRules::isBreak(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer time-out
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    // Errors not listed, such as an unknown host or an HTTP error status, do not count as a break.
    default:
        return false;
    }
}

int TransferRules::retryPauseMs(int retry)
{
    // Retries count from 1 and are held within 1 to MaxRetries, so 0 gives the first pause and a
    // number that is too large gives the last. The table needs an entry for each retry up to
    // MaxRetries.
    return RetryPausesMs[qBound(1, retry, MaxRetries) - 1];
}
