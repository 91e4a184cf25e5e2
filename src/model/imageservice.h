#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QPixmap;

// Fetches one picture by address without blocking, and offers the two
// picture utilities of the records: the grey look of a downloading app and
// saving an icon to a file. One service is used for one fetch.
class ImageService : public QObject
{
    Q_OBJECT
public:
    // Pictures larger than this are not loaded; the fetch gives null.
    static constexpr qint64 MaxPictureBytes = 32 * 1024 * 1024;

    ImageService(QObject *parent, int index);
    ~ImageService() override;

    // Starts a GET of the address and returns at once (always true).
    // finishPixFromURL follows exactly once per fetch.
    bool fetch(const QString &address);
    // -1 for icons, the screenshot's position for screenshots.
    int index() const { return m_index; }
    QString address() const { return m_address; }

    // Grey copy of the picture, alpha kept; the caller owns the result.
    static QPixmap *toGray(const QPixmap &pixmap);
    // Saves in the format named by the path's extension (PNG without one).
    static bool savePixmap(const QPixmap &pixmap, const QString &path);
    // Format name from an address or path: text after the last "." (at a
    // position above 0) in upper case, "JPG" read as "JPEG"; otherwise "PNG".
    static QString formatHint(const QString &text);

signals:
    // The receiver owns the picture; null when none could be made.
    void finishPixFromURL(ImageService *service, QPixmap *pixmap);

public slots:
    void readyRead();
    void finishRead();

private:
    void abandonReply();

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_buffer;
    int m_index = -1;
    QString m_address;
    bool m_tooLarge = false;
};
