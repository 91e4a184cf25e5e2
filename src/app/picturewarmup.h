#pragma once

#include <QImage>
#include <QString>

#include <thread>

// Decodes a style sheet's picture on a worker thread while the main window
// makes its widgets, and hands it to the pixmap cache before the window is
// shown. The style sheet reads its pictures through QPixmap's file cache, so
// it then finds this one decoded; if it does not (another key, a picture
// that failed), it reads the file itself as before. The pixels are the same
// either way.
//
// Start once the application object exists: image plugins must not load
// before it.
class PictureWarmUp
{
public:
    // The background of the home screen, the #lbBG rule's picture and the
    // largest of the first frame.
    static constexpr const char *BackgroundPicture = ":/res/BG-1.png";

    PictureWarmUp() = default;
    ~PictureWarmUp();
    PictureWarmUp(const PictureWarmUp &) = delete;
    PictureWarmUp &operator=(const PictureWarmUp &) = delete;

    void start(const QString &path);
    // On the GUI thread: waits for the worker and caches what it decoded.
    // True when the picture is in the cache.
    bool install();

    void wait();

    // The key under which QPixmap(path) looks a file's picture up.
    static QString cacheKey(const QString &path);

private:
    QString m_path;
    QImage m_image;
    std::thread m_thread;
};
