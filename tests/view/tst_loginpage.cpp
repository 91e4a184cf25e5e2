/*
 * Drives the sign-in page through its child widgets and checks what it displays, what it emits and
 * which requests reach a local demo store. One recorded store serves the whole run, and the tests
 * read the calls its proxy has counted. SignIn puts a page into a host widget, fill() enters the
 * credentials, and a click or key press starts the attempt. The success signal is read straight
 * after that event, so the tests rely on the page having finished a successful sign-in before the
 * event call returns, while the texts of failed requests are polled for.
 */
#include "demostore.h"
#include "view/loginpage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const char *const DemoUser = "demo";
const char *const DemoPassword = "demo";

// The sign-in page inside a stand-in for the main view.
struct SignIn
{
    // Has to stay ahead of page: members are constructed in declaration order, and both
    // constructors pass &host to the new page.
    QWidget host;
    LoginPage *page;
    QLineEdit *user;
    QLineEdit *password;
    QPushButton *login;
    QLabel *message;

    SignIn() : page(new LoginPage(nullptr, &host)) { find(); }
    SignIn(const QString &text, const QString &userId)
        : page(new LoginPage(nullptr, text, userId, &host))
    {
        find();
    }
    // findChild() returns null when no child has the name, so these strings must match the object
    // names set inside the page.
    void find()
    {
        user = page->findChild<QLineEdit *>(QStringLiteral("userEdit"));
        password = page->findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
        login = page->findChild<QPushButton *>(QStringLiteral("loginButton"));
        message = page->findChild<QLabel *>(QStringLiteral("lbMess"));
        host.resize(675, 480);
        host.show();
    }
    // setText() sends no key events, so the Return handling is only exercised by the tests that
    // send the key themselves.
    void fill(const QString &userId, const QString &pass)
    {
        user->setText(userId);
        password->setText(pass);
    }
};
} // namespace

