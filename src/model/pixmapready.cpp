#include "pixmapready.h"

namespace {
constexpr QRgb OpaqueAlpha = 0xff000000u;

// For 32-bit pictures with alpha only.
bool hasTranslucentPixels(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & OpaqueAlpha) != OpaqueAlpha)
                return true;
        }
    }
    return false;
}
} // namespace

QImage PixmapReady::read(const QString &path)
{
    return prepared(QImage(path));
}

QImage PixmapReady::prepared(QImage image)
{
    if (image.isNull())
        return image;
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_RGB32);
        return image;
    }
    const QImage::Format format = image.format();
    // A palette with a translucent colour keeps the alpha channel in a
    // pixmap, whichever colours the pixels use.
    if (format == QImage::Format_Indexed8) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        return image;
    }
    // Decoded with alpha: opaque pictures are kept opaque, as QPixmap does.
    // Single bits it judges by rules of its own.
    if (format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return image;
    image.convertTo(hasTranslucentPixels(image) ? QImage::Format_ARGB32_Premultiplied
                                                : QImage::Format_RGB32);
    return image;
}

QPixmap PixmapReady::toPixmap(QImage prepared)
{
    const QImage::Format format = prepared.format();
    const bool ours =
        format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
    return QPixmap::fromImage(std::move(prepared), ours ? Qt::NoOpaqueDetection : Qt::AutoColor);
}
