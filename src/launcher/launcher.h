#pragma once

#include <QString>
#include <QStringList>

// The installed program's front door. VelStore keeps its settings, its
// registry and its downloads in its working directory; started from a menu
// that would be wherever the desktop happens to be. The launcher makes the
// user's data folder (~/.local/share/VelStore), links the installed user
// guide there, and runs the client in it.
class Launcher
{
public:
    static constexpr const char *UserGuideName = "VelStore_UserGuide.pdf";
#ifdef Q_OS_WIN
    static constexpr const char *ClientProgramName = "VelStore.exe";
#else
    static constexpr const char *ClientProgramName = "VelStore";
#endif

    // launcherDir: the folder of this program; programDir and shareDir are
    // where the client and the shared files are installed, relative to it.
    Launcher(const QString &launcherDir, const QString &programDir, const QString &shareDir);

    // The client program: beside the launcher (a build tree), else installed.
    QString clientProgram() const;
    // Makes the data folder and checks that it takes files; false with
    // error() set when not.
    bool prepare(const QString &dataFolder);
    // Links the installed user guide into the data folder, unless the user
    // keeps a file of that name there.
    void linkUserGuide(const QString &dataFolder) const;
    // Runs the client in the data folder; returns only on failure (POSIX)
    // or with the client's exit status.
    int run(const QString &dataFolder, const QStringList &arguments);

    QString error() const
    {
        return m_error;
    }

private:
    const QString m_launcherDir;
    const QString m_programDir;
    const QString m_shareDir;
    QString m_error;
};
