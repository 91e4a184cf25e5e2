/*
 * Compares the store's version of the client with the running one and, if the user agrees,
 * downloads the update and hands over to the updater program. After sign-in the steps run in
 * order: fetch the version, ask, stop downloads and running apps, request a link, download in a
 * dialog, start the updater and emit closeProgram. Requests and dialogs wait in nested event
 * loops, during which the view, and this object as its child, can be deleted.
 */
#include "view/selfupdateoffer.h"

#include "app/velmessagebox.h"
#include "install/velupdate.h"
#include "model/velglobalapp.h"
#include "view/appprocesses.h"
#include "view/downloadcoordinator.h"
#include "ws/systeminfo.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QWidget>

#include <memory>

namespace {

// A reply's code: the session expired (2), the request failed (above).
constexpr int ExpiredCode = 2;

} // namespace

SelfUpdateOffer::SelfUpdateOffer(QWidget *view, DownloadCoordinator &downloads,
                                 AppProcesses &processes)
    : QObject(view), m_view(view), m_downloads(downloads), m_processes(processes)
{
    SystemInfo info;
    m_systemName = info.osVersion();
    m_bits = info.bits();
}

SelfUpdateOffer::Outcome SelfUpdateOffer::afterSignIn(const Session &session)
{
    QPointer<SelfUpdateOffer> self(this);
    QString version;
    const int code = fetchStoreVersion(session, version);
    // When the view went during the request, members must not be touched; HandedOver fits because
    // the client is closing anyway.
    if (!self)
        return Outcome::HandedOver;
    // fetchStoreVersion yields 0 or a code above 1: 5 becomes RequestFailed, 2 becomes
    // SessionExpired, and 0 goes on to the offer.
    if (code > ExpiredCode)
        return Outcome::RequestFailed;
    if (code == ExpiredCode)
        return Outcome::SessionExpired;
    return offerUpdate(session, version) ? Outcome::HandedOver : Outcome::Proceed;
}

int SelfUpdateOffer::fetchStoreVersion(const Session &session, QString &version)
{
    int code = 0;
    VelGlobalApp *record = nullptr;
    wsResponseParser::WS_GetAppInfor(
        wsRequestBuilder::WS_GetAppInfor(session.userId, QLatin1String(SelfUpdateAppId),
                                         session.token),
        code, record);
    // Taking ownership before the code is checked frees the record on the error return too.
    const std::unique_ptr<VelGlobalApp> owned(record);
    if (code > 1)
        return code;
    version = record ? record->version() : QString();
    return 0;
}

bool SelfUpdateOffer::offerUpdate(const Session &session, const QString &storeVersion)
{
    // A null version means the reply held no record, so there is nothing to offer.
    if (storeVersion.isNull() || storeVersion == m_clientVersion ||
        !QFile::exists(QLatin1String(UpdaterProgram)))
        return false;
    QPointer<SelfUpdateOffer> self(this);
    if (!askYes(QStringLiteral("There is a new version of VelStore. Do you want to update?")))
        return false;
    // Each yes takes effect at once, before the next question is asked.
    if (m_downloads.hasDownloads()) {
        if (!askYes(QStringLiteral("Some apps are being downloaded. To update, you have to stop "
                                   "them. Do you want to continue?")))
            return false;
        m_downloads.stopAll();
    }
    if (m_processes.hasRunningApps()) {
        if (!askYes(QStringLiteral("Some apps are running. To update, you have to stop them. Do "
                                   "you want to continue?")))
            return false;
        m_processes.killAll();
    }
    // A vanished view counts as handed over, since the client is then closing.
    return startSelfUpdate(session, m_systemName, m_bits) == 0 || !self;
}

// Returns 0 after closeProgram is emitted, the service's code when it is above 1, -2 when the user
// has been told of a failure, and -1 when it ends without a message.
int SelfUpdateOffer::startSelfUpdate(const Session &session, const QString &systemName,
                                     const QString &bits)
{
    QPointer<SelfUpdateOffer> self(this);
    int code = 0;
    QString link;
    wsResponseParser::WS_GenDownloadLink(
        wsRequestBuilder::WS_GenDownloadLink(session.userId, QLatin1String(SelfUpdateAppId),
                                             session.token, systemName, bits),
        code, link);
    if (!self)
        return code > 1 ? code : -1;
    if (code > 1)
        return code;
    // On the heap, as every dialog of the view: the view may go meanwhile
    // and takes the dialog with it.
    QPointer<VelUpdate> dialog =
        new VelUpdate(QStringLiteral("Updating your version..."), link, m_view);
    const int result = dialog->exec();
    if (!self)
        return -1;
    // The reason is copied out before the dialog is deleted, because the message below still needs
    // it.
    const QString reason = dialog ? dialog->failureReason() : QString();
    delete dialog.data();
    switch (result) {
    case VelUpdate::Downloaded:
        // Started detached so that the updater outlives this process, which is about to close.
        QProcess::startDetached(QDir::current().absoluteFilePath(QLatin1String(UpdaterProgram)), {},
                                QDir::currentPath());
        emit closeProgram();
        return 0;
    case VelUpdate::NoFileAddress:
        tell(QStringLiteral("Can't find link to download this application!"));
        return -2;
    case VelUpdate::CannotCreateFile:
    case VelUpdate::DownloadFailed:
        tell(QStringLiteral("Error when downloading update version!") +
             (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
        return -2;
    default:
        return -1;
    }
}

void SelfUpdateOffer::tell(const QString &text)
{
    VelMessageBox::ask(text, VelMessageBox::Ok, m_view);
}

bool SelfUpdateOffer::askYes(const QString &question)
{
    return VelMessageBox::ask(question, VelMessageBox::Yes | VelMessageBox::No, m_view) ==
           VelMessageBox::Yes;
}
