/*
 * Turns command line arguments into ServerOptions. parseServerOptions registers the options, lets
 * QCommandLineParser split the arguments and hands the result to readValues, which checks the
 * values and stores them, using one helper for each kind of value. A helper returns false after
 * writing a message to error, and the first failure ends the reading. Options that were not given
 * mostly leave the field's default alone. The ServerOptions methods work out the database, worker
 * count and files folder on demand, from what was given and what was not.
 */
#include "serveroptions.h"

#include "servicemethods.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

namespace velserver {

namespace {

constexpr int MaxPort = 65535;
constexpr int MaxExtraFileNameLength = 100;

// Registration and reading both use these constants, so an option cannot be declared under one
// name and looked up under another.
struct OptionNames
{
    static constexpr const char *Port = "port";
    static constexpr const char *Db = "db";
    static constexpr const char *FilesDir = "files-dir";
    static constexpr const char *Latency = "latency-ms";
    static constexpr const char *ForceError = "force-error";
    static constexpr const char *DropAfter = "drop-after-bytes";
    static constexpr const char *Rate = "rate-bytes-per-sec";
    static constexpr const char *ExtraFile = "extra-file";
    static constexpr const char *SessionIdle = "session-idle-seconds";
    static constexpr const char *ClientVersion = "client-version";
    static constexpr const char *ExitWithParent = "exit-with-parent";
    static constexpr const char *ReleaseDir = "release-dir";
    static constexpr const char *Listen = "listen";
    static constexpr const char *PublicUrl = "public-url";
    static constexpr const char *WrongDigest = "wrong-digest";
    static constexpr const char *MaxConnections = "max-connections";
    static constexpr const char *Database = "database";
    static constexpr const char *Workers = "workers";
    static constexpr const char *NewerVersions = "newer-versions";
};

// The value name is what makes the parser expect a value; plain switches are built without one.
QCommandLineOption valueOption(const char *name, const QString &description,
                               const QString &valueName)
{
    return QCommandLineOption(QString::fromLatin1(name), description, valueName);
}

void addNetworkOptions(QCommandLineParser &parser)
{
    parser.addOption(valueOption(OptionNames::Listen,
                                 QStringLiteral("Address and port to listen on, instead of "
                                                "--port (127.0.0.1:8080; [::1]:8080)."),
                                 QStringLiteral("address:port")));
    parser.addOption(valueOption(OptionNames::PublicUrl,
                                 QStringLiteral("The store's address as clients see it, used in "
                                                "every link (the address listened on)."),
                                 QStringLiteral("url")));
    parser.addOption(QCommandLineOption(QString::fromLatin1(OptionNames::WrongDigest),
                                        QStringLiteral("Announce a wrong digest on packages.")));
    parser.addOption(valueOption(OptionNames::MaxConnections,
                                 QStringLiteral("Open connections at most; more get 503 (512)."),
                                 QStringLiteral("count")));
}

// Values in parentheses are help text only. No default is handed to the parser, so an unset option
// reads as an empty string and the real defaults are the initial values in ServerOptions; both
// places must change together.
void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Demo store server for VelStore. Prints its base URL as the first line.\n"
                       "Operator commands: add-app, list-apps, set-version, add-user "
                       "(velstore-server COMMAND --help)."));
    parser.addHelpOption();
    parser.addOption(valueOption(OptionNames::Port,
                                 QStringLiteral("Port on 127.0.0.1; 0 picks a free one (8080)."),
                                 QStringLiteral("port")));
    parser.addOption(valueOption(OptionNames::Db,
                                 QStringLiteral("SQLite database file, created and seeded when "
                                                "empty (velstore-server.db)."),
                                 QStringLiteral("file")));
    parser.addOption(valueOption(OptionNames::FilesDir,
                                 QStringLiteral("Folder of pictures and packages, drawn and "
                                                "packed when missing (velstore-files beside "
                                                "the database)."),
                                 QStringLiteral("dir")));
    parser.addOption(valueOption(OptionNames::Latency, QStringLiteral("Delay before every answer."),
                                 QStringLiteral("ms")));
    parser.addOption(valueOption(OptionNames::ForceError,
                                 QStringLiteral("Answer every call of a method with this error "
                                                "code; repeatable."),
                                 QStringLiteral("method=code")));
    parser.addOption(valueOption(OptionNames::DropAfter,
                                 QStringLiteral("Close the connection after this many bytes of "
                                                "a package."),
                                 QStringLiteral("bytes")));
    parser.addOption(valueOption(OptionNames::Rate, QStringLiteral("Send packages at this rate."),
                                 QStringLiteral("bytes")));
    parser.addOption(valueOption(OptionNames::ExtraFile,
                                 QStringLiteral("Make a package of this size for app 19999 "
                                                "(suffixes K, M, G)."),
                                 QStringLiteral("name:size")));
    parser.addOption(valueOption(OptionNames::SessionIdle,
                                 QStringLiteral("Idle time after which a token expires (1800)."),
                                 QStringLiteral("seconds")));
    parser.addOption(valueOption(OptionNames::ClientVersion,
                                 QStringLiteral("VERSION of the client's own app 13784 "
                                                "(1.0.0.10b)."),
                                 QStringLiteral("version")));
    parser.addOption(QCommandLineOption(QString::fromLatin1(OptionNames::ExitWithParent),
                                        QStringLiteral("Stop when the starting process ends.")));
    parser.addOption(valueOption(OptionNames::ReleaseDir,
                                 QStringLiteral("Serve the files under this folder as the "
                                                "client's Release.zip (app 13784)."),
                                 QStringLiteral("dir")));
    addNetworkOptions(parser);
    parser.addOption(valueOption(OptionNames::Database,
                                 QStringLiteral("sqlite:PATH or postgresql://user@host:port/db "
                                                "(instead of --db); the password comes from "
                                                "PGPASSWORD or ~/.pgpass."),
                                 QStringLiteral("url")));
    parser.addOption(valueOption(OptionNames::Workers,
                                 QStringLiteral("Threads for database work and password "
                                                "hashing (one per core, at most 8)."),
                                 QStringLiteral("n")));
    parser.addOption(valueOption(OptionNames::NewerVersions,
                                 QStringLiteral("Raise the store version of these apps, so the "
                                                "client sees updates."),
                                 QStringLiteral("id,id...")));
}

