/*
 * Holds one cause of failure and turns it into text for the user. reason() picks a sentence by
 * cause, fills in the HTTP status or passes the install step's words through asSentence(), and
 * message() adds the app's name. Causes without words of their own share the closing sentence of
 * reason().
 */
#include "downloadfailure.h"

namespace {
// "the installer failed" reads as "The installer failed."
QString asSentence(const QString &words)
{
    QString sentence = words;
    // Indexing needs a first character. An empty text would come out as a lone ".", which is why
    // reason() tests for it beforehand.
    if (!sentence.isEmpty())
        sentence[0] = sentence.at(0).toUpper();
    if (!sentence.endsWith(QLatin1Char('.')))
        sentence += QLatin1Char('.');
    return sentence;
}
} // namespace

DownloadFailure::DownloadFailure(Cause cause, qint64 first) : m_cause(cause), m_first(first) {}

DownloadFailure DownloadFailure::refused(int httpStatus)
{
    // The status travels in m_first until reason() puts it into the text: refused(404) gives "The
    // store refused the download (HTTP status 404)."
    return DownloadFailure(Cause::StoreRefused, httpStatus);
}

DownloadFailure DownloadFailure::ofInstall(Cause cause, const QString &installCause)
{
    DownloadFailure failure(cause);
    failure.m_installCause = installCause;
    return failure;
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
    case Cause::CannotInstall:
        if (!m_installCause.isEmpty())
            return asSentence(m_installCause);
        return QStringLiteral("The folder for the app could not be made.");
    case Cause::InstallFailed:
        // Without words from the install step this ends in the general sentence below, the same as
        // Unspecified.
        if (!m_installCause.isEmpty())
            return asSentence(m_installCause);
        break;
    case Cause::Unspecified:
        break;
    }
    return QStringLiteral("The installation did not complete.");
}

QString DownloadFailure::message(const QString &appName) const
{
    // For an app "Chess" without an install cause, the line after the fixed text reads "Chess: The
    // folder for the app could not be made."
    if (m_cause == Cause::CannotInstall)
        return QLatin1String(CannotInstallText) + QLatin1Char('\n') + appName +
               QLatin1String(": ") + reason();
    return appName + QLatin1String(" could not be installed.\n") + reason();
}
