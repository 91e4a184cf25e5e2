#pragma once

#include <QString>

class OnlineStoreWidget;
class QWidget;
class VelApp;

// The store page each list selector entry opens, and the search page for the list shown.
class StoreListPages
{
public:
    // Entries of the list selector, in order.
    enum Entry
    {
        All = 0,
        Purchased,
        TopRated,
        TopDownloaded,
        Latest,
        Categories
    };

    // Null for an entry that is not one.
    static OnlineStoreWidget *listPage(int entry, VelApp *app, const QString &userId,
                                       const QString &token, QWidget *host);
    // Null when the categories list is shown and no category is open.
    static OnlineStoreWidget *searchPage(int entry, OnlineStoreWidget *current,
                                         const QString &pattern, QWidget *host);
};
