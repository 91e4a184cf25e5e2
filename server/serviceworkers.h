#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>

namespace velserver {

// The bounded pool on which database work and password hashing run, so one
// slow sign-in never holds up the event loop or the other requests.
class ServiceWorkers : public QObject
{
    Q_OBJECT

public:
    explicit ServiceWorkers(int threads, QObject *parent = nullptr);
    // Waits for the work under way.
    ~ServiceWorkers() override;

    int threads() const { return m_pool.maxThreadCount(); }

    // Runs the work on a worker; done gets the result on this object's
    // thread, unless the context was deleted meanwhile.
    template <typename Result>
    void run(std::function<Result()> work, QObject *context, std::function<void(Result)> done)
    {
        QPointer<QObject> guard(context);
        m_pool.start([this, work = std::move(work), guard, done = std::move(done)]() mutable {
            Result result = work();
            QMetaObject::invokeMethod(
                this,
                [guard, done = std::move(done), result = std::move(result)] {
                    if (guard)
                        done(result);
                },
                Qt::QueuedConnection);
        });
    }

private:
    QThreadPool m_pool;
};

} // namespace velserver
