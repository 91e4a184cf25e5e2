/*
 * Fills a store page from the search service with both search texts left empty. loadPage() hands
 * the base class one step that counts the apps and one that fetches a from–to range, and
 * createPage() builds a further page through the same constructor.
 */
#include "store/toppagestorewidget.h"

#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

TopPageStoreWidget::TopPageStoreWidget(VelApp *app, QString userId, QString token, QWidget *parent,
                                       VelAppWidget *previous, int appCount, int pageIndex)
    : OnlineStoreWidget(app, std::move(userId), std::move(token), parent, previous, AppPanelKind,
                        appCount, pageIndex)
{
    setKind(KindOnline);
}

int TopPageStoreWidget::loadPage()
{
    // Copied into locals so the steps hold their own values and need no access to this page.
    const QString user = userId();
    const QString session = token();
    return loadApps(
        [user, session](int &count) {
            int code = 0;
            wsResponseParser::WS_SearchAppsCount(
                wsRequestBuilder::WS_SearchAppsCount(user, QString(), QString(), session), code,
                count);
            return code;
        },
        [] {},
        [user, session](int from, int to, QList<VelGlobalApp *> &apps) {
            int code = 0;
            wsResponseParser::WS_SearchApps(
                wsRequestBuilder::WS_SearchApps(user, QString(), QString(), from, to, session),
                code, apps);
            return code;
        },
        StatusShown);
}

VelAppWidget *TopPageStoreWidget::createPage(int index)
{
    // The new page shares this one's parent and gets this page as its previous one.
    return loadCreatedPage(
        new TopPageStoreWidget(app(), userId(), token(), parentWidget(), this, appCount(), index));
}
