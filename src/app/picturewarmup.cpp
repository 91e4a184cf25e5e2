#include "picturewarmup.h"

#include "app/titlebutton.h"
#include "local/pagebutton.h"
#include "local/searchbar.h"
#include "model/pixmapready.h"
#include "view/builtinapps.h"
#include "view/velpathpane.h"
#include "view/viewcontrols.h"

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
    QStringList paths;
    for (const char *path :
         {BuiltInApps::CqIcon, BuiltInApps::StoreIcon, PageButton::SelectedPicture,
          PageButton::UnselectedPicture, SearchBar::ButtonPicture, SearchBar::FramePicture,
          VelPathPane::BackgroundPicture, ViewControls::BackPicture, ViewControls::TrashPicture,
          ViewControls::LogoutPicture, TitleButton::HelpPicture, TitleButton::MinimizePicture,
          TitleButton::ClosePicture})
        paths.append(QLatin1String(path));
    return paths;
}

void PictureWarmUp::start(const QStringList &paths)
{
    wait();
    m_images.clear();
    // The keys too: finding a resource's date and size costs the GUI thread
    // more than adopting its pixels.
    m_thread = std::thread([this, paths] {
        QList<QImage> images;
        QStringList keys;
        for (const QString &path : paths) {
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
        const QPixmap pixmap = PixmapReady::toPixmap(std::move(m_images[i]));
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
