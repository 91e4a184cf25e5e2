/*
 * Turns the list of installed apps into the bytes of the registry file and back. Saving runs from
 * VelLocalApp to Record to XML lines to doubly Base64-coded lines. Loading undoes the coding,
 * repairs each line so that it parses, reads it as one XML stream into Records and builds apps
 * from those the home screen has room for. What a load learned about its file sits in a static
 * table keyed by path, which fileFor consults before any save, so saving a path after loading it
 * depends on that load, even through another StoreXml object.
 */
#include "model/storexml.h"

#include "install/replacingfile.h"
#include "model/latin1text.h"
#include "model/pixmapready.h"
#include "model/storexmlpreload.h"
#include "model/storexmlwriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>

namespace {

const QLatin1String LineBreakTag("<br />");
const QLatin1String TrueText("true");
const QLatin1String FalseText("false");
// Enough numbered copies for any real history of broken files.
constexpr int MaxBadCopies = 100;

// Ties an element to the attribute that holds its value. The writer and applyElement both take
// their names from these constants, so the two directions cannot drift apart.
struct ValueLine
{
    const char *element;
    const char *attribute;
};

// The eight value lines in file order.
constexpr ValueLine IdLine{"ID", "value"};
// The spelling "Tittle" is part of the file format. With another name here, the titles in files
// already written would no longer be found.
constexpr ValueLine TitleLine{"Tittle", "textTitle"};
constexpr ValueLine VersionLine{"Version", "textVersion"};
constexpr ValueLine DirLine{"dirPath", "pathDir"};
constexpr ValueLine FileLine{"fileName", "fileName"};
constexpr ValueLine IconLine{"IconName", "pathIcon"};
constexpr ValueLine DescriptionLine{"description", "value"};
constexpr ValueLine PanelLine{"Panel", "index"};
constexpr const char *SpecialAttribute = "isSpecial";

// Gives the start of a line up to the equals sign, such as <Panel index= for PanelLine. valueLine
// adds the quotes, the value and the end.
QString openingOf(const ValueLine &line)
{
    return QLatin1Char('<') + QLatin1String(line.element) + QLatin1Char(' ') +
           QLatin1String(line.attribute) + QLatin1Char('=');
}

bool startsLineBreakTag(const QString &text, qsizetype pos)
{
    return QStringView(text).mid(pos).startsWith(LineBreakTag);
}

// Characters XML 1.0 does not allow in a document at all.
bool isForbiddenControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r';
}

// Reads an attribute; a present but empty attribute stays a non-null text.
QString attributeText(const QXmlStreamAttributes &attributes, const char *name, bool unescape)
{
    // A missing attribute gives a null text and an empty one a non-null text. Record::operator==
    // tells the two apart for iconPath.
    const QLatin1String key(name);
    if (!attributes.hasAttribute(key))
        return QString();
    QString v = attributes.value(key).toString();
    if (v.isNull())
        v = QLatin1String("");
    return unescape ? StoreXml::unescapeValue(v) : v;
}

// Copies one value element into the record. An element with an unknown name changes nothing, and
// one absent from the file leaves the Record default, so an App without a Panel element keeps
// panelIndex -1 and has no page.
void applyElement(QStringView tag, const QXmlStreamAttributes &attributes, StoreXml::Record &rec)
{
    // The marker counts for its own element alone. Without it, a text such as &#34; in a value is
    // kept as those five characters.
    const bool unescape = attributes.value(QLatin1String(StoreXml::EscapedAttribute)) == TrueText;
    auto attr = [&](const char *name) { return attributeText(attributes, name, unescape); };
    if (tag == QLatin1String(IdLine.element)) {
        rec.id = attr(IdLine.attribute);
        rec.special = attr(SpecialAttribute) == TrueText;
    } else if (tag == QLatin1String(TitleLine.element)) {
        rec.name = attr(TitleLine.attribute);
    } else if (tag == QLatin1String(VersionLine.element)) {
        rec.version = attr(VersionLine.attribute);
    } else if (tag == QLatin1String(DirLine.element)) {
        rec.dirPath = attr(DirLine.attribute);
    } else if (tag == QLatin1String(FileLine.element)) {
        rec.exeName = attr(FileLine.attribute);
    } else if (tag == QLatin1String(IconLine.element)) {
        rec.iconPath = attr(IconLine.attribute);
    } else if (tag == QLatin1String(DescriptionLine.element)) {
        rec.description = attr(DescriptionLine.attribute);
    } else if (tag == QLatin1String(PanelLine.element)) {
        rec.panelIndex = attr(PanelLine.attribute).toInt(); // not a number gives 0
    }
}

} // namespace

