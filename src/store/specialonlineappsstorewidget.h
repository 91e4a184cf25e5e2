#pragma once

#include "store/onlinestorewidget.h"

// A ranked list of the catalogue: top rated, top downloaded or latest.
class SpecialOnlineAppsStoreWidget : public OnlineStoreWidget
{
    Q_OBJECT

public:
    enum ListType
    {
        TopRated = 0,
        TopDownloaded = 1,
        Latest = 2
    };

    SpecialOnlineAppsStoreWidget(VelApp *app, QString userId, QString token, int listType,
                                 QString categoryId, QWidget *parent, VelAppWidget *previous,
                                 int appCount, int pageIndex);

    int listType() const { return m_listType; }
    int loadPage() override;
    VelAppWidget *createPage(int index) override;

    // The title of a list type; empty for an unknown one.
    static QString listTitle(int listType);

private:
    void setTitle();

    int m_listType;
};
