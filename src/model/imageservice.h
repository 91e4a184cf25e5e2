#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QPixmap;
class QTimer;
template <typename T> class QFutureWatcher;

// Fetches one picture by address without blocking, and offers the two
// picture utilities of the records: the grey look of a downloading app and
// saving an icon to a file. One service is used for one fetch.
//
// Fetches wait their turn in the PictureFetchQueue, end at the service
// time-out however slowly the bytes come, and are decoded off the GUI
// thread, at the size they are shown when the owner names one.
class ImageService : public QObject
{
    Q_OBJECT
public:
    // Pictures larger than this are not loaded; the fetch gives null.
    static constexpr qint64 MaxPictureBytes = 32 * 1024 * 1024;
    // A picture wider or higher than this is refused before it is decoded.
    static constexpr int MaxPictureSide = 8000;

    ImageService(QObject *parent, int index);
    ~ImageService() override;

    // The picture is decoded straight to this size (aspect ratio ignored),
    // as the owner shows it; an invalid size keeps the size in the data.
    void setDecodeSize(const QSize &size) { m_decodeSize = size; }
    // Starts a GET of the address and returns at once (always true).
    // finishPixFromURL follows exactly once per fetch.
    bool fetch(const QString &address);
    // -1 for icons, the screenshot's position for screenshots.
    int index() const { return m_index; }
    QString address() const { return m_address; }

    // Called by the queue when the fetch's turn has come.
    void startRequest(QNetworkAccessManager *manager);

    // Grey copy of the picture, alpha kept; the caller owns the result.
    static QPixmap *toGray(const QPixmap &pixmap);
    // Saves in the format named by the path's extension (PNG without one).
    static bool savePixmap(const QPixmap &pixmap, const QString &path);
    // Format name from an address or path: text after the last "." (at a
    // position above 0) in upper case, "JPG" read as "JPEG"; otherwise "PNG".
    static QString formatHint(const QString &text);
    // Decodes picture data read as the format; a null image when it is not a
    // picture of that format or is larger than MaxPictureSide on a side.
    static QImage decode(const QByteArray &bytes, const QByteArray &format,
                         const QSize &decodeSize);

signals:
    // The receiver owns the picture; null when none could be made.
    void finishPixFromURL(ImageService *service, QPixmap *pixmap);

public slots:
    void readyRead();
    void finishRead();

private:
    void abandonReply();
    void stopDecoding();
    void decodeInBackground();
    void decoded();
    void deadlinePassed();

    QPointer<QNetworkReply> m_reply;
    QByteArray m_buffer;
    int m_index = -1;
    QString m_address;
    QSize m_decodeSize;
    // Cut off by the size limit or the deadline: null, whatever arrived.
    bool m_refused = false;
    QTimer *m_deadline = nullptr;
    QFutureWatcher<QImage> *m_decoding = nullptr;
};
