#pragma once

#include "install/packagetransfer.h"

#include <QList>
#include <QString>
#include <QStringList>

class VelLocalApp;

// What a killed client leaves behind, removed at the next start: downloads
// it wrote as "<name>.part" in the working directory, its staging folders
// with the packages they name, app folders it was installing that no record
// names (marked by StagedInstall), and old folders set aside for an update,
// which go back in place when the update never finished. A folder without
// the marker is never touched: it is an installed app or the user's.
class LeftoverSweep
{
public:
    // What a download is written as until it is whole.
    static constexpr const char *PartSuffix = PackageTransfer::PartSuffix;

    // Sweeps once the registry has been read: records are the apps it
    // holds. Downloads are removed at once, folders on a worker thread
    // that installs wait for (waitUntilDone()).
    static void start(const QList<VelLocalApp *> &records);
    static void waitUntilDone();

    // The sweep itself. root: the apps root; workingDir: where downloads and
    // their packages lie; recordedIds: the ids of the registry's apps.
    static void sweep(const QString &root, const QString &workingDir,
                      const QStringList &recordedIds);

private:
    static void removeParts(const QString &workingDir);
    static void sweepApps(const QString &root, const QString &workingDir,
                          const QStringList &recordedIds);
    static void settleAside(const QString &root, const QString &id, const QString &workingDir);
    static void removeStaging(const QString &folder, const QString &workingDir);
    static void removeUnrecorded(const QString &root, const QString &id,
                                 const QStringList &recordedIds, const QString &workingDir);
    static void removeMarkedFolder(const QString &folder, const QString &workingDir);
};
