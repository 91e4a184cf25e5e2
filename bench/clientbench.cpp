// Benchmarks of the whole client: start-up to the first frame (3), idle CPU
// (6), the store front page (4), memory over 20 store pages (7) and the
// window's responsiveness during downloads (8). The client is built as in
// the program's start-up: the engine connected, the main window shown.

#include "benchapplication.h"
#include "benches.h"
#include "benchutil.h"
#include "firstpaintwatcher.h"
#include "iconpaintwatcher.h"
#include "windowcopy.h"

#include "app/mainwindow.h"
#include "app/velsettings.h"
#include "app/velstartup.h"
#include "headset/velengine.h"
#include "install/downloadthread.h"
#include "local/thumbnailitem.h"
#include "local/velpanel.h"
#include "model/storexml.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "store/appinfopage.h"
#include "store/categoryliststorewidget.h"
#include "store/onlinestorewidget.h"
#include "view/mainview.h"
#include "view/velcombobox.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace BenchUtil;

namespace {
constexpr int HomeApps = 45;
constexpr int AppsPerPage = 15;
constexpr int IconSide = 48;
constexpr int FrontPageTiles = 10;
constexpr int SettleMs = 2000;
constexpr int IdleWindowMs = 5000;
constexpr int PageTimeoutMs = 20000;
constexpr int AfterHomeMs = 300;
// Odd sample counts give medianOf() a true middle value: the fourth smallest of 7 here, the third
// smallest of 5 for FrontPageRounds.
constexpr int RoundTripSamples = 7;
constexpr int FrontPageRounds = 5;
// Benchmark 7 visits 3 pages of the front list, the category list, 6
// categories and 10 detail pages with their screenshots: 20 pages.
constexpr int FrontListPages = 3;
constexpr int CategoriesVisited = 6;
constexpr int DetailPagesPerListPage = 5;
constexpr int DetailListPages = 2;
constexpr int PageSettleMs = 300; // pictures of the page still arriving
constexpr int TickMs = 10;
// A user starts one download at a time, each from its own detail page.
constexpr int StartSpacingMs = 100;
constexpr int DownloadsTimeoutMs = 300000;
const char *const DemoUser = "demo";
// Borrowed from the caller of setProgramStartup(). It stays null when nobody sets it, and
// startup() then leaves out the attach step.
VelStartup *programStartup = nullptr;
const char *const DemoPassword = "demo";

bool connectEngine()
{
    VelEngine &engine = VelEngine::instance();
    // The connection is tried only after load() has succeeded, and any result other than VE_OK
    // counts as no engine.
    return engine.load() && engine.engineConnect(VelSettings::deviceString()) == VE_OK;
}

// The main window as start-up makes it; null when the engine is missing.
std::unique_ptr<MainWindow> showClient()
{
    if (!connectEngine()) {
        note(QStringLiteral("the headset engine did not start"));
        return nullptr;
    }
    auto window = std::make_unique<MainWindow>(nullptr);
    window->setWindowState(Qt::WindowNoState);
    window->show();
    return window;
}

MainView *mainViewOf(MainWindow *window)
{
    // Passes a null window on as a null view, so callers test only the view to catch both a
    // missing engine and a missing MainView.
    return window ? window->findChild<MainView *>() : nullptr;
}

double medianOf(std::vector<double> values)
{
    // Sorts its own copy, so the caller's samples keep their order. An even count takes the upper
    // of the two middle values: four samples give values[2], the third smallest. No samples give
    // 0.
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QString signIn(MainView *view)
{
    int code = -1;
    QString token;
    wsResponseParser::WS_Authenticate(
        wsRequestBuilder::WS_Authenticate(QLatin1String(DemoUser), QLatin1String(DemoPassword)),
        code, token);
    // Codes up to 1 pass, and so would the initial -1. The token test is what rejects a call that
    // filled in neither value.
    if (code > 1 || token.isEmpty())
        return QString();
    view->successLogin(QLatin1String(DemoUser), token);
    return token;
}

// One service call's round trip, as the client makes it (fresh connection).
double roundTripSeconds(const QString &token)
{
    int code = -1;
    // Needed only as an output argument; the call is made for its duration, not for the number of
    // apps.
    int count = 0;
    const qint64 start = monotonicNs();
    wsResponseParser::WS_SearchAppsCount(
        wsRequestBuilder::WS_SearchAppsCount(QLatin1String(DemoUser), QString(), QString(), token),
        code, count);
    return code > 1 ? -1 : (monotonicNs() - start) / 1e9;
}

// From activating Store until the last of the front page's icons has been
// painted; -1 when they did not all appear.
double openFrontPage(MainView *view, IconPaintWatcher *icons)
{
    // Without the reset, icons counted in an earlier round would meet the condition at once and
    // the round would measure nothing.
    icons->reset();
    const qint64 start = monotonicNs();
    view->appExecute(view->storeApp());
    if (!waitFor([&] { return icons->count() >= FrontPageTiles; }, PageTimeoutMs))
        return -1;
    // Taken from the paint time the watcher noted, not from the moment waitFor() returns, so the 2
    // ms check interval does not add to the result.
    return (icons->lastPaintNs() - start) / 1e9;
}

void goHome(MainView *view)
{
    view->appExecute(view->homeApp());
    spin(AfterHomeMs); // lets deferred deletions run
}

// The view belongs to the window's widget tree, so it is valid only as long as window is. An empty
// token stands for every failure: no engine, no main view or a refused sign-in.
struct SignedInClient
{
    std::unique_ptr<MainWindow> window;
    MainView *view = nullptr;
    QString token;
};

SignedInClient signedInClient(const QStringList &args)
{
    SignedInClient client;
    const QString work = option(args, QStringLiteral("work"));
    QDir().mkpath(work);
    // Needs an absolute --work: once this is the current folder, a relative path would be resolved
    // again inside itself by the lines below.
    QDir::setCurrent(work);
    writeSettings(work, option(args, QStringLiteral("base")), work + QStringLiteral("/apps"));
    client.window = showClient();
    client.view = mainViewOf(client.window.get());
    if (client.view)
        client.token = signIn(client.view);
    if (client.token.isEmpty())
        note(QStringLiteral("sign-in failed"));
    return client;
}
} // namespace

int Benches::prepareHome(const QStringList &args)
{
    const QString work = option(args, QStringLiteral("work"));
    const QString appsRoot = work + QStringLiteral("/apps");
    QDir().mkpath(appsRoot);
    writeSettings(work, option(args, QStringLiteral("base"), QStringLiteral("http://127.0.0.1:9")),
                  appsRoot);
    const int count = option(args, QStringLiteral("apps"), QString::number(HomeApps)).toInt();
    StoreXml xml;
    std::vector<std::unique_ptr<VelLocalApp>> apps;
    // Makes one app per turn, each with a folder and an icon file of its own. With the default
    // count the ids run from 20000 to 20044.
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("%1").arg(20000 + i);
        const QString folder = appsRoot + QLatin1Char('/') + id;
        QDir().mkpath(folder);
        QImage icon(IconSide, IconSide, QImage::Format_ARGB32);
        // Spreads the hues over the colour circle in steps of 360 / 45 = 8 degrees, so each
        // default icon looks different. The last one, i = 44, gets 352, still below the limit of
        // 359.
        icon.fill(QColor::fromHsv((i * 360) / HomeApps, 200, 220));
        const QString iconPath = folder + QStringLiteral("/icon.png");
        icon.save(iconPath);
        // i / AppsPerPage deals the apps out in groups of 15: 0 to 14 get page 0, 15 to 29 page 1
        // and 30 to 44 page 2. The vector owns the records, because addApp() is handed raw
        // pointers, and it keeps them alive until save() is done.
        apps.push_back(std::make_unique<VelLocalApp>(
            id, QStringLiteral("Home app %1").arg(i), iconPath, folder, QStringLiteral("app.exe"),
            QStringLiteral("An installed app"), QStringLiteral("1.0"), i / AppsPerPage, false));
        xml.addApp(apps.back().get());
    }
    return xml.save(QDir(work).filePath(QLatin1String(StoreXml::FileName))) ? 0 : 1;
}

