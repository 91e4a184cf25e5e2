/*
 * Follows HTTP/1 requests through a byte stream with a state machine that finds where each head
 * and body ends. feed passes the input to the step for the current state, which takes some bytes
 * and may move from the head to a counted body, to the chunk cycle or back to Idle. Progress is
 * kept in members, so the input may be cut at any byte. m_buffer collects the current head or
 * line, while body bytes are only counted down in m_remaining. The first refusal sets the verdict
 * for good and ends the loop.
 */
#include "requestframer.h"

#include <QList>

#include <algorithm>

namespace velserver {

namespace {

// The largest qint64 has 19 digits, so 18 digits convert without overflow.
constexpr int MaxLengthDigits = 18;
// Fifteen hexadecimal digits are 60 bits, which fit a qint64 without touching the sign.
constexpr int MaxChunkSizeDigits = 15;
constexpr int RequestLineParts = 3;

bool isTokenChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Decimal digits only; -2 when not a number, -1 when too long to matter.
qint64 readLength(const QByteArray &text)
{
    // Checked by hand because toLongLong would also take a sign, so "+5" would pass as 5.
    if (text.isEmpty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -2;
    if (text.size() > MaxLengthDigits)
        return -1;
    return text.toLongLong();
}

QByteArray withoutCarriageReturn(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

RequestFramer::RequestFramer(qint64 maxBodyBytes) : m_maxBody(maxBodyBytes) {}

RequestFramer::Verdict RequestFramer::feed(QByteArrayView bytes)
{
    // One call may finish several requests; bytes left over from one go on to the next state.
    while (!bytes.isEmpty() && m_verdict == Verdict::Fine) {
        qsizetype used = 0;
        switch (m_state) {
        case State::Idle:
            // Empty lines before a request are allowed and skipped.
            if (bytes.front() == '\r' || bytes.front() == '\n') {
                used = 1;
                break;
            }
            // Takes no byte: the loop comes round again in the Head state, so this first byte
            // still reaches the buffer.
            m_state = State::Head;
            m_buffer.clear();
            continue;
        case State::Head:
            used = takeHeadBytes(bytes);
            break;
        case State::Body:
        case State::ChunkData:
            // m_remaining is above zero here, because empty bodies and zero chunks do not enter
            // these states, so each pass makes progress. With 10 bytes due, an input of 4 leaves
            // 6; a following input of 20 gives up 6, and its other 14 are read as what comes next.
            used = qsizetype(std::min<qint64>(m_remaining, bytes.size()));
            m_remaining -= used;
            if (m_remaining == 0) {
                if (m_state == State::Body)
                    completeRequest();
                else
                    m_state = State::ChunkDataEnd;
            }
            break;
        case State::ChunkDataEnd:
        case State::ChunkLine:
        case State::Trailer:
            used = takeLine(bytes, MaxChunkLineBytes);
            break;
        }
        bytes = bytes.sliced(used);
    }
    return m_verdict;
}

// Goes byte by byte to stop exactly at the end of the head. The ending is looked for in m_buffer
// rather than in the input, so it is found even when split between two calls.
qsizetype RequestFramer::takeHeadBytes(QByteArrayView bytes)
{
    // The head ends with an empty line; bare line feeds count as line ends.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        m_buffer += bytes.at(i);
        // The closing empty line counts too; a head of exactly MaxHeadBytes still passes.
        if (m_buffer.size() > MaxHeadBytes) {
            refuse(Verdict::HeadTooLarge);
            return i + 1;
        }
        if (bytes.at(i) == '\n' && (m_buffer.endsWith("\n\n") || m_buffer.endsWith("\n\r\n"))) {
            finishHead();
            return i + 1;
        }
    }
    return bytes.size();
}

// Collects input up to a line feed and then acts on the line by state. The limit is tested before
// the line is known to be complete, so a line that does not end is refused as well.
qsizetype RequestFramer::takeLine(QByteArrayView bytes, qint64 limit)
{
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype used = end < 0 ? bytes.size() : end + 1;
    m_buffer += bytes.first(used);
    if (m_buffer.size() > limit) {
        refuse(Verdict::Malformed);
        return used;
    }
    if (end < 0)
        return used;
    const State state = m_state;
    // Only a line end may follow chunk data; anything else means the chunk was longer than its
    // stated size.
    if (state == State::ChunkDataEnd) {
        if (withoutCarriageReturn(m_buffer.chopped(1)).isEmpty())
            m_state = State::ChunkLine;
        else
            refuse(Verdict::Malformed);
        m_buffer.clear();
    } else if (state == State::ChunkLine) {
        finishChunkLine();
    } else {
        finishTrailerLine();
    }
    return used;
}

void RequestFramer::finishHead()
{
    QList<QByteArray> lines = m_buffer.split('\n');
    m_buffer.clear();
    // Read before the headers, so method() and target() already describe this request when a
    // header is refused.
    if (!readRequestLine(withoutCarriageReturn(lines.takeFirst()))) {
        refuse(Verdict::Malformed);
        return;
    }
    // -1 stands for no Content-Length yet, which keeps it apart from a stated length of 0.
    qint64 contentLength = -1;
    bool chunked = false;
    for (const QByteArray &raw : std::as_const(lines)) {
        const QByteArray line = withoutCarriageReturn(raw);
        // The blank line that closes the head leaves empty pieces after the split.
        if (line.isEmpty())
            continue;
        if (!readHeader(line, &contentLength, &chunked))
            return;
    }
    // Refused even when the stated length is 0.
    if (chunked && contentLength >= 0) {
        refuse(Verdict::Malformed);
    } else if (chunked) {
        m_chunkedTotal = 0;
        m_state = State::ChunkLine;
    } else if (contentLength > 0) {
        m_remaining = contentLength;
        m_state = State::Body;
    } else {
        completeRequest();
    }
}

// Splits at single spaces, so a doubled space gives a fourth part and fails. A refused line leaves
// the previous method and target in place.
bool RequestFramer::readRequestLine(const QByteArray &line)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != RequestLineParts || !isToken(parts.at(0)) || parts.at(1).isEmpty() ||
        !parts.at(2).startsWith("HTTP/1."))
        return false;
    m_method = parts.at(0);
    m_target = parts.at(1);
    return true;
}

bool RequestFramer::readHeader(const QByteArray &line, qint64 *contentLength, bool *chunked)
{
    const int colon = line.indexOf(':');
    // A folded line or a name with spaces could be read two ways.
    if (colon <= 0 || !isToken(line.left(colon))) {
        refuse(Verdict::Malformed);
        return false;
    }
    const QByteArray name = line.left(colon).toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
        const qint64 length = readLength(value);
        // A repeated header is accepted only with the same number: 5 and 5 pass, 5 and 6 do not.
        if (length == -2 || (*contentLength >= 0 && length != *contentLength)) {
            refuse(Verdict::Malformed);
            return false;
        }
        if (length == -1 || length > m_maxBody) {
            refuse(Verdict::BodyTooLarge);
            return false;
        }
        *contentLength = length;
    } else if (name == "transfer-encoding") {
        // Only the single coding "chunked", given once, is accepted; "gzip, chunked" is refused.
        if (value.toLower() != "chunked" || *chunked) {
            refuse(Verdict::Malformed);
            return false;
        }
        *chunked = true;
    }
    return true;
}

