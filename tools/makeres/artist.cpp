/*
 * Paints a set of interface pictures in code. pictures() pairs a file name and a size with the
 * function that draws it, and render() runs that function on a fresh transparent image. Because
 * the painter is new for each picture, most drawing functions leave their pen and brush set; only
 * the shared shadow and logo helpers restore them. Many coordinates are literal pixels that suit
 * the size in the table, so a changed size needs its drawing function changed too. Within a
 * picture, later shapes cover earlier ones, which makes the order of the calls part of the design.
 */
#include "artist.h"

#include "appicon.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {
const QColor Orange(0xF5, 0x86, 0x64);     // #F58664, text and frames
const QColor DeepOrange(0xF1, 0x59, 0x2A); // #f1592a, accents
const QColor Rust(206, 76, 40);
const QColor PanelTop(0xF4, 0xF4, 0xF4);
const QColor PanelBottom(0xE2, 0xE2, 0xE2);
const QColor PanelEdge(0xC2, 0xC2, 0xC2);
const QColor Grey(0x8C, 0x8C, 0x8C);
const QColor DarkGrey(0x5E, 0x5E, 0x5E);

// The two ends are painter coordinates, not fractions of the shape, so callers pass the y values
// of what they are about to fill. Beyond the ends the end colours go on.
QLinearGradient vertical(qreal top, qreal bottom, const QColor &from, const QColor &to)
{
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

// Takes the colour by value, so the palette constants stay as they are. The alpha is replaced, not
// multiplied.
QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// A soft shadow under a rounded rectangle, built from a few widening rings.
void softShadow(QPainter &p, const QRectF &rect, qreal radius, int strength)
{
    p.save();
    p.setPen(Qt::NoPen);
    // Widest and faintest first. Each pass is a filled rectangle, so the layers add up and the
    // shadow is darkest near the shape. The division is whole-numbered: a strength of 60 gives
    // alphas 12, 15, 20 and 30. The bottom edge moves out further than the top, 5 against 1.2 in
    // the widest pass, so the shadow seems to fall downwards. Call this before painting the shape
    // itself, which then covers the middle.
    for (int i = 4; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, strength / (i + 1)));
        p.drawRoundedRect(rect.adjusted(-i * 0.7, -i * 0.3, i * 0.7, i * 1.0 + 1), radius + i,
                          radius + i);
    }
    p.restore();
}

QPainterPath starPath(const QRectF &box)
{
    QPainterPath path;
    // A five-pointed star reaches less far below its centre than above it, about 0.81 of the
    // radius, so the centre is lowered a little to make it look balanced in the box.
    const QPointF centre = box.center() + QPointF(0, box.height() * 0.04);
    const qreal outer = box.width() / 2.0;
    const qreal inner = outer * 0.45;
    // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. With y
    // growing downwards, -90 degrees is straight up, so the first corner is the top point.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = (i % 2 == 0) ? outer : inner;
        const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
        const QPointF point = centre + QPointF(radius * qCos(angle), radius * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}
} // namespace

// The one list that ties names, sizes and drawing functions together; a new picture needs an entry
// here to be part of it. The functions are static and share one signature, which is why some take
// a size they don't use, and why the program icon's own routine fits in as the last entry.
QList<Artist::Picture> Artist::pictures()
{
    return {
        {"BG-1.png", {675, 480}, &Artist::background, true},
        {"01.png", {48, 48}, &Artist::storeIcon},
        {"04.png", {48, 48}, &Artist::headsetIcon},
        {"home-1.png", {48, 48}, &Artist::homeIcon},
        {"back.png", {20, 16}, &Artist::backArrow},
        {"trash-01.png", {48, 48}, &Artist::trash},
        {"logout-1.png", {48, 14}, &Artist::logoutButton},
        {"nut-help.png", {16, 16}, &Artist::helpGlyph},
        {"nut-mini.png", {16, 16}, &Artist::minimiseGlyph},
        {"nut-thoat.png", {16, 16}, &Artist::closeGlyph},
        {"MessBox.png", {300, 145}, &Artist::messagePanel},
        {"vien-01.png", {54, 22}, &Artist::dialogButtonFrame},
        {"default_icon.png", {48, 48}, &Artist::defaultIcon},
        {"down-1.png", {16, 20}, &Artist::downloadNew},
        {"down-2.png", {16, 20}, &Artist::downloadDone},
        {"khung-rating.png", {96, 17}, &Artist::ratingFrame},
        {"mui ten-rating1.png", {17, 17}, &Artist::selectorArrowPressed},
        {"mui ten-rating2.png", {17, 17}, &Artist::selectorArrow},
        {"khung-seach.png", {145, 19}, &Artist::searchFrame},
        {"seach-1.png", {16, 16}, &Artist::searchGlyph},
        {"nut-3.png", {15, 6}, &Artist::pageMarkCurrent},
        {"nut-4.png", {15, 6}, &Artist::pageMarkOther},
        {"thanh-rating.png", {528, 21}, &Artist::pathBar},
        {"star-1.png", {16, 16}, &Artist::starFilled},
        {"star-2.png", {16, 16}, &Artist::starEmpty},
        {"screen shot-1.png", {96, 96}, &Artist::screenshotPlaceholder},
        {"headLargeSplash.png", {200, 200}, &Artist::head},
        {"black.png", {16, 16}, &Artist::dotBlack},
        {"red.png", {16, 16}, &Artist::dotRed},
        {"orange.png", {16, 16}, &Artist::dotOrange},
        {"yellow.png", {16, 16}, &Artist::dotYellow},
        {"green.png", {16, 16}, &Artist::dotGreen},
        {"VelStore-64.png", {64, 64}, &AppIcon::draw},
    };
}

