// The main view over registries it cannot read or cannot show whole.
#include "messageboxanswerer.h"
#include "simulatedheadset.h"

#include "app/velmessagebox.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "model/storexml.h"
#include "view/mainview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Even, so that the records split into 500 for page 0 and 500 favourites.
constexpr int LargeRegistry = 1000;

// An empty place has no tile, so a null counts as 0.
int tileCount(const VelPanel *panel)
{
    int tiles = 0;
    for (int row = 0; row < panel->rowCount(); ++row) {
        for (int column = 0; column < panel->columnCount(); ++column)
            tiles += panel->tileAt(row, column) ? 1 : 0;
    }
    return tiles;
}

// A file that cannot be opened looks like an empty one; the checks on the number of records would
// then fail.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Each test prepares the current directory first and then builds its own view on the stack, so the
// view starts from what is there.
class TestMainViewRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir::setCurrent(m_dir->path()));
        SimulatedHeadset::reset();
    }

    void cleanup()
    {
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    // A registry that exists but cannot be read is reported at start-up and
    // left alone; a folder in its place stands for every such file, for
    // root as well.
    void unreadableRegistryIsReportedAndKept()
    {
        const QString inside = QStringLiteral("store.xml/inside");
        QVERIFY(QDir().mkpath(inside));
        // Set up before the view, whose start-up message may otherwise wait for an answer.
        MessageBoxAnswerer answer(VelMessageBox::Ok);
        // The debug line becomes a condition: the test fails if it does not come.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Cannot read "));
        MainView view(nullptr);
        view.show();
        QVERIFY(answer.wait());
        QVERIFY2(answer.text().contains(QDir::toNativeSeparators(m_dir->filePath("store.xml"))),
                 qPrintable(answer.text()));
        QVERIFY2(answer.text().contains(QStringLiteral("directory")), qPrintable(answer.text()));
        QCOMPARE(tileCount(view.gridPage(0)), 0);

        // Saving must not put a file in the folder's place. The last check also rules out a
        // temporary file left beside it.
        view.saveStoreXml();
        QVERIFY(QFileInfo(inside).isDir());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Beyond a page's fifteen tiles and the strip's three, records get no
    // tile, and the next save writes them back.
    void largeRegistryBuildsWhatIsShown()
    {
        QList<StoreXml::Record> records;
        for (int i = 0; i < LargeRegistry; ++i) {
            StoreXml::Record r;
            r.id = QStringLiteral("A%1").arg(i);
            r.name = QStringLiteral("App %1").arg(i);
            r.dirPath = m_dir->filePath(r.id);
            r.exeName = QStringLiteral("run.exe");
            r.iconPath = QStringLiteral(":/res/01.png");
            // Even numbers go to page 0 and odd ones to the favourites: A0 to the grid, A1 to the
            // strip.
            r.panelIndex = i % 2 == 0 ? 0 : -1;
            r.special = i % 2 == 1;
            records.append(r);
        }
        QFile file(QLatin1String(StoreXml::FileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(StoreXml::composeFile(records)) > 0);
        file.close();
        // The comparison uses what the parser makes of the file, not the records composed above.
        const QList<StoreXml::Record> written = StoreXml::parse(readFile(file.fileName())).records;

        MainView view(nullptr);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(tileCount(view.gridPage(0)), StoreXml::HomePageTiles);
        QCOMPARE(view.gridPage(0)->rowCount(), 3);
        // Apps are created only for what is shown: 15 + 3 = 18 objects for 1000 records.
        QCOMPARE(view.findChildren<VelLocalApp *>().size(),
                 StoreXml::HomePageTiles + StoreXml::FavouriteTiles);

        view.saveStoreXml();
        const QList<StoreXml::Record> saved = StoreXml::parse(readFile(file.fileName())).records;
        // The sets below would hide duplicates, so the number is compared on its own; the order is
        // not checked.
        QCOMPARE(saved.size(), LargeRegistry);
        QSet<QString> before;
        QSet<QString> after;
        for (const StoreXml::Record &r : written)
            before.insert(r.id);
        for (const StoreXml::Record &r : saved)
            after.insert(r.id);
        QCOMPARE(after, before);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestMainViewRegistry)
#include "tst_mainviewregistry.moc"
