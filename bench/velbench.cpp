// velbench MODE [--option value ...]: one benchmark of the client per run,
// printing "RESULT name value" lines; bench/run.sh drives it. Unpacking (2)
// is velbench-unpack, a process of its own.

#include "benchapplication.h"
#include "benches.h"
#include "benchutil.h"

#include "app/velstartup.h"

#include <QHostAddress>
#include <QMap>
#include <QTcpServer>

#include <cstdio>
#include <functional>
#include <optional>

namespace {
using Bench = std::function<int(const QStringList &)>;

const QMap<QString, Bench> &modes()
{
    static const QMap<QString, Bench> table = {
        {QStringLiteral("download"), Benches::download},
        {QStringLiteral("storexml"), Benches::storeXml},
        {QStringLiteral("storexml-floor"), Benches::storeXmlFloor},
        {QStringLiteral("prepare-home"), Benches::prepareHome},
        {QStringLiteral("startup"), Benches::startup},
        {QStringLiteral("idle"), Benches::idle},
        {QStringLiteral("frontpage"), Benches::frontPage},
        {QStringLiteral("memory"), Benches::memory},
        {QStringLiteral("responsiveness"), Benches::responsiveness},
    };
    return table;
}

// A port on 127.0.0.1 that was free a moment ago, for servers that cannot
// pick their own.
int printFreePort(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    std::printf("%d\n", int(server.serverPort()));
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("freeport"))
        return printFreePort(argc, argv);
    if (!modes().contains(mode)) {
        std::fprintf(stderr, "usage: velbench MODE [--option value ...]; modes: freeport %s\n",
                     qPrintable(QStringList(modes().keys()).join(QLatin1Char(' '))));
        return 2;
    }
    // Start-up as in the program: the registry and the fonts load while the
    // application object is made and the window's first widgets are, and the
    // program's steps up to its window (icon, folder claim, engine, log) run
    // in between. The other benchmarks start from a settled program.
    std::optional<VelStartup> startup;
    if (mode == QLatin1String("startup"))
        startup.emplace();
    BenchApplication app(argc, argv);
    if (startup && startup->begin()) {
        std::fprintf(stderr, "velbench: the client did not start\n");
        return 1;
    }
    Benches::setProgramStartup(startup ? &*startup : nullptr);
    const int status = modes().value(mode)(QCoreApplication::arguments().mid(2));
    if (startup)
        startup->end(status);
    return status;
}
