#include "velstartup.h"

#include <QApplication>

int VelStartup::run(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return 0;
}
