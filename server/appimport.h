#pragma once

#include "catalogue.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velserver {

class CatalogBuilder;
class StoreDatabase;

// One app an operator adds: its files are copied into the files folder
// under the names the server serves, then its record is stored.
struct AppImport
{
    static constexpr qint64 CopyPieceBytes = 64 * 1024;

    QString package;
    QString icon;
    QString name;
    QStringList screenshots;
    // Id or name; empty: the first category.
    QString category;
    QString price;
    QString version;
    QString description;
    QString exeName;
    QString id;

    // Everything that can be told without the database.
    bool checkArguments(QString *error) const;
    std::optional<AppRecord> addTo(StoreDatabase *database, const CatalogBuilder &files,
                                   QString *error) const;

    // Letters, digits, '.', '_' and '-', not starting with a dot.
    static bool isPlainId(const QString &text);
    // A package name is served as the download's file name.
    static bool isSafeFileName(const QString &name);
};

} // namespace velserver
