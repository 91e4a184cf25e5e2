#pragma once

#include "monotonicclock.h"

#include <QString>

#include <optional>

namespace velserver {

class StoreDatabase;

// What a download link grants: one package of one app for one user. The
// link's file parameter is the ticket, a random key, so the address names no
// file on disk and cannot be guessed.
struct DownloadTicket
{
    QString userId;
    QString appId;
    QString packageFile;
    // Set once the file was served, so reloads count as one download.
    bool served = false;
};

// Tickets live in the database, so any instance serves any link. A user
// holds at most a few for each app and each expires: asking again and again
// cannot fill the store. Lookups go by the key's digest (the primary key).
class DownloadTickets
{
public:
    static constexpr int TicketBytes = 16;
    static constexpr qint64 LifetimeMs = 60 * 60 * 1000;
    static constexpr int MaxPerUserAndApp = 3;

    // A wall clock, as for sessions.
    DownloadTickets(StoreDatabase *database, MonotonicClock clock);

    // The key; empty when the database failed.
    QString issue(const DownloadTicket &ticket);
    // Empty for an unknown or expired key, and when the database failed.
    std::optional<DownloadTicket> find(const QString &key);
    // True for the one call that marked the ticket served.
    bool markServed(const QString &key);

    // Live tickets; -1 when the database failed.
    int count();

private:
    StoreDatabase *m_database;
    MonotonicClock m_clock;
};

} // namespace velserver
