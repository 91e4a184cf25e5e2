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
        CannotInstall,   // the app's folder could not be made or prepared
        InstallFailed    // the install step said why (InstallCause)
    };

    static constexpr const char *CannotInstallText =
        "Can't install this application in your computer!";

    DownloadFailure() = default;
    explicit DownloadFailure(Cause cause, qint64 first = 0);

    static DownloadFailure refused(int httpStatus);
    // cause in the install step's own words ("the installer failed with
    // code 3"); for CannotInstall it may be empty.
    static DownloadFailure ofInstall(Cause cause, const QString &installCause);

    Cause cause() const { return m_cause; }
    bool isSet() const { return m_cause != Cause::None; }
    // Whether the user is told: every failure but their own cancel.
    bool isShown() const { return isSet() && m_cause != Cause::Cancelled; }
    // The install step's own words, or empty.
    QString installCause() const { return m_installCause; }
    // The cause as one sentence.
    QString reason() const;
    // What the user reads: a fixed first line, then the app and the cause.
    QString message(const QString &appName) const;

private:
    Cause m_cause = Cause::None;
    qint64 m_first = 0;
    QString m_installCause;
};
