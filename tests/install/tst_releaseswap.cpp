/*
 * Lays out an old client with a staged release inside it, swaps the release in and compares the
 * resulting files by content. The failure tests hand ReleaseSwap a move function that counts its
 * calls and refuses chosen ones, so the swap breaks at a known step. The staged and the kept files
 * lie in dot folders below the target, and targetFiles() leaves those out.
 */
#include "install/releaseswap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using Tree = QMap<QString, QByteArray>;

bool writeTree(const QString &root, const Tree &tree)
{
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        const QString path = root + "/" + it.key();
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
            file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

// An unreadable file gets a placeholder, so it can't pass for an empty one in a comparison.
Tree readTree(const QString &root)
{
    Tree tree;
    for (const QString &relative : ReleaseSwap::filesBelow(root)) {
        QFile file(root + "/" + relative);
        tree.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
    }
    return tree;
}

QStringList foldersBelow(const QString &root)
{
    return QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The two trees differ on purpose: docs/notes.txt is not in the release and must survive, while
// the plugin has no old file to set aside and needs new folders.
const Tree Installed{{"VelStore", "old client"},
                     {"libvdk.so", "old engine"},
                     {"VelUpdate.exe", "old updater"},
                     {"docs/notes.txt", "kept by the user"}};
const Tree Release{{"VelStore", "new client"},
                   {"libvdk.so", "new engine"},
                   {"VelUpdate.exe", "new updater"},
                   {"plugins/extra/new.so", "new plugin"}};
} // namespace

class TestReleaseSwap : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void swapsEveryFileIn();
    void failedStepPutsTheOldFilesBack_data();
    void failedStepPutsTheOldFilesBack();
    void oldFilesStayAsideWhenTheyCannotGoBack();

private:
    QString staged() const { return m_dir->filePath("client/.staging-update"); }
    QString target() const { return m_dir->filePath("client"); }
    QString keep() const { return m_dir->filePath("client/.update-kept"); }
    Tree targetFiles() const
    {
        Tree tree = readTree(target());
        // keys() returns a copy, so entries can be removed during the loop.
        for (const QString &relative : tree.keys())
            if (relative.startsWith('.'))
                tree.remove(relative);
        return tree;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestReleaseSwap::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(writeTree(target(), Installed));
    QVERIFY(writeTree(staged(), Release));
}

void TestReleaseSwap::swapsEveryFileIn()
{
    ReleaseSwap swap(staged(), target(), keep());
    QVERIFY2(swap.run(), qPrintable(swap.error()));
    Tree expected = Release;
    expected.insert("docs/notes.txt", "kept by the user");
    QCOMPARE(targetFiles(), expected);
    QVERIFY(!QFileInfo::exists(keep()));
}

// Three old files take two moves each and the plugin one, seven in all. Up to 6, odd numbers move
// an old file aside and even ones move its successor in.
void TestReleaseSwap::failedStepPutsTheOldFilesBack_data()
{
    QTest::addColumn<int>("failingMove");

    // Moves in order: aside and in for each of VelStore, VelUpdate.exe and
    // libvdk.so, then the new plugin in.
    QTest::newRow("first move aside") << 1;
    QTest::newRow("first move in") << 2;
    QTest::newRow("midway, moving aside") << 3;
    QTest::newRow("midway, moving in") << 4;
    QTest::newRow("last old file in") << 6;
    QTest::newRow("new file, the last step") << 7;
}

void TestReleaseSwap::failedStepPutsTheOldFilesBack()
{
    QFETCH(int, failingMove);

    int moves = 0;
    const ReleaseSwap::Move plain = ReleaseSwap::plainMove();
    ReleaseSwap swap(staged(), target(), keep(), [&](const QString &from, const QString &to) {
        // Only the chosen call fails, and its file stays where it was. The count runs on, so later
        // moves, those that undo the swap included, succeed.
        return ++moves != failingMove && plain(from, to);
    });
    QVERIFY(!swap.run());
    QVERIFY(swap.rolledBack());
    QVERIFY(!swap.error().isEmpty());
    QCOMPARE(targetFiles(), Installed);
    // No folder of the release is left behind, nor the old files' copies.
    QCOMPARE(foldersBelow(target()), (QStringList{".staging-update", "docs"}));
    QVERIFY(!QFileInfo::exists(keep()));
}

// When nothing can be moved any more, the old files must not be deleted.
void TestReleaseSwap::oldFilesStayAsideWhenTheyCannotGoBack()
{
    int moves = 0;
    const ReleaseSwap::Move plain = ReleaseSwap::plainMove();
    ReleaseSwap swap(staged(), target(), keep(), [&](const QString &from, const QString &to) {
        // Moves 1 to 3 succeed: VelStore aside, its successor in, VelUpdate.exe aside. The fourth
        // and all later ones fail, so VelUpdate.exe can't go back and must still be in the kept
        // folder.
        return ++moves < 4 && plain(from, to);
    });
    QVERIFY(!swap.run());
    QVERIFY(!swap.rolledBack());
    QCOMPARE(readTree(keep()).value("VelUpdate.exe"), QByteArray("old updater"));
}

QTEST_GUILESS_MAIN(TestReleaseSwap)
#include "tst_releaseswap.moc"
