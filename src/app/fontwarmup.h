#pragma once

#include "app/applicationgate.h"

#include <QString>

#include <thread>

// Loads the system's fonts on a worker thread while the GUI thread starts
// up: first the font configuration and the application font's faces
// (ApplicationFont), during the making of the application object, then the
// application's font database, while the engine connects. Together this was
// the largest single cost before the first frame.
//
// Construct before the application object, call applicationReady() once it
// exists, waitForFaces() before the first widget, and wait() before the
// object is destroyed: its font database tears the configuration down.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    void applicationReady();
    // Blocks until the application font's faces are registered (or the
    // worker has stopped).
    void waitForFaces();
    // After waitForFaces(): ApplicationFont::chosenFamily(), worked out by
    // the worker, as the font database's look-ups of a family cost the GUI
    // thread a quarter of a millisecond each.
    QString chosenFamily() const;
    void wait();
    // Loads the calling thread's engine of the application font; after
    // waitForFaces() and the application font.
    static void loadApplicationFontEngine(const QString &family);

private:
    void run();

    ApplicationGate m_gate;
    ApplicationGate m_faces;
    QString m_family;
    bool m_familyChosen = false;
    std::thread m_thread;
};
