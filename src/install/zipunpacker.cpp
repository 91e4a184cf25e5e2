#include "zipunpacker.h"

#include "install/entrynames.h"
#include "install/libarchive.h"
#include "install/replacingfile.h"
#include "install/safename.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdio>

namespace {
constexpr int ReadBlockBytes = 64 * 1024;
// A pass that only reads the entries' headers reads one page at each: a
// header is a few dozen bytes, and a full block at each of thousands of
// entries reads much of the archive again.
constexpr int HeaderBlockBytes = 4 * 1024;
// Nothing unpacked gets more than rwxr-xr-x; the owner may always read and
// write what is ours, and enter our folders.
constexpr int AllowedModeBits = 0755;
constexpr int OwnerFileBits = 0600;
constexpr int OwnerFolderBits = 0700;
// ReplacingFile writes beside its target as "." + name + ".XXXXXX".
constexpr int TempNameExtraBytes = 8;

// What an entry becomes on disk. A Skipped one is still tested for an escaping name and still
// counts towards an entry limit, but nothing is written for it.
enum class Kind
{
    Folder,
    File,
    Skipped
};

struct Entry
{
    Kind kind = Kind::Skipped;
    QString path; // relative, "/" separated, checked
    int mode = 0;
    bool escaping = false;
};

// Prefers the UTF-8 name and falls back to the raw bytes, read in the local file name encoding. An
// entry with neither gives a null string.
QString entryName(const LibArchive &lib, archive_entry *entry)
{
    if (const char *utf8 = lib.entryPathnameUtf8(entry))
        return QString::fromUtf8(utf8);
    if (const char *raw = lib.entryPathname(entry))
        return QFile::decodeName(raw);
    return QString();
}

// The escape test looks at the name as stored, before insidePath works on it. An escaping entry
// comes back with kind Skipped and an empty path, so callers must test escaping before they look
// at kind.
Entry classify(const LibArchive &lib, archive_entry *entry)
{
    Entry result;
    const QString name = entryName(lib, entry);
    if (SafeName::isEscaping(name)) {
        result.escaping = true;
        return result;
    }
    result.path = SafeName::insidePath(name);
    // The mask also drops set-user-ID and similar bits: 04777 becomes 0755. The owner bits added
    // below then turn a file's 0444 into 0644 and a folder's 0 into 0700.
    result.mode = static_cast<int>(lib.entryPerm(entry)) & AllowedModeBits;
    if (result.path.isEmpty())
        return result; // "./" and the like name nothing
    const bool slashEnd = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
    // A hard link can carry the regular file type, so it needs its own test. What matches neither
    // branch stays Skipped.
    const auto type = lib.entryFiletype(entry);
    if (slashEnd || type == AE_IFDIR) {
        result.kind = Kind::Folder;
        result.mode |= OwnerFolderBits;
    } else if (type == AE_IFREG && !lib.entryHardlink(entry)) {
        result.kind = Kind::File;
        result.mode |= OwnerFileBits;
    }
    return result;
}

// Write bits for group and others have no line here because AllowedModeBits has already cleared
// them. Owner and User flags are set as pairs, since Qt keeps them apart.
QFileDevice::Permissions toPermissions(int mode)
{
    QFileDevice::Permissions p;
    const auto set = [&](int bit, QFileDevice::Permissions flags) {
        if (mode & bit)
            p |= flags;
    };
    set(0400, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    set(0200, QFileDevice::WriteOwner | QFileDevice::WriteUser);
    set(0100, QFileDevice::ExeOwner | QFileDevice::ExeUser);
    set(0040, QFileDevice::ReadGroup);
    set(0010, QFileDevice::ExeGroup);
    set(0004, QFileDevice::ReadOther);
    set(0001, QFileDevice::ExeOther);
    return p;
}

// Makes each missing folder of parts below top, one at a time, so that a
// link already lying in the folder is never followed. Folders made or found
// earlier in the same pass are not looked at again: thousands of files
// share a few folders. `known` tells of each whether this pass made it, and
// so knows it empty but for what the pass wrote; lastMade, of the last one.
bool makeFolders(const QString &top, const QStringList &parts, QHash<QString, bool> &known,
                 bool &lastMade)
{
    QString current = top;
    lastMade = false;
    for (const QString &part : parts) {
        current += QLatin1Char('/') + part;
        const auto found = known.constFind(current);
        if (found != known.cend()) {
            lastMade = found.value();
            continue;
        }
        const QFileInfo info(current);
        if (info.isSymLink())
            return false;
        lastMade = !info.isDir();
        if (lastMade && (info.exists() || !QDir().mkdir(current)))
            return false;
        known.insert(current, lastMade);
    }
    return true;
}

// An empty function means the work cannot be cancelled.
bool stop(const ZipUnpacker::CancelCheck &cancelled)
{
    return cancelled && cancelled();
}
} // namespace

// One pass over an archive. The file is read here, in blocks of the pass's
// own size: libarchive's own reader never reads less than 64 KiB from a
// file, even to look at a header of a few dozen bytes.
class ZipUnpacker::Reader
{
public:
    Reader(const LibArchive &lib, const QString &path, int blockBytes)
        : m_lib(lib), m_archive(lib.readNew()), m_file(path), m_block(blockBytes, Qt::Uninitialized)
    {
        if (!m_archive || !m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return;
        m_size = m_file.size();
        m_lib.readSupportFormatZip(m_archive);
        m_lib.readSetCallbackData(m_archive, this);
        m_lib.readSetReadCallback(m_archive, &Reader::readBlock);
        m_lib.readSetSkipCallback(m_archive, &Reader::skip);
        m_lib.readSetSeekCallback(m_archive, &Reader::seek);
        m_open = m_lib.readOpen1(m_archive) == ARCHIVE_OK;
    }
    ~Reader() { m_lib.readFree(m_archive); }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool isOpen() const { return m_open; }
    // ARCHIVE_OK with an entry, ARCHIVE_EOF at the end, below that a failure.
    int next(archive_entry **entry)
    {
        // Block offsets count from the start of each entry's data.
        m_position = 0;
        const int status = m_lib.readNextHeader(m_archive, entry);
        // An entry that came with a warning is still usable, so callers need to tell only OK, EOF
        // and failure apart.
        return status == ARCHIVE_WARN ? ARCHIVE_OK : status;
    }
    // The next piece of the current entry's data, in the reader's own buffer
    // (valid until the next call): its size, 0 at the end, below 0 on a
    // failure (a bad checksum included). ZIP data comes in order; a piece
    // out of order is a damaged archive.
    la_ssize_t read(const char **data)
    {
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = m_lib.readDataBlock(m_archive, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return 0;
        // Data is judged more strictly than headers: a warning fails here too. After a first block
        // of 65536 bytes the next must have offset 65536; a gap or an overlap gives -1.
        if (status != ARCHIVE_OK || offset != m_position)
            return -1;
        m_position += la_int64_t(size);
        *data = static_cast<const char *>(block);
        return la_ssize_t(size);
    }

private:
    static la_ssize_t readBlock(struct archive *, void *self, const void **buffer)
    {
        auto *reader = static_cast<Reader *>(self);
        const qint64 got = reader->m_file.read(reader->m_block.data(), reader->m_block.size());
        *buffer = reader->m_block.constData();
        return got < 0 ? ARCHIVE_FATAL : la_ssize_t(got);
    }
    static la_int64_t skip(struct archive *, void *self, la_int64_t request)
    {
        auto *reader = static_cast<Reader *>(self);
        const qint64 from = reader->m_file.pos();
        const qint64 to = qMin(from + qMax<la_int64_t>(0, request), reader->m_size);
        return reader->m_file.seek(to) ? to - from : 0;
    }
    static la_int64_t seek(struct archive *, void *self, la_int64_t offset, int whence)
    {
        auto *reader = static_cast<Reader *>(self);
        qint64 to = offset;
        if (whence == SEEK_CUR)
            to += reader->m_file.pos();
        else if (whence == SEEK_END)
            to += reader->m_size;
        if (to < 0 || !reader->m_file.seek(to))
            return ARCHIVE_FATAL;
        return to;
    }

    const LibArchive &m_lib;
    struct archive *m_archive;
    QFile m_file;
    QByteArray m_block;
    qint64 m_size = 0;
    bool m_open = false;
    la_int64_t m_position = 0;
};

ZipUnpacker::Result ZipUnpacker::unpack(const QString &archivePath, const QString &targetDir,
                                        const CancelCheck &cancelled)
{
    // Default options set no limits, skip the reading in advance and carry on after a faulty
    // entry.
    return unpack(archivePath, targetDir, cancelled, Options());
}

ZipUnpacker::Result ZipUnpacker::unpack(const QString &archivePath, const QString &targetDir,
                                        const CancelCheck &cancelled, const Options &options,
                                        Report *report)
{
    Report own;
    // The steps below can write to found whether or not the caller wants a report. It is cleared
    // first, so a reused report carries nothing over.
    Report &found = report ? *report : own;
    found = Report();
    if (stop(cancelled))
        return Result::Cancelled;
    const LibArchive *lib = LibArchive::instance();
    if (!lib)
        return Result::Unreadable;
    if (!QFileInfo(targetDir).isDir())
        return Result::Incomplete;
    const Result checked = checkEntries(*lib, archivePath, targetDir, cancelled, options, found);
    if (checked != Result::Done)
        return checked;
    const Budget budget = budgetOf(options.limits, found);
    // Exactly the bound is still allowed. Entries without a declared size add nothing to this sum
    // and are held to the bound only while writing.
    if (budget.bytes >= 0 && found.declaredBytes > budget.bytes)
        return budget.over;
    // Entries can be created only if the owner may write in the folder; its other permissions stay
    // as they are.
    if (!QFile::setPermissions(targetDir, QFile::permissions(targetDir) | QFile::WriteOwner))
        return Result::Incomplete;
    return writeEntries(*lib, archivePath, targetDir, cancelled, options, budget, found);
}

// The tighter bound wins and decides which failure is reported. With maxBytes 1000, 900 bytes free
// and 100 to keep, the bound is 800 and passing it means NoSpace; with 5000 free it stays 1000 and
// means TooLarge.
ZipUnpacker::Budget ZipUnpacker::budgetOf(const Limits &limits, Report &report)
{
    Budget budget;
    if (limits.maxBytes >= 0)
        budget.bytes = limits.maxBytes;
    report.freeBytes = limits.freeBytes ? limits.freeBytes() : -1;
    if (report.freeBytes >= 0) {
        // Stops at 0 when less is free than must be kept, because a negative bound would mean no
        // bound at all.
        const qint64 usable = qMax<qint64>(0, report.freeBytes - limits.keepFreeBytes);
        if (budget.bytes < 0 || usable < budget.bytes)
            budget = {usable, Result::NoSpace};
    }
    report.allowedBytes = budget.bytes;
    return budget;
}

namespace {
// Meant for verdicts other than Fits: whatever is not TooLong becomes NameClash.
ZipUnpacker::Result nameResult(EntryNames::Verdict verdict)
{
    return verdict == EntryNames::TooLong ? ZipUnpacker::Result::NameTooLong
                                          : ZipUnpacker::Result::NameClash;
}
} // namespace

ZipUnpacker::Result ZipUnpacker::checkEntries(const LibArchive &lib, const QString &archivePath,
                                              const QString &targetDir,
                                              const CancelCheck &cancelled, const Options &options,
                                              Report &report)
{
    Reader reader(lib, archivePath,
                  options.verifyBeforeWriting ? ReadBlockBytes : HeaderBlockBytes);
    if (!reader.isOpen())
        return Result::Unreadable;
    EntryNames names =
        EntryNames::forFolder(QFileInfo(targetDir).canonicalFilePath(), TempNameExtraBytes);
    const qint64 maxEntries = options.limits.maxEntries;
    const char *data = nullptr;
    archive_entry *entry = nullptr;
    int status;
    while ((status = reader.next(&entry)) == ARCHIVE_OK) {
        const Entry item = classify(lib, entry);
        if (item.escaping)
            return Result::Refused;
        if (maxEntries >= 0 && ++report.entries > maxEntries)
            return Result::TooManyEntries;
        if (item.kind != Kind::Skipped) {
            const EntryNames::Verdict verdict =
                item.kind == Kind::File ? names.addFile(item.path) : names.addFolder(item.path);
            if (verdict != EntryNames::Fits) {
                report.entry = item.path;
                return nameResult(verdict);
            }
        }
        if (item.kind == Kind::File && lib.entrySizeIsSet(entry))
            report.declaredBytes += qMax<la_int64_t>(0, lib.entrySize(entry));
        la_ssize_t got = 0;
        while (options.verifyBeforeWriting && (got = reader.read(&data)) > 0) {
            if (stop(cancelled))
                return Result::Cancelled;
        }
        if (got < 0) {
            report.entry = item.path;
            return Result::Damaged;
        }
        if (stop(cancelled))
            return Result::Cancelled;
    }
    if (status != ARCHIVE_EOF)
        return Result::Unreadable;
    return Result::Done;
}

ZipUnpacker::Result ZipUnpacker::writeEntries(const LibArchive &lib, const QString &archivePath,
                                              const QString &targetDir,
                                              const CancelCheck &cancelled, const Options &options,
                                              const Budget &budget, Report &report)
{
    Reader reader(lib, archivePath, ReadBlockBytes);
    if (!reader.isOpen())
        return Result::Unreadable;
    const QString top = QFileInfo(targetDir).canonicalFilePath();
    const char *data = nullptr;
    QHash<QString, bool> knownFolders;
    QSet<QString> writtenInMadeFolders; // an archive may name a file twice
    bool complete = true;
    bool refusedByDisk = false;
    bool damaged = false;
    archive_entry *entry = nullptr;
    int status;
    while ((status = reader.next(&entry)) == ARCHIVE_OK) {
        const Entry item = classify(lib, entry);
        if (item.escaping)
            return Result::Refused; // the archive changed since it was checked
        QStringList parts = item.path.split(QLatin1Char('/'));
        const QString path = top + QLatin1Char('/') + item.path;
        bool madeHere = false;
        if (item.kind == Kind::Folder) {
            const bool made = makeFolders(top, parts, knownFolders, madeHere) &&
                              QFile::setPermissions(path, toPermissions(item.mode));
            complete = complete && made;
        } else if (item.kind == Kind::File) {
            parts.removeLast();
            const bool placed = makeFolders(top, parts, knownFolders, madeHere);
            // Where the name may be taken, a link lying there is replaced,
            // never followed. In a folder this pass made, a name it has not
            // written is free: the file is made there at once.
            const bool free = madeHere && !writtenInMadeFolders.contains(item.path);
            if (madeHere)
                writtenInMadeFolders.insert(item.path);
            ReplacingFile file(path, free ? ReplacingFile::Target::Free
                                          : ReplacingFile::Target::MayExist);
            bool written = placed && file.open();
            la_ssize_t got = 0;
            while (written && (got = reader.read(&data)) > 0) {
                report.writtenBytes += got;
                if (budget.bytes >= 0 && report.writtenBytes > budget.bytes)
                    return budget.over; // more than declared; the file is dropped
                written = file.write(data, got);
                if (stop(cancelled))
                    return Result::Cancelled; // the unfinished file is dropped
            }
            written = written && got == 0 && file.setPermissions(toPermissions(item.mode)) &&
                      file.commit();
            if (!written)
                file.discard();
            // The archive gave its data, the folder did not take it.
            refusedByDisk = refusedByDisk || (placed && got >= 0 && !written);
            damaged = damaged || got < 0;
            complete = complete && written;
            if (!written && report.entry.isEmpty())
                report.entry = item.path;
        }
        if (stop(cancelled))
            return Result::Cancelled;
        if (!complete && options.stopAtFirstFault)
            break;
    }
    if (refusedByDisk)
        return Result::WriteFailed;
    if (damaged && options.stopAtFirstFault)
        return Result::Damaged;
    if (status != ARCHIVE_EOF && status != ARCHIVE_OK)
        return options.stopAtFirstFault ? Result::Damaged : Result::Incomplete;
    return complete ? Result::Done : Result::Incomplete;
}

const char *ZipUnpacker::describe(Result result)
{
    // Without a default branch, compilers can warn when a new Result has no text here. The return
    // after the switch serves values outside the enum.
    switch (result) {
    case Result::Done:
        return "done";
    case Result::Incomplete:
        return "incomplete";
    case Result::Unreadable:
        return "unreadable";
    case Result::Refused:
        return "refused";
    case Result::Cancelled:
        return "cancelled";
    case Result::WriteFailed:
        return "not written";
    case Result::Damaged:
        return "damaged";
    case Result::NameTooLong:
        return "name too long";
    case Result::NameClash:
        return "file and folder of the same name";
    case Result::TooManyEntries:
        return "too many entries";
    case Result::TooLarge:
        return "too large";
    case Result::NoSpace:
        return "not enough free space";
    }
    return "unknown";
}
