/*
 * Runs the download dialog of a new release from the link to a result. The constructor builds the
 * widgets and starts the resolver, whose answer reaches addressResolved; that checks the target
 * can be written and starts a PackageTransfer, whose signals move the bar or finish the dialog.
 * Each outcome goes through end(), which keeps the first result and closes the dialog, or leaves
 * the closing to showEvent while the dialog is not visible. The m_cancelled and m_ended flags keep
 * a late answer or a second click from changing that result.
 */
#include "velupdate.h"

#include "app/logcategories.h"
#include "app/windowdrag.h"

#include "install/downloadrules.h"
#include "install/linkresolver.h"
#include "install/packagetransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QTimer>

namespace {
constexpr int DialogWidth = 300;
constexpr int DialogHeight = 145;
constexpr int CornerDiameter = 20;
const QRect TextRect(20, 26, 260, 30);
const QRect CancelRect(123, 110, 54, 24);
const QRect CloseRect(280, 7, 14, 16);
const QRect ProgressRect(20, 66, 260, 20);

const char *const TextStyle =
    "background-color:transparent;font-family:Arial;font-size:12px;color:#F58664;";
const char *const CloseStyle =
    "background-color:transparent; background-image:url(:/res/vien-01.png);font-family:Arial;"
    "font-weight:normal;font-size:14px;color:#F58664;";
} // namespace

VelUpdate::VelUpdate(const QString &text, const QString &link, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowSystemMenuHint),
      m_resolver(new LinkResolver(&m_manager, this))
{
    resize(DialogWidth, DialogHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background:transparent"));

    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("updateBackground"));
    m_background->move(0, 0);
    m_background->resize(size());
    m_background->setPixmap(QPixmap(QStringLiteral(":/res/MessBox.png")));

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("updateText"));
    m_text->setGeometry(TextRect);
    m_text->setWordWrap(true);
    m_text->setText(text);
    m_text->setStyleSheet(QLatin1String(TextStyle));

    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setGeometry(CancelRect);
    m_cancelButton->setFlat(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &VelUpdate::cancelClicked);

    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setGeometry(CloseRect);
    m_closeButton->setFlat(true);
    m_closeButton->setStyleSheet(QLatin1String(CloseStyle));
    connect(m_closeButton, &QPushButton::clicked, this, &VelUpdate::closeClicked);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("updateProgress"));
    m_progress->setGeometry(ProgressRect);
    m_progress->setValue(0);

    // Connected before resolve() is called, so that even an answer given at once would reach
    // addressResolved.
    connect(m_resolver, &LinkResolver::resolved, this, &VelUpdate::addressResolved);
    m_resolver->resolve(link);
}

VelUpdate::~VelUpdate() = default;

qint64 VelUpdate::receivedBytes() const
{
    // There is no transfer until the address is resolved, and the count is 0 until then.
    return m_transfer ? m_transfer->receivedBytes() : 0;
}

namespace {
// The release and its .part can be written where they go.
bool canWriteRelease(const QString &target)
{
    const QFileInfo existing(target);
    // A folder or other non-file under the release's name rules the target out before anything is
    // downloaded.
    if (existing.exists() && !existing.isFile())
        return false;
    QFile part(target + QLatin1String(PackageTransfer::PartSuffix));
    part.remove(); // a stale one, or a link
    // NewOnly fails if the name still exists, so a leftover that remove() could not delete makes
    // the check fail instead of being written to.
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    part.close();
    return part.remove();
}
} // namespace

void VelUpdate::addressResolved(const QString &address)
{
    // Cancelling during the resolving has already ended the dialog; a late answer must not start a
    // transfer.
    if (m_ended)
        return;
    m_address = address;
    if (address.isEmpty()) {
        end(NoFileAddress);
        return;
    }
    // Made absolute once and captured by copy below, so a later change of the working directory
    // does not move the target.
    const QString target = QDir::current().absoluteFilePath(QLatin1String(ReleaseFileName));
    if (!canWriteRelease(target)) {
        end(CannotCreateFile);
        return;
    }
    m_transfer = new PackageTransfer(
        &m_manager, address, [target](const QNetworkReply &) { return target; }, this);
    connect(m_transfer, &PackageTransfer::progressed, this, &VelUpdate::downloadProgress);
    connect(m_transfer, &PackageTransfer::failed, this, &VelUpdate::downloadFailed);
    connect(m_transfer, &PackageTransfer::finished, this, [this] { end(Downloaded); });
    m_transfer->start();
}

void VelUpdate::downloadProgress(qint64 received, qint64 total)
{
    // Lower only when the file really started again.
    const int pc = DownloadRules::percentage(received, total);
    // A negative percentage leaves the bar where it is, and 100 is shown as 99.
    if (!m_cancelled && pc >= 0)
        m_progress->setValue(qMin(pc, int(MaxShownPercentage)));
}

void VelUpdate::downloadFailed()
{
    // Stored before end(), so the reason is already there when the result reaches the caller.
    m_failureReason = m_transfer->failure().reason();
    end(DownloadFailed);
}

void VelUpdate::cancelClicked()
{
    if (m_cancelled || m_ended)
        return;
    // Set before the aborts, so that progress arriving meanwhile no longer moves the bar.
    m_cancelled = true;
    m_resolver->abort();
    if (m_transfer)
        m_transfer->abort(); // the .part goes
    end(Cancelled);
}

void VelUpdate::closeClicked()
{
    cancelClicked();
}

// QDialog::reject() would close with Rejected, which is 0 and so the same number as Downloaded.
// Going through cancelClicked gives Cancelled instead.
void VelUpdate::reject()
{
    cancelClicked();
}

void VelUpdate::end(int result)
{
    if (m_ended)
        return;
    m_ended = true;
    m_result = result;
    qCInfo(lcUpdate) << "Downloading the new release ended with result" << result;
    // A result known before exec() has started ends the dialog as it opens.
    if (isVisible())
        done(result);
}

void VelUpdate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // exec() shows the dialog before its event loop runs. The zero timer puts done() off until
    // that loop is running, so that exec() returns m_result.
    if (m_ended)
        QTimer::singleShot(0, this, [this] { done(m_result); });
}

void VelUpdate::mousePressEvent(QMouseEvent *event)
{
    if (m_cancelled || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Pressed at (510, 320) with the frame at (500, 300), the offset is (10, 20); a move to (560,
    // 350) then puts the window at (550, 330). It is used only when startSystemMove returned
    // false.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    m_movedBySystem = WindowDrag::startSystemMove(this);
    event->accept();
}

void VelUpdate::mouseMoveEvent(QMouseEvent *event)
{
    if (m_cancelled || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    if (!m_movedBySystem)
        move(event->globalPosition().toPoint() - m_dragOffset);
    event->accept();
}

void VelUpdate::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_cancelled)
        return;
    const int w = width();
    const int h = height();
    const int d = CornerDiameter;
    // Two crossing rectangles leave the corners open and four circles round them off. At 300 by
    // 145 the rectangles are 298 by 125 and 278 by 145, and the right circles start at x 280. The
    // literals 10, 12, 20 and 22 fit a diameter of 20 and a left margin of 2, so they must change
    // together with CornerDiameter.
    QRegion mask(2, 10, w - 2, h - 20);
    mask += QRegion(12, 0, w - 22, h);
    mask += QRegion(2, 0, d, d, QRegion::Ellipse);
    mask += QRegion(2, h - d, d, d, QRegion::Ellipse);
    mask += QRegion(w - d, 0, d, d, QRegion::Ellipse);
    mask += QRegion(w - d, h - d, d, d, QRegion::Ellipse);
    setMask(mask);
}
