#pragma once

#include "catalogue.h"
#include "servicemethods.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace velserver {

class DownloadTickets;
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

    QByteArray handle(const QString &requestText);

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
};

} // namespace velserver
