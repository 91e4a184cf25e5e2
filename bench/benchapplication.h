#pragma once

#include <QApplication>
#include <QList>
#include <QString>

// The application object of velbench. With tracing on it times every event
// delivered from the outermost loop and keeps the slow ones, so a benchmark
// can tell which handler kept the window from painting.
class BenchApplication : public QApplication
{
    Q_OBJECT
public:
    static constexpr qint64 SlowEventNs = 15 * 1000 * 1000;

    BenchApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    void setTracing(bool on) { m_tracing = on; }
    // One line per slow event: when (ms of the monotonic clock), how long,
    // the receiver's class and the event type.
    QStringList slowEvents() const { return m_slow; }

    static BenchApplication *instance();

private:
    bool m_tracing = false;
    int m_depth = 0;
    QStringList m_slow;
};
