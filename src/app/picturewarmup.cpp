#include "picturewarmup.h"

#include "model/pixmapready.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPixmap>
#include <QPixmapCache>

namespace {
// QPixmap writes each number as the hex digits of its bytes in memory
// order, the low digit of each byte first.
template <typename T> void appendHex(QString &out, T value)
{
    static const char digits[] = "0123456789abcdef";
    const auto *bytes = reinterpret_cast<const unsigned char *>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        out += QLatin1Char(digits[bytes[i] & 0xf]);
        out += QLatin1Char(digits[bytes[i] >> 4]);
    }
}

constexpr uint PixmapType = 0; // a pixmap, not a bitmap
} // namespace

PictureWarmUp::~PictureWarmUp()
{
    wait();
}

QStringList PictureWarmUp::windowPictures()
{
    return {QStringLiteral(":/res/04.png"),           QStringLiteral(":/res/01.png"),
            QStringLiteral(":/res/nut-3.png"),        QStringLiteral(":/res/nut-4.png"),
            QStringLiteral(":/res/seach-1.png"),      QStringLiteral(":/res/khung-seach.png"),
            QStringLiteral(":/res/thanh-rating.png"), QStringLiteral(":/res/back.png"),
            QStringLiteral(":/res/trash-01.png"),     QStringLiteral(":/res/logout-1.png"),
            QStringLiteral(":/res/nut-help.png"),     QStringLiteral(":/res/nut-mini.png"),
            QStringLiteral(":/res/nut-thoat.png")};
}

void PictureWarmUp::start(const QStringList &paths)
{
    wait();
    m_paths = paths;
    m_images.clear();
    // The keys too: finding a resource's date and size costs the GUI thread
    // more than adopting its pixels.
    m_thread = std::thread([this] {
        QList<QImage> images;
        QStringList keys;
        for (const QString &path : std::as_const(m_paths)) {
            images.append(PixmapReady::read(path));
            keys.append(cacheKey(path));
        }
        m_images = std::move(images);
        m_keys = std::move(keys);
    });
}

bool PictureWarmUp::install()
{
    wait();
    bool all = !m_images.isEmpty();
    for (qsizetype i = 0; i < m_images.size(); ++i) {
        if (m_images.at(i).isNull()) {
            all = false;
            continue;
        }
        const QPixmap pixmap = QPixmap::fromImage(std::move(m_images[i]));
        all = QPixmapCache::insert(m_keys.at(i), pixmap) && all;
    }
    m_images.clear();
    return all;
}

QString PictureWarmUp::cacheKey(const QString &path)
{
    const QFileInfo info(path);
    QString key = QLatin1String("qt_pixmap") + info.absoluteFilePath();
    appendHex<uint>(key, uint(info.lastModified().toSecsSinceEpoch()));
    appendHex<quint64>(key, quint64(info.size()));
    appendHex<uint>(key, PixmapType);
    return key;
}

void PictureWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
