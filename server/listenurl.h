#pragma once

#include <QHostAddress>
#include <QString>

namespace velserver {

// "http://127.0.0.1:8080" or "http://[::1]:8080": where a server listening
// on this address and port is reached.
QString listenUrl(const QHostAddress &address, quint16 port);

} // namespace velserver
