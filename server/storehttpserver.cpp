/*
 * Turns HTTP requests into questions to the StoreSite and writes its answers, from memory or from
 * a file. Each request becomes a shared Exchange that reserves its place on the connection on
 * arrival and lives through the callbacks that follow: optional delay, site, turn, file
 * validators, transfer. Because the socket may vanish between any two of these steps, they test it
 * again before going on. A written answer ends in finished(), which logs it and completes its
 * place in the order.
 */
#include "storehttpserver.h"

#include "answerorder.h"
#include "byterange.h"
#include "connectiongate.h"
#include "connectionguard.h"
#include "storesite.h"
#include "webpages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace velserver {

namespace {

// Past this many cut-off transfers the oldest are forgotten (test option).
constexpr qsizetype MaxRememberedDrops = 10000;

using Method = QHttpServerRequest::Method;

// Methods other than these three all become Other for the site. methodName() keeps more of them
// apart, for the log.
HttpRequestData::Method siteMethod(Method method)
{
    switch (method) {
    case Method::Get:
        return HttpRequestData::Method::Get;
    case Method::Head:
        return HttpRequestData::Method::Head;
    case Method::Post:
        return HttpRequestData::Method::Post;
    default:
        return HttpRequestData::Method::Other;
    }
}

QByteArray methodName(Method method)
{
    switch (method) {
    case Method::Get:
        return "GET";
    case Method::Head:
        return "HEAD";
    case Method::Post:
        return "POST";
    case Method::Put:
        return "PUT";
    case Method::Delete:
        return "DELETE";
    case Method::Options:
        return "OPTIONS";
    case Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

// The library's request object is valid only during the handler call, while the answer may come
// much later, so what the site and the range logic need is copied. A header that was not sent
// becomes an empty value.
HttpRequestData copyRequest(const QHttpServerRequest &request)
{
    HttpRequestData data;
    data.method = siteMethod(request.method());
    data.path = request.url().path();
    data.query = request.query();
    data.contentType = request.value("Content-Type");
    data.body = request.body();
    data.range = request.value("Range");
    data.ifRange = request.value("If-Range");
    return data;
}

// Adds Content-Length itself, so the headers passed in must not contain one. For HEAD the length
// is that of the body a GET would get, though none follows.
void writeHead(QHttpServerResponder &responder, int status, const HttpHeaders &headers,
               qint64 contentLength)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(status));
    for (const auto &[name, value] : headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(contentLength));
}

HttpHeaders headersOf(const SiteResponse &response)
{
    HttpHeaders headers{{"Content-Type", response.contentType}};
    headers += response.extraHeaders;
    return headers;
}

SiteResponse failurePage(int status, const QString &title, const QString &text)
{
    SiteResponse response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    response.body = WebPages::messagePage(title, text);
    return response;
}

} // namespace

// One request from its arrival until its answer has been written.
struct StoreHttpServer::Exchange
{
    QHttpServerResponder responder;
    // Becomes null when the socket is deleted, which is how the later steps notice that the client
    // has gone.
    QPointer<QTcpSocket> socket;
    HttpRequestData request;
    QByteArray method;
    QElapsedTimer clock;
    bool answerWritten = false;
    // Its place among the answers of the connection.
    QPointer<AnswerOrder> order;
    // Means something only while order is set.
    quint64 place = 0;

    bool headOnly() const { return request.method == HttpRequestData::Method::Head; }

    // The connection counts as busy from the request until the head is out.
    void markWritten()
    {
        // Keeps the guard's count balanced: one answerStarted() is met by at most one
        // answerWritten(), however often this is called.
        if (answerWritten)
            return;
        answerWritten = true;
        if (ConnectionGuard *guard = ConnectionGuard::of(socket))
            guard->answerWritten();
    }
};

StoreHttpServer::StoreHttpServer(StoreSite *site, int latencyMs, FileTransfer::Limits packageLimits,
                                 QObject *parent)
    : QAbstractHttpServer(parent), m_site(site), m_latencyMs(latencyMs),
      m_packageLimits(packageLimits)
{}

StoreHttpServer::~StoreHttpServer() = default;

// Returns the port in use, or 0 with the reason in error. Asking for port 0 lets the system choose
// a free one, so the caller needs the returned number.
quint16 StoreHttpServer::listenGated(const QHostAddress &address, quint16 port, QString *error)
{
    auto gate = std::make_unique<ConnectionGate>(m_connectionLimits, &m_log);
    if (!gate->listen(address, port)) {
        *error = gate->errorString();
        return 0;
    }
    // Read before release(), which leaves the pointer empty. If listening fails, the gate is still
    // owned here and is deleted on return.
    const quint16 chosen = gate->serverPort();
    // The library's server takes the gate as its child.
    bind(gate.release());
    return chosen;
}

