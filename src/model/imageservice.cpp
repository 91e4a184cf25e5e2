#include "imageservice.h"

#include "ws/networkfetch.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>

ImageService::ImageService(QObject *parent, int index)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_index(index)
{}

ImageService::~ImageService()
{
    abandonReply();
}

void ImageService::abandonReply()
{
    NetworkFetch::release(m_reply, this, true);
}

bool ImageService::fetch(const QString &address)
{
    abandonReply();
    m_address = address;
    m_buffer.clear();
    m_tooLarge = false;

    QNetworkRequest request = NetworkFetch::request(address);
    // A redirection is not followed: its body simply fails to load.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &ImageService::readyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ImageService::finishRead);
    return true;
}

void ImageService::readyRead()
{
    if (!m_reply || !m_reply->isOpen())
        return;
    if (m_buffer.size() + m_reply->bytesAvailable() > MaxPictureBytes) {
        m_tooLarge = true;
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
    if (!m_tooLarge)
        readyRead();
    NetworkFetch::release(m_reply, this, false);

    auto *pixmap = new QPixmap;
    const QByteArray format = formatHint(m_address).toLatin1();
    if (m_tooLarge || !pixmap->loadFromData(m_buffer, format.constData())) {
        delete pixmap;
        pixmap = nullptr;
    }
    m_buffer.clear();
    emit finishPixFromURL(this, pixmap);
}

QString ImageService::formatHint(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QStringLiteral("PNG");
    const QString hint = text.mid(dot + 1).toUpper();
    return hint == QLatin1String("JPG") ? QStringLiteral("JPEG") : hint;
}

QPixmap *ImageService::toGray(const QPixmap &pixmap)
{
    const QImage source = pixmap.toImage();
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
