// VelUpdate.exe: replaces the client with the release it downloaded.
#include "app/vellog.h"
#include "install/clientupdater.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const ClientUpdater::Paths paths = ClientUpdater::defaultPaths();

    std::unique_ptr<QLockFile> lock =
        ClientUpdater::waitForClient(paths.workingDirectory, ClientUpdater::WaitLimitMs, [&out] {
            out << "Waiting for the client to end." << Qt::endl;
        });
    if (!lock)
        err << "The client is still running; updating all the same." << Qt::endl;
    else
        // The client's log; nobody else writes it while the lock is held.
        VelLog::install();

    ClientUpdater::Outcome outcome = ClientUpdater::install(paths);
    VelLog::uninstall();
    // The restarted client takes the lock itself.
    lock.reset();
    if (!ClientUpdater::startClient(paths) && outcome == ClientUpdater::Outcome::Updated)
        outcome = ClientUpdater::Outcome::ClientNotStarted;
    (outcome == ClientUpdater::Outcome::Updated ? out : err)
        << "Update: " << ClientUpdater::describe(outcome) << "." << Qt::endl;
    return outcome == ClientUpdater::Outcome::Updated ? 0 : 1;
}
