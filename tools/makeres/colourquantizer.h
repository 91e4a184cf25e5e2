#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

// Maps a picture onto at most 256 of its own colours, for pictures that are
// read often and have only a few hundred colours: an indexed PNG holds a
// quarter of the bytes, and reading it costs about half the time.
class ColourQuantizer
{
public:
    static constexpr int MaxColours = 256;

    // An 8-bit indexed picture whose colour table holds only colours of
    // `image`, the most used ones exactly. Translucent entries come first, so
    // the PNG's transparency table stays short.
    static QImage quantize(const QImage &image);

    // The largest difference of one channel between the two pictures, after
    // both are premultiplied: what the eye could notice at worst.
    static int largestError(const QImage &original, const QImage &quantized);
};
