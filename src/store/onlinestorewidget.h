#pragma once

#include "view/velappwidget.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class VelGlobalApp;
class VelPanel;

// Base of every store page that lists apps or categories: a 2 x 5 panel of
// tiles, the Session it calls the service with, the item count and the page
// index, and the load protocol that fills the panel.
//
// Every service call waits in a local event loop, during which the user may
// leave the page: loadPage() then returns StatusAborted without touching the
// page again, and callers check their own QPointer before using it.
class OnlineStoreWidget : public VelAppWidget
{
    Q_OBJECT

public:
    static constexpr int PageSize = 10;
    static constexpr int Rows = 2;
    static constexpr int Columns = 5;
    static constexpr int AppPanelKind = 1;
    static constexpr int CategoryPanelKind = 2;
    static constexpr int NoCount = -1;
    // loadPage() results; anything above StatusExpired is a failure that has
    // already been shown.
    static constexpr int StatusReady = 0;
    static constexpr int StatusShown = 1;
    static constexpr int StatusExpired = 2;
    // The page was deleted or disposed while it waited.
    static constexpr int StatusAborted = 1000;
    static constexpr const char *RequestFailedText = "Error! Problem occurs when requesting data!";
    static constexpr const char *NoDataText = "No data found!";
    static constexpr int NoDataHeight = 24;

    OnlineStoreWidget(VelApp *app, QString userId, QString token, QWidget *parent,
                      VelAppWidget *previous, int panelKind, int appCount, int pageIndex);

    virtual int loadPage();
    // Removes every tile (and the records it showed), before a reload.
    virtual void clearTiles();
    void showNoData();
    // An installed copy of the app exists with another version text.
    bool isUpgradable(VelGlobalApp *app);

    QString userId() const { return m_userId; }
    QString token() const { return m_token; }
    QString categoryId() const { return m_categoryId; }
    void setCategoryId(const QString &id) { m_categoryId = id; }
    int appCount() const { return m_appCount; }
    int pageIndex() const { return m_pageIndex; }
    int pageSize() const { return PageSize; }
    VelPanel *panel() const { return m_panel; }
    QLabel *noDataLabel() const { return m_noDataLabel; }

public slots:
    // Opens the detail page of an activated tile.
    virtual void showInfor(VelApp *app);

signals:
    void sessionExpired();

protected:
    void resizeEvent(QResizeEvent *event) override;

    // One service call: returns the error code.
    using CountCall = std::function<int(int &count)>;
    using ListCall = std::function<int(int from, int to, QList<VelGlobalApp *> &apps)>;
    using TitleStep = std::function<void()>;
    // The shared load protocol: count (first page only), page count, title,
    // the page's items, tiles or "No data found!".
    int loadApps(const CountCall &count, const TitleStep &title, const ListCall &list,
                 int successStatus);
    // Shows the failure (not for an expired session) and returns the status.
    int failed(int errorCode);
    // Loads a page this page made (next page of the list, a category's
    // apps). Returns it when it can be shown; otherwise it is deleted and,
    // on an expired session, sessionExpired() is emitted.
    VelAppWidget *loadCreatedPage(OnlineStoreWidget *page);
    // The page is still wanted after a wait.
    static bool isAlive(const QPointer<OnlineStoreWidget> &page);
    // Frees the records beyond the page's own items.
    static void keepAskedFor(QList<VelGlobalApp *> &apps);
    // Adds records to the panel; the page owns them from here on.
    void addRecords(const QList<VelGlobalApp *> &apps);

private:
    void queueShowInfor(VelApp *app);

    VelPanel *m_panel = nullptr;
    QString m_userId;
    QString m_token;
    QLabel *m_noDataLabel = nullptr;
    int m_appCount;
    int m_pageIndex;
    QString m_categoryId;
    bool m_opening = false;
};
