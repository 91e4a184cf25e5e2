/*
 * Composes a methodResponse XML document whose one struct holds error_code, error_msg and then the
 * data members in the order given. Flat replies are first turned into plain DataMember values, so
 * both public composers share compose(). Text is filtered by xmlSafe() before the writer escapes
 * it, and toAsciiXml() turns the finished document into ASCII.
 */
#include "replydocument.h"

#include <QXmlStreamWriter>

namespace velserver {

namespace {

constexpr int IndentSpaces = 1;
constexpr char32_t AsciiEnd = 0x80;

// The characters XML 1.0 allows: tab, line feed and carriage return pass, while 0xB, surrogates
// and 0xFFFE do not.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// QXmlStreamWriter writes control characters as they are; keep them out.
QString xmlSafe(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    // Goes by whole code points. The UTF-16 halves of a character beyond 0xFFFF would each fail
    // isXmlChar() and be lost.
    for (const char32_t c : text.toUcs4()) {
        if (isXmlChar(c))
            safe.append(QString::fromUcs4(&c, 1));
    }
    return safe;
}

void writeMember(QXmlStreamWriter &xml, const QString &name, const QString &value)
{
    xml.writeStartElement(QStringLiteral("member"));
    xml.writeTextElement(QStringLiteral("name"), xmlSafe(name));
    xml.writeTextElement(QStringLiteral("value"), xmlSafe(value));
    xml.writeEndElement();
}

void writeStruct(QXmlStreamWriter &xml, const ReplyFields &fields)
{
    xml.writeStartElement(QStringLiteral("struct"));
    for (const auto &[name, value] : fields)
        writeMember(xml, name, value);
    xml.writeEndElement();
}

QByteArray compose(int errorCode, const QString &errorMessage, const QList<DataMember> &members)
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(IndentSpaces);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("methodResponse"));
    xml.writeStartElement(QStringLiteral("params"));
    xml.writeStartElement(QStringLiteral("param"));
    xml.writeStartElement(QStringLiteral("value"));
    xml.writeStartElement(QStringLiteral("struct"));
    writeMember(xml, QStringLiteral("error_code"), QString::number(errorCode));
    writeMember(xml, QStringLiteral("error_msg"), errorMessage);
    for (const DataMember &member : members) {
        // The flag decides, not the contents of nested, so a record without fields still gives an
        // empty struct.
        if (!member.hasNested) {
            writeMember(xml, member.name, member.value);
            continue;
        }
        xml.writeStartElement(QStringLiteral("member"));
        xml.writeTextElement(QStringLiteral("name"), xmlSafe(member.name));
        xml.writeStartElement(QStringLiteral("value"));
        // The struct is written as elements inside the value; writeMember() would escape its tags
        // as text.
        writeStruct(xml, member.nested);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    // Also closes the elements still open, from the struct out to methodResponse.
    xml.writeEndDocument();
    return toAsciiXml(text);
}

} // namespace

DataMember DataMember::plain(const QString &name, const QString &value)
{
    DataMember member;
    member.name = name;
    member.value = value;
    return member;
}

DataMember DataMember::record(const QString &name, const ReplyFields &fields)
{
    DataMember member;
    member.name = name;
    member.nested = fields;
    member.hasNested = true;
    return member;
}

QByteArray composeFlatReply(int errorCode, const QString &errorMessage, const ReplyFields &results)
{
    QList<DataMember> members;
    for (const auto &[name, value] : results)
        members.append(DataMember::plain(name, value));
    return compose(errorCode, errorMessage, members);
}

QByteArray composeDataReply(int errorCode, const QString &errorMessage,
                            const QList<DataMember> &members)
{
    return compose(errorCode, errorMessage, members);
}

QByteArray toAsciiXml(const QString &xml)
{
    QByteArray ascii;
    ascii.reserve(xml.size());
    for (const char32_t c : xml.toUcs4()) {
        if (!isXmlChar(c))
            continue;
        // The markup is ASCII already and passes unchanged, while "é" (0xE9) becomes "&#233;".
        // This has to follow the writer, which would escape the "&" of a reference made earlier.
        if (c < AsciiEnd)
            ascii.append(char(c));
        else
            ascii.append("&#" + QByteArray::number(uint(c)) + ';');
    }
    return ascii;
}

} // namespace velserver
