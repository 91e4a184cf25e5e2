/*
 * Issues, finds and marks download tickets kept as rows of the tickets table. issue() hands out a
 * random key but stores only its digest, so find() and markServed() digest the key they are given
 * to reach the row. Expiry is judged by issued_at at reading time, so an expired row may stay
 * until the next issue() without being found.
 */
#include "downloadtickets.h"

#include "passwordhash.h"
#include "sessionstore.h"
#include "storedatabase.h"

namespace velserver {

DownloadTickets::DownloadTickets(StoreDatabase *database, MonotonicClock clock)
    : m_database(database), m_clock(std::move(clock))
{}

QString DownloadTickets::issue(const DownloadTicket &ticket)
{
    const qint64 now = m_clock();
    const QString key = randomHex(TicketBytes);
    // The older tickets of this user and app make room before the new one
    // is stored, so the one just handed out is never the one dropped.
    const bool stored = m_database->inTransaction([&] {
        // A failed statement stops the chain and makes the result false. The second DELETE spares
        // the newest MaxPerUserAndApp - 1 = 2 tickets, so the insert brings the count to 3;
        // ordering by ticket as well settles equal times.
        return m_database->run(QStringLiteral("DELETE FROM tickets WHERE issued_at < ?"),
                               {now - LifetimeMs}) &&
               m_database->run(
                   QStringLiteral("DELETE FROM tickets WHERE user_id = ? AND app_id = ? AND "
                                  "ticket NOT IN (SELECT ticket FROM tickets WHERE "
                                  "user_id = ? AND app_id = ? "
                                  "ORDER BY issued_at DESC, ticket DESC LIMIT ?)"),
                   {ticket.userId, ticket.appId, ticket.userId, ticket.appId,
                    MaxPerUserAndApp - 1}) &&
               m_database->run(QStringLiteral("INSERT INTO tickets (ticket, user_id, app_id, "
                                              "package_file, issued_at, served) "
                                              "VALUES (?, ?, ?, ?, ?, ?)"),
                               {keyDigest(key), ticket.userId, ticket.appId, ticket.packageFile,
                                now, ticket.served ? 1 : 0});
    });
    return stored ? key : QString();
}

std::optional<DownloadTicket> DownloadTickets::find(const QString &key)
{
    if (key.isEmpty())
        return std::nullopt;
    auto query =
        m_database->run(QStringLiteral("SELECT user_id, app_id, package_file, served FROM tickets "
                                       "WHERE ticket = ? AND issued_at >= ?"),
                        {keyDigest(key), m_clock() - LifetimeMs});
    if (!query || !query->next())
        return std::nullopt;
    return DownloadTicket{query->value(0).toString(), query->value(1).toString(),
                          query->value(2).toString(), query->value(3).toInt() != 0};
}

bool DownloadTickets::markServed(const QString &key)
{
    // Testing and setting served in one statement lets only one of several calls change the row.
    // The age is not checked, so a ticket that expires after find() can still be marked.
    auto query = m_database->run(
        QStringLiteral("UPDATE tickets SET served = 1 WHERE ticket = ? AND served = 0"),
        {keyDigest(key)});
    return query && query->numRowsAffected() > 0;
}

int DownloadTickets::count()
{
    auto query = m_database->run(QStringLiteral("SELECT COUNT(*) FROM tickets WHERE "
                                                "issued_at >= ?"),
                                 {m_clock() - LifetimeMs});
    return query && query->next() ? query->value(0).toInt() : -1;
}

} // namespace velserver
