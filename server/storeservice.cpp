/*
 * Turns the text of one service request into a reply document. handle() parses and checks the
 * document, applies a forced error if one is set, checks the session and dispatches by method name
 * to a handler that reads its parameters from the checked call. The handlers load records from the
 * database, filter and rank them in memory and compose a flat reply or a data reply; failures
 * become replies with an error code. handleLater() runs the same path on worker threads, so the
 * handlers keep their working data in locals and write no field of the service.
 */
#include "storeservice.h"

#include "downloadtickets.h"
#include "requestdocument.h"
#include "serviceworkers.h"
#include "sessionstore.h"
#include "storedatabase.h"
#include "storepaths.h"

namespace velserver {

namespace {

constexpr int LowestRate = 1;
constexpr int HighestRate = 5;

const QString UserId = QStringLiteral("userid");
const QString Token = QStringLiteral("token");
const QString Pattern = QStringLiteral("pattern");
const QString AppId = QStringLiteral("appid");
const QString From = QStringLiteral("from");
const QString To = QStringLiteral("to");

// Taking qsizetype lets list sizes through without narrowing them to int.
QString count(qsizetype n)
{
    return QString::number(n);
}

} // namespace

StoreService::StoreService(StoreDatabase *database, SessionStore *sessions,
                           DownloadTickets *tickets, const QHash<QString, int> &forcedErrors)
    : m_database(database), m_sessions(sessions), m_tickets(tickets), m_forcedErrors(forcedErrors)
{}

// The error code travels inside the reply document, which StoreSite::serviceReply() wraps without
// setting an HTTP status for it. A client has to read the document to see the failure.
QByteArray StoreService::failure(int code, const QString &message)
{
    return composeFlatReply(code, message);
}

QByteArray StoreService::databaseFailure()
{
    // The details name hosts and tables: they go to the operator's log,
    // not to the client.
    qWarning("velstore-server: database error: %s", qPrintable(m_database->lastError()));
    return failure(ErrorCode::Internal, QStringLiteral("Store database error"));
}

// The order of the steps decides which error a caller sees first: a document that does not parse,
// a call that fails its check, a forced error, then the session.
QByteArray StoreService::handle(const QString &requestText)
{
    const RequestParse parse = parseRequestDocument(requestText);
    if (!parse.ok)
        return failure(ErrorCode::BadRequest, parse.error);
    const CallCheck check = checkServiceCall(parse.document);
    if (!check.ok)
        return failure(ErrorCode::BadRequest, check.error);
    // Looked up by method name ahead of the session check, so a forced error needs no valid
    // session and can also be set for WS_Authenticate.
    const auto forced = m_forcedErrors.constFind(check.methodName);
    if (forced != m_forcedErrors.cend())
        return failure(*forced, QStringLiteral("Error forced for %1").arg(check.methodName));
    const QString &method = check.call.method->name;
    // Signing in is what creates a token, so it alone goes without one. WS_Logout is checked like
    // the rest.
    if (method != QLatin1String("WS_Authenticate")) {
        // Token and user id are checked as a pair. The handlers rely on this when they take the
        // user id straight from the call as the signed-in user.
        const SessionStore::Check session =
            m_sessions->touch(check.call.text(Token), check.call.text(UserId));
        if (session == SessionStore::Check::Failed)
            return databaseFailure();
        if (session == SessionStore::Check::Invalid)
            return failure(ErrorCode::SessionInvalid, QStringLiteral("Session expired or unknown"));
    }
    return dispatch(check.call);
}

void StoreService::handleLater(const QString &requestText, QObject *context,
                               std::function<void(QByteArray)> done)
{
    // Here done runs before this function returns, so a caller must have everything its callback
    // needs in place before calling.
    if (!m_workers) {
        done(handle(requestText));
        return;
    }
    // The text is captured by value because the job outlives this call. The service itself is
    // captured as a bare pointer and must outlive the jobs, which is why StoreServer's destructor
    // drops the workers first.
    m_workers->run<QByteArray>([this, requestText] { return handle(requestText); }, context,
                               std::move(done));
}

QByteArray StoreService::dispatch(const ServiceCall &call)
{
    using Handler = QByteArray (StoreService::*)(const ServiceCall &);
    // Built on first use. C++ guards that initialisation against concurrent threads and later
    // calls only read the table, which matters because several workers may pass here together.
    static const QHash<QString, Handler> handlers = {
        {QStringLiteral("WS_Authenticate"), &StoreService::authenticate},
        {QStringLiteral("WS_Logout"), &StoreService::logout},
        {QStringLiteral("WS_BoughtAppsCount"), &StoreService::boughtAppsCount},
        {QStringLiteral("WS_BoughtApps"), &StoreService::boughtApps},
        {QStringLiteral("WS_GenDownloadLink"), &StoreService::genDownloadLink},
        {QStringLiteral("WS_SearchAppsCount"), &StoreService::searchAppsCount},
        {QStringLiteral("WS_SearchApps"), &StoreService::searchApps},
        {QStringLiteral("WS_Getcategories"), &StoreService::categories},
        {QStringLiteral("WS_GetAppInfor"), &StoreService::appInfo},
        {QStringLiteral("WS_UpdateRate"), &StoreService::updateRate},
    };
    const QString &method = call.method->name;
    // The ranked lists share one handler with an extra argument, so they do not fit the table's
    // Handler type and are picked out by hand.
    if (method == QLatin1String("WS_GetTopRatedApp"))
        return rankedApps(call, Ranking::ByRating);
    if (method == QLatin1String("WS_GetTopDownloadedApp"))
        return rankedApps(call, Ranking::ByDownloads);
    if (method == QLatin1String("WS_GetNewestApp"))
        return rankedApps(call, Ranking::Newest);
    // value() gives a null pointer for a name that is not in the table; the test below turns that
    // into an error reply instead of a call through null.
    const Handler handler = handlers.value(method);
    return handler ? (this->*handler)(call)
                   : failure(ErrorCode::BadRequest, QStringLiteral("Unknown method"));
}

QByteArray StoreService::authenticate(const ServiceCall &call)
{
    const QString user = call.text(UserId);
    std::optional<PasswordHash> stored;
    if (!m_database->findCredentials(user, &stored))
        return databaseFailure();
    // The optional is passed on even when it holds nothing, so an unknown user and a wrong
    // password get the same message.
    if (!verifyPassword(stored, call.text(QStringLiteral("password"))))
        return failure(ErrorCode::SessionInvalid, QStringLiteral("Invalid user or password"));
    const QString token = m_sessions->open(user);
    // An empty token is how open() reports that the session could not be stored.
    if (token.isEmpty())
        return databaseFailure();
    return composeFlatReply(ErrorCode::Ok, {}, {{Token, token}});
}

QByteArray StoreService::logout(const ServiceCall &call)
{
    m_sessions->close(call.text(Token), call.text(UserId));
    return composeFlatReply(ErrorCode::Ok, {});
}

// Joins the app list with the user's purchases in memory. No value means a database failure, while
// an empty list means that no purchase fits the pattern. *user is written only on success;
// boughtApps() needs it for the app fields.
std::optional<QList<AppRecord>> StoreService::boughtList(const QString &userId,
                                                         const QString &pattern, UserState *user)
{
    const std::optional<QList<AppRecord>> apps = m_database->apps();
    const std::optional<UserState> state = m_database->userState(userId);
    if (!apps || !state)
        return std::nullopt;
    *user = *state;
    QList<AppRecord> bought;
    for (const AppRecord &app : selectApps(*apps, pattern, {})) {
        if (state->bought.contains(app.id))
            bought.append(app);
    }
    // appList() cuts pages by position, so the order has to be the same from one request to the
    // next; otherwise 1 to 10 and 11 to 20 could overlap.
    rankApps(&bought, Ranking::ByName);
    return bought;
}

// Counts the same list that boughtApps() pages through, so the total and the pages agree while the
// data stays unchanged.
QByteArray StoreService::boughtAppsCount(const ServiceCall &call)
{
    UserState user;
    const auto bought = boughtList(call.text(UserId), call.text(Pattern), &user);
    if (!bought)
        return databaseFailure();
    return composeFlatReply(ErrorCode::Ok, {}, {{QStringLiteral("COUNT"), count(bought->size())}});
}

QByteArray StoreService::boughtApps(const ServiceCall &call)
{
    UserState user;
    const auto bought = boughtList(call.text(UserId), call.text(Pattern), &user);
    if (!bought)
        return databaseFailure();
    return appList(*bought, call, user);
}

// Expects the list already filtered and sorted, because the range counts positions in it. The
// user's state is passed along since appFields() mixes it into each record.
QByteArray StoreService::appList(const QList<AppRecord> &apps, const ServiceCall &call,
                                 const UserState &user)
{
    const int from = call.integer(From);
    const int to = call.integer(To);
    // A range of 1 to 1 passes, while 0 to 9 and 5 to 4 are refused.
    if (from < 1 || to < from)
        return failure(
            ErrorCode::BadRequest,
            QStringLiteral("Range %1 to %2 is not one-based and ascending").arg(from).arg(to));
    QList<DataMember> members;
    for (const AppRecord &app : pageOf(apps, from, to))
        members.append(DataMember::record(app.id, appFields(app, user)));
    return composeDataReply(ErrorCode::Ok, {}, members);
}

QByteArray StoreService::searchAppsCount(const ServiceCall &call)
{
    const auto apps = m_database->apps();
    if (!apps)
        return databaseFailure();
    // The same filter as in searchApps(), so the count fits its pages; the ranking is left out
    // because order does not change a count.
    const QList<AppRecord> found =
        selectApps(*apps, call.text(Pattern), call.text(QStringLiteral("catid")));
    return composeFlatReply(ErrorCode::Ok, {}, {{QStringLiteral("COUNT"), count(found.size())}});
}

QByteArray StoreService::searchApps(const ServiceCall &call)
{
    const auto apps = m_database->apps();
    const auto user = m_database->userState(call.text(UserId));
    if (!apps || !user)
        return databaseFailure();
    QList<AppRecord> found =
        selectApps(*apps, call.text(Pattern), call.text(QStringLiteral("catid")));
    rankApps(&found, Ranking::ByName);
    return appList(found, call, *user);
}

QByteArray StoreService::rankedApps(const ServiceCall &call, Ranking ranking)
{
    const auto apps = m_database->apps();
    const auto user = m_database->userState(call.text(UserId));
    if (!apps || !user)
        return databaseFailure();
    // Filtering comes before ranking, so the range 1 to 10 gives the first ten within the
    // category, not the category's share of an overall top ten. The parameter is called categoryid
    // here, but catid in the search calls.
    QList<AppRecord> ranked = selectApps(*apps, {}, call.text(QStringLiteral("categoryid")));
    rankApps(&ranked, ranking);
    return appList(ranked, call, *user);
}

// The call goes unnamed because the reply is the same for each user; the parameter stays so that
// the method fits the handler table.
QByteArray StoreService::categories(const ServiceCall &)
{
    const auto categories = m_database->categories();
    if (!categories)
        return databaseFailure();
    QList<DataMember> members;
    for (const Category &category : *categories)
        members.append(
            DataMember::record(category.id, {{QStringLiteral("CAT_NAME"), category.name},
                                             {QStringLiteral("CAT_IMAGE"), category.image}}));
    return composeDataReply(ErrorCode::Ok, {}, members);
}

QByteArray StoreService::appInfo(const ServiceCall &call)
{
    std::optional<AppRecord> app;
    if (!m_database->findApp(call.text(AppId), &app))
        return databaseFailure();
    if (!app)
        return failure(ErrorCode::NotFound,
                       QStringLiteral("No app with id %1").arg(call.text(AppId)));
    const auto user = m_database->userState(call.text(UserId));
    if (!user)
        return databaseFailure();
    // Here the fields are plain members of the reply rather than parts of a record keyed by id, so
    // the id has to be sent as a member of its own.
    QList<DataMember> members{DataMember::plain(QStringLiteral("APPID"), app->id)};
    for (const auto &[name, value] : appFields(*app, *user))
        members.append(DataMember::plain(name, value));
    return composeDataReply(ErrorCode::Ok, {}, members);
}

QByteArray StoreService::genDownloadLink(const ServiceCall &call)
{
    const QString userId = call.text(UserId);
    std::optional<AppRecord> app;
    if (!m_database->findApp(call.text(AppId), &app))
        return databaseFailure();
    if (!app)
        return failure(ErrorCode::NotFound,
                       QStringLiteral("No app with id %1").arg(call.text(AppId)));
    const auto user = m_database->userState(userId);
    if (!user)
        return databaseFailure();
    // owns() has to accept free apps as well: one that is not yet among the purchases must get
    // past this test to be added below.
    if (!user->owns(*app))
        return failure(ErrorCode::NotOwned,
                       QStringLiteral("Buy %1 before downloading it").arg(app->name));
    // A free app joins the user's purchased apps when first fetched.
    if (app->isFree() && !m_database->addPurchase(userId, app->id))
        return databaseFailure();
    // Issued only after the purchase is stored, so a failed write hands out no link. The ticket
    // carries the package name, which lets StoreSite::packageFile() serve it without looking up
    // the app.
    const QString key = m_tickets->issue({userId, app->id, app->packageFile, false});
    if (key.isEmpty())
        return databaseFailure();
    // For the key abc this gives the base URL followed by /ws/download.php?ticket=abc. The path
    // brings its own leading slash, so the base URL must not end in one.
    const QString link = m_baseUrl + QLatin1String(StorePaths::DownloadPage) + QLatin1Char('?') +
                         QLatin1String(StorePaths::DownloadPageKey) + QLatin1Char('=') + key;
    return composeFlatReply(ErrorCode::Ok, {}, {{QStringLiteral("url"), link}});
}

QByteArray StoreService::updateRate(const ServiceCall &call)
{
    const int rate = call.integer(QStringLiteral("rate"));
    // Both ends are allowed: 1 and 5 pass, while 0 and 6 are refused before the database is asked.
    if (rate < LowestRate || rate > HighestRate)
        return failure(
            ErrorCode::BadRequest,
            QStringLiteral("A rate lies between %1 and %2").arg(LowestRate).arg(HighestRate));
    const QString userId = call.text(UserId);
    std::optional<AppRecord> app;
    if (!m_database->findApp(call.text(AppId), &app))
        return databaseFailure();
    if (!app)
        return failure(ErrorCode::NotFound,
                       QStringLiteral("No app with id %1").arg(call.text(AppId)));
    const auto user = m_database->userState(userId);
    if (!user)
        return databaseFailure();
    // Tested after the app is known to exist, so an unknown id is reported as NotFound and not as
    // NotOwned.
    if (!user->owns(*app))
        return failure(ErrorCode::NotOwned, QStringLiteral("Only owners rate %1").arg(app->name));
    if (!m_database->setRate(userId, app->id, rate))
        return databaseFailure();
    return composeFlatReply(ErrorCode::Ok, {});
}

} // namespace velserver
