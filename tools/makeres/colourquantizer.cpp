/*
 * Turns a picture into an 8-bit indexed one: it counts the colours, picks a table from them and
 * gives each pixel the index of its nearest entry. Counting, choosing and matching work on
 * premultiplied values, and only the stored colour table is converted back. largestError() then
 * compares the result with the original, so the caller can refuse a table that strays too far.
 */
#include "colourquantizer.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {
struct Colour
{
    QRgb rgb = 0; // premultiplied
    qint64 count = 0;
};

using Point = std::array<double, 4>;

Point pointOf(QRgb rgb)
{
    return {double(qAlpha(rgb)), double(qRed(rgb)), double(qGreen(rgb)), double(qBlue(rgb))};
}

// The squared distance, which is enough because results are only compared: (255,10,10,10) and
// (255,13,14,10) give 9 + 16 = 25.
double distance(const Point &a, const Point &b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

std::vector<Colour> coloursByUse(const QImage &premultiplied)
{
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x)
            ++counts[line[x]];
    }
    std::vector<Colour> colours;
    colours.reserve(size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        colours.push_back({it.key(), it.value()});
    // QHash has no fixed order, so equal counts are settled by colour value. Without this the same
    // picture could get a different table on each run.
    std::sort(colours.begin(), colours.end(), [](const Colour &a, const Colour &b) {
        return a.count != b.count ? a.count > b.count : a.rgb < b.rgb;
    });
    return colours;
}

// On a tie the lower index wins. An empty list would give 0, but any pixel to look up means the
// table has an entry.
int nearest(const std::vector<Point> &centres, const Point &point)
{
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (size_t i = 0; i < centres.size(); ++i) {
        const double d = distance(centres[i], point);
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

// Half the table goes to the most used colours, so flat areas keep theirs;
// the rest goes, one at a time, to the colour farthest from any entry so far,
// which keeps the worst pixel close. Every entry is a colour of the picture.
std::vector<QRgb> chooseTable(const std::vector<Colour> &colours)
{
    // With 300 colours, 128 go in by use and 128 by distance. With 100, all go in by use, the
    // second loop does not run and every pixel keeps its colour.
    const size_t size = std::min(colours.size(), size_t(ColourQuantizer::MaxColours));
    const size_t mostUsed = std::min(colours.size(), size_t(ColourQuantizer::MaxColours / 2));
    std::vector<QRgb> table;
    // Squared distance from each colour to its closest table entry so far.
    std::vector<double> gap(colours.size(), std::numeric_limits<double>::max());
    // A chosen colour's own gap drops to 0. Colours are distinct, so those left out stay above 0
    // and none is picked twice.
    const auto add = [&](size_t chosen) {
        table.push_back(colours[chosen].rgb);
        const Point entry = pointOf(colours[chosen].rgb);
        for (size_t i = 0; i < colours.size(); ++i)
            gap[i] = std::min(gap[i], distance(entry, pointOf(colours[i].rgb)));
    };
    for (size_t i = 0; i < mostUsed; ++i)
        add(i);
    while (table.size() < size)
        add(size_t(std::max_element(gap.begin(), gap.end()) - gap.begin()));
    // Stable, so each group keeps the order of choice. Indices are given out only after this, so
    // the reordering is harmless.
    std::stable_sort(table.begin(), table.end(),
                     [](QRgb a, QRgb b) { return qAlpha(a) < 255 && qAlpha(b) == 255; });
    return table;
}
} // namespace

QImage ColourQuantizer::quantize(const QImage &image)
{
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<QRgb> table = chooseTable(coloursByUse(premultiplied));
    std::vector<Point> points;
    QList<QRgb> colourTable;
    for (QRgb entry : table) {
        points.push_back(pointOf(entry));
        // Qt keeps colour table entries unpremultiplied. Both lists grow together, so an index
        // into points is also the pixel value.
        colourTable.append(qUnpremultiply(entry));
    }
    // Remembers the answer per distinct colour, so the search through up to 256 entries is not
    // repeated for each pixel. Indices end at 255 and fit a uchar.
    QHash<QRgb, uchar> indexOf;
    QImage indexed(premultiplied.size(), QImage::Format_Indexed8);
    indexed.setColorTable(colourTable);
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        uchar *out = indexed.scanLine(y);
        for (int x = 0; x < premultiplied.width(); ++x) {
            auto found = indexOf.constFind(in[x]);
            if (found == indexOf.cend())
                found = indexOf.insert(in[x], uchar(nearest(points, pointOf(in[x]))));
            out[x] = *found;
        }
    }
    return indexed;
}

int ColourQuantizer::largestError(const QImage &original, const QImage &quantized)
{
    // Premultiplying weighs a colour difference by its opacity: red 200 against 100 at alpha 51
    // becomes 40 against 20, an error of 20.
    const QImage a = original.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = quantized.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Pictures of different size cannot be compared, so the result exceeds any limit a caller
    // sets.
    if (a.size() != b.size())
        return std::numeric_limits<int>::max();
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max(
                {largest, std::abs(qAlpha(p[x]) - qAlpha(q[x])), std::abs(qRed(p[x]) - qRed(q[x])),
                 std::abs(qGreen(p[x]) - qGreen(q[x])), std::abs(qBlue(p[x]) - qBlue(q[x]))});
        }
    }
    return largest;
}