StoreHttpServer::ExchangePtr StoreHttpServer::makeExchange(const QHttpServerRequest &request,
                                                           QTcpSocket *socket)
{
    // Shared because the callbacks holding it are copied, while the responder inside can only be
    // moved.
    auto exchange = std::make_shared<Exchange>(Exchange{makeResponder(request, socket),
                                                        socket,
                                                        copyRequest(request),
                                                        methodName(request.method()),
                                                        {},
                                                        false,
                                                        {},
                                                        0});
    exchange->clock.start();
    exchange->order = AnswerOrder::of(socket);
    // Reserved on arrival, before any delay or work, so a quick second answer cannot overtake a
    // slow first one on the same connection.
    if (exchange->order)
        exchange->place = exchange->order->reserve();
    return exchange;
}

// Requests of one connection are prepared side by side; their answers are
// written in turn.
void StoreHttpServer::whenTurnComes(const ExchangePtr &exchange, const std::function<void()> &write)
{
    if (exchange->order)
        exchange->order->ready(exchange->place, [exchange, write] {
            if (exchange->socket)
                write();
        });
}

// Returning true tells the library that the request is taken, including when the answer is still
// to come.
bool StoreHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const ExchangePtr exchange = makeExchange(request, socket);
    if (ConnectionGuard *guard = ConnectionGuard::of(socket))
        guard->answerStarted();
    if (m_latencyMs <= 0) {
        answer(exchange);
        return true;
    }
    // The delay comes after the place was reserved and the guard was told, so a waiting request
    // already counts as being answered.
    QTimer::singleShot(m_latencyMs, this, [this, exchange] {
        if (exchange->socket)
            answer(exchange);
    });
    return true;
}

void StoreHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Every request is handled above; kept for the library's interface.
    const ExchangePtr exchange = makeExchange(request, socket);
    // Set beforehand because answerStarted() was not called on this path; markWritten() then
    // leaves the guard alone.
    exchange->answerWritten = true;
    whenTurnComes(exchange, [this, exchange] {
        writeInMemory(exchange, failurePage(HttpStatus::NotFound, QStringLiteral("Not found"),
                                            QStringLiteral("Nothing lives at this address.")));
    });
}

// The one call into the site and its service. Service calls are answered
// later, from the workers; done is dropped if the context is deleted first.
void StoreHttpServer::askSite(const HttpRequestData &request, QObject *context,
                              const std::function<void(const SiteResponse &)> &done)
{
    m_site->respondLater(request, context, done);
}

void StoreHttpServer::answer(const ExchangePtr &exchange)
{
    if (!exchange->socket)
        return;
    // Not called once the socket is gone; checked again as it may be closing.
    askSite(exchange->request, exchange->socket, [this, exchange](const SiteResponse &response) {
        // The response is captured by value, as the turn may come after the site's callback has
        // returned.
        whenTurnComes(exchange, [this, exchange, response] {
            if (response.filePath.isEmpty())
                writeInMemory(exchange, response);
            else
                serveFile(exchange, response);
        });
    });
}

void StoreHttpServer::writeInMemory(const ExchangePtr &exchange, const SiteResponse &response)
{
    QHttpServerResponder &responder = exchange->responder;
    writeHead(responder, response.status, headersOf(response), response.body.size());
    // HEAD gets the same head as GET, with the full length, but an empty body, and is logged as 0
    // bytes.
    responder.writeBody(exchange->headOnly() ? QByteArray() : response.body);
    exchange->markWritten();
    finished(*exchange, response.status, exchange->headOnly() ? 0 : response.body.size());
}

void StoreHttpServer::serveFile(const ExchangePtr &exchange, const SiteResponse &response)
{
    // The callback must be copyable and a unique_ptr is not, hence the shared holder around it.
    // The file is moved out once, when sendFile() takes it.
    auto file =
        std::make_shared<std::unique_ptr<QFile>>(std::make_unique<QFile>(response.filePath));
    // Opened before the lookup, so the size compared below belongs to the very file that will be
    // sent.
    if (!(*file)->open(QIODevice::ReadOnly)) {
        writeInMemory(exchange,
                      failurePage(HttpStatus::InternalError, QStringLiteral("Missing file"),
                                  QStringLiteral("The file cannot be read.")));
        return;
    }
    m_validators.lookup(response.filePath, [this, exchange, response,
                                            file](const std::optional<FileValidators> &validators) {
        if (!exchange->socket)
            return;
        // The open file must be the version the validators describe.
        if (!validators || validators->size != (*file)->size()) {
            writeInMemory(exchange,
                          failurePage(HttpStatus::InternalError, QStringLiteral("Missing file"),
                                      QStringLiteral("The file cannot be read.")));
            return;
        }
        sendFile(exchange, response, std::move(*file), *validators);
    });
}

