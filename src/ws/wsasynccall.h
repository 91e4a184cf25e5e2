#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;

class QTimer;

// One service call that does not wait: posts the request document as
// wsInteraction does and reports finished() from the event loop once the
// reply is in, failed or timed out. Nothing runs a nested loop, so a caller
// may have many in flight. Deleting the call aborts it without a report.
class WsAsyncCall : public QObject
{
    Q_OBJECT
public:
    // The manager is shared by the calls of one owner; it must outlive them.
    WsAsyncCall(QNetworkAccessManager *manager, QObject *parent);
    ~WsAsyncCall() override;

    void start(const QString &document);
    bool isRunning() const { return m_reply; }
    // The reply text; meaningful once finished() came and failed() is false.
    QString replyText() const { return m_replyText; }
    // No usable reply: no connection, time-out, HTTP error or oversized.
    bool failed() const { return m_failed; }
    QString errorString() const { return m_errorString; }

signals:
    void finished(WsAsyncCall *call);

private:
    void readAvailable();
    void replyFinished();
    void timedOut();
    void fail(const QString &why);

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_deadline = nullptr;
    QString m_replyText;
    QString m_errorString;
    bool m_failed = false;
    bool m_timedOut = false;
    bool m_tooLarge = false;
};
