/*
 * Collects files, folders and symbolic links in a list and writes them as a ZIP archive with
 * libarchive. The chained methods only append entries; write() hands the list to writeArchive(),
 * which passes each entry to writeEntry() for its header and then its bytes, from memory or from a
 * source file. A failing step puts its reason into the error string and returns false, which ends
 * the whole run. The inner functions need a valid error pointer; only write() accepts null.
 */
#include "zipwriter.h"

#include <QDateTime>
#include <QFile>
#include <QtDebug>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

namespace {

// archive_write_free() also closes an archive that is still open, but a deleter cannot report a
// failure, so writeArchive() closes explicitly first.
struct ArchiveCloser
{
    void operator()(archive *a) const { archive_write_free(a); }
};

struct EntryFreer
{
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};

constexpr qint64 CopyPieceBytes = 64 * 1024;

// libarchive keeps the text with the handle, so it must be read before the handle is freed.
QString archiveError(archive *zip)
{
    return QString::fromLocal8Bit(archive_error_string(zip));
}

bool writeData(archive *zip, const char *data, qint64 size, QString *error)
{
    // The call returns the number of bytes taken or a negative code, so a short count fails too.
    // Empty data needs no call.
    if (size > 0 && archive_write_data(zip, data, size_t(size)) != size) {
        *error = archiveError(zip);
        return false;
    }
    return true;
}

// Streams the source file into the current entry; its size was announced in
// the header, so a file that changes meanwhile fails the entry.
bool copyData(archive *zip, QFile &source, qint64 size, QString *error)
{
    QByteArray piece(int(CopyPieceBytes), Qt::Uninitialized);
    qint64 copied = 0;
    while (copied < size) {
        // Never asks for more than the announced size: 150000 bytes are read as 65536, 65536 and
        // 18928. What a file has gained since then is left out.
        const qint64 got = source.read(piece.data(), std::min(CopyPieceBytes, size - copied));
        // Covers the end of the file (0) and a read error (-1); without it a shortened file would
        // loop forever.
        if (got <= 0) {
            *error = QStringLiteral("%1 ended early").arg(source.fileName());
            return false;
        }
        if (!writeData(zip, piece.constData(), got, error))
            return false;
        copied += got;
    }
    return true;
}

unsigned int fileType(ZipWriter::Type type)
{
    // Without a default, compilers can warn when a new Type is not handled here.
    switch (type) {
    case ZipWriter::Folder:
        return AE_IFDIR;
    case ZipWriter::SymLink:
        return AE_IFLNK;
    case ZipWriter::File:
        break;
    }
    return AE_IFREG;
}

bool writeEntry(archive *zip, const ZipWriter::Entry &entry, QString *error)
{
    QFile source(entry.sourceFile);
    // A source file takes precedence over data. A File entry with neither becomes an empty file.
    const bool copied = entry.type == ZipWriter::File && !entry.sourceFile.isEmpty();
    // Opened before the header is written, so an unreadable source adds nothing to the archive.
    if (copied && !source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    const qint64 size = entry.type != ZipWriter::File ? 0
                        : copied                      ? source.size()
                                                      : entry.data.size();
    std::unique_ptr<archive_entry, EntryFreer> header(archive_entry_new());
    archive_entry_set_pathname_utf8(header.get(), entry.name.toUtf8().constData());
    archive_entry_set_filetype(header.get(), fileType(entry.type));
    archive_entry_set_perm(header.get(), mode_t(entry.mode));
    // A link's target travels in the header, taken from data as UTF-8; no bytes follow it.
    if (entry.type == ZipWriter::SymLink)
        archive_entry_set_symlink_utf8(header.get(), entry.data.constData());
    else
        archive_entry_set_size(header.get(), size);
    // The time of writing, so the same entries packed later give different bytes.
    archive_entry_set_mtime(header.get(), QDateTime::currentSecsSinceEpoch(), 0);
    if (archive_write_header(zip, header.get()) != ARCHIVE_OK) {
        *error = archiveError(zip);
        return false;
    }
    if (entry.type != ZipWriter::File)
        return true;
    if (copied)
        return copyData(zip, source, size, error);
    return writeData(zip, entry.data.constData(), size, error);
}

bool writeArchive(const QString &path, const QList<ZipWriter::Entry> &entries, QString *error)
{
    std::unique_ptr<archive, ArchiveCloser> zip(archive_write_new());
    if (archive_write_set_format_zip(zip.get()) != ARCHIVE_OK ||
        archive_write_open_filename(zip.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        *error = QStringLiteral("Cannot create %1: %2").arg(path, archiveError(zip.get()));
        return false;
    }
    for (const ZipWriter::Entry &entry : entries) {
        // The inner reason is wrapped into the longer message in the same string. One arg() call
        // fills all three places, so a %1 inside a file name is not replaced.
        if (!writeEntry(zip.get(), entry, error)) {
            *error = QStringLiteral("Cannot write %1 into %2: %3").arg(entry.name, path, *error);
            return false;
        }
    }
    // The ZIP directory is written on closing, so a full disk may show only here.
    if (archive_write_close(zip.get()) != ARCHIVE_OK) {
        *error = QStringLiteral("Cannot finish %1: %2").arg(path, archiveError(zip.get()));
        return false;
    }
    return true;
}

} // namespace

ZipWriter::Entry ZipWriter::Entry::file(const QString &name, const QByteArray &data, int mode)
{
    return {name, data, File, mode, {}};
}

ZipWriter::Entry ZipWriter::Entry::folder(const QString &name, int mode)
{
    return {name, {}, Folder, mode, {}};
}

ZipWriter::Entry ZipWriter::Entry::symLink(const QString &name, const QString &target)
{
    return {name, target.toUtf8(), SymLink, LinkMode, {}};
}

// Stores just the path: the file is opened in write() and must still exist then.
ZipWriter::Entry ZipWriter::Entry::copyOf(const QString &name, const QString &sourceFile, int mode)
{
    return {name, {}, File, mode, sourceFile};
}

ZipWriter &ZipWriter::file(const QString &name, const QByteArray &data, int mode)
{
    entries.append(Entry::file(name, data, mode));
    return *this;
}

ZipWriter &ZipWriter::folder(const QString &name, int mode)
{
    entries.append(Entry::folder(name, mode));
    return *this;
}

ZipWriter &ZipWriter::symLink(const QString &name, const QString &target)
{
    entries.append(Entry::symLink(name, target));
    return *this;
}

ZipWriter &ZipWriter::copyOf(const QString &name, const QString &sourceFile, int mode)
{
    entries.append(Entry::copyOf(name, sourceFile, mode));
    return *this;
}

bool ZipWriter::write(const QString &path, QString *error) const
{
    // The helpers write to their error pointer unchecked, so they get a local string, and the
    // caller's is touched only on failure.
    QString reason;
    if (writeArchive(path, entries, &reason))
        return true;
    if (error)
        *error = reason;
    else
        qWarning().noquote() << reason;
    return false;
}
