/*
 * Keeps sign-in sessions as rows of the sessions table, found by the digest of their token. A row
 * is live while last_use is at least the current time less the idle time; touch() moves last_use
 * forward, and open() clears out rows that fell behind.
 */
#include "sessionstore.h"

#include "passwordhash.h"
#include "storedatabase.h"

#include <QCryptographicHash>

namespace velserver {

// No salt is mixed in: the same key must give the same digest, or a lookup by equality would find
// nothing.
QString keyDigest(const QString &key)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(key.toLatin1(), QCryptographicHash::Sha256).toHex());
}

SessionStore::SessionStore(StoreDatabase *database, qint64 idleMs, MonotonicClock clock)
    : m_database(database), m_idleMs(idleMs), m_clock(std::move(clock))
{}

// The statements run in order and the first failure stops the rest. Trimming leaves the user's 9
// most recent rows, making room for the new one within MaxPerUser, 10; the token settles ties in
// last_use.
QString SessionStore::open(const QString &userId)
{
    const qint64 now = m_clock();
    const QString token = randomHex(TokenBytes);
    // Expired sessions go here, found through the index on their last use.
    const bool stored =
        m_database->run(QStringLiteral("DELETE FROM sessions WHERE last_use < ?"),
                        {now - m_idleMs}) &&
        m_database->run(QStringLiteral("DELETE FROM sessions WHERE user_id = ? AND token NOT IN "
                                       "(SELECT token FROM sessions WHERE user_id = ? "
                                       "ORDER BY last_use DESC, token DESC LIMIT ?)"),
                        {userId, userId, MaxPerUser - 1}) &&
        m_database->run(QStringLiteral("INSERT INTO sessions (token, user_id, last_use) "
                                       "VALUES (?, ?, ?)"),
                        {keyDigest(token), userId, now});
    return stored ? token : QString();
}

SessionStore::Check SessionStore::touch(const QString &token, const QString &userId)
{
    if (token.isEmpty())
        return Check::Invalid;
    const qint64 now = m_clock();
    // Checking and renewing in one UPDATE leaves no gap in which the session could expire or be
    // closed. No row changed means the token is unknown, expired or another user's.
    auto query = m_database->run(QStringLiteral("UPDATE sessions SET last_use = ? WHERE "
                                                "token = ? AND user_id = ? AND last_use >= ?"),
                                 {now, keyDigest(token), userId, now - m_idleMs});
    if (!query)
        return Check::Failed;
    return query->numRowsAffected() > 0 ? Check::Valid : Check::Invalid;
}

bool SessionStore::close(const QString &token, const QString &userId)
{
    // touch() has matched the user and the idle time, so the DELETE can go by token alone.
    if (touch(token, userId) != Check::Valid)
        return false;
    return m_database
        ->run(QStringLiteral("DELETE FROM sessions WHERE token = ?"), {keyDigest(token)})
        .has_value();
}

int SessionStore::count()
{
    auto query = m_database->run(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE "
                                                "last_use >= ?"),
                                 {m_clock() - m_idleMs});
    // Expired rows still waiting for open() to remove them are not counted.
    return query && query->next() ? query->value(0).toInt() : -1;
}

} // namespace velserver