void Benches::setProgramStartup(VelStartup *startup)
{
    // Only the pointer is kept, so the object has to outlive startup(), and this has to be called
    // before it.
    programStartup = startup;
}

int Benches::startup(const QStringList &args)
{
    // Started by velbench-launch in a prepared folder, after main() has run
    // the program's start-up up to the engine connection; prints the time of
    // the first completed frame and quits. --trace tells on stderr where the
    // time went.
    const bool trace = args.contains(QStringLiteral("--trace"));
    const qint64 begin = monotonicNs();
    const auto mark = [&](const char *what) {
        if (trace)
            std::fprintf(stderr, "%8.2f ms  %s\n", (monotonicNs() - begin) / 1e6, what);
    };
    // --copy-window FILE keeps the first frame's widget tree for velbench-replay,
    // --grab PNG its picture.
    const QString copyPath = option(args, QStringLiteral("copy-window"));
    const QString grabPath = option(args, QStringLiteral("grab"));
    // --settled PNG: the picture of the window once it has settled.
    const QString settledPath = option(args, QStringLiteral("settled"));
    // Stays null until the window has been fully constructed. The callback checks it before it
    // copies or grabs anything, so a paint that came earlier could not reach a half-made window.
    MainWindow *shown = nullptr;
    // The callback uses locals of this function by reference. That holds because exec() below does
    // not return before quit(), so they still exist when it runs.
    FirstPaintWatcher watcher([&] {
        mark("first frame");
        // Comes before the window copy and the grab, which take time of their own and would
        // otherwise be counted into the reported frame.
        reportFirstPaint();
        if (!copyPath.isEmpty() && shown && !writeFile(copyPath, WindowCopy::save(shown)))
            note(QStringLiteral("startup: cannot write %1").arg(copyPath));
        if (!grabPath.isEmpty() && shown && !shown->grab().save(grabPath, "PNG"))
            note(QStringLiteral("startup: cannot write %1").arg(grabPath));
        // Without --settled the program ends at the first frame. With it, the loop runs on for
        // SettleMs, 2 seconds, before the second picture is taken and the program quits.
        if (settledPath.isEmpty()) {
            QCoreApplication::quit();
            return;
        }
        QTimer::singleShot(SettleMs, qApp, [&] {
            if (shown && !shown->grab().save(settledPath, "PNG"))
                note(QStringLiteral("startup: cannot write %1").arg(settledPath));
            QCoreApplication::quit();
        });
    });
    // Installed on the application, so it sees the events of every widget on this thread, and
    // before the window is made, so the first paint cannot slip past it.
    qApp->installEventFilter(&watcher);
    MainWindow window(nullptr);
    // The start-up steps get the window before it is shown, and so before its first frame.
    if (programStartup)
        programStartup->attach(&window);
    shown = &window;
    mark("main window made");
    window.setWindowState(Qt::WindowNoState);
    window.show();
    mark("shown");
    return QApplication::exec();
}

