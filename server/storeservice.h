#pragma once

#include "catalogue.h"
#include "servicemethods.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

class QObject;

namespace velserver {

class DownloadTickets;
class ServiceWorkers;
class SessionStore;
class StoreDatabase;

// Answers the service requests posted to "/ws/server.php": checks the
// document, the session and the user's rights, and composes the reply.
class StoreService
{
public:
    StoreService(StoreDatabase *database, SessionStore *sessions, DownloadTickets *tickets,
                 const QHash<QString, int> &forcedErrors);

    // Scheme, host and port put in front of the download page path.
    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }

    // Service requests are worked out on these workers; without them,
    // handleLater() answers at once.
    void setWorkers(ServiceWorkers *workers) { m_workers = workers; }

    // The reply document; safe on any thread once the service is set up.
    QByteArray handle(const QString &requestText);
    // Works the request out on the workers; done gets the reply on the
    // calling thread, unless the context was deleted meanwhile.
    void handleLater(const QString &requestText, QObject *context,
                     std::function<void(QByteArray)> done);

private:
    QByteArray dispatch(const ServiceCall &call);
    QByteArray authenticate(const ServiceCall &call);
    QByteArray logout(const ServiceCall &call);
    QByteArray boughtAppsCount(const ServiceCall &call);
    QByteArray boughtApps(const ServiceCall &call);
    QByteArray genDownloadLink(const ServiceCall &call);
    QByteArray searchAppsCount(const ServiceCall &call);
    QByteArray searchApps(const ServiceCall &call);
    QByteArray categories(const ServiceCall &call);
    QByteArray rankedApps(const ServiceCall &call, Ranking ranking);
    QByteArray appInfo(const ServiceCall &call);
    QByteArray updateRate(const ServiceCall &call);

    std::optional<QList<AppRecord>> boughtList(const QString &userId, const QString &pattern,
                                               UserState *user);
    QByteArray appList(const QList<AppRecord> &apps, const ServiceCall &call,
                       const UserState &user);
    static QByteArray failure(int code, const QString &message);
    QByteArray databaseFailure();

    StoreDatabase *m_database;
    SessionStore *m_sessions;
    DownloadTickets *m_tickets;
    QHash<QString, int> m_forcedErrors;
    QString m_baseUrl;
    ServiceWorkers *m_workers = nullptr;
};

} // namespace velserver
