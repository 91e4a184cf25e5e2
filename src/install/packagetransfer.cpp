/*
 * Downloads one package into a ".part" file and renames it once it is complete and checked. Each
 * attempt runs from sendRequest() through acceptHead(), which judges the headers, to
 * readAvailable(), which moves bytes into the buffered file as far as it has room; blockWritten()
 * carries on when the writer has caught up. The end of a reply leads to complete(), to breakOff()
 * with a timed retry, or to fail(). The file, m_received and the validator survive a break or a
 * pause, so that the next request can ask for the rest.
 */
#include "packagetransfer.h"

#include "install/bufferedfile.h"
#include "install/downloadrules.h"
#include "ws/networkfetch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>

namespace {
// Bounds what waits in the network layer when the file is written slower
// than it arrives.
constexpr qint64 ReplyBufferBytes = 1024 * 1024;
constexpr qint64 MillisecondsPerSecond = 1000;

qint64 contentLength(const QNetworkReply &reply)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}
} // namespace

PackageTransfer::PackageTransfer(QNetworkAccessManager *manager, const QString &address,
                                 Namer namer, QObject *parent)
    : QObject(parent), m_manager(manager), m_address(address), m_namer(std::move(namer))
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &PackageTransfer::sendRequest);
}

PackageTransfer::~PackageTransfer()
{
    // Only a finished package stays on disk; in other states the ".part" file goes with the
    // object.
    if (m_state != State::Done)
        abort();
}

QString PackageTransfer::partPath() const
{
    return m_finalPath.isEmpty() ? QString() : m_finalPath + QLatin1String(PartSuffix);
}

bool PackageTransfer::canPause() const
{
    // While complete() waits for the writer the state can still be Receiving, but no request is
    // left to pause, hence the extra flag.
    return !m_completing && (m_state == State::Requesting || m_state == State::Receiving ||
                             m_state == State::Waiting);
}

qint64 PackageTransfer::bytesPerSecond() const
{
    if (m_state != State::Receiving || !m_attemptClock.isValid())
        return 0;
    // The clock starts with the request, so the wait for the first bytes counts too: 3,000,000
    // bytes after 1500 ms give 2,000,000 per second. The lower bound of 1 prevents a division by
    // zero.
    return m_attemptBytes * MillisecondsPerSecond / qMax<qint64>(1, m_attemptClock.elapsed());
}

void PackageTransfer::start()
{
    if (m_state == State::Idle)
        sendRequest();
}

void PackageTransfer::sendRequest()
{
    QNetworkRequest request = NetworkFetch::request(m_address);
    // Ranges count the bytes as sent; a compressed answer would not fit them.
    request.setRawHeader("Accept-Encoding", "identity");
    m_requestedStart = 0;
    // With 500 bytes held and a validator, this asks for "bytes=500-". If-Range makes the server
    // send the whole file when the validator no longer matches, so parts of two versions are not
    // joined. Without a validator the whole file is requested.
    if (m_received > 0 && !m_validator.isEmpty()) {
        m_requestedStart = m_received;
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_received) + '-');
        request.setRawHeader("If-Range", m_validator);
    }
    m_headAccepted = false;
    m_attemptBytes = 0;
    m_attemptClock.start();
    m_reply = m_manager->get(request);
    m_reply->setReadBufferSize(ReplyBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &PackageTransfer::readAvailable);
    connect(m_reply, &QNetworkReply::finished, this, &PackageTransfer::replyFinished);
    setState(State::Requesting);
}

void PackageTransfer::readAvailable()
{
    if (!m_reply || !m_reply->isOpen())
        return;
    if (!m_headAccepted) {
        // Status 0 means the headers are not here yet. When acceptHead() returns false, fail() has
        // already dropped the reply and the file, so neither may be touched again.
        if (NetworkFetch::httpStatus(m_reply) == 0 || !acceptHead())
            return;
    }
    // The event loop never waits for the disk: what the file cannot take yet
    // stays in the reply, whose bounded buffer holds back the connection.
    if (m_file->isFull())
        return;
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return;
    // Checked before writing: with 900 of 1000 bytes received and 150 waiting, the transfer fails
    // at once. An unknown total (-1) skips the check.
    if (m_total >= 0 && m_received + available > m_total) {
        fail(DownloadFailure(DownloadFailure::Cause::BadAnswer)); // more than announced
        return;
    }
    const qint64 got = m_file->appendFrom(*m_reply, qMin(available, m_file->room()));
    if (got < 0) {
        fail(DownloadFailure(DownloadFailure::Cause::CannotWrite));
        return;
    }
    m_received += got;
    m_attemptBytes += got;
    emit progressed(m_received, m_total);
}

