/*
 * Routes Qt's messages through handleMessage(), which appends a masked line to the log file and
 * passes warnings and worse on to the handler that was there before. The file pointer is shared
 * between threads under fileMutex, and a flag per thread stops a message from re-entering the
 * write.
 */
#include "vellog.h"

#include "app/logfile.h"
#include "app/logredaction.h"

#include <QDateTime>

#include <atomic>
#include <memory>
#include <mutex>

namespace {
// Held while a line is written, so that uninstall() never closes the file
// under a worker thread's message.
std::mutex fileMutex;
std::unique_ptr<LogFile> logFile;
// Atomic because handleMessage() reads it after releasing fileMutex.
std::atomic<QtMessageHandler> previousHandler{nullptr};
// A message raised while a line is written (a file warning) must not come
// back into the file.
thread_local bool writingLine = false;

const char *severity(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "info";
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Besides looping, a nested message would lock fileMutex twice on one thread, which std::mutex
    // does not allow.
    if (!writingLine) {
        writingLine = true;
        {
            const std::lock_guard<std::mutex> lock(fileMutex);
            if (logFile)
                logFile->append(VelLog::formatLine(type, context.category, message));
        }
        writingLine = false;
    }
    const QtMessageHandler previous = previousHandler.load();
    // Types are compared by name because QtInfoMsg has a higher number than QtFatalMsg, so an
    // ordering test would misjudge it.
    if (type != QtDebugMsg && type != QtInfoMsg && previous)
        previous(type, context, LogRedaction::redact(message));
}
} // namespace

QByteArray VelLog::formatLine(QtMsgType type, const char *category, const QString &message)
{
    const QString time = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    const QString line = time + QLatin1Char(' ') + QLatin1String(severity(type)) +
                         QLatin1Char(' ') + QLatin1String(category ? category : "default") +
                         QLatin1String(": ") + LogRedaction::redact(message) + QLatin1Char('\n');
    return line.toUtf8();
}

void VelLog::install(const QString &path)
{
    {
        const std::lock_guard<std::mutex> lock(fileMutex);
        // A repeated install keeps the first file. Going on would also record handleMessage as its
        // own previous handler, and warnings would then recurse without end.
        if (logFile)
            return;
        logFile = std::make_unique<LogFile>(path);
    }
    previousHandler = qInstallMessageHandler(handleMessage);
}

void VelLog::uninstall()
{
    if (!isInstalled())
        return;
    // The handler is restored before the file is closed. A message already under way in another
    // thread then either finishes its line first or finds no file and skips it.
    qInstallMessageHandler(previousHandler.load());
    const std::lock_guard<std::mutex> lock(fileMutex);
    logFile.reset();
}

bool VelLog::isInstalled()
{
    const std::lock_guard<std::mutex> lock(fileMutex);
    return logFile != nullptr;
}
