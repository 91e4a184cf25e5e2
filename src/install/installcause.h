#pragma once

#include "install/zipunpacker.h"

#include <QString>

// Plain words for why an install failed, one line each, for the message
// that names the app: "not enough free space: needs 120 MiB, 80 MiB free".
class InstallCause
{
public:
    // Entry names from an archive are shown at most this long.
    static constexpr int ShownNameChars = 80;

    // Empty for Done.
    static QString ofUnpack(ZipUnpacker::Result result, const ZipUnpacker::Report &report);
    // exitCode is looked at only when the installer ran and ended by itself.
    static QString ofSetup(bool started, bool crashed, int exitCode);
    static QString folderNotPrepared();
    static QString folderNotReplaced();
    static QString copyFailed();

    // Whole MiB, rounded up.
    static qint64 mebibytes(qint64 bytes);
    // An entry name as it can be shown: control characters replaced, cut
    // to ShownNameChars.
    static QString shownName(const QString &name);

private:
    static QString ofSize(ZipUnpacker::Result result, const ZipUnpacker::Report &report);
};
