/*
 * Pins down how StoreXml writes and reads the app registry, from single encoded lines up to whole
 * files on disk. Records are turned into XML lines, composeFile encodes and joins them, and
 * documentText and parseDocument lead back to records; the value tests stay on that path in
 * memory, while the file tests go through load and save in temporary folders. Apps returned by
 * load belong to the test, and apps handed to addApp must outlive the save. A missing, an
 * unreadable and a malformed file are three different outcomes, told apart by the result of load,
 * lastLoadFailed and unreadableMessage.
 */
#include "model/storexml.h"
#include "model/vellocalapp.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

using Record = StoreXml::Record;

Q_DECLARE_METATYPE(Record)

namespace {

// An unopenable file and an empty one look the same in the result, which is why goldenFile checks
// for bytes before it compares any.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Baseline that survives a round trip unchanged: no field holds a quote, a less-than sign or a
// double slash, which would be escaped or rewritten. Tests alter single fields and can compare
// untouched records with ==.
Record sampleRecord()
{
    Record r;
    r.id = QStringLiteral("VEL100");
    r.name = QStringLiteral("Pad Painter");
    r.version = QStringLiteral("1.2");
    r.dirPath = QStringLiteral("C:/Velmor/Apps/VEL100/");
    r.exeName = QStringLiteral("pad.exe");
    r.iconPath = QStringLiteral("C:/Velmor/Apps/VEL100/icon.png");
    r.description = QStringLiteral("Paint with your mind");
    r.panelIndex = 0;
    return r;
}

// What the registry reads back from a file holding these raw XML lines.
QList<Record> readLines(const QStringList &xmlLines, bool *ok = nullptr)
{
    // Goes through the encoding and back, so the lines take the same way as those of a file. A
    // parse failure shows only in ok; the error text is dropped.
    QList<Record> records;
    QString error;
    const bool parsed = StoreXml::parseDocument(
        StoreXml::documentText(StoreXml::composeFile(xmlLines)), &records, &error);
    if (ok)
        *ok = parsed;
    return records;
}

QList<Record> roundTrip(const QList<Record> &records)
{
    QList<Record> back;
    QString error;
    StoreXml::parseDocument(StoreXml::documentText(StoreXml::composeFile(records)), &back, &error);
    return back;
}

// The writer as it always was: values pasted between the quotes.
QString legacyLine(const QString &opening, const QString &value, const QString &extra = {})
{
    // Built without StoreXml, so the expected text cannot change along with the writer. A value
    // such as A & B ends up between the quotes as typed, ampersand included.
    return opening + QLatin1Char('"') + value + QLatin1Char('"') + extra + QLatin1String("/>");
}

} // namespace

// Slots ending in _data feed rows to the slot of the same name without the suffix; Qt Test runs
// the other slots once. The class has no fields, so nothing is carried from one test to the next:
// those that write files make their own temporary folder.
class TestStoreXml : public QObject
{
    Q_OBJECT

private slots:
    void lineCodec_data();
    void lineCodec();
    void decodeSkipsForeignCharactersAndStopsAtZero_data();
    void decodeSkipsForeignCharactersAndStopsAtZero();

    void valueRoundTrip_data();
    void valueRoundTrip();
    void unmarkedLinesKeepTheOldFormat_data();
    void unmarkedLinesKeepTheOldFormat();
    void oldFilesReadAsBefore_data();
    void oldFilesReadAsBefore();
    void markedValueNeitherBreaksFileNorCostsOthers();
    void oldReaderSeesMarkedValuesLiterally();

    void readingRules_data();
    void readingRules();
    void specialFlagAndPanelTravel();

    void emptyListExactBytes();
    void goldenFile();
    void missingFileThenFirstSaveCreatesIt();
    void unreadableFileIsKeptAside();
    void deeplyNestedFileIsRefused();
    void saveIntoMissingFolderFails();
    void saveReplacesWholeFile();
    void listsByPanelAndFavourites();
    void unplacedRecordsGoWithTheRegistry();
    void tenThousandRecordsRoundTrip();
    void emptyElementsGiveNoRecords();
    void unreadableFileIsNeverWritten_data();
    void unreadableFileIsNeverWritten();
};

// ---- line codec ------------------------------------------------------------

