/*
 * Times events on their way to their receivers while tracing is on, and otherwise just passes them
 * through.
 */
#include "benchapplication.h"

#include "benchutil.h"

#include <QEvent>

BenchApplication::BenchApplication(int &argc, char **argv) : QApplication(argc, argv) {}

BenchApplication *BenchApplication::instance()
{
    return qobject_cast<BenchApplication *>(QCoreApplication::instance());
}

bool BenchApplication::notify(QObject *receiver, QEvent *event)
{
    // A handler that sends events or runs a nested loop re-enters here with m_depth at 1. Such
    // inner deliveries are not timed separately; their time counts towards the outer event.
    if (!m_tracing || m_depth > 0)
        return QApplication::notify(receiver, event);
    const int type = event->type();
    const qint64 start = BenchUtil::monotonicNs();
    ++m_depth;
    const bool handled = QApplication::notify(receiver, event);
    --m_depth;
    const qint64 took = BenchUtil::monotonicNs() - start;
    if (took >= SlowEventNs) {
        m_slow.append(QStringLiteral("%1 ms: %2 ms in %3, event %4")
                          .arg(start / 1000000)
                          .arg(took / 1e6, 0, 'f', 1)
                          .arg(QLatin1String(receiver->metaObject()->className()))
                          .arg(type));
    }
    return handled;
}
