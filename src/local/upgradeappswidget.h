#pragma once

#include "local/localgridappwidget.h"

#include <QPointer>

class QAction;
class QToolButton;

// One page of the installed apps that have updates in the store; it behaves
// as the local search page, with every tile marked "UPDATE" and a button
// that updates them all.
class UpgradeAppsWidget : public LocalGridAppWidget
{
    Q_OBJECT

public:
    static constexpr QRect UpdateAllGeometry{PageWidth - 104, PageHeight - 28, 100, 24};

    UpgradeAppsWidget(AppList *apps, VelApp *app, QString path, QWidget *parent,
                      VelAppWidget *previous, int page);

    VelAppWidget *createPage(int index) override;

    // The action behind the "Update all" button, shared by every page of
    // the list; the button follows its enabled state. Not owned.
    void setUpdateAllAction(QAction *action);
    QToolButton *updateAllButton() const { return m_updateAll; }

private:
    void markTiles();

    QToolButton *m_updateAll = nullptr;
    QPointer<QAction> m_action;
};
