#pragma once

#include "store/onlinestorewidget.h"

// Every store category as a tile, on one page; a tile opens the apps of its
// category. The categories come from the shared list and are not owned here.
class CategoryListStoreWidget : public OnlineStoreWidget
{
    Q_OBJECT

public:
    CategoryListStoreWidget(VelApp *app, QString userId, QString token, QWidget *parent,
                            VelAppWidget *previous);
    ~CategoryListStoreWidget() override;

    int loadPage() override;
    // Removes the tiles only: the records belong to the shared list.
    void clearTiles() override;

public slots:
    void showInfor(VelApp *category) override;

private:
    void discardTiles();

    bool m_opening = false;
};
