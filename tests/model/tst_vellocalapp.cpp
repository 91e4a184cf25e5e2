/*
 * Exercises an app entry through its whole download life: the percentage it reports, the signals
 * it sends and the picture it shows, grey while downloading and in colour afterwards. A small icon
 * written once into a temporary directory feeds the tests, each of which builds its own objects
 * from it. Pictures are compared as pixels through imageOf and isGrey, or as pointers where the
 * display picture must be the loaded one itself. A last test covers the picture of a category and
 * its fallback.
 */
#include "model/velcategory.h"
#include "model/vellocalapp.h"

#include <QPixmap>
#include <QtTest>

#include <memory>

namespace {
// Converting to one fixed format lets images be compared whatever format the pixmap uses inside; a
// null pixmap gives a null image.
QImage imageOf(const QPixmap *pixmap)
{
    return pixmap ? pixmap->toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
}

// The default icon as a pixmap holds it: a pixmap keeps premultiplied pixels,
// so a faint pixel may differ by one step from the file's own values.
QImage defaultIconImage()
{
    return QPixmap(QLatin1String(VelApp::DefaultIconPath))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// Judges fully opaque pixels only, as faint ones may be off by a rounding step. An empty image
// counts as grey, so a caller must check separately that there is a picture.
bool isGrey(const QImage &image)
{
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 255 && (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)))
                return false;
        }
    }
    return true;
}
} // namespace

class TestVelLocalApp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void construction();
    void percentageOnlyWhileDownloading();
    void repeatedPercentageIsSilent();
    void finishDownload();
    void finishWithEmptyPathChangesNothing();
    void greyWhileDownloading();
    void defaultIconGreyWhileDownloading();
    void setRawIconTakesOwnership();
    void category();

private:
    QTemporaryDir m_dir;
    QString m_iconFile;
};

void TestVelLocalApp::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QImage image(48, 48, QImage::Format_ARGB32);
    // A strong red can't pass for grey, and the one clear corner pixel shows whether greying keeps
    // transparency.
    image.fill(qRgb(220, 30, 30));
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    m_iconFile = m_dir.filePath("icon.png");
    QVERIFY(image.save(m_iconFile));
    QVERIFY2(QFile::exists(VelApp::DefaultIconPath), "resources are linked");
}

void TestVelLocalApp::construction()
{
    VelLocalApp downloading("7", "Go", m_iconFile, "", "go.exe", "d", "1.0", 2, true);
    QCOMPARE(downloading.kind(), int(VelApp::LocalKind));
    QCOMPARE(downloading.downloadedPercentage(), 0);
    QCOMPARE(downloading.panelIndex(), 2);
    QCOMPARE(downloading.exeName(), QStringLiteral("go.exe"));
    QVERIFY(!downloading.isSpecial());
    VelLocalApp installed("7", "Go", m_iconFile, "/apps/7", "go.exe", "d", "1.0", -1, false);
    QCOMPARE(installed.downloadedPercentage(), 100);
    QCOMPARE(installed.dirPath(), QStringLiteral("/apps/7"));
}

// An app built as installed already stands at 100, so a late progress report of 40 must neither
// lower it nor send a signal.
void TestVelLocalApp::percentageOnlyWhileDownloading()
{
    VelLocalApp app("7", "Go", m_iconFile, "/apps/7", "go.exe", "", "1.0", 0, false);
    QSignalSpy changed(&app, &VelLocalApp::changeDownloadedPercentage);
    app.setDownloadedPercentage(40);
    QCOMPARE(app.downloadedPercentage(), 100);
    QCOMPARE(changed.size(), 0);
}

void TestVelLocalApp::repeatedPercentageIsSilent()
{
    VelLocalApp app("7", "Go", m_iconFile, "", "go.exe", "", "1.0", 0, true);
    QSignalSpy changed(&app, &VelLocalApp::changeDownloadedPercentage);
    app.setDownloadedPercentage(40);
    app.setDownloadedPercentage(40);
    app.setDownloadedPercentage(41);
    // Three calls, two changes: 0 to 40 and 40 to 41. The second 40 is silent.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).toInt(), 41);
}