QImage Artist::render(const Picture &picture)
{
    // Painting is done in the premultiplied format, which QPainter handles best; the result is
    // converted to plain ARGB at the end.
    QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything translucent is
    // painted on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    picture.draw(painter, picture.size);
    // Painting is finished before the pixels are read for the conversion.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The maker's mark: an orange disc with a white brain-wave "V", optionally
// followed by the word mark.
void Artist::logo(QPainter &p, const QRectF &mark, qreal textSize, bool withText)
{
    // Saved and restored because the callers go on painting, and the pen, brush and font set here
    // would otherwise leak into their work.
    p.save();
    // The light spot sits up and left of the centre, so the disc looks lit from there.
    QRadialGradient disc(mark.center() - QPointF(mark.width() * 0.2, mark.height() * 0.25),
                         mark.width() * 0.75);
    disc.setColorAt(0, QColor(0xFA, 0xA8, 0x8A));
    disc.setColorAt(0.55, Orange);
    disc.setColorAt(1, DeepOrange);
    p.setPen(QPen(DeepOrange.darker(115), qMax<qreal>(0.8, mark.width() / 20)));
    p.setBrush(disc);
    p.drawEllipse(mark);

    const qreal w = mark.width();
    const qreal x = mark.left();
    const qreal y = mark.top();
    QPainterPath wave;
    // Both axes are scaled by the width, so the mark has to be square for the wave to sit properly
    // in the disc.
    wave.moveTo(x + w * 0.18, y + w * 0.34);
    wave.lineTo(x + w * 0.30, y + w * 0.34);
    wave.lineTo(x + w * 0.50, y + w * 0.74);
    wave.lineTo(x + w * 0.61, y + w * 0.50);
    wave.lineTo(x + w * 0.67, y + w * 0.58);
    wave.lineTo(x + w * 0.76, y + w * 0.28);
    wave.lineTo(x + w * 0.84, y + w * 0.34);
    p.setBrush(Qt::NoBrush);
    // The line is a ninth of the mark's width, about 2.4 for a mark of 22, and never thinner than
    // 1.2, a limit that takes effect below a width of 10.8.
    p.setPen(QPen(Qt::white, qMax<qreal>(1.2, w / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(wave);

    if (withText) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // A size in pixels keeps the text the same whatever the resolution of the paint device.
        font.setPixelSize(qRound(textSize));
        font.setBold(true);
        font.setLetterSpacing(QFont::PercentageSpacing, 104);
        p.setFont(font);
        // The rectangle reaches one text size above and below the mark. Its middle is still the
        // mark's middle, so the text is centred on the disc and has room even when it is taller
        // than the disc.
        const QRectF textRect(mark.right() + textSize * 0.35, mark.top() - textSize, textSize * 6,
                              mark.height() + 2 * textSize);
        p.setPen(QColor(0x77, 0x77, 0x77));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("velmor"));
    }
    p.restore();
}

void Artist::background(QPainter &p, const QSize &s)
{
    // The half-pixel offset puts a line one pixel wide exactly on one row or column of pixels; on
    // whole coordinates antialiasing would smear it over two. The other frames here do the same.
    const QRectF panel(0.5, 0.5, s.width() - 1, s.height() - 1);
    const qreal radius = 16;
    p.setPen(QPen(PanelEdge, 1));
    p.setBrush(vertical(0, s.height(), PanelTop, PanelBottom));
    p.drawRoundedRect(panel, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(Qt::white, 170), 1));
    // A light line just inside the edge; the radius shrinks by the same pixel as the rectangle, so
    // the two corners stay parallel.
    p.drawRoundedRect(panel.adjusted(1, 1, -1, -1), radius - 1, radius - 1);

    // The raised white bar behind the favourites strip.
    const QRectF bar(14, 6, s.width() - 28, 88);
    softShadow(p, bar, 11, 60);
    p.setPen(QPen(QColor(0xD6, 0xD6, 0xD6), 1));
    p.setBrush(vertical(bar.top(), bar.bottom(), Qt::white, QColor(0xF9, 0xF9, 0xF9)));
    p.drawRoundedRect(bar, 11, 11);
    // A thin orange accent along the bar's lower edge.
    QLinearGradient accent(bar.left(), 0, bar.right(), 0);
    // The accent is transparent at both ends and full between 20 and 80 percent of the bar, so the
    // line fades out instead of stopping short.
    accent.setColorAt(0, withAlpha(Orange, 0));
    accent.setColorAt(0.2, withAlpha(Orange, 200));
    accent.setColorAt(0.8, withAlpha(DeepOrange, 200));
    accent.setColorAt(1, withAlpha(DeepOrange, 0));
    p.setPen(QPen(QBrush(accent), 2));
    p.drawLine(QPointF(bar.left() + 20, bar.bottom() - 3),
               QPointF(bar.right() - 20, bar.bottom() - 3));

    // The etched rule near the bottom.
    const qreal ruleY = 436.5;
    p.setPen(QPen(QColor(0xC9, 0xC9, 0xC9), 1));
    p.drawLine(QPointF(24, ruleY), QPointF(s.width() - 24, ruleY));
    p.setPen(QPen(withAlpha(Qt::white, 220), 1));
    // A white line right under the grey one makes the rule look cut into the panel. Its height is
    // a literal that suits a picture 480 high and does not follow the size.
    p.drawLine(QPointF(24, ruleY + 1), QPointF(s.width() - 24, ruleY + 1));

    logo(p, QRectF(571, 447, 22, 22), 15, true);
}

// The common ground of the 48 by 48 icons: shadow, tile, gloss. Callers paint their symbol
// afterwards and must set their own pen and brush, as this leaves no pen and the gloss as the
// brush.
void Artist::appTile(QPainter &p, const QSize &s, const QColor &top, const QColor &bottom)
{
    // Three pixels are left free on each side for the shadow.
    const QRectF tile(3, 3, s.width() - 6, s.height() - 6);
    softShadow(p, tile, 9, 50);
    p.setPen(QPen(bottom.darker(118), 1));
    p.setBrush(vertical(tile.top(), tile.bottom(), top, bottom));
    p.drawRoundedRect(tile, 9, 9);
    // Gloss on the upper half.
    QPainterPath gloss;
    // One pixel inside the tile's outline and ending at its middle: for a picture of 48 the gloss
    // runs from y 4 to 24, fading from alpha 90 to 10 on the way.
    gloss.addRoundedRect(tile.adjusted(1, 1, -1, -tile.height() / 2), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(tile.top(), tile.center().y(), withAlpha(Qt::white, 90),
                        withAlpha(Qt::white, 10)));
    p.drawPath(gloss);
}

void Artist::storeIcon(QPainter &p, const QSize &s)
{
    appTile(p, s, QColor(0xF9, 0xA3, 0x83), DeepOrange);
    // A shopping bag.
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree, counted anticlockwise from three o'clock, so this
    // is the upper half. Its ends, at y 17.5, meet the top of the bag.
    p.drawArc(QRectF(18, 11, 12, 13), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath bag;
    bag.moveTo(13, 18);
    bag.lineTo(35, 18);
    bag.lineTo(36.5, 36);
    bag.quadTo(36.5, 38, 34.5, 38);
    bag.lineTo(13.5, 38);
    bag.quadTo(11.5, 38, 11.5, 36);
    bag.closeSubpath();
    p.drawPath(bag);
    p.setBrush(DeepOrange);
    p.drawEllipse(QPointF(19, 22), 1.4, 1.4);
    p.drawEllipse(QPointF(29, 22), 1.4, 1.4);
    p.setPen(QPen(DeepOrange, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // From 200 to 340 degrees: the lower part of the circle, hanging between the two dots.
    p.drawArc(QRectF(18.5, 21, 11, 11), 200 * 16, 140 * 16);
}

void Artist::headsetIcon(QPainter &p, const QSize &s)
{
    appTile(p, s, QColor(0x7A, 0x7A, 0x7A), QColor(0x3C, 0x3C, 0x3C));
    // A head seen from above, nose up, wearing the headset's electrodes.
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xF2, 0xF2, 0xF2));
    QPainterPath nose;
    nose.moveTo(21.5, 12.5);
    nose.lineTo(24, 8);
    nose.lineTo(26.5, 12.5);
    // The path is left open, so the stroke skips the base while the fill still closes it. The
    // skull, painted after nose and ears, hides the base and the inner halves of the ears.
    p.drawPath(nose);
    p.drawEllipse(QRectF(10, 21, 4, 8));
    p.drawEllipse(QRectF(34, 21, 4, 8));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(12, 11, 24, 28));
    // The band across the head.
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(14.5, 15, 19, 22), 0, 180 * 16);
    // The same values as in dotGreen() and dotYellow(), written out again; a change there does not
    // reach this icon.
    const QColor green(0x3C, 0xB0, 0x43);
    const QColor yellow(0xF5, 0xD2, 0x1B);
    const struct
    {
        QPointF at;
        QColor colour;
    } electrodes[] = {{{18, 19}, green},  {{24, 15.5}, green}, {{30, 19}, yellow},
                      {{16, 27}, green},  {{32, 27}, Orange},  {{20, 33.5}, green},
                      {{28, 33.5}, green}};
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 0.8));
    // Painted last so that the electrodes lie on top of the band.
    for (const auto &electrode : electrodes) {
        p.setBrush(electrode.colour);
        p.drawEllipse(electrode.at, 2.3, 2.3);
    }
}

