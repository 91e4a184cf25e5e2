/*
 * Builds zip archives with ZipWriter, unpacks them with ZipUnpacker and checks both the returned
 * Result and what ended up on disk. init() gives each test and each data row a fresh temporary
 * folder, with the target "app" beside a folder "outside", so a write that leaves the target shows
 * up. Simple cases go through the unpack() helper; tests that pass a cancel callback, Options or a
 * Report call ZipUnpacker directly, some of them after patching the archive with declareSizes() or
 * damageFirstEntry(). Noise comes from generators with fixed seeds, so every run sees the same
 * bytes.
 */
#include "install/zipunpacker.h"
#include "zipwriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using Result = ZipUnpacker::Result;
Q_DECLARE_METATYPE(ZipWriter)

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    // The placeholder text keeps a file that cannot be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every path below folder, relative, sorted; links are listed, not entered.
QStringList listTree(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    names.sort();
    return names;
}

// Writes declared as the uncompressed size of every entry in the central
// directory (and in local headers that carry one): a lying archive.
bool declareSizes(const QString &path, quint32 declared)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // Searches the raw bytes for each record signature and overwrites the four bytes at offset,
    // lowest byte first as zip stores numbers: 10 becomes 0a 00 00 00. Only the uncompressed size
    // changes; the compressed size and the checksum stay true.
    const auto patch = [&bytes, declared](const QByteArray &signature, int offset) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0;
             at = bytes.indexOf(signature, at + 4)) {
            if (at + offset + 4 > bytes.size())
                break;
            for (int i = 0; i < 4; ++i)
                bytes[at + offset + i] = char((declared >> (8 * i)) & 0xff);
        }
    };
    // The uncompressed size lies 24 bytes into a central directory record but 22 bytes into a
    // local header.
    patch(QByteArray("PK\x01\x02", 4), 24);
    patch(QByteArray("PK\x03\x04", 4), 22);
    // The length of the archive has not changed, so writing from the start covers all of the old
    // bytes and the offsets stored in the directory still hold.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Flips a byte in the middle of the first entry's compressed data.
bool damageFirstEntry(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype header = bytes.indexOf(QByteArray("PK\x03\x04", 4));
    // The quint8 casts matter: where char is signed, a byte of 0x80 or more would otherwise turn
    // negative and spoil the length.
    const int nameLength = quint8(bytes.at(header + 26)) | quint8(bytes.at(header + 27)) << 8;
    const int extraLength = quint8(bytes.at(header + 28)) | quint8(bytes.at(header + 29)) << 8;
    // A local header has 30 fixed bytes, then the name and the extra field. For "data.bin" without
    // an extra field the data starts at header + 38.
    const qsizetype data = header + 30 + nameLength + extraLength;
    // The next "PK" normally starts the record after the data. Should the data hold those two
    // letters by chance, the middle taken below still lies inside the data.
    const qsizetype next = bytes.indexOf(QByteArray("PK", 2), data + 1);
    const qsizetype at = data + (next - data) / 2;
    // XOR with 0xff flips all eight bits, so the byte is sure to change.
    bytes[at] = char(bytes.at(at) ^ 0xff);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Turns Qt's flags into the octal form the tests are written in, for example 0644. It reads the
// Owner flags rather than the User ones, so the answer does not depend on who runs the test.
// Set-uid, set-gid and sticky bits are not part of the result.
int modeOf(const QString &path)
{
    const QFileDevice::Permissions p = QFile::permissions(path);
    int mode = 0;
    mode |= p.testFlag(QFileDevice::ReadOwner) ? 0400 : 0;
    mode |= p.testFlag(QFileDevice::WriteOwner) ? 0200 : 0;
    mode |= p.testFlag(QFileDevice::ExeOwner) ? 0100 : 0;
    mode |= p.testFlag(QFileDevice::ReadGroup) ? 0040 : 0;
    mode |= p.testFlag(QFileDevice::WriteGroup) ? 0020 : 0;
    mode |= p.testFlag(QFileDevice::ExeGroup) ? 0010 : 0;
    mode |= p.testFlag(QFileDevice::ReadOther) ? 0004 : 0;
    mode |= p.testFlag(QFileDevice::WriteOther) ? 0002 : 0;
    mode |= p.testFlag(QFileDevice::ExeOther) ? 0001 : 0;
    return mode;
}
} // namespace

