#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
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
class StoreXml
{
public:
    static constexpr const char *FileName = "store.xml";
    static constexpr const char *BadCopySuffix = ".bad";
    static constexpr const char *EscapedAttribute = "escaped";
    static constexpr int HomePageCount = 3;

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
    ~StoreXml();
    StoreXml(const StoreXml &) = delete;
    StoreXml &operator=(const StoreXml &) = delete;

    // Appends one record per child of the document element; false only when
    // the file cannot be opened. A file that cannot be parsed gives no records
    // and is copied aside (path + ".bad") so the next save cannot lose it.
    bool load(const QString &path);
    // Replaces the file atomically; false when it cannot be written.
    bool save(const QString &path) const;

    void addApp(VelLocalApp *app);
    QList<VelLocalApp *> apps() const { return m_apps; }
    QList<VelLocalApp *> appsOnPanel(int page) const;
    QList<VelLocalApp *> specialApps() const;
    // True when the last load found a file it could not parse.
    bool lastLoadFailed() const { return m_loadFailed; }
    // Where the last unreadable file was copied; empty when none.
    QString badCopyPath() const { return m_badCopyPath; }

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
    // False when the text is not well-formed; error then holds the message in
    // the form of the debug output.
    static bool parseDocument(const QString &text, QList<Record> *records, QString *error);
    static Parse parse(const QByteArray &fileBytes);

    static Record recordOf(const VelLocalApp &app);
    static VelLocalApp *newApp(const Record &record);

private:
    static QString keepAside(const QString &path, const QByteArray &bytes);
    static bool isTooDeep(const QString &text, QString *message, int *line, int *column);
    static bool replaceFile(const QString &path, const QByteArray &bytes);

    QList<VelLocalApp *> m_apps;
    // Loaded records that no panel will take; nobody else ever sees them.
    QList<QPointer<VelLocalApp>> m_unplaced;
    bool m_loadFailed = false;
    QString m_badCopyPath;
};
