/*
 * Checks that pictures decoded ahead of time are the ones QPixmap later hands out for their paths,
 * and that they look as if read from the file. The tests give paths to start(), call install() to
 * put the results in QPixmapCache, and then ask for QPixmap(path) as a style sheet would. The
 * cache is shared by the whole process, so it is emptied before each test.
 */
#include "app/picturewarmup.h"
#include "app/velstyle.h"

#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QtTest>

class TestPictureWarmUp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void styleSheetFindsThePicture_data();
    void styleSheetFindsThePicture();
    void missingPictureCachesNothing();
    void styleSheetNamesTheBackground();
    void windowPicturesAreCached();
    void iconThroughTheCacheDrawsAsTheFile_data();
    void iconThroughTheCacheDrawsAsTheFile();

private:
    // Lives for the whole run: the data function writes its pictures here once, and the rows read
    // them later.
    QTemporaryDir m_dir;
};

void TestPictureWarmUp::init()
{
    QPixmapCache::clear();
}

// The rows vary in how alpha is stored and whether a pixel uses it, since that decides the format
// a pixmap ends up with.
void TestPictureWarmUp::styleSheetFindsThePicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("background") << QString::fromLatin1(PictureWarmUp::BackgroundPicture);
    QImage translucent(40, 30, QImage::Format_ARGB32);
    translucent.fill(QColor(200, 40, 10, 90));
    const QString translucentPath = m_dir.filePath(QStringLiteral("translucent.png"));
    QVERIFY(translucent.save(translucentPath));
    QTest::newRow("translucent file") << translucentPath;
    QImage opaque(40, 30, QImage::Format_RGB32);
    opaque.fill(QColor(20, 140, 10));
    const QString opaquePath = m_dir.filePath(QStringLiteral("opaque.png"));
    QVERIFY(opaque.save(opaquePath));
    QTest::newRow("opaque file") << opaquePath;
    // An alpha channel no pixel uses: QPixmap keeps such pictures opaque.
    QImage unused(40, 30, QImage::Format_ARGB32);
    // A colour made from three values has alpha 255, so the channel exists but each pixel is
    // opaque.
    unused.fill(QColor(20, 40, 140));
    const QString unusedPath = m_dir.filePath(QStringLiteral("unused-alpha.png"));
    QVERIFY(unused.save(unusedPath));
    QTest::newRow("unused alpha channel") << unusedPath;
    QImage indexed(40, 30, QImage::Format_Indexed8);
    indexed.setColorTable({qRgba(0, 0, 0, 0), qRgb(200, 10, 10), qRgba(10, 200, 10, 128)});
    for (int y = 0; y < indexed.height(); ++y) {
        // Runs through the whole colour table: the first row of pixels takes 0, 1, 2, 0 and so on,
        // so transparent, opaque and half translucent pixels all occur.
        for (int x = 0; x < indexed.width(); ++x)
            indexed.setPixel(x, y, (x + y) % 3);
    }
    const QString indexedPath = m_dir.filePath(QStringLiteral("indexed.png"));
    QVERIFY(indexed.save(indexedPath));
    QTest::newRow("palette with translucent colours") << indexedPath;
    QImage unusedColour(40, 30, QImage::Format_Indexed8);
    unusedColour.setColorTable({qRgb(200, 10, 10), qRgba(10, 200, 10, 128)});
    // Every pixel takes entry 0, the opaque one; the translucent entry stays in the table alone.
    unusedColour.fill(0);
    const QString unusedColourPath = m_dir.filePath(QStringLiteral("indexed-unused.png"));
    QVERIFY(unusedColour.save(unusedColourPath));
    QTest::newRow("palette with a translucent colour no pixel uses") << unusedColourPath;
    QImage mono(40, 30, QImage::Format_Mono);
    mono.setColorTable({qRgba(0, 0, 0, 0), qRgb(255, 255, 255)});
    // Every pixel takes entry 1, opaque white, while the table still has a transparent entry.
    mono.fill(1);
    const QString monoPath = m_dir.filePath(QStringLiteral("mono.png"));
    QVERIFY(mono.save(monoPath));
    QTest::newRow("two colours, one transparent") << monoPath;
}