void TestStoreXml::lineCodec_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QString>("decoded");

    // Expected bytes made with: printf '%s' LINE | base64 | base64
    QTest::newRow("store") << "<store>" << QByteArray("UEhOMGIzSmxQZz09") << "<store>";
    QTest::newRow("end") << "</store>" << QByteArray("UEM5emRHOXlaVDQ9") << "</store>";
    QTest::newRow("empty") << "" << QByteArray() << "";
    QTest::newRow("latin1") << QString::fromUtf8("Caf\u00e9") << QByteArray("UTJGbTZRPT0=")
                            << QString::fromUtf8("Caf\u00e9");
    QTest::newRow("outside latin1")
        << QString::fromUtf8("\u20ac5") << QByteArray("UHpVPQ==") << "?5";
    QTest::newRow("one question mark per character")
        << QString::fromUtf8("a\U0001F600b") << QByteArray("WVQ5aQ==") << "a?b";
}

void TestStoreXml::lineCodec()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, encoded);
    QFETCH(QString, decoded);
    QCOMPARE(StoreXml::encodeLine(line), encoded);
    // Decodes the expected bytes, not the output of encodeLine, so mistakes that cancel out in a
    // round trip still show.
    QCOMPARE(StoreXml::decodeLine(encoded), decoded);
}

void TestStoreXml::decodeSkipsForeignCharactersAndStopsAtZero_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QString>("decoded");

    // Lines are joined by CR LF, so a line cut at the LF still carries its CR into the decoder.
    QTest::newRow("carriage return") << QByteArray("UEhOMGIzSmxQZz09\r") << "<store>";
    QTest::newRow("stray characters") << QByteArray("UEhO*MGIz SmxQ\tZz09") << "<store>";
    // "ab\0cd" encoded twice.
    QTest::newRow("zero byte") << QByteArray("WVdJQVkyUT0=") << "ab";
}

void TestStoreXml::decodeSkipsForeignCharactersAndStopsAtZero()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QString, decoded);
    QCOMPARE(StoreXml::decodeLine(encoded), decoded);
}

// ---- values ----------------------------------------------------------------

void TestStoreXml::valueRoundTrip_data()
{
    // The read column differs from written where a value is changed on the way: a line break tag
    // becomes text with lt and gt entities, a double slash becomes two backslashes, and characters
    // outside Latin-1 become question marks.
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");

    QTest::newRow("plain") << "Pad Painter"
                           << "Pad Painter";
    QTest::newRow("ampersand") << "A & B"
                               << "A & B";
    QTest::newRow("line break tag") << "one<br />two"
                                    << "one&lt;br /&gt;two";
    QTest::newRow("web address") << "http://host/a.png"
                                 << "http:\\\\host/a.png";
    QTest::newRow("secure web address") << "https://host/a.png"
                                        << "https://host/a.png";
    // Only the double slash right after https: is spared; a later one in the same value is still
    // changed.
    QTest::newRow("secure address, then a double slash") << "https://host//a.png"
                                                         << "https://host\\\\a.png";
    QTest::newRow("outside latin1") << QString::fromUtf8("Pad \u20ac") << "Pad ?";
    QTest::newRow("double quote") << "Say \"Hi\""
                                  << "Say \"Hi\"";
    QTest::newRow("less than") << "a < b"
                               << "a < b";
    QTest::newRow("tag") << "<b>bold</b>"
                         << "<b>bold</b>";
    // The quote makes the writer escape this value, yet the line break tag must come back just as
    // it does from an unescaped one.
    QTest::newRow("quote and line break tag") << "\"q\" one<br />two"
                                              << "\"q\" one&lt;br /&gt;two";
    QTest::newRow("quote and web address") << "\"x\" http://h/"
                                           << "\"x\" http:\\\\h/";
    QTest::newRow("references typed by the user") << "&#34; &#38; &lt;"
                                                  << "&#34; &#38; &lt;";
    // Typed references must stay distinct from the ones the writer adds for the quote, or reading
    // would decode both.
    QTest::newRow("references and a quote") << "&#34;\"&#60;"
                                            << "&#34;\"&#60;";
    // The length is given because a plain literal would end at the zero. A raw zero could not pass
    // through the line either, as decodeLine stops there.
    QTest::newRow("zero character")
        << QString::fromLatin1("a\0b", 3) << QString::fromLatin1("a\0b", 3);
    QTest::newRow("control character") << "a\x01z"
                                       << "a\x01z";
    QTest::newRow("lone ampersand and quote") << "&\"&"
                                              << "&\"&";
    QTest::newRow("unfinished tag at end") << "x<"
                                           << "x<";
    QTest::newRow("almost a line break") << "<br/>"
                                         << "<br/>";
}

