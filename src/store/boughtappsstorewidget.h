#pragma once

#include "store/onlinestorewidget.h"

// The apps the user has bought, all of them or those matching a pattern.
class BoughtAppsStoreWidget : public OnlineStoreWidget
{
    Q_OBJECT

public:
    BoughtAppsStoreWidget(VelApp *app, QString userId, QString token, QString pattern,
                          QWidget *parent, VelAppWidget *previous, int appCount, int pageIndex);

    QString pattern() const { return m_pattern; }
    int loadPage() override;
    VelAppWidget *createPage(int index) override;

private:
    QString m_pattern;
};
