#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <optional>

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

    // What the caller knows of the target's name.
    enum class Target
    {
        MayExist,
        // Nothing is there, and nothing looks there yet: its folder was made
        // empty by the caller, who has not written the name since and holds
        // the folder until it is done (a staging folder). The file is then
        // made under its own name and written in place, as the temporary
        // name would be: made new, never over anything nor through a link
        // (should something be there all the same, open() fails and leaves
        // it as it is), and removed when unfinished.
        Free
    };

    explicit ReplacingFile(const QString &target, Target kind = Target::MayExist);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // The whole of `bytes` in place of the target, which keeps its
    // permissions. A target that is a link, and every target where a rename
    // over it is not atomic, is written through QSaveFile instead.
    static bool replace(const QString &target, const QByteArray &bytes, Flush flush = Flush::No);

    bool open();
    bool write(const char *data, qint64 size);
    // The file's permissions, set before it is committed.
    bool setPermissions(QFileDevice::Permissions permissions);
    // Puts the written file in place of the target; false when it could not.
    bool commit();
    // Drops what was written; the target stays as it was.
    void discard();

private:
    QFileDevice &file();
    bool commitInPlace();

    QString m_target;
    std::optional<QTemporaryFile> m_temp; // beside the target (MayExist)
    QFile m_inPlace;                      // the target itself (Free)
    bool m_failed = false;
    bool m_made = false; // the file in place was made by open()
    bool m_committed = false;
    bool m_keepPermissions = false;
    Flush m_flush = Flush::No;
};