void TestStoreXml::valueRoundTrip()
{
    QFETCH(QString, written);
    QFETCH(QString, read);

    // The same value in every text field, so every line kind is covered.
    Record r = sampleRecord();
    r.id = r.name = r.version = r.dirPath = r.exeName = r.iconPath = r.description = written;
    const QList<Record> back = roundTrip({r});
    QCOMPARE(back.size(), 1);
    const Record &b = back.first();
    QCOMPARE(b.id, read);
    QCOMPARE(b.name, read);
    QCOMPARE(b.version, read);
    QCOMPARE(b.dirPath, read);
    QCOMPARE(b.exeName, read);
    QCOMPARE(b.iconPath, read);
    QCOMPARE(b.description, read);
    QCOMPARE(b.panelIndex, 0);
    QCOMPARE(b.special, false);
}

void TestStoreXml::unmarkedLinesKeepTheOldFormat_data()
{
    QTest::addColumn<QString>("value");
    // None of these values holds a double quote, or a less-than sign outside a line break tag;
    // such values are written without the marker.
    QTest::newRow("plain") << "Pad Painter";
    QTest::newRow("ampersand") << "A & B";
    QTest::newRow("line break tag") << "one<br />two";
    QTest::newRow("web address") << "http://host/a.png";
    QTest::newRow("reference text") << "&#34;";
    QTest::newRow("greater than and apostrophe") << "a > b 'c'";
    QTest::newRow("marker text") << "escaped=\\true";
    QTest::newRow("empty") << "";
}

void TestStoreXml::unmarkedLinesKeepTheOldFormat()
{
    QFETCH(QString, value);
    QVERIFY(!StoreXml::needsEscape(value));
    const QString opening = QStringLiteral("<Tittle textTitle=");
    QCOMPARE(StoreXml::valueLine(opening, value), legacyLine(opening, value));

    Record r = sampleRecord();
    r.name = value;
    r.special = true;
    const QStringList lines = StoreXml::xmlLines({r});
    // Positions and spacing are part of the format: the ID line comes at index 2 and the title at
    // 3, and the space after isSpecial= has to stay.
    QCOMPARE(lines.at(2), legacyLine(QStringLiteral("<ID value="), r.id,
                                     QStringLiteral(" isSpecial= \"true\"")));
    QCOMPARE(lines.at(3), legacyLine(opening, value));
}

void TestStoreXml::oldFilesReadAsBefore_data()
{
    // Lines as the old writer produced them; values that look like this
    // writer's references must not be decoded.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::newRow("reference") << "<Tittle textTitle=\"A &#34; B\"/>"
                               << "A &#34; B";
    QTest::newRow("ampersand reference") << "<Tittle textTitle=\"&#38;&#60;\"/>"
                                         << "&#38;&#60;";
    // An ordinary XML parser would turn this entity into a quote; the registry keeps the text as
    // it stands.
    QTest::newRow("entity") << "<Tittle textTitle=\"&quot;\"/>"
                            << "&quot;";
    QTest::newRow("line break tag") << "<Tittle textTitle=\"a<br />b\"/>"
                                    << "a&lt;br /&gt;b";
    QTest::newRow("marker elsewhere") << "<Tittle textTitle=\"&#34;\" escaped=\"false\"/>"
                                      << "&#34;";
}

void TestStoreXml::oldFilesReadAsBefore()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    bool ok = false;
    const QList<Record> records = readLines({"<store>", "<App>", line, "</App>", "</store>"}, &ok);
    QVERIFY(ok);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().name, name);
}

void TestStoreXml::markedValueNeitherBreaksFileNorCostsOthers()
{
    // The troublesome record sits between two plain ones, so damage to what comes before or after
    // it would show.
    Record a = sampleRecord();
    Record b = sampleRecord();
    b.id = QStringLiteral("VEL200");
    b.name = QStringLiteral("The \"best\" <app>");
    b.description = QStringLiteral("x < y & \"z\"<br />end");
    Record c = sampleRecord();
    c.id = QStringLiteral("VEL300");
    c.panelIndex = 2;

    const QList<Record> back = roundTrip({a, b, c});
    QCOMPARE(back.size(), 3);
    QCOMPARE(back.at(0), a);
    QCOMPARE(back.at(2), c);
    // Name and description are compared singly because the description does not come back as
    // written: its line break tag turns into text.
    QCOMPARE(back.at(1).name, b.name);
    QCOMPARE(back.at(1).description, QStringLiteral("x < y & \"z\"&lt;br /&gt;end"));
    // Only the lines that need it carry the marker.
    const QStringList lines = StoreXml::xmlLines({b});
    QCOMPARE(lines.filter(QStringLiteral("escaped=\"true\"")).size(), 2);
    // Each quote becomes &#34; and the less-than sign &#60;, while the greater-than sign stays,
    // being allowed inside an attribute.
    QCOMPARE(lines.at(3), QStringLiteral("<Tittle textTitle=\"The &#34;best&#34; &#60;app>\" "
                                         "escaped=\"true\"/>"));
}

