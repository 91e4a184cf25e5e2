#pragma once

#include "model/velglobalapp.h"
#include "store/storepagehost.h"
#include "view/velappwidget.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class VelLocalApp;

// Stands in for the main view as the parent of store pages: holds a few
// installed-app records, records what the pages ask of it, and shows the
// page a page switches to.
class FakeStoreHost : public QWidget, public StorePageHost
{
    Q_OBJECT
public:
    struct Download
    {
        QPointer<VelAppWidget> page;
        QPointer<VelGlobalApp> app;
        QString appId;
        QString url;
    };

    FakeStoreHost();
    ~FakeStoreHost() override;

    // An installed copy of a store app.
    VelLocalApp *install(const QString &id, const QString &version, bool downloading = false);

    VelLocalApp *findLocalApp(QString id) override;
    void stopDownloadFor(VelApp *app) override;
    void downloadApp(VelAppWidget *page, VelGlobalApp *app, QString url) override;

    QStringList stoppedIds() const { return m_stopped; }
    QList<Download> downloads() const { return m_downloads; }

    // Connects a page's switchWidget so that the page switched to is shown
    // and remembered (what the main view does).
    void follow(VelAppWidget *page);
    VelAppWidget *current() const { return m_current; }

private:
    std::vector<std::unique_ptr<VelLocalApp>> m_installed;
    QStringList m_stopped;
    QList<Download> m_downloads;
    QPointer<VelAppWidget> m_current;
};
