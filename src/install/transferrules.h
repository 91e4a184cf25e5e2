#pragma once

#include <QByteArray>
#include <QNetworkReply>

// The decisions of a resumable download that depend on header text and
// numbers only: reading Content-Range and the digest headers, judging an
// answer against the request that was sent, and when to try again.
class TransferRules
{
public:
    static constexpr int OkStatus = 200;
    static constexpr int PartialStatus = 206;
    static constexpr int Sha256Bytes = 32;
    // Pauses before the first, second and third new attempt.
    static constexpr int RetryPausesMs[] = {1000, 2000, 4000};
    static constexpr int MaxRetries = int(sizeof(RetryPausesMs) / sizeof(RetryPausesMs[0]));

    struct ContentRange
    {
        qint64 first = -1;
        qint64 last = -1;
        qint64 total = -1; // -1 for "*"
        bool valid = false;
    };

    struct Digest
    {
        QByteArray sha256; // empty when the answer announces none we can check
        bool malformed = false;
        bool isPresent() const { return !sha256.isEmpty(); }
    };

    enum class Answer
    {
        Append,  // the asked range follows: append it to what is there
        Restart, // the whole file follows: start again from byte 0
        Refuse   // not what was asked for
    };

    // "bytes FIRST-LAST/TOTAL" (TOTAL may be "*"); invalid for anything else.
    static ContentRange parseContentRange(const QByteArray &value);
    // Judges an answer. requestedStart is the N of "Range: bytes=N-", 0 when
    // no range was asked; contentLength and knownTotal are -1 when unknown.
    static Answer judge(int status, qint64 requestedStart, const QByteArray &contentRange,
                        qint64 contentLength, qint64 knownTotal);
    // The SHA-256 of "Repr-Digest: sha-256=:BASE64:", or else of the older
    // "Digest: SHA-256=BASE64". A header that names SHA-256 with a value that
    // is not 32 bytes of Base64, or that cannot be read at all, is malformed.
    static Digest parseDigest(const QByteArray &reprDigest, const QByteArray &legacyDigest);
    // What If-Range carries: a strong ETag, else Last-Modified; empty when
    // the server sent neither (a range cannot then be asked safely).
    static QByteArray validator(const QByteArray &etag, const QByteArray &lastModified);
    // A connection that broke off or fell silent, worth another attempt.
    static bool isBreak(QNetworkReply::NetworkError error);
    // The pause before new attempt number `retry` (1 for the first).
    static int retryPauseMs(int retry);
};
