#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Composes the request document of every service method. Pure text, no
// state; the operations are static, so a plain member or a temporary serves.
class wsRequestBuilder
{
public:
    using Parameter = QPair<QString, QString>;

    static QString WS_Authenticate(const QString &userid, const QString &password);
    static QString WS_Logout(const QString &userid, const QString &token);
    static QString WS_BoughtAppsCount(const QString &userid, const QString &pattern,
                                      const QString &token);
    static QString WS_BoughtApps(const QString &userid, const QString &pattern, int from, int to,
                                 const QString &token);
    static QString WS_GenDownloadLink(const QString &userid, const QString &appid,
                                      const QString &token, const QString &os, const QString &bits);
    static QString WS_SearchAppsCount(const QString &userid, const QString &pattern,
                                      const QString &catid, const QString &token);
    static QString WS_SearchApps(const QString &userid, const QString &pattern,
                                 const QString &catid, int from, int to, const QString &token);
    static QString WS_Getcategories(const QString &userid, const QString &token);
    static QString WS_GetTopRatedApp(const QString &userid, const QString &categoryid, int from,
                                     int to, const QString &token);
    static QString WS_GetTopDownloadedApp(const QString &userid, const QString &categoryid,
                                          int from, int to, const QString &token);
    static QString WS_GetNewestApp(const QString &userid, const QString &categoryid, int from,
                                   int to, const QString &token);
    static QString WS_GetAppInfor(const QString &userid, const QString &appid,
                                  const QString &token);
    static QString WS_UpdateRate(const QString &userid, const QString &appid, int rate,
                                 const QString &token);

    // The document of one method call with its parameters in order.
    static QString compose(const QString &method, const QList<Parameter> &parameters);
    // Character data: &, < and > as entities, everything else unchanged,
    // except what XML would not hand back as it is: a carriage return (read
    // as a line feed) as a character reference, and the control characters
    // XML cannot carry at all as "?", as the transport does with what
    // Latin-1 cannot carry.
    static QString escapeText(const QString &text);
};
