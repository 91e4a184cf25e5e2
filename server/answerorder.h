#pragma once

#include <QObject>

#include <deque>
#include <functional>

class QTcpSocket;

namespace velserver {

// Answers leave a connection in the order its requests came, each whole
// before the next begins. A client may send requests without waiting for
// the answers (HTTP/1.1 pipelining); they are prepared at the same time and
// become ready in any order, so a ready answer waits for those before it.
// A child of its socket.
class AnswerOrder : public QObject
{
    Q_OBJECT

public:
    using Writer = std::function<void()>;

    // The connection's order, made on first use.
    static AnswerOrder *of(QTcpSocket *socket);

    // A place in line for the answer of the request that just arrived.
    quint64 reserve();
    // The answer of that place is ready: written now if its turn has come,
    // otherwise once every answer before it is complete.
    void ready(quint64 place, Writer write);
    // That answer's last byte has been handed to the socket, or it was
    // given up: the next may go.
    void complete(quint64 place);

    int waiting() const { return int(m_line.size()); }

private:
    explicit AnswerOrder(QTcpSocket *socket);
    void writeNext();

    struct Entry
    {
        quint64 place;
        Writer write;
    };

    std::deque<Entry> m_line;
    quint64 m_nextPlace = 0;
    // The first in line is being written.
    bool m_writing = false;
    bool m_inWriteNext = false;
};

} // namespace velserver
