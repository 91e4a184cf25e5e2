#include "downloadfailure.h"

namespace {
constexpr qint64 BytesPerMiB = 1024 * 1024;

qint64 wholeMiB(qint64 bytes)
{
    return (qMax<qint64>(0, bytes) + BytesPerMiB - 1) / BytesPerMiB;
}
} // namespace

DownloadFailure::DownloadFailure(Cause cause, qint64 first, qint64 second)
    : m_cause(cause), m_first(first), m_second(second)
{}

DownloadFailure DownloadFailure::refused(int httpStatus)
{
    return DownloadFailure(Cause::StoreRefused, httpStatus);
}

DownloadFailure DownloadFailure::noSpace(qint64 neededBytes, qint64 freeBytes)
{
    return DownloadFailure(Cause::NoSpace, neededBytes, freeBytes);
}

DownloadFailure DownloadFailure::installerFailed(int exitCode)
{
    return DownloadFailure(Cause::InstallerFailed, exitCode);
}

QString DownloadFailure::reason() const
{
    switch (m_cause) {
    case Cause::None:
    case Cause::Cancelled:
        return QString();
    case Cause::NoFileAddress:
        return QStringLiteral("The store's download page named no package.");
    case Cause::StoreSilent:
        return QStringLiteral("The store stopped answering.");
    case Cause::StoreRefused:
        return QStringLiteral("The store refused the download (HTTP status %1).").arg(m_first);
    case Cause::BadAnswer:
        return QStringLiteral("The store sent an answer that does not fit the request.");
    case Cause::PackageChanged:
        return QStringLiteral("The package changed on the store during the download.");
    case Cause::MalformedDigest:
        return QStringLiteral("The store announced a package check that cannot be read.");
    case Cause::DigestMismatch:
        return QStringLiteral("The package did not match what the store announced.");
    case Cause::BadName:
        return QStringLiteral("The store named the package or the app in a way that cannot "
                              "be used on this computer.");
    case Cause::CannotWrite:
        return QStringLiteral("A file could not be written; the disk may be full.");
    case Cause::NoSpace:
        return QStringLiteral("Not enough free space: needs %1 MiB, %2 MiB free.")
            .arg(wholeMiB(m_first))
            .arg(qMax<qint64>(0, m_second) / BytesPerMiB);
    case Cause::CannotInstall:
        return QStringLiteral("The folder for the app could not be made.");
    case Cause::DamagedPackage:
        return QStringLiteral("The package is damaged or unsafe.");
    case Cause::InstallerFailed:
        return QStringLiteral("The installer failed with code %1.").arg(m_first);
    case Cause::Unspecified:
        break;
    }
    return QStringLiteral("The installation did not complete.");
}

QString DownloadFailure::message(const QString &appName) const
{
    if (m_cause == Cause::CannotInstall)
        return QLatin1String(CannotInstallText) + QLatin1Char('\n') + appName +
               QLatin1String(": ") + reason();
    return appName + QLatin1String(" could not be installed.\n") + reason();
}
