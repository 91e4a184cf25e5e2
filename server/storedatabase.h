#pragma once

#include "catalogue.h"
#include "passwordhash.h"

#include <QString>

#include <optional>

namespace velserver {

struct DemoCatalogue;

// The catalogue, the accounts and what each user bought, downloaded and
// rated, in one SQLite file.
class StoreDatabase
{
public:
    StoreDatabase();
    ~StoreDatabase();
    StoreDatabase(const StoreDatabase &) = delete;
    StoreDatabase &operator=(const StoreDatabase &) = delete;

    bool open(const QString &file, QString *error);
    QString lastError() const { return m_lastError; }

    bool hasApps();
    bool seed(const DemoCatalogue &catalogue);
    bool addUser(const QString &userId, const PasswordHash &password);
    bool putApp(const AppRecord &app);
    bool removeApp(const QString &id);
    bool setAppVersion(const QString &id, const QString &version);

    // Every app, listed or not, with the users' rates counted in.
    std::optional<QList<AppRecord>> apps();
    std::optional<AppRecord> app(const QString &id);
    std::optional<QList<Category>> categories();
    std::optional<PasswordHash> credentials(const QString &userId);
    std::optional<UserState> userState(const QString &userId);

    bool addPurchase(const QString &userId, const QString &appId);
    // Counts one more download of the app and marks it downloaded by the user.
    bool recordDownload(const QString &userId, const QString &appId);
    bool setRate(const QString &userId, const QString &appId, int rate);

private:
    bool createSchema();
    bool exec(const QString &statement, const QVariantList &values = {});
    std::optional<QList<AppRecord>> selectApps(const QString &where, const QVariantList &values);

    QString m_connectionName;
    QString m_lastError;
};

} // namespace velserver