void Artist::homeIcon(QPainter &p, const QSize &s)
{
    appTile(p, s, QColor(0xF9, 0xA3, 0x83), DeepOrange);
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath roof;
    roof.moveTo(10, 24);
    roof.lineTo(24, 11);
    roof.lineTo(38, 24);
    p.drawPath(roof);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath house;
    // The walls start 4 pixels below the peak of the roof line, which leaves a strip of tile
    // colour between the two.
    house.moveTo(14, 24);
    house.lineTo(24, 15);
    house.lineTo(34, 24);
    house.lineTo(34, 37);
    house.lineTo(14, 37);
    house.closeSubpath();
    QPainterPath door;
    door.addRoundedRect(QRectF(21, 27, 6, 10), 1.5, 1.5);
    // The door is cut out rather than painted, so the tile's own gradient shows through it.
    p.drawPath(house.subtracted(door));
    // The chimney's foot runs into the roof line; both are white, so no seam shows.
    p.drawRect(QRectF(30, 13, 3, 6));
}

void Artist::backArrow(QPainter &p, const QSize &s)
{
    QPainterPath arrow;
    // Only the tip follows the height. The other points are mirrored about y 8, so the arrow is
    // symmetrical just for a picture 16 high.
    arrow.moveTo(1, s.height() / 2.0);
    arrow.lineTo(8.5, 1.5);
    arrow.lineTo(8.5, 5);
    arrow.lineTo(18.5, 5);
    arrow.lineTo(18.5, 11);
    arrow.lineTo(8.5, 11);
    arrow.lineTo(8.5, 14.5);
    arrow.closeSubpath();
    p.setPen(QPen(DeepOrange.darker(110), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(vertical(1, 15, QColor(0xFA, 0xA6, 0x87), DeepOrange));
    p.drawPath(arrow);
}

void Artist::trash(QPainter &p, const QSize &)
{
    const QColor light(0xC4, 0xC4, 0xC4);
    const QColor dark(0x84, 0x84, 0x84);
    // Body.
    QPainterPath body;
    body.moveTo(12, 15);
    body.lineTo(36, 15);
    body.lineTo(33.5, 43);
    body.quadTo(33.2, 45, 31, 45);
    body.lineTo(17, 45);
    body.quadTo(14.8, 45, 14.5, 43);
    body.closeSubpath();
    // A gradient across the width, lightest at 35 percent and dark at both sides, makes the flat
    // body look round.
    QLinearGradient side(12, 0, 36, 0);
    side.setColorAt(0, dark);
    side.setColorAt(0.35, light);
    side.setColorAt(1, dark);
    p.setPen(QPen(QColor(0x6A, 0x6A, 0x6A), 1));
    p.setBrush(side);
    p.drawPath(body);
    p.setPen(QPen(withAlpha(QColor(0x5A, 0x5A, 0x5A), 150), 1.4, Qt::SolidLine, Qt::RoundCap));
    for (qreal x : {19.0, 24.0, 29.0})
        p.drawLine(QPointF(x, 19), QPointF(x + (x - 24) * 0.08, 41));
    // Lid and handle.
    p.setPen(QPen(QColor(0x6A, 0x6A, 0x6A), 1));
    p.setBrush(vertical(8, 15, light, dark));
    // The lid is 3 pixels wider than the body on each side, and it is painted after it to cover
    // the body's upper outline.
    p.drawRoundedRect(QRectF(9, 10, 30, 5), 2, 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x6A, 0x6A, 0x6A), 1.6));
    p.drawRoundedRect(QRectF(19, 5.5, 10, 5), 2, 2);
}

