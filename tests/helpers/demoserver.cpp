/*
 * Runs velstore-server as a child process and takes its address from the first line it prints.
 * start() ends any earlier run, launches the process and checks that line; only then does
 * baseUrl() hold an address worth passing to writeSettings(). signIn() is static and sends its
 * request through the ws builder and parser, without touching the process.
 */
#include "demoserver.h"

#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace {
constexpr int StopTimeoutMs = 5000;
}

DemoServer::DemoServer() = default;

DemoServer::~DemoServer()
{
    stop();
}

QString DemoServer::program() const
{
    return QStringLiteral(VEL_BIN_DIR) + QStringLiteral("/velstore-server");
}

bool DemoServer::start(const QStringList &extraArguments, int timeoutMs)
{
    stop();
    m_error.clear();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!QFile::exists(program())) {
        m_error = QStringLiteral("demo server not built: ") + program();
        return false;
    }
    // Port 0 leaves the choice of port to the server, so the real number is known only from the
    // line it prints.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"),
                          m_dir.filePath(QStringLiteral("store.db"))};
    arguments += extraArguments;
    m_process.setProgram(program());
    m_process.setArguments(arguments);
    m_process.setWorkingDirectory(m_dir.path());
    // Separate channels keep error output out of the line read as the URL, and let it be quoted in
    // m_error.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start: ") + m_process.errorString();
        return false;
    }
    // The URL wait gets its own full timeout: with 15000 ms, start() can spend 15 s on launching
    // and 15 s more here.
    QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        // New data may be only part of a line, so the loop goes on until a whole line is there,
        // the process ends or time runs out.
        if (m_process.state() != QProcess::Running || deadline.hasExpired() ||
            !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            m_error = QStringLiteral("no base URL printed: ") +
                      QString::fromLocal8Bit(m_process.readAllStandardError());
            stop();
            return false;
        }
    }
    m_baseUrl = QString::fromLatin1(m_process.readLine()).trimmed();
    while (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
    if (!m_baseUrl.startsWith(QLatin1String("http://127.0.0.1:"))) {
        m_error = QStringLiteral("unexpected first line: ") + m_baseUrl;
        stop();
        return false;
    }
    return true;
}

void DemoServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // A process that ignores the polite request for 5 s is killed, so a hanging server cannot
    // block the tests for good.
    if (!m_process.waitForFinished(StopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(StopTimeoutMs);
    }
    m_baseUrl.clear();
}

bool DemoServer::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

bool DemoServer::writeSettings(const QString &baseUrl)
{
    QSettings settings(QDir::current().filePath(QStringLiteral("VelStore.ini")),
                       QSettings::IniFormat);
    settings.setValue(QStringLiteral("store/baseUrl"), baseUrl);
    // QSettings may delay its writes; sync() forces them out now, so that status() reports a
    // failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString DemoServer::signIn(const QString &userId, const QString &password)
{
    // Starts above the accepted codes 0 and 1, so a parse that leaves it untouched gives an empty
    // token.
    int errorCode = 2;
    QString token;
    wsResponseParser::WS_Authenticate(wsRequestBuilder::WS_Authenticate(userId, password),
                                      errorCode, token);
    return errorCode > 1 ? QString() : token;
}
