#pragma once

#include "view/velappwidget.h"

#include <QList>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class RatingBar;
class ScreenshotThumbButton;
class VelGlobalApp;

// The detail page of one store app: name, rating, price, icon, the action
// button (buy, download or update), category, version, downloads, the
// user's own rating for owned apps, the description and the screenshots.
// It never downloads itself: it obtains a link and hands it on.
class AppInfoPage : public VelAppWidget
{
    Q_OBJECT

public:
    static constexpr const char *BuyText = "Buy Now";
    static constexpr const char *DownloadText = "DOWNLOAD";
    static constexpr const char *UpdateText = "UPDATE";
    static constexpr const char *RedownloadQuestion =
        "You are downloading this app. Do you want to redownload it?";
    static constexpr const char *OverwriteQuestion =
        "This app is already installed in your computer. Do you want to overwrite it?";
    static constexpr const char *NoLinkText = "Can't find link to download this application!";
    static constexpr const char *PlaceholderPath = ":/res/screen shot-1.png";
    // Time given to a stopped download to let go of its files.
    static constexpr int StopDownloadPauseMs = 1000;

    // app: the record the store was opened from; shown: the store app.
    AppInfoPage(VelApp *app, VelGlobalApp *shown, QString userId, QString token, QWidget *parent,
                VelAppWidget *previous);

    VelGlobalApp *shownApp() const { return m_app; }
    int currentThumbnail() const { return m_currentThumb; }
    QList<ScreenshotThumbButton *> thumbnails() const { return m_thumbs; }

signals:
    void downloadApp(VelAppWidget *page, VelGlobalApp *app, QString url);

public slots:
    void downloadClicked();
    void ssthumbnail_clicked(int index);
    void keyOnThumbPressed(int index, QKeyEvent *event);
    void screenshotLoaded(int index);
    void iconLoaded();
    void rateChanged();

private:
    void buildHeader();
    void buildScreenshots();
    void buildInfo(const QString &categoryName);
    void buildDescription();
    void showLarge(int index);
    void selectThumbnail(int index);
    // Asks a Yes/No question; true only for Yes and a page still wanted.
    bool confirm(const char *question);
    void reportNoLink();
    void handOver(const QString &url);

    QPointer<VelGlobalApp> m_app;
    QLabel *m_title = nullptr;
    QLabel *m_price = nullptr;
    QPushButton *m_iconButton = nullptr;
    QLabel *m_largeShot = nullptr;
    QList<ScreenshotThumbButton *> m_thumbs;
    int m_currentThumb = 0;
    QLabel *m_info = nullptr;
    QLabel *m_info2 = nullptr;
    QLabel *m_descTitle = nullptr;
    QScrollArea *m_descArea = nullptr;
    QLabel *m_desc = nullptr;
    QPushButton *m_actionButton = nullptr;
    RatingBar *m_rateBar = nullptr;
    QLabel *m_rateCaption = nullptr;
    RatingBar *m_userRateBar = nullptr;
    QString m_userId;
    QString m_token;
    bool m_downloadBusy = false;
    bool m_ratingBusy = false;
};
