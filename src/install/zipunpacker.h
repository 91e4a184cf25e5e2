#pragma once

#include <QString>

#include <functional>

struct archive;
struct archive_entry;

// Unpacks a ZIP archive into a folder, read through libarchive. Every entry
// name is checked before anything is written: one that is absolute, begins
// with a drive letter or climbs with ".." refuses the whole archive, and so
// does one over the file system's name limits or a path that would be both
// a file and a folder. Links and special files are skipped, an entry ending
// in "/" is a folder, missing parent folders are made, and no entry gets
// more than rwxr-xr-x.
class LibArchive;

class ZipUnpacker
{
public:
    enum class Result
    {
        Done,           // every entry is in place
        Incomplete,     // some entries could not be written or read
        Unreadable,     // not a ZIP archive, or it cannot be opened
        Refused,        // an entry would land outside the folder; nothing written
        Cancelled,      // stopped on request; part of it may be written
        WriteFailed,    // the archive was whole, but the folder refused a file (disk full)
        Damaged,        // an entry's data is damaged (bad compressed data or checksum)
        NameTooLong,    // an entry's name is over the file system's limit; nothing written
        NameClash,      // a file and a folder of the same name; nothing written
        TooManyEntries, // more entries than the limit; nothing written
        TooLarge,       // more unpacked bytes than the limit allows
        NoSpace         // more unpacked bytes than the file system has free
    };

    // Asked between entries and between blocks of data; true stops the work.
    using CancelCheck = std::function<bool()>;

    // Bounds on what an archive may unpack to. The sizes the archive
    // declares are checked before anything is written, the bytes really
    // written while writing: declared sizes can lie.
    struct Limits
    {
        qint64 maxBytes = -1;   // -1: none
        qint64 maxEntries = -1; // -1: none
        // The free bytes of the target's file system; asked once, before
        // writing. -1 or no function: not known, not checked.
        std::function<qint64()> freeBytes;
        qint64 keepFreeBytes = 0; // left free on top of the archive
    };

    struct Options
    {
        // Read every entry's data once before writing anything, so that a
        // damaged archive changes nothing in the folder.
        bool verifyBeforeWriting = false;
        // Stop at the first entry that cannot be written or read whole, for
        // a folder that is thrown away whole on a failure.
        bool stopAtFirstFault = false;
        Limits limits;
    };

    // What an unpack found, for messages.
    struct Report
    {
        qint64 declaredBytes = 0; // the sum of the sizes the archive declares
        qint64 writtenBytes = 0;
        qint64 entries = 0;
        qint64 freeBytes = -1;    // as asked, -1 when not
        qint64 allowedBytes = -1; // the bound that was hit, -1 when none
        QString entry;            // the entry a failure is about, when there is one
    };

    // Unpacks archivePath into targetDir, which must exist. Safe to call on a
    // worker thread.
    static Result unpack(const QString &archivePath, const QString &targetDir,
                         const CancelCheck &cancelled = CancelCheck());
    static Result unpack(const QString &archivePath, const QString &targetDir,
                         const CancelCheck &cancelled, const Options &options,
                         Report *report = nullptr);

    // Text for messages and test output.
    static const char *describe(Result result);

private:
    class Reader;
    // How many bytes may be written, and what passing that means.
    struct Budget
    {
        qint64 bytes = -1; // -1: no bound
        Result over = Result::TooLarge;
    };
    static Result checkEntries(const LibArchive &lib, const QString &archivePath,
                               const QString &targetDir, const CancelCheck &cancelled,
                               const Options &options, Report &report);
    static Budget budgetOf(const Limits &limits, Report &report);
    static Result writeEntries(const LibArchive &lib, const QString &archivePath,
                               const QString &targetDir, const CancelCheck &cancelled,
                               const Options &options, const Budget &budget, Report &report);
};
