#include "storehttpserver.h"

#include "storesite.h"
#include "webpages.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace velserver {

namespace {

HttpRequestData copyRequest(const QHttpServerRequest &request)
{
    HttpRequestData data;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        data.method = HttpRequestData::Method::Get;
        break;
    case QHttpServerRequest::Method::Post:
        data.method = HttpRequestData::Method::Post;
        break;
    default:
        data.method = HttpRequestData::Method::Other;
        break;
    }
    data.path = request.url().path();
    data.query = request.query();
    data.contentType = request.value("Content-Type");
    data.body = request.body();
    return data;
}

void writeInMemory(QTcpSocket *socket, const SiteResponse &response)
{
    HttpHeaders headers{{"Content-Type", response.contentType}};
    headers += response.extraHeaders;
    socket->write(httpResponseHead(response.status, headers, response.body.size()));
    socket->write(response.body);
}

} // namespace

StoreHttpServer::StoreHttpServer(StoreSite *site, int latencyMs, FileTransfer::Limits packageLimits,
                                 QObject *parent)
    : QAbstractHttpServer(parent), m_site(site), m_latencyMs(latencyMs),
      m_packageLimits(packageLimits)
{}

bool StoreHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const HttpRequestData data = copyRequest(request);
    if (m_latencyMs <= 0) {
        answer(socket, data);
        return true;
    }
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(m_latencyMs, this, [this, guarded, data] {
        if (guarded)
            answer(guarded, data);
    });
    return true;
}

void StoreHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    SiteResponse response;
    response.status = HttpStatus::NotFound;
    response.contentType = "text/plain";
    response.body = "Not found\n";
    writeInMemory(socket, response);
}

void StoreHttpServer::answer(QTcpSocket *socket, const HttpRequestData &request)
{
    m_site->respondLater(request, socket,
                         [this, socket](const SiteResponse &response) { send(socket, response); });
}

void StoreHttpServer::send(QTcpSocket *socket, const SiteResponse &response)
{
    if (response.filePath.isEmpty()) {
        writeInMemory(socket, response);
        return;
    }
    auto file = std::make_unique<QFile>(response.filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        SiteResponse missing;
        missing.status = HttpStatus::InternalError;
        missing.contentType = "text/html; charset=utf-8";
        missing.body = WebPages::messagePage(QStringLiteral("Missing file"),
                                             QStringLiteral("The file cannot be read."));
        writeInMemory(socket, missing);
        return;
    }
    HttpHeaders headers{{"Content-Type", response.contentType}};
    headers += response.extraHeaders;
    const QByteArray head = httpResponseHead(response.status, headers, file->size());
    auto *transfer = new FileTransfer(socket, std::move(file), head,
                                      response.package ? m_packageLimits : FileTransfer::Limits{});
    transfer->start();
}

} // namespace velserver