bool PackageTransfer::acceptHead()
{
    const QNetworkReply &reply = *m_reply;
    const int status = NetworkFetch::httpStatus(&reply);
    if (DownloadRules::isErrorStatus(status)) {
        fail(DownloadFailure::refused(status));
        return false;
    }
    const QByteArray contentRange = reply.rawHeader("Content-Range");
    const qint64 length = contentLength(reply);
    // The known total is passed only for a resumed request; a request from the first byte has
    // nothing to be held against.
    const TransferRules::Answer answer = TransferRules::judge(
        status, m_requestedStart, contentRange, length, m_requestedStart > 0 ? m_total : -1);
    if (answer == TransferRules::Answer::Refuse) {
        fail(DownloadFailure(DownloadFailure::Cause::BadAnswer));
        return false;
    }
    const TransferRules::Digest digest =
        TransferRules::parseDigest(reply.rawHeader("Repr-Digest"), reply.rawHeader("Digest"));
    if (digest.malformed) {
        fail(DownloadFailure(DownloadFailure::Cause::MalformedDigest));
        return false;
    }
    // Must come before startFile() and the assignment of m_digest, which overwrite the values
    // compared here.
    if (!checkSameFile(reply, digest)) {
        fail(DownloadFailure(DownloadFailure::Cause::PackageChanged));
        return false;
    }
    if (answer == TransferRules::Answer::Restart) {
        if (!startFile(reply))
            return false;
        m_total = length;
        m_digest = digest;
    } else {
        m_total = TransferRules::parseContentRange(contentRange).total;
    }
    m_headAccepted = true;
    setState(State::Receiving);
    return true;
}

// Every later answer must speak of the file the first one began.
bool PackageTransfer::checkSameFile(const QNetworkReply &reply, const TransferRules::Digest &digest)
{
    if (m_finalPath.isEmpty())
        return true;
    const QByteArray etag = reply.rawHeader("ETag").trimmed();
    const QByteArray lastModified = reply.rawHeader("Last-Modified").trimmed();
    // A header missing on either side is no mismatch. Last-Modified counts only when the first
    // answer had no ETag.
    if (!m_etag.isEmpty() && !etag.isEmpty() && etag != m_etag)
        return false;
    if (m_etag.isEmpty() && !m_lastModified.isEmpty() && !lastModified.isEmpty() &&
        lastModified != m_lastModified)
        return false;
    return !m_digest.isPresent() || !digest.isPresent() || digest.sha256 == m_digest.sha256;
}

// The whole file follows: the .part starts again from its first byte.
bool PackageTransfer::startFile(const QNetworkReply &reply)
{
    if (m_finalPath.isEmpty()) {
        m_finalPath = m_namer(reply);
        if (m_finalPath.isEmpty()) {
            fail(DownloadFailure(DownloadFailure::Cause::BadName));
            return false;
        }
    }
    if (m_file)
        m_file->remove();
    // Whatever lies there (a stale file, a planted link) goes; the new file
    // is made, never opened through a link.
    QFile::remove(partPath());
    m_file = std::make_unique<BufferedFile>(partPath());
    // Called on the file's writer thread; the file goes before this object.
    m_file->setOnWritten([this] {
        // Queued, so that blockWritten() runs on this object's thread and the transfer's state is
        // not touched from the writer thread.
        QMetaObject::invokeMethod(this, &PackageTransfer::blockWritten, Qt::QueuedConnection);
    });
    if (!m_file->createNew()) {
        m_file.reset();
        fail(DownloadFailure(DownloadFailure::Cause::CannotWrite));
        return false;
    }
    m_etag = reply.rawHeader("ETag").trimmed();
    m_lastModified = reply.rawHeader("Last-Modified").trimmed();
    m_validator = TransferRules::validator(m_etag, m_lastModified);
    const bool wentBack = m_received > 0;
    m_received = 0;
    // The length is read from the reply because acceptHead() updates m_total only after this
    // method returns.
    if (wentBack)
        emit progressed(0, contentLength(reply));
    return true;
}