// Handles only --database; --db is looked at here just to refuse the pair and is stored by
// readValues. Returning true without the option leaves databaseUrl unset, which database() takes
// as the sign to use the file.
bool readDatabaseOptions(const QCommandLineParser &parser, ServerOptions *options, QString *error)
{
    const QString key = QString::fromLatin1(OptionNames::Database);
    if (!parser.isSet(key))
        return true;
    if (parser.isSet(QString::fromLatin1(OptionNames::Db))) {
        *error = QStringLiteral("Give --db or --database, not both");
        return false;
    }
    const LocationParse parse = parseDatabaseUrl(parser.value(key));
    if (!parse.ok) {
        *error = QStringLiteral("--database: %1").arg(parse.error);
        return false;
    }
    options->databaseUrl = parse.location;
    return true;
}

// Splits at commas and wants 1 to 9 digits in each part, so "12,,13" and "12, 13" both fail.
// Repeated ids are kept.
bool readNewerVersions(const QCommandLineParser &parser, ServerOptions *options, QString *error)
{
    static const QRegularExpression appId(QStringLiteral("^[0-9]{1,9}$"));
    const QString key = QString::fromLatin1(OptionNames::NewerVersions);
    if (!parser.isSet(key))
        return true;
    for (const QString &id : parser.value(key).split(QLatin1Char(','))) {
        if (!appId.match(id).hasMatch()) {
            *error = QStringLiteral("Invalid value \"%1\" for --%2: app ids and commas")
                         .arg(parser.value(key), key);
            return false;
        }
        // Ids are stored as they pass, so a later bad one leaves the earlier ones in the list; the
        // options are not to be used after a false result.
        options->newerVersions.append(id);
    }
    return true;
}