// QString compares a null and an empty text as equal, hence the separate isNull test for iconPath.
// A field added to Record has to be added here too.
bool StoreXml::Record::operator==(const Record &o) const
{
    return id == o.id && special == o.special && name == o.name && version == o.version &&
           dirPath == o.dirPath && exeName == o.exeName && iconPath == o.iconPath &&
           iconPath.isNull() == o.iconPath.isNull() && description == o.description &&
           panelIndex == o.panelIndex;
}

// One table for the whole process, shared by all StoreXml objects and used without a lock.
QHash<QString, StoreXml::FileState> &StoreXml::fileStates()
{
    static QHash<QString, FileState> states;
    return states;
}

// A relative path is resolved against the current directory, so load and save find the same entry
// only while that directory stays the same.
QString StoreXml::stateKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// ---- line codec ----------------------------------------------------------

QByteArray StoreXml::toLatin1Lossy(const QString &text)
{
    return Latin1Text::lossy(text);
}

// Codes one line in two rounds: <App> is 5 bytes, becomes PEFwcD4= (8) and then UEVGd2NEND0= (12).
// The result has no line break, so even a value containing one stays on a single line of the file.
QByteArray StoreXml::encodeLine(const QString &line)
{
    return toLatin1Lossy(line).toBase64().toBase64();
}

QString StoreXml::decodeLine(const QByteArray &encoded)
{
    QByteArray bytes = QByteArray::fromBase64(QByteArray::fromBase64(encoded));
    // The text ends at the first zero byte; anything decoded after it is dropped.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(bytes);
}

// ---- value escaping ------------------------------------------------------

bool StoreXml::needsEscape(const QString &value)
{
    // A lone "&" does not call for escaping, because prepareLine turns it into "&amp;" and the
    // parser gives it back unchanged.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('"') || isForbiddenControl(c))
            return true;
        if (c == QLatin1Char('<') && !startsLineBreakTag(value, i))
            return true;
    }
    return false;
}

// Writes a"b & c as a&#34;b &#38; c. Here "&" must be coded as well: the marked element has all
// its references decoded, and a value that already held the text &#34; would otherwise come back
// as a quote.
QString StoreXml::escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size() + 16);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // "<br />" stays raw: the reader turns it into "&lt;br /&gt;" as it
        // does in every other value.
        const bool escape = c == QLatin1Char('&') || c == QLatin1Char('"') ||
                            isForbiddenControl(c) ||
                            (c == QLatin1Char('<') && !startsLineBreakTag(value, i));
        if (escape)
            out += QLatin1String("&#") + QString::number(c.unicode()) + QLatin1Char(';');
        else
            out += c;
    }
    return out;
}

// Reverses escapeValue. For &#34; at position 0, j stops on the semicolon at 4 with code 34, one
// quote is added and reading goes on at 5. Text that does not form a complete reference is copied
// as it stands.
QString StoreXml::unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    qsizetype i = 0;
    while (i < value.size()) {
        if (value.at(i) == QLatin1Char('&') && i + 1 < value.size() &&
            value.at(i + 1) == QLatin1Char('#')) {
            qsizetype j = i + 2;
            uint code = 0;
            // j starts at i + 2, so the limit allows six digits. The largest code is then 999999,
            // which cannot overflow a uint.
            while (j < value.size() && j - i < 8 && value.at(j).isDigit()) {
                code = code * 10 + uint(value.at(j).digitValue());
                ++j;
            }
            // Needs at least one digit, the semicolon and a code that fits one UTF-16 unit. So &#;
            // and &#70000; remain plain text.
            if (j > i + 2 && j < value.size() && value.at(j) == QLatin1Char(';') &&
                code <= 0xFFFF) {
                out += QChar(char16_t(code));
                i = j + 1;
                continue;
            }
        }
        out += value.at(i);
        ++i;
    }
    return out;
}

