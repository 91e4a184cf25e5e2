/*
 * Builds the detail page of a store app and runs its buy, download and rating actions. The
 * constructor looks up the category name, then lays out header, screenshots, info and description;
 * pictures that arrive later are filled in by signals. A click on the icon or the action button
 * leads to the buy page, a question, an error box or a link handed to the host. Dialogs and
 * service calls may outlast the page or the record, so the code checks again after waiting, before
 * it goes on.
 */
#include "store/appinfopage.h"

#include "app/velmessagebox.h"
#include "model/velcategory.h"
#include "model/velglobalapp.h"
#include "model/vellocalapp.h"
#include "store/categoryservice.h"
#include "store/ratingbar.h"
#include "store/screenshotthumbbutton.h"
#include "store/storepagehost.h"
#include "ws/servicefailure.h"
#include "ws/storeurls.h"
#include "ws/systeminfo.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QUrl>

namespace {
constexpr int IconSide = 48;
constexpr int IconButtonSide = 56;
constexpr int LargeShotSide = VelGlobalApp::ScreenshotSide;
constexpr int LargeShotFrame = 98;
constexpr int ThumbSide = 32;
constexpr int ThumbStep = 33;
constexpr int ThumbY = 190;
constexpr int LineHeight = 24;
constexpr int RateCaptionWidth = 56;
constexpr int RateCaptionHeight = 16;
constexpr int SideColumn = 110;
constexpr int DescTop = 134;
constexpr int DescLabelMargin = 128;
constexpr int DescExtraHeight = 3;
const char *const FrameStyle = "border-style:solid; border-width:1px; border-color:white";
const char *const DescAreaStyle =
    "QScrollBar:vertical {width: 14px; background-color:argb(241,89,42,31)}";
const char *const Highlight = "<font color=#F15829>";

QString caption(const char *name)
{
    return QLatin1String(Highlight) + QLatin1String(name) + QStringLiteral("</font>");
}

// A missing or empty picture gives the placeholder. Either way the result is stretched to the
// square, so proportions may change.
QPixmap scaledShot(const QPixmap *shot)
{
    if (!shot || shot->isNull())
        return QPixmap(QLatin1String(AppInfoPage::PlaceholderPath))
            .scaled(LargeShotSide, LargeShotSide, Qt::IgnoreAspectRatio);
    return shot->scaled(LargeShotSide, LargeShotSide, Qt::IgnoreAspectRatio);
}

QString categoryNameOf(const QString &userId, const QString &token, const QString &categoryId)
{
    CategoryService service(userId, token);
    // The name is returned as a copy, so the category need not outlive the local service. An
    // unknown id gives an empty name.
    const VelCategory *category = service.findCategory(categoryId);
    return category ? category->name() : QString();
}
} // namespace

AppInfoPage::AppInfoPage(VelApp *app, VelGlobalApp *shown, QString userId, QString token,
                         QWidget *parent, VelAppWidget *previous)
    : VelAppWidget(app, parent, previous), m_app(shown), m_userId(std::move(userId)),
      m_token(std::move(token))
{
    setStyleSheet(QStringLiteral("background-color:transparent;"));
    setKind(KindAppInfo);
    // Without a record nothing is built, and the slots then do nothing.
    if (!m_app)
        return;
    setPath(m_app->name());
    // May wait for the category list; the record may go meanwhile, and the
    // page's creator then drops the page.
    const QString categoryName = categoryNameOf(m_userId, m_token, m_app->categoryId());
    if (!m_app)
        return;
    buildHeader();
    buildScreenshots();
    buildInfo(categoryName);
    buildDescription();
    m_downloadBusy = false;
}

