#include "fuzzsupport.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}
} // namespace

void fuzz::initApplication()
{
    // Qt keeps references to these for the life of the application, and it
    // must not see libFuzzer's own arguments.
    static int argc = 1;
    static char name[] = "velfuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietHandler);
    // Never destroyed: it must outlive every static the run leaves behind.
    static auto *app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
}

void fuzz::fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "Invariant broken: %s\n%s\n", what, qPrintable(detail));
    std::abort();
}
