#pragma once

#include <QString>

class QImage;

// Writes pictures as 8-bit RGBA PNG without row filters. The pictures are
// mostly flat colour, so they compress as well unfiltered, and reading them
// takes half the time: the background is read at every start of the
// program, before its first frame.
class PngWriter
{
public:
    static bool write(const QImage &image, const QString &path);
};