// Can run several times for one reply: on its finished signal, then from blockWritten() for as
// long as unread bytes remain.
void PackageTransfer::replyFinished()
{
    if (!m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    // An answer without a body may end before readAvailable() has seen its headers, so they are
    // judged here.
    if (!m_headAccepted && NetworkFetch::httpStatus(m_reply) != 0 && !acceptHead())
        return;
    if (m_headAccepted) {
        readAvailable();
        if (!m_reply)
            return; // failed while writing
        if (m_reply->bytesAvailable() > 0)
            return; // the rest once the file has room
    }
    // With a known length only the count decides: 1000 of 1000 bytes are whole even if the
    // connection then reported an error, and 999 are not, even without one. With no length, a
    // clean end has to do.
    const bool whole =
        m_headAccepted && (m_total >= 0 ? m_received == m_total : error == QNetworkReply::NoError);
    if (whole)
        complete();
    else if (error == QNetworkReply::NoError || TransferRules::isBreak(error))
        breakOff(); // short of its length, or cut
    else
        fail(DownloadFailure(DownloadFailure::Cause::StoreSilent));
}

void PackageTransfer::breakOff()
{
    dropReply();
    // After a break at 500 bytes, a restart that breaks at 300 does not reset the count, so a
    // transfer that keeps starting over still runs out of retries.
    if (m_received > m_furthest) {
        // It got further than ever: the pauses start again from the shortest.
        m_furthest = m_received;
        m_retries = 0;
    }
    if (m_retries >= TransferRules::MaxRetries) {
        fail(DownloadFailure(DownloadFailure::Cause::StoreSilent));
        return;
    }
    ++m_retries;
    setState(State::Waiting);
    m_retryTimer.start(TransferRules::retryPauseMs(m_retries));
}

// A queued call can arrive after a pause or a failure; then neither branch applies and nothing
// happens.
void PackageTransfer::blockWritten()
{
    if (m_reply && m_headAccepted) {
        if (m_reply->isFinished())
            replyFinished();
        else
            readAvailable();
    } else if (m_completing) {
        complete();
    }
}

// May take two passes: the first hands the remaining bytes to the writer and returns, and
// blockWritten() calls again until all is written.
void PackageTransfer::complete()
{
    dropReply();
    // The digest is known once the writer has hashed the last block.
    if (m_file && !m_file->isWritten()) {
        m_file->handOverRest();
        m_completing = true;
        return;
    }
    m_completing = false;
    if (!m_file || !m_file->close()) {
        fail(DownloadFailure(DownloadFailure::Cause::CannotWrite));
        return;
    }
    if (m_digest.isPresent() && m_file->sha256() != m_digest.sha256) {
        fail(DownloadFailure(DownloadFailure::Cause::DigestMismatch));
        return;
    }
    // Renamed, never copied: a copy would write through a link at the name.
    if (QFileInfo(m_finalPath).isFile())
        QFile::remove(m_finalPath);
    // QDir::rename() does not replace an existing file, hence the removal before it. A folder of
    // that name is left alone and makes this fail.
    if (!QDir().rename(partPath(), m_finalPath)) {
        fail(DownloadFailure(DownloadFailure::Cause::CannotWrite));
        return;
    }
    m_file.reset();
    // Set before the signal, so that a receiver deleting this object does not trigger the
    // destructor's abort().
    m_state = State::Done;
    emit finished();
}

void PackageTransfer::pause()
{
    if (!canPause())
        return;
    // Bytes still unread in the reply are lost, but m_received does not count them, so resume()
    // requests them again.
    dropReply();
    m_retryTimer.stop();
    if (m_file && !m_file->close()) {
        fail(DownloadFailure(DownloadFailure::Cause::CannotWrite));
        return;
    }
    setState(State::Paused);
}

void PackageTransfer::resume()
{
    if (m_state != State::Paused)
        return;
    if (m_file && !m_file->openForAppend()) {
        fail(DownloadFailure(DownloadFailure::Cause::CannotWrite));
        return;
    }
    // A resume by the user gets the full number of retries again.
    m_retries = 0;
    sendRequest();
}

// Ends the transfer without a signal, unlike fail().
void PackageTransfer::abort()
{
    dropReply();
    m_retryTimer.stop();
    dropFile();
    m_state = State::Aborted;
}

void PackageTransfer::fail(const DownloadFailure &failure)
{
    dropReply();
    m_retryTimer.stop();
    dropFile();
    m_failure = failure;
    m_state = State::Failed;
    // Emitted last, when the failure and the state can already be read.
    emit failed();
}

void PackageTransfer::dropReply()
{
    NetworkFetch::release(m_reply, this, m_reply && !m_reply->isFinished());
}

void PackageTransfer::dropFile()
{
    // Cleared so that a late blockWritten() does not try to complete a file that is gone.
    m_completing = false;
    if (m_file) {
        m_file->remove();
        m_file.reset();
    }
    m_received = 0;
}

void PackageTransfer::setState(State state)
{
    // Done, Failed and Aborted are assigned directly elsewhere, so stateChanged() does not
    // announce them.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}