void StoreHttpServer::sendFile(const ExchangePtr &exchange, const SiteResponse &response,
                               std::unique_ptr<QFile> file, const FileValidators &validators)
{
    const qint64 size = validators.size;
    // A copy, so that the changed byte shows up in Repr-Digest alone. The ETag and the range
    // decision keep using the untouched validators.
    FileValidators announced = validators;
    if (m_wrongDigest && response.package)
        announced.sha256[0] = char(announced.sha256.at(0) ^ 0xff);
    HttpHeaders headers = headersOf(response);
    headers += {{"Accept-Ranges", "bytes"},
                {"ETag", validators.etag()},
                {"Last-Modified", validators.lastModified()},
                {"Repr-Digest", announced.reprDigest()}};
    // Ranges are defined for GET only; HEAD describes the whole file.
    const ByteRange range = exchange->request.method == HttpRequestData::Method::Get
                                ? decideRange(exchange->request.range, exchange->request.ifRange,
                                              size, validators.etag(), validators.lastModified())
                                : ByteRange{ByteRange::Kind::Whole, 0, size - 1};
    QHttpServerResponder &responder = exchange->responder;
    // Answered with status 416 and no body; Content-Range tells the client how large the file is.
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        headers += {{"Content-Range", contentRange(range, size)}};
        writeHead(responder, HttpStatus::RangeNotSatisfiable, headers, 0);
        responder.writeBody(QByteArray());
        exchange->markWritten();
        finished(*exchange, HttpStatus::RangeNotSatisfiable, 0);
        return;
    }
    int status = response.status;
    // Starts as the whole file, 0 to 999 for 1000 bytes. A granted request for bytes=100-199
    // replaces it, giving status 206, a length of 100 and a seek to 100.
    ByteRange body{ByteRange::Kind::Whole, 0, size - 1};
    if (range.kind == ByteRange::Kind::Partial) {
        status = HttpStatus::PartialContent;
        body = range;
        headers += {{"Content-Range", contentRange(range, size)}};
    }
    writeHead(responder, status, headers, body.length());
    if (exchange->headOnly()) {
        responder.writeBody(QByteArray());
        exchange->markWritten();
        finished(*exchange, status, 0);
        return;
    }
    // The head is already out and promises a length, so no error page can follow. Aborting the
    // connection shows the client that the answer is incomplete.
    if (!file->seek(body.first)) {
        exchange->socket->abort();
        finished(*exchange, status, 0);
        return;
    }
    // Moves the responder out of the exchange, which must not write through it afterwards.
    // limitsFor() may record a cut, so it is called only here, once a transfer really starts.
    auto *transfer = new FileTransfer(std::move(responder), std::move(file), body.length(),
                                      limitsFor(response, body.length()));
    exchange->markWritten();
    // Connected before start(), so that a transfer ending at once is still logged and completed.
    connect(transfer, &FileTransfer::finished, this,
            [this, exchange, status](qint64 sent) { finished(*exchange, status, sent); });
    transfer->start();
}

FileTransfer::Limits StoreHttpServer::limitsFor(const SiteResponse &response, qint64 length)
{
    if (!response.package)
        return {};
    FileTransfer::Limits limits = m_packageLimits;
    // A negative limit turns cutting off. With a limit of 1000, a body of 1000 bytes passes whole
    // and one of 1001 is cut. The length is that of the range sent, not of the file.
    const bool cuts = limits.dropAfterBytes >= 0 && length > limits.dropAfterBytes;
    if (!cuts || m_droppedTransfers.contains(response.transferKey)) {
        limits.dropAfterBytes = -1;
        return limits;
    }
    // Once per ticket: the client's next attempt (a range or the whole
    // file again) completes.
    if (m_droppedTransfers.size() >= MaxRememberedDrops)
        m_droppedTransfers.clear();
    // Reaching the maximum empties the whole set, so a ticket that was cut before then may be cut
    // one more time.
    m_droppedTransfers.insert(response.transferKey);
    return limits;
}

// Call once per exchange, after its last byte: completing the place is what lets the connection's
// next answer go ahead. The logged time runs from arrival and includes the delay and the wait for
// the turn.
void StoreHttpServer::finished(const Exchange &exchange, int status, qint64 bytes)
{
    m_log.write({exchange.method, exchange.request.path, exchange.request.query, status, bytes,
                 exchange.clock.elapsed()});
    if (exchange.order)
        exchange.order->complete(exchange.place);
}

} // namespace velserver