// What the style sheet asks for, QPixmap(path), is the decoded picture
// itself, with the pixels of the file read on this thread.
void TestPictureWarmUp::styleSheetFindsThePicture()
{
    QFETCH(QString, path);
    PictureWarmUp warmUp;
    warmUp.start({path});
    QVERIFY(warmUp.install());
    QPixmap cached;
    QVERIFY(QPixmapCache::find(PictureWarmUp::cacheKey(path), &cached));
    const QPixmap asked(path);
    // Equal cache keys mean both pixmaps share the same data, so the path was not decoded a second
    // time.
    QCOMPARE(asked.cacheKey(), cached.cacheKey());
    // Emptied so that the next QPixmap(path) has to read the file. The pixmap obtained before
    // keeps its own reference to the data.
    QPixmapCache::clear();
    const QPixmap read(path);
    QCOMPARE(asked.hasAlphaChannel(), read.hasAlphaChannel());
    // Compared apart from the pixels, so a picture that gained or lost its alpha channel is
    // reported as such.
    QCOMPARE(asked.toImage().format(), read.toImage().format());
    QCOMPARE(asked.toImage(), read.toImage());
}

void TestPictureWarmUp::missingPictureCachesNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("missing.png"));
    PictureWarmUp warmUp;
    warmUp.start({path});
    // Nothing could be decoded, so install() reports false, and no empty pixmap may take the key.
    QVERIFY(!warmUp.install());
    QPixmap cached;
    QVERIFY(!QPixmapCache::find(PictureWarmUp::cacheKey(path), &cached));
}

// The warm-up decodes the background by name; a sheet that named another
// would leave it decoding for nothing.
void TestPictureWarmUp::styleSheetNamesTheBackground()
{
    // Matches the exact spelling in the sheet, without quotes or spaces inside the brackets.
    QVERIFY(VelStyle::loadStyleSheet().contains(QLatin1String("url(") +
                                                QLatin1String(PictureWarmUp::BackgroundPicture) +
                                                QLatin1Char(')')));
}

void TestPictureWarmUp::windowPicturesAreCached()
{
    PictureWarmUp warmUp;
    warmUp.start(PictureWarmUp::windowPictures());
    QVERIFY(warmUp.install());
    for (const QString &path : PictureWarmUp::windowPictures()) {
        QPixmap cached;
        QVERIFY2(QPixmapCache::find(PictureWarmUp::cacheKey(path), &cached), qPrintable(path));
        // Finding an entry is not enough: QPixmap must also arrive at that same entry by itself.
        QCOMPARE(QPixmap(path).cacheKey(), cached.cacheKey());
    }
}

void TestPictureWarmUp::iconThroughTheCacheDrawsAsTheFile_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &path : PictureWarmUp::windowPictures())
        QTest::newRow(qPrintable(path)) << path;
}

// Buttons make their icons from the cached pixmap instead of the file:
// drawn at their own size and at others, they must not change.
void TestPictureWarmUp::iconThroughTheCacheDrawsAsTheFile()
{
    QFETCH(QString, path);
    const QIcon fromFile(path);
    // The braces matter: with round brackets this line would declare a function instead of an
    // icon.
    const QIcon fromPixmap(QPixmap{path});
    const QSize natural = QPixmap(path).size();
    // Besides the natural size this asks for sizes at which the icon may have to scale, where the
    // two sources could differ.
    for (const QSize &size : {natural, natural / 2, QSize(16, 16), QSize(24, 24)}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
            QCOMPARE(fromPixmap.pixmap(size, mode).toImage(),
                     fromFile.pixmap(size, mode).toImage());
    }
}

QTEST_MAIN(TestPictureWarmUp)
#include "tst_picturewarmup.moc"
