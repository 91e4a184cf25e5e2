/*
 * Draws app icons, mock screenshots and category badges with QPainter from an index and a name.
 * The index picks the colour and, for apps, the glyph, while the name supplies only lettering. The
 * public functions share the helpers above them, which draw with whatever pen, brush and transform
 * the painter has at that moment, so these must be set before each call. No state is kept between
 * calls.
 */
#include "catalogueart.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace velserver {

namespace {

constexpr int GoldenAngleDegrees = 137;
constexpr int FullCircle = 360;
constexpr int GlyphKinds = 8;
constexpr int Saturation = 170;
constexpr int Value = 220;

// Steps the hue by 137 degrees so that neighbours differ clearly: indexes 0, 1, 2 and 3 give 0,
// 137, 274 and 51. Index 8 already lands on 16, close to index 0. Indexes must not be negative, as
// the remainder would then be a hue below zero.
QColor appColour(int index)
{
    return QColor::fromHsv((index * GoldenAngleDegrees) % FullCircle, Saturation, Value);
}

QString initials(const QString &name)
{
    QString letters;
    // Skipping empty parts keeps word.at(0) valid when a name has doubled or trailing spaces.
    // "Puzzle Box" gives "PB", a single word one letter, an empty name nothing.
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        letters.append(word.at(0).toUpper());
    return letters.left(2);
}

QPainterPath starPath(const QPointF &centre, qreal outer, qreal inner, int points)
{
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        // Half a turn divided by the points separates two corners, 36 degrees for five points. The
        // quarter turn taken off puts the first outer corner at the top, as y grows downwards.
        const qreal angle = M_PI * i / points - M_PI / 2;
        const QPointF point(centre.x() + radius * qCos(angle), centre.y() + radius * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// One of a few simple shapes in a square of the given size at the origin.
void drawGlyph(QPainter &painter, int kind, qreal size)
{
    const QPointF centre(size / 2, size / 2);
    const qreal r = size / 2;
    switch (kind % GlyphKinds) {
    case 0:
        painter.drawEllipse(centre, r, r);
        break;
    case 1:
        painter.drawPath(starPath(centre, r, r * 0.45, 5));
        break;
    case 2:
        painter.drawPolygon(QPolygonF({{r, 0}, {size, size}, {0, size}}));
        break;
    case 3:
        painter.drawRoundedRect(QRectF(0, 0, size, size), r / 2, r / 2);
        break;
    case 4:
        painter.drawPolygon(QPolygonF({{r, 0}, {size, r}, {r, size}, {0, r}}));
        break;
    case 5:
        painter.drawPath(starPath(centre, r, r * 0.7, 8));
        break;
    case 6: {
        QPainterPath wave;
        wave.moveTo(0, r);
        // The control points lie outside the square, but the curve they pull stays inside it,
        // swinging less than half of r around the middle.
        wave.cubicTo(size / 3, -r / 2, 2 * size / 3, size + r / 2, size, r);
        wave.lineTo(size, size);
        wave.lineTo(0, size);
        wave.closeSubpath();
        painter.drawPath(wave);
        break;
    }
    default:
        // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 30 and spanning 300 leaves a 60 degree mouth open to the right.
        painter.drawPie(QRectF(0, 0, size, size), 30 * 16, 300 * 16);
        break;
    }
}

void drawCentredText(QPainter &painter, const QRectF &area, const QString &text, int pixelSize)
{
    // The bold font stays set on the painter afterwards; the text colour is the caller's pen.
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.drawText(area, Qt::AlignCenter, text);
}

QImage blankImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so the corners left undrawn would show garbage
    // without this.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

namespace CatalogueArt {

QImage icon(int appIndex, const QString &name)
{
    constexpr qreal Corner = 10;
    constexpr qreal GlyphSize = 26;
    constexpr qreal GlyphOffset = (IconSize - GlyphSize) / 2;
    constexpr int InitialsPixels = 13;
    const QColor colour = appColour(appIndex);
    QImage image = blankImage(IconSize, IconSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, IconSize);
    gradient.setColorAt(0, colour.lighter(130));
    gradient.setColorAt(1, colour.darker(140));
    painter.setPen(QPen(colour.darker(200), 1.5));
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(1, 1, IconSize - 2, IconSize - 2), Corner, Corner);
    // Centred across at 11, but raised by 4 to make room for the initials: the glyph covers y 7 to
    // 33 and the text area 30 to 46.
    painter.translate(GlyphOffset, GlyphOffset - 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    // Colours repeat roughly every eight apps; shift the glyph so neighbours in
    // that cycle still differ.
    drawGlyph(painter, appIndex + appIndex / GlyphKinds, GlyphSize);
    // The text area is given in image coordinates, so the glyph's offset has to go first.
    painter.resetTransform();
    painter.setPen(colour.darker(250));
    drawCentredText(painter, QRectF(0, IconSize - 18, IconSize, 16), initials(name),
                    InitialsPixels);
    return image;
}

QImage screenshot(int appIndex, const QString &name, int shotIndex)
{
    constexpr int TitleBarHeight = 28;
    constexpr int Margin = 16;
    constexpr int Bars = 6;
    const QColor colour = appColour(appIndex);
    // Needs no transparent fill, because the background covers every pixel.
    QImage image(ScreenshotWidth, ScreenshotHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, ScreenshotWidth, ScreenshotHeight);
    // Later shots get a lighter background: shots 0 to 3 use 300 down to 180 here. From shot 8 on
    // the factor would be negative, which QColor does not define.
    background.setColorAt(0, colour.darker(300 - 40 * shotIndex));
    background.setColorAt(1, colour.lighter(110 + 20 * shotIndex));
    painter.fillRect(image.rect(), background);
    painter.fillRect(0, 0, ScreenshotWidth, TitleBarHeight, colour.darker(180));
    painter.setPen(Qt::white);
    drawCentredText(painter, QRectF(0, 0, ScreenshotWidth, TitleBarHeight),
                    QStringLiteral("%1 - screen %2").arg(name).arg(shotIndex + 1), 14);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 90));
    for (int i = 0; i < Bars; ++i) {
        // Bars are 20 to 109 pixels high and vary with app, shot and position: for app 0, shot 0
        // they start at 20, 33 and 46.
        const int height = 20 + ((appIndex * 7 + i * 13 + shotIndex * 5) % 90);
        painter.drawRect(Margin + i * 24, ScreenshotHeight - Margin - height, 18, height);
    }
    // The glyph starts at x 170, clear of the last bar, which ends at 154.
    painter.translate(ScreenshotWidth - 150, TitleBarHeight + 30);
    painter.setBrush(colour.lighter(150));
    drawGlyph(painter, appIndex + shotIndex, 120);
    return image;
}

QImage categoryImage(int categoryIndex, const QString &name)
{
    // Moves the hue by 51 degrees per category: 137, 188, 239 for the first three.
    const QColor colour = appColour(categoryIndex * 3 + 1);
    QImage image = blankImage(IconSize, IconSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(180), 2));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2, 2, IconSize - 4, IconSize - 4));
    painter.setPen(Qt::white);
    drawCentredText(painter, QRectF(0, 0, IconSize, IconSize), name.left(1).toUpper(), 24);
    return image;
}

} // namespace CatalogueArt

} // namespace velserver