void AppInfoPage::buildHeader()
{
    const int w = width();
    m_title = new QLabel(m_app->name(), this);
    m_title->setObjectName(QStringLiteral("appTitle"));
    m_title->setGeometry(2, 4, w, LineHeight);

    m_rateBar = new RatingBar(m_app->rate(), this, false);
    m_rateBar->setObjectName(QStringLiteral("rateBar"));
    m_rateBar->move(2, 32);

    m_price = new QLabel(this);
    m_price->setObjectName(QStringLiteral("lbCost"));
    m_price->setText(QStringLiteral("<b>$ ") + QString::asprintf("%g", double(m_app->price())) +
                     QStringLiteral("</b>"));
    m_price->setGeometry(2, 44, w, LineHeight);

    m_iconButton = new QPushButton(this);
    m_iconButton->setObjectName(QStringLiteral("iconButton"));
    m_iconButton->setFlat(true);
    // The picture may not have loaded yet: the default is shown, and iconLoaded replaces it when
    // the record reports the picture.
    const QPixmap *icon = m_app->rawIcon();
    if (icon && !icon->isNull()) {
        m_iconButton->setIcon(icon->scaled(IconSide, IconSide, Qt::IgnoreAspectRatio));
    } else {
        m_iconButton->setIcon(QPixmap(QLatin1String(VelApp::DefaultIconPath)));
        connect(m_app, &VelApp::iconLoadedEvent, this, &AppInfoPage::iconLoaded);
    }
    m_iconButton->setIconSize(QSize(IconSide, IconSide));
    m_iconButton->setGeometry(w - 80, 4, IconButtonSide, IconButtonSide);
    connect(m_iconButton, &QPushButton::clicked, this, &AppInfoPage::downloadClicked);

    m_actionButton = new QPushButton(this);
    m_actionButton->setObjectName(QStringLiteral("actionButton"));
    m_actionButton->setGeometry(w - 90, 58, 84, 20);
    m_actionButton->setFlat(true);
    // Ownership comes first: an unbought app offers the purchase even when an update is flagged.
    if (!m_app->isBought())
        m_actionButton->setText(QLatin1String(BuyText));
    else
        m_actionButton->setText(
            QLatin1String(m_app->updateAvailable() ? UpdateText : DownloadText));
    connect(m_actionButton, &QPushButton::clicked, this, &AppInfoPage::downloadClicked);
}

void AppInfoPage::buildScreenshots()
{
    const int w = width();
    // This call may start the fetches, and unfinished entries come back null. The list is a
    // snapshot, so later pictures must be read from the record again.
    const QList<QPixmap *> shots = m_app->screenshots();
    m_largeShot = new QLabel(this);
    m_largeShot->setObjectName(QStringLiteral("largeShot"));
    m_largeShot->setGeometry(w - LargeShotFrame, 88, LargeShotFrame, LargeShotFrame);
    if (!shots.isEmpty()) {
        m_largeShot->setPixmap(scaledShot(shots.first()));
        m_largeShot->setStyleSheet(QLatin1String(FrameStyle));
        // Listen while any picture is still on its way, so that every
        // thumbnail gets its screenshot, not only the first.
        if (shots.contains(nullptr))
            connect(m_app, &VelGlobalApp::screenshotLoadedEvent, this,
                    &AppInfoPage::screenshotLoaded);
    }
    for (int i = 0; i < shots.size(); ++i) {
        // Thumbnail i shows screenshot i; screenshotLoaded relies on this match to find the button
        // for a picture.
        auto *thumb = new ScreenshotThumbButton(shots.at(i), i, this);
        thumb->setObjectName(QStringLiteral("thumb%1").arg(i));
        thumb->resize(ThumbSide, ThumbSide);
        thumb->move(w - LargeShotFrame + ThumbStep * i, ThumbY);
        thumb->setFocusPolicy(Qt::WheelFocus);
        connect(thumb, &ScreenshotThumbButton::clicked, this, &AppInfoPage::ssthumbnail_clicked);
        connect(thumb, &ScreenshotThumbButton::keyOnThumbEvent, this,
                &AppInfoPage::keyOnThumbPressed);
        m_thumbs.append(thumb);
    }
    m_currentThumb = 0;
    if (!m_thumbs.isEmpty())
        m_thumbs.first()->setFocus();
}

void AppInfoPage::buildInfo(const QString &categoryName)
{
    const int w = width();
    const int h = height();
    // The right 110 pixels are set aside and the rest is halved: a page 320 wide gives two columns
    // of 105, the second starting at 107.
    const int column = (w - SideColumn) / 2;
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lbInfor"));
    m_info->resize(column, h - LineHeight);
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_info2 = new QLabel(this);
    m_info2->setObjectName(QStringLiteral("lbInfor2"));
    m_info2->setGeometry(column + 2, 76, column, 30);
    m_info2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const QString category = caption("Category: ") + categoryName + QStringLiteral("<br />");
    const QString version = caption("Version: ") + m_app->version();
    const QString downloads = caption("Download: ") + QString::number(m_app->downloadCount()) +
                              QStringLiteral("<br /><br />");
    // An unbought app gets no rating row, so m_userRateBar stays null and the text starts at 76.
    if (!m_app->isBought()) {
        m_info->move(2, 76);
        m_info->setText(category + version);
        m_info2->setText(downloads);
        return;
    }
    // The text starts 16 pixels lower than for an unbought app, which leaves the row at 76 to the
    // caption and the user's rating.
    m_info->move(2, 92);
    m_info->setText(category);
    m_info2->setText(version + QStringLiteral("<br />") + downloads);
    m_rateCaption = new QLabel(this);
    m_rateCaption->setObjectName(QStringLiteral("rateCaption"));
    m_rateCaption->setText(QStringLiteral("<b><font color=#F15829>Your rate: </font></b>"));
    m_rateCaption->setGeometry(2, 76, RateCaptionWidth, RateCaptionHeight);
    m_userRateBar = new RatingBar(m_app->userRate(), this, true);
    m_userRateBar->setObjectName(QStringLiteral("userRateBar"));
    m_userRateBar->move(63, 76);
    connect(m_userRateBar, &RatingBar::rateChanged, this, &AppInfoPage::rateChanged);
}

