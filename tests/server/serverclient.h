/*
 * Builds method-call documents, posts them to a store and turns the answers into records that
 * tests can query. HttpClient::call runs the whole path: requestDocument writes the text, post
 * sends it, and parseReply reads the body into a ServiceReply. HTTP requests block through wait(),
 * which runs the event loop until the reply is finished or the time is up. Failures do not throw:
 * a broken document leaves hasStruct false, and a timeout leaves finished false.
 */
#pragma once

// Talks to the demo store the way the client does: request documents in the
// client's exact layout, posted as Latin-1 text/xml over a real socket, and
// replies read by descending first children to the struct.

#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <memory>

namespace servertest {

using Params = QList<QPair<QString, QString>>;

// The ampersand must be replaced first. Done last, it would turn the "&lt;" made from "<" into
// "&amp;lt;".
inline QString xmlText(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

// The client's request document: LF-joined lines, four spaces per level, no
// declaration, no final line feed.
inline QString requestDocument(const QString &method, const Params &params)
{
    auto indent = [](int level) { return QString(level * 4, QLatin1Char(' ')); };
    QStringList lines{QStringLiteral("<methodCall>"),
                      indent(1) + QStringLiteral("<methodName>") + method +
                          QStringLiteral("</methodName>"),
                      indent(1) + QStringLiteral("<params>"),
                      indent(2) + QStringLiteral("<param>"),
                      indent(3) + QStringLiteral("<value>"),
                      indent(4) + QStringLiteral("<struct>")};
    // Only the value is escaped. The method and the parameter names go in as given, so they must
    // not contain markup characters.
    for (const auto &[name, value] : params) {
        lines << indent(5) + QStringLiteral("<item>")
              << indent(6) + QStringLiteral("<name>") + name + QStringLiteral("</name>")
              << indent(6) + QStringLiteral("<value>")
              << indent(7) + QStringLiteral("<string>") + xmlText(value) +
                     QStringLiteral("</string>")
              << indent(6) + QStringLiteral("</value>") << indent(5) + QStringLiteral("</item>");
    }
    lines << indent(4) + QStringLiteral("</struct>") << indent(3) + QStringLiteral("</value>")
          << indent(2) + QStringLiteral("</param>") << indent(1) + QStringLiteral("</params>")
          << QStringLiteral("</methodCall>");
    return lines.join(QLatin1Char('\n'));
}

// One member of a reply. A plain member fills text; a nested struct fills fields instead and
// leaves text empty. When a field name repeats, the last value stays in the hash.
struct ReplyRecord
{
    QString name;
    QString text;
    QHash<QString, QString> fields;
    bool nested = false;
};

// A reply as the client reads it: the members of the first struct found by
// following first children.
struct ServiceReply
{
    // Tells an empty struct from a reply that could not be parsed or had no struct, as both leave
    // members empty.
    bool hasStruct = false;
    QList<ReplyRecord> members;

    // The first member of that name wins. An absent member and a nested one both give an empty
    // string; has() tells them apart.
    QString value(const QString &name) const
    {
        for (const ReplyRecord &member : members) {
            if (member.name == name)
                return member.text;
        }
        return {};
    }
    bool has(const QString &name) const
    {
        for (const ReplyRecord &member : members) {
            if (member.name == name)
                return true;
        }
        return false;
    }
    // A missing or non-numeric code also becomes 0, so 0 by itself does not prove that a reply
    // arrived.
    int errorCode() const { return value(QStringLiteral("error_code")).toInt(); }
    QString errorMessage() const { return value(QStringLiteral("error_msg")); }

    // Members after the leading status members.
    QList<ReplyRecord> data() const
    {
        static const QStringList status{QStringLiteral("error_code"), QStringLiteral("error_msg"),
                                        QStringLiteral("token")};
        // Stops at the first other name, so a status name further back counts as data. For
        // error_code, error_msg, token, count, first ends at 3 and only count is returned.
        int first = 0;
        while (first < members.size() && status.contains(members.at(first).name))
            ++first;
        return members.mid(first);
    }
    QStringList dataNames() const
    {
        QStringList names;
        for (const ReplyRecord &member : data())
            names << member.name;
        return names;
    }
    // Status members come first in every reply.
    bool statusFirst() const
    {
        return members.size() >= 2 && members.at(0).name == QLatin1String("error_code") &&
               members.at(1).name == QLatin1String("error_msg");
    }
};

inline QDomElement firstChildElement(const QDomNode &node)
{
    return node.firstChildElement();
}

inline ServiceReply parseReply(const QByteArray &body)
{
    ServiceReply reply;
    QDomDocument document;
    // Decoding before parsing maps each byte to one Latin-1 character, whatever encoding the
    // document declares.
    if (!document.setContent(QString::fromLatin1(body)))
        return reply;
    // Goes down one level at a time and never looks at siblings, so a struct behind another
    // element on its level is not found.
    QDomElement node = document.documentElement().firstChildElement();
    while (!node.isNull() && node.tagName() != QLatin1String("struct"))
        node = node.firstChildElement();
    if (node.isNull())
        return reply;
    reply.hasStruct = true;
    for (QDomElement member = node.firstChildElement(); !member.isNull();
         member = member.nextSiblingElement()) {
        ReplyRecord record;
        record.name = member.firstChildElement(QStringLiteral("name")).text();
        const QDomElement value = member.firstChildElement(QStringLiteral("value"));
        // A struct as the first child makes the member nested. Otherwise text() gathers the text
        // below value, whatever type element wraps it.
        const QDomElement nested = value.firstChildElement();
        if (!nested.isNull() && nested.tagName() == QLatin1String("struct")) {
            record.nested = true;
            for (QDomElement field = nested.firstChildElement(); !field.isNull();
                 field = field.nextSiblingElement())
                record.fields.insert(field.firstChildElement(QStringLiteral("name")).text(),
                                     field.firstChildElement(QStringLiteral("value")).text());
        } else {
            record.text = value.text();
        }
        reply.members.append(record);
    }
    return reply;
}

// Copies of what the tests need from a network reply, so the result stays usable after the reply
// is deleted.
struct HttpResult
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    // False when the wait ran out. Check it beside error, which may still be NoError for an
    // unfinished reply.
    bool finished = false;

    // HTTP header names ignore case, so "etag" finds "ETag". The first match is returned, or an
    // empty array.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

class HttpClient
{
public:
    static constexpr int TimeoutMs = 20000;

    explicit HttpClient(const QString &baseUrl) : m_baseUrl(baseUrl) {}

    QString baseUrl() const { return m_baseUrl; }

    HttpResult get(const QString &address)
    {
        return wait(m_network.get(QNetworkRequest(QUrl(absolute(address)))));
    }

    HttpResult post(const QString &address, const QByteArray &body, const QByteArray &type)
    {
        QNetworkRequest request{QUrl(absolute(address))};
        request.setHeader(QNetworkRequest::ContentTypeHeader, type);
        return wait(m_network.post(request, body));
    }

    // Keeps only the parsed body; use post() where the HTTP status or the headers matter.
    ServiceReply callRaw(const QByteArray &body, const QByteArray &type = "text/xml")
    {
        return parseReply(post(QStringLiteral("/ws/server.php"), body, type).body);
    }

    ServiceReply call(const QString &method, const Params &params)
    {
        // Characters outside Latin-1 do not survive this conversion.
        return callRaw(requestDocument(method, params).toLatin1());
    }

private:
    QString absolute(const QString &address) const
    {
        // Links returned by the store are already absolute and pass unchanged; a path such as
        // "/ws/server.php" is put after the base address.
        return address.startsWith(QLatin1String("http")) ? address : m_baseUrl + address;
    }

    HttpResult wait(QNetworkReply *reply)
    {
        // Takes ownership, so the reply is deleted on return and everything must be copied out
        // before that.
        std::unique_ptr<QNetworkReply> owned(reply);
        HttpResult result;
        // A spy made after the signal has fired would wait the full time for nothing, hence the
        // check first.
        if (!reply->isFinished()) {
            QSignalSpy finished(reply, &QNetworkReply::finished);
            finished.wait(TimeoutMs);
        }
        result.finished = reply->isFinished();
        result.error = reply->error();
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        result.headers = reply->rawHeaderPairs();
        return result;
    }

    QString m_baseUrl;
    QNetworkAccessManager m_network;
};

} // namespace servertest
