// The updater's staged swap with a move that fails at a point chosen by the
// input: the client folder ends either as the old files overlaid with the
// release (swap done) or exactly as it was (rolled back), never a mix; when
// the rollback itself is made to fail, no old file is lost.
//
// Input: byte 0 picks the failing move (0: none), byte 1 whether moves keep
// failing from there; then pairs of bytes, each a file: the first picks the
// tree (old or release) and the name, the second the contents.
#include "fuzzsupport.h"

#include "install/releaseswap.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace {
using Tree = QMap<QString, QByteArray>;

// Few names, some nested and some sharing folders, so that trees overlap.
const char *const Names[] = {"VelStore", "libvdk.so",    "VelUpdate.exe", "lib/a",   "lib/b",
                             "lib/c/d",  "plugins/x.so", "docs/readme",   ".hidden", "z"};
constexpr int NameCount = int(sizeof(Names) / sizeof(Names[0]));

bool writeTree(const QString &root, const Tree &tree)
{
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        const QString path = root + QLatin1Char('/') + it.key();
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly))
            return false;
        file.write(it.value());
    }
    return true;
}

Tree readTree(const QString &root, bool withHidden)
{
    Tree tree;
    for (const QString &relative : ReleaseSwap::filesBelow(root)) {
        if (!withHidden && relative.startsWith(QLatin1String(".staging")))
            continue;
        QFile file(root + QLatin1Char('/') + relative);
        tree.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return tree;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initApplication();
    if (size < 2)
        return 0;
    const int failingMove = data[0];
    const bool keepsFailing = data[1] & 1;
    Tree old;
    Tree release;
    for (size_t i = 2; i + 1 < size; i += 2) {
        const QString name = QLatin1String(Names[(data[i] >> 1) % NameCount]);
        (data[i] & 1 ? release : old)
            .insert(name, QByteArray(1 + data[i + 1] % 7, char(data[i + 1])));
    }

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("client"));
    const QString staged = target + QStringLiteral("/.staging-update");
    const QString keep = target + QStringLiteral("/.update-kept");
    if (!writeTree(target, old) || !QDir().mkpath(staged) || !writeTree(staged, release))
        fuzz::fail("cannot write the trees");

    int moves = 0;
    const ReleaseSwap::Move plain = ReleaseSwap::plainMove();
    ReleaseSwap swap(staged, target, keep, [&](const QString &from, const QString &to) {
        ++moves;
        const bool fails =
            failingMove != 0 && (keepsFailing ? moves >= failingMove : moves == failingMove);
        return !fails && plain(from, to);
    });
    const bool done = swap.run();

    Tree expected = old;
    if (done) {
        for (auto it = release.cbegin(); it != release.cend(); ++it)
            expected.insert(it.key(), it.value());
    }
    Tree now = readTree(target, false);
    if (done || swap.rolledBack()) {
        for (const QString &name : now.keys())
            if (name.startsWith(QLatin1String(".update-kept")))
                fuzz::fail("old files left aside", name);
        if (now != expected)
            fuzz::fail(done ? "the swap is not whole" : "the rollback is not whole");
        return 0;
    }
    // Stuck: every old file is in place or aside.
    const Tree aside = readTree(keep, true);
    for (auto it = old.cbegin(); it != old.cend(); ++it)
        if (now.value(it.key()) != it.value() && aside.value(it.key()) != it.value())
            fuzz::fail("an old file is lost", it.key());
    return 0;
}
