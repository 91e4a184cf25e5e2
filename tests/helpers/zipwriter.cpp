/*
 * Collects entries in memory and writes them with libarchive in the order they were added. The
 * adding methods return the writer itself, so calls can be chained; nothing touches the disk
 * before write(), which can be repeated because it leaves the entries as they are.
 */
#include "zipwriter.h"

#include <QFile>
#include <QtDebug>

#include <archive.h>
#include <archive_entry.h>

ZipWriter &ZipWriter::file(const QString &name, const QByteArray &data, int mode)
{
    entries.append({name, data, File, mode});
    return *this;
}

ZipWriter &ZipWriter::folder(const QString &name, int mode)
{
    entries.append({name, QByteArray(), Folder, mode});
    return *this;
}

ZipWriter &ZipWriter::symLink(const QString &name, const QString &target)
{
    // The target travels in the data field, and write() stores it as the link and not as content.
    entries.append({name, target.toUtf8(), SymLink, 0777});
    return *this;
}

bool ZipWriter::write(const QString &path) const
{
    struct archive *zip = archive_write_new();
    archive_write_set_format_zip(zip);
    bool ok = archive_write_open_filename(zip, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const Entry &item : entries) {
        if (!ok)
            break;
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, item.name.toUtf8().constData());
        archive_entry_set_perm(entry, static_cast<mode_t>(item.mode));
        if (item.type == Folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
        } else if (item.type == SymLink) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink_utf8(entry, item.data.constData());
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size belongs to the header, so it must be set before the header is written.
            archive_entry_set_size(entry, item.data.size());
        }
        ok = archive_write_header(zip, entry) == ARCHIVE_OK;
        if (ok && item.type == File && !item.data.isEmpty())
            ok = archive_write_data(zip, item.data.constData(), item.data.size()) ==
                 item.data.size();
        archive_entry_free(entry);
    }
    // Closing writes the archive's directory at the end, so it can fail even after good entries.
    if (archive_write_close(zip) != ARCHIVE_OK)
        ok = false;
    if (!ok)
        qWarning() << "cannot write test archive" << path << archive_error_string(zip);
    // Freed last, because the error text above belongs to the archive object.
    archive_write_free(zip);
    return ok;
}
