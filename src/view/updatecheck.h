#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QNetworkAccessManager;
class VelGlobalApp;
class WsAsyncCall;

// Asks the store for its record of each installed app, a few at a time, without waiting.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    // Nothing runs a nested event loop, so the window stays usable. An app the
    // store does not know, or whose request fails, gets no record.
    static constexpr int MaxInFlight = 4;
    // The store's records by app id.
    using Records = std::map<QString, std::unique_ptr<VelGlobalApp>>;

    explicit UpdateCheck(QObject *parent = nullptr);
    ~UpdateCheck() override;

    // Starts afresh; a check still running is dropped without a report.
    void start(const QString &userId, const QString &token, const QStringList &appIds);
    bool isRunning() const { return m_running; }
    // The records of the last check to finish; the check keeps none.
    Records takeRecords();

signals:
    void finished();

private:
    void launchNext();
    void callFinished(WsAsyncCall *call);
    void dropCalls();

    QNetworkAccessManager *m_manager;
    QString m_userId;
    QString m_token;
    QStringList m_queue;
    QHash<WsAsyncCall *, QString> m_inFlight;
    Records m_records;
    bool m_running = false;
};
