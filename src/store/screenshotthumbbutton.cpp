/*
 * Draws one screenshot scaled into a framed label, or a placeholder while there is no picture, and
 * reports focus and key presses with its index. The picture is only borrowed and is read again on
 * every resize, so it must stay alive until setScreenshot() replaces it.
 */
#include "store/screenshotthumbbutton.h"

#include <QPixmap>
#include <QPointer>

namespace {
const char *const UnselectedStyle = "border-style:solid; border-width:1px;border-color:white";
const char *const SelectedStyle = "border-style:solid; border-width:1px;border-color:orange";
const char *const PlaceholderPath = ":/res/screen shot-1.png";
// Room for the one-pixel frame on each side.
constexpr int FrameAllowance = 2;
} // namespace

ScreenshotThumbButton::ScreenshotThumbButton(QPixmap *screenshot, int index, QWidget *parent)
    : QLabel(parent), m_index(index)
{
    setScreenshot(screenshot);
    setStyleSheet(QLatin1String(UnselectedStyle));
}

void ScreenshotThumbButton::setScreenshot(QPixmap *screenshot)
{
    m_screenshot = screenshot;
    if (!m_screenshot || m_screenshot->isNull()) {
        setPixmap(QPixmap(QLatin1String(PlaceholderPath)));
        return;
    }
    showScaled();
}

void ScreenshotThumbButton::setUnselected()
{
    setStyleSheet(QLatin1String(UnselectedStyle));
}

void ScreenshotThumbButton::keyPressEvent(QKeyEvent *event)
{
    emit keyOnThumbEvent(m_index, event);
}

bool ScreenshotThumbButton::focusNextPrevChild(bool next)
{
    // When this returns false, QWidget passes the Tab key on to keyPressEvent().
    return next ? false : QLabel::focusNextPrevChild(next);
}

void ScreenshotThumbButton::focusInEvent(QFocusEvent *event)
{
    QPointer<ScreenshotThumbButton> self(this);
    QLabel::focusInEvent(event);
    // The frame is set after the signal, so a listener that calls setUnselected() on all
    // thumbnails does not wipe it; self covers a listener that deletes this one.
    emit clicked(m_index);
    if (self)
        setStyleSheet(QLatin1String(SelectedStyle));
}

void ScreenshotThumbButton::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (m_screenshot && !m_screenshot->isNull())
        showScaled();
}

void ScreenshotThumbButton::showScaled()
{
    // A label 102 pixels wide gets a picture 100 wide, stretched without keeping its proportions.
    setPixmap(m_screenshot->scaled(width() - FrameAllowance, height() - FrameAllowance,
                                   Qt::IgnoreAspectRatio));
}
