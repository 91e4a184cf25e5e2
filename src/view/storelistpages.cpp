/*
 * Creates the store widget for a list selector entry, either as a fresh list or as a search begun
 * from the page now shown. listPage passes null where searchPage passes the current page, so only
 * a search is linked to the page it came from.
 */
#include "view/storelistpages.h"

#include "store/boughtappsstorewidget.h"
#include "store/categoryliststorewidget.h"
#include "store/searchresultstorewidget.h"
#include "store/specialonlineappsstorewidget.h"
#include "store/toppagestorewidget.h"

OnlineStoreWidget *StoreListPages::listPage(int entry, VelApp *app, const QString &userId,
                                            const QString &token, QWidget *host)
{
    switch (entry) {
    case All:
        return new TopPageStoreWidget(app, userId, token, host, nullptr, -1, 0);
    case Purchased:
        return new BoughtAppsStoreWidget(app, userId, token, QString(), host, nullptr, -1, 0);
    case TopRated:
    case TopDownloaded:
    case Latest:
        // The difference numbers the three special lists from 0: TopRated gives 0, TopDownloaded 1
        // and Latest 4 - 2 = 2. These entries must therefore stay adjacent and in this order.
        return new SpecialOnlineAppsStoreWidget(app, userId, token, entry - TopRated, QString(),
                                                host, nullptr, -1, 0);
    case Categories:
        return new CategoryListStoreWidget(app, userId, token, host, nullptr);
    default:
        return nullptr;
    }
}

OnlineStoreWidget *StoreListPages::searchPage(int entry, OnlineStoreWidget *current,
                                              const QString &pattern, QWidget *host)
{
    // The session comes from the current page, which must not be null.
    VelApp *app = current->app();
    const QString userId = current->userId();
    const QString token = current->token();
    if (entry == Purchased)
        return new BoughtAppsStoreWidget(app, userId, token, pattern, host, current, -1, 0);
    if (entry == Categories) {
        if (current->categoryId().isEmpty())
            return nullptr;
        return new SearchResultStoreWidget(app, userId, token, pattern, current->categoryId(), host,
                                           current, -1, 0);
    }
    // Any remaining entry searches with an empty category id.
    return new SearchResultStoreWidget(app, userId, token, pattern, QString(), host, current, -1,
                                       0);
}
