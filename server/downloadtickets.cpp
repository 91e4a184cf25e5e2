#include "downloadtickets.h"

#include "passwordhash.h"

namespace velserver {

DownloadTickets::DownloadTickets(MonotonicClock clock) : m_clock(std::move(clock)) {}

QString DownloadTickets::issue(const DownloadTicket &ticket)
{
    const qint64 now = m_clock();
    dropExpired(now);
    QString key;
    do {
        key = randomHex(TicketBytes);
    } while (m_entries.contains(key));
    m_entries.insert(key, {ticket, now});
    return key;
}

std::optional<DownloadTicket> DownloadTickets::find(const QString &key)
{
    dropExpired(m_clock());
    const auto found = m_entries.constFind(key);
    if (found == m_entries.cend())
        return std::nullopt;
    return found->ticket;
}

void DownloadTickets::markServed(const QString &key)
{
    const auto found = m_entries.find(key);
    if (found != m_entries.end())
        found->ticket.served = true;
}

void DownloadTickets::dropExpired(qint64 now)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (now - it->issuedAt > LifetimeMs)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

} // namespace velserver
