#pragma once

#include <QString>

class QImage;

// Writes pictures as 8-bit PNG without row filters. The pictures are mostly
// flat colour, so they compress as well unfiltered, and reading them takes
// half the time: the background is read at every start of the program,
// before its first frame.
class PngWriter
{
public:
    // RGBA, exactly as drawn.
    static bool write(const QImage &image, const QString &path);
    // Palette and transparency table of an 8-bit indexed picture.
    static bool writeIndexed(const QImage &indexed, const QString &path);
};
