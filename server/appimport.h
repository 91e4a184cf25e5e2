#pragma once

#include "catalogue.h"

#include <QDateTime>
#include <QList>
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
    // The app's history in a catalogue brought in whole (the demo's); an
    // operator's new app starts now, with no downloads and no votes.
    QDateTime created;
    qint64 downloads = 0;
    double seedRateSum = 0;
    int seedRateCount = 0;

    // Everything that can be told without the database.
    bool checkArguments(QString *error) const;
    // Checks, copies the files, then stores the record: nothing is
    // half-added.
    std::optional<AppRecord> addTo(StoreDatabase *database, const CatalogBuilder &files,
                                   QString *error) const;

    // The steps of addTo. The record this import makes among the store's
    // apps and categories (its pictures' kinds read from their files).
    std::optional<AppRecord> recordFor(const QList<AppRecord> &apps,
                                       const QList<Category> &categories, QString *error) const;
    // Copies the package and pictures to the names the record serves.
    bool placeFiles(const AppRecord &app, const CatalogBuilder &files, QString *error) const;

    // Letters, digits, '.', '_' and '-', not starting with a dot.
    static bool isPlainId(const QString &text);
    // A package name is served as the download's file name.
    static bool isSafeFileName(const QString &name);
};

} // namespace velserver
