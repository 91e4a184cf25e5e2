#pragma once

#include "catalogue.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velserver {

// The client lists itself under this id; its package is "Release.zip".
inline constexpr const char *SelfUpdateAppId = "13784";
inline constexpr const char *SelfUpdatePackage = "Release.zip";
// The client never starts this app twice.
inline constexpr const char *SingleInstanceAppId = "13551";
// Unlisted app carrying the --extra-file package.
inline constexpr const char *ThroughputAppId = "19999";

enum class PackageKind
{
    // A ZIP of the program with a data folder (folder entries included).
    Zip,
    // As Zip, plus "setup.exe" and "uninstall.exe".
    ZipWithInstaller,
    // A ZIP whose file in a subfolder has no folder entry of its own.
    ZipWithoutFolderEntries,
    // The program itself, served as a plain ".exe".
    PlainExecutable,
    // The client's own release.
    ClientRelease,
};

struct DemoApp
{
    AppRecord record;
    PackageKind package = PackageKind::Zip;
    // Seconds the demo program keeps running (the single-instance app stays
    // open so that its rule can be seen).
    int runSeconds = 0;
};

struct DemoAccount
{
    QString userId;
    QString password;
    QStringList bought;
    QStringList downloaded;
    QList<QPair<QString, int>> rates;
};

struct DemoCatalogue
{
    QList<Category> categories;
    QList<DemoApp> apps;
    QList<DemoAccount> accounts;

    const DemoApp *findApp(const QString &id) const;
};

const DemoCatalogue &demoCatalogue();

// Server paths of the pictures.
QString iconPath(const QString &appId);
QString screenshotPath(const QString &appId, int index);
QString categoryImagePath(const QString &categoryId);

} // namespace velserver