// ---- composition ---------------------------------------------------------

QString StoreXml::valueLine(const QString &opening, const QString &value, const QString &extra)
{
    const QLatin1Char quote('"');
    // The common case carries no marker. The value goes between the quotes untouched, which is why
    // needsEscape must catch every character that would end the attribute or break the parse.
    if (!needsEscape(value))
        return opening + quote + value + quote + extra + QLatin1String("/>");
    return opening + quote + escapeValue(value) + quote + extra + QLatin1Char(' ') +
           QLatin1String(EscapedAttribute) + QLatin1String("=\"true\"/>");
}

QStringList StoreXml::xmlLines(const QList<Record> &records)
{
    QStringList lines;
    // Ten lines a record (the App pair and eight values) and two for the store element.
    lines.reserve(records.size() * 10 + 2);
    lines << QStringLiteral("<store>");
    for (const Record &r : records) {
        // Goes behind the ID value, giving for example <ID value="x" isSpecial= "true"/>. XML
        // allows the space after the equals sign.
        const QString special = QLatin1String(" ") + QLatin1String(SpecialAttribute) +
                                QLatin1String("= \"") + (r.special ? TrueText : FalseText) +
                                QLatin1Char('"');
        lines << QStringLiteral("<App>");
        lines << valueLine(openingOf(IdLine), r.id, special);
        lines << valueLine(openingOf(TitleLine), r.name);
        lines << valueLine(openingOf(VersionLine), r.version);
        lines << valueLine(openingOf(DirLine), r.dirPath);
        lines << valueLine(openingOf(FileLine), r.exeName);
        lines << valueLine(openingOf(IconLine), r.iconPath);
        lines << valueLine(openingOf(DescriptionLine), r.description);
        lines << valueLine(openingOf(PanelLine), QString::number(r.panelIndex));
        lines << QStringLiteral("</App>");
    }
    lines << QStringLiteral("</store>");
    return lines;
}

QByteArray StoreXml::composeFile(const QStringList &xmlLines)
{
    QList<QByteArray> encoded;
    encoded.reserve(xmlLines.size());
    qsizetype total = 0;
    for (const QString &line : xmlLines) {
        encoded.append(encodeLine(line));
        // Two bytes for each line break. There is none after the last line, so the total is a
        // slight overestimate.
        total += encoded.constLast().size() + 2;
    }
    QByteArray out;
    out.reserve(total);
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += encoded.at(i);
    }
    return out;
}

QByteArray StoreXml::composeFile(const QList<Record> &records)
{
    return composeFile(xmlLines(records));
}

// ---- reading -------------------------------------------------------------

QString StoreXml::prepareLine(QString decodedLine)
{
    // A secure address keeps its "//", so that an icon still on its way
    // when the registry was saved is fetched again at the next start.
    const QLatin1String secure("https://");
    if (decodedLine.contains(secure)) {
        QStringList parts = decodedLine.split(secure);
        for (QString &part : parts)
            part.replace(QLatin1String("//"), QLatin1String("\\\\"));
        decodedLine = parts.join(secure);
    } else {
        decodedLine.replace(QLatin1String("//"), QLatin1String("\\\\"));
    }
    // This must come before the "&" step. The tag becomes &lt;br /&gt; and then &amp;lt;br
    // /&amp;gt;, so the parsed value holds the text &lt;br /&gt;. In the other order the parser
    // would deliver a real "<br />".
    decodedLine.replace(LineBreakTag, QLatin1String("&lt;br /&gt;"));
    decodedLine.replace(QLatin1String("&"), QLatin1String("&amp;"));
    return decodedLine;
}