class TestZipUnpacker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void unpacksFoldersAndFiles();
    void archiveWithoutFolderEntries();
    void slashNameIsFolderAndEmptyFileStaysFile();
    void hostileArchiveWritesNothing_data();
    void hostileArchiveWritesNothing();
    void symbolicLinksAreNotCreated();
    void existingLinkInTargetIsNotFollowed_data();
    void existingLinkInTargetIsNotFollowed();
    void laterOfTwoSameNamesWins_data();
    void laterOfTwoSameNamesWins();
    void permissionsAreCapped_data();
    void permissionsAreCapped();
    void replacesExistingFiles();
    void notAnArchive();
    void damagedData();
    void cancelStops();
    void cancelDropsTheUnfinishedFile_data();
    void cancelDropsTheUnfinishedFile();
    void damagedEntryStopsTheUnpack_data();
    void damagedEntryStopsTheUnpack();
    void badNamesAreNamed_data();
    void badNamesAreNamed();
    void boundsRefuseBeforeWriting_data();
    void boundsRefuseBeforeWriting();
    void lyingSizesStopAtTheBound_data();
    void lyingSizesStopAtTheBound();

private:
    QString archivePath() const { return m_temp->filePath("test.zip"); }
    QString target() const { return m_temp->filePath("app"); }
    // A sibling of target(), so "../outside" in an entry name would reach it from there.
    QString outside() const { return m_temp->filePath("outside"); }
    Result unpack(const ZipWriter &zip)
    {
        // No test that uses this helper expects Unreadable, so an archive that could not be
        // written fails the test instead of passing unnoticed.
        if (!zip.write(archivePath()))
            return Result::Unreadable;
        return ZipUnpacker::unpack(archivePath(), target());
    }

    std::unique_ptr<QTemporaryDir> m_temp;
};

void TestZipUnpacker::init()
{
    // Assigning a new folder deletes the one of the test before, which is why there is no
    // cleanup().
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    QVERIFY(QDir().mkpath(target()));
    QVERIFY(QDir().mkpath(outside()));
}

void TestZipUnpacker::unpacksFoldersAndFiles()
{
    ZipWriter zip;
    zip.folder("data/").file("data/level.txt", "level one").file("app.exe", "#!/bin/sh\n", 0755);
    QCOMPARE(unpack(zip), Result::Done);
    QCOMPARE(listTree(target()), (QStringList{"app.exe", "data", "data/level.txt"}));
    QCOMPARE(readAll(target() + "/data/level.txt"), QByteArray("level one"));
    QCOMPARE(modeOf(target() + "/app.exe"), 0755);
}

void TestZipUnpacker::archiveWithoutFolderEntries()
{
    ZipWriter zip;
    // The first entry needs a, a/b and a/b/c made on the way; the second then has to accept the
    // folder a that is already there.
    zip.file("a/b/c/deep.txt", "deep").file("a/top.txt", "top").file("setup.exe", "x", 0755);
    QCOMPARE(unpack(zip), Result::Done);
    QCOMPARE(readAll(target() + "/a/b/c/deep.txt"), QByteArray("deep"));
    QCOMPARE(readAll(target() + "/a/top.txt"), QByteArray("top"));
    QVERIFY(QFileInfo(target() + "/setup.exe").isFile());
}

void TestZipUnpacker::slashNameIsFolderAndEmptyFileStaysFile()
{
    ZipWriter zip;
    // Both entries are empty and added with file(). Only the trailing slash makes the first a
    // folder; a size of zero must not.
    zip.file("plugins/", QByteArray()).file("empty.cfg", QByteArray()).file("plugins/p.dll", "p");
    QCOMPARE(unpack(zip), Result::Done);
    QVERIFY(QFileInfo(target() + "/plugins").isDir());
    QVERIFY(QFileInfo(target() + "/empty.cfg").isFile());
    QCOMPARE(QFileInfo(target() + "/empty.cfg").size(), 0);
    QCOMPARE(readAll(target() + "/plugins/p.dll"), QByteArray("p"));
}

void TestZipUnpacker::hostileArchiveWritesNothing_data()
{
    QTest::addColumn<QString>("hostileName");
    QTest::newRow("climbing") << "../outside/evil.txt";
    // Goes down into data, up to the target and up once more, so a check of the first part of the
    // name alone would not catch it.
    QTest::newRow("climbing deep") << "data/../../outside/evil.txt";
    QTest::newRow("climbing backslash") << "..\\outside\\evil.txt";
    // QtTest builds the rows before init() has made the test's folder, so the real path is put in
    // when the row runs.
    QTest::newRow("absolute") << "<outside>/evil.txt";
    QTest::newRow("drive letter") << "C:/outside/evil.txt";
    QTest::newRow("drive letter backslash") << "C:\\evil.txt";
}

