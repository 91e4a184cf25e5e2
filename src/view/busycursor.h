#pragma once

#include <QPointer>

class QWidget;

// While alive, the window of the given widget shows the wait cursor: a call is under way.
class BusyCursor
{
public:
    // Scopes may overlap in nested event loops; the window's own cursor comes
    // back when the last of them ends.
    explicit BusyCursor(QWidget *widget);
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    // True while any scope keeps the widget's window busy.
    static bool isBusy(const QWidget *widget);

private:
    QPointer<QWidget> m_window;
};