void TestVelLocalApp::finishDownload()
{
    VelLocalApp app("7", "Go", m_iconFile, "", "go.exe", "", "1.0", 0, true);
    app.setDownloadedPercentage(70);
    // The spies start after the step to 70, so they count only what finishDownload sends.
    QSignalSpy downloading(&app, &VelLocalApp::changeDownloading);
    QSignalSpy percentage(&app, &VelLocalApp::changeDownloadedPercentage);
    app.finishDownload("/apps/7");
    QCOMPARE(app.dirPath(), QStringLiteral("/apps/7"));
    QCOMPARE(app.downloadedPercentage(), 100);
    QVERIFY(!app.isDownloading());
    QCOMPARE(downloading.size(), 1);
    QCOMPARE(downloading.first().at(0).toBool(), false);
    // The jump from 70 to 100 is announced by changeDownloading alone.
    QCOMPARE(percentage.size(), 0);
    app.setDownloading(false);
    QCOMPARE(downloading.size(), 1);
}

void TestVelLocalApp::finishWithEmptyPathChangesNothing()
{
    VelLocalApp app("7", "Go", m_iconFile, "", "go.exe", "", "1.0", 0, true);
    app.setDownloadedPercentage(30);
    QSignalSpy downloading(&app, &VelLocalApp::changeDownloading);
    app.finishDownload("");
    QVERIFY(app.isDownloading());
    QCOMPARE(app.downloadedPercentage(), 30);
    QCOMPARE(downloading.size(), 0);
}

void TestVelLocalApp::greyWhileDownloading()
{
    VelLocalApp app("7", "Go", m_iconFile, "", "go.exe", "", "1.0", 0, true);
    QImage icon = imageOf(app.icon());
    QVERIFY(isGrey(icon));
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0); // transparent corner kept
    app.setDownloadedPercentage(99);
    QVERIFY(isGrey(imageOf(app.icon())));
    app.finishDownload("/apps/7");
    icon = imageOf(app.icon());
    QCOMPARE(icon.pixel(10, 10), qRgb(220, 30, 30));
    QCOMPARE(app.icon(), app.rawIcon()); // the loaded picture itself
}

void TestVelLocalApp::defaultIconGreyWhileDownloading()
{
    VelLocalApp app("7", "Go", QString(), "", "go.exe", "", "1.0", 0, true);
    const QImage icon = imageOf(app.icon());
    // Comparing sizes first matters: a missing picture would pass isGrey.
    QCOMPARE(icon.size(), QImage(VelApp::DefaultIconPath).size());
    QVERIFY(isGrey(icon));
}

void TestVelLocalApp::setRawIconTakesOwnership()
{
    VelLocalApp app("7", "Go", m_iconFile, "/apps/7", "go.exe", "", "1.0", 0, false);
    app.icon(); // display picture is the loaded one
    // Handed over to the app below and never deleted here.
    auto *other = new QPixmap(48, 48);
    other->fill(Qt::green);
    app.setRawIcon(other);
    QCOMPARE(app.rawIcon(), other);
    // The display picture was already made by the first icon() call, so it is refreshed before
    // being compared.
    app.refreshIcon();
    QCOMPARE(app.icon(), other);
    app.setIcon(m_iconFile);
    QVERIFY(app.rawIcon() != nullptr);
    app.refreshIcon();
    // The red pixel proves the file was loaded again; the old pointer must not be used after
    // setIcon.
    QCOMPARE(imageOf(app.icon()).pixel(10, 10), qRgb(220, 30, 30));
}

void TestVelLocalApp::category()
{
    VelCategory withPicture("3", "Games", ":/res/01.png");
    QCOMPARE(withPicture.kind(), int(VelApp::CategoryKind));
    QCOMPARE(withPicture.icon(), withPicture.rawIcon());
    QVERIFY(withPicture.exeName().isEmpty());
    VelCategory withoutPicture("4", "Tools", QString());
    // Compared by pixels, since the fallback is a different pixmap object from the one loaded
    // here.
    QCOMPARE(imageOf(withoutPicture.icon()), defaultIconImage());
}

QTEST_MAIN(TestVelLocalApp)
#include "tst_vellocalapp.moc"