void TestZipUnpacker::hostileArchiveWritesNothing()
{
    QFETCH(QString, hostileName);
    hostileName.replace("<outside>", outside());
    ZipWriter zip;
    // Good entries before the hostile one must not be written either.
    zip.folder("data/").file("data/good.txt", "good").file(hostileName, "evil").file("z.txt", "z");
    QCOMPARE(unpack(zip), Result::Refused);
    QCOMPARE(listTree(target()), QStringList());
    QCOMPARE(listTree(outside()), QStringList());
    // Lists the whole temporary folder, to catch a file written beside the two folders as well.
    QCOMPARE(listTree(m_temp->path()), (QStringList{"app", "outside", "test.zip"}));
}

void TestZipUnpacker::symbolicLinksAreNotCreated()
{
    ZipWriter zip;
    // The second entry passes through the name of the link. If the link were made, evil.txt would
    // land in outside(). Leaving links out does not count as a fault: the result is still Done.
    zip.symLink("escape", outside())
        .file("escape/evil.txt", "evil")
        .symLink("passwd", "/etc/passwd");
    zip.file("real.txt", "real");
    QCOMPARE(unpack(zip), Result::Done);
    QVERIFY(!QFileInfo(target() + "/escape").isSymLink());
    QVERIFY(!QFileInfo(target() + "/passwd").exists());
    // exists() follows a link and is false for a dangling one, so the entry itself is checked as
    // well.
    QVERIFY(!QFileInfo(target() + "/passwd").isSymLink());
    QCOMPARE(readAll(target() + "/escape/evil.txt"), QByteArray("evil")); // a plain folder
    QCOMPARE(readAll(target() + "/real.txt"), QByteArray("real"));
    QCOMPARE(listTree(outside()), QStringList());
}

void TestZipUnpacker::existingLinkInTargetIsNotFollowed_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("in the target") << "";
    // A folder found, not made, may hold anything.
    QTest::newRow("in a folder already there") << "data/";
}

void TestZipUnpacker::existingLinkInTargetIsNotFollowed()
{
    QFETCH(QString, folder);
    if (!folder.isEmpty())
        QVERIFY(QDir(target()).mkpath(folder));
    QVERIFY(QFile::link(outside(), target() + "/" + folder + "out"));
    // The link points to a file that does not exist. Writing through it would create victim.txt in
    // outside(), which the listing below would show.
    QVERIFY(QFile::link(outside() + "/victim.txt", target() + "/" + folder + "victim.txt"));
    ZipWriter zip;
    zip.file(folder + "out/evil.txt", "evil")
        .file(folder + "victim.txt", "replaced")
        .file(folder + "fine.txt", "fine");
    // The entry below the linked folder is left out, which makes the result Incomplete, but the
    // entries after it are still written.
    QCOMPARE(unpack(zip), Result::Incomplete);
    QCOMPARE(listTree(outside()), QStringList());
    // The link itself is replaced by a real file; its target is untouched.
    QVERIFY(!QFileInfo(target() + "/" + folder + "victim.txt").isSymLink());
    QCOMPARE(readAll(target() + "/" + folder + "victim.txt"), QByteArray("replaced"));
    QCOMPARE(readAll(target() + "/" + folder + "fine.txt"), QByteArray("fine"));
}

void TestZipUnpacker::laterOfTwoSameNamesWins_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("in the target") << "twice.txt";
    QTest::newRow("in a folder the archive makes") << "new/twice.txt";
}

void TestZipUnpacker::laterOfTwoSameNamesWins()
{
    QFETCH(QString, name);
    ZipWriter zip;
    // The first content is the longer one, so a second write that did not cut the file would leave
    // a tail behind "second".
    zip.file(name, "first, the longer one").file(name, "second");
    QCOMPARE(unpack(zip), Result::Done);
    QCOMPARE(readAll(target() + "/" + name), QByteArray("second"));
}

