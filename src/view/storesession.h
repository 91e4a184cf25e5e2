#pragma once

#include <QString>

// The Session the store pages are opened with, and the sign-out that ends it at the store.
class StoreSession
{
public:
    // A user is signed in exactly when the user id is not empty.
    bool isSignedIn() const { return !m_userId.isEmpty(); }
    const QString &userId() const { return m_userId; }
    const QString &token() const { return m_token; }

    void begin(const QString &userId, const QString &token);
    // Tells the store the session ends; its reply is not examined, and the
    // ids stay.
    void sendLogout() const;
    void clearToken() { m_token.clear(); }
    void clear();

private:
    QString m_userId;
    QString m_token;
};
