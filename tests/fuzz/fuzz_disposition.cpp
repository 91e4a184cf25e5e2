// The downloaded file's name, from arbitrary response headers to the path it
// is written to: the name is the last named one (or the default), and once
// the checks have let it through it names a file directly inside the folder.
//
// Input: header lines separated by LF; a line "Name: value" is one header, a
// line without ": " is a "Content-Disposition" value.
#include "fuzzsupport.h"

#include "install/downloadrules.h"
#include "install/safename.h"

#include <QDir>
#include <QSet>

namespace {
using RawHeader = DownloadRules::RawHeader;

// Used only as path text, so it need not exist. It must stay in clean form, without a trailing
// slash, because cleaned paths are compared with it.
const QString Folder = QStringLiteral("/velfuzz/work");

// An empty line is kept, so even empty input yields one disposition header with an empty value.
QList<RawHeader> headersOf(const QByteArray &input)
{
    QList<RawHeader> headers;
    const QList<QByteArray> lines = input.split('\n');
    for (const QByteArray &line : lines) {
        // Only the first ": " splits: "A: b: c" becomes the name "A" and the value "b: c".
        const qsizetype colon = line.indexOf(": ");
        if (colon < 0)
            headers.append({DownloadRules::DispositionHeader, line});
        else
            headers.append({line.left(colon), line.mid(colon + 2)});
    }
    return headers;
}

void checkValue(const QString &value)
{
    const QString name = DownloadRules::fileNameFromDisposition(value);
    // Greater than 0, not 0 or more: a key at the very start of the value does not count as naming
    // a file.
    const bool named = value.indexOf(QLatin1String(DownloadRules::FileNameKey)) > 0;
    // Null means no name, while an empty string that is not null is a name. The two flags must
    // differ: both false is a name from nowhere, both true is a name missed.
    if (name.isNull() == named)
        fuzz::fail("a name was read from a value without one, or missed", value);
    if (named && (!value.contains(name) || name.contains(QLatin1Char('"'))))
        fuzz::fail("the name is not a quoted part of the value", value);
}

// The check goes one way: an escaping path must be refused, but refusing any other path is no
// failure. Whatever insidePath() does return must be a plain relative path.
void checkInside(const QString &path)
{
    const QString inside = SafeName::insidePath(path);
    if (SafeName::isEscaping(path) && !inside.isNull())
        fuzz::fail("an escaping path was let through", path);
    if (inside.isNull())
        return;
    // Empty parts show doubled, leading or trailing slashes: "a//b" gives "a", "" and "b", and
    // fails below.
    const QStringList parts = inside.split(QLatin1Char('/'));
    if (SafeName::isEscaping(inside) || parts.contains(QStringLiteral("..")) ||
        parts.contains(QStringLiteral(".")) || parts.contains(QString()) ||
        inside.contains(QLatin1Char('\\')))
        fuzz::fail("the inside path is not a plain relative path", path);
    const QString joined = QDir::cleanPath(Folder + QLatin1Char('/') + inside);
    // The slash belongs to the prefix: without it "/velfuzz/workshop" would pass as lying inside
    // "/velfuzz/work".
    if (!joined.startsWith(Folder + QLatin1Char('/')))
        fuzz::fail("the inside path leads out of the folder", path);
}

void checkFileName(const QString &named, const QSet<QString> &existing)
{
    const QString own = SafeName::baseName(named);
    if (own.contains(QLatin1Char('/')) || own.contains(QLatin1Char('\\')))
        fuzz::fail("the base name keeps a separator", named);
    if (!SafeName::isComponent(own))
        return; // the download refuses it
    // The set plays the part of the folder's contents, so the numbering can be tested without
    // touching the disk.
    const QString name = DownloadRules::numberedName(
        own, [&existing](const QString &candidate) { return existing.contains(candidate); });
    if (!SafeName::isComponent(name) || existing.contains(name))
        fuzz::fail("the numbered name is not a new single component", name);
    // absoluteFilePath() returns an absolute argument unchanged, so a name that began with a slash
    // would show up here as a path outside the folder.
    const QString path = QDir(Folder).absoluteFilePath(name);
    if (QDir::cleanPath(path) != Folder + QLatin1Char('/') + name)
        fuzz::fail("the file would not lie directly in the folder", path);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<RawHeader> headers = headersOf(fuzz::bytes(data, size));
    QString expected = QLatin1String(DownloadRules::DefaultFileName);
    QSet<QString> existing;
    for (const RawHeader &header : headers) {
        // Both checks run on the value of every header, whatever its name, but only disposition
        // headers go on to affect the expected name.
        const QString value = QString::fromUtf8(header.second);
        checkValue(value);
        checkInside(value);
        if (header.first != DownloadRules::DispositionHeader)
            continue;
        const QString found = DownloadRules::fileNameFromDisposition(value);
        // Headers naming a.zip, then b.zip, then nothing leave b.zip expected, since a header
        // without a name does not reset it.
        if (!found.isNull())
            expected = found;
        // Earlier names lie in the folder already.
        existing.insert(SafeName::baseName(found));
    }
    const QString named = DownloadRules::fileNameFromHeaders(headers);
    if (named != expected)
        fuzz::fail("not the name of the last naming header", named);
    // When a header supplied the name, its base name is already in the set, so the numbering has
    // to find another one.
    checkFileName(named, existing);
    return 0;
}
