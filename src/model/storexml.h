#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "model/vellocalapp.h"

// The local registry "store.xml": which apps are installed and where their
// tiles sit. Every XML line is stored as Base64 of Base64 of its Latin-1 bytes.
//
// Values are written raw, as always. A value that raw text cannot carry (a
// double quote, a "<" that does not start "<br />", or a control character
// XML forbids) is written with those characters, and every "&", as decimal
// character references, and its element gets the extra attribute
// escaped="true". The reader turns every "&" into "&amp;" before parsing, so
// the references arrive as literal text and are decoded only on marked
// elements; files without the marker read exactly as before.
//
// A load remembers two things about its file for the rest of the run, for
// every later save to it: a file that exists but cannot be read is never
// written (the records it holds would be replaced by an empty list), and
// records beyond what the home screen shows are kept aside unbuilt and
// written back after the list's own. Used from the GUI thread only.
class StoreXml
{
public:
    static constexpr const char *FileName = "store.xml";
    static constexpr const char *BadCopySuffix = ".bad";
    static constexpr const char *EscapedAttribute = "escaped";
    static constexpr int HomePageCount = 3;
    // What the home screen shows: 3 x 5 tiles a page, three free slots in
    // the favourites strip.
    static constexpr int HomePageTiles = 15;
    static constexpr int FavouriteTiles = 3;
    static constexpr const char *UnreadableText =
        "The list of installed apps \"%1\" cannot be read (%2). It is left as it is: this "
        "session shows no installed apps and saves no changes to it.";

    // The registry's view of one installed app.
    struct Record
    {
        QString id;
        bool special = false;
        QString name;
        QString version;
        QString dirPath;
        QString exeName;
        QString iconPath; // null when the file names none
        QString description;
        int panelIndex = -1;

        // On a home page or in the strip; a record without a place is shown
        // nowhere.
        bool hasPlace() const;
        bool operator==(const Record &o) const;
    };

    // What a file's bytes hold: its records, or the parser's message.
    struct Parse
    {
        bool ok = false;
        QList<Record> records;
        QString error;
    };

    StoreXml() = default;
    ~StoreXml() = default;
    StoreXml(const StoreXml &) = delete;
    StoreXml &operator=(const StoreXml &) = delete;

    // Appends one app per record the home screen can show; false when the
    // file is missing or cannot be read (unreadableMessage() then tells why,
    // and saving to it is refused). A file that cannot be parsed gives no
    // records and is copied aside (path + ".bad") so the next save cannot
    // lose it.
    bool load(const QString &path);
    // Replaces the file atomically with the list and the records its last
    // load kept aside; false when it cannot be written or the last load
    // found it unreadable.
    bool save(const QString &path) const;
    // The bytes save() writes to the file for these records (with those its
    // last load kept aside), for a caller that writes them itself; false
    // when the file is not to be written.
    static bool fileFor(const QString &path, QList<Record> records, QByteArray *bytes);

    void addApp(VelLocalApp *app);
    QList<VelLocalApp *> apps() const { return m_apps; }
    QList<VelLocalApp *> appsOnPanel(int page) const;
    QList<VelLocalApp *> specialApps() const;
    // True when the last load found a file it could not parse.
    bool lastLoadFailed() const { return m_loadFailed; }
    // Where the last unreadable file was copied; empty when none.
    QString badCopyPath() const { return m_badCopyPath; }
    // For the user, naming the file and the cause, when the last load found
    // a file it could not read; empty otherwise.
    QString unreadableMessage() const { return m_unreadableMessage; }

    // Line codec.
    static QByteArray toLatin1Lossy(const QString &text);
    static QByteArray encodeLine(const QString &line);
    static QString decodeLine(const QByteArray &encoded);

    // Value escaping.
    static bool needsEscape(const QString &value);
    static QString escapeValue(const QString &value);
    static QString unescapeValue(const QString &value);

    // Composition.
    static QString valueLine(const QString &opening, const QString &value,
                             const QString &extra = QString());
    static QStringList xmlLines(const QList<Record> &records);
    static QByteArray composeFile(const QStringList &xmlLines);
    static QByteArray composeFile(const QList<Record> &records);

    // Reading.
    static QString prepareLine(QString decodedLine);
    static QString documentText(const QByteArray &fileBytes);
    // Which children of the document element give records: every element
    // (an App read by the rules, any other with every default), or only the
    // Apps with a place. The others are shown nowhere and dropped by the
    // next save; a file of millions of empty elements must not become
    // millions of records.
    enum class Keep
    {
        EveryChild,
        Placed
    };
    // False when the text is not well-formed; error then holds the message in
    // the form of the debug output.
    static bool parseDocument(const QString &text, QList<Record> *records, QString *error,
                              Keep keep = Keep::EveryChild);
    // The file's records with a place.
    static Parse parse(const QByteArray &fileBytes);

    static Record recordOf(const VelLocalApp &app);
    static VelLocalApp *newApp(const Record &record);

private:
    enum class Reading
    {
        Read,
        Missing,
        Failed
    };
    struct FileState
    {
        bool unreadable = false;
        QList<Record> heldBack;
    };

    static Reading readExisting(const QString &path, QByteArray *bytes, QString *cause);
    void takeRecords(const QList<Record> &records, const QHash<QString, QImage> *icons,
                     QList<Record> *heldBack);
    static QString keepAside(const QString &path, const QByteArray &bytes);
    static bool replaceFile(const QString &path, const QByteArray &bytes);
    static QHash<QString, FileState> &fileStates();
    static QString stateKey(const QString &path);

    QList<VelLocalApp *> m_apps;
    bool m_loadFailed = false;
    QString m_badCopyPath;
    QString m_unreadableMessage;
};
