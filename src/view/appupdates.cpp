/*
 * Compares the installed apps with the store's records and updates the outdated ones together. A
 * check fills m_store; appsWithUpdates matches it with the home tiles' records, and recount passes
 * the number on to the action, the selector entry and the badge. updateAll opens a Run, asks for
 * one link per app and hands each link to the download coordinator, whose signals settle the apps
 * one by one. While m_run is set, check results are ignored and no second run starts; once nothing
 * is pending, tellOutcome closes it.
 */
#include "view/appupdates.h"

#include "app/velmessagebox.h"
#include "app/velstyle.h"
#include "install/downloadthread.h"
#include "local/localgridappwidget.h"
#include "local/upgradeappswidget.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "view/appprocesses.h"
#include "view/downloadcoordinator.h"
#include "view/hometiles.h"
#include "view/velcombobox.h"
#include "ws/systeminfo.h"
#include "ws/wsasynccall.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QAction>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Over the top right corner of the Store tile, favourites slot 0.
constexpr QRect BadgeGeometry(87 + 96 - 30, 14, 22, 14);
// The 7px radius is half of the badge's height of 14, so its ends are fully round.
constexpr const char *BadgeStyle =
    "background-color:#d9342b;color:white;border-radius:7px;font-size:9px;font-weight:bold;";
constexpr const char *RunningQuestion =
    "Some of these apps are running. To update them, you have to stop them. Do you want to "
    "update?";

} // namespace

// One "Update all": the apps still to end, by id with their names, and how
// the ended ones went.
struct AppUpdates::Run
{
    // Calls still without a reply, with their app's id. requestLink enters an app here and in
    // pending; the reply clears this entry, the app's success or failure the other.
    QHash<WsAsyncCall *, QString> links;
    QHash<QString, QString> pending;
    int updated = 0;
    QList<UpdateRules::Failure> failures;
};

AppUpdates::AppUpdates(QWidget *view, HomeTiles &home, DownloadCoordinator &downloads,
                       AppProcesses &processes, VelComboBox *selector)
    : QObject(view), m_view(view), m_home(home), m_downloads(downloads), m_processes(processes),
      m_selector(selector), m_check(new UpdateCheck(this)),
      m_manager(new QNetworkAccessManager(this)),
      m_updateAll(new QAction(QStringLiteral("Update all"), this)), m_badge(new QLabel(view))
{
    m_badge->setObjectName(QStringLiteral("lbUpdatesBadge"));
    m_badge->setGeometry(BadgeGeometry);
    m_badge->setAlignment(Qt::AlignCenter);
    VelStyle::setSheet(m_badge, QLatin1String(BadgeStyle));
    // Clicks pass through the badge to the tile under it.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->hide();
    m_updateAll->setObjectName(QStringLiteral("actionUpdateAll"));
    m_updateAll->setEnabled(false);
    connect(m_updateAll, &QAction::triggered, this, &AppUpdates::updateAll);
    connect(m_check, &UpdateCheck::finished, this, &AppUpdates::checkFinished);
    // These signals come for every download, also one started outside a run; downloadEnded tells
    // them apart.
    connect(&m_downloads, &DownloadCoordinator::downloadFinished, this,
            [this](DownloadThread *download) { downloadEnded(download, true); });
    connect(&m_downloads, &DownloadCoordinator::downloadFailed, this,
            [this](DownloadThread *download) { downloadEnded(download, false); });
}

// Defined here because unique_ptr needs the complete Run to delete it, and the header only
// declares that type.
AppUpdates::~AppUpdates() = default;

void AppUpdates::check(const QString &userId, const QString &token)
{
    // Stored even when the check is skipped, since requestLink reads both.
    m_userId = userId;
    m_token = token;
    if (m_run)
        return;
    QStringList ids;
    for (const VelLocalApp *app : m_home.installedApps())
        ids.append(app->id());
    m_check->start(userId, token, ids);
}

void AppUpdates::checkFinished()
{
    // A check begun before the run can end during it; m_store must stay as it is, because
    // startUpdate still looks its apps up there.
    if (m_run)
        return;
    // The lists are compared by record and order, so a newer store version of an app already
    // listed emits nothing.
    const QList<VelApp *> before = appsWithUpdates();
    m_store = m_check->takeRecords();
    recount();
    if (appsWithUpdates() != before)
        emit listChanged();
}

