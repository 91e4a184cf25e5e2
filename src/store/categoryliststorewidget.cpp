/*
 * Puts the shared category records on one page of tiles and opens a search result page for the
 * tile the user activates. Loading reads the list held by CategoryService and asks the store only
 * while that list is empty. The records outlive the page, so reloading and destruction take the
 * tiles off the panel and leave the records alone.
 */
#include "store/categoryliststorewidget.h"

#include "local/velpanel.h"
#include "model/velcategory.h"
#include "store/categoryservice.h"
#include "store/searchresultstorewidget.h"

#include <QLabel>

CategoryListStoreWidget::CategoryListStoreWidget(VelApp *app, QString userId, QString token,
                                                 QWidget *parent, VelAppWidget *previous)
    : OnlineStoreWidget(app, std::move(userId), std::move(token), parent, previous,
                        CategoryPanelKind, NoCount, 0)
{
    setKind(KindCategoryList);
    setPageCount(1);
}

CategoryListStoreWidget::~CategoryListStoreWidget()
{
    discardTiles();
}

int CategoryListStoreWidget::loadPage()
{
    QList<VelCategory *> categories = CategoryService::categoryCache();
    if (categories.isEmpty()) {
        // The fetch waits for its reply and the page may be deleted meanwhile, so self is tested
        // before any member is used.
        QPointer<CategoryListStoreWidget> self(this);
        CategoryService service(userId(), token());
        const int code = service.fetchCategoriesCode();
        if (!self || isDisposed())
            return StatusAborted;
        if (code > 1)
            return failed(code);
        // Read the list again instead of using a reply: another lookup may have filled it during
        // the wait, and those records are the ones kept.
        categories = CategoryService::categoryCache();
    }
    if (categories.isEmpty())
        showNoData();
    for (VelCategory *category : categories)
        panel()->addApp(category);
    return StatusReady;
}

void CategoryListStoreWidget::discardTiles()
{
    VelPanel *grid = panel();
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < grid->columnCount(); ++column)
            grid->discardAt(row, column);
    }
}

void CategoryListStoreWidget::clearTiles()
{
    discardTiles();
    if (noDataLabel())
        noDataLabel()->hide();
}

void CategoryListStoreWidget::showInfor(VelApp *category)
{
    if (!category || category->kind() != VelApp::CategoryKind || m_opening || isDisposed())
        return;
    // Loading the next page waits too, so another tile could be activated before it is ready; the
    // flag turns that request away.
    m_opening = true;
    QPointer<CategoryListStoreWidget> self(this);
    // An empty pattern with a category id lists the whole category, and NoCount makes the new page
    // ask for its own item count.
    auto *page = new SearchResultStoreWidget(app(), userId(), token(), QString(), category->id(),
                                             parentWidget(), this, NoCount, 0);
    VelAppWidget *loaded = loadCreatedPage(page);
    if (!self)
        return;
    m_opening = false;
    if (!loaded || isDisposed()) {
        delete loaded;
        return;
    }
    setNext(loaded);
    showNext();
}
