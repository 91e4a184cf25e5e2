#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

// The small dot on a tile whose app runs. It blinks a few times when the
// user asks again for an app that runs only once at a time, so that the
// request visibly reached it.
class RunningMarker : public QLabel
{
    Q_OBJECT
public:
    static constexpr int Side = 10;
    static constexpr int BlinkIntervalMs = 120;
    // Hidden and shown again this many times.
    static constexpr int Blinks = 3;

    // Sits at the bottom right corner of the tile's icon.
    RunningMarker(const QString &appId, QWidget *tile, int tileWidth, int iconSide, int iconBottom);

    bool isBlinking() const { return m_blinkSteps > 0; }
    static QPixmap picture();

private:
    void runningChanged(const QString &id, bool running);
    void reminded(const QString &id);
    void blinkStep();

    QString m_appId;
    QTimer m_blinkTimer;
    int m_blinkSteps = 0;
};
