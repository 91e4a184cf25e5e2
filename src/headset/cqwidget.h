#pragma once

#include "headset/vdk/vdk.h"
#include "view/velappwidget.h"

#include <QPixmap>

class QLabel;
class QTimer;

// The headset status page: a head seen from above with sixteen electrode
// dots coloured by contact quality, repainted from the engine's events.
class CQWidget : public VelAppWidget
{
    Q_OBJECT

public:
    static constexpr int DotCount = 17; // label 0 is the head
    static constexpr int PollIntervalMs = 10;
    // Labels 6 and 11 show channels 0 and 1, the reference electrodes.
    static constexpr int ReferenceDotA = 6;
    static constexpr int ReferenceDotB = 11;

    // Picture index per contact level 0 to 4 (black, red, orange, yellow,
    // green); the head picture comes first.
    enum Picture
    {
        Head = 0,
        Black,
        Red,
        Orange,
        Yellow,
        Green,
        PictureCount
    };

    CQWidget(VelApp *app, QWidget *parent, VelAppWidget *previous);
    ~CQWidget() override;

    void resetDisplay();
    void showContactQuality(VE_StateHandle state);

    // The label of dot i (0: head) and the engine channel it shows.
    QLabel *dotLabel(int i) const { return m_labels[i]; }
    static int channelOfDot(int i);
    // Which picture a dot shows now (Head for label 0).
    Picture pictureOfDot(int i) const { return m_shown[i]; }
    bool isPolling() const;

public slots:
    void getNextEngineEvent();

private:
    void setDotPicture(int dot, Picture picture);
    void releaseEngine();

    QLabel *m_labels[DotCount] = {};
    QPixmap m_pictures[PictureCount];
    Picture m_shown[DotCount] = {};
    int m_dotCount = DotCount;
    VE_EventHandle m_event = nullptr;
    VE_StateHandle m_state = nullptr;
    QTimer *m_timer = nullptr;
};
