#pragma once

#include <QString>

class LoginPage;
class MainView;

// Signs in through the main view's own sign-in page, as a user does: the
// Store entry of the favourites strip opens the page, the user id and the
// password are typed in and the login button is clicked.
class StoreSignIn
{
public:
    static constexpr int WaitMs = 5000;

    // Opens the sign-in page; false when the view shows another page.
    static bool openPage(MainView *view);
    // Types the user id and the password into the sign-in page shown and
    // clicks the login button; false when no sign-in page is shown.
    static bool submit(MainView *view, const QString &userId, const QString &password);
    static bool submit(LoginPage *page, const QString &userId, const QString &password);
    // Logs in on the sign-in page shown; true once the front page is shown.
    static bool signIn(MainView *view, const QString &userId, const QString &password,
                       int timeoutMs = WaitMs);
    // Opens the sign-in page and logs the demo store's user in.
    static bool signInAsDemo(MainView *view, int timeoutMs = WaitMs);
};
