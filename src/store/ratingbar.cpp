#include "store/ratingbar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QPointer>

namespace {

constexpr int StarPictureSize = 13;
constexpr int NominalWidth = 75;
constexpr int NominalHeight = 13;
// A click this close to the first star's left edge clears the rate down to 1.
constexpr int FirstStarMargin = 4;

// Scaled once per run: every tile on a store page shows a bar.
QPixmap starPicture(bool filled)
{
    const QString key =
        filled ? QStringLiteral("vel-star-filled-13") : QStringLiteral("vel-star-empty-13");
    QPixmap pix;
    if (!QPixmapCache::find(key, &pix)) {
        pix = QPixmap(filled ? QStringLiteral(":/res/star-1.png")
                             : QStringLiteral(":/res/star-2.png"))
                  .scaled(StarPictureSize, StarPictureSize, Qt::IgnoreAspectRatio,
                          Qt::FastTransformation);
        QPixmapCache::insert(key, pix);
    }
    return pix;
}

} // namespace

RatingBar::RatingBar(int rate, QWidget *parent, bool editable)
    : RatingBar(rate, DefaultWidth, DefaultHeight, parent, editable)
{}

RatingBar::RatingBar(int rate, int width, int height, QWidget *parent, bool editable)
    : QWidget(parent), m_rate(rate), m_editable(editable)
{
    m_background = new QLabel(this);
    resize(width, height);
    m_background->setGeometry(0, 0, width, height);

    const int x0 = (width - NominalWidth) / 2;
    const int y0 = (height - NominalHeight) / 2;
    for (int i = 0; i < StarCount; ++i) {
        auto *star = new QLabel(this);
        star->setStyleSheet(QStringLiteral("background:none"));
        star->setGeometry(x0 + (NominalWidth * i) / StarCount, y0, StarPictureSize,
                          StarPictureSize);
        star->setAlignment(Qt::AlignHCenter);
        m_stars[i] = star;
    }
    updateStars();
}

int RatingBar::rateForClick(int x, int firstStarX, int step)
{
    if (x < firstStarX + FirstStarMargin)
        return 1;
    // A bar wider than its stars would otherwise give rates above the scale.
    return qMin(MaxRate, (x - firstStarX - 3) / step + 2);
}

void RatingBar::mousePressEvent(QMouseEvent *ev)
{
    if (!m_editable || m_busy) {
        // Let the tile under a read-only bar see the click.
        ev->ignore();
        return;
    }
    m_busy = true;
    const int x1 = m_stars[0]->x();
    const int step = m_stars[1]->x() - x1;
    m_rate = rateForClick(ev->position().toPoint().x(), x1, step);
    updateStars();
    // Listeners wait for the service in a nested loop; the bar may go meanwhile.
    const QPointer<RatingBar> self(this);
    emit rateChanged();
    if (self)
        m_busy = false;
}

void RatingBar::resizeEvent(QResizeEvent *ev)
{
    QWidget::resizeEvent(ev);
    m_background->resize(size());
}

void RatingBar::updateStars()
{
    for (int i = 0; i < StarCount; ++i)
        m_stars[i]->setPixmap(starPicture(isStarFilled(i, m_rate)));
}