int Benches::idle(const QStringList &args)
{
    const int windowMs = option(args, QStringLiteral("ms"), QString::number(IdleWindowMs)).toInt();
    std::unique_ptr<MainWindow> window = showClient();
    MainView *view = mainViewOf(window.get());
    if (!view)
        return 1;
    // Lets the client settle for 2 seconds, then compares CPU time with elapsed time: 0.05 s of
    // CPU in a 5 s window gives 1 percent. All threads count, so more than 100 is possible.
    const auto busyPercent = [windowMs] {
        spin(SettleMs);
        const double cpu = cpuSeconds();
        const qint64 start = monotonicNs();
        spin(windowMs);
        // Divides by the time that really passed, since spin() can run longer than windowMs when a
        // handler is busy as its timer runs out.
        return (cpuSeconds() - cpu) * 100.0 / ((monotonicNs() - start) / 1e9);
    };
    result(QStringLiteral("idle_home_pct"), busyPercent());
    // The second figure comes from the same window, moved on from the home page; busyPercent()
    // settles again first, so opening the page is not charged to it.
    view->appExecute(view->cqApp());
    if (!view->currentPage()) {
        note(QStringLiteral("idle: the CQ page did not open"));
        return 1;
    }
    result(QStringLiteral("idle_cq_pct"), busyPercent());
    return 0;
}

int Benches::frontPage(const QStringList &args)
{
    BenchApplication::instance()->setTracing(args.contains(QStringLiteral("--trace")));
    SignedInClient client = signedInClient(args);
    if (client.token.isEmpty())
        return 1;
    IconPaintWatcher icons;
    qApp->installEventFilter(&icons);
    goHome(client.view);
    std::vector<double> trips;
    for (int i = 0; i < RoundTripSamples; ++i)
        trips.push_back(roundTripSeconds(client.token));
    std::vector<double> pages;
    for (int i = 0; i < FrontPageRounds; ++i) {
        const double seconds = openFrontPage(client.view, &icons);
        if (seconds < 0) {
            note(QStringLiteral("frontpage: the icons did not all appear"));
            return 1;
        }
        pages.push_back(seconds);
        goHome(client.view);
    }
    // The first visit makes the connections the later ones find open.
    result(QStringLiteral("frontpage_first_s"), pages.front());
    result(QStringLiteral("frontpage_s"), medianOf(pages));
    result(QStringLiteral("roundtrip_s"), medianOf(trips));
    for (const QString &slow : BenchApplication::instance()->slowEvents())
        note(slow);
    return 0;
}

