#pragma once

#include "lazylibrary.h"

#include <archive.h>
#include <archive_entry.h>

// The few libarchive functions the unpacker uses, loaded on the first unpack.
// Linked in, libarchive and the libraries it needs would be loaded and bound
// at every start of the program, before its first frame.
class LibArchive : public LazyLibrary<LibArchive>
{
public:
    decltype(&::archive_read_new) readNew = nullptr;
    decltype(&::archive_read_support_format_zip) readSupportFormatZip = nullptr;
    decltype(&::archive_read_set_callback_data) readSetCallbackData = nullptr;
    decltype(&::archive_read_set_read_callback) readSetReadCallback = nullptr;
    decltype(&::archive_read_set_skip_callback) readSetSkipCallback = nullptr;
    decltype(&::archive_read_set_seek_callback) readSetSeekCallback = nullptr;
    decltype(&::archive_read_open1) readOpen1 = nullptr;
    decltype(&::archive_read_next_header) readNextHeader = nullptr;
    decltype(&::archive_read_data_block) readDataBlock = nullptr;
    decltype(&::archive_read_free) readFree = nullptr;
    decltype(&::archive_entry_pathname) entryPathname = nullptr;
    decltype(&::archive_entry_pathname_utf8) entryPathnameUtf8 = nullptr;
    decltype(&::archive_entry_perm) entryPerm = nullptr;
    decltype(&::archive_entry_filetype) entryFiletype = nullptr;
    decltype(&::archive_entry_hardlink) entryHardlink = nullptr;
    decltype(&::archive_entry_size) entrySize = nullptr;
    decltype(&::archive_entry_size_is_set) entrySizeIsSet = nullptr;

private:
    friend class LazyLibrary<LibArchive>;
    LibArchive() = default;
    bool load();
};
