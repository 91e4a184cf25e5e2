/*
 * Runs either one StoreAdmin command, when the first argument names one, or the server. The server
 * prints its base URL after a successful start and stays in the event loop until a termination
 * request quits it. A server run returns 1 when the start fails and 2 for bad options.
 */
#include "serveroptions.h"
#include "storeadmin.h"
#include "storeserver.h"
#include "terminationwatcher.h"

#include <QGuiApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>
#endif

using namespace velserver;

int main(int argc, char *argv[])
{
    // A server has no screen; drawing the catalogue needs only fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor chooses the platform plugin, so the variable must be set before it.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("velstore-server"));

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (!arguments.isEmpty() && StoreAdmin::isCommand(arguments.first())) {
        QTextStream in(stdin);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return StoreAdmin::run(arguments, in, out, err);
    }
    const ParsedOptions parsed = parseServerOptions(arguments);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (parsed.helpRequested) {
        out << parsed.helpText;
        return 0;
    }
    if (!parsed.ok) {
        err << parsed.error << "\n" << parsed.helpText;
        return 2;
    }

    TerminationWatcher watcher;
    QObject::connect(&watcher, &TerminationWatcher::terminationRequested, &app,
                     &QCoreApplication::quit);
#ifdef Q_OS_LINUX
    if (parsed.options.exitWithParent) {
        // The parent's end arrives as SIGTERM, which the watcher turns into
        // a clean stop. A parent gone before this call is seen by getppid().
        const pid_t parent = getppid();
        // A parent that ended before prctl() sends no signal, but the orphan then has a new
        // parent, so the second getppid() differs.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            return 0;
    }
#endif
    StoreServer server(parsed.options);
    QString error;
    if (!server.start(&error)) {
        err << "velstore-server: " << error << "\n";
        return 1;
    }
    out << server.baseUrl() << "\n";
    // Empties the stream's buffer and then the C library's, so a reader on a pipe gets the URL at
    // once.
    out.flush();
    std::fflush(stdout);
    return QCoreApplication::exec();
}