void Artist::logoutButton(QPainter &p, const QSize &s)
{
    const QRectF frame(0.5, 0.5, s.width() - 1, s.height() - 1);
    p.setPen(QPen(Orange, 1));
    p.setBrush(vertical(0, s.height(), Qt::white, QColor(0xFD, 0xEC, 0xE6)));
    // The radius is half the frame's height of 13, which makes the ends full half circles.
    p.drawRoundedRect(frame, 6.5, 6.5);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(DeepOrange);
    // The word is part of the picture, so it does not follow a change of language or font in the
    // program. Taking half a pixel off the bottom lifts the centred text by a quarter.
    p.drawText(frame.adjusted(0, 0, 0, -0.5), Qt::AlignCenter, QStringLiteral("Logout"));
}

// The round button under the three title bar glyphs. It has to come first, as it would cover the
// sign painted on it.
void Artist::titleGlyphBase(QPainter &p, const QSize &s, const QColor &fill)
{
    const QRectF disc(1, 1, s.width() - 2, s.height() - 2);
    p.setPen(QPen(fill.darker(125), 1));
    QRadialGradient gradient(disc.center() - QPointF(2, 3), 9);
    gradient.setColorAt(0, fill.lighter(135));
    gradient.setColorAt(1, fill);
    p.setBrush(gradient);
    p.drawEllipse(disc);
}

