/*
 * Lists the store apps for a pattern and a category id, one page of results per widget. loadPage()
 * hands the count call, the title step and the list call to loadApps(), which runs them in that
 * order. createPage() builds a sibling with the same search and another index.
 */
#include "store/searchresultstorewidget.h"

#include "model/velcategory.h"
#include "store/categoryservice.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

SearchResultStoreWidget::SearchResultStoreWidget(VelApp *app, QString userId, QString token,
                                                 QString pattern, QString categoryId,
                                                 QWidget *parent, VelAppWidget *previous,
                                                 int appCount, int pageIndex)
    : OnlineStoreWidget(app, std::move(userId), std::move(token), parent, previous, AppPanelKind,
                        appCount, pageIndex),
      m_pattern(std::move(pattern))
{
    setCategoryId(categoryId);
    setKind(KindSearchResult);
}

void SearchResultStoreWidget::setTitle()
{
    // The pattern takes precedence in the title; a category given along with it still narrows the
    // search but is not named.
    if (!m_pattern.isEmpty()) {
        setPath(QStringLiteral("Search result for pattern \"") + m_pattern + QLatin1Char('"'));
        return;
    }
    if (categoryId().isEmpty()) {
        setPath(QString());
        return;
    }
    // The lookup may fetch the category list and wait, so the page is checked before its path is
    // set.
    QPointer<SearchResultStoreWidget> self(this);
    CategoryService service(userId(), token());
    const VelCategory *category = service.findCategory(categoryId());
    if (!self)
        return;
    // An unknown category, or a list that could not be had, leaves the path empty and does not
    // stop the load.
    setPath(category ? QStringLiteral("Category: ") + category->name() : QString());
}

int SearchResultStoreWidget::loadPage()
{
    // The service calls work on copies because the page may be deleted while they wait; only the
    // title step captures this, and loadApps() runs it while the page is alive.
    const QString user = userId();
    const QString session = token();
    const QString pattern = m_pattern;
    const QString category = categoryId();
    return loadApps(
        [user, session, pattern, category](int &count) {
            int code = 0;
            wsResponseParser::WS_SearchAppsCount(
                wsRequestBuilder::WS_SearchAppsCount(user, pattern, category, session), code,
                count);
            return code;
        },
        [this] { setTitle(); },
        [user, session, pattern, category](int from, int to, QList<VelGlobalApp *> &apps) {
            int code = 0;
            wsResponseParser::WS_SearchApps(
                wsRequestBuilder::WS_SearchApps(user, pattern, category, from, to, session), code,
                apps);
            return code;
        },
        StatusShown);
}

VelAppWidget *SearchResultStoreWidget::createPage(int index)
{
    // Passing appCount() spares the new page a second count request.
    return loadCreatedPage(new SearchResultStoreWidget(app(), userId(), token(), m_pattern,
                                                       categoryId(), parentWidget(), this,
                                                       appCount(), index));
}
