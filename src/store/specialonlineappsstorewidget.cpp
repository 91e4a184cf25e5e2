/*
 * Lists apps by one of three rankings, optionally within a category, one page of results per
 * widget. The list type picks both the title and the service call that fetches the records.
 * Counting, paging, tiles and failures are left to loadApps(), which receives the calls from
 * loadPage(), and createPage() makes a sibling for another page index.
 */
#include "store/specialonlineappsstorewidget.h"

#include "model/velcategory.h"
#include "store/categoryservice.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

SpecialOnlineAppsStoreWidget::SpecialOnlineAppsStoreWidget(VelApp *app, QString userId,
                                                           QString token, int listType,
                                                           QString categoryId, QWidget *parent,
                                                           VelAppWidget *previous, int appCount,
                                                           int pageIndex)
    : OnlineStoreWidget(app, std::move(userId), std::move(token), parent, previous, AppPanelKind,
                        appCount, pageIndex),
      m_listType(listType)
{
    setCategoryId(categoryId);
    setKind(KindSpecialApps);
}

QString SpecialOnlineAppsStoreWidget::listTitle(int listType)
{
    switch (listType) {
    case TopRated:
        return QStringLiteral("Top Rated");
    case TopDownloaded:
        return QStringLiteral("Top Download");
    case Latest:
        return QStringLiteral("Latest Apps");
    // An unknown type gets an empty title, and its list call asks the store for nothing.
    default:
        return QString();
    }
}

void SpecialOnlineAppsStoreWidget::setTitle()
{
    QString title = listTitle(m_listType);
    if (!categoryId().isEmpty()) {
        // Finding the name may fetch the category list and wait, during which the page can be
        // deleted.
        QPointer<SpecialOnlineAppsStoreWidget> self(this);
        CategoryService service(userId(), token());
        const VelCategory *category = service.findCategory(categoryId());
        if (!self)
            return;
        // For TopRated and a category named Games the path becomes "Top Rated in category Games";
        // if the category is not found, the plain list title stays.
        if (category)
            title += QStringLiteral(" in category ") + category->name();
    }
    setPath(title);
}

int SpecialOnlineAppsStoreWidget::loadPage()
{
    // Copies for the two service calls, which must not reach into the page because it may be
    // deleted while they wait.
    const QString user = userId();
    const QString session = token();
    const QString category = categoryId();
    const int type = m_listType;
    // The number of pages always comes from the whole catalogue.
    const CountCall count = [user, session](int &items) {
        int code = 0;
        wsResponseParser::WS_SearchAppsCount(
            wsRequestBuilder::WS_SearchAppsCount(user, QString(), QString(), session), code, items);
        return code;
    };
    const ListCall list = [user, session, category, type](int from, int to,
                                                          QList<VelGlobalApp *> &apps) {
        int code = 0;
        // The three calls take the same arguments and differ only in the ranking, and each fills
        // code and apps for loadApps() to judge.
        switch (type) {
        case TopRated:
            wsResponseParser::WS_GetTopRatedApp(
                wsRequestBuilder::WS_GetTopRatedApp(user, category, from, to, session), code, apps);
            break;
        case TopDownloaded:
            wsResponseParser::WS_GetTopDownloadedApp(
                wsRequestBuilder::WS_GetTopDownloadedApp(user, category, from, to, session), code,
                apps);
            break;
        case Latest:
            wsResponseParser::WS_GetNewestApp(
                wsRequestBuilder::WS_GetNewestApp(user, category, from, to, session), code, apps);
            break;
        // Code stays 0 and the list empty, so loadApps() treats this as a success and shows "No
        // data found!".
        default:
            break;
        }
        return code;
    };
    // The title step may capture this, since loadApps() checks that the page is alive before
    // running it.
    return loadApps(
        count, [this] { setTitle(); }, list, StatusShown);
}

VelAppWidget *SpecialOnlineAppsStoreWidget::createPage(int index)
{
    // The known count goes along, so the new page sends only its list request, and this page
    // becomes its previous one.
    return loadCreatedPage(new SpecialOnlineAppsStoreWidget(app(), userId(), token(), m_listType,
                                                            categoryId(), parentWidget(), this,
                                                            appCount(), index));
}
