/*
 * Checks the SafeName functions that judge names and paths taken from outside, such as archive
 * entries. Three tables cover the text rules for single names, last path parts and relative paths,
 * with no disk access needed to state the expected values. The last two tests build real folders
 * and links, because there the answer depends on what lies on disk and not just on the spelling.
 */
#include "install/safename.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSafeName : public QObject
{
    Q_OBJECT

private slots:
    void component_data();
    void component();
    void baseName_data();
    void baseName();
    void insidePath_data();
    void insidePath();
    void resolveInsideRefusesLinksOut();
    void isWithin();
};

void TestSafeName::component_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain id") << "13551" << true;
    QTest::newRow("with dots and spaces") << "Puzzle Box v1.2" << true;
    // A leading dot alone is no ground for refusal; only the names "." and ".." are refused for
    // their dots.
    QTest::newRow("hidden name") << ".config" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("climbing") << "../13551" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("drive") << "C:" << false;
    QTest::newRow("colon inside") << "a:b" << false;
    // The explicit length of 3 keeps the NUL and the "b" after it; without it the string would end
    // at "a" and the row would test a plain name.
    QTest::newRow("nul") << QString::fromUtf16(u"a\0b", 3) << false;
    QTest::newRow("absolute") << "/etc" << false;
}

void TestSafeName::component()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(SafeName::isComponent(name), safe);
}

void TestSafeName::baseName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("plain") << "app.zip"
                           << "app.zip";
    QTest::newRow("unix path") << "../../etc/app.zip"
                               << "app.zip";
    QTest::newRow("windows path") << "C:\\Windows\\app.zip"
                                  << "app.zip";
    // Both separators count in the same name, so the cut falls after whichever comes last.
    QTest::newRow("mixed") << "a\\b/c.zip"
                           << "c.zip";
    QTest::newRow("ends in slash") << "dir/"
                                   << "";
    // The result may still be "..", which component() above expects isComponent() to refuse, so a
    // base name needs that check before it is used as a file name.
    QTest::newRow("only dots") << "x/.."
                               << "..";
}

void TestSafeName::baseName()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    QCOMPARE(SafeName::baseName(name), base);
}

void TestSafeName::insidePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("inside"); // null: refused or names nothing
    QTest::addColumn<bool>("escaping");
    QTest::newRow("file") << "app.exe"
                          << "app.exe" << false;
    QTest::newRow("nested") << "bin/app.exe"
                            << "bin/app.exe" << false;
    QTest::newRow("backslashes") << "bin\\app.exe"
                                 << "bin/app.exe" << false;
    QTest::newRow("dots and doubles") << "./bin//./app.exe"
                                      << "bin/app.exe" << false;
    // The trailing slash of a folder entry is dropped, so the result has the same form as for a
    // file.
    QTest::newRow("folder entry") << "data/"
                                  << "data" << false;
    // Two dots matter only as a whole path part; inside "a..b" or at the start of "..c" they are
    // ordinary characters.
    QTest::newRow("dots in a name") << "a..b/..c"
                                    << "a..b/..c" << false;
    // A path that names nothing gives null like a refused one, yet does not count as escaping;
    // isEscaping() is what separates the two cases.
    QTest::newRow("only dot") << "./" << QString() << false;
    QTest::newRow("empty") << "" << QString() << false;
    QTest::newRow("climbing") << "../evil" << QString() << true;
    QTest::newRow("climbing inside") << "a/../../evil" << QString() << true;
    // This would end inside the folder as "b", but a ".." part is refused wherever it stands
    // instead of being worked out.
    QTest::newRow("climbing back in") << "a/../b" << QString() << true;
    QTest::newRow("climbing backslash") << "..\\evil" << QString() << true;
    QTest::newRow("absolute") << "/etc/passwd" << QString() << true;
    QTest::newRow("absolute backslash") << "\\etc\\passwd" << QString() << true;
    QTest::newRow("drive letter") << "C:/Windows/evil.dll" << QString() << true;
    QTest::newRow("drive relative") << "c:evil" << QString() << true;
    // Length 4 keeps all of a, NUL, slash and b.
    QTest::newRow("nul") << QString::fromUtf16(u"a\0/b", 4) << QString() << true;
}

void TestSafeName::insidePath()
{
    QFETCH(QString, path);
    QFETCH(QString, inside);
    QFETCH(bool, escaping);
    QCOMPARE(SafeName::isEscaping(path), escaping);
    QCOMPARE(SafeName::insidePath(path), inside);
    // QCOMPARE treats a null and an empty QString as equal, so the null result has to be compared
    // separately.
    QCOMPARE(SafeName::insidePath(path).isNull(), inside.isNull());
}

void TestSafeName::resolveInsideRefusesLinksOut()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString app = temp.filePath("app");
    const QString outside = temp.filePath("outside");
    QVERIFY(QDir().mkpath(app + "/bin"));
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QFile::link(outside, app + "/out"));
    // The target outside/tool does not exist yet, so tool.exe starts as a dangling link.
    QVERIFY(QFile::link(outside + "/tool", app + "/tool.exe"));

    QCOMPARE(SafeName::resolveInside(app, "run.exe"), app + "/run.exe");
    QCOMPARE(SafeName::resolveInside(app, "bin\\run.exe"), app + "/bin/run.exe");
    // Neither the file nor its folder has to exist; the path is still given, so a caller can
    // create both.
    QCOMPARE(SafeName::resolveInside(app, "missing/run.exe"), app + "/missing/run.exe");
    QVERIFY(SafeName::resolveInside(app, "../outside/run.exe").isEmpty());
    QVERIFY(SafeName::resolveInside(app, outside + "/run.exe").isEmpty());
    QVERIFY(SafeName::resolveInside(app, "out/run.exe").isEmpty());
    QVERIFY(SafeName::resolveInside(app, "tool.exe").isEmpty()); // dangling
    // With the target created, the link no longer dangles and must be refused for where it leads.
    QFile tool(outside + "/tool");
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.close();
    QVERIFY(SafeName::resolveInside(app, "tool.exe").isEmpty());
    // The root itself has to exist, unlike the folders below it.
    QVERIFY(SafeName::resolveInside(temp.filePath("nothing"), "run.exe").isEmpty());
}

void TestSafeName::isWithin()
{
    QTemporaryDir temp;
    QVERIFY(QDir().mkpath(temp.filePath("root/app")));
    QVERIFY(QDir().mkpath(temp.filePath("rootless")));
    QVERIFY(SafeName::isWithin(temp.filePath("root"), temp.filePath("root/app")));
    QVERIFY(SafeName::isWithin(temp.filePath("root"), temp.filePath("root")));
    // "root" is a text prefix of "rootless", so comparing the bare strings would wrongly accept
    // this sibling.
    QVERIFY(!SafeName::isWithin(temp.filePath("root"), temp.filePath("rootless")));
    // A path that does not exist counts as not within, even though its spelling lies below the
    // root.
    QVERIFY(!SafeName::isWithin(temp.filePath("root"), temp.filePath("root/missing")));
}

QTEST_GUILESS_MAIN(TestSafeName)
#include "tst_safename.moc"
