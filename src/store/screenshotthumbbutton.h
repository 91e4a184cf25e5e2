#pragma once

#include <QLabel>

class QPixmap;

// One screenshot thumbnail of the detail page. Taking the focus, however it
// comes (click, Tab, arrow keys), selects it; keys go to the page, which moves
// the selection.
class ScreenshotThumbButton : public QLabel
{
    Q_OBJECT

public:
    // The picture belongs to the app record and may still be null.
    ScreenshotThumbButton(QPixmap *screenshot, int index, QWidget *parent);

    int index() const { return m_index; }
    void setScreenshot(QPixmap *screenshot);
    void setUnselected();

signals:
    void clicked(int index);
    void keyOnThumbEvent(int index, QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Tab moves between the thumbnails (through keyPressEvent), not on to
    // the page's other widgets; Shift+Tab still leaves them.
    bool focusNextPrevChild(bool next) override;

private:
    void showScaled();

    int m_index;
    QPixmap *m_screenshot = nullptr;
};