void Artist::helpGlyph(QPainter &p, const QSize &s)
{
    titleGlyphBase(p, s, QColor(0x9A, 0x9A, 0x9A));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, s.width(), s.height()), Qt::AlignCenter, QStringLiteral("?"));
}

void Artist::minimiseGlyph(QPainter &p, const QSize &s)
{
    titleGlyphBase(p, s, QColor(0x9A, 0x9A, 0x9A));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 8.5), QPointF(11, 8.5));
}

void Artist::closeGlyph(QPainter &p, const QSize &s)
{
    titleGlyphBase(p, s, DeepOrange);
    p.setPen(QPen(Qt::white, 1.9, Qt::SolidLine, Qt::RoundCap));
    // Both strokes are mirrored about (8, 8), the middle of the 16 by 16 picture.
    p.drawLine(QPointF(5.3, 5.3), QPointF(10.7, 10.7));
    p.drawLine(QPointF(10.7, 5.3), QPointF(5.3, 10.7));
}

void Artist::messagePanel(QPainter &p, const QSize &s)
{
    const QRectF panel(1.5, 1.5, s.width() - 3, s.height() - 3);
    p.setPen(QPen(Orange, 2));
    p.setBrush(vertical(0, s.height(), Qt::white, QColor(0xF3, 0xF3, 0xF3)));
    p.drawRoundedRect(panel, 10, 10);
    p.setPen(QPen(withAlpha(Orange, 70), 1));
    p.setBrush(Qt::NoBrush);
    // A second, faint frame inside the first, its radius reduced to go with the smaller rectangle.
    p.drawRoundedRect(panel.adjusted(2.5, 2.5, -2.5, -2.5), 8, 8);

    logo(p, QRectF(10, 5, 12, 12), 9, true);

    // A faint rule above the answer row.
    QLinearGradient rule(20, 0, s.width() - 20, 0);
    // Strongest in the middle and transparent at both ends, so the rule has no visible ends.
    rule.setColorAt(0, withAlpha(Orange, 0));
    rule.setColorAt(0.5, withAlpha(Orange, 110));
    rule.setColorAt(1, withAlpha(Orange, 0));
    p.setPen(QPen(QBrush(rule), 1));
    p.drawLine(QPointF(20, 98.5), QPointF(s.width() - 20, 98.5));

    // The circled cross, exactly under the close button at (280, 7), 14 by 16.
    const QPointF centre(287, 15);
    p.setPen(QPen(Orange, 1.4));
    p.setBrush(Qt::white);
    // The middle of the button is 280 + 7 and 7 + 8. With its outline the circle is 13.8 wide and
    // just fits the button's 14. These are fixed numbers and do not move with the panel's size.
    p.drawEllipse(centre, 6.2, 6.2);
    p.setPen(QPen(DeepOrange, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-2.6, -2.6), centre + QPointF(2.6, 2.6));
    p.drawLine(centre + QPointF(2.6, -2.6), centre + QPointF(-2.6, 2.6));
}