namespace {
// One page of the store, reached from the front page.
struct StoreVisit
{
    enum Kind
    {
        ListPage,     // page `index` of the front list
        CategoryList, // the list of categories
        Category,     // the apps of category tile `index`
        Detail        // the detail page of tile `index` on list page `listPage`
    };
    Kind kind;
    int index;
    // Read only for Detail; the other kinds set it to 0.
    int listPage;
};

std::vector<StoreVisit> storeVisits()
{
    std::vector<StoreVisit> visits;
    for (int p = 0; p < FrontListPages; ++p)
        visits.push_back({StoreVisit::ListPage, p, 0});
    visits.push_back({StoreVisit::CategoryList, 0, 0});
    for (int c = 0; c < CategoriesVisited; ++c)
        visits.push_back({StoreVisit::Category, c, 0});
    // Takes tiles 0 to 4 of list page 0 first, then tiles 0 to 4 of list page 1, which makes the
    // last 10 of the 20 visits.
    for (int p = 0; p < DetailListPages; ++p) {
        for (int t = 0; t < DetailPagesPerListPage; ++t)
            visits.push_back({StoreVisit::Detail, t, p});
    }
    return visits;
}

// Runs the page change and waits until another page is shown and loaded.
bool waitForNewPage(MainView *view, const std::function<void()> &action)
{
    // The page change may delete the old page. A QPointer then turns null instead of dangling, so
    // a new page counts as different even if it was allocated at the old address.
    const QPointer<VelAppWidget> before = view->currentPage();
    action();
    const bool changed = waitFor(
        [&] {
            return !view->isNavigationLocked() && view->currentPage() &&
                   view->currentPage() != before.data();
        },
        PageTimeoutMs);
    // Runs after a timeout too, but does not alter the result, which was settled above.
    spin(PageSettleMs);
    return changed;
}

void doubleClick(QWidget *widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent event(QEvent::MouseButtonDblClick, centre, widget->mapToGlobal(centre),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers directly, so the widget has handled the double click when this returns.
    // The event can therefore live on the stack.
    QCoreApplication::sendEvent(widget, &event);
}

// Tile `index` of the list page shown, in the panel's reading order.
ThumbnailItem *listTile(MainView *view, int index)
{
    // Gives null both when no page is shown and when the page is of another type, such as a detail
    // page.
    auto *list = qobject_cast<OnlineStoreWidget *>(view->currentPage());
    if (!list)
        return nullptr;
    // Splits the index into row and column: with 5 columns, index 7 would be row 1, column 2.
    return list->panel()->tileAt(index / MainView::GridColumns, index % MainView::GridColumns);
}

bool openTile(MainView *view, int index)
{
    ThumbnailItem *tile = listTile(view, index);
    if (!tile)
        return false;
    // A tile takes one run request a second.
    waitFor([&] { return !tile->isExecutePending(); }, PageTimeoutMs);
    // The lambda refers to the local tile pointer, which is fine because waitForNewPage() calls it
    // before it returns.
    return waitForNewPage(view, [&] { doubleClick(tile); });
}

bool chooseList(MainView *view, int entry)
{
    VelComboBox *selector = view->listSelector();
    return waitForNewPage(view, [&] {
        // Setting the index from code does not make a combo box emit activated(), which is kept
        // for a user's choice. The signal is therefore emitted by hand; without it, code that
        // listens for a choice would not hear of this one.
        selector->setCurrentIndex(entry);
        emit selector->activated(entry);
    });
}

bool openListPage(MainView *view, int page)
{
    // Page 0 is what the front page already shows. Asking for it again might bring no new page,
    // and waitForNewPage() would then wait out its 20 seconds and report failure.
    return page == 0 || waitForNewPage(view, [&] { view->pageButtonCliked(page); });
}

// From the front page to the page of the visit; false when it did not open.
bool visit(MainView *view, const StoreVisit &v)
{
    switch (v.kind) {
    case StoreVisit::ListPage:
        return openListPage(view, v.index);
    case StoreVisit::CategoryList:
        return chooseList(view, MainView::ListCategories) &&
               qobject_cast<CategoryListStoreWidget *>(view->currentPage());
    case StoreVisit::Category:
        return chooseList(view, MainView::ListCategories) && openTile(view, v.index);
    case StoreVisit::Detail:
        // The order matters, as each step works on the page the one before it opened. For index 3
        // on listPage 1 it turns to page 1, double-clicks tile 3 and then checks that a detail
        // page came up.
        return openListPage(view, v.listPage) && openTile(view, v.index) &&
               qobject_cast<AppInfoPage *>(view->currentPage());
    }
    return false;
}
} // namespace

int Benches::memory(const QStringList &args)
{
    SignedInClient client = signedInClient(args);
    if (client.token.isEmpty())
        return 1;
    IconPaintWatcher icons;
    qApp->installEventFilter(&icons);
    goHome(client.view);
    qint64 afterFirst = 0;
    const std::vector<StoreVisit> visits = storeVisits();
    for (size_t i = 0; i < visits.size(); ++i) {
        // Each visit begins with a freshly opened front page, which visit() relies on, and ends at
        // home, so both memory figures are taken in the same place.
        if (openFrontPage(client.view, &icons) < 0 || !visit(client.view, visits[i])) {
            note(QStringLiteral("memory: store page %1 did not load").arg(i + 1));
            return 1;
        }
        goHome(client.view);
        // The baseline is taken after one whole visit, not before it, so what the client loads
        // once on first use of the store is not counted as growth.
        if (i == 0) {
            trimHeap();
            afterFirst = rssKiB();
        }
    }
    // Trimmed just as before the first figure; otherwise freed heap still held by the process
    // would show up as growth.
    trimHeap();
    result(QStringLiteral("memory_first_kib"), afterFirst);
    result(QStringLiteral("memory_last_kib"), rssKiB());
    return 0;
}

namespace {
// Longest time between two ticks of a 10 ms timer.
class TickGapMeter
{
public:
    TickGapMeter()
    {
        // Qt's default coarse timer may shift its ticks by some percent of the interval; a precise
        // one keeps that drift out of the gaps.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(TickMs);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = monotonicNs();
            // A gap includes the timer's own interval, so an undisturbed loop shows about 10 ms,
            // not 0.
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestEnd = now;
            }
            m_last = now;
        });
    }
    void start()
    {
        // Counts as a tick, so a block before the first real tick is measured as well.
        m_last = monotonicNs();
        m_longest = 0;
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        // Adds the gap still open at the stop: with a longest gap of 12 ms and the last tick 30 ms
        // ago, the result is 30.
        return std::max(m_longest, monotonicNs() - m_last) / 1e6;
    }
    // When the longest gap ended.
    qint64 longestEndNs() const { return m_longestEnd; }

