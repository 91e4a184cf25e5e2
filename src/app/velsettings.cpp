/*
 * Reads the client's settings from an INI file and puts built-in defaults in place of unusable
 * entries. The getters for configured values go through value(), which opens the file anew and
 * treats an empty entry like a missing one; they then tidy slashes or check numbers. Nothing is
 * cached, so the getters can be called in any order.
 */
#include "velsettings.h"

#include <QDir>
#include <QSettings>

namespace {
constexpr int DefaultTimeoutSeconds = 30;
constexpr qint64 DefaultMaxUnpackedMiB = 8192;
} // namespace

QString VelSettings::defaultStoreBaseUrl()
{
    return QStringLiteral("http://127.0.0.1:8080");
}

QString VelSettings::defaultDeviceString()
{
    return QStringLiteral("Velmor Engine");
}

QString VelSettings::defaultAppsRoot()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:/Velmor/Apps/");
#else
    return QDir::homePath() + QStringLiteral("/Velmor/Apps/");
#endif
}

int VelSettings::defaultWsTimeoutSeconds()
{
    return DefaultTimeoutSeconds;
}

QString VelSettings::value(const char *key, const QString &fallback)
{
    const QSettings settings(QDir::current().filePath(QLatin1String(FileName)),
                             QSettings::IniFormat);
    const QString text = settings.value(QLatin1String(key)).toString();
    return text.isEmpty() ? fallback : text;
}

QString VelSettings::storeBaseUrl()
{
    QString url = value("store/baseUrl", defaultStoreBaseUrl());
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString VelSettings::deviceString()
{
    return value("engine/deviceString", defaultDeviceString());
}

QString VelSettings::appsRoot()
{
    // The final slash is added only if absent, so "D:/Apps" and "D:/Apps/" both give "D:/Apps/".
    QString root = QDir::fromNativeSeparators(value("install/appsRoot", defaultAppsRoot()));
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

int VelSettings::wsTimeoutSeconds()
{
    bool ok = false;
    const int seconds = value("ws/timeoutSeconds", QString()).toInt(&ok);
    // Text that is not a whole number fails the conversion, and zero or less is rejected: "abc"
    // and "0" give 30, "45" gives 45.
    return ok && seconds > 0 ? seconds : defaultWsTimeoutSeconds();
}

qint64 VelSettings::defaultMaxUnpackedMiB()
{
    return DefaultMaxUnpackedMiB;
}

qint64 VelSettings::maxUnpackedMiB()
{
    bool ok = false;
    const qint64 mib = value("install/maxUnpackedMiB", QString()).toLongLong(&ok);
    return ok && mib > 0 ? mib : defaultMaxUnpackedMiB();
}
