#pragma once

#include "view/velappwidget.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The sign-in page shown when the store is opened without a Session, after
// signing out and after the server ended the Session.
class LoginPage : public VelAppWidget
{
    Q_OBJECT

public:
    static constexpr const char *TitleText = "Please login with your Velmor account!";
    static constexpr const char *NoUserText = "Please enter your user ID!";
    static constexpr const char *NoPasswordText = "Please enter your password!";
    static constexpr const char *RefusedText = "Invalid user or password!";
    static constexpr const char *UnreachableText = "Error! Problem occurs when requesting data!";
    // The code a sign-in starts from: a reply that carries no error code at
    // all is a refusal, never a success.
    static constexpr int StartCode = 2;

    LoginPage(VelApp *app, QWidget *parent);
    // After an ended Session: the message shown, the user id filled in and
    // the focus in the password field.
    LoginPage(VelApp *app, QString message, QString userId, QWidget *parent);
    ~LoginPage() override;

    void aboutToClose() override;

signals:
    void success(QString userId, QString token);

public slots:
    void loginClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build(const QString &message, const QString &userId);
    void showMessage(const QString &text);
    void refuse(const QString &text, bool clearPassword);

    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_userLabel = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLineEdit *m_userEdit = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QPushButton *m_loginButton = nullptr;
    bool m_closed = false;
    bool m_busy = false;
};
