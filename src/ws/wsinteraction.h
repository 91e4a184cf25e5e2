#pragma once

#include "ws/servicefailure.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// One synchronous service call: posts a request document to the service
// endpoint and waits in a local event loop until the whole reply is in.
// Create one per call, as a local: events (and deletions of other objects)
// are processed during the wait.
class wsInteraction : public QObject
{
    Q_OBJECT
public:
    // A reply larger than this is no reply of the store; the call fails.
    static constexpr qint64 MaxReplyBytes = 16 * 1024 * 1024;

    explicit wsInteraction(QObject *parent = nullptr);
    ~wsInteraction() override;

    // Posts the document (as Latin-1) and returns the reply text. On a
    // failure (no connection, TLS error, timeout, HTTP status other than
    // 2xx, oversized reply) the text may be empty or foreign and failed()
    // is true.
    QString sendRequest(const QString &document);
    bool failed() const { return m_failed; }
    // What went wrong, for debug output; never holds the document.
    QString errorString() const { return m_errorString; }
    // What went wrong, in words for the user; None when nothing failed.
    const ServiceFailure &failure() const { return m_failure; }
    // The answer's HTTP status; 0 when no answer came.
    int httpStatus() const { return m_httpStatus; }
    // True when the only fault is a status outside 2xx: the body arrived
    // whole and may still be a reply document.
    bool failedOnStatusOnly() const { return m_failed && m_statusOnly; }

    // The document's bytes: Latin-1, one "?" for every character outside it.
    static QByteArray toLatin1Body(const QString &document);

public slots:
    void readyRead();

private:
    void fail(const QString &why, const ServiceFailure &failure);
    void checkOutcome(QNetworkReply *reply);
    static ServiceFailure noAnswer();

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_replyText;
    bool m_failed = false;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    QString m_errorString;
    ServiceFailure m_failure = ServiceFailure::none();
    int m_httpStatus = 0;
    bool m_statusOnly = false;
};