private:
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestEnd = 0;
};

struct Transfer
{
    QString id;
    QString link;
};

// Started through the main view as a detail page does, one per turn of the
// event loop; returns how many the view took over (it shows a tile for each).
// The first one it does not take ends the attempt.
size_t startThroughView(MainView *view, const std::vector<Transfer> &transfers,
                        std::vector<std::unique_ptr<VelGlobalApp>> *records)
{
    size_t started = 0;
    for (const Transfer &t : transfers) {
        // The caller's vector owns the records, because the view gets a raw pointer that may be
        // used after this function returns. Growth of the vector moves only the unique_ptrs, so
        // earlier pointers stay valid.
        records->push_back(std::make_unique<VelGlobalApp>(t.id, QStringLiteral("Bench ") + t.id,
                                                          QString(), QString(), QString(),
                                                          QStringLiteral("1.0")));
        // Read before the call, so that the note tells the state downloadApp() met, not one it
        // caused.
        const bool locked = view->isNavigationLocked();
        view->downloadApp(nullptr, records->back().get(), t.link);
        if (!view->findLocalApp(t.id)) {
            note(QStringLiteral("responsiveness: no tile for download %1 (navigation %2)")
                     .arg(started + 1)
                     .arg(QLatin1String(locked ? "locked" : "free")));
            break;
        }
        ++started;
        spin(StartSpacingMs);
    }
    return started;
}

