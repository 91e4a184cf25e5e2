/*
 * Computes file validators on pool threads and remembers them by path. lookup() answers from
 * m_known while size and modification time still match; otherwise it queues the callback in
 * m_waiting, and one hash serves all callers waiting for that path. computed() runs back on the
 * object's own thread, so the two tables need no lock.
 */
#include "filevalidatorcache.h"

#include "byterange.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace velserver {

namespace {

constexpr qint64 HashPieceBytes = 256 * 1024;
constexpr int EtagDigestBytes = 16;
constexpr int HashThreads = 2;

std::optional<FileValidators> hashFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    FileValidators validators;
    // Size and time are taken before reading, so a file modified during the hash no longer matches
    // at the next lookup and is hashed again.
    validators.size = file.size();
    validators.modified = file.fileTime(QFileDevice::FileModificationTime);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 read = 0;
    while (read < validators.size) {
        const QByteArray piece = file.read(HashPieceBytes);
        if (piece.isEmpty())
            return std::nullopt;
        hash.addData(piece);
        read += piece.size();
    }
    validators.sha256 = hash.result();
    return validators;
}

bool sameVersion(const FileValidators &known, const QFileInfo &info)
{
    return info.exists() && known.size == info.size() &&
           known.modified == info.fileTime(QFileDevice::FileModificationTime);
}

} // namespace

QByteArray FileValidators::etag() const
{
    return '"' + sha256.left(EtagDigestBytes).toHex() + '"';
}

QByteArray FileValidators::lastModified() const
{
    return httpDate(modified);
}

QByteArray FileValidators::reprDigest() const
{
    return "sha-256=:" + sha256.toBase64() + ':';
}

FileValidatorCache::FileValidatorCache(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(HashThreads);
}

FileValidatorCache::~FileValidatorCache()
{
    // Results posted after this are dropped with the object's events.
    m_pool.clear();
    // Running jobs still use this object, so they must end before its members go.
    m_pool.waitForDone();
}

void FileValidatorCache::lookup(const QString &path, Done done)
{
    const auto known = m_known.constFind(path);
    if (known != m_known.cend() && sameVersion(*known, QFileInfo(path))) {
        done(*known);
        return;
    }
    QList<Done> &waiting = m_waiting[path];
    waiting.append(std::move(done));
    if (waiting.size() > 1)
        return;
    m_pool.start([this, path] {
        const std::optional<FileValidators> validators = hashFile(path);
        QMetaObject::invokeMethod(
            this, [this, path, validators] { computed(path, validators); }, Qt::QueuedConnection);
    });
}

void FileValidatorCache::computed(const QString &path,
                                  const std::optional<FileValidators> &validators)
{
    if (validators)
        m_known.insert(path, *validators);
    else
        m_known.remove(path);
    // The list is taken out before the callbacks run, so one that calls lookup() for this path
    // again cannot alter the list being walked.
    const QList<Done> waiting = m_waiting.take(path);
    for (const Done &done : waiting)
        done(validators);
}

} // namespace velserver
