#pragma once

#include "store/onlinestorewidget.h"

// The store apps matching a search pattern, a category, or both.
class SearchResultStoreWidget : public OnlineStoreWidget
{
    Q_OBJECT

public:
    SearchResultStoreWidget(VelApp *app, QString userId, QString token, QString pattern,
                            QString categoryId, QWidget *parent, VelAppWidget *previous,
                            int appCount, int pageIndex);

    QString pattern() const { return m_pattern; }
    int loadPage() override;
    VelAppWidget *createPage(int index) override;

private:
    void setTitle();

    QString m_pattern;
};
