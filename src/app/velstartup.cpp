#include "velstartup.h"

#include "app/applicationfont.h"
#include "app/mainwindow.h"
#include "app/velsettings.h"
#include "headset/velengine.h"

#include <QApplication>
#include <QTextStream>

namespace {
const char *const StartupFailed = "Velmor Engine start up failed.";
} // namespace

VelStartup::VelStartup() : m_registry(QLatin1String(StoreXml::FileName)) {}

bool VelStartup::connectEngine()
{
    // The fonts fill their database while the engine connects: they load
    // no library.
    m_fonts.applicationReady();
    VelEngine &engine = VelEngine::instance();
    if (!engine.load() || engine.engineConnect(VelSettings::deviceString()) != VE_OK) {
        finish();
        return false;
    }
    // Only now: once let go, the registry's worker reads pictures, which
    // loads Qt's image plugins, and the engine's library would wait for the
    // same loader lock.
    m_registry.applicationReady();
    m_fonts.waitForFaces();
    ApplicationFont::apply();
    return true;
}

void VelStartup::finish()
{
    m_registry.wait();
    m_fonts.wait();
}

int VelStartup::run(int argc, char *argv[])
{
    VelStartup startup;
    QApplication app(argc, argv);
    // Without the headset engine the program does not start: no window, no
    // file, no sign-out.
    if (!startup.connectEngine()) {
        QTextStream(stderr) << StartupFailed << Qt::endl;
        return 1;
    }
    int status = 0;
    {
        MainWindow window(nullptr);
        window.setWindowState(Qt::WindowNoState);
        window.show();
        status = QApplication::exec();
    }
    startup.finish();
    return status;
}
