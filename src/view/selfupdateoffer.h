#pragma once

#include <QObject>
#include <QString>

class AppProcesses;
class DownloadCoordinator;
class QWidget;

// The last step of a sign-in: the store's version of this client and the offer to update.
class SelfUpdateOffer : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *ClientVersion = "1.0.0.10b";
    static constexpr const char *SelfUpdateAppId = "13784";
    static constexpr const char *UpdaterProgram = "./VelUpdate.exe";

    enum class Outcome
    {
        Proceed,        // no update taken: the sign-in goes on to the front page
        RequestFailed,  // the version could not be asked for
        SessionExpired, // the store no longer knows the session
        HandedOver      // the updater runs and the client closes
    };

    // Dialogs are the view's children.
    SelfUpdateOffer(QWidget *view, DownloadCoordinator &downloads, AppProcesses &processes);

    // The signed-in user the store is asked for.
    struct Session
    {
        QString userId;
        QString token;
    };

    Outcome afterSignIn(const Session &session);

    // 0 when obtained; otherwise the request's error code. A reply without a
    // record, or one that is no reply document at all, leaves `version`
    // null: there is nothing to compare.
    int fetchStoreVersion(const Session &session, QString &version);
    // True when the client hands over to the updater and closes.
    bool offerUpdate(const Session &session, const QString &storeVersion);
    int startSelfUpdate(const Session &session, const QString &systemName, const QString &bits);

signals:
    void closeProgram();

private:
    void tell(const QString &text);
    bool askYes(const QString &question);

    QWidget *m_view;
    DownloadCoordinator &m_downloads;
    AppProcesses &m_processes;
    QString m_clientVersion = QLatin1String(ClientVersion);
    QString m_systemName;
    QString m_bits;
};
