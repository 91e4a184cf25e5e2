#pragma once

#include "httpreply.h"
#include "httprequestdata.h"

#include <QHash>
#include <QString>

#include <functional>

class QObject;

namespace velserver {

class CatalogBuilder;
class DownloadTickets;
class StoreDatabase;
class StoreService;

// One answer of the site: a body in memory, or a file streamed from disk.
struct SiteResponse
{
    int status = HttpStatus::Ok;
    QByteArray contentType;
    QByteArray body;
    HttpHeaders extraHeaders;
    // Not empty: the body is this file.
    QString filePath;
    // A package download: the transfer options (rate, drop) apply.
    bool package = false;
    // The ticket of a package download: a cut-off transfer is cut off once.
    QString transferKey;
};

// Routes requests: the service endpoint, download pages and files, pictures
// and the buy page. Everything it serves is known by name; no request path
// is ever turned into a file path.
class StoreSite
{
public:
    StoreSite(StoreService *service, StoreDatabase *database, DownloadTickets *tickets,
              const CatalogBuilder *files);

    // Server paths of the pictures named in the catalogue, and the files
    // behind them.
    bool loadPictureTable(QString *error);
    SiteResponse respond(const HttpRequestData &request);
    // As respond(), but service requests are worked out on the service's
    // workers: done gets the answer later, on the calling thread, unless the
    // context was deleted meanwhile. Everything else is answered at once.
    void respondLater(const HttpRequestData &request, QObject *context,
                      std::function<void(const SiteResponse &)> done);

private:
    SiteResponse service(const HttpRequestData &request);
    static bool isServiceCall(const HttpRequestData &request);
    static SiteResponse serviceReply(const QByteArray &document);
    SiteResponse downloadPage(const HttpRequestData &request);
    SiteResponse packageFile(const HttpRequestData &request);
    SiteResponse picture(const HttpRequestData &request);
    SiteResponse buyPage(const HttpRequestData &request);
    SiteResponse frontPage();

    static SiteResponse html(int status, const QByteArray &body);
    static SiteResponse notFound(const QString &text);

    StoreService *m_service;
    StoreDatabase *m_database;
    DownloadTickets *m_tickets;
    const CatalogBuilder *m_files;
    QHash<QString, QString> m_pictures;
};

} // namespace velserver
