#pragma once

#include <QWidget>
#include <array>

class QLabel;

// Four stars showing a rate; an editable bar lets the user click a new rate.
class RatingBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DefaultWidth = 75;
    static constexpr int DefaultHeight = 13;
    static constexpr int StarCount = 4;
    static constexpr int MaxRate = 5;

    RatingBar(int rate, QWidget *parent = nullptr, bool editable = false);
    RatingBar(int rate, int width, int height, QWidget *parent = nullptr, bool editable = false);

    int rate() const { return m_rate; }
    bool isEditable() const { return m_editable; }
    QLabel *starLabel(int i) const { return m_stars.at(i); }

    // The rate a click at x would give on a bar whose first star stands at
    // firstStarX with the given distance between stars.
    static int rateForClick(int x, int firstStarX, int step);
    // Star i is drawn filled for this rate.
    static bool isStarFilled(int star, int rate) { return star < rate - 1; }

signals:
    void rateChanged();

protected:
    void mousePressEvent(QMouseEvent *ev) override;
    void resizeEvent(QResizeEvent *ev) override;

private:
    void updateStars();

    QLabel *m_background = nullptr;
    std::array<QLabel *, StarCount> m_stars{};
    int m_rate = 0;
    bool m_editable = false;
    bool m_busy = false;
};
