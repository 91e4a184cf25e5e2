/*
 * Encodes a QImage as PNG through libpng, as RGBA or with a palette. Both public methods prepare
 * the data and pass writePng() a callback that fills in the header and tables before the rows are
 * written. libpng reports an error by jumping back to the setjmp in writePng(), which frees its
 * structures and returns false.
 */
#include "pngwriter.h"

#include <QFile>
#include <QImage>

#include <png.h>

#include <functional>
#include <vector>

namespace {
constexpr int BestCompression = 9;

// png_error() does not return, so a short write ends the whole encoding here.
void writeToFile(png_structp png, png_bytep data, png_size_t length)
{
    auto *file = static_cast<QFile *>(png_get_io_ptr(png));
    if (file->write(reinterpret_cast<const char *>(data), qint64(length)) != qint64(length))
        png_error(png, "write failed");
}

// Passed because libpng would replace a null flush function with its own, which expects a FILE
// pointer rather than a QFile.
void flushNothing(png_structp) {}

// Writes the rows of `image` (8 bits per sample) with the header `describe`
// sets; false when the file cannot be written.
bool writePng(const QImage &image, const QString &path,
              const std::function<void(png_structp, png_infop)> &describe)
{
    QFile file(path);
    if (image.isNull() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null if either creation failed, and the destroy call accepts a null png.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Built before setjmp, because jumping over the destructor of an object created later is
    // undefined.
    std::vector<png_bytep> rows(size_t(image.height()));
    // libpng wants non-const rows but only reads them here. One pointer per row also skips Qt's
    // padding: an indexed row 5 pixels wide takes 8 bytes.
    for (int y = 0; y < image.height(); ++y)
        rows[size_t(y)] = const_cast<png_bytep>(image.constScanLine(y));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, writeToFile, flushNothing);
    describe(png, info);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, BestCompression);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // QFile buffers its writes, so a full disk may show up only now.
    return file.flush();
}

void setHeader(png_structp png, png_infop info, const QImage &image, int colourType)
{
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
}
} // namespace

bool PngWriter::write(const QImage &image, const QString &path)
{
    // This format holds unpremultiplied bytes in the order R, G, B, A on every platform, just as
    // PNG stores them, so libpng needs no transform.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    return writePng(rgba, path, [&rgba](png_structp png, png_infop info) {
        setHeader(png, info, rgba, PNG_COLOR_TYPE_RGB_ALPHA);
    });
}

bool PngWriter::writeIndexed(const QImage &indexed, const QString &path)
{
    const QList<QRgb> table = indexed.colorTable();
    if (indexed.format() != QImage::Format_Indexed8 || table.isEmpty() ||
        table.size() > PNG_MAX_PALETTE_LENGTH)
        return false;
    std::vector<png_color> palette;
    // Alphas 0, 128, 255, 255 shrink to 0, 128. If all are opaque, no transparency table is
    // written.
    std::vector<png_byte> alpha;
    for (QRgb entry : table) {
        palette.push_back({png_byte(qRed(entry)), png_byte(qGreen(entry)), png_byte(qBlue(entry))});
        alpha.push_back(png_byte(qAlpha(entry)));
    }
    // Opaque entries at the end need no transparency entry.
    while (!alpha.empty() && alpha.back() == 255)
        alpha.pop_back();
    return writePng(indexed, path, [&](png_structp png, png_infop info) {
        setHeader(png, info, indexed, PNG_COLOR_TYPE_PALETTE);
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (!alpha.empty())
            png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    });
}