// Keeps the order of the installed apps and passes over those without a store record.
QList<VelApp *> AppUpdates::appsWithUpdates() const
{
    QList<VelApp *> apps;
    for (VelLocalApp *app : m_home.installedApps()) {
        const auto found = m_store.find(app->id());
        if (found != m_store.end() &&
            UpdateRules::hasUpdate(app->version(), found->second->version()))
            apps.append(app);
    }
    return apps;
}

void AppUpdates::recount()
{
    const int count = int(appsWithUpdates().size());
    // Set before the early return below, because the end of a run changes m_run even when the
    // count stays the same.
    m_updateAll->setEnabled(count > 0 && !m_run);
    m_selector->setItemText(SelectorEntry, UpdateRules::entryText(count));
    m_badge->setText(UpdateRules::badgeText(count));
    m_badge->setVisible(count > 0 && m_storeTileShown);
    if (count == m_count)
        return;
    m_count = count;
    emit countChanged(count);
}

void AppUpdates::setStoreTileShown(bool shown)
{
    m_storeTileShown = shown;
    m_badge->setVisible(m_count > 0 && shown);
    m_badge->raise();
}

UpgradeAppsWidget *AppUpdates::createPage(VelApp *app, QWidget *parent)
{
    // Brings the badge and the selector entry in line with the list built next.
    recount();
    m_list = appsWithUpdates();
    auto *page = new UpgradeAppsWidget(&m_list, app, QLatin1String(PathText), parent, nullptr, 0);
    page->setUpdateAllAction(m_updateAll);
    return page;
}

// ---- Update all ------------------------------------------------------------

void AppUpdates::updateAll()
{
    if (m_run)
        return;
    QList<VelApp *> apps = appsWithUpdates();
    QList<VelApp *> idle;
    for (VelApp *app : std::as_const(apps)) {
        // An app already downloading is left out, since preparing it again would drop that
        // download. The cast holds because appsWithUpdates collects VelLocalApp records only.
        if (!static_cast<VelLocalApp *>(app)->isDownloading())
            idle.append(app);
    }
    if (idle.isEmpty())
        return;
    // Set before the question: keepRunningApps writes its failures there, and a second trigger
    // while the dialog is open returns early.
    m_run = std::make_unique<Run>();
    m_updateAll->setEnabled(false);
    // False means this object is gone, so no member may be touched after it.
    if (!keepRunningApps(idle))
        return;
    for (VelApp *app : std::as_const(idle))
        requestLink(app);
    // Needed when no link was requested: if two apps are chosen, both run and the user says No,
    // the run holds two failures and nothing pending, and ends here.
    finishRunIfDone();
}

// Asks once for all running apps. False when this object went meanwhile.
bool AppUpdates::keepRunningApps(QList<VelApp *> &apps)
{
    QStringList running;
    // Ids and names are copied before the dialog, as the pointers in apps may be dangling after
    // it.
    QHash<QString, QString> names;
    for (VelApp *app : std::as_const(apps)) {
        names.insert(app->id(), app->name());
        if (m_processes.isRunning(app->id()))
            running.append(app->id());
    }
    if (running.isEmpty())
        return true;
    QPointer<AppUpdates> self(this);
    const bool stop =
        VelMessageBox::ask(QLatin1String(RunningQuestion), VelMessageBox::Yes | VelMessageBox::No,
                           m_view) == VelMessageBox::Yes;
    if (!self)
        return false;
    // The dialog's wait may have let records go: only those still there.
    apps.clear();
    // Rebuilds apps in the hash's order. An app whose record went is dropped without counting as a
    // failure.
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        VelLocalApp *record = m_home.findLocalApp(it.key());
        if (!record)
            continue;
        if (running.contains(it.key()) && !stop) {
            m_run->failures.append(
                {it.value(), UpdateRules::reason(UpdateRules::Stage::StillRunning)});
            continue;
        }
        // Each kill sleeps KillWaitMs in this thread, so three running apps take about 600 ms
        // before the first link is requested.
        if (running.contains(it.key()))
            m_processes.kill(it.key());
        apps.append(record);
    }
    return true;
}

