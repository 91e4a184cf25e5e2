/*
 * Maps HTTP requests to responses held as plain data: a status, a content type, and either a body
 * or the path of a file to send. respondLater() passes XML posts to the service, which may use
 * worker threads, and answers the rest at once through respond(), which picks a handler by path. A
 * download takes two requests joined by one ticket key: the download page names the file address,
 * and that address yields the package. Pictures come from a table that loadPictureTable() must
 * have filled before requests arrive.
 */
#include "storesite.h"

#include "catalogbuilder.h"
#include "catalogue.h"
#include "downloadtickets.h"
#include "passwordhash.h"
#include "storedatabase.h"
#include "storepaths.h"
#include "storeservice.h"
#include "webpages.h"

#include <QRegularExpression>

namespace velserver {

namespace {

const QByteArray HtmlType = "text/html; charset=utf-8";

// Compares only the start, in lower case, so a header with parameters such as "Text/XML;
// charset=utf-8" is accepted.
bool isXmlType(const QByteArray &contentType)
{
    return contentType.trimmed().toLower().startsWith("text/xml");
}

// Forms send a space as a plus, which QUrlQuery leaves as it is, so the pluses are replaced before
// percent-decoding. A real plus arrives as %2B and survives: "a+b%2Bc" becomes "a b+c".
QString formValue(const QByteArray &body, const QString &key)
{
    QUrlQuery form(QString::fromLatin1(body).replace(QLatin1Char('+'), QLatin1Char(' ')));
    return form.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

StoreSite::StoreSite(StoreService *service, StoreDatabase *database, DownloadTickets *tickets,
                     const CatalogBuilder *files)
    : m_service(service), m_database(database), m_tickets(tickets), m_files(files)
{}

// The table is a snapshot of the database: a picture that is added later is not found until this
// runs again. Nothing is cleared unless both lists could be read.
bool StoreSite::loadPictureTable(QString *error)
{
    const auto apps = m_database->apps();
    const auto categories = m_database->categories();
    if (!apps || !categories) {
        *error = m_database->lastError();
        return false;
    }
    m_pictures.clear();
    // Paths without a known picture type are left out. A path used by several apps stays one
    // entry, since inserting it again replaces the value.
    auto add = [this](const QString &serverPath) {
        if (!pictureType(serverPath).isEmpty())
            m_pictures.insert(serverPath, m_files->fileForServerPath(serverPath));
    };
    for (const AppRecord &app : *apps) {
        add(app.icon);
        for (const QString &shot : app.screenshots)
            add(shot);
    }
    for (const Category &category : *categories)
        add(category.image);
    return true;
}

SiteResponse StoreSite::html(int status, const QByteArray &body)
{
    SiteResponse response;
    response.status = status;
    response.contentType = HtmlType;
    response.body = body;
    return response;
}

SiteResponse StoreSite::notFound(const QString &text)
{
    return html(HttpStatus::NotFound, WebPages::messagePage(QStringLiteral("Not found"), text));
}

SiteResponse StoreSite::respond(const HttpRequestData &request)
{
    const QString &path = request.path;
    // The service and the buy page are matched ahead of the method check because both take POST.
    // They refuse other methods themselves, the service with an XML document instead of a web
    // page.
    if (path == QLatin1String(StorePaths::Service))
        return service(request);
    if (path.startsWith(QLatin1String(StorePaths::BuyPrefix)))
        return buyPage(request);
    if (request.method != HttpRequestData::Method::Get &&
        request.method != HttpRequestData::Method::Head)
        return html(HttpStatus::MethodNotAllowed,
                    WebPages::messagePage(QStringLiteral("Not allowed"),
                                          QStringLiteral("This address answers GET only.")));
    if (path == QLatin1String(StorePaths::DownloadPage))
        return downloadPage(request);
    if (path == QLatin1String(StorePaths::File))
        return packageFile(request);
    if (path.startsWith(QLatin1String(StorePaths::ImagesPrefix)))
        return picture(request);
    if (path == QLatin1String("/"))
        return frontPage();
    return notFound(QStringLiteral("Nothing lives at this address."));
}

void StoreSite::respondLater(const HttpRequestData &request, QObject *context,
                             std::function<void(const SiteResponse &)> done)
{
    // A request to the service path with the wrong method or type also goes this way: service()
    // words the refusal without any work for the workers. done then runs before this function
    // returns.
    if (!isServiceCall(request)) {
        done(respond(request));
        return;
    }
    // The client sends its documents as Latin-1, without a declaration.
    m_service->handleLater(
        QString::fromLatin1(request.body), context,
        [done = std::move(done)](const QByteArray &document) { done(serviceReply(document)); });
}

bool StoreSite::isServiceCall(const HttpRequestData &request)
{
    return request.path == QLatin1String(StorePaths::Service) &&
           request.method == HttpRequestData::Method::Post && isXmlType(request.contentType);
}

SiteResponse StoreSite::serviceReply(const QByteArray &document)
{
    SiteResponse response;
    response.contentType = "text/xml; charset=utf-8";
    // Replies can carry session tokens and download links meant for one user, so caches must not
    // keep them.
    response.extraHeaders = {{"Cache-Control", "no-store"}};
    response.body = document;
    return response;
}

SiteResponse StoreSite::service(const HttpRequestData &request)
{
    // Starting from an empty service reply gives the refusals below the same type and cache header
    // as a real answer. Only a wrong method changes the HTTP status; a wrong content type is
    // reported in the document.
    SiteResponse response = serviceReply({});
    if (request.method != HttpRequestData::Method::Post) {
        response.status = HttpStatus::MethodNotAllowed;
        response.body =
            composeFlatReply(ErrorCode::BadRequest, QStringLiteral("Service requests are POSTed"));
    } else if (!isXmlType(request.contentType)) {
        response.body = composeFlatReply(ErrorCode::BadRequest,
                                         QStringLiteral("Content-Type must be text/xml"));
    } else {
        // The client sends its documents as Latin-1, without a declaration.
        response.body = m_service->handle(QString::fromLatin1(request.body));
    }
    return response;
}

SiteResponse StoreSite::downloadPage(const HttpRequestData &request)
{
    const QString key = request.query.queryItemValue(QLatin1String(StorePaths::DownloadPageKey));
    const auto ticket = m_tickets->find(key);
    if (!ticket)
        return notFound(QStringLiteral("This download link is unknown or has expired."));
    // The app may have left the database since the ticket was issued; its id then takes the place
    // of the name on the page.
    const auto app = m_database->app(ticket->appId);
    const QString address = QLatin1String(StorePaths::File) + QLatin1Char('?') +
                            QLatin1String(StorePaths::FileKey) + QLatin1Char('=') + key;
    return html(HttpStatus::Ok, WebPages::downloadPage(app ? app->name : ticket->appId, address));
}

// A ticket that was already served still yields the file, so a client can ask again for the rest
// of a broken transfer. Only the download count is tied to the first GET.
SiteResponse StoreSite::packageFile(const HttpRequestData &request)
{
    const QString key = request.query.queryItemValue(QLatin1String(StorePaths::FileKey));
    const auto ticket = m_tickets->find(key);
    if (!ticket)
        return notFound(QStringLiteral("This file address is unknown or has expired."));
    // HEAD only asks about the file: it is not a download. The first serve is
    // claimed in one statement: of two instances serving it at once, one counts.
    if (!ticket->served && request.method == HttpRequestData::Method::Get &&
        m_tickets->markServed(key))
        m_database->recordDownload(ticket->userId, ticket->appId);
    SiteResponse response;
    response.filePath = m_files->packageFile(ticket->packageFile);
    response.package = true;
    // The HTTP server tells transfers apart by ticket, which lets it cut one off once and let the
    // resumed one complete.
    response.transferKey = key;
    // The ending is compared without regard to case, so "Setup.ZIP" counts as a zip archive.
    response.contentType = ticket->packageFile.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)
                               ? QByteArray("application/zip")
                               : QByteArray("application/octet-stream");
    response.extraHeaders = {{"Content-Disposition", contentDisposition(ticket->packageFile)}};
    return response;
}

SiteResponse StoreSite::picture(const HttpRequestData &request)
{
    // The request path serves only as a key into the table and is not turned into a file name
    // here.
    const auto found = m_pictures.constFind(request.path);
    if (found == m_pictures.cend())
        return notFound(QStringLiteral("No such picture."));
    SiteResponse response;
    response.filePath = *found;
    response.contentType = pictureType(request.path);
    // The age is in seconds, so a picture may be reused for an hour before it is asked for again.
    response.extraHeaders = {{"Cache-Control", "max-age=3600"}};
    return response;
}

SiteResponse StoreSite::buyPage(const HttpRequestData &request)
{
    // Accepts exactly one path segment with its closing slash: after the prefix, "6/" captures 6,
    // while "6" and "6/x/" do not match.
    static const QRegularExpression categoryPart(QStringLiteral("^([^/]+)/$"));
    const QRegularExpressionMatch match =
        categoryPart.match(request.path.mid(int(qstrlen(StorePaths::BuyPrefix))));
    const QString appId = request.query.queryItemValue(QStringLiteral("id"));
    const auto app = m_database->app(appId);
    // The category in the path must be the app's own, and an unlisted app is treated as missing.
    // The test for !app has to stand before those that read through it.
    if (!match.hasMatch() || request.query.queryItemValue(QStringLiteral("action")) != "BUY" ||
        !app || app->categoryId != match.captured(1) || !app->listed)
        return notFound(QStringLiteral("No such app in this category."));
    QString categoryName;
    // If the categories cannot be read, the name stays empty and the page is still shown.
    if (const auto categories = m_database->categories()) {
        for (const Category &category : *categories) {
            if (category.id == app->categoryId)
                categoryName = category.name;
        }
    }
    QString message;
    // No session reaches this page, so each purchase brings its own user id and password. A POST
    // for a free app stores nothing and falls through to the plain page.
    if (request.method == HttpRequestData::Method::Post && !app->isFree()) {
        const QString userId = formValue(request.body, QStringLiteral("userid"));
        if (!verifyPassword(m_database->credentials(userId),
                            formValue(request.body, QStringLiteral("password"))))
            message = QStringLiteral("Invalid user or password!");
        else if (!m_database->addPurchase(userId, app->id))
            message = QStringLiteral("The purchase could not be stored.");
        else
            message = QStringLiteral("Thank you, %1: %2 is now among your purchased apps.")
                          .arg(userId, app->name);
    } else if (request.method != HttpRequestData::Method::Get &&
               request.method != HttpRequestData::Method::Post) {
        return html(HttpStatus::MethodNotAllowed,
                    WebPages::messagePage(QStringLiteral("Not allowed"),
                                          QStringLiteral("Use GET or POST.")));
    }
    // A refused purchase ends here too: the message on the page tells the outcome, while the
    // status stays Ok.
    return html(HttpStatus::Ok,
                WebPages::buyPage(app->name, categoryName, formatPrice(app->priceCents),
                                  app->isFree(), message));
}

SiteResponse StoreSite::frontPage()
{
    return html(
        HttpStatus::Ok,
        WebPages::messagePage(QStringLiteral("VelStore demo store"),
                              QStringLiteral("Sign in from VelStore to browse the catalogue.")));
}

} // namespace velserver
