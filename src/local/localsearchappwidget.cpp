/*
 * Marks a grid page as search results and creates sibling pages over the same list, app and path,
 * passing itself as the previous page.
 */
#include "local/localsearchappwidget.h"

LocalSearchAppWidget::LocalSearchAppWidget(AppList *apps, VelApp *app, QString path,
                                           QWidget *parent, VelAppWidget *previous, int page)
    : LocalGridAppWidget(apps, app, std::move(path), parent, previous, page)
{
    setKind(KindLocalSearch);
}

VelAppWidget *LocalSearchAppWidget::createPage(int index)
{
    return new LocalSearchAppWidget(appList(), app(), path(), parentWidget(), this, index);
}
