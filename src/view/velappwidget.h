#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class VelApp;

// Base of every page the main view shows in its page area instead of the home
// grid. Carries what the main view needs without knowing the page's class: the
// path text, the page kind, the app record the page was opened for, the paging
// state and the links of the page chain.
class VelAppWidget : public QWidget
{
    Q_OBJECT

public:
    // Page kinds; the main view offers its controls by these.
    static constexpr int KindPlain = 0;
    static constexpr int KindLocalSearch = 1;
    static constexpr int KindAppInfo = 3;
    static constexpr int KindUpgrade = 4;
    static constexpr int KindOnline = 128;
    static constexpr int KindSearchResult = 129;
    static constexpr int KindBoughtApps = 130;
    static constexpr int KindSpecialApps = 131;
    static constexpr int KindCategoryList = 132;

    static constexpr int PageWidth = 516;
    static constexpr int PageHeight = 222;

    VelAppWidget(VelApp *app, QWidget *parent, VelAppWidget *previous);
    VelAppWidget(VelApp *app, QString path, QWidget *parent, VelAppWidget *previous);
    ~VelAppWidget() override;

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    int kind() const { return m_kind; }
    bool isOnline() const { return m_kind >= KindOnline; }
    VelApp *app() const { return m_app; }
    int pageCount() const { return m_pageCount; }
    void setPageCount(int count) { m_pageCount = count; }
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page) { m_currentPage = page; }
    VelAppWidget *previous() const { return m_previous; }
    VelAppWidget *next() const { return m_next; }

    // Deletes the page opened from this one, if any, and keeps `page` instead.
    void setNext(VelAppWidget *page);
    // Hides this page and asks the main view to show the next one.
    bool showNext();
    // Opens page `index` of the same list as the next page.
    void openPage(int index);
    // Announces the closing of every page from the first of the chain up to
    // this one, oldest first. The receiver may delete each page at once.
    void closeChain();

    virtual VelAppWidget *createPage(int index);
    virtual void aboutToClose();

    // Ends a page that is no longer wanted: hidden at once and deleted from
    // the event loop, so that a page still inside one of its own handlers
    // (emitting a signal, waiting for a reply) is not pulled from under it.
    // While the page holds a deletion deferral, deletion waits for its end.
    static void disposePage(VelAppWidget *page);
    bool isDisposed() const { return m_disposed; }

signals:
    void appWidgetCloseEvent(VelAppWidget *widget);
    void changePath(QString path);
    void switchWidget(VelAppWidget *widget);
    void hasUpdate();

protected:
    void setKind(int kind) { m_kind = kind; }
    // Held around a service call whose reply must still be delivered to
    // this page (a rating being sent): a disposal meanwhile is carried out
    // when the last hold is released.
    void holdDeletion();
    void releaseDeletion();

private:
    QString m_path;
    int m_kind = KindPlain;
    VelApp *m_app = nullptr;
    int m_pageCount = 1;
    int m_currentPage = 0;
    // Either end of a link may be deleted by the main view first.
    QPointer<VelAppWidget> m_previous;
    QPointer<VelAppWidget> m_next;
    int m_deletionHolds = 0;
    bool m_disposed = false;
};
