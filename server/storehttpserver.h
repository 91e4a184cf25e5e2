#pragma once

#include "filetransfer.h"
#include "httprequestdata.h"

#include <QAbstractHttpServer>

class QTcpSocket;

namespace velserver {

class StoreSite;
struct SiteResponse;

// The HTTP side: takes parsed requests from the library's server, waits the
// configured latency, asks the site for the answer and writes it, streaming
// files through FileTransfer.
class StoreHttpServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    StoreHttpServer(StoreSite *site, int latencyMs, FileTransfer::Limits packageLimits,
                    QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void answer(QTcpSocket *socket, const HttpRequestData &request);
    void send(QTcpSocket *socket, const SiteResponse &response);

    StoreSite *m_site;
    int m_latencyMs;
    FileTransfer::Limits m_packageLimits;
};

} // namespace velserver
