/*
 * Checks the DownloadRules functions against tables: the file name taken from response headers,
 * the numbering of taken names, the progress percentage, the file extension and the statuses that
 * count as errors. Qt Test calls each function once per row that its _data() partner adds, and
 * QFETCH reads the columns by name. Neither network nor disk is needed, since numberedName() asks
 * a lambda which names are taken.
 */
#include "install/downloadrules.h"

#include <QSet>
#include <QtTest>

#include <limits>

using Headers = QList<DownloadRules::RawHeader>;
// Qt Test stores column values as meta types, so addColumn<Headers>() needs this declaration.
Q_DECLARE_METATYPE(Headers)

class TestDownloadRules : public QObject
{
    Q_OBJECT

private slots:
    void disposition_data();
    void disposition();
    void headers_data();
    void headers();
    void numbered_data();
    void numbered();
    void percentage_data();
    void percentage();
    void extension_data();
    void extension();
    void errorStatus();
};

void TestDownloadRules::disposition_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("name"); // null: names no file
    QTest::newRow("attachment") << "attachment; filename=\"app.zip\""
                                << "app.zip";
    // The same key that works after "attachment; " is not found at index 0, so the result is null
    // and not app.zip.
    QTest::newRow("at position 0") << "filename=\"app.zip\"" << QString();
    QTest::newRow("no filename") << "attachment" << QString();
    QTest::newRow("no closing quote") << "attachment; filename=\"app.zip"
                                      << "app.zip";
    // The character after the equals sign is dropped as if it were the opening quote, so app.zip
    // becomes pp.zip.
    QTest::newRow("without quotes loses a letter") << "x; filename=app.zip"
                                                   << "pp.zip";
    QTest::newRow("empty name") << "x; filename=\"\""
                                << "";
    // The key is there but nothing follows it: the name is empty, not null.
    QTest::newRow("ends after key") << "x; filename="
                                    << "";
    QTest::newRow("case matters") << "x; FileName=\"app.zip\"" << QString();
    QTest::newRow("first key counts") << "x; filename=\"a.zip\"; filename=\"b.zip\""
                                      << "a.zip";
    QTest::newRow("climbing kept as text") << "x; filename=\"../../a.zip\""
                                           << "../../a.zip";
}

void TestDownloadRules::disposition()
{
    QFETCH(QString, value);
    QFETCH(QString, name);
    const QString found = DownloadRules::fileNameFromDisposition(value);
    // QString compares null and empty as equal, so the difference between "names no file" and
    // "names an empty one" needs its own check.
    QCOMPARE(found.isNull(), name.isNull());
    QCOMPARE(found, name);
}

void TestDownloadRules::headers_data()
{
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<QString>("name");
    const QByteArray cd = "Content-Disposition";
    QTest::newRow("none") << Headers{{"Content-Type", "application/zip"}} << "temp.rar";
    QTest::newRow("one") << Headers{{cd, "attachment; filename=\"app.zip\""}} << "app.zip";
    QTest::newRow("last wins") << Headers{{cd, "a; filename=\"one.zip\""},
                                          {cd, "a; filename=\"two.exe\""}}
                               << "two.exe";
    // The second header has its key at position 0 and so names no file. It must not wipe out
    // one.zip from the first.
    QTest::newRow("last naming one wins")
        << Headers{{cd, "a; filename=\"one.zip\""}, {cd, "filename=\"two.exe\""}} << "one.zip";
    // The lower-case header is not recognised, which leaves the fallback name temp.rar.
    QTest::newRow("name compared exactly")
        << Headers{{"content-disposition", "a; filename=\"one.zip\""}} << "temp.rar";
    // Header values are raw bytes. The name in them is read as UTF-8, so a two-byte sequence
    // becomes one character.
    QTest::newRow("utf-8 name") << Headers{{cd, "a; filename=\"\xc3\xa9t\xc3\xa9.zip\""}}
                                << QString::fromUtf8("\xc3\xa9t\xc3\xa9.zip");
}

void TestDownloadRules::headers()
{
    QFETCH(Headers, headers);
    QFETCH(QString, name);
    QCOMPARE(DownloadRules::fileNameFromHeaders(headers), name);
}

void TestDownloadRules::numbered_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::newRow("free") << QStringList{"other.zip"} << "app.zip";
    // The number goes in front of the name and starts at 0, which keeps the extension intact.
    QTest::newRow("taken") << QStringList{"app.zip"} << "0app.zip";
    QTest::newRow("taken twice") << QStringList{"app.zip", "0app.zip"} << "1app.zip";
    // The lowest free number is taken: 0app.zip is free although 1app.zip exists.
    QTest::newRow("gap") << QStringList{"app.zip", "1app.zip"} << "0app.zip";
    QTest::newRow("many") << QStringList{"app.zip", "0app.zip", "1app.zip", "2app.zip"}
                          << "3app.zip";
}

void TestDownloadRules::numbered()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    const QSet<QString> names(existing.begin(), existing.end());
    QCOMPARE(
        DownloadRules::numberedName("app.zip", [&](const QString &n) { return names.contains(n); }),
        name);
}

void TestDownloadRules::percentage_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("quarter") << qint64(500) << qint64(2000) << 25;
    // 1999 of 2000 is 99.95 percent. Rounding down keeps 100 for a complete file.
    QTest::newRow("truncated") << qint64(1999) << qint64(2000) << 99;
    QTest::newRow("all") << qint64(2000) << qint64(2000) << 100;
    // Qt reports a total of -1 when the length is unknown. The answer -1 then means that there is
    // no percentage.
    QTest::newRow("unknown total") << qint64(500) << qint64(-1) << -1;
    // A total of zero is treated like an unknown one, which also avoids a division by zero.
    QTest::newRow("zero total") << qint64(0) << qint64(0) << -1;
    // The plain quotient would be 150, so the result is capped.
    QTest::newRow("more than announced") << qint64(3000) << qint64(2000) << 100;
    QTest::newRow("beyond 32 bits")
        << qint64(3) * 1024 * 1024 * 1024 << qint64(4) * 1024 * 1024 * 1024 << 75;
    const qint64 huge = std::numeric_limits<qint64>::max();
    // Multiplying huge / 2 by 100 would overflow qint64. As huge is odd, its half is a hair below
    // 50 percent and an exact rounding down would give 49; dividing by total / 100 instead gives
    // the expected 50.
    QTest::newRow("no overflow") << huge / 2 << huge << 50;
}

void TestDownloadRules::percentage()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(DownloadRules::percentage(received, total), percent);
}

void TestDownloadRules::extension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("zip") << "App.ZIP"
                         << "zip";
    QTest::newRow("exe") << "0setup.exe"
                         << "exe";
    QTest::newRow("last dot") << "a.zip.exe"
                              << "exe";
    // Without a dot the whole name, in lower case, is the result.
    QTest::newRow("none") << "README"
                          << "readme";
    QTest::newRow("default") << "temp.rar"
                             << "rar";
}

void TestDownloadRules::extension()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(DownloadRules::extension(name), extension);
}

void TestDownloadRules::errorStatus()
{
    QVERIFY(!DownloadRules::isErrorStatus(200));
    // 399 and 400 pin the border: statuses below 400 are no errors.
    QVERIFY(!DownloadRules::isErrorStatus(399));
    QVERIFY(DownloadRules::isErrorStatus(400));
    QVERIFY(DownloadRules::isErrorStatus(404));
    QVERIFY(DownloadRules::isErrorStatus(500));
}

QTEST_GUILESS_MAIN(TestDownloadRules)
#include "tst_downloadrules.moc"
