/*
 * Writes a ZIP through libarchive, one entry after another: writeZip() opens the archive,
 * writeEntry() sends a header and then the data, and closing completes the file. An entry's data
 * comes from memory or, through copyData(), from a file on disk. The first failure ends the work
 * with false and the reason in error, which must not be null; writeZip() puts the paths in front
 * of that reason.
 */
#include "zipwriter.h"

#include <QDateTime>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

namespace velserver {

namespace {

struct ArchiveCloser
{
    void operator()(archive *a) const { archive_write_free(a); }
};

struct EntryFreer
{
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};

constexpr qint64 CopyPieceBytes = 64 * 1024;

bool writeData(archive *zip, const char *data, qint64 size, QString *error)
{
    // Zero bytes succeed without a call, so an empty file is just its header.
    if (size > 0 && archive_write_data(zip, data, size_t(size)) < 0) {
        *error = QString::fromLocal8Bit(archive_error_string(zip));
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
        // Asking for no more than the remainder keeps the data within the announced size: with
        // full reads, 100000 bytes arrive as 65536 and then 34464.
        const qint64 got = source.read(piece.data(), std::min(CopyPieceBytes, size - copied));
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

bool writeEntry(archive *zip, const ZipEntry &entry, QString *error)
{
    QFile source(entry.sourceFile);
    const bool copied = !entry.folder && !entry.sourceFile.isEmpty();
    // Opening comes before the header, so an unreadable source fails without a started entry in
    // the archive.
    if (copied && !source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    // A folder has no data whatever else is set, and a source file takes precedence over content.
    const qint64 size = entry.folder ? 0 : copied ? source.size() : entry.content.size();
    std::unique_ptr<archive_entry, EntryFreer> header(archive_entry_new());
    const QByteArray path = entry.path.toUtf8();
    archive_entry_set_pathname_utf8(header.get(), path.constData());
    archive_entry_set_filetype(header.get(), entry.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(header.get(), mode_t(entry.mode));
    archive_entry_set_size(header.get(), size);
    // Entries carry the time of writing, not the source file's own.
    archive_entry_set_mtime(header.get(), QDateTime::currentSecsSinceEpoch(), 0);
    // Warnings end the entry too, since anything but ARCHIVE_OK counts as failure.
    if (archive_write_header(zip, header.get()) != ARCHIVE_OK) {
        *error = QString::fromLocal8Bit(archive_error_string(zip));
        return false;
    }
    if (entry.folder)
        return true;
    if (copied)
        return copyData(zip, source, size, error);
    return writeData(zip, entry.content.constData(), size, error);
}

} // namespace

ZipEntry ZipEntry::file(const QString &path, const QByteArray &content, int mode)
{
    return {path, content, false, mode, {}};
}

ZipEntry ZipEntry::copyOf(const QString &path, const QString &sourceFile, int mode)
{
    return {path, {}, false, mode, sourceFile};
}

ZipEntry ZipEntry::directory(const QString &path)
{
    // "docs" becomes "docs/", while "docs/" stays as it is.
    return {
        path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'), {}, true, FolderMode, {}};
}

bool writeZip(const QString &archivePath, const QList<ZipEntry> &entries, QString *error)
{
    std::unique_ptr<archive, ArchiveCloser> zip(archive_write_new());
    const QByteArray file = archivePath.toLocal8Bit();
    if (archive_write_set_format_zip(zip.get()) != ARCHIVE_OK ||
        archive_write_open_filename(zip.get(), file.constData()) != ARCHIVE_OK) {
        *error = QStringLiteral("Cannot create %1: %2")
                     .arg(archivePath, QString::fromLocal8Bit(archive_error_string(zip.get())));
        return false;
    }
    for (const ZipEntry &entry : entries) {
        if (!writeEntry(zip.get(), entry, error)) {
            *error =
                QStringLiteral("Cannot write %1 into %2: %3").arg(entry.path, archivePath, *error);
            return false;
        }
    }
    // Closing writes the central directory, so it can still fail. The deleter drops its result,
    // which is why the close is done here, where the error can be reported.
    if (archive_write_close(zip.get()) != ARCHIVE_OK) {
        *error = QStringLiteral("Cannot finish %1: %2")
                     .arg(archivePath, QString::fromLocal8Bit(archive_error_string(zip.get())));
        return false;
    }
    return true;
}

} // namespace velserver
