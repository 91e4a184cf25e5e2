/*
 * Builds complete UTF-8 HTML documents from string templates. The public functions compose a body
 * and pass it with a title to page(), which adds the frame. page() escapes the title but inserts
 * the body as markup, so a caller has to escape the values it puts into a body.
 */
#include "webpages.h"

namespace velserver {

namespace WebPages {

namespace {

QByteArray page(const QString &title, const QString &body)
{
    // Both arguments go into one arg() call, which substitutes in a single pass: a "%2" inside the
    // title stays as text instead of taking the body.
    return (QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                           "<title>%1</title>\n</head>\n<body>\n<h1>%1</h1>\n%2</body>\n</html>\n")
                .arg(title.toHtmlEscaped(), body))
        .toUtf8();
}

} // namespace

QByteArray downloadPage(const QString &appName, const QString &fileAddress)
{
    const QString address = fileAddress.toHtmlEscaped();
    // The name goes in unescaped because page() escapes titles; doing it twice would show "&amp;"
    // for "&".
    return page(QStringLiteral("Download %1").arg(appName),
                QStringLiteral("<p>Your download starts in a moment.</p>\n"
                               "<script>window.location.href = '%1';</script>\n"
                               "<p>If it does not, <a href='%1'>download the file</a>.</p>\n")
                    .arg(address));
}

QByteArray buyPage(const QString &appName, const QString &categoryName, const QString &price,
                   bool free, const QString &message)
{
    QString body = QStringLiteral("<p>Category: %1</p>\n<p>Price: $ %2</p>\n")
                       .arg(categoryName.toHtmlEscaped(), price.toHtmlEscaped());
    if (!message.isEmpty())
        body += QStringLiteral("<p><b>%1</b></p>\n").arg(message.toHtmlEscaped());
    if (free) {
        body += QStringLiteral("<p>This app is free: download it from VelStore.</p>\n");
    } else {
        // Without an action attribute the form posts back to the address the page came from.
        body += QStringLiteral(
            "<p>This demo store takes no payment: sign in to add the app to your purchases.</p>\n"
            "<form method=\"post\">\n"
            "<p>User ID <input name=\"userid\"></p>\n"
            "<p>Password <input name=\"password\" type=\"password\"></p>\n"
            "<p><input type=\"submit\" value=\"Buy\"></p>\n</form>\n");
    }
    return page(QStringLiteral("Buy %1").arg(appName), body);
}

QByteArray messagePage(const QString &title, const QString &text)
{
    return page(title, QStringLiteral("<p>%1</p>\n").arg(text.toHtmlEscaped()));
}

} // namespace WebPages

} // namespace velserver
