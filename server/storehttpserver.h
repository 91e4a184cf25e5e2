#pragma once

#include "connectionlimits.h"
#include "filetransfer.h"
#include "filevalidatorcache.h"
#include "httprequestdata.h"
#include "requestlog.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QSet>

#include <functional>
#include <memory>

class QFile;
class QTcpSocket;

namespace velserver {

class ConnectionGate;
class StoreSite;
struct SiteResponse;

// The HTTP side: takes parsed requests from the library's server, waits the
// configured latency, asks the site for the answer and writes it through the
// library's responder, streaming files through FileTransfer with their
// validators, digest and ranges. Connections come through a ConnectionGate,
// which bounds their number, their bodies and their time.
class StoreHttpServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    StoreHttpServer(StoreSite *site, int latencyMs, FileTransfer::Limits packageLimits,
                    QObject *parent = nullptr);
    ~StoreHttpServer() override;

    void setConnectionLimits(const ConnectionLimits &limits) { m_connectionLimits = limits; }
    // Announce a digest that does not match the package (for client tests).
    void setWrongDigest(bool wrong) { m_wrongDigest = wrong; }
    // Listens through the gate; the port, or 0 with the reason in error.
    quint16 listenGated(const QHostAddress &address, quint16 port, QString *error);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Exchange;
    using ExchangePtr = std::shared_ptr<Exchange>;

    ExchangePtr makeExchange(const QHttpServerRequest &request, QTcpSocket *socket);
    void whenTurnComes(const ExchangePtr &exchange, const std::function<void()> &write);
    void answer(const ExchangePtr &exchange);
    void askSite(const HttpRequestData &request, QObject *context,
                 const std::function<void(const SiteResponse &)> &done);
    void writeInMemory(const ExchangePtr &exchange, const SiteResponse &response);
    void serveFile(const ExchangePtr &exchange, const SiteResponse &response);
    void sendFile(const ExchangePtr &exchange, const SiteResponse &response,
                  std::unique_ptr<QFile> file, const FileValidators &validators);
    FileTransfer::Limits limitsFor(const SiteResponse &response, qint64 length);
    void finished(const Exchange &exchange, int status, qint64 bytes);

    StoreSite *m_site;
    int m_latencyMs;
    FileTransfer::Limits m_packageLimits;
    ConnectionLimits m_connectionLimits;
    bool m_wrongDigest = false;
    RequestLog m_log;
    FileValidatorCache m_validators;
    // Transfers already cut off once, by ticket, so a resumed one completes.
    QSet<QString> m_droppedTransfers;
};

} // namespace velserver
