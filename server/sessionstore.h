#pragma once

#include "monotonicclock.h"

#include <QHash>
#include <QString>

namespace velserver {

// Tokens of signed-in users. A token is valid for its own user only, and
// expires when it has not been used for the idle time.
class SessionStore
{
public:
    static constexpr int TokenBytes = 24;

    SessionStore(qint64 idleMs, MonotonicClock clock);

    QString open(const QString &userId);
    // True when the token is valid for the user; the use restarts its idle time.
    bool touch(const QString &token, const QString &userId);
    // Ends the token; false when it was not valid for the user.
    bool close(const QString &token, const QString &userId);

    int count() const { return int(m_sessions.size()); }

private:
    struct Session
    {
        QString userId;
        qint64 lastUse = 0;
    };

    bool isLive(const Session &session, qint64 now) const;
    void dropExpired(qint64 now);

    qint64 m_idleMs;
    MonotonicClock m_clock;
    QHash<QString, Session> m_sessions;
};

} // namespace velserver
