#include "model/storexml.h"
#include "model/storexmlpreload.h"
#include "model/vellocalapp.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

using Record = StoreXml::Record;

namespace {
// The caller owns the records a load makes.
struct OwningStoreXml : StoreXml
{
    // This body runs before the StoreXml base is destroyed, so apps() can still be called here.
    ~OwningStoreXml() { qDeleteAll(apps()); }
};
} // namespace

class TestStoreXmlPreload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loadTakesRecordsAndFirstFrameIcons();
    void iconsWaitForTheApplication();
    void firstFrameNamesNeedNoApplication();
    void changedFileIsParsedAgain();
    void otherFileLeavesThePreload();
    void unreadableFileReadsAsWithoutPreload();
    void fileMadeAfterThePreloadIsRead();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    Record record(const QString &id, int page, bool special = false) const;
    bool writeRegistry(const QString &file, const QList<Record> &records) const;
    static QStringList ids(const StoreXml &xml);

    // Null until init() runs, and path() dereferences it without a check.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStoreXmlPreload::init()
{
    // Runs before each test function; assigning the new folder deletes the previous one with its
    // files, so no registry or icon leaks from one test into the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Each record has its own red icon file next to the registry.
Record TestStoreXmlPreload::record(const QString &id, int page, bool special) const
{
    Record r;
    r.id = id;
    r.name = QStringLiteral("App ") + id;
    r.dirPath = path(id);
    r.exeName = QStringLiteral("app.exe");
    r.iconPath = path(id + QStringLiteral(".png"));
    r.panelIndex = page;
    r.special = special;
    QImage icon(VelApp::IconSide, VelApp::IconSide, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    icon.save(r.iconPath);
    return r;
}

bool TestStoreXmlPreload::writeRegistry(const QString &file, const QList<Record> &records) const
{
    QFile f(path(file));
    const QByteArray bytes = StoreXml::composeFile(records);
    // The write is tried only if the file opened, and a short write counts as failure. The file
    // closes when f goes out of scope, so the bytes are out before a caller builds a preload on
    // them.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList TestStoreXmlPreload::ids(const StoreXml &xml)
{
    QStringList result;
    for (const VelLocalApp *app : xml.apps())
        result << app->id();
    return result;
}

// The icons of page 0 and the favourites come from the preload: their files
// are gone when the registry is loaded. A page 1 icon loads on demand.
void TestStoreXmlPreload::loadTakesRecordsAndFirstFrameIcons()
{
    const QList<Record> records = {record(QStringLiteral("A"), 0), record(QStringLiteral("B"), 1),
                                   record(QStringLiteral("C"), -1, true)};
    QVERIFY(writeRegistry(QStringLiteral("store.xml"), records));
    StoreXmlPreload preload(path(QStringLiteral("store.xml")));
    // The order matters: applicationReady() lets the worker read pictures, and wait() must return
    // before the icon files are removed, or the worker could find them already gone.
    preload.applicationReady();
    preload.wait();
    for (const Record &r : records)
        QVERIFY(QFile::remove(r.iconPath));

    OwningStoreXml xml;
    QVERIFY(xml.load(path(QStringLiteral("store.xml"))));
    QCOMPARE(ids(xml), QStringList({"A", "B", "C"}));
    const QList<VelLocalApp *> apps = xml.apps();
    // A red pixel can only come from the preload here, since the files no longer exist. B's pixmap
    // is null below because its file is first looked for when rawIcon() is called.
    for (VelLocalApp *app : {apps[0], apps[2]}) {
        QVERIFY(app->rawIcon());
        QCOMPARE(app->rawIcon()->toImage().pixelColor(0, 0), QColor(Qt::red));
    }
    QVERIFY(apps[1]->rawIcon()->isNull());
    QCOMPARE(xml.appsOnPanel(1), QList<VelLocalApp *>({apps[1]}));
    QCOMPARE(xml.specialApps(), QList<VelLocalApp *>({apps[2]}));
}

// Without the application's word the worker reads no pictures, and waiting
// for it still ends.
void TestStoreXmlPreload::iconsWaitForTheApplication()
{
    const Record a = record(QStringLiteral("A"), 0);
    QVERIFY(writeRegistry(QStringLiteral("store.xml"), {a}));
    StoreXmlPreload preload(path(QStringLiteral("store.xml")));
    // applicationReady() is left out on purpose; wait() must still return, and the later null icon
    // shows that no picture was read ahead.
    preload.wait();
    QVERIFY(QFile::remove(a.iconPath));

    OwningStoreXml xml;
    QVERIFY(xml.load(path(QStringLiteral("store.xml"))));
    QCOMPARE(ids(xml), QStringList({"A"}));
    QVERIFY(xml.apps().constFirst()->rawIcon()->isNull());
}

// The names of what the first frame shows (page 0 and the favourites) come
// as soon as the file is parsed; an unreadable file has none.
void TestStoreXmlPreload::firstFrameNamesNeedNoApplication()
{
    QVERIFY(writeRegistry(QStringLiteral("store.xml"),
                          {record(QStringLiteral("A"), 0), record(QStringLiteral("B"), 1),
                           record(QStringLiteral("C"), -1, true)}));
    {
        StoreXmlPreload preload(path(QStringLiteral("store.xml")));
        QCOMPARE(preload.firstFrameNames().get(), QStringList({"App A", "App C"}));
    }
    QFile bad(path(QStringLiteral("bad.xml")));
    QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("not a registry") > 0);
    bad.close();
    StoreXmlPreload unreadable(path(QStringLiteral("bad.xml")));
    QVERIFY(unreadable.firstFrameNames().get().isEmpty());
}

void TestStoreXmlPreload::changedFileIsParsedAgain()
{
    QVERIFY(writeRegistry(QStringLiteral("store.xml"), {record(QStringLiteral("OLD"), 0)}));
    StoreXmlPreload preload(path(QStringLiteral("store.xml")));
    preload.wait();
    // OLD and NEW have the same length, so the test does not lean on records of different length
    // to reveal the change.
    QVERIFY(writeRegistry(QStringLiteral("store.xml"), {record(QStringLiteral("NEW"), 0)}));

    OwningStoreXml xml;
    QVERIFY(xml.load(path(QStringLiteral("store.xml"))));
    QCOMPARE(ids(xml), QStringList({"NEW"}));
}

// Loading another file neither uses nor spends the preload.
void TestStoreXmlPreload::otherFileLeavesThePreload()
{
    const Record a = record(QStringLiteral("A"), 0);
    QVERIFY(writeRegistry(QStringLiteral("store.xml"), {a}));
    QVERIFY(writeRegistry(QStringLiteral("other.xml"), {record(QStringLiteral("B"), 0)}));
    StoreXmlPreload preload(path(QStringLiteral("store.xml")));
    preload.applicationReady();
    preload.wait();
    // With A's icon file gone, the non-null icon at the end proves that the preload outlived the
    // load of other.xml.
    QVERIFY(QFile::remove(a.iconPath));

    OwningStoreXml other;
    QVERIFY(other.load(path(QStringLiteral("other.xml"))));
    QCOMPARE(ids(other), QStringList({"B"}));
    OwningStoreXml xml;
    QVERIFY(xml.load(path(QStringLiteral("store.xml"))));
    QCOMPARE(ids(xml), QStringList({"A"}));
    QVERIFY(!xml.apps().constFirst()->rawIcon()->isNull());
}

// A file that does not parse is reported and kept aside as ever.
void TestStoreXmlPreload::unreadableFileReadsAsWithoutPreload()
{
    QFile f(path(QStringLiteral("store.xml")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The line is properly encoded, but its XML opens two elements and closes neither, so decoding
    // works and parsing fails.
    f.write(StoreXml::encodeLine(QStringLiteral("<apps><app>")) + '\n');
    f.close();
    StoreXmlPreload preload(path(QStringLiteral("store.xml")));

    OwningStoreXml xml;
    // load() returns true even though nothing could be parsed; callers learn of the failure from
    // lastLoadFailed(). There is no wait() before it, so the worker may still be busy when the
    // load starts.
    QVERIFY(xml.load(path(QStringLiteral("store.xml"))));
    QVERIFY(xml.lastLoadFailed());
    QVERIFY(xml.apps().isEmpty());
    QVERIFY(QFile::exists(xml.badCopyPath()));
}

void TestStoreXmlPreload::fileMadeAfterThePreloadIsRead()
{
    StoreXmlPreload preload(path(QStringLiteral("store.xml")));
    preload.wait();
    OwningStoreXml none;
    // A missing file makes load() return false, unlike a file that exists but does not parse. The
    // preload found no file either, and that finding must not hide the one written next.
    QVERIFY(!none.load(path(QStringLiteral("store.xml"))));

    QVERIFY(writeRegistry(QStringLiteral("store.xml"), {record(QStringLiteral("A"), 0)}));
    OwningStoreXml xml;
    QVERIFY(xml.load(path(QStringLiteral("store.xml"))));
    QCOMPARE(ids(xml), QStringList({"A"}));
}

// QPixmap needs a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TestStoreXmlPreload)
#include "tst_storexmlpreload.moc"