// Drops an extension and reads the rest as hexadecimal: "1A;x=y" becomes "1A", a chunk of 26
// bytes.
void RequestFramer::finishChunkLine()
{
    QByteArray line = withoutCarriageReturn(m_buffer.chopped(1));
    m_buffer.clear();
    const int extension = line.indexOf(';');
    if (extension >= 0)
        line.truncate(extension);
    line = line.trimmed();
    bool ok = false;
    const qint64 size = line.size() <= MaxChunkSizeDigits ? line.toLongLong(&ok, 16) : -1;
    // Must come before the test of ok, which is also false for a line too long to convert and
    // would report it as Malformed.
    if (line.size() > MaxChunkSizeDigits) {
        refuse(Verdict::BodyTooLarge);
        return;
    }
    if (!ok || size < 0 || line.startsWith('+') || line.startsWith('-')) {
        refuse(Verdict::Malformed);
        return;
    }
    // The limit covers the sum of the chunks: with a limit of 100, sizes 60 and 50 are refused at
    // the second size line, before its data.
    m_chunkedTotal += size;
    if (m_chunkedTotal > m_maxBody) {
        refuse(Verdict::BodyTooLarge);
        return;
    }
    if (size == 0) {
        m_state = State::Trailer;
        return;
    }
    m_remaining = size;
    m_state = State::ChunkData;
}

// Trailer lines are dropped without being checked; the empty one ends the request.
void RequestFramer::finishTrailerLine()
{
    const QByteArray line = withoutCarriageReturn(m_buffer.chopped(1));
    m_buffer.clear();
    if (line.isEmpty())
        completeRequest();
}

// Method and target stay readable until the next request line replaces them.
void RequestFramer::completeRequest()
{
    m_state = State::Idle;
    ++m_completed;
}

void RequestFramer::refuse(Verdict verdict)
{
    m_verdict = verdict;
    m_buffer.clear();
}

} // namespace velserver
