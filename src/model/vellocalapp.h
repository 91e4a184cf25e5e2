#pragma once

#include "model/velapp.h"

// An installed app (or one being downloaded), placed on the home grid or the
// favourites strip.
class VelLocalApp : public VelApp
{
    Q_OBJECT
public:
    static constexpr int FullPercentage = 100;
    static constexpr int NoPanel = -1;

    // What a running download tells its tile beyond the percentage.
    struct Transfer
    {
        qint64 received = 0;
        qint64 total = -1; // unknown
        qint64 bytesPerSecond = 0;
        bool paused = false;
        bool pausable = false; // bytes may still come: not yet installing
        bool operator==(const Transfer &other) const
        {
            return received == other.received && total == other.total &&
                   bytesPerSecond == other.bytesPerSecond && paused == other.paused &&
                   pausable == other.pausable;
        }
    };

    VelLocalApp(const QString &id, const QString &name, const QString &iconPath,
                const QString &dirPath, const QString &exeName, const QString &description,
                const QString &version, int panelIndex, bool downloading);

    // Grey while downloading, full colour once installed.
    QPixmap *createIcon() override;

    QString dirPath() const { return m_dirPath; }
    void setDirPath(const QString &dirPath) { m_dirPath = dirPath; }
    int panelIndex() const { return m_panelIndex; }
    void setPanelIndex(int panelIndex) { m_panelIndex = panelIndex; }
    bool isSpecial() const { return m_special; }
    void setSpecial(bool special) { m_special = special; }
    bool isDownloading() const { return m_downloading; }
    void setDownloading(bool downloading);
    int downloadedPercentage() const { return m_downloadedPercentage; }
    void setDownloadedPercentage(int pc);
    // Ends a download: the folder is known, the app is complete.
    void finishDownload(const QString &dirPath);

    const Transfer &transfer() const { return m_transfer; }
    void setTransfer(const Transfer &transfer);
    // What the user asks of the download from the tile; the download of
    // this record listens.
    void requestPause() { emit pauseRequested(); }
    void requestResume() { emit resumeRequested(); }
    void requestCancel() { emit cancelRequested(); }
    // The icon of an installed app arrived after its install (or never
    // will): the icon path changed and the registry needs saving.
    void setInstalledIcon(const QString &path);

signals:
    void changeDownloading(bool downloading);
    void changeDownloadedPercentage(int pc);
    void changeTransfer();
    void pauseRequested();
    void resumeRequested();
    void cancelRequested();
    void installedIconChanged();

private:
    QString m_dirPath;
    int m_panelIndex;
    bool m_special = false;
    bool m_downloading;
    int m_downloadedPercentage;
    Transfer m_transfer;
};
