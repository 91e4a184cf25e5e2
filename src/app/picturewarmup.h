#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <thread>

// Decodes pictures on a worker thread while the program starts, and hands
// them to the pixmap cache on the GUI thread. QPixmap(path), and so a style
// sheet, reads its pictures through that cache, so it then finds them
// decoded; if it does not (another key, a picture that failed), it reads
// the file itself as before. The pixels are the same either way.
//
// Start once the application object exists: image plugins must not load
// before it.
class PictureWarmUp
{
public:
    // The background of the home screen, the #lbBG rule's picture and the
    // largest of the first frame.
    static constexpr const char *BackgroundPicture = ":/res/BG-1.png";
    // The small pictures the window's widgets read as they are made: the
    // built-in tiles, the page buttons, the search bar, the path pane, the
    // header's buttons and trash, and the title buttons.
    static QStringList windowPictures();

    PictureWarmUp() = default;
    ~PictureWarmUp();
    PictureWarmUp(const PictureWarmUp &) = delete;
    PictureWarmUp &operator=(const PictureWarmUp &) = delete;

    void start(const QStringList &paths);
    // On the GUI thread: waits for the worker and caches what it decoded.
    // True when every picture is in the cache.
    bool install();

    void wait();

    // The key under which QPixmap(path) looks a file's picture up.
    static QString cacheKey(const QString &path);

private:
    QList<QImage> m_images;
    QStringList m_keys;
    std::thread m_thread;
};
