/*
 * Binds the unpacker's libarchive functions at run time instead of at link time. load() opens the
 * shared library by name and version and looks up a symbol for each function pointer the class
 * declares; LazyLibrary's instance() calls it once and hands the object out only if it returned
 * true.
 */
#include "libarchive.h"

#include <QLibrary>
#include <QtDebug>

namespace {
// The interface of the libarchive 3 headers we build with.
constexpr int SonameVersion = 13;
// The pointer types come from these headers, so headers of another major version must stop the
// build: calls through mismatched types would be undefined.
static_assert(ARCHIVE_VERSION_NUMBER >= 3000000 && ARCHIVE_VERSION_NUMBER < 4000000,
              "libarchive 3 is what the library's version 13 provides");
} // namespace

bool LibArchive::load()
{
    // Never unloaded: the functions are used for as long as the program runs.
    QLibrary library(QStringLiteral("archive"), SonameVersion);
    // The chain stops at the first failure and leaves the later pointers null, so a partly bound
    // object must not be used.
    const bool found = library.load() && resolve(library, "archive_read_new", readNew) &&
                       resolve(library, "archive_read_support_format_zip", readSupportFormatZip) &&
                       resolve(library, "archive_read_set_callback_data", readSetCallbackData) &&
                       resolve(library, "archive_read_set_read_callback", readSetReadCallback) &&
                       resolve(library, "archive_read_set_skip_callback", readSetSkipCallback) &&
                       resolve(library, "archive_read_set_seek_callback", readSetSeekCallback) &&
                       resolve(library, "archive_read_open1", readOpen1) &&
                       resolve(library, "archive_read_next_header", readNextHeader) &&
                       resolve(library, "archive_read_data_block", readDataBlock) &&
                       resolve(library, "archive_read_free", readFree) &&
                       resolve(library, "archive_entry_pathname", entryPathname) &&
                       resolve(library, "archive_entry_pathname_utf8", entryPathnameUtf8) &&
                       resolve(library, "archive_entry_perm", entryPerm) &&
                       resolve(library, "archive_entry_filetype", entryFiletype) &&
                       resolve(library, "archive_entry_hardlink", entryHardlink) &&
                       resolve(library, "archive_entry_size", entrySize) &&
                       resolve(library, "archive_entry_size_is_set", entrySizeIsSet);
    if (!found)
        qWarning("Cannot unpack apps: %s", qPrintable(library.errorString()));
    // False is final: instance() keeps its null result and does not try again.
    return found;
}
