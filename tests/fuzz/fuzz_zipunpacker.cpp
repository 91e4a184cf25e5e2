// ZIP unpacking of arbitrary archive bytes: whatever the archive holds,
// nothing appears outside the target folder (the folders around it are
// scanned after every run), nothing inside is a link, leads out or begins
// with a drive letter, no entry is writable by others, and no run crashes or
// hangs.
//
// The input's size picks the options: plain, verified first, or cancelled
// after a number of checks taken from the first byte.
#include "fuzzsupport.h"

#include "install/zipunpacker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace {
constexpr const char *ArchiveName = "archive.zip";
constexpr const char *TargetPath = "a/b/c/out";
constexpr QFileDevice::Permissions TooWide = QFileDevice::WriteGroup | QFileDevice::WriteOther;

QTemporaryDir *root()
{
    static auto *dir = new QTemporaryDir();
    return dir;
}

QString target()
{
    return root()->filePath(QLatin1String(TargetPath));
}

// Every path below root, relative to it, without following links and
// without descending into the target.
QSet<QString> around()
{
    QSet<QString> found;
    const QDir top(root()->path());
    QDirIterator it(top.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = top.relativeFilePath(it.next());
        if (!relative.startsWith(QLatin1String(TargetPath) + QLatin1Char('/')))
            found.insert(relative);
    }
    return found;
}

void checkTarget()
{
    const QString top = QFileInfo(target()).canonicalFilePath();
    QDirIterator it(target(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink())
            fuzz::fail("a link was unpacked", info.filePath());
        if (!info.canonicalFilePath().startsWith(top + QLatin1Char('/')))
            fuzz::fail("an entry leads out of the folder", info.filePath());
        if (!info.isFile() && !info.isDir())
            fuzz::fail("a special file was unpacked", info.filePath());
        if (info.permissions() & TooWide)
            fuzz::fail("an entry is writable by others", info.filePath());
        // Harmless here, but on Windows "C:" leads out of any folder.
        const QString relative = QDir(top).relativeFilePath(info.canonicalFilePath());
        if (relative.size() >= 2 && relative.at(1) == QLatin1Char(':') && relative.at(0).isLetter())
            fuzz::fail("an entry begins with a drive letter", info.filePath());
    }
}

void writeArchive(const QByteArray &bytes)
{
    QFile file(root()->filePath(QLatin1String(ArchiveName)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fuzz::fail("cannot write the archive");
}

void resetTarget()
{
    QDir out(target());
    if (out.exists() && !out.removeRecursively())
        fuzz::fail("the unpacked entries cannot be removed");
    if (!QDir().mkpath(target()))
        fuzz::fail("cannot make the target folder");
}

ZipUnpacker::Result unpack(const QByteArray &input)
{
    const QString archive = root()->filePath(QLatin1String(ArchiveName));
    switch (input.size() % 3) {
    case 1: {
        ZipUnpacker::Options options;
        options.verifyBeforeWriting = true;
        return ZipUnpacker::unpack(archive, target(), ZipUnpacker::CancelCheck(), options);
    }
    case 2: {
        int checks = input.isEmpty() ? 0 : static_cast<unsigned char>(input.at(0)) % 16;
        return ZipUnpacker::unpack(archive, target(), [&checks] { return checks-- <= 0; });
    }
    default:
        return ZipUnpacker::unpack(archive, target());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    if (!root()->isValid())
        fuzz::fail("no temporary folder");
    resetTarget();
    writeArchive(QByteArray());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QSet<QString> before = around();
    const QByteArray input = fuzz::bytes(data, size);
    resetTarget();
    writeArchive(input);

    const ZipUnpacker::Result result = unpack(input);
    const QSet<QString> after = around();
    if (after != before) {
        QStringList extra = QStringList((after - before).values());
        fuzz::fail("something was written outside the target folder",
                   extra.join(QLatin1Char('\n')));
    }
    checkTarget();
    if (result == ZipUnpacker::Result::Refused &&
        !QDir(target()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot))
        fuzz::fail("a refused archive left entries behind");
    return 0;
}
