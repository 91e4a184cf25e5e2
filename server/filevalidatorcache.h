#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace velserver {

// What identifies one version of a file to clients: its SHA-256 (sent as
// Repr-Digest), an entity tag made from it and its modification time.
struct FileValidators
{
    qint64 size = 0;
    QDateTime modified;
    QByteArray sha256;

    // Strong, from the content, so servers sharing a files folder agree.
    QByteArray etag() const;
    QByteArray lastModified() const;
    // "sha-256=:BASE64:" (RFC 9530).
    QByteArray reprDigest() const;
};

// Hashes each file once per version (size and modification time) on a
// worker thread, so a large package never stalls the event loop; answers
// from memory afterwards.
class FileValidatorCache : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(std::optional<FileValidators>)>;

    explicit FileValidatorCache(QObject *parent = nullptr);
    ~FileValidatorCache() override;

    // Calls done on this object's thread, at once when known; nullopt when
    // the file cannot be read.
    void lookup(const QString &path, Done done);

private:
    void computed(const QString &path, const std::optional<FileValidators> &validators);

    QThreadPool m_pool;
    QHash<QString, FileValidators> m_known;
    QHash<QString, QList<Done>> m_waiting;
};

} // namespace velserver