// Both bounds are inclusive. Empty text, trailing letters and numbers beyond 64 bits fail the
// conversion, and value is written only on success.
bool readNumber(const QString &text, qint64 minimum, qint64 maximum, qint64 *value)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < minimum || number > maximum)
        return false;
    *value = number;
    return true;
}

QString badValue(const char *option, const QString &value)
{
    // Both texts go into one arg call, so a "%2" typed by the user is not taken for a placeholder.
    return QStringLiteral("Invalid value \"%1\" for --%2").arg(value, QLatin1String(option));
}

// Splits at the first equals sign: "WS_GetAppInfor=4" gives that method and code 4. Code 0 is
// accepted too.
bool readForcedError(const QString &text, QHash<QString, int> *errors, QString *error)
{
    const int equals = text.indexOf(QLatin1Char('='));
    const QString method = text.left(equals);
    qint64 code = 0;
    // Tests the position first: without an equals sign it is -1, and mid(equals + 1) would then
    // read the whole text as the code.
    if (equals <= 0 || !readNumber(text.mid(equals + 1), 0, INT_MAX, &code)) {
        *error = badValue(OptionNames::ForceError, text);
        return false;
    }
    // A misspelled method is reported at start instead of being stored and matching no call.
    if (!findServiceMethod(method)) {
        *error = QStringLiteral("Unknown method \"%1\" for --force-error").arg(method);
        return false;
    }
    // When a method is given twice, the later code replaces the earlier one.
    errors->insert(method, int(code));
    return true;
}

// "big.bin:2M" gives the name big.bin and 2097152 bytes. Both fields are set together, after all
// checks.
bool readExtraFile(const QString &text, ServerOptions *options, QString *error)
{
    // The first character must be a letter or digit and no slash is allowed, so names such as
    // "../x" or ".x" fail.
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    const QString name = text.left(colon);
    // -1 covers both a missing colon or name and a size that parseByteSize refuses.
    const qint64 size = colon > 0 ? parseByteSize(text.mid(colon + 1)) : -1;
    if (colon <= 0 || size < 0 || name.size() > MaxExtraFileNameLength ||
        !safeName.match(name).hasMatch()) {
        *error = badValue(OptionNames::ExtraFile, text);
        return false;
    }
    options->extraFileName = name;
    options->extraFileSize = size;
    return true;
}

// "127.0.0.1:8080", "[::1]:8080", "0.0.0.0:0"; numeric addresses only.
bool readListen(const QString &text, ServerOptions *options)
{
    // The last colon is the one before the port, since an IPv6 address has colons of its own:
    // "[::1]:8080" splits into "[::1]" and "8080".
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = text.left(colon);
    // Brackets are removed because QHostAddress takes the bare address. A colon in a host without
    // brackets is refused, since "::1:8080" does not tell where the address ends.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return false;
    qint64 port = 0;
    const QHostAddress address(host);
    // A host name is not looked up: it gives a null address and fails here. Port 0 is allowed.
    if (colon <= 0 || address.isNull() || !readNumber(text.mid(colon + 1), 0, MaxPort, &port))
        return false;
    options->listenAddress = address;
    options->port = int(port);
    return true;
}

