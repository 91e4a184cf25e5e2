#include "app/applicationfont.h"
#include "app/fontwarmup.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QtTest>

class TestFontWarmUp : public QObject
{
    Q_OBJECT

public:
    explicit TestFontWarmUp(FontWarmUp &fonts) : m_fonts(fonts) {}

private slots:
    void textWorksWhileTheDatabaseFills();
    void compatibleFaceDrawsTheDialogFamily();
    void waitWithoutApplicationEnds();

private:
    FontWarmUp &m_fonts;
};

// The GUI thread's first text meets the worker mid-way.
void TestFontWarmUp::textWorksWhileTheDatabaseFills()
{
    QLabel label(QStringLiteral("Velmor"));
    QVERIFY(QFontMetrics(label.font()).height() > 0);
    QVERIFY(!QFontDatabase::families().isEmpty());
}

// The compatible face is known to the font configuration before the
// database fills, so the database lists its family once and text is drawn
// with it.
void TestFontWarmUp::compatibleFaceDrawsTheDialogFamily()
{
    const QString dialog = QLatin1String(ApplicationFont::DialogFamily);
    if (!QFile::exists(ApplicationFont::compatibleFaceFiles().constFirst()))
        QSKIP("the compatible face is not installed");
    m_fonts.waitForFaces();
    QCOMPARE(m_fonts.chosenFamily(), dialog);
    QCOMPARE(QFontDatabase::families().count(dialog), 1);
    QCOMPARE(QFontInfo(ApplicationFont::font(dialog)).family(), dialog);
}

// As when the engine refuses to start: the worker is not told of the
// application and ends without touching Qt; a hang here fails on the
// suite's timeout.
void TestFontWarmUp::waitWithoutApplicationEnds()
{
    FontWarmUp fonts;
    fonts.wait();
    fonts.wait();
    fonts.applicationReady();
}

// The warm-up starts before the application object, so this test makes its
// own, as start-up does.
int main(int argc, char *argv[])
{
    FontWarmUp fonts;
    QApplication app(argc, argv);
    fonts.applicationReady();
    TestFontWarmUp test(fonts);
    const int status = QTest::qExec(&test, argc, argv);
    fonts.wait();
    return status;
}

#include "tst_fontwarmup.moc"
