/*
 * Turns a service method's name and named arguments into the XML text of a request. Each WS_
 * method only lists its parameters in a fixed order and passes them to compose, the three ranked
 * lists by way of the shared helper ranked. compose lays out the nested elements line by line and
 * sends the method name and each parameter name and value through escapeText. Nothing is kept
 * between calls and no argument is checked: empty strings and odd ranges are written out as given.
 */
#include "wsrequestbuilder.h"

#include <QStringList>

namespace {
constexpr int SpacesPerLevel = 4;
constexpr char16_t FirstPrintable = 0x20;

// Controls XML cannot carry at all: all but tab, line feed and carriage return.
bool isUncarriableControl(QChar c)
{
    // True for 0x00 to 0x1F apart from the three exceptions; 0x20 and everything above it, 0x7F
    // included, gives false.
    return c.unicode() < FirstPrintable && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
           c != QLatin1Char('\r');
}

// Leading blanks for a nesting level: level 3 gives 12 spaces, level 0 an empty string.
QString indent(int level)
{
    return QString(level * SpacesPerLevel, QLatin1Char(' '));
}

// Shared by the ranked lists, whose documents differ only in the method name. method must be
// Latin-1 text ending in a null, since it is read through QLatin1String.
QString ranked(const char *method, const QString &userid, const QString &categoryid, int from,
               int to, const QString &token)
{
    return wsRequestBuilder::compose(QLatin1String(method),
                                     {{QStringLiteral("userid"), userid},
                                      {QStringLiteral("categoryid"), categoryid},
                                      {QStringLiteral("from"), QString::number(from)},
                                      {QStringLiteral("to"), QString::number(to)},
                                      {QStringLiteral("token"), token}});
}
} // namespace

// Works in one pass over the input, so the & that opens an inserted entity is not escaped a second
// time. Characters outside the basic plane come through whole, because both halves of a surrogate
// pair are copied unchanged. Quotes are left alone, which is enough for element text but not for
// an attribute value.
QString wsRequestBuilder::escapeText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QLatin1String("&gt;");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("&#13;");
        else if (isUncarriableControl(c))
            escaped += QLatin1Char('?');
        else
            escaped += c;
    }
    return escaped;
}

// Writes 6 opening lines, 6 lines for each parameter and 5 closing ones, so two parameters give 23
// lines. An empty list leaves an empty struct. A name given twice is written twice.
QString wsRequestBuilder::compose(const QString &method, const QList<Parameter> &parameters)
{
    QStringList lines;
    lines << indent(0) + QLatin1String("<methodCall>")
          << indent(1) + QLatin1String("<methodName>") + escapeText(method) +
                 QLatin1String("</methodName>")
          << indent(1) + QLatin1String("<params>") << indent(2) + QLatin1String("<param>")
          << indent(3) + QLatin1String("<value>") << indent(4) + QLatin1String("<struct>");
    for (const Parameter &parameter : parameters) {
        // The string element opens, holds its value and closes without a break: a line feed or
        // indent added inside it would become part of the value.
        lines << indent(5) + QLatin1String("<item>")
              << indent(6) + QLatin1String("<name>") + escapeText(parameter.first) +
                     QLatin1String("</name>")
              << indent(6) + QLatin1String("<value>")
              << indent(7) + QLatin1String("<string>") + escapeText(parameter.second) +
                     QLatin1String("</string>")
              << indent(6) + QLatin1String("</value>") << indent(5) + QLatin1String("</item>");
    }
    lines << indent(4) + QLatin1String("</struct>") << indent(3) + QLatin1String("</value>")
          << indent(2) + QLatin1String("</param>") << indent(1) + QLatin1String("</params>")
          << indent(0) + QLatin1String("</methodCall>");
    // The line feeds stand only between lines, so the document ends without one.
    return lines.join(QLatin1Char('\n'));
}

// The password is in the document as readable character data, so the document must stay out of
// debug output.
QString wsRequestBuilder::WS_Authenticate(const QString &userid, const QString &password)
{
    return compose(QStringLiteral("WS_Authenticate"),
                   {{QStringLiteral("userid"), userid}, {QStringLiteral("password"), password}});
}

QString wsRequestBuilder::WS_Logout(const QString &userid, const QString &token)
{
    return compose(QStringLiteral("WS_Logout"),
                   {{QStringLiteral("userid"), userid}, {QStringLiteral("token"), token}});
}

