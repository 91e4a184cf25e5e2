#pragma once

#include "local/thumbnailitem.h"
#include "view/velappwidget.h"

#include <QList>
#include <QMouseEvent>
#include <QPoint>

class QLabel;
class VelPanel;

// A page of installed-app tiles, ten at a time in a 2 x 5 grid, over a list
// it does not own. Its tiles' run and drag gestures go on to the main view,
// which treats them like those of the home grid.
class LocalGridAppWidget : public VelAppWidget
{
    Q_OBJECT

public:
    using AppList = QList<VelApp *>;

    static constexpr int PageSize = 10;
    static constexpr int Rows = 2;
    static constexpr int Columns = 5;
    static constexpr int NoDataHeight = 24;

    // `apps` must outlive every page built from it; entries may be null.
    LocalGridAppWidget(AppList *apps, VelApp *app, QString path, QWidget *parent,
                       VelAppWidget *previous, int page);

    // Takes the tile of app `id` off this page and blanks its list entry, so
    // that pages built later leave the cell empty. False when not here.
    bool removeApp(const QString &id);

    VelPanel *panel() const { return m_panel; }
    AppList *appList() const { return m_apps; }
    QLabel *noDataLabel() const { return m_noData; }

signals:
    void appExecuteEvent(VelApp *app);
    void itemStartDragEvent(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void itemMoveDragEvent(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void itemFinishDragEvent(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);

private slots:
    void appExecute(VelApp *app);
    void itemStartDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void itemMoveDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void itemFinishDragged(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);

private:
    void buildPanel();
    void showNoData();

    VelPanel *m_panel = nullptr;
    AppList *m_apps = nullptr;
    QLabel *m_noData = nullptr;
};
