#pragma once

#include "app/applicationgate.h"
#include "model/storexml.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <future>
#include <optional>

// Reads and parses the local registry on a worker thread while the program
// starts, with the icons of the apps the first frame shows, so the main view
// finds its records ready. StoreXml::load() still opens and reads the file
// itself and takes the worker's result only when the bytes are the same, so a
// file that changed meanwhile is parsed again.
//
// The file is read at once; pictures need the application object, so the
// icons wait for applicationReady(). Made, asked and destroyed on the main
// thread; one at a time. The destructor waits for the worker.
class StoreXmlPreload
{
public:
    // Icons (by path) and names of the first home grid page and the
    // favourites strip; more than the first frame shows.
    static constexpr int MaxShownFirst = 32;

    struct Loaded
    {
        StoreXml::Parse parse;
        QHash<QString, QImage> icons;
    };

    explicit StoreXmlPreload(const QString &path);
    ~StoreXmlPreload();
    StoreXmlPreload(const StoreXmlPreload &) = delete;
    StoreXmlPreload &operator=(const StoreXmlPreload &) = delete;

    // Lets the worker read the icons once it has parsed the file.
    void applicationReady();
    // Waits for the worker; icons it has not begun by then are left to the
    // records, which load them when asked.
    void wait();

    // The names of the apps the first frame shows (as the icons), once the
    // file is parsed; none when it cannot be read.
    std::shared_future<QStringList> firstFrameNames() const { return m_names; }

    // What the running preload found, when it read the same bytes from the
    // same file; handed out once.
    static std::optional<Loaded> take(const QString &path, const QByteArray &bytes);

private:
    struct Result
    {
        bool read = false;
        QByteArray bytes;
        Loaded loaded;
    };
    Result run(const QString &path);
    static QHash<QString, QImage> firstFrameIcons(const QList<StoreXml::Record> &records);
    static QStringList namesShownFirst(const QList<StoreXml::Record> &records);
    static bool shownFirst(const StoreXml::Record &record);

    QString m_absolutePath;
    ApplicationGate m_gate;
    std::promise<QStringList> m_namesFound;
    std::shared_future<QStringList> m_names = m_namesFound.get_future().share();
    std::future<Result> m_result;
    bool m_taken = false;

    static StoreXmlPreload *s_running;
};
