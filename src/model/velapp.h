#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ImageService;
class QPixmap;

// Base of everything shown as a tile: an installed app, a store app or a
// store category. Records are created without a parent; their creator owns
// them. A record owns its display picture and its loaded picture (which may
// be the same object).
class VelApp : public QObject
{
    Q_OBJECT
public:
    enum Kind
    {
        LocalKind = 0,
        GlobalKind = 1,
        CategoryKind = 2
    };
    static constexpr int IconSide = 48;
    static constexpr const char *DefaultIconPath = ":/res/default_icon.png";

    ~VelApp() override;

    // Composes a display picture; the record keeps it.
    virtual QPixmap *createIcon() = 0;
    // Sets the icon path and forgets the loaded picture, so the next
    // rawIcon() loads from the new path.
    virtual void setIcon(const QString &path);

    QString id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString iconPath() const { return m_iconPath; }
    QString exeName() const { return m_exeName; }
    void setExeName(const QString &exeName) { m_exeName = exeName; }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    QString version() const { return m_version; }
    void setVersion(const QString &version) { m_version = version; }
    int kind() const { return m_kind; }

    // The picture tiles show; composed on first use. The pointer stays valid
    // until the next refreshIcon() (signalled) or the record's end.
    QPixmap *icon();
    // The picture loaded from the icon path, starting the load on the first
    // call; null while a web picture is on its way or when there is none.
    QPixmap *rawIcon();
    // Takes ownership of the picture and settles the load.
    void setRawIcon(QPixmap *pixmap);
    // Re-composes the display picture.
    void refreshIcon();

signals:
    void iconLoadedEvent();

public slots:
    void rawPixLoaded(ImageService *service, QPixmap *pixmap);

protected:
    VelApp(const QString &id, const QString &name, const QString &iconPath, const QString &exeName,
           const QString &description, const QString &version);

    // A new copy of the default icon picture; the caller owns it.
    static QPixmap *newDefaultIcon();

private:
    void dropLoadedPicture();
    void dropDisplayPicture();
    void cancelIconFetch();

    QString m_id;
    QString m_name;
    QString m_iconPath;
    QString m_exeName;
    QString m_description;
    QString m_version;

protected:
    int m_kind = LocalKind; // set by the derived constructor

private:
    QPixmap *m_icon = nullptr;
    QPixmap *m_rawIcon = nullptr;
    bool m_loadStarted = false;
    // Only the fetch of the current icon path may deliver a picture.
    QPointer<ImageService> m_iconService;
};
