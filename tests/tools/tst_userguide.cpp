#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// The build lays the user guide out beside the program, where run.sh takes
// it from, with every picture the guide's text names.
class TestUserGuide : public QObject
{
    Q_OBJECT
private slots:
    void guideBesideTheProgram()
    {
        QFile pdf(QDir(QStringLiteral(VEL_BIN_DIR)).filePath("VelStore_UserGuide.pdf"));
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(pdf.fileName()));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));

        QFile text(QStringLiteral(VEL_TEST_DATA_DIR "/../../docs/userguide.md"));
        QVERIFY(text.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString guide = QString::fromUtf8(text.readAll());
        const int pictures =
            int(guide.count(QRegularExpression(QStringLiteral("!\\[[^]]*\\]\\("))));
        QVERIFY(pictures > 0);
        QVERIFY2(bytes.count("/Subtype /Image") >= pictures,
                 qPrintable(QString::number(bytes.count("/Subtype /Image"))));
    }
};

QTEST_GUILESS_MAIN(TestUserGuide)
#include "tst_userguide.moc"
