#pragma once

#include <QDialog>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <memory>

class BufferedFile;
class LinkResolver;
class QLabel;
class QProgressBar;
class QPushButton;

// Downloads a new release of the client into "Release.zip" in the working
// directory, showing the progress. exec() returns an UpdateResult.
class VelUpdate : public QDialog
{
    Q_OBJECT
public:
    enum UpdateResult
    {
        Downloaded = 0,
        NoFileAddress = 2,
        CannotCreateFile = 3,
        DownloadFailed = 4,
        Cancelled = -1
    };
    static constexpr const char *ReleaseFileName = "Release.zip";
    // The bar stops here until the download has really ended.
    static constexpr int MaxShownPercentage = 99;

    // Starts resolving the link at once; the dialog shows while it runs.
    VelUpdate(const QString &text, const QString &link, QWidget *parent);
    ~VelUpdate() override;

    // Bytes of the release received so far.
    qint64 receivedBytes() const;

public slots:
    void cancelClicked();
    void closeClicked();
    // Escape: the same as Cancel, never a finished download.
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void addressResolved(const QString &address);
    void downloadReadyRead();
    void downloadProgress(qint64 received, qint64 total);
    void downloadFinished();
    void end(int result);
    void dropReply();

    QLabel *m_background = nullptr;
    QLabel *m_text = nullptr;
    QString m_address;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QNetworkAccessManager m_manager;
    LinkResolver *m_resolver = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<BufferedFile> m_file;
    QPoint m_dragOffset;
    bool m_movedBySystem = false;
    bool m_cancelled = false;
    bool m_ended = false;
    int m_result = Cancelled;
};
