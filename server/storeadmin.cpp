/*
 * Carries out the store's maintenance commands from a command line: adding an app, listing apps,
 * setting a version and adding a user. A command name is tested with isCommand, then run hands the
 * arguments and three streams to a Session, which parses them, works out the database and files
 * folder, and branches to one method per command. Each of these checks its arguments before it
 * opens the database, so a mistyped command leaves the store untouched. The result is a process
 * exit code, with output on one stream and error messages on the other.
 */
#include "storeadmin.h"

#include "appimport.h"
#include "catalogbuilder.h"
#include "democatalogue.h"
#include "passwordhash.h"
#include "serveroptions.h"
#include "storedatabase.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace velserver {

namespace {

// 1 means the command was understood but the work failed; 2 means the command line or the input
// was wrong.
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Session::run branches on these same names, so a new command needs an entry here and a branch
// there.
const QStringList Commands{QStringLiteral("add-app"), QStringLiteral("list-apps"),
                           QStringLiteral("set-version"), QStringLiteral("add-user")};

// The value name must not be empty: it is what makes the option take a value instead of being a
// bare switch.
QCommandLineOption option(const char *name, const char *description, const char *value)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                              QString::fromLatin1(value));
}

// The parser gets no default values; those in parentheses are only help text. An option left out
// stays unset, which readLocation relies on.
void addLocationOptions(QCommandLineParser *parser)
{
    parser->addOption(option("db", "SQLite database file (velstore-server.db).", "file"));
    parser->addOption(option("database", "sqlite:PATH or postgresql://user@host:port/db.", "url"));
    parser->addOption(option("files-dir", "Folder of pictures and packages.", "dir"));
}

// Added for add-app alone, so "list-apps --price 3" is refused as an unknown option.
void addAppOptions(QCommandLineParser *parser)
{
    parser->addOption(option("package", "The package file (ZIP or program).", "file"));
    parser->addOption(option("icon", "The icon, a PNG file.", "file"));
    parser->addOption(option("name", "The app's name.", "text"));
    parser->addOption(option("screenshot", "A screenshot, PNG or JPEG; repeatable.", "file"));
    parser->addOption(option("category", "Category id or name (the first category).", "c"));
    parser->addOption(option("price", "Price such as 4.99 (0, free).", "price"));
    parser->addOption(option("version", "Version (1.0).", "text"));
    parser->addOption(option("description", "Description; may hold <b> and <i>.", "text"));
    parser->addOption(option("exe", "Program in the package (the package's name).", "name"));
    parser->addOption(option("id", "App id (one above the highest).", "id"));
}

// The server's own option reader fills in the database and files folder, so
// both find the same ones.
bool readLocation(const QCommandLineParser &parser, ServerOptions *options, QString *error)
{
    // Only options that were given are passed on, so the defaults in ServerOptions stand for the
    // rest. On failure *options is left as it was.
    QStringList arguments;
    for (const char *name : {"db", "database", "files-dir"}) {
        const QString key = QString::fromLatin1(name);
        if (parser.isSet(key))
            arguments << QStringLiteral("--") + key << parser.value(key);
    }
    const ParsedOptions parsed = parseServerOptions(arguments);
    if (!parsed.ok) {
        *error = parsed.error;
        return false;
    }
    *options = parsed.options;
    return true;
}

// One command from parsing to exit code. The streams are held by reference and must outlive it.
class Session
{
public:
    Session(QTextStream &in, QTextStream &out, QTextStream &err) : m_in(in), m_out(out), m_err(err)
    {}

    int run(const QStringList &arguments)
    {
        const QString command = arguments.value(0);
        QCommandLineParser parser;
        parser.addHelpOption();
        addLocationOptions(&parser);
        if (command == QLatin1String("add-app"))
            addAppOptions(&parser);
        // The parser skips the first element as the program name; without the one put in front,
        // the command itself would be lost. Unlike process(), parse() neither exits nor acts on
        // --help, so both are handled here.
        if (!parser.parse(QStringList{QStringLiteral("velstore-server")} + arguments))
            return usage(parser.errorText());
        if (parser.isSet(QStringLiteral("help"))) {
            m_out << "velstore-server " << command << ":\n" << parser.helpText();
            return 0;
        }
        // Drops the command name: "set-version 13784 2.0" leaves two arguments, the count
        // setVersion expects.
        m_positional = parser.positionalArguments().mid(1);
        QString error;
        if (!readLocation(parser, &m_options, &error))
            return usage(error);
        if (command == QLatin1String("add-app"))
            return addApp(parser);
        if (command == QLatin1String("list-apps"))
            return expectArguments(0) ? listApps() : ExitUsage;
        if (command == QLatin1String("set-version"))
            return expectArguments(2) ? setVersion() : ExitUsage;
        // Reached for any other name, so the caller must have checked it with isCommand first.
        return expectArguments(1) ? addUser() : ExitUsage;
    }

private:
    int usage(const QString &message)
    {
        m_err << "velstore-server: " << message << "\n";
        return ExitUsage;
    }

    int failed(const QString &message)
    {
        m_err << "velstore-server: " << message << "\n";
        return ExitFailed;
    }

