/*
 * Gives store pages a parent widget that keeps installed apps in memory and logs stop and download
 * requests instead of carrying them out. Tests fill it with install(), hand a page to follow(),
 * and read the logs back afterwards.
 */
#include "fakestorehost.h"

#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "view/velappwidget.h"

FakeStoreHost::FakeStoreHost()
{
    resize(675, 480);
}

FakeStoreHost::~FakeStoreHost() = default;

VelLocalApp *FakeStoreHost::install(const QString &id, const QString &version, bool downloading)
{
    // The host owns each record through a unique_ptr, so returned pointers stay valid when the
    // vector grows.
    m_installed.push_back(std::make_unique<VelLocalApp>(
        id, id, QString(), QStringLiteral("/apps/") + id, id + QStringLiteral(".exe"), QString(),
        version, 0, downloading));
    return m_installed.back().get();
}

VelLocalApp *FakeStoreHost::findLocalApp(QString id)
{
    for (const auto &app : m_installed) {
        if (app->id() == id)
            return app.get();
    }
    return nullptr;
}

void FakeStoreHost::stopDownloadFor(VelApp *app)
{
    // A null app is logged as an empty id, so the call still counts.
    m_stopped.append(app ? app->id() : QString());
    if (VelLocalApp *local = app ? findLocalApp(app->id()) : nullptr)
        local->setDownloading(false);
}

void FakeStoreHost::downloadApp(VelAppWidget *page, VelGlobalApp *app, QString url)
{
    // The id is copied because the app pointer turns null once the app is deleted.
    m_downloads.append({page, app, app ? app->id() : QString(), url});
}

void FakeStoreHost::follow(VelAppWidget *page)
{
    m_current = page;
    connect(page, &VelAppWidget::switchWidget, this, [this](VelAppWidget *next) {
        next->move(87, 150);
        next->show();
        // Following the next page too keeps a chain of switches going.
        follow(next);
    });
}
