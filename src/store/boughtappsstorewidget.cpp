/*
 * Shows the user's purchased apps page by page, optionally narrowed by a pattern. loadPage gives
 * the base class three callbacks, for the count, the page's path text and a range of apps, and the
 * base class decides when to run them. Each service callback returns the reply's code.
 */
#include "store/boughtappsstorewidget.h"

#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

BoughtAppsStoreWidget::BoughtAppsStoreWidget(VelApp *app, QString userId, QString token,
                                             QString pattern, QWidget *parent,
                                             VelAppWidget *previous, int appCount, int pageIndex)
    : OnlineStoreWidget(app, std::move(userId), std::move(token), parent, previous, AppPanelKind,
                        appCount, pageIndex),
      m_pattern(std::move(pattern))
{
    setKind(KindBoughtApps);
}

int BoughtAppsStoreWidget::loadPage()
{
    // The two service callbacks hold copies of these, so they do not reach back into the page.
    const QString user = userId();
    const QString session = token();
    const QString pattern = m_pattern;
    return loadApps(
        [user, session, pattern](int &count) {
            int code = 0;
            wsResponseParser::WS_BoughtAppsCount(
                wsRequestBuilder::WS_BoughtAppsCount(user, pattern, session), code, count);
            return code;
        },
        [this] {
            // The pattern chess gives: Purchased apps with pattern "chess".
            setPath(m_pattern.isEmpty() ? QStringLiteral("Purchased apps")
                                        : QStringLiteral("Purchased apps with pattern \"") +
                                              m_pattern + QLatin1Char('"'));
        },
        [user, session, pattern](int from, int to, QList<VelGlobalApp *> &apps) {
            int code = 0;
            wsResponseParser::WS_BoughtApps(
                wsRequestBuilder::WS_BoughtApps(user, pattern, from, to, session), code, apps);
            return code;
        },
        StatusReady);
}

VelAppWidget *BoughtAppsStoreWidget::createPage(int index)
{
    // The new page gets the same pattern and the known count, and this page as its previous one.
    return loadCreatedPage(new BoughtAppsStoreWidget(app(), userId(), token(), m_pattern,
                                                     parentWidget(), this, appCount(), index));
}
