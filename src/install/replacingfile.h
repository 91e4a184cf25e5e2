#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

// A file written beside its target under a temporary name and renamed over
// it once complete: a reader (or a running program) never sees half a file,
// and an unfinished one vanishes. Unlike QSaveFile it does not wait for the
// disk, which would make installing large apps several times slower.
class ReplacingFile
{
public:
    enum class Flush
    {
        No,
        // The file's bytes reach the disk before the rename, and the rename
        // (its folder) after it: what is replaced survives a power cut.
        ToDisk
    };

    explicit ReplacingFile(const QString &target);

    // The whole of `bytes` in place of the target, which keeps its
    // permissions. A target that is a link, and every target where a rename
    // over it is not atomic, is written through QSaveFile instead.
    static bool replace(const QString &target, const QByteArray &bytes, Flush flush = Flush::No);

    bool open();
    bool write(const char *data, qint64 size);
    // Puts the written file in place of the target; false when it could not.
    bool commit();
    // Drops what was written; the target stays as it was.
    void discard();

private:
    QString m_target;
    QTemporaryFile m_temp;
    bool m_failed = false;
    bool m_keepPermissions = false;
    Flush m_flush = Flush::No;
};
