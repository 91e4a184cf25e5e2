// A staged install of arbitrary archive bytes over an installed app, ended
// at any step: committed, rolled back, or cut off as by a kill and then
// swept as at the next start. Afterwards the apps root holds the old app
// exactly as it was or the new one without its marker, never a staging or
// set-aside folder, and nothing outside the root has changed.
//
// The input's size picks the scenario: whether an app is installed, and
// the step after which the work stops.
#include "fuzzsupport.h"

#include "install/leftoversweep.h"
#include "install/stagedinstall.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
constexpr const char *AppId = "13551";
constexpr const char *ArchiveName = "app.zip";
// Bounds what an archive may unpack to: 4 MiB above what stays free.
constexpr qint64 FreeBytes = StagedInstall::KeepFreeBytes + 4 * 1024 * 1024;

enum class Ending
{
    Commit,
    RollBack,
    KilledAfterPrepare,
    KilledAfterUnpack,
    KilledAfterSwap,
    KilledAfterCommit,
    Count
};

QTemporaryDir *work()
{
    static auto *dir = new QTemporaryDir();
    return dir;
}

QString root()
{
    return work()->filePath(QStringLiteral("Apps"));
}

QString appFolder()
{
    return root() + QLatin1Char('/') + QLatin1String(AppId);
}

// Every path below folder with its content: equal lists, equal trees.
QStringList describe(const QString &folder)
{
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        QByteArray content = info.isSymLink() ? "link"
                             : info.isDir()
                                 ? "/"
                                 : (file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
        lines << QDir(folder).relativeFilePath(info.filePath()) + QLatin1Char(' ') +
                     QString::fromLatin1(content.toBase64());
    }
    lines.sort();
    return lines;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size())
        fuzz::fail("cannot write", path);
}

void reset(bool installed)
{
    if (!QDir(root()).removeRecursively() || !QDir().mkpath(root()))
        fuzz::fail("cannot reset the apps root");
    if (installed) {
        writeFile(appFolder() + QStringLiteral("/app.exe"), "old program");
        writeFile(appFolder() + QStringLiteral("/data/saved.txt"), "the user's");
    }
}

// Runs the steps up to the ending; true when the new app was committed.
bool install(Ending ending)
{
    StagedInstall staged(root(), QLatin1String(AppId), QLatin1String(ArchiveName));
    const QString archive = work()->filePath(QLatin1String(ArchiveName));
    if (!staged.prepare())
        fuzz::fail("a staging folder cannot be made");
    if (ending == Ending::KilledAfterPrepare)
        return false;
    const bool unpacked = staged.unpack(archive, {}) && staged.carryOver({});
    if (ending == Ending::KilledAfterUnpack)
        return false;
    if (!unpacked || !staged.swapIn()) {
        staged.rollBack();
        return false;
    }
    if (ending == Ending::KilledAfterSwap)
        return false;
    if (ending == Ending::RollBack) {
        staged.rollBack();
        return false;
    }
    if (!staged.commit())
        fuzz::fail("a swapped folder cannot be committed", staged.failureCause());
    return true;
}

void checkRoot(bool installed, const QStringList &before, bool committed)
{
    const QStringList top = QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot);
    const QStringList app = describe(appFolder());
    if (!committed) {
        if (describe(root()) != before)
            fuzz::fail("the installed app changed", top.join(QLatin1Char(' ')));
        return;
    }
    if (top != QStringList{QLatin1String(AppId)})
        fuzz::fail("more than the app in the apps root", top.join(QLatin1Char(' ')));
    if (StagedInstall::isMarked(appFolder()))
        fuzz::fail("a committed app is still marked");
    if (installed && !app.contains(QStringLiteral("data/saved.txt ") +
                                   QString::fromLatin1(QByteArray("the user's").toBase64())))
        fuzz::fail("the app's own file was lost");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    if (!work()->isValid())
        fuzz::fail("no temporary folder");
    StagedInstall::setFreeSpaceSource([](const QString &) { return FreeBytes; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const bool installed = size % 2 == 0;
    const auto ending = Ending((size / 2) % size_t(Ending::Count));
    reset(installed);
    writeFile(work()->filePath(QLatin1String(ArchiveName)), input);
    const QStringList before = describe(root());

    const bool committed = install(ending);
    if (ending >= Ending::KilledAfterPrepare) {
        // The next start: the registry names the app when it was installed.
        LeftoverSweep::sweep(root(), work()->path(),
                             installed ? QStringList{QLatin1String(AppId)} : QStringList());
    }
    checkRoot(installed, before, committed);
    QFile::remove(work()->filePath(QLatin1String(ArchiveName)));
    const QStringList now =
        describe(work()->path()).filter(QRegularExpression(QStringLiteral("^(?!Apps)")));
    if (!now.isEmpty())
        fuzz::fail("something changed outside the apps root", now.join(QLatin1Char('\n')));
    return 0;
}
