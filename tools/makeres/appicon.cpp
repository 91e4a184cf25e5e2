/*
 * Paints the program's icon at a given size: an orange tile, a near-white head in profile and a
 * signal line across it. Lengths follow from the shorter side, and the path helpers work in
 * fractions of a box, so one routine serves the listed sizes. The order of painting matters, as
 * the later shapes lie on the earlier ones.
 */
#include "appicon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor TileTop(0xF8, 0x9A, 0x78);
const QColor TileBottom(0xE0, 0x4A, 0x1C);
const QColor Rim(0xB8, 0x3A, 0x14);

QPainterPath headOutline(const QRectF &box)
{
    // A head in profile facing right: crown, forehead, nose, chin, neck.
    const qreal w = box.width();
    const qreal h = box.height();
    // Turns fractions of the box into painter coordinates, (0, 0) being its top left corner.
    const auto at = [&box, w, h](qreal x, qreal y) {
        return QPointF(box.left() + x * w, box.top() + y * h);
    };
    QPainterPath path(at(0.30, 0.98));
    path.lineTo(at(0.30, 0.80));
    path.cubicTo(at(0.08, 0.70), at(0.04, 0.42), at(0.16, 0.24));
    path.cubicTo(at(0.30, 0.02), at(0.70, 0.00), at(0.84, 0.22));
    path.cubicTo(at(0.92, 0.34), at(0.90, 0.44), at(0.90, 0.50));
    path.lineTo(at(0.98, 0.62));
    path.lineTo(at(0.90, 0.66));
    path.cubicTo(at(0.92, 0.78), at(0.86, 0.84), at(0.70, 0.82));
    path.lineTo(at(0.70, 0.98));
    path.closeSubpath();
    return path;
}

QPainterPath brainWave(const QRectF &box)
{
    const int peaks = 4;
    QPainterPath path(QPointF(box.left(), box.center().y()));
    const qreal step = box.width() / (peaks * 2);
    for (int i = 0; i < peaks * 2; ++i) {
        const qreal x = box.left() + step * (i + 1);
        const qreal y = i % 2 == 0 ? box.top() : box.bottom();
        // A quadratic curve gets only half way to its control point, so the wave fills the middle
        // half of the box's height.
        path.quadTo(QPointF(x - step / 2, y), QPointF(x, box.center().y()));
    }
    return path;
}
} // namespace

QList<int> AppIcon::hicolorSizes()
{
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

void AppIcon::draw(QPainter &p, const QSize &s)
{
    const qreal side = qMin(s.width(), s.height());
    // The margin is 2 at 32 pixels and 16 at 256; smaller icons keep half a pixel, which leaves
    // more room for the tile.
    const qreal inset = side >= 32 ? side / 16 : 0.5;
    const QRectF tile(inset, inset, side - 2 * inset, side - 2 * inset);
    const qreal radius = side * 0.2;

    QLinearGradient fill(0, tile.top(), 0, tile.bottom());
    fill.setColorAt(0, TileTop);
    fill.setColorAt(1, TileBottom);
    p.setPen(QPen(Rim, qMax(1.0, side / 64)));
    p.setBrush(fill);
    p.drawRoundedRect(tile, radius, radius);

    const QRectF head = tile.adjusted(tile.width() * 0.16, tile.height() * 0.12,
                                      -tile.width() * 0.16, -tile.height() * 0.04);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawPath(headOutline(head));

    // The headset's signal across the head; at 16 pixels a plain line.
    const QRectF wave(head.left() + head.width() * 0.14, head.top() + head.height() * 0.30,
                      head.width() * 0.62, head.height() * 0.18);
    // The lower limit holds up to 24 pixels; at 48 the line is 2.4 wide.
    QPen pen(TileBottom, qMax(1.2, side / 20), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // 22 already gets the wave.
    if (side < 22)
        p.drawLine(QPointF(wave.left(), wave.center().y()),
                   QPointF(wave.right(), wave.center().y()));
    else
        p.drawPath(brainWave(wave));
}
