#include "velstartup.h"

#include "app/applicationfont.h"
#include "app/logcategories.h"
#include "app/mainwindow.h"
#include "app/singleinstance.h"
#include "app/vellog.h"
#include "app/velsettings.h"
#include "app/velstyle.h"
#include "headset/velengine.h"
#include "view/builtinapps.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTextStream>

namespace {
const char *const StartupFailed = "Velmor Engine start up failed.";
} // namespace

// Two clients in one folder would overwrite each other's store.xml.
VelStartup::VelStartup()
    : m_registry(QLatin1String(StoreXml::FileName)),
      m_instance(std::make_unique<SingleInstance>(QDir::currentPath()))
{
    m_instance->tryLockAhead();
}

bool VelStartup::connectEngine()
{
    // Already open after begin(); a caller without it gets its fonts too.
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
    m_background.start({QLatin1String(PictureWarmUp::BackgroundPicture)});
    m_fonts.waitForFaces();
    const QString family = m_fonts.chosenFamily();
    ApplicationFont::apply(family);
    // This thread's font engine while the bus connects: the accessibility
    // bridge, made next, waits for the bus. The names' worker sets up its
    // own engine meanwhile; engines are made one at a time.
    FontWarmUp::loadApplicationFontEngine(family);
    m_titles.start(m_registry.firstFrameNames(),
                   {QLatin1String(BuiltInApps::StoreTitle), QLatin1String(BuiltInApps::CqTitle)});
    m_bus.startAccessibility();
    return true;
}

void VelStartup::finish()
{
    m_registry.wait();
    m_fonts.wait();
    m_windowPictures.wait();
    m_background.wait();
    m_titles.wait();
    m_bus.wait();
    m_backingStore.wait();
}

int VelStartup::exitStatus(SingleInstance::Claim claim)
{
    switch (claim) {
    case SingleInstance::Claim::HandedOff:
    case SingleInstance::Claim::Updating:
        return 0;
    default:
        return 1;
    }
}

void VelStartup::bringToFront(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

std::optional<int> VelStartup::begin()
{
    QGuiApplication::setDesktopFileName(QLatin1String(DesktopFileName));
    // The fonts fill their database while the folder is claimed and the
    // engine connects: they load no library, and a start that ends here
    // only waits for them.
    m_fonts.applicationReady();
    // The accessibility bridge waits for the bus before the first widget,
    // longer than for the fonts: it connects first, even for a start that
    // hands off, which then waits a moment more.
    m_bus.start();
    const SingleInstance::Claim claim = m_instance->claim();
    if (claim != SingleInstance::Claim::Primary) {
        finish();
        const QString message = m_instance->describe(claim);
        if (!message.isEmpty())
            QTextStream(stderr) << message << Qt::endl;
        return exitStatus(claim);
    }
    // Only for the folder's client: a start that hands off does not wait
    // for them. Resource pictures load no image plugin, so they need not
    // wait for the engine's library.
    m_windowPictures.start(PictureWarmUp::windowPictures());
    // Without the headset engine the program does not start: no window, no
    // file, no sign-out.
    if (!connectEngine()) {
        QTextStream(stderr) << StartupFailed << Qt::endl;
        return 1;
    }
    VelLog::install();
    VelStyle::holdSheets();
    m_windowPictures.install();
    return std::nullopt;
}

// The icon's file and the first log line's local time cost the first frame
// 2 to 3 ms on the GUI thread; the frameless window shows neither.
void VelStartup::firstFramePainted()
{
    m_backingStore.wait();
    m_titles.uninstall();
    QGuiApplication::setWindowIcon(QIcon(QLatin1String(WindowIconPath)));
    qCInfo(lcHeadset).noquote() << "Engine connected with the device string"
                                << VelSettings::deviceString();
}

void VelStartup::end(int status)
{
    finish();
    qCInfo(lcApp) << "Ended with status" << status;
    VelLog::uninstall();
}

void VelStartup::attach(MainWindow *window)
{
    m_background.install();
    m_titles.install();
    m_backingStore.start(window);
    QObject::connect(m_instance.get(), &SingleInstance::activationRequested, window,
                     [window] { bringToFront(window); });
    QObject::connect(window, &MainWindow::firstFramePainted, window,
                     [this] { firstFramePainted(); });
}

int VelStartup::run(int argc, char *argv[])
{
    VelStartup startup;
    QApplication app(argc, argv);
    if (const std::optional<int> status = startup.begin())
        return *status;
    int status = 0;
    {
        MainWindow window(nullptr);
        startup.attach(&window);
        window.setWindowState(Qt::WindowNoState);
        window.show();
        status = QApplication::exec();
    }
    startup.end(status);
    return status;
}
