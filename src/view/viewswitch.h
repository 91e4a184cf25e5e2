#pragma once

class AppUpdates;
class BuiltInApps;
class HomeTiles;
class VelApp;
class ViewControls;
class QWidget;

// Switches between the home grid and the page area: what controls, favourites and grid show.
class ViewSwitch
{
public:
    static constexpr bool HomeDragSupported = true;

    // The background takes the focus when a grid page without tiles shows.
    ViewSwitch(ViewControls &controls, HomeTiles &home, const BuiltInApps &builtIn,
               AppUpdates &updates, QWidget *background);

    // The controls of the home grid; the grid page itself is not shown here.
    void showHomeControls();
    // Back from the page area to the grid page shown last.
    void returnHome(bool fromStore);
    // The page area opens for the Store, the headset's status or a local
    // search; the grid page goes.
    void enterStore();
    void enterCq();
    void enterSearch();

    void setControlsEnabled(bool on);
    void setFavDragEnabled(bool on);
    // The grid page the page buttons chose, its first tile focused.
    void switchGridPage(int page);
    // A grid page shown for a reason of the view's own (a download's tile).
    void showGridPage(int page);

private:
    void setFavFirst(VelApp *app);
    void hideGrid();

    ViewControls &m_controls;
    HomeTiles &m_home;
    const BuiltInApps &m_builtIn;
    AppUpdates &m_updates;
    QWidget *m_background;
};
