#pragma once

#include <QString>

// Why a download or an install did not complete, told in plain words. The
// transfer and the install steps each set the cause they know; the user sees
// it under the app's name (message()).
class DownloadFailure
{
public:
    enum class Cause
    {
        None,            // nothing failed (yet)
        Cancelled,       // the user stopped it: nothing is shown
        Unspecified,     // a step failed without saying why
        NoFileAddress,   // the download page held no package address
        StoreSilent,     // the store stopped answering
        StoreRefused,    // an HTTP error status
        BadAnswer,       // an answer that does not fit the request
        PackageChanged,  // the package changed on the store meanwhile
        MalformedDigest, // the announced digest cannot be read
        DigestMismatch,  // the bytes differ from the announced digest
        BadName,         // a name from the store cannot be used on disk
        CannotWrite,     // a file could not be written
        NoSpace,         // needed and free MiB
        CannotInstall,   // the apps root could not be made
        DamagedPackage,  // the archive cannot be unpacked as it is
        InstallerFailed  // setup.exe ended with a code (or could not run)
    };

    static constexpr const char *CannotInstallText =
        "Can't install this application in your computer!";

    DownloadFailure() = default;
    explicit DownloadFailure(Cause cause, qint64 first = 0, qint64 second = 0);

    static DownloadFailure refused(int httpStatus);
    static DownloadFailure noSpace(qint64 neededBytes, qint64 freeBytes);
    static DownloadFailure installerFailed(int exitCode);

    Cause cause() const { return m_cause; }
    bool isSet() const { return m_cause != Cause::None; }
    // Whether the user is told: every failure but their own cancel.
    bool isShown() const { return isSet() && m_cause != Cause::Cancelled; }
    // The cause as one sentence.
    QString reason() const;
    // What the user reads: a fixed first line, then the app and the cause.
    QString message(const QString &appName) const;

private:
    Cause m_cause = Cause::None;
    qint64 m_first = 0;
    qint64 m_second = 0;
};