void TestZipUnpacker::permissionsAreCapped_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    // Every row follows (mode & 0755) | 0600: group and others lose write, special bits go, and
    // the owner can always read and write. So 0666 gives 0644, and 0400 gives 0600.
    QTest::newRow("plain") << 0644 << 0644;
    QTest::newRow("executable") << 0755 << 0755;
    QTest::newRow("set-uid") << 04755 << 0755;
    QTest::newRow("set-gid and sticky") << 03777 << 0755;
    QTest::newRow("world writable") << 0666 << 0644;
    QTest::newRow("no bits") << 0000 << 0600;
    QTest::newRow("owner read only") << 0400 << 0600;
}

void TestZipUnpacker::permissionsAreCapped()
{
    QFETCH(int, mode);
    QFETCH(int, expected);
    ZipWriter zip;
    // The folder always gets the owner's full bits, so that the file can be made and found in it
    // whatever the row's mode is.
    zip.folder("dir/", mode | 0700).file("dir/file", "x", mode);
    QCOMPARE(unpack(zip), Result::Done);
    QCOMPARE(modeOf(target() + "/dir/file"), expected);
    // The owner's bits were forced above, so only group and others are compared. For 0666 the
    // folder is declared 0766 and has to end as 0044 in these bits, the same as 0644 & 0055.
    QCOMPARE(modeOf(target() + "/dir") & ~0700, expected & 0055);
}

void TestZipUnpacker::replacesExistingFiles()
{
    QFile old(target() + "/app.exe");
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than the new content, so a file overwritten without being cut would show.
    old.write("old version, longer than the new one");
    old.close();
    ZipWriter zip;
    zip.file("app.exe", "new", 0755);
    QCOMPARE(unpack(zip), Result::Done);
    QCOMPARE(readAll(target() + "/app.exe"), QByteArray("new"));
}

