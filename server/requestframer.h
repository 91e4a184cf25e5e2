#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace velserver {

// Follows the request stream of one connection byte by byte to tell where
// each request head and body begins and ends, without keeping the body: so
// a body over the limit is refused from its head (or, chunked, from the
// chunk size that passes it) before anything reads it. Strict where the
// framing could be read two ways, so it cannot disagree with the parser
// behind it.
class RequestFramer
{
public:
    static constexpr qint64 MaxHeadBytes = 64 * 1024;
    static constexpr qint64 MaxChunkLineBytes = 1024;

    enum class Verdict
    {
        Fine,
        BodyTooLarge,
        HeadTooLarge,
        Malformed,
    };

    explicit RequestFramer(qint64 maxBodyBytes);

    // Takes the next bytes of the stream. Once the verdict is not Fine the
    // stream is refused and further bytes are ignored.
    Verdict feed(QByteArrayView bytes);

    Verdict verdict() const { return m_verdict; }
    // A request head has begun but is not complete.
    bool inHead() const { return m_verdict == Verdict::Fine && m_state == State::Head; }
    // Nothing of a next request has arrived yet.
    bool betweenRequests() const { return m_state == State::Idle; }
    int completedRequests() const { return m_completed; }
    // Of the latest head whose request line arrived; empty before.
    QByteArray method() const { return m_method; }
    QByteArray target() const { return m_target; }

private:
    enum class State
    {
        Idle,
        Head,
        Body,
        ChunkLine,
        ChunkData,
        ChunkDataEnd,
        Trailer,
    };

    qsizetype takeHeadBytes(QByteArrayView bytes);
    qsizetype takeLine(QByteArrayView bytes, qint64 limit);
    void finishHead();
    bool readRequestLine(const QByteArray &line);
    bool readHeader(const QByteArray &line, qint64 *contentLength, bool *chunked);
    void finishChunkLine();
    void finishTrailerLine();
    void completeRequest();
    void refuse(Verdict verdict);

    qint64 m_maxBody;
    State m_state = State::Idle;
    Verdict m_verdict = Verdict::Fine;
    QByteArray m_buffer;
    qint64 m_remaining = 0;
    qint64 m_chunkedTotal = 0;
    int m_completed = 0;
    QByteArray m_method;
    QByteArray m_target;
};

} // namespace velserver
