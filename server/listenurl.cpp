/*
 * Formats an address and port as an http URL, bracketing IPv6 addresses so their colons stay apart
 * from the port's.
 */
#include "listenurl.h"

namespace velserver {

QString listenUrl(const QHostAddress &address, quint16 port)
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(port);
}

} // namespace velserver