// What the main view does for a download, without it: a downloading record
// on a tile of the home grid and its DownloadThread.
void startDirect(MainView *view, const std::vector<Transfer> &transfers, int *pending, bool trace)
{
    VelPanel *grid = view->gridPage(view->currentGridPage());
    for (const Transfer &t : transfers) {
        auto *app = new VelLocalApp(t.id, QStringLiteral("Bench ") + t.id, QString(), QString(),
                                    QString(), QString(), QStringLiteral("1.0"), 0, true);
        grid->addApp(app);
        auto *download = new DownloadThread(app, t.link, view);
        // Counted before spin() below lets events in, so a download that ends within its spacing
        // time is already included.
        ++*pending;
        // Holds its values by copy because it runs after this function has returned; the counter
        // behind pending must live on in the caller. Success and failure both count down, so 0
        // means that all have ended, not that all succeeded.
        const auto done = [pending, trace, id = t.id](DownloadThread *) {
            --*pending;
            if (trace)
                note(QStringLiteral("%1 ms: %2 ended").arg(monotonicNs() / 1000000).arg(id));
        };
        QObject::connect(download, &DownloadThread::downloadFinished, view, done);
        QObject::connect(download, &DownloadThread::downloadFailed, view, done);
        spin(StartSpacingMs);
    }
}
} // namespace

int Benches::responsiveness(const QStringList &args)
{
    const QString work = option(args, QStringLiteral("work"));
    const QString base = option(args, QStringLiteral("base"));
    const int slowCount = option(args, QStringLiteral("slow"), QStringLiteral("10")).toInt();
    const bool trace = args.contains(QStringLiteral("--trace"));
    // The program's application object has to be a BenchApplication here, since instance() returns
    // null for any other type.
    BenchApplication::instance()->setTracing(trace);
    QDir().mkpath(work);
    QDir::setCurrent(work);
    writeSettings(work, base, work + QStringLiteral("/apps"));
    std::unique_ptr<MainWindow> window = showClient();
    MainView *view = mainViewOf(window.get());
    if (!view)
        return 1;
    // Lets the work of start-up finish first, so that it does not appear as a gap of the
    // downloads.
    spin(SettleMs);

    std::vector<Transfer> transfers;
    // With the default of 10 this gives ids 30000 to 30009 and links slow-0 to slow-9. The unpack
    // id 30999 stays distinct as long as --slow is below 1000.
    for (int i = 0; i < slowCount; ++i)
        transfers.push_back({QStringLiteral("%1").arg(30000 + i),
                             base + QStringLiteral("/link/slow-%1.bin.html").arg(i)});
    const QString unpackId = QStringLiteral("30999");
    // Added last, so it starts once the slow ones have been started; with the default there are 11
    // transfers.
    transfers.push_back({unpackId, base + QStringLiteral("/link/unpack.zip.html")});

    TickGapMeter meter;
    // Runs before the first download is started, so the cost of starting them counts too.
    meter.start();
    if (trace)
        note(QStringLiteral("%1 ms: downloads start").arg(monotonicNs() / 1000000));
    std::vector<std::unique_ptr<VelGlobalApp>> records;
    int pending = 0;
    const size_t viaView = startThroughView(view, transfers, &records);
    // A partial start, say 4 of 11, ends the run, since some downloads would be missing from the
    // load. Only when the very first one is refused does startDirect() take over.
    if (viaView > 0 && viaView < transfers.size()) {
        note(QStringLiteral("responsiveness: MainView::downloadApp refused download %1")
                 .arg(viaView + 1));
        return 1;
    }
    if (viaView == 0) {
        note(QStringLiteral("responsiveness: MainView::downloadApp starts no download; "
                            "the downloads run as DownloadThreads on home-grid tiles"));
        startDirect(view, transfers, &pending, trace);
    }
    // The end is seen in two ways: the view knows the downloads it took over, while those of
    // startDirect() are known only through the pending counter.
    const bool ended = waitFor([&] { return viaView > 0 ? !view->hasDownloads() : pending == 0; },
                               DownloadsTimeoutMs);
    // Stopped before the notes and the folder check below, so their time is not measured.
    const double longestGapMs = meter.stopMs();
    if (trace)
        note(QStringLiteral("%1 ms: the longest gap (%2 ms) ended")
                 .arg(meter.longestEndNs() / 1000000)
                 .arg(longestGapMs));
    for (const QString &slow : BenchApplication::instance()->slowEvents())
        note(slow);
    // count() includes "." and "..", so more than 2 means that at least one real entry was
    // unpacked.
    const bool unpacked = QDir(work + QStringLiteral("/apps/") + unpackId).count() > 2;
    if (!ended || !unpacked) {
        note(QStringLiteral("responsiveness: the downloads did not all finish"));
        return 1;
    }
    result(QStringLiteral("tick_gap_ms"), longestGapMs);
    // Tells the reader of the results which way the downloads were started: 1 through the main
    // view, 0 through startDirect().
    result(QStringLiteral("via_main_view"), viaView > 0 ? 1 : 0);
    return 0;
}
