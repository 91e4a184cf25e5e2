#include "sessionstore.h"

#include "passwordhash.h"

namespace velserver {

SessionStore::SessionStore(qint64 idleMs, MonotonicClock clock)
    : m_idleMs(idleMs), m_clock(std::move(clock))
{}

QString SessionStore::open(const QString &userId)
{
    const qint64 now = m_clock();
    dropExpired(now);
    QString token;
    do {
        token = randomHex(TokenBytes);
    } while (m_sessions.contains(token));
    m_sessions.insert(token, {userId, now});
    return token;
}

bool SessionStore::touch(const QString &token, const QString &userId)
{
    const qint64 now = m_clock();
    auto found = m_sessions.find(token);
    if (found == m_sessions.end())
        return false;
    if (!isLive(*found, now)) {
        m_sessions.erase(found);
        return false;
    }
    if (found->userId != userId)
        return false;
    found->lastUse = now;
    return true;
}

bool SessionStore::close(const QString &token, const QString &userId)
{
    if (!touch(token, userId))
        return false;
    m_sessions.remove(token);
    return true;
}

bool SessionStore::isLive(const Session &session, qint64 now) const
{
    return now - session.lastUse <= m_idleMs;
}

void SessionStore::dropExpired(qint64 now)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (isLive(*it, now))
            ++it;
        else
            it = m_sessions.erase(it);
    }
}

} // namespace velserver
