/*
 * Turns a local grid page into an update page: it sets the kind, marks the tiles and shows a
 * button driven by an action that createPage hands on to each further page.
 */
#include "local/upgradeappswidget.h"

#include "local/thumbnailitem.h"
#include "local/velpanel.h"

#include <QAction>
#include <QToolButton>

namespace {

constexpr const char *UpdateAllStyle =
    "QToolButton {background-color:#F58664;color:white;border:none;border-radius:4px;"
    "font-weight:bold;}"
    "QToolButton:pressed {background-color:#c4360f;}"
    "QToolButton:disabled {background-color:#e8d6cf;color:#a08f88;}";

} // namespace

UpgradeAppsWidget::UpgradeAppsWidget(AppList *apps, VelApp *app, QString path, QWidget *parent,
                                     VelAppWidget *previous, int page)
    : LocalGridAppWidget(apps, app, std::move(path), parent, previous, page)
{
    setKind(KindUpgrade);
    // Needs the tiles to be placed already; tileAt also builds those the panel has put off, so
    // these get the marker too.
    markTiles();
}

VelAppWidget *UpgradeAppsWidget::createPage(int index)
{
    auto *page = new UpgradeAppsWidget(appList(), app(), path(), parentWidget(), this, index);
    page->setUpdateAllAction(m_action);
    return page;
}

void UpgradeAppsWidget::setUpdateAllAction(QAction *action)
{
    m_action = action;
    if (!action)
        return;
    if (!m_updateAll) {
        m_updateAll = new QToolButton(this);
        m_updateAll->setObjectName(QStringLiteral("btUpdateAll"));
        m_updateAll->setGeometry(UpdateAllGeometry);
        m_updateAll->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_updateAll->setStyleSheet(QLatin1String(UpdateAllStyle));
    }
    // The button takes its text, enabled state and click from the action, so a later call need
    // only swap the action on the existing button.
    m_updateAll->setDefaultAction(action);
    m_updateAll->show();
}

void UpgradeAppsWidget::markTiles()
{
    if (!panel())
        return;
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            if (ThumbnailItem *tile = panel()->tileAt(row, column))
                tile->markUpdate();
        }
    }
}