QString StoreXml::documentText(const QByteArray &fileBytes)
{
    QString text;
    // Each Base64 round shrinks the bytes to three quarters, two rounds to 9/16. The rest is room
    // for what prepareLine adds.
    text.reserve(fileBytes.size() * 9 / 16 + 16);
    qsizetype start = 0;
    while (start < fileBytes.size()) {
        qsizetype end = fileBytes.indexOf('\n', start);
        if (end < 0)
            end = fileBytes.size();
        qsizetype lineEnd = end;
        // Accepts lines ending in a bare line feed as well as the CR LF that composeFile writes.
        if (lineEnd > start && fileBytes.at(lineEnd - 1) == '\r')
            --lineEnd;
        // The lines are joined without a separator, so the line and column in a parse error refer
        // to this text and not to lines of the file.
        text += prepareLine(decodeLine(fileBytes.mid(start, lineEnd - start)));
        start = end + 1;
    }
    return text;
}

bool StoreXml::Record::hasPlace() const
{
    // A special record has a place whatever its index. Others need 0, 1 or 2; the default of -1
    // gives none.
    return special || (panelIndex >= 0 && panelIndex < HomePageCount);
}

// Read as a stream: a large or hostile file must not become a tree of
// millions of nodes. A registry is three levels deep; a damaged file nested
// far deeper is refused like any other unreadable file.
bool StoreXml::parseDocument(const QString &text, QList<Record> *records, QString *error, Keep keep)
{
    // The store element is at depth 1, App at 2 and the value elements at 3. Deeper elements
    // within the limit are passed over.
    constexpr int MaxRegistryDepth = 16;
    constexpr int ChildDepth = 2;
    constexpr int ValueDepth = 3;
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    QString message;
    int depth = 0;
    bool inApp = false;
    Record current;
    // Records are gathered here and handed over at the end, so a document that breaks off halfway
    // leaves the caller's list as it was.
    QList<Record> read;
    while (!reader.atEnd() && message.isEmpty()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > MaxRegistryDepth) {
                message = QStringLiteral("elements nested too deeply");
            } else if (depth == ChildDepth) {
                // Starts each child from the defaults, so that an App lacking an element does not
                // inherit the value of the one before it.
                current = Record();
                inApp = reader.qualifiedName() == QLatin1String("App");
            } else if (depth == ValueDepth && inApp) {
                applyElement(reader.qualifiedName(), reader.attributes(), current);
            }
        } else if (token == QXmlStreamReader::DTD && depth > 0) {
            message = QStringLiteral("Unexpected token"); // as the DOM parser has it
        } else if (token == QXmlStreamReader::EndElement) {
            // The comparison uses the depth before the decrement: the end of an App sees 2 and
            // leaves 1. As the first operand it runs for every end element, which keeps the count
            // right.
            if (depth-- == ChildDepth &&
                (keep == Keep::EveryChild || (inApp && current.hasPlace())))
                read.append(std::move(current));
        }
    }
    // Covers errors the reader found itself, including text that ends before the document element
    // is closed.
    if (message.isEmpty() && reader.hasError())
        message = reader.errorString();
    if (message.isEmpty()) {
        records->append(std::move(read));
        return true;
    }
    if (error)
        *error = QStringLiteral("Error analysing text : %1, at line %2 column %3")
                     .arg(message)
                     .arg(reader.lineNumber())
                     .arg(reader.columnNumber());
    return false;
}

// The counterpart of newApp. A field missing in either one is lost on the way from file to app to
// file.
StoreXml::Record StoreXml::recordOf(const VelLocalApp &app)
{
    Record r;
    r.id = app.id();
    r.special = app.isSpecial();
    r.name = app.name();
    r.version = app.version();
    r.dirPath = app.dirPath();
    r.exeName = app.exeName();
    r.iconPath = app.iconPath();
    r.description = app.description();
    r.panelIndex = app.panelIndex();
    return r;
}