void Artist::dialogButtonFrame(QPainter &p, const QSize &s)
{
    // The buttons are 24 high and repeat this 22-high image, so its two top
    // rows stay clear and the repeat adds nothing visible at the bottom.
    const QRectF frame(0.5, 2.5, s.width() - 1, s.height() - 3);
    p.setPen(QPen(Orange, 1));
    p.setBrush(vertical(frame.top(), frame.bottom(), Qt::white, QColor(0xFD, 0xE9, 0xE1)));
    p.drawRoundedRect(frame, 5, 5);
}

void Artist::defaultIcon(QPainter &p, const QSize &s)
{
    appTile(p, s, QColor(0xDA, 0xDA, 0xDA), QColor(0xA9, 0xA9, 0xA9));
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::white, 235));
    // Four squares of 9.5 at a pitch of 12 leave gaps of 2.5 and cover 13 to 34.5, about the
    // middle of the tile.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            p.drawRoundedRect(QRectF(13 + column * 12, 13 + row * 12, 9.5, 9.5), 2.5, 2.5);
}

// Shared by both download pictures, which differ only in colour, so exchanging one for the other
// does not shift the arrow.
void Artist::downloadArrow(QPainter &p, const QSize &, const QColor &light, const QColor &dark)
{
    QPainterPath arrow;
    arrow.moveTo(5, 1.5);
    arrow.lineTo(11, 1.5);
    arrow.lineTo(11, 8);
    arrow.lineTo(14.5, 8);
    arrow.lineTo(8, 15);
    arrow.lineTo(1.5, 8);
    arrow.lineTo(5, 8);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The arrow is stroked twice. This wide white line goes under the narrow dark one and stays
    // visible as a rim of 0.4 pixels, which sets the arrow off from whatever lies behind it.
    p.drawPath(arrow);
    p.setPen(QPen(dark, 0.8));
    p.setBrush(vertical(1, 15, light, dark));
    p.drawPath(arrow);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(dark);
    p.drawRoundedRect(QRectF(1.5, 16, 13, 3), 1.2, 1.2);
}

void Artist::downloadNew(QPainter &p, const QSize &s)
{
    downloadArrow(p, s, QColor(0x8B, 0xD8, 0x6A), QColor(0x2E, 0x8B, 0x2E));
}

void Artist::downloadDone(QPainter &p, const QSize &s)
{
    downloadArrow(p, s, QColor(0xC8, 0xC8, 0xC8), QColor(0x80, 0x80, 0x80));
}

void Artist::ratingFrame(QPainter &p, const QSize &s)
{
    const QRectF frame(0.5, 0.5, s.width() - 1, s.height() - 1);
    p.setPen(QPen(Orange, 1));
    // Slightly translucent, so a little of the background shows through the frame.
    p.setBrush(vertical(0, s.height(), withAlpha(Qt::white, 235),
                        withAlpha(QColor(0xFD, 0xEC, 0xE6), 235)));
    p.drawRoundedRect(frame, 8, 8);
}

