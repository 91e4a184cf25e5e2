/*
 * Checks an archive's paths one by one against byte limits and against the paths added before.
 * Both public adders go through add(), which measures first and then records the path and its
 * parent folders in m_kinds, so each verdict depends on the earlier calls.
 */
#include "entrynames.h"

#include <QFile>
#include <QStringList>

#include <climits>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// Where the file system does not say.
constexpr int DefaultNameLimit = 255;
constexpr int DefaultPathLimit = 4096;
} // namespace

EntryNames::EntryNames(int nameLimit, int pathLimit, int targetBytes)
    : m_nameLimit(nameLimit), m_pathLimit(pathLimit), m_targetBytes(targetBytes)
{}

EntryNames EntryNames::forFolder(const QString &folder, int extraNameBytes)
{
    const QByteArray encoded = QFile::encodeName(folder);
    long nameLimit = DefaultNameLimit;
    long pathLimit = DefaultPathLimit;
#ifdef Q_OS_UNIX
    // pathconf() returns -1 on an error or where there is no fixed limit; the default then stays.
    if (const long n = ::pathconf(encoded.constData(), _PC_NAME_MAX); n > 0)
        nameLimit = n;
    if (const long n = ::pathconf(encoded.constData(), _PC_PATH_MAX); n > 0)
        pathLimit = n;
#endif
    // With a limit of 255 and 5 extra bytes, a component may have 250.
    return EntryNames(int(qMin<long>(nameLimit, INT_MAX)) - extraNameBytes,
                      int(qMin<long>(pathLimit, INT_MAX)), int(encoded.size()));
}

EntryNames::Verdict EntryNames::addFile(const QString &path)
{
    return add(path, Kind::File);
}

EntryNames::Verdict EntryNames::addFolder(const QString &path)
{
    return add(path, Kind::Folder);
}

// Sizes are bytes as encoded for the file system, not characters. With a target of 7 bytes and a
// limit of 4096, a path of 4087 bytes still fits.
EntryNames::Verdict EntryNames::checkLength(const QString &path) const
{
    // The final "/" and a terminating NUL count against the path limit.
    if (m_targetBytes + 2 + QFile::encodeName(path).size() > m_pathLimit)
        return TooLong;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (QFile::encodeName(part).size() > m_nameLimit)
            return TooLong;
    }
    return Fits;
}

EntryNames::Verdict EntryNames::add(const QString &path, Kind kind)
{
    if (checkLength(path) != Fits)
        return TooLong;
    // Every folder on the way must not be a file, and the path itself must
    // not already be of the other kind.
    qsizetype slash = path.indexOf(QLatin1Char('/'));
    // "a/b/c" visits "a" and "a/b", recording each as a folder if it is new.
    while (slash > 0) {
        const auto found = m_kinds.constFind(path.left(slash));
        if (found == m_kinds.constEnd())
            m_kinds.insert(path.left(slash), Kind::Folder);
        else if (found.value() == Kind::File)
            return Clash;
        slash = path.indexOf(QLatin1Char('/'), slash + 1);
    }
    const auto found = m_kinds.constFind(path);
    if (found != m_kinds.constEnd() && found.value() != kind)
        return Clash;
    m_kinds.insert(path, kind);
    return Fits;
}
