// VelUpdate.exe: replaces the client with the release it downloaded.
#include "install/clientupdater.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const ClientUpdater::Paths paths = ClientUpdater::defaultPaths();

    const bool ended =
        ClientUpdater::waitUntilEnded(paths.clientProgram, ClientUpdater::WaitLimitMs, [&out] {
            out << "Waiting for the client to end." << Qt::endl;
        });
    if (!ended)
        err << "The client is still running; updating all the same." << Qt::endl;

    const ClientUpdater::Outcome outcome = ClientUpdater::update(paths);
    (outcome == ClientUpdater::Outcome::Updated ? out : err)
        << "Update: " << ClientUpdater::describe(outcome) << "." << Qt::endl;
    return outcome == ClientUpdater::Outcome::Updated ? 0 : 1;
}
