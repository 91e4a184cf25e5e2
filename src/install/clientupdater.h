#pragma once

#include "install/zipunpacker.h"

#include <QString>

#include <functional>

// The work of the updater program "VelUpdate.exe": started by the client
// with no arguments in its working directory, where "Release.zip" lies, it
// waits until the client has ended, unpacks the release over the client's
// folder (the folder of the updater itself, beside the client), deletes the
// archive and starts the client again.
//
// The client is known to have ended when no process runs the client's
// program file any more (on Linux: no /proc/<pid>/exe is that file). The
// wait is bounded: files are replaced by renaming new ones over them, which
// is safe even for a program that still runs.
class ClientUpdater
{
public:
    static constexpr const char *ReleaseFileName = "Release.zip";
#ifdef Q_OS_WIN
    static constexpr const char *ClientProgramName = "VelStore.exe";
#else
    static constexpr const char *ClientProgramName = "VelStore";
#endif
    static constexpr int WaitLimitMs = 60000;
    static constexpr int PollIntervalMs = 100;

    enum class Outcome
    {
        Updated,         // unpacked, archive deleted, client started
        NoRelease,       // no archive: the client is only started again
        Rejected,        // the archive was damaged or hostile: nothing changed
        Incomplete,      // part of the release could not be written
        ClientNotStarted // the files are in place, the client did not start
    };

    struct Paths
    {
        QString release;          // the archive
        QString clientFolder;     // where it is unpacked
        QString clientProgram;    // what is waited for and started
        QString workingDirectory; // of the started client
    };

    // The archive in the working directory; the client beside this program.
    static Paths defaultPaths();
    // True when some process other than this one runs the program file.
    static bool isRunning(const QString &program);
    // Polls until the program no longer runs or limitMs have passed; true
    // when it ended. onFirstWait runs once if there is anything to wait for.
    static bool waitUntilEnded(const QString &program, int limitMs,
                               const std::function<void()> &onFirstWait = {});
    // Unpacks, deletes the archive, and starts the client (after the wait).
    static Outcome update(const Paths &paths);

    static const char *describe(Outcome outcome);
};