// An http or https address with a host and nothing after its path.
bool readPublicUrl(const QString &text, ServerOptions *options)
{
    // Strict mode refuses bad characters where the default mode would try to repair them.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    QString clean = url.toString(QUrl::FullyEncoded);
    // Closing slashes are removed, so a path of "/store/" is kept as "/store" and a lone "/"
    // disappears. Code that joins a path to this address has to supply the slash.
    while (clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    options->publicUrl = clean;
    return true;
}

bool readNetworkValues(const QCommandLineParser &parser, ServerOptions *options, QString *error)
{
    const QString listen = QString::fromLatin1(OptionNames::Listen);
    if (parser.isSet(listen)) {
        // readValues has already stored the value of --port, and readListen would silently
        // overwrite it.
        if (parser.isSet(QString::fromLatin1(OptionNames::Port))) {
            *error = QStringLiteral("Give either --listen or --port, not both");
            return false;
        }
        if (!readListen(parser.value(listen), options)) {
            *error = badValue(OptionNames::Listen, parser.value(listen));
            return false;
        }
    }
    const QString publicUrl = QString::fromLatin1(OptionNames::PublicUrl);
    if (parser.isSet(publicUrl) && !readPublicUrl(parser.value(publicUrl), options)) {
        *error = badValue(OptionNames::PublicUrl, parser.value(publicUrl));
        return false;
    }
    const QString connections = QString::fromLatin1(OptionNames::MaxConnections);
    qint64 cap = 0;
    if (parser.isSet(connections)) {
        if (!readNumber(parser.value(connections), 1, INT_MAX, &cap)) {
            *error = badValue(OptionNames::MaxConnections, parser.value(connections));
            return false;
        }
        options->connectionLimits.maxConnections = int(cap);
    }
    options->wrongDigest = parser.isSet(QString::fromLatin1(OptionNames::WrongDigest));
    return true;
}

// Stores values as it goes, so the options are complete only when it returns true. The checks run
// in a fixed order, and the user sees the message of the first that fails, not the first bad
// option on the command line.
bool readValues(const QCommandLineParser &parser, ServerOptions *options, QString *error)
{
    // Shared by int and 64-bit fields: the unary plus gives the plain value type of the target, to
    // which the checked number is converted. The maximum passed in must therefore fit that type,
    // hence INT_MAX for int fields. An unset option counts as success and leaves the default.
    auto number = [&](const char *name, qint64 minimum, qint64 maximum, auto *target) {
        const QString key = QString::fromLatin1(name);
        if (!parser.isSet(key))
            return true;
        qint64 value = 0;
        if (!readNumber(parser.value(key), minimum, maximum, &value)) {
            *error = badValue(name, parser.value(key));
            return false;
        }
        *target = decltype(+*target)(value);
        return true;
    };
    // Zero is a valid delay or cut-off, but rate, idle time and workers start at 1. An explicit
    // worker count may reach eight times MaxWorkers, while the automatic one in effectiveWorkers
    // stops at MaxWorkers.
    if (!number(OptionNames::Port, 0, MaxPort, &options->port) ||
        !number(OptionNames::Latency, 0, INT_MAX, &options->latencyMs) ||
        !number(OptionNames::DropAfter, 0, LLONG_MAX, &options->dropAfterBytes) ||
        !number(OptionNames::Rate, 1, LLONG_MAX, &options->rateBytesPerSecond) ||
        !number(OptionNames::SessionIdle, 1, INT_MAX, &options->sessionIdleSeconds) ||
        !number(OptionNames::Workers, 1, ServerOptions::MaxWorkers * 8, &options->workers))
        return false;
    if (!readDatabaseOptions(parser, options, error) || !readNewerVersions(parser, options, error))
        return false;
    // values returns every occurrence of the repeatable option, where value would return just the
    // last.
    for (const QString &forced : parser.values(QString::fromLatin1(OptionNames::ForceError))) {
        if (!readForcedError(forced, &options->forcedErrors, error))
            return false;
    }
    const QString extra = QString::fromLatin1(OptionNames::ExtraFile);
    if (parser.isSet(extra) && !readExtraFile(parser.value(extra), options, error))
        return false;
    const QString version = QString::fromLatin1(OptionNames::ClientVersion);
    if (parser.isSet(version)) {
        // An option given with an empty value is an error, not the same as leaving it out.
        if (parser.value(version).isEmpty()) {
            *error = badValue(OptionNames::ClientVersion, {});
            return false;
        }
        options->clientVersion = parser.value(version);
    }
    // Empty paths are refused because an empty string later means "not given", as in
    // effectiveFilesDir; the mistake would otherwise pass for the default.
    for (const char *path : {OptionNames::Db, OptionNames::FilesDir, OptionNames::ReleaseDir}) {
        const QString key = QString::fromLatin1(path);
        if (parser.isSet(key) && parser.value(key).isEmpty()) {
            *error = badValue(path, {});
            return false;
        }
    }
    options->exitWithParent = parser.isSet(QString::fromLatin1(OptionNames::ExitWithParent));
    // Assigned only when given, so that the default file name survives. The two folders below need
    // no such test, as an unset option reads as empty.
    if (parser.isSet(QString::fromLatin1(OptionNames::Db)))
        options->databaseFile = parser.value(QString::fromLatin1(OptionNames::Db));
    options->filesDir = parser.value(QString::fromLatin1(OptionNames::FilesDir));
    options->releaseDir = parser.value(QString::fromLatin1(OptionNames::ReleaseDir));
    return readNetworkValues(parser, options, error);
}

} // namespace