void TestStoreXml::oldReaderSeesMarkedValuesLiterally()
{
    // The old reader applied the same rules but ignored the marker: it gets a
    // readable file with the references as text, and every record.
    Record r = sampleRecord();
    r.name = QStringLiteral("Say \"Hi\"");
    const QString text = StoreXml::documentText(StoreXml::composeFile(QList<Record>{r, r}));
    QDomDocument doc;
    QVERIFY(doc.setContent(text));
    const QDomElement title =
        doc.documentElement().firstChildElement("App").firstChildElement("Tittle");
    // The parser itself resolves references, so for the text &#34; to arrive here, documentText
    // must have escaped the ampersand beforehand.
    QCOMPARE(title.attribute("textTitle"), QStringLiteral("Say &#34;Hi&#34;"));
    QCOMPARE(doc.documentElement().elementsByTagName("App").size(), 2);
}

// ---- reading rules -----------------------------------------------------------

void TestStoreXml::readingRules_data()
{
    // The children of a row stand inside a single App. Without a Panel element the panel stays -1,
    // but a Panel whose index is missing or not a number gives 0.
    QTest::addColumn<QStringList>("children");
    QTest::addColumn<int>("panel");
    QTest::addColumn<bool>("special");
    QTest::addColumn<QString>("name");

    QTest::newRow("panel not a number")
        << QStringList{"<Panel index=\"x\"/>"} << 0 << false << QString();
    QTest::newRow("panel attribute missing") << QStringList{"<Panel/>"} << 0 << false << QString();
    QTest::newRow("no panel element")
        << QStringList{"<Tittle textTitle=\"n\"/>"} << -1 << false << "n";
    // The comparison is case-sensitive; True leaves the flag off.
    QTest::newRow("special capital True")
        << QStringList{"<ID value=\"a\" isSpecial= \"True\"/>"} << -1 << false << QString();
    QTest::newRow("special true") << QStringList{"<ID value=\"a\" isSpecial= \"true\"/>"} << -1
                                  << true << QString();
    QTest::newRow("repeated element overrides")
        << QStringList{"<Tittle textTitle=\"one\"/>", "<Tittle textTitle=\"two\"/>"} << -1 << false
        << "two";
    // Element names are case-sensitive as well, so tittle does not set the name.
    QTest::newRow("unknown elements ignored")
        << QStringList{"<Other textTitle=\"x\"/>", "<tittle textTitle=\"y\"/>",
                       "<Panel index=\"2\"/>"}
        << 2 << false << QString();
    QTest::newRow("any order") << QStringList{"<Panel index=\"1\"/>",
                                              "<ID value=\"a\" isSpecial= \"true\"/>",
                                              "<Tittle textTitle=\"z\"/>"}
                               << 1 << true << "z";
}

void TestStoreXml::readingRules()
{
    QFETCH(QStringList, children);
    QFETCH(int, panel);
    QFETCH(bool, special);
    QFETCH(QString, name);
    bool ok = false;
    const QList<Record> records = readLines(
        QStringList{"<store>", "<App>"} + children + QStringList{"</App>", "</store>"}, &ok);
    QVERIFY(ok);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().panelIndex, panel);
    QCOMPARE(records.first().special, special);
    QCOMPARE(records.first().name, name);
    // Null, not merely empty: a missing icon has to stay distinct from one stored as empty text,
    // which specialFlagAndPanelTravel checks.
    QVERIFY(records.first().iconPath.isNull());
}

void TestStoreXml::specialFlagAndPanelTravel()
{
    Record r = sampleRecord();
    r.special = true;
    // Parsing keeps a record with panel -1; records without a place are sorted out later, by load.
    r.panelIndex = -1;
    Record s = sampleRecord();
    s.panelIndex = 2;
    s.iconPath = QLatin1String(""); // empty, not absent: an empty picture, not the default
    const QList<Record> back = roundTrip({r, s});
    QCOMPARE(back, (QList<Record>{r, s}));
    // QString treats null and empty as equal, so comparing the texts alone would not notice the
    // difference.
    QVERIFY(!back.at(1).iconPath.isNull());

    // A child of the document element that is not an App still gives a record.
    bool ok = false;
    const QList<Record> withStranger =
        readLines({"<store>", "<Stranger/>", "<App>", "</App>", "</store>"}, &ok);
    QVERIFY(ok);
    // The empty stranger counts here because readLines calls parseDocument; StoreXml::parse, used
    // in emptyElementsGiveNoRecords, leaves empty elements out.
    QCOMPARE(withStranger.size(), 2);
    QCOMPARE(withStranger.first(), Record());
}

