/*
 * One worker reads and parses the file, publishes the names, then pauses at m_gate before decoding
 * icons. The main thread steers it through that gate and gets its work through two futures, names
 * midway and the full result at the end. s_running lets the static take() reach the live preload.
 */
#include "model/storexmlpreload.h"

#include "model/pixmapready.h"
#include "ws/storeurls.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

StoreXmlPreload *StoreXmlPreload::s_running = nullptr;

StoreXmlPreload::StoreXmlPreload(const QString &path)
{
    // Qt takes the first thread that uses it for its main thread. The worker
    // may run before the application object exists, so this thread goes first.
    QThread::currentThread();
    m_absolutePath = QFileInfo(path).absoluteFilePath();
    // The worker uses the gate and the name promise through `this`, so both must exist before it
    // starts.
    m_result = std::async(std::launch::async, &StoreXmlPreload::run, this, m_absolutePath);
    Q_ASSERT(!s_running);
    s_running = this;
}

StoreXmlPreload::~StoreXmlPreload()
{
    if (s_running == this)
        s_running = nullptr;
    // The worker still uses members of this object, so none may be destroyed before it returns.
    wait();
}

void StoreXmlPreload::applicationReady()
{
    m_gate.open();
}

void StoreXmlPreload::wait()
{
    m_gate.stopWaiting();
    // No longer valid once take() has called get().
    if (m_result.valid())
        m_result.wait();
}

StoreXmlPreload::Result StoreXmlPreload::run(const QString &path)
{
    Result result;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        result.bytes = file.readAll();
        // readAll() does not report a failure itself; a partial read shows only in error().
        result.read = file.error() == QFileDevice::NoError;
    }
    if (result.read)
        result.loaded.parse = StoreXml::parse(result.bytes);
    const bool parsed = result.loaded.parse.ok;
    // Set on failure too, or a caller waiting on firstFrameNames() would block.
    m_namesFound.set_value(parsed ? namesShownFirst(result.loaded.parse.records) : QStringList());
    if (!parsed)
        return result;
    if (m_gate.wait().applicationReady)
        result.loaded.icons = firstFrameIcons(result.loaded.parse.records);
    return result;
}

QHash<QString, QImage> StoreXmlPreload::firstFrameIcons(const QList<StoreXml::Record> &records)
{
    QHash<QString, QImage> icons;
    for (const StoreXml::Record &r : records) {
        // Counts distinct pictures loaded: 40 records sharing one path give one icon, but 32
        // names.
        if (icons.size() == MaxShownFirst)
            break;
        if (!shownFirst(r) || r.iconPath.isEmpty() || StoreUrls::isWebAddress(r.iconPath) ||
            icons.contains(r.iconPath))
            continue;
        // A file that cannot be read is left to the record, as without a preload.
        QImage image = PixmapReady::read(r.iconPath);
        if (!image.isNull())
            icons.insert(r.iconPath, image);
    }
    return icons;
}

QStringList StoreXmlPreload::namesShownFirst(const QList<StoreXml::Record> &records)
{
    QStringList names;
    for (const StoreXml::Record &r : records) {
        if (names.size() == MaxShownFirst)
            break;
        if (shownFirst(r))
            names.append(r.name);
    }
    return names;
}

bool StoreXmlPreload::shownFirst(const StoreXml::Record &record)
{
    return record.special || record.panelIndex == 0;
}

std::optional<StoreXmlPreload::Loaded> StoreXmlPreload::take(const QString &path,
                                                             const QByteArray &bytes)
{
    StoreXmlPreload *preload = s_running;
    if (!preload || preload->m_taken ||
        QFileInfo(path).absoluteFilePath() != preload->m_absolutePath)
        return std::nullopt;
    // Set before get(), which empties the future; a second call must not reach it, even after a
    // mismatch.
    preload->m_taken = true;
    // The worker may be waiting for applicationReady(), which this blocked thread could not call.
    preload->m_gate.stopWaiting();
    Result result = preload->m_result.get();
    if (!result.read || result.bytes != bytes)
        return std::nullopt;
    return std::move(result.loaded);
}
