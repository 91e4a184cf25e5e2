#include "picturewarmup.h"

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

void PictureWarmUp::start(const QString &path)
{
    wait();
    m_path = path;
    // Converted as QPixmap converts it, so that the GUI thread only adopts
    // the pixels.
    m_thread = std::thread([this] {
        QImage image(m_path);
        if (!image.isNull() && image.hasAlphaChannel())
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
        m_image = std::move(image);
    });
}

bool PictureWarmUp::install()
{
    wait();
    if (m_image.isNull())
        return false;
    const QPixmap pixmap = QPixmap::fromImage(std::move(m_image));
    m_image = QImage();
    return QPixmapCache::insert(cacheKey(m_path), pixmap);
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
