/*
 * Drives the complete main window through its home, search, sign-in and contact quality screens
 * and saves a picture of each. Before a test runs, a new temporary directory becomes the current
 * one and receives the registry and its icons; the simulated headset is then reset and connected,
 * and the window is built last so that it starts from that state. The tests send mouse and key
 * events to the view found inside the window, check the resulting page and then grab the window.
 */
#include "app/applicationfont.h"
#include "app/mainwindow.h"
#include "headset/cqwidget.h"
#include "headset/velengine.h"
#include "local/localsearchappwidget.h"
#include "local/pagebutton.h"
#include "local/pagebuttons.h"
#include "local/searchbar.h"
#include "local/searchbox.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "local/velpanel.h"
#include "model/storexml.h"
#include "model/vellocalapp.h"
#include "simulatedheadset.h"
#include "view/loginpage.h"
#include "view/mainview.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// One registry entry. The panel is the grid page that holds the app; favourites have -1 there and
// are marked special.
struct Installed
{
    const char *id;
    const char *name;
    const char *description;
    QColor colour;
    int panel;
    bool special;
};

// With five columns, the seven apps of page 0 fill row 0 and the first two places of row 1, so
// Launch Pad, at index 6, lands at row 1, column 1.
const Installed Apps[] = {
    {"13502", "Brain Monitor", "Attention and relaxation", QColor(241, 89, 42), 0, false},
    {"13504", "Mind Pad", "Draw with your thoughts", QColor(60, 140, 220), 0, false},
    {"13507", "Focus Trainer", "Daily focus exercises", QColor(90, 180, 90), 0, false},
    {"13511", "Sleep Coach", "Wind down before bed", QColor(120, 90, 200), 0, false},
    {"13519", "Memory Maze", "A maze for the mind", QColor(230, 180, 40), 0, false},
    {"13521", "Calm Waves", "Breathing with the sea", QColor(40, 170, 170), 0, false},
    {"13522", "Launch Pad", "Start your sessions", QColor(200, 60, 120), 0, false},
    {"13530", "Blink Race", "Race by blinking", QColor(150, 150, 150), 1, false},
    {"13531", "Keypad Letters", "Type without hands", QColor(90, 110, 60), 1, false},
    {"13540", "Mood Diary", "", QColor(220, 120, 60), -1, true},
    {"13541", "Zen Garden", "", QColor(70, 160, 110), -1, true},
};

// A round app icon of one colour with its initial.
QString writeIcon(const Installed &app)
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(app.colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 44, 44), 10, 10);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Arial"), 20, QFont::Bold);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString(QLatin1Char(app.name[0])));
    painter.end();
    // The path is absolute, so the registry entry stays right whatever the current directory is
    // later. The file itself goes into the directory that init has just entered.
    const QString path = QDir::current().absoluteFilePath(QLatin1String(app.id) + ".png");
    image.save(path);
    return path;
}

// The vector owns the records while the XML object is given plain pointers, so the records have to
// live until the save is done.
void writeRegistry()
{
    std::vector<std::unique_ptr<VelLocalApp>> records;
    StoreXml xml;
    for (const Installed &app : Apps) {
        records.push_back(std::make_unique<VelLocalApp>(
            QLatin1String(app.id), QLatin1String(app.name), writeIcon(app), QString(),
            QStringLiteral("run.exe"), QLatin1String(app.description), QStringLiteral("1.0"),
            app.panel, false));
        records.back()->setSpecial(app.special);
        xml.addApp(records.back().get());
    }
    QVERIFY(xml.save(QLatin1String(StoreXml::FileName)));
}

} // namespace

// The home screens as a user sees them, from a registry with icons, with the
// simulated headset running on its own. Each screen is grabbed into
// <temp>/velstore-screens; run under xvfb-run with QT_QPA_PLATFORM=xcb to see
// the real platform.
class TestHomeScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(SimulatedHeadset::load(&error), qPrintable(error));
        // The program's own font, as start-up sets it before the first widget.
        ApplicationFont::registerFaces();
        ApplicationFont::apply(ApplicationFont::chosenFamily());
        // The pictures lie outside the per-test directory, so cleanup leaves them in place.
        m_shots = QDir(QDir::temp().filePath(QStringLiteral("velstore-screens")));
        QVERIFY(m_shots.mkpath(QStringLiteral(".")));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Has to come before writeRegistry, which puts the icons into the current directory.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        writeRegistry();
        SimulatedHeadset::reset();
        QCOMPARE(VelEngine::instance().engineConnect(QStringLiteral("Velmor Engine")), VE_OK);
        m_window = std::make_unique<MainWindow>(nullptr);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Without a window manager the window may never become active.
        QApplication::setActiveWindow(m_window.get());
        // The window owns the view; this pointer is valid only until cleanup destroys the window.
        m_view = m_window->findChild<MainView *>(QStringLiteral("mainView"));
    }

    void cleanup()
    {
        m_window.reset();
        // The window goes first, while its files still exist; then the directory is left before it
        // is deleted, because some systems refuse to remove the current one.
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    void homeScreens()
    {
        QCOMPARE(m_view->gridPage(0)->tileAt(1, 1)->app()->name(), QStringLiteral("Launch Pad"));
        shoot("home.png");
        QTest::mouseClick(m_view->pageButtons()->button(1), Qt::LeftButton);
        QCOMPARE(m_view->currentGridPage(), 1);
        shoot("home-page2.png");
    }

    void localSearch()
    {
        SearchBox *box = m_view->searchBar()->searchBox();
        // The focus event is sent straight to the box, so it arrives even when the window is not
        // active.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(box, &focusIn);
        QTest::keyClicks(box, QStringLiteral("Pad"));
        QTest::keyClick(box, Qt::Key_Return);
        auto *page = qobject_cast<LocalSearchAppWidget *>(m_view->currentPage());
        QVERIFY(page);
        // Mind Pad, Launch Pad and Keypad Letters match: the search ignores case, looks inside
        // words and covers both grid pages.
        QCOMPARE(m_view->localSearchResults().size(), 3);
        shoot("search.png");
    }

    void signInPage()
    {
        // Nobody has signed in during this test, so the store position leads to the login page.
        QTest::mouseClick(m_view->favPanel()->tileAt(0), Qt::LeftButton);
        QVERIFY(qobject_cast<LoginPage *>(m_view->currentPage()));
        shoot("signin.png");
    }

    // The simulated headset is put on and settles: the dots turn from black
    // to colours by themselves.
    void liveContactQuality()
    {
        QTest::mouseClick(m_view->favPanel()->tileAt(4), Qt::LeftButton);
        auto *cq = qobject_cast<CQWidget *>(m_view->currentPage());
        QVERIFY(cq);
        QTRY_VERIFY_WITH_TIMEOUT(greenDots(cq) >= 8, 20000);
        shoot("cq.png");
    }

private:
    // Counts the green dots from index 1 up to DotCount - 1; dot 0 is left out.
    static int greenDots(const CQWidget *page)
    {
        int count = 0;
        for (int i = 1; i < CQWidget::DotCount; ++i)
            count += page->pictureOfDot(i) == CQWidget::Green ? 1 : 0;
        return count;
    }

    void shoot(const char *name)
    {
        // Pending events are handled first, so that the grab shows the state just reached.
        QApplication::processEvents();
        const QPixmap shot = m_window->grab();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(m_shots.filePath(QLatin1String(name)), "PNG"));
    }

    QDir m_shots;
    // Members are destroyed in reverse order, so the window goes before its directory here too.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    MainView *m_view = nullptr;
};

QTEST_MAIN(TestHomeScreens)
#include "tst_homescreens.moc"
