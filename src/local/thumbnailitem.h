#pragma once

#include <QFont>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "model/velapp.h"

class QLabel;
class RatingBar;
class RunningMarker;
class TileDownloadControl;
class TileFirstFrame;

// The tile of one app: picture, shortened name, hover text; for store apps a
// rating and an update marker, for installed apps a download progress strip.
// Turns the user's gestures into run requests and drag reports. A
// downloading app's tile has a menu (right click, or the Menu key) to pause,
// resume or cancel the download (TileDownloadControl).
class ThumbnailItem : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ExecutePauseMs = 1000;
    static constexpr int IconSide = 48;
    static constexpr int IconStripHeight = 52;
    static constexpr int TitleY = 56;
    static constexpr int TitleHeight = 24;
    static constexpr int MaxNameLength = 13;
    static constexpr int ShortNameKeep = 10;
    static constexpr int ProgressWidth = 48;
    static constexpr int ProgressHeight = 3;
    static constexpr int ProgressY = 54;

    ThumbnailItem(VelApp *app, int index, QSize size, QWidget *parent = nullptr);
    ~ThumbnailItem() override;

    // Null only when the record was deleted while the tile waits for deletion.
    VelApp *app() const { return m_app.data(); }
    int index() const { return m_index; }
    void setDragEnabled(bool on) { m_dragEnabled = on; }
    bool isDragEnabled() const { return m_dragEnabled; }
    void setSingleClickExecute(bool on) { m_singleClickExecute = on; }
    bool isSingleClickExecute() const { return m_singleClickExecute; }
    void setExecutable(bool on) { m_executable = on; }
    bool isExecutable() const { return m_executable; }
    bool isExecutePending() const { return m_executePending; }
    bool isDiscarded() const { return m_discarded; }
    QPoint pressPosition() const { return m_pressPosition; }
    // Takes the tile out of use; finishDiscard tells when it may be deleted.
    void discard();

    // A tile made for the first frame paints these itself until the sheets
    // apply; asking for them makes them at once.
    QLabel *iconLabel();
    QLabel *titleLabel();
    QLabel *updateLabel() const { return m_updateLabel; }
    // Marks an installed app's tile as one with an update in the store.
    void markUpdate();
    QLabel *progressLabel() const { return m_progressLabel; }
    RatingBar *ratingBar() const { return m_ratingBar; }
    // Installed apps only: shown while the app runs.
    RunningMarker *runningMarker() const { return m_runningMarker; }
    // Installed apps only.
    TileDownloadControl *downloadControl() const { return m_downloadControl; }

    QSize sizeHint() const override { return m_tileSize; }

    // Arial, 10 points, the thinnest weight.
    static QFont titleFont();
    static QString shortenedName(const QString &name);
    static QString hoverText(const QString &name, const QString &version,
                             const QString &description);
    // The progress strip: grey, its left part green while downloading and red
    // for a download that stopped.
    static QPixmap progressPicture(QSize size, int percentage, bool downloading);

signals:
    void itemKeyPress(int index, QKeyEvent *ev);
    void startDragEvent(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void moveDragEvent(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void finishDragEvent(ThumbnailItem *item, QPoint offset, QMouseEvent *ev);
    void execute(VelApp *app);
    void finishDiscard(ThumbnailItem *item);

public slots:
    void changeDownloading(bool downloading);
    void changeDownloadedPercentage(int pc);
    void iconLoaded();
    void timerTimeOut();

protected:
    void mousePressEvent(QMouseEvent *ev) override;
    void mouseReleaseEvent(QMouseEvent *ev) override;
    void mouseDoubleClickEvent(QMouseEvent *ev) override;
    void mouseMoveEvent(QMouseEvent *ev) override;
    void keyPressEvent(QKeyEvent *ev) override;
    void focusInEvent(QFocusEvent *ev) override;
    void focusOutEvent(QFocusEvent *ev) override;
    // Draws the style sheet's background (the focused tile's grey).
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *ev) override;

private:
    void requestRun();
    void keepFirstFrame();
    void makeLabels();
    int titleY() const;
    QPixmap scaledIcon() const;
    void showIcon(bool scaled);
    void updateProgress();
    void showUpdateMarker(int y);

    QLabel *m_iconLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_updateLabel = nullptr;
    int m_index = -1;
    bool m_dragEnabled = false;
    QPointer<VelApp> m_app;
    QPoint m_pressPosition;
    RatingBar *m_ratingBar = nullptr;
    QLabel *m_backgroundLabel = nullptr;
    QLabel *m_progressLabel = nullptr;
    TileDownloadControl *m_downloadControl = nullptr;
    QTimer m_executeTimer;
    bool m_singleClickExecute = false;
    bool m_executePending = false;
    bool m_executable = true;
    bool m_discarded = false;
    QSize m_tileSize;
    // What the strip shows now, so unchanged pixels are not painted again.
    int m_shownProgressFill = -1;
    bool m_shownProgressDownloading = false;

    void addRunningMarker(const QString &appId);
    RunningMarker *m_runningMarker = nullptr;
    std::unique_ptr<TileFirstFrame> m_firstFrame;
};
