#pragma once

#include "monotonicclock.h"

#include <QString>

namespace velserver {

class StoreDatabase;

// Tokens of signed-in users, kept in the database so that every instance
// knows every session. A token is valid for its own user only, and expires
// when it has not been used for the idle time. The database holds a digest
// of each token, never the token itself.
class SessionStore
{
public:
    static constexpr int TokenBytes = 24;
    // Signing in again and again cannot fill the store: a new session
    // beyond these ends the user's least recently used one.
    static constexpr int MaxPerUser = 10;

    enum class Check
    {
        Valid,
        Invalid,
        // The database could not be asked.
        Failed,
    };

    // The clock's milliseconds are compared across instances: use a wall
    // clock (tests pass their own).
    SessionStore(StoreDatabase *database, qint64 idleMs, MonotonicClock clock);

    // The new token; empty when the database failed.
    QString open(const QString &userId);
    // The use restarts the token's idle time.
    Check touch(const QString &token, const QString &userId);
    // Ends the token; false when it was not valid for the user.
    bool close(const QString &token, const QString &userId);

    // -1 when the database failed.
    int count();

private:
    StoreDatabase *m_database;
    qint64 m_idleMs;
    MonotonicClock m_clock;
};

// The form in which a secret key is stored and looked up.
QString keyDigest(const QString &key);

} // namespace velserver
