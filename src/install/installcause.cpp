/*
 * Puts the outcome of an install step into one English sentence for the user. ofUnpack() picks the
 * sentence for an unpack result and leaves the two results about size to ofSize(), which works out
 * the figures from the report; ofSetup() covers an installer that runs as a process. The functions
 * share no state, so a text depends on the arguments alone. Names out of the archive go through
 * shownName() before they enter a sentence.
 */
#include "installcause.h"

namespace {
constexpr qint64 MiB = 1024 * 1024;
} // namespace

qint64 InstallCause::mebibytes(qint64 bytes)
{
    // Taking 1 off first rounds up without the overflow that adding MiB - 1 could cause near the
    // top of qint64. 1048576 bytes give 1 and 1048577 give 2. Division truncates towards zero, so
    // without the test 0 bytes would come out as 1.
    return bytes <= 0 ? 0 : (bytes - 1) / MiB + 1;
}

QString InstallCause::shownName(const QString &name)
{
    QString shown;
    // A line break is not printable either, so a name cannot split the one-line message.
    for (const QChar c : name)
        shown += c.isPrint() ? c : QChar(u'?');
    // A name of 81 characters becomes 79 and the ellipsis, 80 in all; the quotes come on top.
    if (shown.size() > ShownNameChars)
        shown = shown.left(ShownNameChars - 1) + QChar(u'\u2026');
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

QString InstallCause::ofSize(ZipUnpacker::Result result, const ZipUnpacker::Report &report)
{
    // Declared sizes that held were refused before writing; a lie is found
    // only once the bound is passed.
    const bool declared = report.declaredBytes > report.allowedBytes;
    if (result == ZipUnpacker::Result::NoSpace) {
        // The part of the free space that unpacking may not use; it belongs to what the user has
        // to have free. With 80 MiB free, 70 allowed and 110 declared, 10 are kept and the text
        // says 120 needed, 80 free.
        const qint64 kept = report.freeBytes - report.allowedBytes;
        const QString needs = declared
                                  ? QString::number(mebibytes(report.declaredBytes + kept))
                                  : QStringLiteral("more than %1").arg(mebibytes(report.freeBytes));
        // The need is rounded up and the free space down, so a shortage of a few bytes still shows
        // two different figures.
        return QStringLiteral("not enough free space: needs %1 MiB, %2 MiB free")
            .arg(needs)
            .arg(report.freeBytes / MiB);
    }
    const QString size = declared ? QString::number(mebibytes(report.declaredBytes))
                                  : QStringLiteral("more than %1").arg(report.allowedBytes / MiB);
    return QStringLiteral("the app is too large: it unpacks to %1 MiB, at most %2 MiB are allowed")
        .arg(size)
        .arg(report.allowedBytes / MiB);
}

QString InstallCause::ofUnpack(ZipUnpacker::Result result, const ZipUnpacker::Report &report)
{
    using Result = ZipUnpacker::Result;
    switch (result) {
    case Result::Done:
        return QString();
    case Result::NoSpace:
    case Result::TooLarge:
        return ofSize(result, report);
    case Result::TooManyEntries:
        // One is taken off the count: 10001 entries read as "more than 10000".
        return QStringLiteral("the package holds more than %1 entries").arg(report.entries - 1);
    case Result::Damaged:
        return report.entry.isEmpty()
                   ? QStringLiteral("the package is damaged")
                   : QStringLiteral("the package is damaged: %1 cannot be read whole")
                         .arg(shownName(report.entry));
    case Result::NameTooLong:
        return QStringLiteral("a name in the package is too long for this computer: %1")
            .arg(shownName(report.entry));
    case Result::NameClash:
        return QStringLiteral("the package names a file and a folder alike: %1")
            .arg(shownName(report.entry));
    case Result::Refused:
        return QStringLiteral("the package would write outside the app's folder");
    case Result::Unreadable:
        return QStringLiteral("the package is not a readable ZIP archive");
    case Result::Cancelled:
        return QStringLiteral("the installation was stopped");
    case Result::WriteFailed:
        return QStringLiteral("the app's files could not be written: the disk may be full");
    case Result::Incomplete:
        // Leaves the switch for the sentence below, which also serves a value that no case names.
        break;
    }
    return report.entry.isEmpty() ? QStringLiteral("some of the app's files could not be written")
                                  : QStringLiteral("the app's file %1 could not be written")
                                        .arg(shownName(report.entry));
}

QString InstallCause::ofSetup(bool started, bool crashed, int exitCode)
{
    if (!started)
        return QStringLiteral("the installer could not be started");
    if (crashed)
        return QStringLiteral("the installer crashed");
    // There is no sentence for success: code 0 would read as a failure too, so this is for callers
    // that already know the installer failed.
    return QStringLiteral("the installer failed with code %1").arg(exitCode);
}

QString InstallCause::folderNotPrepared()
{
    return QStringLiteral("the app's folder could not be prepared");
}

QString InstallCause::folderNotReplaced()
{
    return QStringLiteral("the app's folder could not be replaced");
}

QString InstallCause::copyFailed()
{
    return QStringLiteral("the app could not be copied into its folder: the disk may be full");
}