class TestLoginPage : public QObject
{
    Q_OBJECT

private slots:
    // The current directory moves before the store starts, so whatever is addressed by a relative
    // path from then on lands in the temporary directory. A failed check here makes Qt Test skip
    // all the test functions.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY2(m_store.start(), qPrintable(m_store.error()));
        m_proxy = m_store.proxy();
    }

    // Runs before each test function and again before each data row. The tests compare absolute
    // request counts, such as 0 after a refusal without request, so nothing may be left over from
    // the previous one.
    void init() { QVERIFY(m_store.use()); }

    void layoutAndTexts()
    {
        SignIn s;
        auto *title = s.page->findChild<QLabel *>(QStringLiteral("lbTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Please login with your Velmor account!"));
        QCOMPARE(s.password->echoMode(), QLineEdit::Password);
        QCOMPARE(s.login->text(), QStringLiteral("Login"));
        QVERIFY(s.login->autoDefault());
        // The three rows are 26 apart (106, 132, 158) and 18 high, which leaves a gap of 8 between
        // them.
        QCOMPARE(s.user->geometry(), QRect(210, 106, 120, 18));
        QCOMPARE(s.password->geometry(), QRect(210, 132, 120, 18));
        QCOMPARE(s.login->geometry(), QRect(210, 158, 60, 18));
        // The title is 516 - 120 = 396 wide, so it runs from x 100 to x 496.
        QCOMPARE(title->geometry(), QRect(100, 40, 516 - 120, 24));
        // focusWidget() names the child the page would give the focus to, so the check does not
        // need an active window.
        QCOMPARE(s.page->focusWidget(), s.user);
        QCOMPARE(s.page->kind(), 0);
    }

    void emptyFieldsAreRefusedWithoutRequest_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("focusOnUser");
        // With both fields empty the user ID is the one reported, which fixes the order of the two
        // checks.
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Please enter your user ID!" << true;
        QTest::newRow("no user") << ""
                                 << "demo"
                                 << "Please enter your user ID!" << true;
        QTest::newRow("no password") << "demo"
                                     << ""
                                     << "Please enter your password!" << false;
    }

    void emptyFieldsAreRefusedWithoutRequest()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(bool, focusOnUser);
        SignIn s;
        s.fill(user, password);
        QSignalSpy success(s.page, &LoginPage::success);
        QTest::mouseClick(s.login, Qt::LeftButton);
        QCOMPARE(s.message->text(), message);
        // One line of text gets this fixed size; the two-line message in
        // unreachableStoreIsNotARefusal has to be taller.
        QCOMPARE(s.message->size(), QSize(300, 18));
        QCOMPARE(s.page->focusWidget(), focusOnUser ? s.user : s.password);
        QCOMPARE(success.count(), 0);
        // The missing signal alone would not prove this, because a refused request emits no
        // success either; the proxy shows that nothing was sent.
        QCOMPARE(m_proxy->count(QStringLiteral("WS_Authenticate")), 0);
    }

    void refusalEmptiesOnlyThePassword()
    {
        SignIn s;
        s.fill(QLatin1String(DemoUser), QStringLiteral("wrong"));
        QSignalSpy success(s.page, &LoginPage::success);
        QTest::mouseClick(s.login, Qt::LeftButton);
        QTRY_COMPARE(s.message->text(), QStringLiteral("Invalid user or password!"));
        QCOMPARE(s.user->text(), QLatin1String(DemoUser));
        QVERIFY(s.password->text().isEmpty());
        QCOMPARE(s.page->focusWidget(), s.password);
        QCOMPARE(success.count(), 0);
        // The page is usable again: a second attempt goes out.
        s.password->setText(QStringLiteral("wrong again"));
        QTest::mouseClick(s.login, Qt::LeftButton);
        // The count covers the whole test: one request from the first refusal and one from this
        // click.
        QTRY_COMPARE(m_proxy->count(QStringLiteral("WS_Authenticate")), 2);
    }

    void successSendsTypedCredentialsAndToken()
    {
        SignIn s;
        s.fill(QLatin1String(DemoUser), QLatin1String(DemoPassword));
        QSignalSpy success(s.page, &LoginPage::success);
        QTest::mouseClick(s.login, Qt::LeftButton);
        // Read without waiting: the page must emit before mouseClick() returns. A sign-in that
        // answered later would need a wait on the spy here and in the other tests that do the
        // same.
        QCOMPARE(success.count(), 1);
        QCOMPARE(success.at(0).at(0).toString(), QLatin1String(DemoUser));
        // The store chooses the token, so only its presence can be checked.
        QVERIFY(!success.at(0).at(1).toString().isEmpty());
        const auto calls = m_proxy->calls(QStringLiteral("WS_Authenticate"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).parameter(QStringLiteral("userid")), QLatin1String(DemoUser));
        QCOMPARE(calls.at(0).parameter(QStringLiteral("password")), QLatin1String(DemoPassword));
        QVERIFY(s.message->text().isEmpty());
    }

    void loginIsInertAfterSuccess()
    {
        SignIn s;
        s.fill(QLatin1String(DemoUser), QLatin1String(DemoPassword));
        QSignalSpy success(s.page, &LoginPage::success);
        QTest::mouseClick(s.login, Qt::LeftButton);
        QCOMPARE(success.count(), 1);
        // Both ways of starting a sign-in are tried again, and neither the signal count nor the
        // request count may move from 1.
        QTest::mouseClick(s.login, Qt::LeftButton);
        QTest::keyClick(s.password, Qt::Key_Return);
        QCOMPARE(success.count(), 1);
        QCOMPARE(m_proxy->count(QStringLiteral("WS_Authenticate")), 1);
    }

    void returnInEitherFieldSignsIn_data()
    {
        QTest::addColumn<bool>("inUserField");
        QTest::newRow("user field") << true;
        QTest::newRow("password field") << false;
    }

    void returnInEitherFieldSignsIn()
    {
        QFETCH(bool, inUserField);
        SignIn s;
        s.fill(QLatin1String(DemoUser), QLatin1String(DemoPassword));
        QSignalSpy success(s.page, &LoginPage::success);
        QTest::keyClick(inUserField ? s.user : s.password, Qt::Key_Return);
        QCOMPARE(success.count(), 1);
        QCOMPARE(success.at(0).at(0).toString(), QLatin1String(DemoUser));
    }

    // Qt reports the main key as Key_Return and the keypad one as Key_Enter.
    // QLineEdit::returnPressed() fires for both, so a page that simply connected to that signal
    // would fail here.
    void keypadEnterDoesNothing()
    {
        SignIn s;
        s.fill(QLatin1String(DemoUser), QLatin1String(DemoPassword));
        QSignalSpy success(s.page, &LoginPage::success);
        QTest::keyClick(s.password, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(success.count(), 0);
        QCOMPARE(m_proxy->count(QStringLiteral("WS_Authenticate")), 0);
    }

    // A store that cannot be reached did not refuse the password: the
    // request failure is named and the password kept.
    void unreachableStoreIsNotARefusal()
    {
        // Listening without a port lets the system pick a free one. Once the server is closed
        // nothing answers there, so the connection fails without depending on an outside host.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString deadUrl = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        QVERIFY(DemoServer::writeSettings(deadUrl));
        SignIn s;
        s.fill(QLatin1String(DemoUser), QLatin1String(DemoPassword));
        QSignalSpy success(s.page, &LoginPage::success);
        QTest::mouseClick(s.login, Qt::LeftButton);
        QTRY_COMPARE(s.message->text(),
                     QStringLiteral("Error! Problem occurs when requesting data!\n"
                                    "The store did not answer (%1).")
                         .arg(deadUrl));
        // The cause has a line of its own.
        QVERIFY(s.message->height() >= 2 * s.message->fontMetrics().lineSpacing());
        QCOMPARE(s.password->text(), QLatin1String(DemoPassword));
        QCOMPARE(success.count(), 0);
        // And the page is not stuck.
        QVERIFY(DemoServer::writeSettings(m_proxy->baseUrl()));
        // The settings were rewritten while this page stayed open, and the click now succeeds, so
        // the page cannot hold on to the address it failed with.
        QTest::mouseClick(s.login, Qt::LeftButton);
        QCOMPARE(success.count(), 1);
    }

    // Uses the constructor that takes a message and a user ID. Since the user field is already
    // filled, the focus starts in the password field, unlike the plain page, where it starts in
    // the user field.
    void expiredSessionPageKeepsUserAndFocusesPassword()
    {
        SignIn s(QStringLiteral("Session expired!"), QStringLiteral("alice"));
        QCOMPARE(s.message->text(), QStringLiteral("Session expired!"));
        QCOMPARE(s.user->text(), QStringLiteral("alice"));
        QCOMPARE(s.page->focusWidget(), s.password);
        s.password->setText(QStringLiteral("wonderland"));
        QSignalSpy success(s.page, &LoginPage::success);
        QTest::keyClick(s.password, Qt::Key_Return);
        QCOMPARE(success.count(), 1);
        QCOMPARE(success.at(0).at(0).toString(), QStringLiteral("alice"));
    }

    // The page is closed while its sign-in waits for the reply: nothing of
    // it is touched afterwards and no success is announced.
    void pageDeletedWhileWaiting_data()
    {
        QTest::addColumn<bool>("deferred");
        QTest::newRow("deleted at once") << false;
        QTest::newRow("disposed") << true;
    }

    void pageDeletedWhileWaiting()
    {
        QFETCH(bool, deferred);
        // Declared before the page, so the page is destroyed first. The latency of 400 ms keeps
        // the reply pending when the timer below fires after 100 ms.
        DemoStore slow;
        QVERIFY2(slow.start({QStringLiteral("--latency-ms"), QStringLiteral("400")}),
                 qPrintable(slow.error()));
        SignIn s;
        s.fill(QLatin1String(DemoUser), QLatin1String(DemoPassword));
        QPointer<LoginPage> page(s.page);
        QSignalSpy success(s.page, &LoginPage::success);
        // Has to be armed before the click, which waits for the reply while this timer fires. The
        // host is the context object because the page is about to go, and the captured QPointer
        // turns null if the page is already gone.
        QTimer::singleShot(100, &s.host, [page, deferred] {
            if (deferred)
                VelAppWidget::disposePage(page);
            else
                delete page.data();
        });
        QTest::mouseClick(s.login, Qt::LeftButton);
        // A plain delete clears the pointer at once, while a disposed page may go later, so the
        // check polls. The spy outlives its sender and keeps its count.
        QTRY_VERIFY(!page);
        QCOMPARE(success.count(), 0);
    }

private:
    // Members are destroyed in reverse order, so the directory outlives the store.
    QTemporaryDir m_dir;
    DemoStore m_store{DemoStore::Recorded};
    RecordingProxy *m_proxy = nullptr; // the store's
};

// Runs the private slots in the order of their declaration. The class with Q_OBJECT lives in a
// source file, so the include of the moc output has to follow it here.
QTEST_MAIN(TestLoginPage)
#include "tst_loginpage.moc"