void Artist::arrowChevron(QPainter &p, const QSize &s, const QColor &fill, const QColor &chevron)
{
    // A fill with alpha 0 means no disc; selectorArrow() uses this to get the bare chevron.
    if (fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(1.5, 1.5, s.width() - 3, s.height() - 3));
    }
    QPainterPath path;
    // The chevron is centred on (8.5, 8.5), the middle of a 17 by 17 picture.
    path.moveTo(4.5, 6.5);
    path.lineTo(8.5, 10.5);
    path.lineTo(12.5, 6.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(chevron, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void Artist::selectorArrowPressed(QPainter &p, const QSize &s)
{
    arrowChevron(p, s, DeepOrange, Qt::white);
}

void Artist::selectorArrow(QPainter &p, const QSize &s)
{
    arrowChevron(p, s, Qt::transparent, DeepOrange);
}

void Artist::searchFrame(QPainter &p, const QSize &s)
{
    const QRectF frame(0.5, 0.5, s.width() - 1, s.height() - 1);
    p.setPen(QPen(Orange, 1));
    // Darker at the top than at the bottom, the reverse of the buttons, so the field looks sunken.
    p.setBrush(vertical(0, s.height(), QColor(0xF6, 0xF6, 0xF6), Qt::white));
    p.drawRoundedRect(frame, 9, 9);
}

void Artist::searchGlyph(QPainter &p, const QSize &)
{
    p.setPen(QPen(DeepOrange, 3, Qt::SolidLine, Qt::RoundCap));
    // The handle comes first, so that the lens and its ring lie over its inner end.
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    p.setPen(QPen(DeepOrange, 1.8));
    p.setBrush(withAlpha(Qt::white, 200));
    p.drawEllipse(QPointF(6.5, 6.5), 4.6, 4.6);
}

void Artist::pageMark(QPainter &p, const QSize &s, const QColor &light, const QColor &dark)
{
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(0, s.height(), light, dark));
    // At 15 by 6 the rectangle is 5 high, so a radius of 2.5 gives a pill.
    p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1), 2.5, 2.5);
}

void Artist::pageMarkCurrent(QPainter &p, const QSize &s)
{
    pageMark(p, s, QColor(0xF8, 0x9E, 0x7E), DeepOrange);
}

void Artist::pageMarkOther(QPainter &p, const QSize &s)
{
    pageMark(p, s, QColor(0x80, 0x80, 0x80), DarkGrey);
}

