#pragma once

#include <QList>
#include <QString>

class VelCategory;
class VelGlobalApp;

// One operation per service method: sends the request document through a
// fresh wsInteraction, reads the reply and hands back the error code and the
// data through out-parameters. Error codes above 1 are failures, 2 is an
// expired session (or a refused sign-in).
//
// Every operation waits in a local event loop, so the calling object may be
// deleted meanwhile: pass local variables as out-parameters and check a
// QPointer to yourself before using them. The operations and the parse
// functions are static and touch no object state.
//
// The parse functions are the operations without the transport: pure
// functions over the reply text.
class wsResponseParser
{
public:
    // No usable reply: the transport failed (no connection, HTTP error
    // status, TLS error, time-out) or the body is not a reply document. Above
    // 2, so every caller's failure path runs; the store itself never sends it.
    static constexpr int TransportFailure = 99;
    // Replies deeper or larger than this are not replies of the store.
    static constexpr int MaxReplyDepth = 64;

    static bool WS_Authenticate(const QString &document, int &errorCode, QString &token);
    static bool WS_Logout(const QString &document, int &errorCode);
    static bool WS_UpdateRate(const QString &document, int &errorCode);
    static bool WS_BoughtAppsCount(const QString &document, int &errorCode, int &count);
    static bool WS_SearchAppsCount(const QString &document, int &errorCode, int &count);
    static bool WS_GenDownloadLink(const QString &document, int &errorCode, QString &link);
    static bool WS_BoughtApps(const QString &document, int &errorCode, QList<VelGlobalApp *> &apps);
    static bool WS_SearchApps(const QString &document, int &errorCode, QList<VelGlobalApp *> &apps);
    static bool WS_GetTopRatedApp(const QString &document, int &errorCode,
                                  QList<VelGlobalApp *> &apps);
    static bool WS_GetTopDownloadedApp(const QString &document, int &errorCode,
                                       QList<VelGlobalApp *> &apps);
    static bool WS_GetNewestApp(const QString &document, int &errorCode,
                                QList<VelGlobalApp *> &apps);
    static bool WS_Getcategories(const QString &document, int &errorCode,
                                 QList<VelCategory *> &categories);
    static bool WS_GetAppInfor(const QString &document, int &errorCode, VelGlobalApp *&app);

    // Reply readers. The error code is reset to 0 first, except by
    // parseAuthenticate, which leaves it as the caller set it unless the
    // reply says otherwise. Image paths get the given store base URL.
    static bool parseAuthenticate(const QString &reply, int &errorCode, QString &token);
    // WS_Logout and WS_UpdateRate.
    static bool parseStatus(const QString &reply, int &errorCode);
    // WS_BoughtAppsCount and WS_SearchAppsCount.
    static bool parseCount(const QString &reply, int &errorCode, int &count);
    static bool parseDownloadLink(const QString &reply, int &errorCode, QString &link);
    // Every app-list method.
    static bool parseAppList(const QString &reply, const QString &baseUrl, int &errorCode,
                             QList<VelGlobalApp *> &apps);
    static bool parseCategories(const QString &reply, const QString &baseUrl, int &errorCode,
                                QList<VelCategory *> &categories);
    static bool parseAppInfor(const QString &reply, const QString &baseUrl, int &errorCode,
                              VelGlobalApp *&app);

    // True when the reply is a well-formed document with a struct on its
    // first-child path.
    static bool isReplyDocument(const QString &reply);
    // The reading of an error_code value: decimal, anything else is 0.
    static int errorCodeValue(const QString &text);
    // RATE: the number plus 0.5, truncated; unreadable text gives 0.
    static int roundedRate(const QString &text);
    // PRICE: the number; unreadable text gives 0.
    static float priceValue(const QString &text);
};