// Millions of empty elements must not become millions of records.
void TestStoreXml::emptyElementsGiveNoRecords()
{
    constexpr int Elements = 200000;
    // Encodes 400000 empty elements on two lines, half under a foreign name and half as App, so
    // neither name may let them through. Only the App with a Panel inside is left.
    const StoreXml::Parse parsed = StoreXml::parse(StoreXml::composeFile(QStringList{
        "<store>", QString("<a/>").repeated(Elements), QString("<App/>").repeated(Elements),
        "<App>", "<Panel index=\"1\"/>", "</App>", "</store>"}));
    QVERIFY(parsed.ok);
    QCOMPARE(parsed.records.size(), 1);
    QCOMPARE(parsed.records.first().panelIndex, 1);
}

// ---- files -----------------------------------------------------------------

void TestStoreXml::emptyListExactBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(StoreXml::FileName);
    StoreXml xml;
    QVERIFY(xml.save(path));
    // The same two encoded lines as in lineCodec_data, with CR LF between them and none at the
    // end.
    QCOMPARE(readFile(path), QByteArray("UEhOMGIzSmxQZz09\r\nUEM5emRHOXlaVDQ9"));

    StoreXml again;
    QVERIFY(again.load(path));
    QVERIFY(again.apps().isEmpty());
    QVERIFY(!again.lastLoadFailed());
}

void TestStoreXml::goldenFile()
{
    // Made line by line with: printf '%s' LINE | base64 -w0 | base64 -w0,
    // joined by CR LF, the last line without one.
    const QString golden = QStringLiteral(VEL_TEST_DATA_DIR "/storexml/golden.xml");
    const QByteArray goldenBytes = readFile(golden);
    QVERIFY(!goldenBytes.isEmpty());

    StoreXml in;
    QVERIFY(in.load(golden));
    const QList<VelLocalApp *> apps = in.apps();
    const auto freeApps = qScopeGuard([&apps] { qDeleteAll(apps); }); // the caller owns them
    QCOMPARE(apps.size(), 3);
    QCOMPARE(apps.at(0)->name(), QStringLiteral("Pad Painter"));
    QCOMPARE(apps.at(0)->panelIndex(), 0);
    QCOMPARE(apps.at(1)->name(), QStringLiteral("Train & Relax"));
    // This app has no panel; its special flag is what keeps it from being dropped by load.
    QVERIFY(apps.at(1)->isSpecial());
    QCOMPARE(apps.at(1)->description(), QStringLiteral("Calm&lt;br /&gt;Focus"));
    QCOMPARE(apps.at(2)->name(), QStringLiteral("Say \"Hi\""));
    QCOMPARE(apps.at(2)->description(), QStringLiteral("if a < b && c"));
    QCOMPARE(apps.at(2)->dirPath(), QStringLiteral("C:/Velmor/Apps/VEL300/"));
    QCOMPARE(apps.at(2)->exeName(), QStringLiteral("hi.exe"));
    QCOMPARE(apps.at(2)->iconPath(), QStringLiteral("C:/Velmor/Apps/VEL300/icon.png"));
    QCOMPARE(apps.at(2)->version(), QStringLiteral("0.9"));

    // Written from records holding what a fresh app would hold.
    QList<Record> records{sampleRecord(), sampleRecord(), sampleRecord()};
    records[1].id = QStringLiteral("VEL200");
    records[1].special = true;
    records[1].name = QStringLiteral("Train & Relax");
    records[1].version = QStringLiteral("2.0");
    records[1].dirPath = QStringLiteral("C:/Velmor/Apps/VEL200/");
    records[1].exeName = QStringLiteral("focus.exe");
    records[1].iconPath = QStringLiteral("C:/Velmor/Apps/VEL200/icon.png");
    // The tag is given raw here, although loading returned it as text. Saving the loaded apps
    // would therefore not reproduce the file, which is why fresh records are built.
    records[1].description = QStringLiteral("Calm<br />Focus");
    records[1].panelIndex = -1;
    records[2].id = QStringLiteral("VEL300");
    records[2].name = QStringLiteral("Say \"Hi\"");
    records[2].version = QStringLiteral("0.9");
    records[2].dirPath = QStringLiteral("C:/Velmor/Apps/VEL300/");
    records[2].exeName = QStringLiteral("hi.exe");
    records[2].iconPath = QStringLiteral("C:/Velmor/Apps/VEL300/icon.png");
    records[2].description = QStringLiteral("if a < b && c");
    records[2].panelIndex = 2;

    QTemporaryDir dir;
    const QString path = dir.filePath(StoreXml::FileName);
    std::vector<std::unique_ptr<VelLocalApp>> owned;
    StoreXml out;
    for (const Record &r : records) {
        owned.emplace_back(StoreXml::newApp(r));
        out.addApp(owned.back().get());
    }
    QVERIFY(out.save(path));
    QCOMPARE(readFile(path), goldenBytes);
}

