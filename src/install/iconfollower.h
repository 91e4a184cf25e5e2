#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class ImageService;
class QPixmap;
class VelLocalApp;

// Saves the icon of an app that was installed before its icon arrived. It
// lives as a child of the record, so it outlives the download: the icon is
// saved into the app's folder when it comes, or the record falls back to the
// default icon once the service time-out has passed; either way the record's
// setInstalledIcon() tells that the registry needs saving.
class IconFollower : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *DefaultIconName = "icon.png";

    IconFollower(VelLocalApp *app, const QString &folder);

    // Saves the picture into the folder under the address's last part (or
    // "icon.png"), numbered beside existing files; the path, or empty.
    static QString saveInto(const QString &folder, const QString &address, const QPixmap &pixmap);

private:
    void recordIconLoaded();
    void probed(ImageService *service, QPixmap *pixmap);
    void settle(const QString &path);
    bool stillCurrent() const;

    QPointer<VelLocalApp> m_app;
    QString m_folder;
    QString m_address;
    ImageService *m_probe = nullptr;
    QTimer m_deadline;
    bool m_settled = false;
};
