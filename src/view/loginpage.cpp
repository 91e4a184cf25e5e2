/*
 * Lays out a sign-in form and turns a press of its button, or of Return, into one authentication
 * request. Both constructors go through build(); loginClicked() checks the fields, sends the
 * request and ends either in refuse(), which readies the form for another try, or in the success
 * signal with the user id and token. m_busy and the disabled button keep out a second attempt
 * while one is running.
 */
#include "view/loginpage.h"

#include "view/busycursor.h"
#include "ws/servicefailure.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {
const char *const FieldLabelStyle = "color:#f1592a";
constexpr int MessageWidth = 300;
constexpr int RowHeight = 18;
constexpr int TitleMargin = 120;
const QPoint TitlePos(100, 40);
constexpr int TitleHeight = 24;
const QRect MessageRect(150, 80, 200, RowHeight);
const QRect UserLabelRect(150, 106, 60, RowHeight);
const QRect PasswordLabelRect(150, 132, 60, RowHeight);
const QRect UserEditRect(210, 106, 120, RowHeight);
const QRect PasswordEditRect(210, 132, 120, RowHeight);
const QRect LoginButtonRect(210, 158, 60, RowHeight);
} // namespace

LoginPage::LoginPage(VelApp *app, QWidget *parent) : VelAppWidget(app, parent, nullptr)
{
    build(QString(), QString());
    m_message->resize(MessageWidth, RowHeight);
}

LoginPage::LoginPage(VelApp *app, QString message, QString userId, QWidget *parent)
    : VelAppWidget(app, parent, nullptr)
{
    build(message, userId);
    // Comes after build(), which gives the focus to the user field.
    m_passwordEdit->setFocus();
}

LoginPage::~LoginPage()
{
    // A sign-in waiting for its reply must not touch the page afterwards.
    m_closed = true;
}

void LoginPage::aboutToClose() {}

void LoginPage::build(const QString &message, const QString &userId)
{
    setKind(KindPlain);
    setStyleSheet(QStringLiteral("QLabel { background-color:transparent }"));

    m_title = new QLabel(QLatin1String(TitleText), this);
    m_title->setObjectName(QStringLiteral("lbTitle"));
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("lbMess"));
    m_userLabel = new QLabel(QStringLiteral("UserID"), this);
    m_userLabel->setObjectName(QStringLiteral("lbUser"));
    m_userLabel->setStyleSheet(QLatin1String(FieldLabelStyle));
    m_passwordLabel = new QLabel(QStringLiteral("Password"), this);
    m_passwordLabel->setObjectName(QStringLiteral("lbPassword"));
    m_passwordLabel->setStyleSheet(QLatin1String(FieldLabelStyle));

    m_userEdit = new QLineEdit(userId, this);
    m_userEdit->setObjectName(QStringLiteral("userEdit"));
    m_userEdit->setFocus();
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);

    m_loginButton = new QPushButton(QStringLiteral("Login"), this);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setAutoDefault(true);
    m_closed = false;
    m_busy = false;
    connect(m_loginButton, &QPushButton::clicked, this, &LoginPage::loginClicked);
}

void LoginPage::loginClicked()
{
    if (m_busy)
        return;
    // While this is set further clicks are ignored, so each return that leaves the form open for
    // another try has to clear it.
    m_busy = true;
    if (m_userEdit->text().isEmpty()) {
        showMessage(QLatin1String(NoUserText));
        m_userEdit->setFocus();
        m_busy = false;
        return;
    }
    if (m_passwordEdit->text().isEmpty()) {
        showMessage(QLatin1String(NoPasswordText));
        m_passwordEdit->setFocus();
        m_busy = false;
        return;
    }

    const QString user = m_userEdit->text();
    int errorCode = StartCode;
    QString token;
    QPointer<LoginPage> self(this);
    // A slow store: the attempt shows that it waits, and cannot be repeated.
    m_loginButton->setEnabled(false);
    {
        // The braces end the busy cursor's life before the result is handled.
        const BusyCursor busy(this);
        wsResponseParser::WS_Authenticate(
            wsRequestBuilder::WS_Authenticate(user, m_passwordEdit->text()), errorCode, token);
    }
    // The page may have been deleted during the request. self is tested first because m_closed can
    // only be read while the page exists.
    if (!self || m_closed)
        return;

    if (errorCode == wsResponseParser::TransportFailure) {
        // The store was not reached: the password was not refused, so it is
        // kept for the next try.
        refuse(ServiceFailure::lastMessage(QLatin1String(UnreachableText)), false);
        return;
    }
    // Codes 0 and 1 count as success. errorCode starts at StartCode, which is 2, so a reply that
    // leaves it untouched is refused here as well. TransportFailure has to be handled before this
    // test to get its own message.
    if (errorCode > 1) {
        refuse(QLatin1String(RefusedText), true);
        return;
    }
    // The button stays disabled: the page is about to be replaced.
    disconnect(m_loginButton, &QPushButton::clicked, this, &LoginPage::loginClicked);
    // Nothing of the page is used after the signal, since a receiver may dispose of the page.
    emit success(user, token);
}

void LoginPage::showMessage(const QString &text)
{
    m_message->setText(text);
    // A failure's cause stands on a line of its own, under the sentence.
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    // Never lower than one row: with a line spacing of 15, one line needs 15 and gets RowHeight,
    // 18, while three lines get 45.
    m_message->resize(MessageWidth,
                      std::max(RowHeight, lines * m_message->fontMetrics().lineSpacing()));
}

// Enabling the button and clearing m_busy belong together: with either one missing, the next click
// would do nothing.
void LoginPage::refuse(const QString &text, bool clearPassword)
{
    showMessage(text);
    if (clearPassword)
        m_passwordEdit->clear();
    m_passwordEdit->setFocus();
    m_loginButton->setEnabled(true);
    m_busy = false;
}

void LoginPage::keyPressEvent(QKeyEvent *event)
{
    // Only the main keyboard's Return; the keypad's Enter does nothing.
    if (event->key() == Qt::Key_Return && !(event->modifiers() & Qt::KeypadModifier)) {
        // click() has no effect on a disabled button, so Return cannot start a second attempt
        // while one is waiting for its reply.
        m_loginButton->click();
        return;
    }
    VelAppWidget::keyPressEvent(event);
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    VelAppWidget::resizeEvent(event);
    m_title->move(TitlePos);
    // Only the title follows the page's width: a page 600 wide gives it 480. The other widgets
    // have fixed places.
    m_title->resize(width() - TitleMargin, TitleHeight);
    m_message->setGeometry(MessageRect);
    m_userLabel->setGeometry(UserLabelRect);
    m_passwordLabel->setGeometry(PasswordLabelRect);
    m_userEdit->setGeometry(UserEditRect);
    m_passwordEdit->setGeometry(PasswordEditRect);
    m_loginButton->setGeometry(LoginButtonRect);
}
