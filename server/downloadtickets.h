#pragma once

#include "monotonicclock.h"

#include <QHash>
#include <QString>

#include <optional>

namespace velserver {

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

class DownloadTickets
{
public:
    static constexpr int TicketBytes = 16;
    static constexpr qint64 LifetimeMs = 60 * 60 * 1000;

    explicit DownloadTickets(MonotonicClock clock);

    QString issue(const DownloadTicket &ticket);
    std::optional<DownloadTicket> find(const QString &key);
    void markServed(const QString &key);

private:
    struct Entry
    {
        DownloadTicket ticket;
        qint64 issuedAt = 0;
    };

    void dropExpired(qint64 now);

    MonotonicClock m_clock;
    QHash<QString, Entry> m_entries;
};

} // namespace velserver
