// Request documents from arbitrary parameter values: every document is well
// formed and carries back the method, the parameter names in order and the
// values, both as composed and as the transport puts it on the wire (Latin-1,
// "?" for what Latin-1 cannot carry).
//
// Input: one selector byte (method and text encoding), then the values
// separated by 0xFF bytes (never part of UTF-8). A value that an integer
// parameter takes is read as a number from its first bytes.
#include "fuzzsupport.h"

#include "ws/wsinteraction.h"
#include "ws/wsrequestbuilder.h"

#include <QDomDocument>
#include <QList>
#include <QStringList>
#include <QXmlStreamReader>

#include <cstring>
#include <functional>

namespace {
using Parameter = wsRequestBuilder::Parameter;
using Parameters = QList<Parameter>;

// Turns the raw fields into parameter values on demand. A field the input does not have reads as
// empty, so short inputs still fill every parameter, with "" or 0.
struct Input
{
    QList<QByteArray> fields;
    // Lets lone surrogates reach the builder, which fromUtf8() cannot deliver because it replaces
    // invalid bytes.
    bool utf16 = false;

    QString text(int i) const
    {
        const QByteArray field = fields.value(i);
        if (!utf16)
            return QString::fromUtf8(field);
        // Takes two bytes per character in the host's byte order. Halving the size drops an odd
        // last byte, so five bytes give two characters.
        return QString(reinterpret_cast<const QChar *>(field.constData()), field.size() / 2);
    }
    // Little-endian bytes; a leading "-" negates (0xFF cannot occur).
    int number(int i) const
    {
        // The bytes 00 01 read as 256, and 2D 05, a "-" followed by 5, as -5.
        QByteArray field = fields.value(i);
        const bool negative = field.startsWith('-');
        if (negative)
            field.remove(0, 1);
        // Starts at zero so that a field shorter than four bytes leaves the high bytes clear;
        // bytes after the fourth are ignored.
        quint32 value = 0;
        std::memcpy(&value, field.constData(), qMin<qsizetype>(field.size(), sizeof value));
        // Negating as unsigned avoids signed overflow: 0x80000000 negates to itself and becomes
        // the smallest int.
        return int(negative ? 0u - value : value);
    }
};

// One request the builder can compose, with what its document must contain. kinds, names and the
// arguments used in compose have to agree in length and order, since all are indexed by parameter
// position.
struct Method
{
    // Compared with the methodName element of the document, so it must match exactly.
    const char *name;
    // 't' text, 'i' integer, per parameter in document order.
    const char *kinds;
    QStringList names;
    // Both lists hold an entry for every parameter, so n[2] is the third parameter read as a
    // number, not the third integer.
    std::function<QString(const QList<QString> &, const QList<int> &)> compose;
};

// The position in this list is what the selector byte picks, so inserting or reordering entries
// changes what saved inputs test.
QList<Method> methods()
{
    using B = wsRequestBuilder;
    using T = const QList<QString> &;
    using I = const QList<int> &;
    return {
        {"WS_Authenticate",
         "tt",
         {"userid", "password"},
         [](T t, I) { return B::WS_Authenticate(t[0], t[1]); }},
        {"WS_Logout", "tt", {"userid", "token"}, [](T t, I) { return B::WS_Logout(t[0], t[1]); }},
        {"WS_BoughtAppsCount",
         "ttt",
         {"userid", "pattern", "token"},
         [](T t, I) { return B::WS_BoughtAppsCount(t[0], t[1], t[2]); }},
        {"WS_BoughtApps",
         "ttiit",
         {"userid", "pattern", "from", "to", "token"},
         [](T t, I n) { return B::WS_BoughtApps(t[0], t[1], n[2], n[3], t[4]); }},
        {"WS_GenDownloadLink",
         "ttttt",
         {"userid", "appid", "token", "os", "bits"},
         [](T t, I) { return B::WS_GenDownloadLink(t[0], t[1], t[2], t[3], t[4]); }},
        {"WS_SearchAppsCount",
         "tttt",
         {"userid", "pattern", "catid", "token"},
         [](T t, I) { return B::WS_SearchAppsCount(t[0], t[1], t[2], t[3]); }},
        {"WS_SearchApps",
         "tttiit",
         {"userid", "pattern", "catid", "from", "to", "token"},
         [](T t, I n) { return B::WS_SearchApps(t[0], t[1], t[2], n[3], n[4], t[5]); }},
        {"WS_Getcategories",
         "tt",
         {"userid", "token"},
         [](T t, I) { return B::WS_Getcategories(t[0], t[1]); }},
        {"WS_GetTopRatedApp",
         "ttiit",
         {"userid", "categoryid", "from", "to", "token"},
         [](T t, I n) { return B::WS_GetTopRatedApp(t[0], t[1], n[2], n[3], t[4]); }},
        {"WS_GetTopDownloadedApp",
         "ttiit",
         {"userid", "categoryid", "from", "to", "token"},
         [](T t, I n) { return B::WS_GetTopDownloadedApp(t[0], t[1], n[2], n[3], t[4]); }},
        {"WS_GetNewestApp",
         "ttiit",
         {"userid", "categoryid", "from", "to", "token"},
         [](T t, I n) { return B::WS_GetNewestApp(t[0], t[1], n[2], n[3], t[4]); }},
        {"WS_GetAppInfor",
         "ttt",
         {"userid", "appid", "token"},
         [](T t, I) { return B::WS_GetAppInfor(t[0], t[1], t[2]); }},
        {"WS_UpdateRate",
         "ttit",
         {"userid", "appid", "rate", "token"},
         [](T t, I n) { return B::WS_UpdateRate(t[0], t[1], n[2], t[3]); }},
    };
}

// A character XML 1.0 admits in a document. Surrogates are judged in pairs.
bool isXmlChar(uint code)
{
    // isXmlText() passes single UTF-16 units, so a lone surrogate falls into the gap between
    // 0xD7FF and 0xE000 and is refused.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

bool isXmlText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A proper pair encodes a character from 0x10000 to 0x10FFFF, all of which XML admits, so
        // both halves are skipped unchecked.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!isXmlChar(c.unicode()))
            return false;
    }
    return true;
}

