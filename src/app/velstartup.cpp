#include "velstartup.h"

#include "app/fontwarmup.h"
#include "app/mainwindow.h"
#include "app/velsettings.h"
#include "headset/velengine.h"
#include "model/storexmlpreload.h"

#include <QApplication>
#include <QTextStream>

namespace {
const char *const StartupFailed = "Velmor Engine start up failed.";

bool connectEngine()
{
    VelEngine &engine = VelEngine::instance();
    return engine.load() && engine.engineConnect(VelSettings::deviceString()) == VE_OK;
}
} // namespace

int VelStartup::run(int argc, char *argv[])
{
    // Both run on their own threads while the application object is made,
    // and both end before it does.
    StoreXmlPreload registry{QLatin1String(StoreXml::FileName)};
    FontWarmUp fonts;
    QApplication app(argc, argv);
    // Without the headset engine the program does not start: no window, no
    // file, no sign-out.
    if (!connectEngine()) {
        registry.wait();
        fonts.wait();
        QTextStream(stderr) << StartupFailed << Qt::endl;
        return 1;
    }
    registry.applicationReady();
    fonts.applicationReady();
    int status = 0;
    {
        MainWindow window(nullptr);
        window.setWindowState(Qt::WindowNoState);
        window.show();
        status = QApplication::exec();
    }
    registry.wait();
    fonts.wait();
    return status;
}
