/*
 * Pulls tokens from one QXmlStreamReader in a single forward pass and accepts exactly one element
 * sequence, turning it into a method name and a list of name/value pairs. parseRequestDocument
 * runs a StrictReader once, and readDocument calls the expect and read helpers in document order,
 * each starting where the one before left the shared reader. The first mismatch records a message
 * through fail, and its false result is passed straight up. The caller then gets that message and
 * an empty document.
 */
#include "requestdocument.h"

#include <QXmlStreamReader>

namespace velserver {

namespace {

class StrictReader
{
public:
    explicit StrictReader(const QString &text) : m_xml(text) {}

    QString error() const { return m_error; }

    // Fills the document as it reads, so after a false result it may hold a method and some items;
    // parseRequestDocument discards them.
    bool readDocument(RequestDocument *document)
    {
        if (!expectStart(u"methodCall") || !readTextElement(u"methodName", &document->method))
            return false;
        if (!expectStart(u"params") || !expectStart(u"param") || !expectStart(u"value") ||
            !expectStart(u"struct"))
            return false;
        if (!readItems(&document->params))
            return false;
        // The list starts at value because readItems has already consumed the closing struct tag.
        for (const char16_t *name : {u"value", u"param", u"params", u"methodCall"}) {
            if (!expectEnd(name))
                return false;
        }
        return expectEndOfDocument();
    }

private:
    // Moves to the next start or end element, skipping white space and
    // comments; false (with a message) on anything else.
    bool nextTag()
    {
        // Returning true leaves the reader standing on the tag, so callers can look at its kind
        // and name.
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::Comment:
                continue;
            case QXmlStreamReader::Characters:
                if (m_xml.isWhitespace())
                    continue;
                return fail(
                    QStringLiteral("Unexpected text \"%1\"").arg(m_xml.text().trimmed().left(40)));
            case QXmlStreamReader::StartElement:
                if (!m_xml.attributes().isEmpty())
                    return fail(QStringLiteral("Element <%1> must have no attributes")
                                    .arg(m_xml.qualifiedName()));
                return true;
            case QXmlStreamReader::EndElement:
                return true;
            case QXmlStreamReader::DTD:
                return fail(QStringLiteral("A document type declaration is not accepted"));
            case QXmlStreamReader::Invalid:
                return fail(QStringLiteral("Malformed XML: %1").arg(m_xml.errorString()));
            default:
                return fail(QStringLiteral("Unexpected XML content"));
            }
        }
        return fail(QStringLiteral("Malformed XML: %1")
                        .arg(m_xml.hasError() ? m_xml.errorString()
                                              : QStringLiteral("unexpected end of document")));
    }

    // Consumes one tag whether or not it fits, so a failed call cannot be followed by a try for
    // another name. The qualified name is compared, so a prefixed tag such as x:item does not pass
    // as item.
    bool expectStart(QStringView name)
    {
        if (!nextTag())
            return false;
        if (m_xml.isStartElement() && m_xml.qualifiedName() == name)
            return true;
        return fail(QStringLiteral("Expected <%1>, found %2").arg(name, describeTag()));
    }

    bool expectEnd(QStringView name)
    {
        if (!nextTag())
            return false;
        if (m_xml.isEndElement() && m_xml.qualifiedName() == name)
            return true;
        return fail(QStringLiteral("Expected </%1>, found %2").arg(name, describeTag()));
    }

    // Reads from the opening tag through the closing one and keeps white space as it is. The text
    // can come in several pieces, so they are appended: "ab", a comment and "cd" give "abcd". An
    // empty element gives an empty string.
    bool readTextElement(QStringView name, QString *text)
    {
        if (!expectStart(name))
            return false;
        text->clear();
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::Characters:
                text->append(m_xml.text());
                continue;
            case QXmlStreamReader::Comment:
                continue;
            // No name check is needed: child elements are refused, so the first end tag is this
            // element's own.
            case QXmlStreamReader::EndElement:
                return true;
            case QXmlStreamReader::StartElement:
                return fail(QStringLiteral("Element <%1> must hold text only").arg(name));
            case QXmlStreamReader::Invalid:
                return fail(QStringLiteral("Malformed XML: %1").arg(m_xml.errorString()));
            default:
                return fail(QStringLiteral("Unexpected XML content in <%1>").arg(name));
            }
        }
        return fail(QStringLiteral("Malformed XML: unexpected end of document"));
    }

    // Consumes everything up to and including the closing struct tag. A struct without items is
    // accepted, and repeated names are kept as separate entries in document order.
    bool readItems(QList<QPair<QString, QString>> *params)
    {
        for (;;) {
            if (!nextTag())
                return false;
            if (m_xml.isEndElement() && m_xml.qualifiedName() == u"struct")
                return true;
            if (!m_xml.isStartElement() || m_xml.qualifiedName() != u"item")
                return fail(QStringLiteral("Expected <item>, found %1").arg(describeTag()));
            QString name;
            QString value;
            if (!readTextElement(u"name", &name) || !expectStart(u"value") ||
                !readTextElement(u"string", &value) || !expectEnd(u"value") || !expectEnd(u"item"))
                return false;
            // Reached only after the closing item tag, so a half-read item never enters the list.
            params->append({name, value});
        }
    }

    // Reads on after the root element until the reader is at its end; otherwise a malformed or
    // unexpected tail would go unnoticed.
    bool expectEndOfDocument()
    {
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::EndDocument || token == QXmlStreamReader::Comment)
                continue;
            if (token == QXmlStreamReader::Characters && m_xml.isWhitespace())
                continue;
            if (token == QXmlStreamReader::Invalid)
                return fail(QStringLiteral("Malformed XML: %1").arg(m_xml.errorString()));
            return fail(QStringLiteral("Unexpected content after </methodCall>"));
        }
        return true;
    }

    // Fits only while the reader stands on a start or end tag, which is what a true result of
    // nextTag ensures.
    QString describeTag() const
    {
        return m_xml.isStartElement() ? QStringLiteral("<%1>").arg(m_xml.qualifiedName())
                                      : QStringLiteral("</%1>").arg(m_xml.qualifiedName());
    }

    // Returns false so that callers can report and leave in one statement. The first message is
    // kept, as it names the original cause.
    bool fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }

    QXmlStreamReader m_xml;
    QString m_error;
};

} // namespace

RequestParse parseRequestDocument(const QString &text)
{
    RequestParse parse;
    StrictReader reader(text);
    parse.ok = reader.readDocument(&parse.document);
    if (!parse.ok) {
        parse.error = reader.error();
        parse.document = {};
    }
    return parse;
}

} // namespace velserver