void TestStoreXml::missingFileThenFirstSaveCreatesIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(StoreXml::FileName);
    StoreXml xml;
    // False with an empty unreadableMessage means there was no file; load does not create one.
    QVERIFY(!xml.load(path));
    QVERIFY(xml.apps().isEmpty());
    QVERIFY(xml.unreadableMessage().isEmpty()); // a first start, not a failure
    QVERIFY(!QFile::exists(path));

    VelLocalApp app("VEL1", "One", "", "C:/Velmor/Apps/VEL1/", "one.exe", "", "1", 0, false);
    xml.addApp(&app);
    QVERIFY(xml.save(path));
    StoreXml back;
    QVERIFY(back.load(path));
    QCOMPARE(back.apps().size(), 1);
    QCOMPARE(back.apps().first()->id(), QStringLiteral("VEL1"));
    qDeleteAll(back.apps());
}

void TestStoreXml::unreadableFileIsKeptAside()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(StoreXml::FileName);
    // Encodes properly but leaves App open, so the failure comes from the XML, not from the line
    // codec.
    const QByteArray broken = StoreXml::composeFile(QStringList{"<store>", "<App>", "</store>"});
    QVERIFY(writeFile(path, broken));

    const QRegularExpression message("^Error analysing text : .+, at line \\d+ column \\d+$");
    // ignoreMessage also fails the test if the message does not come, and a call covers one
    // message, hence the repetition before the later loads.
    QTest::ignoreMessage(QtDebugMsg, message);
    StoreXml xml;
    // True although nothing could be parsed: the bytes were read, and lastLoadFailed reports the
    // rest.
    QVERIFY(xml.load(path));
    QVERIFY(xml.apps().isEmpty());
    QVERIFY(xml.lastLoadFailed());
    QCOMPARE(xml.badCopyPath(), path + ".bad");
    QCOMPARE(readFile(path + ".bad"), broken);

    // The next save replaces the registry; the copy stays.
    VelLocalApp app("VEL1", "One", "", "", "", "", "", 0, false);
    StoreXml saving;
    saving.addApp(&app);
    QVERIFY(saving.save(path));
    QCOMPARE(readFile(path + ".bad"), broken);

    // The same broken file again needs no new copy; another one gets its own.
    QVERIFY(writeFile(path, broken));
    QTest::ignoreMessage(QtDebugMsg, message);
    StoreXml second;
    QVERIFY(second.load(path));
    QCOMPARE(second.badCopyPath(), path + ".bad");
    QVERIFY(!QFile::exists(path + ".bad1"));

    // The decoder skips characters outside the alphabet, so this ends as text that is no XML and
    // is treated like the malformed file above.
    const QByteArray other = "not base64 at all \x01\x02";
    QVERIFY(writeFile(path, other));
    QTest::ignoreMessage(QtDebugMsg, message);
    StoreXml third;
    QVERIFY(third.load(path));
    // The name .bad is taken by different content, so the copy moves on to .bad1 and leaves the
    // first intact.
    QCOMPARE(third.badCopyPath(), path + ".bad1");
    QCOMPARE(readFile(path + ".bad1"), other);
    QCOMPARE(readFile(path + ".bad"), broken);
}

void TestStoreXml::deeplyNestedFileIsRefused()
{
    // Far deeper than any registry; without a limit the DOM would take
    // minutes over a file like this at start-up.
    constexpr int Depth = 100000;
    QStringList lines{"<store>"};
    // Opening and closing tags match, so only the depth can be the reason for refusal.
    lines << QString("<App>").repeated(Depth) << QString("</App>").repeated(Depth) << "</store>";
    QTemporaryDir dir;
    const QString path = dir.filePath(StoreXml::FileName);
    QVERIFY(writeFile(path, StoreXml::composeFile(lines)));

    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("^Error analysing text : elements nested too deeply, "
                                            "at line \\d+ column \\d+$"));
    StoreXml xml;
    QVERIFY(xml.load(path));
    QVERIFY(xml.apps().isEmpty());
    QVERIFY(xml.lastLoadFailed());
    QVERIFY(QFile::exists(path + ".bad"));
}

