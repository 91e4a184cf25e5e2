#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;

// Turns a download link into the address of the file: fetches the page behind
// the link and finds the file path in it (StoreUrls::fileAddressFromPage).
// Works without blocking; resolved() follows every resolve() exactly once,
// unless abort() comes first. The page must arrive whole within the service
// time-out: a store that trickles it holds nothing for longer.
class LinkResolver : public QObject
{
    Q_OBJECT
public:
    // A download page is small; anything larger is no page of the store.
    static constexpr qint64 MaxPageBytes = 4 * 1024 * 1024;

    explicit LinkResolver(QNetworkAccessManager *manager, QObject *parent = nullptr);
    ~LinkResolver() override;

    // The link and the file address must be http or https addresses; the
    // page must arrive without an error and with a status below 400.
    void resolve(const QString &link);
    void abort();
    bool isRunning() const { return m_reply != nullptr; }
    // The last resolve() got no page: the store did not answer, broke off
    // or ran out of time (an error status is an answer).
    bool gotNoAnswer() const { return m_noAnswer; }

signals:
    // The file's address; empty when there is none.
    void resolved(const QString &address);

private:
    void catchReadyRead();
    void pageFinished();
    void finish(const QString &address);
    void deadlinePassed();

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    QString m_pageText;
    bool m_tooLarge = false;
    bool m_noAnswer = false;
    QTimer m_deadline;
};
