#pragma once

#include <QImage>
#include <QString>

// Pictures decoded on a worker thread in the form QPixmap::fromImage keeps
// on the usual 32-bit screens: opaque pictures as RGB32 (also those whose
// file has an unused alpha channel), translucent ones premultiplied. Making
// the pixmap on the GUI thread then only adopts the pixels; on other screens,
// and for pictures with a palette, it converts them as it would have.
namespace PixmapReady {
QImage read(const QString &path);
QImage prepared(QImage image);
} // namespace PixmapReady