void AppInfoPage::buildDescription()
{
    const int w = width();
    const int h = height();
    m_descTitle = new QLabel(this);
    m_descTitle->setObjectName(QStringLiteral("lbDescTitle"));
    m_descTitle->setGeometry(2, 118, w - SideColumn, 16);
    m_descTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_descTitle->setText(caption("Description:"));

    m_descArea = new QScrollArea(this);
    m_descArea->setObjectName(QStringLiteral("descArea"));
    m_descArea->setFrameShape(QFrame::NoFrame);
    m_descArea->setGeometry(2, DescTop, w - SideColumn, h - DescTop);
    m_descArea->setStyleSheet(QLatin1String(DescAreaStyle));

    // No parent is given, because setWidget below hands the label to the scroll area, which then
    // owns it.
    m_desc = new QLabel;
    m_desc->setObjectName(QStringLiteral("lbDesc"));
    m_desc->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_desc->setAlignment(Qt::AlignLeft | Qt::AlignTop | Qt::AlignJustify);
    m_desc->setText(QStringLiteral("<b>") + m_app->description() + QStringLiteral("</b>"));
    m_desc->setWordWrap(true);
    // The label is 18 pixels narrower than the area, which leaves room for the 14 pixel scroll bar
    // and avoids sideways scrolling.
    const int descWidth = w - DescLabelMargin;
    m_desc->setFixedWidth(descWidth);
    // The height follows from text, wrapping and width, so all three are set first. The scroll
    // area does not resize its widget by default, so without this a long description could be cut
    // off.
    m_desc->resize(descWidth, m_desc->heightForWidth(descWidth) + DescExtraHeight);
    m_descArea->setWidget(m_desc);
    m_desc->move(0, 0);
}

void AppInfoPage::showLarge(int index)
{
    if (!m_app || !m_largeShot)
        return;
    m_largeShot->setPixmap(scaledShot(m_app->screenshots().value(index)));
}

void AppInfoPage::screenshotLoaded(int index)
{
    if (!m_app || index < 0 || index >= m_thumbs.size())
        return;
    QPixmap *shot = m_app->screenshots().value(index);
    m_thumbs.at(index)->setScreenshot(shot);
    // A late picture replaces the large one only when its thumbnail is current: if picture 2
    // arrives while 0 is shown, just the thumbnail changes. A failed picture leaves the large view
    // as it is.
    if (index == m_currentThumb && shot && !shot->isNull())
        showLarge(index);
}

void AppInfoPage::iconLoaded()
{
    const QPixmap *icon = m_app ? m_app->rawIcon() : nullptr;
    if (icon && !icon->isNull())
        m_iconButton->setIcon(icon->scaled(IconSide, IconSide, Qt::IgnoreAspectRatio));
}

void AppInfoPage::ssthumbnail_clicked(int index)
{
    if (index < 0 || index >= m_thumbs.size())
        return;
    m_thumbs.at(m_currentThumb)->setUnselected();
    showLarge(index);
    m_currentThumb = index;
}

void AppInfoPage::keyOnThumbPressed(int index, QKeyEvent *event)
{
    const int count = int(m_thumbs.size());
    // The index check also rules out a count of zero for the remainders below; the step itself
    // starts from m_currentThumb.
    if (index < 0 || index >= count || !event)
        return;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Right:
        selectThumbnail((m_currentThumb + 1) % count);
        break;
    case Qt::Key_Left:
        // count is added before the step back, since -1 % 4 is -1 in C++: from 0 with four
        // thumbnails, (0 + 4 - 1) % 4 gives 3. The step to the right wraps from 3 to 0.
        selectThumbnail((m_currentThumb + count - 1) % count);
        break;
    default:
        break;
    }
}

void AppInfoPage::selectThumbnail(int index)
{
    m_thumbs.at(m_currentThumb)->setUnselected();
    showLarge(index);
    m_currentThumb = index;
    m_thumbs.at(index)->setFocus();
}

