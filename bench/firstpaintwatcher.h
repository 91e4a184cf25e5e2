#pragma once

#include <QObject>

#include <functional>

// Calls back once, right after the first paint of any widget has been
// completed and flushed: the first Paint event schedules the call, which runs
// when the paint pass in progress has returned to the event loop.
class FirstPaintWatcher : public QObject
{
    Q_OBJECT
public:
    explicit FirstPaintWatcher(std::function<void()> painted, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_painted;
    bool m_seen = false;
};
