#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// Pictures decoded on a worker thread in the form QPixmap::fromImage keeps
// on the usual 32-bit screens: opaque pictures as RGB32 (also those whose
// file has an unused alpha channel), translucent ones and those with a
// translucent colour in their palette premultiplied. Making the pixmap on the
// GUI thread then only adopts the pixels; on other screens, and for pictures
// of one bit per pixel, it converts them as it would have.
namespace PixmapReady {
QImage read(const QString &path);
QImage prepared(QImage image);
// The pixmap of a prepared picture, keeping the alpha channel it was prepared
// with: all pixels of a translucent palette may be opaque.
QPixmap toPixmap(QImage prepared);
} // namespace PixmapReady
