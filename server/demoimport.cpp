/*
 * Turns demo apps into the arguments add-app would take and uses them in two separate ways:
 * placeFiles copies files and writes no rows, while seedRows writes rows and copies nothing into
 * the files folder. Both paths go through importOf, then checkArguments, then recordFor, so a demo
 * app is held to the same checks either way. seedRows stores categories, then apps, then accounts,
 * since each stage refers to ids that the one before it brought in. The first failure ends the
 * run.
 */
#include "demoimport.h"

#include "catalogbuilder.h"
#include "democatalogue.h"
#include "storedatabase.h"

#include <QDir>
#include <QTemporaryDir>

namespace velserver {

// Only builds paths and copies fields; it opens no file. The price goes in as text, as an operator
// would type it: 499 cents become "4.99".
AppImport DemoImport::importOf(const DemoApp &app, const CatalogBuilder &sources)
{
    const AppRecord &record = app.record;
    AppImport import;
    import.package = sources.packageFile(record.packageFile);
    import.icon = sources.fileForServerPath(record.icon);
    for (const QString &shot : record.screenshots)
        import.screenshots.append(sources.fileForServerPath(shot));
    import.name = record.name;
    import.category = record.categoryId;
    import.price = formatPrice(record.priceCents);
    import.version = record.version;
    import.description = record.description;
    import.exeName = record.exeName;
    import.id = record.id;
    import.created = record.created;
    import.downloads = record.downloads;
    import.seedRateSum = record.rateSum;
    import.seedRateCount = record.rateCount;
    return import;
}

bool DemoImport::placeFiles(const DemoCatalogue &catalogue, const CatalogBuilder &sources,
                            const CatalogBuilder &files, QString *error)
{
    for (const DemoApp &app : catalogue.apps) {
        const AppImport import = importOf(app, sources);
        if (!import.checkArguments(error))
            return false;
        // Works without a database: the categories come from the catalogue, and the list of
        // existing apps, which seedApps fills from the store, is empty here.
        const std::optional<AppRecord> record = import.recordFor({}, catalogue.categories, error);
        if (!record || !import.placeFiles(*record, files, error))
            return false;
    }
    return true;
}

bool DemoImport::seedRows(StoreDatabase *database, const DemoCatalogue &catalogue,
                          const QString &sourcesDir, QString *error)
{
    // Numbers the categories from 0 in catalogue order, so reordering the catalogue changes the
    // stored positions.
    int position = 0;
    for (const Category &category : catalogue.categories) {
        if (!database->putCategory(category, position++)) {
            *error = database->lastError();
            return false;
        }
    }
    if (!sourcesDir.isEmpty()) {
        if (!seedApps(database, catalogue, CatalogBuilder(sourcesDir), error))
            return false;
    } else {
        // The folder and its files are deleted when this object goes out of scope, so seedApps has
        // to finish inside this block.
        QTemporaryDir drawn(QDir::temp().filePath(QStringLiteral("velstore-demo-XXXXXX")));
        if (!drawn.isValid()) {
            *error = QStringLiteral("Cannot create a folder for the demo files: %1")
                         .arg(drawn.errorString());
            return false;
        }
        CatalogBuilder sources(drawn.path());
        if (!sources.drawSources(catalogue, error) ||
            !seedApps(database, catalogue, sources, error))
            return false;
    }
    if (!seedAccounts(database, catalogue)) {
        *error = database->lastError();
        return false;
    }
    return true;
}

bool DemoImport::seedApps(StoreDatabase *database, const DemoCatalogue &catalogue,
                          const CatalogBuilder &sources, QString *error)
{
    for (const DemoApp &app : catalogue.apps) {
        const AppImport import = importOf(app, sources);
        if (!import.checkArguments(error))
            return false;
        // Read again on every pass, so that recordFor sees the apps stored by earlier passes: in
        // an empty store the third app is checked against two.
        const auto apps = database->apps();
        const auto categories = database->categories();
        if (!apps || !categories) {
            *error = database->lastError();
            return false;
        }
        // The files are in the files folder already (or are not needed):
        // only the record goes in, as add-app stores it.
        const std::optional<AppRecord> record = import.recordFor(*apps, *categories, error);
        if (!record)
            return false;
        if (!database->putApp(*record)) {
            *error = database->lastError();
            return false;
        }
    }
    return true;
}

// Reports failure by its result alone; seedRows fetches the message from the database. The user is
// added before the purchases, downloads and rates that carry its id.
bool DemoImport::seedAccounts(StoreDatabase *database, const DemoCatalogue &catalogue)
{
    for (const DemoAccount &account : catalogue.accounts) {
        if (!database->addUser(account.userId, PasswordHash::create(account.password)))
            return false;
        for (const QString &appId : account.bought) {
            if (!database->addPurchase(account.userId, appId))
                return false;
        }
        for (const QString &appId : account.downloaded) {
            if (!database->run(QStringLiteral("INSERT INTO downloads (user_id, app_id) "
                                              "VALUES (?, ?)"),
                               {account.userId, appId}))
                return false;
        }
        for (const auto &[appId, rate] : account.rates) {
            if (!database->setRate(account.userId, appId, rate))
                return false;
        }
    }
    return true;
}

} // namespace velserver