void TestStoreXml::saveIntoMissingFolderFails()
{
    QTemporaryDir dir;
    StoreXml xml;
    QVERIFY(!xml.save(dir.filePath("no/such/folder/store.xml")));
}

void TestStoreXml::saveReplacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(StoreXml::FileName);
    // Longer than the new content, so a leftover tail would show: an empty registry takes 16 + 2 +
    // 16 = 34 bytes.
    QVERIFY(writeFile(path, QByteArray(10000, 'x')));
    StoreXml xml;
    QVERIFY(xml.save(path));
    QCOMPARE(readFile(path), StoreXml::composeFile(QList<Record>()));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"store.xml"});
}

void TestStoreXml::listsByPanelAndFavourites()
{
    VelLocalApp a("A", "", "", "", "", "", "", 1, false);
    VelLocalApp b("B", "", "", "", "", "", "", 0, false);
    VelLocalApp c("C", "", "", "", "", "", "", 1, false);
    VelLocalApp d("D", "", "", "", "", "", "", -1, false);
    VelLocalApp e("E", "", "", "", "", "", "", -1, false);
    d.setSpecial(true);
    e.setSpecial(true);
    StoreXml xml;
    for (VelLocalApp *app : {&a, &b, &c, &d, &e})
        xml.addApp(app);
    // Apps come back in the order they were added, as the same pointers.
    QCOMPARE(xml.appsOnPanel(1), (QList<VelLocalApp *>{&a, &c}));
    QCOMPARE(xml.appsOnPanel(0), (QList<VelLocalApp *>{&b}));
    QVERIFY(xml.appsOnPanel(2).isEmpty());
    QCOMPARE(xml.specialApps(), (QList<VelLocalApp *>{&d, &e}));
}

void TestStoreXml::unplacedRecordsGoWithTheRegistry()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(StoreXml::FileName);
    Record placed = sampleRecord();
    Record nowhere = sampleRecord();
    nowhere.panelIndex = -1;
    Record tooFar = sampleRecord();
    // Panels run from 0 to 2, so 3 is the first index past the end. Neither of the two rejected
    // records is special, which would have kept the one without a panel.
    tooFar.panelIndex = 3;
    QVERIFY(writeFile(path, StoreXml::composeFile(QList<Record>{placed, nowhere, tooFar})));

    // Records no panel takes are not even made; the next save drops them.
    StoreXml xml;
    QVERIFY(xml.load(path));
    QCOMPARE(xml.apps().size(), 1);
    const std::unique_ptr<VelLocalApp> kept(xml.apps().first());
    QCOMPARE(StoreXml::recordOf(*kept), placed);
    StoreXml saving;
    saving.addApp(kept.get());
    QVERIFY(saving.save(path));
    QCOMPARE(StoreXml::parse(readFile(path)).records, QList<Record>{placed});
}

// Beyond what the home screen shows (15 tiles a page, three in the strip),
// records are read without an app each and written back unchanged, after
// the list's own, at the next save.
void TestStoreXml::tenThousandRecordsRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(StoreXml::FileName);
    constexpr int Count = 10000;
    QList<Record> source;
    for (int i = 0; i < Count; ++i) {
        Record r = sampleRecord();
        r.id = QString("VEL%1").arg(i);
        r.name = QString("App \"%1\"").arg(i);
        // Spreads the records evenly over the three panels, so the first 45, VEL0 to VEL44, fill
        // the 15 places of each page and the other 9955 get no app.
        r.panelIndex = i % 3;
        // Both special apps are among those 45, so the strip adds no app of its own.
        r.special = i == 0 || i == 3;
        source.append(r);
    }
    QVERIFY(writeFile(path, StoreXml::composeFile(source)));
    const QList<Record> written = StoreXml::parse(readFile(path)).records;
    QCOMPARE(written.size(), Count);

    StoreXml in;
    QVERIFY(in.load(path));
    const QList<VelLocalApp *> built = in.apps();
    std::vector<std::unique_ptr<VelLocalApp>> owned(built.begin(), built.end());
    for (int page = 0; page < StoreXml::HomePageCount; ++page)
        QCOMPARE(in.appsOnPanel(page).size(), StoreXml::HomePageTiles);
    QCOMPARE(in.specialApps().size(), 2);
    QCOMPARE(built.size(), StoreXml::HomePageCount * StoreXml::HomePageTiles);
    QCOMPARE(built.first()->id(), QStringLiteral("VEL0"));
    QCOMPARE(built.last()->name(), QStringLiteral("App \"44\""));

    // The main view saves what its panels hold: one app fewer here.
    StoreXml out;
    // Leaves out VEL0. What remains is 44 apps, and out has loaded nothing itself, yet the 9955
    // records without an app must still reach the file.
    for (VelLocalApp *app : built.mid(1))
        out.addApp(app);
    QVERIFY(out.save(path));
    const QList<Record> back = StoreXml::parse(readFile(path)).records;
    QCOMPARE(back.size(), Count - 1);
    // Positions 0 to 43 hold the remaining apps, VEL1 to VEL44; from 44 on follow the records
    // without an app, starting with VEL45.
    QCOMPARE(back.mid(0, built.size() - 1), written.mid(1, built.size() - 1));
    QCOMPARE(back.mid(built.size() - 1), written.mid(built.size()));

    // An app kept aside and installed anew is written once, as it is now.
    Record again = written.last();
    // This is VEL9999, which has had no app so far. It now joins the list as the 45th app, and the
    // stored record with the same id must give way, so the count stays at 9999.
    again.name = QStringLiteral("Installed anew");
    again.panelIndex = 1;
    // Growing the vector moves the unique_ptr objects, not the apps, so the pointers held by out
    // stay valid.
    owned.emplace_back(StoreXml::newApp(again));
    out.addApp(owned.back().get());
    QVERIFY(out.save(path));
    const QList<Record> reinstalled = StoreXml::parse(readFile(path)).records;
    QCOMPARE(reinstalled.size(), Count - 1);
    QCOMPARE(reinstalled.at(built.size() - 1), again);
    QCOMPARE(reinstalled.last(), written.at(Count - 2));
}

