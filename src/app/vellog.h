#pragma once

#include <QString>

// The program's log: every message that the logging rules let through
// (see logcategories.h) goes, secrets masked, to a rotated file in the
// working directory; warnings and worse also reach the previous handler
// (the terminal). Installed once start-up has succeeded, so that a start
// that stops early writes no file.
class VelLog
{
public:
    static constexpr const char *FileName = "VelStore.log";

    // Starts writing to path (FileName in the working directory by default).
    static void install(const QString &path = QLatin1String(FileName));
    // Back to the previous handler; the file is closed.
    static void uninstall();
    static bool isInstalled();

    // One line of the file: time, severity, category, the masked message.
    static QByteArray formatLine(QtMsgType type, const char *category, const QString &message);
};
