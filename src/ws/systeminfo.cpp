/*
 * Turns the running Windows release into a descriptive text by two table lookups: major and minor
 * number to a key, then key to a name. Both stored texts start as the unknown value and change
 * only through osVersion and bits, so the plain getters return that value until those have been
 * called. A release missing from the first table passes on as key 0, then as an empty name, and
 * leaves the stored text as it was.
 */
#include "systeminfo.h"

#include <QOperatingSystemVersion>

namespace {
struct WindowsName
{
    int key;
    const char *name;
};

// Searched by exact key. The keys are single values, not flags to combine: 0x0003 is an entry of
// its own, not 0x0001 with 0x0002.
constexpr WindowsName WindowsNames[] = {
    {0x0001, "Windows 3.1 with Win 32s"},
    {0x0002, "Windows 95"},
    {0x0003, "Windows 98"},
    {0x0004, "Windows Me"},
    {0x000f, "MS-DOS-based version of Windows"},
    {0x0010, "Windows NT (operating system version 4.0),Operating system version 4.0, corresponds "
             "to Windows NT"},
    {0x0020, "Windows 2000 (operating system version 5.0),Operating system version 5.0, "
             "corresponds to Windows 2000"},
    {0x0030, "Windows XP (operating system version 5.1),Operating system version 5.1, "
             "corresponds to Windows XP"},
    {0x0040, "Windows Server 2003, Windows Server 2003 R2, Windows Home Server, Windows XP "
             "Professional x64 Edition (operating system version 5.2),Operating system version "
             "5.2, corresponds to Windows Server 2003, Windows Server 2003 R2, Windows Home "
             "Server, and Windows XP Professional x64 Edition"},
    {0x0080, "Windows Vista, Windows Server 2008 (operating system version 6.0),Operating system "
             "version 6.0, corresponds to Windows Vista and Windows Server 2008"},
    {0x0090, "Windows 7, Windows Server 2008 R2 (operating system version 6.1),Operating system "
             "version 6.1, corresponds to Windows 7 and Windows Server 2008 R2"},
    {0x00f0, "NT-based version of Windows"},
    {0x0100, "Windows CE"},
    {0x0200, "Windows CE .NET"},
    {0x0300, "Windows CE 5.x"},
    {0x0400, "Windows CE 6.x"},
    {0x0f00, "CE-based version of Windows"},
};

struct WindowsRelease
{
    int major;
    int minor;
    int key;
};

// The NT releases the table names; newer ones are not in it.
constexpr WindowsRelease WindowsReleases[] = {
    {4, 0, 0x0010}, {5, 0, 0x0020}, {5, 1, 0x0030}, {5, 2, 0x0040}, {6, 0, 0x0080}, {6, 1, 0x0090},
};
} // namespace

SystemInfo::SystemInfo() : m_osName(QLatin1String(Unknown)), m_osBits(QLatin1String(Unknown)) {}

QString SystemInfo::osNameForWindowsVersion(int key)
{
    for (const WindowsName &entry : WindowsNames) {
        if (entry.key == key)
            return QLatin1String(entry.name);
    }
    return QString();
}

// Both numbers must match exactly: 6.1 gives 0x0090, while 6.2 and 10.0 give 0, which is no key of
// the name table.
int SystemInfo::windowsVersionKey(int major, int minor)
{
    for (const WindowsRelease &release : WindowsReleases) {
        if (release.major == major && release.minor == minor)
            return release.key;
    }
    return 0;
}

QString SystemInfo::osVersion()
{
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    if (current.type() == QOperatingSystemVersion::Windows) {
        const QString name = osNameForWindowsVersion(
            windowsVersionKey(current.majorVersion(), current.minorVersion()));
        // An empty name must not overwrite the unknown text, which is what a 10.0 system keeps.
        if (!name.isEmpty())
            m_osName = name;
    }
    return m_osName;
}

QString SystemInfo::bits()
{
    m_osBits = QLatin1String(BitsText);
    return m_osBits;
}
