#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLockFile;

// The work of the updater program "VelUpdate.exe": started by the client
// with no arguments in its working directory, where "Release.zip" lies, it
// waits until the client has ended, puts the release in place over the
// client's folder (the folder of the updater itself, beside the client),
// deletes the archive and starts the client again.
//
// The client holds a lock file in its working directory while it runs; the
// updater waits for that lock and holds it during the swap, so that no
// client starts on half-replaced files. The release is unpacked and read
// whole into a staging folder first, then swapped in file by file with the
// old files kept aside until the last one is in (ReleaseSwap).
class ClientUpdater
{
public:
    static constexpr const char *ReleaseFileName = "Release.zip";
#ifdef Q_OS_WIN
    static constexpr const char *ClientProgramName = "VelStore.exe";
#else
    static constexpr const char *ClientProgramName = "VelStore";
#endif
    // Beside the client's files, on their file system, so that moves are
    // renames.
    static constexpr const char *StagingFolderName = ".staging-update";
    static constexpr const char *KeepFolderName = ".update-kept";
    static constexpr int WaitLimitMs = 60000;

    enum class Outcome
    {
        Updated,         // swapped in, archive deleted, client started
        NoRelease,       // no archive: the client is only started again
        Rejected,        // the archive was damaged, hostile or not a release: nothing changed
        Incomplete,      // the release could not be unpacked whole: nothing changed
        RolledBack,      // a file could not be put in place: the old files are back
        Stuck,           // a file could not be put in place nor the old one back
        ClientNotStarted // the files are in place, the client did not start
    };

    struct Paths
    {
        QString release;          // the archive
        QString clientFolder;     // where it is put
        QString clientProgram;    // what is started
        QString workingDirectory; // of the client: its lock and the started client
    };

    // The archive in the working directory; the client beside this program.
    static Paths defaultPaths();
    // Waits until the client of the working directory has ended and takes
    // its lock; null when limitMs passed first (or no lock can be made).
    // onFirstWait runs once if there is anything to wait for.
    static std::unique_ptr<QLockFile> waitForClient(const QString &workingDirectory, int limitMs,
                                                    const std::function<void()> &onFirstWait = {});
    // Puts the release in place and deletes the archive; the client is not
    // started.
    static Outcome install(const Paths &paths);
    // Starts the client; false when it cannot be started.
    static bool startClient(const Paths &paths);

    static const char *describe(Outcome outcome);

private:
    static void keepEarlierOldFiles(const QString &keepFolder);
};