void TestZipUnpacker::notAnArchive()
{
    QFile file(archivePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A web server's error page saved under the archive's name. It gives the same result as a path
    // where there is no file.
    file.write("<html>404 Not Found</html>");
    file.close();
    QCOMPARE(ZipUnpacker::unpack(archivePath(), target()), Result::Unreadable);
    QCOMPARE(ZipUnpacker::unpack(m_temp->filePath("missing.zip"), target()), Result::Unreadable);
    QCOMPARE(listTree(target()), QStringList());
}

void TestZipUnpacker::damagedData()
{
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(7);
    // fillRange counts in 32-bit numbers, not bytes: 65536 / 4 = 16384 of them fill the array.
    generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    ZipWriter zip;
    zip.file("first.txt", "first").file("noise.bin", noise).file("last.txt", "last");
    QVERIFY(zip.write(archivePath()));
    QFile file(archivePath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(noise.mid(1000, 64));
    QVERIFY(at > 0); // noise does not compress, so it lies there as it is
    // The length stays the same and only the content differs, so the archive's directory can still
    // be read.
    bytes[at] = static_cast<char>(bytes.at(at) ^ 0x5a);
    QVERIFY(file.seek(0));
    file.write(bytes);
    file.close();

    ZipUnpacker::Options verify;
    // Checking all data first finds the fault before anything is written. This run has to come
    // before the plain one, because it expects an empty target.
    verify.verifyBeforeWriting = true;
    QCOMPARE(ZipUnpacker::unpack(archivePath(), target(), {}, verify), Result::Damaged);
    QCOMPARE(listTree(target()), QStringList());

    // By default a damaged entry is dropped and the rest goes on, so the result is Incomplete and
    // first.txt stays.
    QCOMPARE(ZipUnpacker::unpack(archivePath(), target()), Result::Incomplete);
    QVERIFY(!QFileInfo::exists(target() + "/noise.bin"));
    QCOMPARE(readAll(target() + "/first.txt"), QByteArray("first"));
}

void TestZipUnpacker::cancelStops()
{
    ZipWriter zip;
    for (int i = 0; i < 20; ++i)
        zip.file(QString("f%1.txt").arg(i), "data");
    QVERIFY(zip.write(archivePath()));
    QCOMPARE(ZipUnpacker::unpack(archivePath(), target(), [] { return true; }), Result::Cancelled);
    QCOMPARE(listTree(target()), QStringList());

    int asked = 0;
    // Answers false 25 times and true from the 26th call on. The test wants the stop somewhere
    // among the 20 files, not after an exact number, so a change in how often unpack() asks may
    // need another number here.
    const auto laterCancel = [&asked] { return ++asked > 25; };
    QCOMPARE(ZipUnpacker::unpack(archivePath(), target(), laterCancel), Result::Cancelled);
    const int written = listTree(target()).size();
    QVERIFY2(written > 0 && written < 20, qPrintable(QString::number(written)));
}

void TestZipUnpacker::cancelDropsTheUnfinishedFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("in the target") << "big.bin";
    QTest::newRow("in a folder the archive makes") << "new/big.bin";
}

void TestZipUnpacker::cancelDropsTheUnfinishedFile()
{
    QFETCH(QString, name);
    // Stored noise comes in many blocks; the check is asked between them.
    QByteArray noise(2 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    ZipWriter zip;
    zip.file(name, noise);
    QVERIFY(zip.write(archivePath()));
    int asked = 0;
    // True from the ninth call on, which has to come while the 2 MiB entry is being written. A
    // smaller file or larger blocks could end the entry before that.
    const auto midFile = [&asked] { return ++asked > 8; };
    QCOMPARE(ZipUnpacker::unpack(archivePath(), target(), midFile), Result::Cancelled);
    QVERIFY(!QFileInfo::exists(target() + "/" + name));
    // Looks for "big" anywhere in the tree, so a partial file under a longer name is found too.
    // The folder "new" may stay.
    QCOMPARE(listTree(target()).filter("big"), QStringList());
}

void TestZipUnpacker::damagedEntryStopsTheUnpack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("folder");
    // Text is deflated: the damage breaks the stream. Noise is stored as it
    // is: the damage shows only in the checksum.
    QByteArray text;
    // 2000 nearly equal lines compress well, so the flipped byte falls into deflate data.
    for (int i = 0; i < 2000; ++i)
        text += "line " + QByteArray::number(i) + " of the app's data\n";
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QTest::newRow("bad deflate data") << text << "";
    QTest::newRow("checksum mismatch") << noise << "";
    QTest::newRow("bad deflate data, in a folder the archive makes") << text << "new/";
    QTest::newRow("checksum mismatch, in a folder the archive makes") << noise << "new/";
}

void TestZipUnpacker::damagedEntryStopsTheUnpack()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, folder);
    ZipWriter zip;
    zip.file(folder + "data.bin", content).file("last.txt", "last");
    QVERIFY(zip.write(archivePath()));
    QVERIFY(damageFirstEntry(archivePath()));
    ZipUnpacker::Options options;
    // With this option the fault ends the run as Damaged, where damagedData() gets Incomplete
    // without it, and last.txt is not reached.
    options.stopAtFirstFault = true;
    ZipUnpacker::Report report;
    QCOMPARE(ZipUnpacker::unpack(archivePath(), target(), {}, options, &report), Result::Damaged);
    // The report has the full name with its folder, as written in the archive.
    QCOMPARE(report.entry, folder + "data.bin");
    QVERIFY(!QFileInfo::exists(target() + "/" + folder + "data.bin"));
    QVERIFY(!QFileInfo::exists(target() + "/last.txt"));
}

void TestZipUnpacker::badNamesAreNamed_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Result>("expected");
    QTest::addColumn<QString>("entry");
    // 300 characters are more than the 255 that common file systems allow for one name. ok.txt
    // comes before it in the first row to show that good entries are not written either.
    const QString longName(300, QLatin1Char('n'));
    QTest::newRow("name over the limit")
        << QStringList{"ok.txt", longName} << Result::NameTooLong << longName;
    QTest::newRow("folder over the limit")
        << QStringList{longName + "/f.txt"} << Result::NameTooLong << longName + "/f.txt";
    // A file and a folder cannot share a name, whichever comes first. Both orders report "data",
    // without the slash.
    QTest::newRow("folder then file")
        << QStringList{"data/", "data"} << Result::NameClash << "data";
    QTest::newRow("file then folder")
        << QStringList{"data", "data/"} << Result::NameClash << "data";
    // Here a/b would have to be a file and a folder at once; the entry below it is the one
    // reported.
    QTest::newRow("file then file below it")
        << QStringList{"a/b", "a/b/c"} << Result::NameClash << "a/b/c";
    QTest::newRow("the same file twice") << QStringList{"a/b", "a/b"} << Result::Done << "";
}

