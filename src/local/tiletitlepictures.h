#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <future>
#include <thread>

// The names under the first frame's tiles, drawn on a worker thread. Text
// is most of what painting the first frame costs the GUI thread (shaping,
// then drawing each glyph once), and the title font's engine another part;
// a worker does both while the window is made, and the tiles made for the
// first frame (TileFirstFrame) show its pictures from the pixmap cache. A
// name without a picture is drawn as before. The pixels are the same.
//
// Start once the application font is set; install before the window is
// shown, on the GUI thread.
class TileTitlePictures
{
public:
    TileTitlePictures() = default;
    ~TileTitlePictures();
    TileTitlePictures(const TileTitlePictures &) = delete;
    TileTitlePictures &operator=(const TileTitlePictures &) = delete;

    // The apps' names as the registry gives them, waited for on the worker,
    // and other tiles' names.
    void start(std::shared_future<QStringList> appNames, const QStringList &otherNames);
    // Waits for the worker and caches its pictures.
    void install();
    // Takes the pictures out of the cache again, once no tile needs them.
    void uninstall();
    void wait();

    // The title's box on the home screen's tiles.
    static QSize box();
    // A name drawn as the tile's title label draws it, on transparent
    // pixels the size of the box.
    static QImage draw(const QString &title, const QFont &font, QSize box);
    static QString cacheKey(const QString &title, QSize box);

private:
    QStringList m_titles;
    QList<QImage> m_images;
    QStringList m_installed;
    std::thread m_thread;
};
