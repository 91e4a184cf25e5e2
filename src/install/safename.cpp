/*
 * Checks names and paths first as text, then against the disk. isEscaping() rejects by text,
 * insidePath() builds a tidy relative path from what passes, and resolveInside() joins that to a
 * folder and compares canonical paths through isWithin(). Both slash kinds are treated as
 * separators on every platform. Rejections come back as an empty string, so callers must test the
 * result before joining it to anything.
 */
#include "safename.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {
bool startsWithDriveLetter(const QString &path)
{
    // "C:x" without a slash matches too, since it also names a drive.
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

QString withSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The nearest existing folder at or above path, canonical.
QString existingCanonicalAncestor(QString path)
{
    while (!path.isEmpty()) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        // With only "/apps/x" on disk, "/apps/x/new/a.txt" climbs two levels and gives the
        // canonical form of "/apps/x".
        const QString parent = QFileInfo(path).path();
        // path() of "/" or "." is itself, so without this test the loop would not end.
        if (parent == path)
            break;
        path = parent;
    }
    return QString();
}
} // namespace

bool SafeName::isComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c == QChar(0))
            return false;
    }
    return true;
}

QString SafeName::baseName(const QString &name)
{
    // lastIndexOf() gives -1 when nothing is found, so a name without separators is cut at 0 and
    // stays whole. For "a/b\c.txt" the cuts are 1 and 3, leaving "c.txt"; a trailing separator
    // leaves an empty name.
    const qsizetype cut =
        qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(cut + 1);
}

bool SafeName::isEscaping(const QString &path)
{
    const QString text = withSlashes(path);
    if (text.startsWith(QLatin1Char('/')) || text.contains(QChar(0)))
        return true;
    const QStringList parts = text.split(QLatin1Char('/'));
    // "./C:/x" begins with its drive letter once "." is dropped.
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (startsWithDriveLetter(part))
            return true;
        // Only the first real component is tested for a drive letter.
        break;
    }
    // Any ".." counts, even in "a/../b", which would end up inside again.
    return parts.contains(QLatin1String(".."));
}

QString SafeName::insidePath(const QString &path)
{
    if (isEscaping(path))
        return QString();
    QStringList kept;
    // ".\data//./a.txt" becomes "data/a.txt".
    const QStringList parts = withSlashes(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part != QLatin1String("."))
            kept.append(part);
    }
    if (kept.isEmpty())
        return QString();
    return kept.join(QLatin1Char('/'));
}

bool SafeName::isWithin(const QString &folder, const QString &path)
{
    const QString top = QFileInfo(folder).canonicalFilePath();
    const QString inner = QFileInfo(path).canonicalFilePath();
    if (top.isEmpty() || inner.isEmpty())
        return false;
    if (inner == top)
        return true;
    // The closing slash keeps "/apps/foo2" from passing as part of "/apps/foo". The root folder
    // already ends with one.
    const QString prefix = top.endsWith(QLatin1Char('/')) ? top : top + QLatin1Char('/');
    return inner.startsWith(prefix);
}

QString SafeName::resolveInside(const QString &folder, const QString &relativeName)
{
    const QString relative = insidePath(relativeName);
    if (relative.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    // The file need not exist yet, which is why the check below works on the nearest ancestor that
    // does.
    const QString path = QDir(folder).absoluteFilePath(relative);
    if (QFileInfo(path).isSymLink() && QFileInfo(path).canonicalFilePath().isEmpty())
        return QString(); // a dangling link may point anywhere
    // Whatever exists of the path must not lead out through a link.
    const QString existing = existingCanonicalAncestor(path);
    if (existing.isEmpty() || !isWithin(folder, existing))
        return QString();
    return path;
}