VelLocalApp *StoreXml::newApp(const Record &r)
{
    auto *app = new VelLocalApp(r.id, r.name, r.iconPath, r.dirPath, r.exeName, r.description,
                                r.version, r.panelIndex, false);
    app->setSpecial(r.special);
    return app;
}

// ---- file operations -----------------------------------------------------

QString StoreXml::keepAside(const QString &path, const QByteArray &bytes)
{
    // Tries path.bad, then path.bad1 up to path.bad99. When all are taken by other contents, the
    // result is an empty path.
    for (int n = 0; n < MaxBadCopies; ++n) {
        const QString target =
            path + QLatin1String(BadCopySuffix) + (n == 0 ? QString() : QString::number(n));
        QFile existing(target);
        if (existing.exists()) {
            // The same broken file seen again needs no second copy.
            if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
                return target;
            continue;
        }
        QSaveFile copy(target);
        if (copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size() && copy.commit())
            return target;
        qDebug("Could not keep the unreadable registry as %s", qPrintable(target));
        return QString();
    }
    return QString();
}

StoreXml::Parse StoreXml::parse(const QByteArray &fileBytes)
{
    // Touches no object and no file state; it works from the bytes alone.
    Parse result;
    result.ok =
        parseDocument(documentText(fileBytes), &result.records, &result.error, Keep::Placed);
    return result;
}

bool StoreXml::load(const QString &path)
{
    // Clears the outcome of the previous load first, so the accessors describe this one even when
    // it returns early. m_apps is not cleared: a second load adds to it.
    m_loadFailed = false;
    m_badCopyPath.clear();
    m_unreadableMessage.clear();
    // This process's own saves still on their way to the file come first.
    StoreXmlWriter::waitForWritesTo(path);
    // Forgets what an earlier load found. A file that has become readable can be saved again, and
    // records held back before are not written a second time.
    const QString key = stateKey(path);
    fileStates().remove(key);
    QByteArray bytes;
    QString cause;
    const Reading reading = readExisting(path, &bytes, &cause);
    if (reading == Reading::Missing)
        return false;
    // From here fileFor refuses this path until another load of it gets past this point.
    if (reading == Reading::Failed) {
        // Whatever is in there, a save would put an empty list in its place.
        fileStates()[key].unreadable = true;
        m_unreadableMessage =
            QLatin1String(UnreadableText)
                .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), cause);
        qDebug("Cannot read %s: %s", qPrintable(path), qPrintable(cause));
        return false;
    }

    std::optional<StoreXmlPreload::Loaded> preloaded = StoreXmlPreload::take(path, bytes);
    // Parses here when there is no preloaded result. Both ways meet in the same checks below.
    const Parse parsed = preloaded ? std::move(preloaded->parse) : parse(bytes);
    if (!parsed.ok) {
        qDebug().noquote() << parsed.error;
        // Unlike an unreadable file, this one may be overwritten by the next save, so its bytes
        // are copied aside now. The result is still true, with no apps added.
        m_loadFailed = true;
        m_badCopyPath = keepAside(path, bytes);
        return true;
    }
    QList<Record> heldBack;
    takeRecords(parsed.records, preloaded ? &preloaded->icons : nullptr, &heldBack);
    if (!heldBack.isEmpty())
        fileStates()[key].heldBack = std::move(heldBack);
    return true;
}

StoreXml::Reading StoreXml::readExisting(const QString &path, QByteArray *bytes, QString *cause)
{
    const QFileInfo info(path);
    // exists() follows a link, so a link to a missing target looks absent. It goes on to the open,
    // fails there and counts as Failed, which keeps a save from replacing it.
    if (!info.exists() && !info.isSymLink())
        return Reading::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *cause = file.errorString();
        return Reading::Failed;
    }
    *bytes = file.readAll();
    // readAll reports no failure itself. Without this check, a read broken off midway would pass
    // for a shorter file and the next save would lose the remainder.
    if (file.error() != QFileDevice::NoError) {
        *cause = file.errorString();
        bytes->clear();
        return Reading::Failed;
    }
    return Reading::Read;
}

