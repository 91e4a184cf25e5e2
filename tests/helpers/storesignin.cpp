/*
 * Drives the main view with simulated mouse clicks on its real widgets and judges success by the
 * type of the page then shown. Opening the page comes first, since submitting needs a LoginPage as
 * the current page.
 */
#include "storesignin.h"

#include "demostore.h"

#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "store/toppagestorewidget.h"
#include "view/loginpage.h"
#include "view/mainview.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

bool StoreSignIn::openPage(MainView *view)
{
    ThumbnailItem *store = view->favPanel()->tileAt(MainView::FavFirstSlot);
    if (!store)
        return false;
    QTest::mouseClick(store, Qt::LeftButton);
    // Checked without waiting, so the click itself has to bring up the page.
    return qobject_cast<LoginPage *>(view->currentPage()) != nullptr;
}

bool StoreSignIn::submit(MainView *view, const QString &userId, const QString &password)
{
    // When another page is shown the cast gives null, which the overload below turns into false.
    return submit(qobject_cast<LoginPage *>(view->currentPage()), userId, password);
}

bool StoreSignIn::submit(LoginPage *login, const QString &userId, const QString &password)
{
    if (!login)
        return false;
    auto *user = login->findChild<QLineEdit *>(QStringLiteral("userEdit"));
    auto *secret = login->findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
    auto *button = login->findChild<QPushButton *>(QStringLiteral("loginButton"));
    if (!user || !secret || !button)
        return false;
    user->setText(userId);
    secret->setText(password);
    QTest::mouseClick(button, Qt::LeftButton);
    // True means only that the button was clicked; whether the login worked shows later, in
    // signIn().
    return true;
}

bool StoreSignIn::signIn(MainView *view, const QString &userId, const QString &password,
                         int timeoutMs)
{
    if (!submit(view, userId, password))
        return false;
    // Waiting keeps the event loop running, and the current page is asked for afresh on each check
    // because the login replaces it.
    return QTest::qWaitFor(
        [view] { return qobject_cast<TopPageStoreWidget *>(view->currentPage()) != nullptr; },
        timeoutMs);
}

bool StoreSignIn::signInAsDemo(MainView *view, int timeoutMs)
{
    return openPage(view) && signIn(view, QLatin1String(DemoStore::UserId),
                                    QLatin1String(DemoStore::Password), timeoutMs);
}
