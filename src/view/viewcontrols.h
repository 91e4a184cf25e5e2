#pragma once

#include <QString>

class PageButtons;
class QLabel;
class QPushButton;
class QWidget;
class SearchBar;
class VelApp;
class VelAppWidget;
class VelComboBox;
class VelPathPane;

// The controls around the page area (paging, search, path, back, trash, list): place and look.
class ViewControls
{
public:
    static constexpr int ViewWidth = 675;
    static constexpr int PageButtonsY = 104;
    static constexpr int MaxPageButtons = 30;
    static constexpr const char *BackPicture = ":/res/back.png";
    static constexpr const char *TrashPicture = ":/res/trash-01.png";
    static constexpr const char *LogoutPicture = ":/res/logout-1.png";

    // The controls are the view's children, made in the view's order.
    explicit ViewControls(QWidget *view);

    void buildPageButtons(int count);
    void buildHeader();
    void buildListSelector();
    // Gives the open list its icon size and its entries' width.
    void fitListSelectorPopup();

    PageButtons *pageButtons() const { return m_pageButtons; }
    SearchBar *searchBar() const { return m_searchBar; }
    VelPathPane *pathPane() const { return m_pathPane; }
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *logoutButton() const { return m_logoutButton; }
    QLabel *welcomeLabel() const { return m_welcomeLabel; }
    QLabel *trashLabel() const { return m_trashLabel; }
    VelComboBox *listSelector() const { return m_listSelector; }

    void centrePageButtons();
    // One button a page of the page shown, up to MaxPageButtons.
    void updatePageButtons(const VelAppWidget *page);
    void setEnabled(bool on);
    void showForHome(int gridPageCount, int shownGridPage);
    // The path line names the app whose pages open.
    void enterPageArea(VelApp *app);
    // Back to the home grid: the path line goes (and the list selector of
    // a store chain).
    void leavePageArea(bool hideListSelector);
    void showHomeHeader();
    void showGridPageButtons(int gridPageCount, int shownGridPage);
    void showSignedIn(bool on);
    void showPath(VelApp *app, const QString &path);
    // The page buttons, the list selector, the signed-in line and the path
    // of a page that becomes current.
    void showForPage(const VelAppWidget *page);
    // What a sign-in page replacing the store chain leaves.
    void clearForSignIn();
    void welcome(const QString &userId);

private:
    QWidget *m_view;
    PageButtons *m_pageButtons = nullptr;
    SearchBar *m_searchBar = nullptr;
    VelPathPane *m_pathPane = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_logoutButton = nullptr;
    QLabel *m_welcomeLabel = nullptr;
    QLabel *m_trashLabel = nullptr;
    VelComboBox *m_listSelector = nullptr;
};
