#pragma once

#include <QString>

// The client's few settings, read from "VelStore.ini" in the working
// directory (beside "store.xml"). A missing file or key gives the built-in
// default. The file is read on every call so that a changed working directory
// (as in tests) is honoured; the cost is a small INI read.
class VelSettings
{
public:
    static constexpr const char *FileName = "VelStore.ini";

    // Scheme and host of the store server, no trailing slash.
    static QString storeBaseUrl();
    // Device string of the start-up engine connection.
    static QString deviceString();
    // Root folder of installed apps, ending with "/".
    static QString appsRoot();
    // Transfer timeout of every service call.
    static int wsTimeoutSeconds();
    // The most an app's archive may unpack to.
    static qint64 maxUnpackedMiB();

    static QString defaultStoreBaseUrl();
    static QString defaultDeviceString();
    static QString defaultAppsRoot();
    static int defaultWsTimeoutSeconds();
    static qint64 defaultMaxUnpackedMiB();

private:
    static QString value(const char *key, const QString &fallback);
};