void TestZipUnpacker::badNamesAreNamed()
{
    QFETCH(QStringList, names);
    QFETCH(Result, expected);
    QFETCH(QString, entry);
    ZipWriter zip;
    for (const QString &name : names) {
        if (name.endsWith('/'))
            zip.folder(name);
        else
            zip.file(name, "x");
    }
    QVERIFY(zip.write(archivePath()));
    ZipUnpacker::Report report;
    QCOMPARE(ZipUnpacker::unpack(archivePath(), target(), {}, {}, &report), expected);
    QCOMPARE(report.entry, entry);
    // A bad name is found before the first write, so even the good entries ahead of it leave no
    // trace.
    if (expected != Result::Done)
        QCOMPARE(listTree(target()), QStringList());
}

void TestZipUnpacker::boundsRefuseBeforeWriting_data()
{
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<qint64>("maxEntries");
    QTest::addColumn<qint64>("freeBytes");
    // A value of -1 sets no bound.
    QTest::addColumn<Result>("expected");
    // Three files of 1000 bytes: 3000 bytes, 3 entries.
    QTest::newRow("within every bound")
        << qint64(3000) << qint64(3) << qint64(3100) << Result::Done;
    QTest::newRow("over the size limit")
        << qint64(2999) << qint64(-1) << qint64(-1) << Result::TooLarge;
    QTest::newRow("over the entry limit")
        << qint64(-1) << qint64(2) << qint64(-1) << Result::TooManyEntries;
    QTest::newRow("over the free space less what stays free")
        << qint64(-1) << qint64(-1) << qint64(3099) << Result::NoSpace;
    // 3000 bytes are well within the limit of 5000, but only 3050 - 100 = 2950 may be used, so the
    // free space decides.
    QTest::newRow("free space is the tighter bound")
        << qint64(5000) << qint64(-1) << qint64(3050) << Result::NoSpace;
}

void TestZipUnpacker::boundsRefuseBeforeWriting()
{
    QFETCH(qint64, maxBytes);
    QFETCH(qint64, maxEntries);
    QFETCH(qint64, freeBytes);
    QFETCH(Result, expected);
    ZipWriter zip;
    for (int i = 0; i < 3; ++i)
        zip.file(QString("f%1").arg(i), QByteArray(1000, 'a' + i));
    QVERIFY(zip.write(archivePath()));
    ZipUnpacker::Options options;
    options.limits.maxBytes = maxBytes;
    options.limits.maxEntries = maxEntries;
    options.limits.keepFreeBytes = 100;
    // Free space comes from a callback, so the test can feed in a number instead of depending on
    // the real disk. Without a row value the callback stays unset.
    if (freeBytes >= 0)
        options.limits.freeBytes = [freeBytes] { return freeBytes; };
    ZipUnpacker::Report report;
    QCOMPARE(ZipUnpacker::unpack(archivePath(), target(), {}, options, &report), expected);
    if (expected != Result::TooManyEntries) // stops counting at the limit
        QCOMPARE(report.declaredBytes, qint64(3000));
    QCOMPARE(listTree(target()).size(), expected == Result::Done ? 3 : 0);
}

void TestZipUnpacker::lyingSizesStopAtTheBound_data()
{
    QTest::addColumn<QByteArray>("content");
    // 3 MiB of one letter deflate to a tiny archive, while the noise below takes up its full size
    // there. The bound has to hold for both.
    QTest::newRow("deflated") << QByteArray(3 * 1024 * 1024, 'z');
    QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QTest::newRow("stored") << noise;
}

void TestZipUnpacker::lyingSizesStopAtTheBound()
{
    QFETCH(QByteArray, content);
    ZipWriter zip;
    zip.file("big.bin", content);
    QVERIFY(zip.write(archivePath()));
    // The declared 10 bytes pass the check made before writing, so only counting the real output
    // can enforce the 1 MiB bound.
    QVERIFY(declareSizes(archivePath(), 10));
    ZipUnpacker::Options options;
    options.stopAtFirstFault = true;
    options.limits.maxBytes = 1024 * 1024;
    ZipUnpacker::Report report;
    const Result result = ZipUnpacker::unpack(archivePath(), target(), {}, options, &report);
    QCOMPARE(report.declaredBytes, qint64(10));
    // Stopped at the bound, or earlier by the checks of the data.
    QVERIFY2(result == Result::TooLarge || result == Result::Damaged,
             ZipUnpacker::describe(result));
    QVERIFY2(report.writtenBytes < qint64(content.size()),
             qPrintable(QString::number(report.writtenBytes)));
    // The part written before the stop has to be removed again.
    QCOMPARE(listTree(target()), QStringList());
}

QTEST_GUILESS_MAIN(TestZipUnpacker)
#include "tst_zipunpacker.moc"