void TestStoreXml::unreadableFileIsNeverWritten_data()
{
    // The path exists in all three cases. The first two cannot be opened for reading; the third
    // opens, and the read itself fails.
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("no read permission") << "permission";
    QTest::newRow("read error") << "io";
}

// A file that is there but cannot be read is not a first start: saving
// would replace every app it lists with an empty list.
void TestStoreXml::unreadableFileIsNeverWritten()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(StoreXml::FileName);
    const QByteArray bytes = StoreXml::composeFile(QList<Record>{sampleRecord()});
    QString cause;
    if (kind == "folder") {
        // The entry inside makes the folder non-empty, so replacing it with a file would lose
        // something the test can check.
        QVERIFY(QDir().mkpath(path + "/inside"));
        cause = "directory";
    } else if (kind == "permission") {
        if (geteuid() == 0)
            QSKIP("root reads any file");
        QVERIFY(writeFile(path, bytes));
        // Write permission stays, so a plain write would succeed; the refusal has to come from the
        // failed read.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // The first letter is left out so that either case matches the system's text.
        cause = "ermission";
    } else {
        // Reading the start of this process's own memory fails with an I/O
        // error, for root as well.
        path = "/proc/self/mem";
        // The path now lies outside dir, which therefore stays empty for the check on leftover
        // files at the end.
        cause = "rror";
    }
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Cannot read "));
    StoreXml xml;
    // The same result as for a missing file; the message below makes the difference.
    // lastLoadFailed stays false, since it stands for content that was read but could not be
    // parsed.
    QVERIFY(!xml.load(path));
    QVERIFY(xml.apps().isEmpty());
    QVERIFY(!xml.lastLoadFailed());
    QVERIFY2(xml.unreadableMessage().contains(
                 QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
             qPrintable(xml.unreadableMessage()));
    QVERIFY2(xml.unreadableMessage().contains(cause), qPrintable(xml.unreadableMessage()));

    VelLocalApp app("VEL1", "One", "", "", "", "", "", 0, false);
    // A fresh registry that has loaded nothing must refuse as well, so the state of the file
    // decides, not that of the object.
    StoreXml saving;
    saving.addApp(&app);
    QVERIFY(!saving.save(path));
    if (kind == "folder")
        QVERIFY(QFileInfo(path + "/inside").isDir());
    if (kind == "permission") {
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readFile(path), bytes);
    }
    // No copy, no temporary file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             kind == "permission" ? QStringList{StoreXml::FileName} : QStringList());

    // Once it reads again, it is the registry again.
    if (kind == "folder") {
        QVERIFY(QDir(path).removeRecursively());
        // With the folder gone the path is simply missing: the same object drops its old message,
        // and the save refused before goes through.
        QVERIFY(!xml.load(path));
        QVERIFY(xml.unreadableMessage().isEmpty());
        QVERIFY(saving.save(path));
    }
}

// Runs with a QCoreApplication only, so nothing in these tests may need a GUI, such as a QPixmap.
QTEST_GUILESS_MAIN(TestStoreXml)
#include "tst_storexml.moc"
