#pragma once

#include "appimport.h"

#include <QString>

namespace velserver {

class CatalogBuilder;
class StoreDatabase;
struct DemoApp;
struct DemoCatalogue;

// The demo catalogue comes in as an operator's apps do: each demo app is the
// AppImport that add-app would make of its drawn package and pictures, and
// goes through the same checks, records and copies.
class DemoImport
{
public:
    // The add-app arguments of one demo app, its files taken from a folder
    // that holds the drawn files under their served names.
    static AppImport importOf(const DemoApp &app, const CatalogBuilder &sources);

    // Copies every app's files from the drawn sources into the files folder.
    static bool placeFiles(const DemoCatalogue &catalogue, const CatalogBuilder &sources,
                           const CatalogBuilder &files, QString *error);

    // Categories, apps and accounts into an empty store. The apps' files
    // are read from sourcesDir (a built files folder); without one they are
    // drawn into a temporary folder first.
    static bool seedRows(StoreDatabase *database, const DemoCatalogue &catalogue,
                         const QString &sourcesDir, QString *error);

private:
    static bool seedApps(StoreDatabase *database, const DemoCatalogue &catalogue,
                         const CatalogBuilder &sources, QString *error);
    static bool seedAccounts(StoreDatabase *database, const DemoCatalogue &catalogue);
};

} // namespace velserver
