/*
 * Readies the home view for a download: asks about a running app, lets the coordinator choose
 * record and tile, then shows the grid page and focuses the tile. This object or the store record
 * may go while the question is open, so both are held by QPointer and tested again afterwards.
 */
#include "view/downloadstart.h"

#include "app/velmessagebox.h"
#include "local/thumbnailitem.h"
#include "local/velpanel.h"
#include "model/velglobalapp.h"
#include "view/appprocesses.h"
#include "view/downloadcoordinator.h"
#include "view/hometiles.h"
#include "view/viewswitch.h"

#include <QPointer>

DownloadStart::DownloadStart(QWidget *view, HomeTiles &home, ViewSwitch &views,
                             AppProcesses &processes, DownloadCoordinator &downloads)
    : QObject(view), m_view(view), m_home(home), m_views(views), m_processes(processes),
      m_downloads(downloads)
{}

VelLocalApp *DownloadStart::prepare(VelGlobalApp *app)
{
    QPointer<DownloadStart> self(this);
    QPointer<VelGlobalApp> store(app);
    const bool proceed = store && mayStopRunning(store);
    if (!self)
        return nullptr;
    // A refusal keeps these values: no record, no tile, and the current grid page, which is then
    // shown all the same.
    DownloadCoordinator::Target target{nullptr, nullptr, m_home.shownIndex()};
    if (proceed && store)
        target = m_downloads.prepare(*store, m_home.shownIndex());
    m_views.showGridPage(target.gridPage);
    m_home.shownPage()->show();
    if (target.tile)
        target.tile->setFocus();
    return target.record;
}

// A running app is stopped before its files are replaced, if the user wants.
bool DownloadStart::mayStopRunning(VelGlobalApp *app)
{
    if (!m_processes.isRunning(app->id()))
        return true;
    QPointer<DownloadStart> self(this);
    QPointer<VelGlobalApp> store(app);
    const bool yes =
        VelMessageBox::ask(QStringLiteral("This app is running. To update, you have to stop it. "
                                          "Do you want to update?"),
                           VelMessageBox::Yes | VelMessageBox::No, m_view) == VelMessageBox::Yes;
    // From here on the id is read through store, as the raw pointer may be dangling after the
    // dialog.
    if (!self || !yes || !store)
        return false;
    m_processes.kill(store->id());
    return true;
}
