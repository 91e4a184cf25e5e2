#include "model/storexmlwriter.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

// Writes of the registry on the writer's worker: in the order asked, the
// newest state of a file instead of those that waited, and all of it done
// when the writer goes.
class TestStoreXmlWriter : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_written.clear();
    }

    // While the first write runs, three more for the same file and one for
    // another come in: the other file's write keeps its place between them.
    void newestStateWinsInOrder_data()
    {
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("same file")
            << QStringList{"a:1", "a:2", "a:3", "a:4"} << QStringList{"a:1", "a:4"};
        QTest::newRow("another file between") << QStringList{"a:1", "a:2", "b:1", "a:3", "a:4"}
                                              << QStringList{"a:1", "a:2", "b:1", "a:4"};
    }

    void newestStateWinsInOrder()
    {
        QFETCH(QStringList, asked);
        QFETCH(QStringList, written);
        QSemaphore started;
        QSemaphore goOn;
        bool first = true;
        StoreXmlWriter writer([&](const QString &path, const QByteArray &bytes) {
            if (std::exchange(first, false)) {
                started.release();
                goOn.acquire();
            }
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_written << QFileInfo(path).fileName() + QLatin1Char(':') + QString::fromLatin1(bytes);
            return true;
        });
        for (const QString &entry : asked) {
            const QStringList parts = entry.split(QLatin1Char(':'));
            writer.write(m_dir->filePath(parts.at(0)), parts.at(1).toLatin1());
            if (entry == asked.first())
                started.acquire(); // the first write is under way
        }
        goOn.release();
        QVERIFY(writer.waitUntilWritten());
        const std::lock_guard<std::mutex> lock(m_mutex);
        QCOMPARE(m_written, written);
    }

    // The real write: the file replaced whole, its permissions kept, nothing
    // else left in the folder; still waiting writes are done by the end.
    void writesDurablyAndWholeBeforeItEnds()
    {
        const QString path = m_dir->filePath(QStringLiteral("store.xml"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        const QFile::Permissions permissions = QFile::permissions(path);
        {
            StoreXmlWriter writer;
            writer.write(path, QByteArray(100000, 'x'));
            writer.write(path, "newest");
        }
        QCOMPARE(readAll(path), QByteArray("newest"));
        QCOMPARE(QFile::permissions(path), permissions);
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("store.xml")});
    }

    void failedWriteIsReported()
    {
        StoreXmlWriter writer;
        writer.write(m_dir->filePath(QStringLiteral("missing/store.xml")), "x");
        QVERIFY(!writer.waitUntilWritten());
        writer.write(m_dir->filePath(QStringLiteral("store.xml")), "x");
        QVERIFY(writer.waitUntilWritten());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::mutex m_mutex;
    QStringList m_written;
};

QTEST_GUILESS_MAIN(TestStoreXmlWriter)
#include "tst_storexmlwriter.moc"
