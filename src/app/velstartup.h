#pragma once

#include "app/backingstorewarmup.h"
#include "app/fontwarmup.h"
#include "app/picturewarmup.h"
#include "app/sessionbuswarmup.h"
#include "app/singleinstance.h"
#include "local/tiletitlepictures.h"
#include "model/storexmlpreload.h"

#include <memory>
#include <optional>

class MainWindow;
class QWidget;

// Process entry: application object, engine connection, main window, event
// loop. The registry and the fonts load on worker threads meanwhile.
//
// The steps are open so that the start-up benchmark runs the same sequence
// around its own application object and window: construct before the
// application object, begin() once it exists, end() before it is destroyed.
class VelStartup
{
public:
    // Starts the workers, and the claim on the working folder.
    VelStartup();
    VelStartup(const VelStartup &) = delete;
    VelStartup &operator=(const VelStartup &) = delete;

    // Connects the headset engine, lets the workers go on with what needs
    // the application object, and sets the application font. False when the
    // engine did not start; the workers have then stopped.
    bool connectEngine();
    // Waits for the workers.
    void finish();

    // What comes between the application object and the main window: the
    // desktop entry, the claim on this folder, the engine and the log. Nothing to go on; otherwise
    // the process's exit status.
    std::optional<int> begin();
    // Before the window is shown: hands it the pictures decoded meanwhile,
    // raises it when another start asks this client to show itself, and
    // gives it its icon once its first frame is painted.
    void attach(MainWindow *window);
    // After the event loop: waits for the workers and closes the log.
    void end(int status);

    static int run(int argc, char *argv[]);

    // The installed menu entry, without ".desktop", and the window's icon.
    static constexpr const char *DesktopFileName = "org.velmor.VelStore";
    static constexpr const char *WindowIconPath = ":/res/VelStore-64.png";

private:
    static int exitStatus(SingleInstance::Claim claim);
    static void bringToFront(QWidget *window);
    void firstFramePainted();

    StoreXmlPreload m_registry;
    FontWarmUp m_fonts;
    PictureWarmUp m_windowPictures;
    PictureWarmUp m_background;
    TileTitlePictures m_titles;
    SessionBusWarmUp m_bus;
    BackingStoreWarmUp m_backingStore;
    std::unique_ptr<SingleInstance> m_instance;
};
