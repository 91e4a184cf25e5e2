#pragma once

#include <QString>

// Every address of the store server is composed here, from the store base URL
// setting followed directly by a path that begins with "/".
class StoreUrls
{
public:
    static constexpr const char *ServicePath = "/ws/server.php";
    static constexpr const char *FilePathMarker = "/ws/at.php?file=";
    static constexpr const char *BuyPagePath = "/store/apps/applications/";
    static constexpr const char *BuyPageQuery = "/?action=BUY&id=";

    // Scheme and host of the store, without a trailing slash.
    static QString baseUrl();
    // The endpoint every request document is posted to.
    static QString serviceUrl();
    // A picture path from a reply (icon, category picture, screenshot).
    static QString imageUrl(const QString &path);
    // The buy page of an app. Both ids are percent-encoded, so a reply can
    // only ever change the path, never the scheme, host or query.
    static QString buyPageUrl(const QString &categoryId, const QString &appId);
    // The app's file address inside a download page: the text from the first
    // "/ws/at.php?file=" (found at a position above 0) up to the next single
    // quote, after the base URL. Empty when there is no such path.
    static QString fileAddressFromPage(const QString &pageText);
    static QString fileAddressFromPage(const QString &pageText, const QString &baseUrl);
    // True for "http://" and "https://" addresses (case-sensitive); anything
    // else is a file or resource path.
    static bool isWebAddress(const QString &text);
};