    // Reports a wrong count itself, so callers just return ExitUsage on false.
    bool expectArguments(int count)
    {
        if (m_positional.size() == count)
            return true;
        usage(
            QStringLiteral("expected %1 argument(s), got %2").arg(count).arg(m_positional.size()));
        return false;
    }

    // Opened as the server opens it: an empty database gets the demo
    // catalogue, so categories and accounts exist. Its apps are imported
    // from the files folder when it holds them, or from a drawing of them.
    bool openDatabase(QString *error)
    {
        if (!m_database.open(m_options.database(), error))
            return false;
        const CatalogBuilder files(m_options.effectiveFilesDir());
        const QString sources = files.isBuilt() ? m_options.effectiveFilesDir() : QString();
        if (!m_database.seedWhenEmpty(demoCatalogue(), sources)) {
            *error = m_database.lastError();
            return false;
        }
        return true;
    }

    int addApp(const QCommandLineParser &parser)
    {
        AppImport import;
        // An option left out reads as empty text.
        auto text = [&](const char *name) { return parser.value(QString::fromLatin1(name)); };
        import.package = text("package");
        import.icon = text("icon");
        import.name = text("name");
        import.screenshots = parser.values(QStringLiteral("screenshot"));
        import.category = text("category");
        import.price = text("price");
        import.version = text("version");
        import.description = text("description");
        import.exeName = text("exe");
        import.id = text("id");
        if (!m_positional.isEmpty())
            return usage(QStringLiteral("unexpected argument \"%1\"").arg(m_positional.first()));
        QString error;
        if (!import.checkArguments(&error))
            return usage(error);
        if (!openDatabase(&error))
            return failed(error);
        CatalogBuilder files(m_options.effectiveFilesDir());
        const std::optional<AppRecord> added = import.addTo(&m_database, files, &error);
        if (!added)
            return failed(error);
        m_out << "Added app " << added->id << " \"" << added->name << "\"\n";
        return 0;
    }

    int listApps()
    {
        QString error;
        // Listing can write too: an empty database is seeded before it is read.
        if (!openDatabase(&error))
            return failed(error);
        const auto apps = m_database.apps();
        // No value means the query failed; an empty list is a valid answer and prints just the
        // header.
        if (!apps)
            return failed(m_database.lastError());
        m_out << "ID\tVERSION\tPRICE\tCATEGORY\tDOWNLOADS\tNAME\n";
        for (const AppRecord &app : *apps)
            m_out << app.id << '\t' << app.version << '\t' << formatPrice(app.priceCents) << '\t'
                  << app.categoryId << '\t' << app.downloads << '\t' << app.name << '\n';
        return 0;
    }

    int setVersion()
    {
        const QString id = m_positional.at(0);
        // Trimmed first, so "  " counts as empty and " 2.0 " is stored as "2.0".
        const QString version = m_positional.at(1).trimmed();
        if (version.isEmpty())
            return usage(QStringLiteral("the version is empty"));
        QString error;
        if (!openDatabase(&error))
            return failed(error);
        std::optional<AppRecord> app;
        // False is a database failure, while true with no value means the app does not exist; each
        // gets its own message.
        if (!m_database.findApp(id, &app))
            return failed(m_database.lastError());
        if (!app)
            return failed(QStringLiteral("there is no app %1").arg(id));
        if (!m_database.setAppVersion(id, version))
            return failed(m_database.lastError());
        m_out << "App " << id << " is at version " << version << "\n";
        return 0;
    }

    int addUser()
    {
        const QString user = m_positional.at(0);
        // Checked before reading standard input, so a bad name is refused without waiting for a
        // password.
        if (!AppImport::isPlainId(user))
            return usage(QStringLiteral("a user name is letters, digits, '.', '_' and '-'"));
        // The password comes from standard input, so it never shows in the
        // process list or the shell's history.
        const QString password = m_in.readLine();
        // End of input also reads as empty, so a closed or empty input is refused like a blank
        // line.
        if (password.isEmpty())
            return usage(QStringLiteral("give the password as a line on standard input"));
        QString error;
        if (!openDatabase(&error))
            return failed(error);
        std::optional<PasswordHash> existing;
        if (!m_database.findCredentials(user, &existing))
            return failed(m_database.lastError());
        // An existing account is refused, so this command does not change its password.
        if (existing)
            return failed(QStringLiteral("the user %1 exists already").arg(user));
        // Just the salted hash is handed to the database, not the clear password.
        if (!m_database.addUser(user, PasswordHash::create(password)))
            return failed(m_database.lastError());
        m_out << "Added user " << user << "\n";
        return 0;
    }

    QTextStream &m_in;
    QTextStream &m_out;
    QTextStream &m_err;
    // The arguments after the command name, options removed; set by run before any command method
    // reads them.
    QStringList m_positional;
    // Holds defaults until readLocation succeeds; openDatabase takes both the database and the
    // files folder from here.
    ServerOptions m_options;
    StoreDatabase m_database;
};

} // namespace

bool StoreAdmin::isCommand(const QString &argument)
{
    // An exact match: "Add-App" is not a command.
    return Commands.contains(argument);
}

int StoreAdmin::run(const QStringList &arguments, QTextStream &in, QTextStream &out,
                    QTextStream &err)
{
    // A new Session for each call, so no parsed options or open database carry over to the next
    // command.
    return Session(in, out, err).run(arguments);
}

} // namespace velserver