// Builds the records the home screen can show, in file order: a home page's
// first HomePageTiles and the strip's first FavouriteTiles. The others are
// kept as they were read, for the next save, and cost no app object, tile
// or picture.
void StoreXml::takeRecords(const QList<Record> &records, const QHash<QString, QImage> *icons,
                           QList<Record> *heldBack)
{
    // Counts the places used per page and in the strip. The 16th record of page 0 is held back,
    // unless it is special and the strip still has room.
    int onPage[HomePageCount] = {};
    int onStrip = 0;
    for (const Record &r : records) {
        const bool hasPage = r.panelIndex >= 0 && r.panelIndex < HomePageCount;
        const bool pageRoom = hasPage && onPage[r.panelIndex] < HomePageTiles;
        const bool stripRoom = r.special && onStrip < FavouriteTiles;
        if (!pageRoom && !stripRoom) {
            heldBack->append(r);
            continue;
        }
        if (hasPage)
            ++onPage[r.panelIndex];
        if (r.special)
            ++onStrip;
        VelLocalApp *app = newApp(r);
        // Without icons this is a default iterator, and the null test below keeps it from being
        // used.
        const auto icon =
            icons ? icons->constFind(r.iconPath) : QHash<QString, QImage>::const_iterator();
        // The pixmap is made here, on the thread that calls load, because QPixmap belongs to the
        // GUI thread while a QImage may be decoded elsewhere.
        if (icons && icon != icons->constEnd())
            app->setRawIcon(new QPixmap(PixmapReady::toPixmap(*icon)));
        m_apps.append(app);
    }
}

bool StoreXml::save(const QString &path) const
{
    QList<Record> records;
    records.reserve(m_apps.size());
    for (const VelLocalApp *app : m_apps)
        records.append(recordOf(*app));
    QByteArray bytes;
    // A refusal by fileFor ends the save before the file is touched.
    return fileFor(path, std::move(records), &bytes) && replaceFile(path, bytes);
}

bool StoreXml::fileFor(const QString &path, QList<Record> records, QByteArray *bytes)
{
    // A copy, and the default state for a path that was not loaded. The table keeps its entry, so
    // each later save writes the held-back records again.
    const FileState state = fileStates().value(stateKey(path));
    if (state.unreadable)
        return false;
    records.reserve(records.size() + state.heldBack.size());
    QSet<QString> ids;
    for (const Record &r : std::as_const(records))
        ids.insert(r.id);
    // A kept record of an app that is in the list again (installed anew) is
    // the old copy of it.
    for (const Record &r : state.heldBack) {
        // Without an ID nothing shows that two records are the same app, so such a record is kept.
        // ids holds the list's own records, and held-back ones are not compared with each other.
        if (r.id.isEmpty() || !ids.contains(r.id))
            records.append(r);
    }
    *bytes = composeFile(records);
    return true;
}

// The old file stays in place until the new one is complete. The registry is
// written after every download and every drop, on the GUI thread: waiting
// for the disk there (as QSaveFile does) stalls the window for a long time
// while downloads fill the disk. A rename over the old file is atomic all
// the same, and the file systems in use write a replacing file's data
// before the rename.
bool StoreXml::replaceFile(const QString &path, const QByteArray &bytes)
{
    return ReplacingFile::replace(path, bytes);
}

void StoreXml::addApp(VelLocalApp *app)
{
    // Null is ignored, which lets the loops over m_apps use each pointer unchecked. The list holds
    // plain pointers and the destructor deletes no app.
    if (app)
        m_apps.append(app);
}

// Keeps the order of m_apps: file order, then apps added later. A special app with a page is found
// both here and by specialApps.
QList<VelLocalApp *> StoreXml::appsOnPanel(int page) const
{
    QList<VelLocalApp *> result;
    for (VelLocalApp *app : m_apps)
        if (app->panelIndex() == page)
            result.append(app);
    return result;
}

QList<VelLocalApp *> StoreXml::specialApps() const
{
    QList<VelLocalApp *> result;
    for (VelLocalApp *app : m_apps)
        if (app->isSpecial())
            result.append(app);
    return result;
}
