/*
 * Joins the store's base URL to paths by plain concatenation, so each path must bring its own
 * leading slash.
 */
#include "storeurls.h"

#include "app/velsettings.h"

#include <QUrl>

QString StoreUrls::baseUrl()
{
    return VelSettings::storeBaseUrl();
}

QString StoreUrls::serviceUrl()
{
    return baseUrl() + QLatin1String(ServicePath);
}

QString StoreUrls::imageUrl(const QString &path)
{
    return baseUrl() + path;
}

QString StoreUrls::buyPageUrl(const QString &categoryId, const QString &appId)
{
    // Encoding turns a slash inside an id into %2F, so it cannot start a new path segment.
    return baseUrl() + QLatin1String(BuyPagePath) +
           QString::fromLatin1(QUrl::toPercentEncoding(categoryId)) + QLatin1String(BuyPageQuery) +
           QString::fromLatin1(QUrl::toPercentEncoding(appId));
}

QString StoreUrls::fileAddressFromPage(const QString &pageText)
{
    return fileAddressFromPage(pageText, baseUrl());
}

QString StoreUrls::fileAddressFromPage(const QString &pageText, const QString &baseUrl)
{
    const qsizetype start = pageText.indexOf(QLatin1String(FilePathMarker));
    // Refuses both -1 (not found) and 0. In x='/ws/at.php?file=a.apk' the marker is at 3 and the
    // closing quote at 24, so mid(3, 21) takes the path without its quotes.
    if (start <= 0)
        return QString();
    const qsizetype end = pageText.indexOf(QLatin1Char('\''), start);
    // Without a closing quote the path has no known end; a guessed one could
    // name the wrong file.
    if (end < 0)
        return QString();
    return baseUrl + pageText.mid(start, end - start);
}

bool StoreUrls::isWebAddress(const QString &text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}
