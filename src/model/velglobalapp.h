#pragma once

#include "model/velapp.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

// An app of the online store, built from a service reply.
class VelGlobalApp : public VelApp
{
    Q_OBJECT
public:
    static constexpr float NoPrice = -1.0f;
    static constexpr int DefaultDownloadCount = 100;
    static constexpr const char *CreatedDateFormat = "MM/dd/yyyy HH:MM::SS";
    static constexpr const char *ScreenshotSeparator = "[]";
    static constexpr const char *BoughtBadgePath = ":/res/down-1.png";
    static constexpr const char *DownloadedBadgePath = ":/res/down-2.png";
    static constexpr int BadgeX = 32;
    static constexpr int BadgeY = 28;
    static constexpr int BadgeWidth = 16;
    static constexpr int BadgeHeight = 20;
    // The detail page shows four thumbnails and one large picture of this
    // side; no more screenshots are fetched, and each is decoded at that
    // size, whatever the store sends.
    static constexpr int MaxScreenshots = 4;
    static constexpr int ScreenshotSide = 96;

    VelGlobalApp(const QString &id, const QString &name, const QString &iconPath,
                 const QString &exeName, const QString &description, const QString &version);
    ~VelGlobalApp() override;

    QPixmap *createIcon() override;

    int rate() const { return m_rate; }
    void setRate(int rate) { m_rate = rate; }
    int userRate() const { return m_userRate; }
    void setUserRate(int userRate) { m_userRate = userRate; }
    QString categoryId() const { return m_categoryId; }
    void setCategoryId(const QString &categoryId) { m_categoryId = categoryId; }
    int downloadCount() const { return m_downloadCount; }
    void setDownloadCount(int count) { m_downloadCount = count; }
    // A free app (price 0) is always bought.
    bool isBought() const { return m_bought; }
    void setBought(bool bought);
    bool isDownloaded() const { return m_downloaded; }
    void setDownloaded(bool downloaded) { m_downloaded = downloaded; }
    bool updateAvailable() const { return m_updateAvailable; }
    void setUpdateAvailable(bool available) { m_updateAvailable = available; }
    float price() const { return m_price; }
    void setPrice(float price);
    QDateTime createdDate() const { return m_createdDate; }
    void setCreatedDate(const QString &text);

    QString screenshotPaths() const { return m_screenshotPaths; }
    // Stores the paths and frees the screenshots fetched so far.
    void setScreenshotPaths(const QString &paths);
    // One entry per path (the first MaxScreenshots), null until it has
    // arrived. The first call starts the fetches. The pictures stay owned by
    // the record.
    QList<QPixmap *> screenshots();

    // The paths split at "[]", empty parts skipped.
    static QStringList splitScreenshotPaths(const QString &paths);

signals:
    void screenshotLoadedEvent(int index);

public slots:
    void screenshotLoaded(ImageService *service, QPixmap *pixmap);

private:
    void clearScreenshots();

    int m_rate = 0;
    int m_userRate = 0;
    QDateTime m_createdDate;
    QString m_categoryId;
    int m_downloadCount = DefaultDownloadCount;
    bool m_bought = false;
    bool m_downloaded = false;
    bool m_updateAvailable = false;
    QString m_screenshotPaths;
    float m_price = NoPrice;
    QList<QPixmap *> m_screenshots;
    // The fetch behind each entry; a picture from any other is stale.
    QList<QPointer<ImageService>> m_screenshotServices;
};