// The location from --database comes first; without it the database is the SQLite file.
DatabaseLocation ServerOptions::database() const
{
    return databaseUrl ? *databaseUrl : DatabaseLocation::sqlite(databaseFile);
}

// Zero means no count was given, since the option itself starts at 1. The core count is then held
// between 1 and MaxWorkers, so at least one worker results.
int ServerOptions::effectiveWorkers() const
{
    return workers > 0 ? workers : qBound(1, QThread::idealThreadCount(), MaxWorkers);
}

// A folder that was given is returned as it stands; otherwise the place depends on the kind of
// database.
QString ServerOptions::effectiveFilesDir() const
{
    if (!filesDir.isEmpty())
        return filesDir;
    // A PostgreSQL location has no file to sit beside, so the folder goes into the current
    // directory.
    if (databaseUrl && databaseUrl->isPostgresql())
        return QDir::current().filePath(QString::fromLatin1(FilesDirBesideDatabase));
    // A relative file is resolved against the current directory first: for "data/store.db" the
    // folder lies inside "data".
    return QFileInfo(database().file)
        .absoluteDir()
        .filePath(QString::fromLatin1(FilesDirBesideDatabase));
}

// Units are powers of 1024 in either case, so "2k" is 2048. Returns -1 for text of another form or
// a size beyond 64 bits; 0 is a valid size, so callers must test for below zero.
qint64 parseByteSize(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,15})([KMG]?)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return -1;
    const qint64 number = match.captured(1).toLongLong();
    const QString unit = match.captured(2).toUpper();
    const int shift = unit == QLatin1String("K")   ? 10
                      : unit == QLatin1String("M") ? 20
                      : unit == QLatin1String("G") ? 30
                                                   : 0;
    // Compared before shifting, because a signed overflow could not be detected reliably
    // afterwards. With G the largest number allowed is 8589934591.
    if (number > (LLONG_MAX >> shift))
        return -1;
    return number << shift;
}

// The outcome is in ok; when it is false, error says why and the options may be only partly
// filled.
ParsedOptions parseServerOptions(const QStringList &arguments)
{
    ParsedOptions parsed;
    QCommandLineParser parser;
    addOptions(parser);
    // Taken before parsing, so the help text is there even when the arguments are wrong.
    parsed.helpText = parser.helpText();
    // The parser treats the first entry as the program name, so one is put in front and the
    // arguments must come without it. parse returns its errors, where process would print them and
    // end the program.
    if (!parser.parse(QStringList{QStringLiteral("velstore-server")} + arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parsed.error =
            QStringLiteral("Unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return parsed;
    }
    // Set before the values are read, so a request for help is still seen when one of them is bad.
    // An unknown option or a stray word returns earlier and leaves it unset.
    parsed.helpRequested = parser.isSet(QStringLiteral("help"));
    parsed.ok = readValues(parser, &parsed.options, &parsed.error);
    return parsed;
}

} // namespace velserver
