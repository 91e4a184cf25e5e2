/*
 * Shows contact quality as coloured dots over a head picture, driven by a timer that polls the
 * engine. Each tick takes at most one event: a state update recolours the dots, a lost reference
 * reddens two of them, and a closed engine ends the polling. One event handle and one state handle
 * are reused throughout and freed either when the engine closes or in the destructor. Pictures are
 * scaled once in the constructor, so later changes only swap pixmaps.
 */
#include "headset/cqwidget.h"

#include "headset/velengine.h"

#include <QLabel>
#include <QTimer>

namespace {

constexpr int HeadSide = 200;
constexpr int DotPictureSide = 16;
constexpr int DotLabelSide = 18;
constexpr QPoint HeadPosition(150, 20);
constexpr const char *TransparentStyle = "background-color:transparent";

// Ties a label to an engine channel, as the two are numbered differently: label 1 shows channel 3,
// and channel 2 has no dot.
struct Dot
{
    int channel;
    QPoint position;
};

// Labels 1 to 16: the engine channel and where the electrode sits on the head.
constexpr Dot Dots[CQWidget::DotCount - 1] = {
    {3, {210, 52}},   {5, {220, 80}},   {4, {183, 70}},  {6, {198, 90}},
    {7, {173, 120}},  {0, {184, 147}},  {8, {200, 170}}, {9, {222, 198}},
    {10, {262, 198}}, {11, {285, 171}}, {1, {300, 150}}, {12, {310, 120}},
    {13, {288, 90}},  {15, {300, 70}},  {14, {263, 80}}, {16, {273, 52}},
};

constexpr const char *PictureResources[CQWidget::PictureCount] = {
    ":/res/headLargeSplash.png", ":/res/black.png",  ":/res/red.png",
    ":/res/orange.png",          ":/res/yellow.png", ":/res/green.png",
};

QPixmap scaledPicture(const char *resource, int side)
{
    return QPixmap(QString::fromLatin1(resource))
        .scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

CQWidget::CQWidget(VelApp *app, QWidget *parent, VelAppWidget *previous)
    : VelAppWidget(app, parent, previous)
{
    m_pictures[Head] = scaledPicture(PictureResources[Head], HeadSide);
    for (int p = Black; p < PictureCount; ++p)
        m_pictures[p] = scaledPicture(PictureResources[p], DotPictureSide);

    // Sibling widgets created later lie on top, so label 0, the head, must come first to stay
    // behind the dots.
    for (int i = 0; i < m_dotCount; ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setObjectName(QStringLiteral("cqDot%1").arg(i));
        m_labels[i]->setStyleSheet(QString::fromLatin1(TransparentStyle));
    }
    m_labels[0]->resize(HeadSide, HeadSide);
    m_labels[0]->move(HeadPosition);
    for (int i = 1; i < m_dotCount; ++i) {
        m_labels[i]->resize(DotLabelSide, DotLabelSide);
        m_labels[i]->move(Dots[i - 1].position);
    }

    VelEngine &engine = VelEngine::instance();
    m_event = engine.eventCreate();
    m_state = engine.stateCreate();
    resetDisplay();

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CQWidget::getNextEngineEvent);
    m_timer->start(PollIntervalMs);
}

// Leaving the page keeps the engine connected, but the handles it made are
// its own: without freeing them every visit would leave a pair behind.
CQWidget::~CQWidget()
{
    VelEngine &engine = VelEngine::instance();
    if (m_state)
        engine.stateFree(m_state);
    if (m_event)
        engine.eventFree(m_event);
}

int CQWidget::channelOfDot(int i)
{
    // Label 0 has no channel, so the table starts at label 1: label 6 reads Dots[5], which is
    // channel 0.
    return i >= 1 && i < DotCount ? Dots[i - 1].channel : -1;
}

bool CQWidget::isPolling() const
{
    return m_timer->isActive();
}

void CQWidget::setDotPicture(int dot, Picture picture)
{
    m_labels[dot]->setPixmap(m_pictures[picture]);
    m_shown[dot] = picture;
}

void CQWidget::resetDisplay()
{
    setDotPicture(0, Head);
    for (int i = 1; i < m_dotCount; ++i)
        setDotPicture(i, Black);
}

void CQWidget::showContactQuality(VE_StateHandle state)
{
    VelEngine &engine = VelEngine::instance();
    for (int i = 1; i < m_dotCount; ++i) {
        const int level = engine.contactQuality(state, channelOfDot(i));
        // Levels follow the Picture order from Black: level 3 gives 1 + 3 = 4, Yellow. A level
        // outside 0 to 4, such as the -1 for a bad channel, leaves the dot as it was.
        if (level >= 0 && level <= Green - Black)
            setDotPicture(i, Picture(Black + level));
    }
}

void CQWidget::getNextEngineEvent()
{
    if (!m_event)
        return;
    VelEngine &engine = VelEngine::instance();
    // With one event per 10 ms tick, a backlog of five events takes about 50 ms to show.
    if (engine.nextEvent(m_event) != VE_OK)
        return;
    switch (engine.eventType(m_event)) {
    case VelEngine::EventReferenceLost:
        setDotPicture(ReferenceDotA, Red);
        setDotPicture(ReferenceDotB, Red);
        break;
    case VelEngine::EventEngineClosed:
        resetDisplay();
        // This frees m_event, so nothing after it in this call may use the handle.
        releaseEngine();
        break;
    case VelEngine::EventStateUpdate:
        engine.eventState(m_event, m_state);
        if (engine.wirelessSignal(m_state) != 0)
            showContactQuality(m_state);
        else
            resetDisplay();
        break;
    default:
        break;
    }
}

// After the engine closed, the handles are gone: polling stops so that no
// call is made with them again.
void CQWidget::releaseEngine()
{
    m_timer->stop();
    VelEngine &engine = VelEngine::instance();
    engine.engineDisconnect();
    engine.stateFree(m_state);
    engine.eventFree(m_event);
    // Null handles keep the destructor from freeing them a second time and make
    // getNextEngineEvent() return at once.
    m_state = nullptr;
    m_event = nullptr;
}
