/*
 * Shows one page of a shared app list, either as a panel of tiles or, when the page holds no
 * entries, as a text label. The constructor picks one of the two, so m_panel stays null on a page
 * without data. Gestures from the panel are re-emitted unchanged as this widget's own signals.
 */
#include "local/localgridappwidget.h"

#include "local/thumbnailitem.h"
#include "local/velpanel.h"

#include <QLabel>

LocalGridAppWidget::LocalGridAppWidget(AppList *apps, VelApp *app, QString path, QWidget *parent,
                                       VelAppWidget *previous, int page)
    : VelAppWidget(app, std::move(path), parent, previous), m_apps(apps)
{
    setCurrentPage(page);
    const int count = apps ? int(apps->size()) : 0;
    // Rounds up without a remainder test: 10 apps give 9 / 10 + 1 = 1 page, 11 give 2. An empty
    // list still counts as one page, which carries the message.
    setPageCount(count == 0 ? 1 : (count - 1) / PageSize + 1);
    if (count > 0 && page >= 0 && PageSize * page < count)
        buildPanel();
    else
        showNoData();
}

void LocalGridAppWidget::buildPanel()
{
    m_panel = new VelPanel(Rows, Columns, 0, this);
    m_panel->move(0, 0);
    m_panel->resize(PageWidth, PageHeight);
    m_panel->setDragEnabled(true);
    connect(m_panel, &VelPanel::itemStartDragEvent, this, &LocalGridAppWidget::itemStartDragged);
    connect(m_panel, &VelPanel::itemMoveDragEvent, this, &LocalGridAppWidget::itemMoveDragged);
    connect(m_panel, &VelPanel::itemFinishDragEvent, this, &LocalGridAppWidget::itemFinishDragged);
    connect(m_panel, &VelPanel::execute, this, &LocalGridAppWidget::appExecute);

    const int first = PageSize * currentPage();
    const int end = std::min(first + PageSize, int(m_apps->size()));
    for (int i = first; i < end; ++i) {
        // A null entry leaves its cell empty instead of moving later tiles up. On page 1, entry 13
        // lands in row 0, column 3.
        if (VelApp *entry = m_apps->at(i))
            m_panel->placeApp(entry, (i - first) / Columns, (i - first) % Columns);
    }
}

void LocalGridAppWidget::showNoData()
{
    m_noData = new QLabel(this);
    m_noData->setObjectName(QStringLiteral("lbNullData"));
    m_noData->setText(QStringLiteral("No data found!"));
    m_noData->setStyleSheet(QStringLiteral("background-color:transparent"));
    m_noData->move(0, 0);
    m_noData->resize(width(), NoDataHeight);
}

bool LocalGridAppWidget::removeApp(const QString &id)
{
    if (!m_panel)
        return false;
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            VelApp *shown = m_panel->appAt(row, column);
            if (!shown || shown->id() != id)
                continue;
            m_panel->discardAt(row, column);
            // The reverse of the placement in buildPanel(): row 1, column 2 on page 1 is entry 5 +
            // 10 + 2 = 17. The entry is nulled, not erased, so the other entries keep their cells.
            const int index = row * Columns + PageSize * currentPage() + column;
            if (m_apps && index < m_apps->size())
                (*m_apps)[index] = nullptr;
            return true;
        }
    }
    return false;
}

void LocalGridAppWidget::appExecute(VelApp *app)
{
    emit appExecuteEvent(app);
}

void LocalGridAppWidget::itemStartDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    emit itemStartDragEvent(item, offset, ev);
}

void LocalGridAppWidget::itemMoveDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    emit itemMoveDragEvent(item, offset, ev);
}

void LocalGridAppWidget::itemFinishDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev)
{
    emit itemFinishDragEvent(item, offset, ev);
}
