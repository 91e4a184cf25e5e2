#pragma once

#include <QString>

// The os and bits texts sent with a download-link request.
class SystemInfo
{
public:
    static constexpr const char *Unknown = "UnKnown";
    static constexpr const char *BitsText = "32-bit Operating SysTem";

    SystemInfo();

    // The running system's name from the Windows version table; "UnKnown"
    // when the table does not know it (and on every other system).
    QString osVersion();
    // Always the same text; the system is not asked.
    QString bits();

    QString osName() const { return m_osName; }
    QString osBits() const { return m_osBits; }

    // The table: name of a Windows version key, empty for an unknown key.
    static QString osNameForWindowsVersion(int key);
    // The table key of a Windows release number (major.minor); 0 if none.
    static int windowsVersionKey(int major, int minor);

private:
    QString m_osName;
    QString m_osBits;
};