void AppUpdates::requestLink(VelApp *app)
{
    SystemInfo info;
    auto *call = new WsAsyncCall(m_manager, this);
    // Both entries are made before the call starts, so linkArrived finds them however soon the
    // reply comes.
    m_run->links.insert(call, app->id());
    m_run->pending.insert(app->id(), app->name());
    connect(call, &WsAsyncCall::finished, this, &AppUpdates::linkArrived);
    call->start(wsRequestBuilder::WS_GenDownloadLink(m_userId, app->id(), m_token, info.osVersion(),
                                                     info.bits()));
}

void AppUpdates::linkArrived(WsAsyncCall *call)
{
    // Deleted later because the call is still emitting the signal that led here.
    call->deleteLater();
    if (!m_run)
        return;
    const QString id = m_run->links.take(call);
    int code = wsResponseParser::TransportFailure;
    QString link;
    if (!call->failed())
        wsResponseParser::parseDownloadLink(call->replyText(), code, link);
    // A failed call leaves link empty and so ends here as well, like a reply with a code above 1.
    if (code > 1 || link.isEmpty())
        fail(id, UpdateRules::Stage::NoLink);
    else
        startUpdate(id, link);
    // Failing may have settled the last app, with no download left to report the end.
    finishRunIfDone();
}

void AppUpdates::startUpdate(const QString &id, const QString &link)
{
    const auto store = m_store.find(id);
    VelLocalApp *record = m_home.findLocalApp(id);
    // Either record may have gone while the link was on its way.
    if (store == m_store.end() || !record) {
        fail(id, UpdateRules::Stage::NoLink);
        return;
    }
    const DownloadCoordinator::Target target =
        m_downloads.prepare(*store->second, m_home.shownIndex());
    m_downloads.start(target.record, link);
}

void AppUpdates::downloadEnded(DownloadThread *download, bool installed)
{
    VelLocalApp *app = download->app();
    if (!app)
        return;
    const QString id = app->id();
    // A failed new install takes its record away: no page may keep its tile.
    if (!installed && m_home.findLocalApp(id) != app)
        removeFromPages(id);
    if (!m_run || !m_run->pending.contains(id)) {
        // During a run the recount is left to tellOutcome; otherwise the count follows each
        // download at once.
        if (!m_run)
            recount();
        return;
    }
    if (installed) {
        m_run->pending.remove(id);
        // The order of the cases matters: a download cancelled while installing counts as
        // cancelled, and only then does the state tell an install failure from a broken transfer.
        ++m_run->updated;
    } else if (download->isCancelled()) {
        fail(id, UpdateRules::Stage::Cancelled);
    } else if (download->state() >= DownloadThread::Installing) {
        fail(id, UpdateRules::Stage::Install, download->installFailureCause());
    } else {
        fail(id, UpdateRules::Stage::Transfer);
    }
    finishRunIfDone();
}

// Needs a run. Taking the id out of pending both yields the name for the summary and settles the
// app.
void AppUpdates::fail(const QString &id, UpdateRules::Stage stage, const QString &cause)
{
    const QString name = m_run->pending.take(id);
    m_run->failures.append({name, UpdateRules::reason(stage, cause)});
}

void AppUpdates::finishRunIfDone()
{
    if (m_run && m_run->pending.isEmpty() && m_run->links.isEmpty())
        // Not inside the download's own report.
        QTimer::singleShot(0, this, &AppUpdates::tellOutcome);
}

void AppUpdates::tellOutcome()
{
    // Several timers may be queued for one run; the first one to get here moves m_run out and the
    // others return.
    if (!m_run || !m_run->pending.isEmpty())
        return;
    // Moved out first, so recount can enable the action again, and the results stay valid should
    // this object go during the dialog.
    const std::unique_ptr<Run> run = std::move(m_run);
    recount();
    QPointer<AppUpdates> self(this);
    VelMessageBox::ask(UpdateRules::summary(run->updated, run->failures), VelMessageBox::Ok,
                       m_view);
    // Emitted whatever the outcome, so a shown list is rebuilt even if every update failed.
    if (self)
        emit listChanged();
}

void AppUpdates::removeFromPages(const QString &id)
{
    // The search covers all descendants of the view, not just its direct children.
    for (LocalGridAppWidget *page : m_view->findChildren<LocalGridAppWidget *>()) {
        if (!page->isDisposed())
            page->removeApp(id);
    }
}
