#pragma once

#include <QObject>

class QSocketNotifier;

namespace velserver {

// Turns SIGTERM and SIGINT into the Qt signal terminationRequested(), through
// a socket pair: the signal handler only writes one byte.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

    bool isActive() const { return m_notifier != nullptr; }

signals:
    void terminationRequested();

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace velserver