bool AppInfoPage::confirm(const char *question)
{
    // The page may be destroyed while the box is open, so this pointer is tested before any member
    // is read. A caller that gets false must test its own pointer as well before it resets the
    // busy flag.
    QPointer<AppInfoPage> self(this);
    const int answer =
        VelMessageBox::ask(QLatin1String(question), VelMessageBox::Yes | VelMessageBox::No, this);
    if (!self)
        return false;
    return answer == VelMessageBox::Yes && !isDisposed() && m_app;
}

// Takes a click through purchase, questions and link request. m_downloadBusy blocks a second click
// until this one is settled; each way out that leaves a usable page clears it, except handOver,
// which keeps it set.
void AppInfoPage::downloadClicked()
{
    if (m_downloadBusy || !m_app)
        return;
    m_downloadBusy = true;
    QPointer<AppInfoPage> self(this);

    if (!m_app->isBought()) {
        QDesktopServices::openUrl(QUrl(StoreUrls::buyPageUrl(m_app->categoryId(), m_app->id())));
        if (self)
            m_downloadBusy = false;
        return;
    }

    StorePageHost *host = StorePageHost::of(this);
    // Without a host or a local record, neither question is asked and the link is requested at
    // once.
    QPointer<VelLocalApp> local = host ? host->findLocalApp(m_app->id()) : nullptr;
    if (local && local->isDownloading()) {
        if (!confirm(RedownloadQuestion)) {
            if (self)
                m_downloadBusy = false;
            return;
        }
        // The local record is tested and the host looked up again, as either may have gone while
        // the question was open.
        if (local && (host = StorePageHost::of(this)))
            host->stopDownloadFor(local);
        if (!self || isDisposed() || !m_app)
            return;
        QThread::msleep(StopDownloadPauseMs);
    } else if (local && !m_app->updateAvailable()) {
        if (!confirm(OverwriteQuestion)) {
            if (self)
                m_downloadBusy = false;
            return;
        }
    }

    SystemInfo system;
    int errorCode = 0;
    QString url;
    wsResponseParser::WS_GenDownloadLink(
        wsRequestBuilder::WS_GenDownloadLink(m_userId, m_app->id(), m_token, system.osVersion(),
                                             system.bits()),
        errorCode, url);
    // Left meanwhile: the download is not started for a page that is gone.
    if (!self || isDisposed() || !m_app)
        return;
    // A link counts only with a code of at most 1: code 1 with a link goes on, while code 0 with
    // an empty link ends in the message.
    if (errorCode <= 1 && !url.isEmpty()) {
        handOver(url);
        return;
    }
    reportNoLink();
}

void AppInfoPage::handOver(const QString &url)
{
    StorePageHost *host = StorePageHost::of(this);
    // The parent is the context object, so the connection also ends when the parent is destroyed.
    // Without a host the signal is still sent.
    if (host)
        connect(this, &AppInfoPage::downloadApp, parentWidget(),
                [host](VelAppWidget *page, VelGlobalApp *app, const QString &link) {
                    host->downloadApp(page, app, link);
                });
    // The icon button keeps its connection; the busy flag stops clicks there.
    disconnect(m_actionButton, &QPushButton::clicked, this, &AppInfoPage::downloadClicked);
    // The busy flag stays set: this page asks for no second link. The main
    // view may close the page while handling the signal.
    emit downloadApp(this, m_app, url);
}

void AppInfoPage::reportNoLink()
{
    QPointer<AppInfoPage> self(this);
    // The busy flag is cleared after the box closes, so clicks meanwhile start nothing.
    VelMessageBox::ask(ServiceFailure::lastMessage(QLatin1String(NoLinkText)), VelMessageBox::Ok,
                       this);
    if (!self)
        return;
    m_downloadBusy = false;
}

void AppInfoPage::rateChanged()
{
    if (m_ratingBusy || !m_app || !m_userRateBar)
        return;
    m_ratingBusy = true;
    // The page stays until the reply is in, whatever the user does meanwhile.
    holdDeletion();
    QPointer<AppInfoPage> self(this);
    int errorCode = 0;
    wsResponseParser::WS_UpdateRate(
        wsRequestBuilder::WS_UpdateRate(m_userId, m_app->id(), m_userRateBar->rate(), m_token),
        errorCode);
    if (!self)
        return;
    m_ratingBusy = false;
    emit hasUpdate();
    // Each hold needs one release, and it comes last, after the flag and the signal, because the
    // page may be deleted once it is let go.
    releaseDeletion();
}
