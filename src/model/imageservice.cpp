#include "imageservice.h"

#include "app/velsettings.h"
#include "model/picturefetchqueue.h"
#include "ws/networkfetch.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QPromise>
#include <QTimer>

#include <memory>

ImageService::ImageService(QObject *parent, int index) : QObject(parent), m_index(index) {}

ImageService::~ImageService()
{
    abandonReply();
    stopDecoding();
}

void ImageService::abandonReply()
{
    if (m_deadline)
        m_deadline->stop();
    NetworkFetch::release(m_reply, this, true);
    // existing() and not instance(): a service destroyed late must not create a new queue.
    if (PictureFetchQueue *queue = PictureFetchQueue::existing())
        queue->release(this);
}

// A decode already running finishes on its own; its result is not wanted.
void ImageService::stopDecoding()
{
    delete m_decoding;
    m_decoding = nullptr;
}

// Whatever an earlier fetch left is dropped first, so its late picture is not reported for the new
// address. With a free place the queue may call startRequest before enqueue returns.
bool ImageService::fetch(const QString &address)
{
    abandonReply();
    stopDecoding();
    m_address = address;
    m_buffer.clear();
    m_refused = false;
    PictureFetchQueue::instance()->enqueue(this);
    return true;
}

void ImageService::startRequest(QNetworkAccessManager *manager)
{
    QNetworkRequest request = NetworkFetch::request(m_address);
    // A redirection is not followed: its body simply fails to load.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Pictures of a page share few connections; asking for the next one
    // before the answer before it is in saves a round trip each.
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
    m_reply = manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &ImageService::readyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ImageService::finishRead);
    // The request's own time-out only sees silence; a picture that trickles
    // in must end as well.
    if (!m_deadline) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, &ImageService::deadlinePassed);
    }
    m_deadline->start(VelSettings::wsTimeoutSeconds() * NetworkFetch::MillisecondsPerSecond);
}

void ImageService::deadlinePassed()
{
    if (!m_reply)
        return;
    m_refused = true;
    m_buffer.clear();
    m_reply->abort(); // finished() follows and reports null
}

void ImageService::readyRead()
{
    if (!m_reply || !m_reply->isOpen())
        return;
    // Counts before reading, so the buffer stays within the limit; exactly 32 MiB still passes.
    if (m_buffer.size() + m_reply->bytesAvailable() > MaxPictureBytes) {
        m_refused = true;
        m_buffer.clear();
        m_reply->abort(); // finished() follows and reports null
        return;
    }
    m_buffer.append(m_reply->readAll());
}

void ImageService::finishRead()
{
    if (!m_reply)
        return;
    if (!m_refused)
        readyRead();
    if (m_deadline)
        m_deadline->stop();
    const bool answered = NetworkFetch::httpStatus(m_reply) > 0;
    NetworkFetch::release(m_reply, this, false);
    PictureFetchQueue::instance()->release(this, answered);
    // Whatever a reply brought is loaded as it always was; a picture cut off
    // by the deadline or the size limit is refused outright.
    if (m_refused || m_buffer.isEmpty()) {
        m_buffer.clear();
        emit finishPixFromURL(this, nullptr);
        return;
    }
    decodeInBackground();
}

void ImageService::decodeInBackground()
{
    // QPromise can only be moved; sharing it keeps the lambda copyable. The task holds copies of
    // all it uses and touches no member, so it can outlast the service.
    auto promise = std::make_shared<QPromise<QImage>>();
    m_decoding = new QFutureWatcher<QImage>(this);
    connect(m_decoding, &QFutureWatcher<QImage>::finished, this, &ImageService::decoded);
    m_decoding->setFuture(promise->future());
    const QByteArray format = formatHint(m_address).toLatin1();
    PictureFetchQueue::instance()->decoders()->start(
        [promise, bytes = std::exchange(m_buffer, QByteArray()), format, size = m_decodeSize] {
            promise->start();
            promise->addResult(decode(bytes, format, size));
            promise->finish();
        });
}

void ImageService::decoded()
{
    const QFuture<QImage> future = m_decoding->future();
    const QImage image = future.resultCount() > 0 ? future.result() : QImage();
    m_decoding->deleteLater();
    // Cleared before the signal: a receiver that fetches again reaches stopDecoding, which must
    // not delete the watcher whose signal is still running.
    m_decoding = nullptr;
    emit finishPixFromURL(this, image.isNull() ? nullptr : new QPixmap(QPixmap::fromImage(image)));
}

QImage ImageService::decode(const QByteArray &bytes, const QByteArray &format,
                            const QSize &decodeSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // An unknown size is -1 by -1 and passes here. A side of 8000 passes, 8001 does not.
    const QSize stored = reader.size();
    if (stored.width() > MaxPictureSide || stored.height() > MaxPictureSide)
        return QImage();
    if (decodeSize.isValid())
        reader.setScaledSize(decodeSize);
    const QImage image = reader.read();
    // A format that cannot tell its size beforehand is checked afterwards.
    if (!decodeSize.isValid() &&
        (image.width() > MaxPictureSide || image.height() > MaxPictureSide))
        return QImage();
    return image;
}

QString ImageService::formatHint(const QString &text)
{
    // icon.jpg gives JPEG; .png, with its dot at 0, falls back to PNG.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QStringLiteral("PNG");
    const QString hint = text.mid(dot + 1).toUpper();
    return hint == QLatin1String("JPG") ? QStringLiteral("JPEG") : hint;
}

QPixmap *ImageService::toGray(const QPixmap &pixmap)
{
    const QImage source = pixmap.toImage();
    // Without an alpha channel the result is opaque. Pure red turns into 255 * 11 / 32 = 87.
    const bool keepAlpha = source.hasAlphaChannel();
    QImage grey(source.size(), QImage::Format_ARGB32);
    for (int x = 0; x < source.width(); ++x) {
        for (int y = 0; y < source.height(); ++y) {
            const QRgb pixel = source.pixel(x, y);
            const int g = qGray(pixel);
            grey.setPixel(x, y, qRgba(g, g, g, keepAlpha ? qAlpha(pixel) : 255));
        }
    }
    return new QPixmap(QPixmap::fromImage(grey));
}

bool ImageService::savePixmap(const QPixmap &pixmap, const QString &path)
{
    const QByteArray format = formatHint(path).toLatin1();
    return pixmap.save(path, format.constData());
}