// What a control character XML cannot carry becomes on its way into the
// document.
QString composed(const QString &value)
{
    // Works on a copy: "a", 0x01, "b" becomes "a?b", while tab, line feed and carriage return
    // stay.
    QString out = value;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            c = QLatin1Char('?');
    }
    return out;
}

// Applies the transport's own conversion and reads the bytes back as Latin-1, which gives the text
// as the receiver would see it.
QString onWire(const QString &text)
{
    return QString::fromLatin1(wsInteraction::toLatin1Body(text));
}

// Reads the next element, which must have the given name, and leaves the reader at its end tag. A
// child element is an error, so a value whose "<" was not escaped cannot pass as text.
bool readText(QXmlStreamReader &xml, const char *element, QString *text)
{
    if (!xml.readNextStartElement() || xml.name() != QLatin1String(element))
        return false;
    *text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    return !xml.hasError();
}

// Leaves the reader inside the element, so the caller has to step out of it again.
bool enter(QXmlStreamReader &xml, const char *element)
{
    return xml.readNextStartElement() && xml.name() == QLatin1String(element);
}

// Reads a document of the one shape the server accepts.
bool readDocument(const QString &document, QString *method, Parameters *parameters)
{
    QXmlStreamReader xml(document);
    if (!enter(xml, "methodCall") || !readText(xml, "methodName", method))
        return false;
    // Each name must be the first child of the one before, so any other nesting ends the read.
    for (const char *element : {"params", "param", "value", "struct"}) {
        if (!enter(xml, element))
            return false;
    }
    // Ends at the closing tag of the struct, where readNextStartElement() returns false.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("item"))
            return false;
        Parameter parameter;
        if (!readText(xml, "name", &parameter.first) || !enter(xml, "value") ||
            !readText(xml, "string", &parameter.second))
            return false;
        // The reader stands at the end of "string" here. Without stepping out of both parents, the
        // loop would stop at the next closing tag and miss the remaining items.
        xml.skipCurrentElement(); // value
        xml.skipCurrentElement(); // item
        parameters->append(parameter);
    }
    // Reads on to the end, so that broken markup after the last item is also reported.
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

// Fails unless two independent parsers accept the document and the stream reader gets back the
// expected method and parameters; form tells in the report which version of the document failed.
void check(const Method &method, const QString &document, const Parameters &expected,
           const char *form)
{
    QString name;
    Parameters read;
    if (!readDocument(document, &name, &read))
        fuzz::fail(form, QStringLiteral("not a well-formed request:\n") + document);
    // The comparison is exact and includes the order. An XML reader turns a raw carriage return
    // into a line feed, so a value holding one matches only if it was written escaped.
    if (name != QLatin1String(method.name) || read != expected)
        fuzz::fail(form, QStringLiteral("values changed:\n") + document);
    QDomDocument dom;
    if (!dom.setContent(document))
        fuzz::fail(form, QStringLiteral("rejected by the DOM:\n") + document);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built on the first input and kept, since the table does not change between inputs.
    static const QList<Method> all = methods();
    if (size < 1)
        return 0;
    const Method &method = all.at(data[0] % all.size());
    Input input;
    // With 13 methods, byte 7 picks WS_Getcategories with UTF-8 text, and byte 20 the same method
    // with UTF-16, as 20 % 13 is 7 and 20 / 13 is 1.
    input.utf16 = (data[0] / all.size()) % 2 == 1;
    // Fields beyond the method's parameter count are never read.
    input.fields = fuzz::bytes(data + 1, size - 1).split('\xff');

    QList<QString> texts;
    QList<int> numbers;
    Parameters expected;
    const int count = int(std::strlen(method.kinds));
    for (int i = 0; i < count; ++i) {
        texts.append(input.text(i));
        // Both readings are stored whatever the kind, which keeps the two lists aligned with the
        // parameter positions.
        numbers.append(input.number(i));
        const bool numeric = method.kinds[i] == 'i';
        expected.append(
            {method.names.at(i), numeric ? QString::number(numbers.last()) : texts.last()});
    }
    const QString document = method.compose(texts, numbers);

    // Stays true only if every value can appear in XML unchanged. One value with U+FFFE or a lone
    // surrogate clears it, and then just the wire form is checked.
    bool carriable = true;
    Parameters wire;
    for (const Parameter &parameter : std::as_const(expected)) {
        carriable = carriable && isXmlText(parameter.second) &&
                    composed(parameter.second) == parameter.second;
        // Control characters are replaced first because Latin-1 can hold them: 0x01 would pass
        // through onWire() unchanged and differ from the document.
        wire.append({parameter.first, onWire(composed(parameter.second))});
    }
    if (carriable)
        check(method, document, expected, "composed document");
    // Checked for every input. The whole document is converted at once, so its markup has to
    // survive the conversion as well as the values.
    check(method, onWire(document), wire, "document on the wire");
    return 0;
}
