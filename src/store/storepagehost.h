#pragma once

#include <QString>
#include <QWidget>

class VelApp;
class VelAppWidget;
class VelGlobalApp;
class VelLocalApp;

// What the store pages need from the view that holds them (their parent
// widget, the main view): the installed copy of an app, stopping its
// download, and taking over a download link.
class StorePageHost
{
public:
    virtual ~StorePageHost() = default;

    // The installed-app record with this id, or null.
    virtual VelLocalApp *findLocalApp(QString id) = 0;
    // Stops the running download of the installed app with app's id.
    virtual void stopDownloadFor(VelApp *app) = 0;
    // Takes over the download of a store app whose link the page obtained.
    virtual void downloadApp(VelAppWidget *page, VelGlobalApp *app, QString url) = 0;

    // The host of a page: its parent widget, when that is a host.
    static StorePageHost *of(const QWidget *page)
    {
        return page ? dynamic_cast<StorePageHost *>(page->parentWidget()) : nullptr;
    }
};
