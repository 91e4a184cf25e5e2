#pragma once

#include "install/zipunpacker.h"

#include <QString>

#include <functional>

// One app's installation, prepared beside its folder and swapped in whole.
// The archive is unpacked (or the program copied) into "<root>/.staging-<id>",
// which carries a marker file from its first moment to the commit, naming
// the downloaded package. The files the installed folder holds and the new
// one lacks (what the app wrote there itself) are copied over; then the old
// folder is renamed aside ("<root>/.previous-<id>"), the new one renamed in,
// and the app's "setup.exe" runs there, at the path it keeps. Commit drops
// the marker and the old folder; roll back puts the old folder back exactly
// as it was. A marked folder is never an installed app: the start-up sweep
// (LeftoverSweep) removes it, or puts the old folder back, after a kill.
class StagedInstall
{
public:
    static constexpr const char *StagingPrefix = ".staging-";
    static constexpr const char *AsidePrefix = ".previous-";
    static constexpr const char *MarkerName = ".velstore-install";
    static constexpr qint64 KeepFreeBytes = 64 * 1024 * 1024;
    static constexpr qint64 MaxEntries = 100000;

    // The free bytes of the file system holding folder; -1 when unknown.
    using FreeSpace = std::function<qint64(const QString &folder)>;
    // For tests: where later installs learn the free space. Null restores
    // the file system's own figure.
    static void setFreeSpaceSource(FreeSpace source);

    // root: the apps root, existing. packageName: the downloaded file in the
    // working directory, named in the marker so that a sweep can remove it.
    StagedInstall(const QString &root, const QString &appId, const QString &packageName);

    QString finalPath() const { return m_final; }
    QString stagingPath() const { return m_staging; }
    QString asidePath() const { return m_aside; }
    bool isSwapped() const { return m_swapped; }
    // Why the last step failed, in plain words; empty when none did.
    QString failureCause() const { return m_cause; }

    // Makes a fresh, marked staging folder.
    bool prepare();
    // Worker-thread steps, each false (with a cause) on a failure.
    bool unpack(const QString &archive, const ZipUnpacker::CancelCheck &cancelled);
    bool copyIn(const QString &source, const QString &name,
                const ZipUnpacker::CancelCheck &cancelled);
    bool carryOver(const ZipUnpacker::CancelCheck &cancelled);
    // Old folder aside, new one in; on a failure everything is as before.
    bool swapIn();
    // The new folder is the app's: the marker and the old folder go.
    bool commit();
    // Back to how it was before prepare(): the old folder in its place.
    void rollBack();

    // Reading and writing the marker, for the sweep.
    static bool isMarked(const QString &folder);
    static QString markedPackage(const QString &folder);

private:
    bool fail(const QString &cause);
    bool carryEntry(const QString &relative);

    QString m_appId;
    QString m_package;
    QString m_final;
    QString m_staging;
    QString m_aside;
    qint64 m_maxBytes;
    FreeSpace m_freeSpace;
    bool m_prepared = false;
    bool m_swapped = false;
    bool m_hadOld = false;
    bool m_committed = false;
    QString m_cause;
};
