#pragma once

#include <QString>

#include <functional>

struct archive;
struct archive_entry;

// Unpacks a ZIP archive into a folder, read through libarchive. Every entry
// name is checked before anything is written: one that is absolute, begins
// with a drive letter or climbs with ".." refuses the whole archive. Links and
// special files are skipped, an entry ending in "/" is a folder, missing
// parent folders are made, and no entry gets more than rwxr-xr-x.
class LibArchive;

class ZipUnpacker
{
public:
    enum class Result
    {
        Done,       // every entry is in place
        Incomplete, // some entries could not be written or read
        Unreadable, // not a ZIP archive, or it cannot be opened
        Refused,    // an entry would land outside the folder; nothing written
        Cancelled,  // stopped on request; part of it may be written
        WriteFailed // the archive was whole, but the folder refused a file (disk full)
    };

    // Asked between entries and between blocks of data; true stops the work.
    using CancelCheck = std::function<bool()>;

    struct Options
    {
        // Read every entry's data once before writing anything, so that a
        // damaged archive changes nothing in the folder.
        bool verifyBeforeWriting = false;
    };

    // Unpacks archivePath into targetDir, which must exist. Safe to call on a
    // worker thread.
    static Result unpack(const QString &archivePath, const QString &targetDir,
                         const CancelCheck &cancelled = CancelCheck());
    static Result unpack(const QString &archivePath, const QString &targetDir,
                         const CancelCheck &cancelled, Options options);

    // Text for messages and test output.
    static const char *describe(Result result);

private:
    class Reader;
    static Result checkEntries(const LibArchive &lib, const QString &archivePath,
                               const CancelCheck &cancelled, bool readData);
    static Result writeEntries(const LibArchive &lib, const QString &archivePath,
                               const QString &targetDir, const CancelCheck &cancelled);
};
