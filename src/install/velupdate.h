#pragma once

#include <QDialog>
#include <QNetworkAccessManager>
#include <QPoint>
#include <QString>

class LinkResolver;
class PackageTransfer;
class QLabel;
class QProgressBar;
class QPushButton;

// Downloads a new release of the client into "Release.zip" in the working
// directory, showing the progress. exec() returns an UpdateResult. The file
// is written as "Release.zip.part" and takes its name only when it is whole
// and matches the store's digest; breaks are taken up again by themselves
// (PackageTransfer).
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
    // Why the download failed, one sentence; empty when it did not.
    QString failureReason() const { return m_failureReason; }
    PackageTransfer *transfer() const { return m_transfer; }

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
    void downloadProgress(qint64 received, qint64 total);
    void downloadFailed();
    void end(int result);

    QLabel *m_background = nullptr;
    QLabel *m_text = nullptr;
    QString m_address;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QNetworkAccessManager m_manager;
    LinkResolver *m_resolver = nullptr;
    PackageTransfer *m_transfer = nullptr;
    QString m_failureReason;
    QPoint m_dragOffset;
    bool m_movedBySystem = false;
    bool m_cancelled = false;
    bool m_ended = false;
    int m_result = Cancelled;
};
