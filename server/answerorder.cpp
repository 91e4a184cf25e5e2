/*
 * Lets answers out of a socket in request order by means of a queue of places. A request reserves
 * a place, hands over a writer when its answer is ready and completes the place afterwards;
 * writeNext runs the front writer whenever none is under way. With places 0 and 1 reserved, a
 * ready 1 stays queued until 0 completes.
 */
#include "answerorder.h"

#include <QPointer>
#include <QTcpSocket>

#include <algorithm>

namespace velserver {

AnswerOrder::AnswerOrder(QTcpSocket *socket) : QObject(socket) {}

AnswerOrder *AnswerOrder::of(QTcpSocket *socket)
{
    if (!socket)
        return nullptr;
    if (auto *order = socket->findChild<AnswerOrder *>(QString(), Qt::FindDirectChildrenOnly))
        return order;
    return new AnswerOrder(socket);
}

quint64 AnswerOrder::reserve()
{
    m_line.push_back({m_nextPlace, {}});
    return m_nextPlace++;
}

void AnswerOrder::ready(quint64 place, Writer write)
{
    const auto entry = std::find_if(m_line.begin(), m_line.end(),
                                    [place](const Entry &e) { return e.place == place; });
    if (entry == m_line.end() || !write)
        return;
    entry->write = std::move(write);
    writeNext();
}

void AnswerOrder::complete(quint64 place)
{
    const auto entry = std::find_if(m_line.begin(), m_line.end(),
                                    [place](const Entry &e) { return e.place == place; });
    if (entry == m_line.end())
        return;
    // A place given up further back leaves m_writing alone, since the front answer may still be
    // going out.
    if (entry == m_line.begin())
        m_writing = false;
    m_line.erase(entry);
    writeNext();
}

void AnswerOrder::writeNext()
{
    // A writer that completes at once comes back here; the loop goes on.
    if (m_inWriteNext)
        return;
    m_inWriteNext = true;
    const QPointer<AnswerOrder> alive(this);
    while (!m_writing && !m_line.empty() && m_line.front().write) {
        m_writing = true;
        // Taken out of the entry first, since the writer may call complete, which erases that
        // entry.
        const Writer write = std::exchange(m_line.front().write, Writer());
        write();
        // A writer may close the connection, and the socket takes its order along.
        if (!alive)
            return;
    }
    m_inWriteNext = false;
}

} // namespace velserver