QString wsRequestBuilder::WS_BoughtAppsCount(const QString &userid, const QString &pattern,
                                             const QString &token)
{
    return compose(QStringLiteral("WS_BoughtAppsCount"), {{QStringLiteral("userid"), userid},
                                                          {QStringLiteral("pattern"), pattern},
                                                          {QStringLiteral("token"), token}});
}

// from and to are written in decimal and unchecked: 0 and 9 become "0" and "9", and a reversed
// pair goes out reversed.
QString wsRequestBuilder::WS_BoughtApps(const QString &userid, const QString &pattern, int from,
                                        int to, const QString &token)
{
    return compose(QStringLiteral("WS_BoughtApps"),
                   {{QStringLiteral("userid"), userid},
                    {QStringLiteral("pattern"), pattern},
                    {QStringLiteral("from"), QString::number(from)},
                    {QStringLiteral("to"), QString::number(to)},
                    {QStringLiteral("token"), token}});
}

// All five arguments are strings, so the compiler cannot catch two that are swapped; note that
// token comes before os and bits.
QString wsRequestBuilder::WS_GenDownloadLink(const QString &userid, const QString &appid,
                                             const QString &token, const QString &os,
                                             const QString &bits)
{
    return compose(QStringLiteral("WS_GenDownloadLink"), {{QStringLiteral("userid"), userid},
                                                          {QStringLiteral("appid"), appid},
                                                          {QStringLiteral("token"), token},
                                                          {QStringLiteral("os"), os},
                                                          {QStringLiteral("bits"), bits}});
}

// The category goes out as "catid" here but as "categoryid" in the ranked lists; keep the two
// apart when copying a call.
QString wsRequestBuilder::WS_SearchAppsCount(const QString &userid, const QString &pattern,
                                             const QString &catid, const QString &token)
{
    return compose(QStringLiteral("WS_SearchAppsCount"), {{QStringLiteral("userid"), userid},
                                                          {QStringLiteral("pattern"), pattern},
                                                          {QStringLiteral("catid"), catid},
                                                          {QStringLiteral("token"), token}});
}

QString wsRequestBuilder::WS_SearchApps(const QString &userid, const QString &pattern,
                                        const QString &catid, int from, int to,
                                        const QString &token)
{
    return compose(QStringLiteral("WS_SearchApps"),
                   {{QStringLiteral("userid"), userid},
                    {QStringLiteral("pattern"), pattern},
                    {QStringLiteral("catid"), catid},
                    {QStringLiteral("from"), QString::number(from)},
                    {QStringLiteral("to"), QString::number(to)},
                    {QStringLiteral("token"), token}});
}

QString wsRequestBuilder::WS_Getcategories(const QString &userid, const QString &token)
{
    return compose(QStringLiteral("WS_Getcategories"),
                   {{QStringLiteral("userid"), userid}, {QStringLiteral("token"), token}});
}

QString wsRequestBuilder::WS_GetTopRatedApp(const QString &userid, const QString &categoryid,
                                            int from, int to, const QString &token)
{
    return ranked("WS_GetTopRatedApp", userid, categoryid, from, to, token);
}

QString wsRequestBuilder::WS_GetTopDownloadedApp(const QString &userid, const QString &categoryid,
                                                 int from, int to, const QString &token)
{
    return ranked("WS_GetTopDownloadedApp", userid, categoryid, from, to, token);
}

QString wsRequestBuilder::WS_GetNewestApp(const QString &userid, const QString &categoryid,
                                          int from, int to, const QString &token)
{
    return ranked("WS_GetNewestApp", userid, categoryid, from, to, token);
}

// The method name is sent exactly as spelled here, so changing the spelling changes the request.
QString wsRequestBuilder::WS_GetAppInfor(const QString &userid, const QString &appid,
                                         const QString &token)
{
    return compose(QStringLiteral("WS_GetAppInfor"), {{QStringLiteral("userid"), userid},
                                                      {QStringLiteral("appid"), appid},
                                                      {QStringLiteral("token"), token}});
}

// rate is written as a whole number in decimal, with no range check.
QString wsRequestBuilder::WS_UpdateRate(const QString &userid, const QString &appid, int rate,
                                        const QString &token)
{
    return compose(QStringLiteral("WS_UpdateRate"),
                   {{QStringLiteral("userid"), userid},
                    {QStringLiteral("appid"), appid},
                    {QStringLiteral("rate"), QString::number(rate)},
                    {QStringLiteral("token"), token}});
}