void Artist::pathBar(QPainter &p, const QSize &s)
{
    // Sets the divider between the name section and the rest: its ends lie at x 70 and its point
    // at 78. The tint and the line both use it and so stay together.
    constexpr qreal Chevron = 75;
    const QRectF bar(0.5, 0.5, s.width() - 1, s.height() - 1);
    QPainterPath outline;
    outline.addRoundedRect(bar, 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::white, 200));
    p.drawPath(outline);
    // The name section is tinted.
    QPainterPath name;
    name.moveTo(0, 0);
    name.lineTo(Chevron - 5, 0);
    name.lineTo(Chevron + 3, s.height() / 2.0);
    name.lineTo(Chevron - 5, s.height());
    name.lineTo(0, s.height());
    name.closeSubpath();
    p.setBrush(vertical(0, s.height(), QColor(0xFE, 0xEE, 0xE8), QColor(0xFB, 0xD9, 0xCC)));
    // Cutting the section with the outline keeps the tint inside the bar's rounded left corners.
    p.drawPath(outline.intersected(name));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Orange, 1));
    // The outline is stroked after the tint, which would otherwise cover its inner half.
    p.drawPath(outline);
    p.setPen(QPen(Orange, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath chevron;
    // Starts and ends one pixel inside the picture, so that the round caps meet the border without
    // crossing it.
    chevron.moveTo(Chevron - 5, 1);
    chevron.lineTo(Chevron + 3, s.height() / 2.0);
    chevron.lineTo(Chevron - 5, s.height() - 1);
    p.drawPath(chevron);
}

// Both stars share this shape, so a filled and an empty one line up exactly in a row.
void Artist::star(QPainter &p, const QColor &light, const QColor &dark, const QColor &rim)
{
    // The star fills a 13 by 13 square in the middle of the 16 by 16 picture.
    const QRectF box(1.5, 1.5, 13, 13);
    p.setPen(QPen(rim, 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(vertical(box.top(), box.bottom(), light, dark));
    p.drawPath(starPath(box));
}

void Artist::starFilled(QPainter &p, const QSize &)
{
    star(p, QColor(0xFF, 0xB8, 0x94), DeepOrange, QColor(0xD0, 0x4A, 0x1E));
}

void Artist::starEmpty(QPainter &p, const QSize &)
{
    star(p, QColor(0xE4, 0xE4, 0xE4), QColor(0xB4, 0xB4, 0xB4), QColor(0x98, 0x98, 0x98));
}

void Artist::screenshotPlaceholder(QPainter &p, const QSize &s)
{
    const QRectF frame(0.5, 0.5, s.width() - 1, s.height() - 1);
    p.setPen(QPen(QColor(0xCC, 0xCC, 0xCC), 1));
    p.setBrush(vertical(0, s.height(), QColor(0xF7, 0xF7, 0xF7), QColor(0xE6, 0xE6, 0xE6)));
    p.drawRoundedRect(frame, 6, 6);
    // A picture glyph: frame, sun and two hills.
    const QRectF photo(24, 28, 48, 38);
    p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(photo, 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Orange, 170));
    p.drawEllipse(QPointF(59, 39), 4.5, 4.5);
    p.setBrush(QColor(0xBE, 0xBE, 0xBE));
    QPainterPath hills;
    // Two peaks, at (40, 45) and (56, 50), on a base that stays 3 pixels inside the photo's edges.
    hills.moveTo(27, 63);
    hills.lineTo(40, 45);
    hills.lineTo(50, 56);
    hills.lineTo(56, 50);
    hills.lineTo(69, 63);
    hills.closeSubpath();
    p.drawPath(hills);
}

void Artist::head(QPainter &p, const QSize &)
{
    const QColor outline(0x8E, 0x8E, 0x8E);
    const QColor skin(0xF6, 0xF6, 0xF6);
    // The centre is (100, 107); the two guide lines below cross there, so they have to move with
    // the skull.
    const QRectF skull(16, 18, 168, 178);
    // Nose, pointing forward (up), and ears at the sides, drawn under the skull.
    p.setPen(QPen(outline, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(skin);
    QPainterPath nose;
    nose.moveTo(88, 24);
    nose.lineTo(100, 5);
    nose.lineTo(112, 24);
    p.drawPath(nose);
    p.drawEllipse(QRectF(5, 88, 20, 38));
    p.drawEllipse(QRectF(175, 88, 20, 38));

    QRadialGradient shade(QPointF(92, 90), 110);
    shade.setColorAt(0, Qt::white);
    shade.setColorAt(0.8, skin);
    shade.setColorAt(1, QColor(0xE2, 0xE2, 0xE2));
    p.setBrush(shade);
    p.setPen(QPen(outline, 2.4));
    // Covers the base of the nose and the inner parts of the ears.
    p.drawEllipse(skull);

    // Faint guide lines from front to back and ear to ear.
    p.setPen(QPen(QColor(0xD2, 0xD2, 0xD2), 1, Qt::DashLine));
    p.drawLine(QPointF(100, 22), QPointF(100, 192));
    p.drawLine(QPointF(20, 107), QPointF(180, 107));
    p.setBrush(Qt::NoBrush);
    // A smaller ellipse, 28 pixels inside the skull on every side.
    p.drawEllipse(skull.adjusted(28, 28, -28, -28));
}

void Artist::dot(QPainter &p, const QSize &s, const QColor &colour)
{
    const QPointF centre(s.width() / 2.0, s.height() / 2.0);
    // The gradient starts up and left of the middle, which makes the disc look like a lit ball;
    // the small white ellipse at the end is its reflection.
    QRadialGradient gradient(centre - QPointF(2, 2.5), 8);
    gradient.setColorAt(0, colour.lighter(170));
    gradient.setColorAt(0.45, colour);
    gradient.setColorAt(1, colour.darker(140));
    p.setPen(QPen(colour.darker(170), 1));
    p.setBrush(gradient);
    p.drawEllipse(centre, 6.5, 6.5);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::white, 150));
    p.drawEllipse(centre - QPointF(2.2, 2.6), 2, 1.4);
}

void Artist::dotBlack(QPainter &p, const QSize &s)
{
    // Not pure black: lighter() multiplies the brightness, so 0 would stay 0 and the dot would
    // lose its light spot. 0x30 rises to about 0x51.
    dot(p, s, QColor(0x30, 0x30, 0x30));
}

void Artist::dotRed(QPainter &p, const QSize &s)
{
    dot(p, s, QColor(0xE0, 0x2B, 0x2B));
}

void Artist::dotOrange(QPainter &p, const QSize &s)
{
    dot(p, s, QColor(0xFF, 0x8C, 0x1A));
}

void Artist::dotYellow(QPainter &p, const QSize &s)
{
    dot(p, s, QColor(0xF5, 0xD2, 0x1B));
}

void Artist::dotGreen(QPainter &p, const QSize &s)
{
    dot(p, s, QColor(0x3C, 0xB0, 0x43));
}
