/*
 * Describes the outcome of a service call as a small value and builds the user's message from it.
 * The factory methods fix which field carries meaning: the number for an HTTP status, the address
 * for a missing answer. One shared record holds the latest outcome; record replaces it and last
 * returns a copy, so lastMessage depends on when it is called.
 */
#include "servicefailure.h"

#include <QUrl>

namespace {
ServiceFailure &lastFailure()
{
    // Starts as None, so before the first record lastMessage returns the bare sentence.
    static ServiceFailure failure = ServiceFailure::none();
    return failure;
}
} // namespace

ServiceFailure::ServiceFailure(Kind kind, int number, const QString &address)
    : m_kind(kind), m_number(number), m_address(address)
{}

ServiceFailure ServiceFailure::none()
{
    return ServiceFailure(Kind::None, 0, QString());
}

ServiceFailure ServiceFailure::noAnswer(const QString &address)
{
    // Shortened before it is stored, so the object holds no user name, path or query.
    return ServiceFailure(Kind::NoAnswer, 0, shownAddress(address));
}

ServiceFailure ServiceFailure::httpStatus(int status)
{
    return ServiceFailure(Kind::HttpStatus, status, QString());
}

ServiceFailure ServiceFailure::notUnderstood()
{
    return ServiceFailure(Kind::NotUnderstood, 0, QString());
}

QString ServiceFailure::causeLine() const
{
    switch (m_kind) {
    case Kind::None:
        break;
    case Kind::NoAnswer:
        return m_address.isEmpty()
                   ? QStringLiteral("The store did not answer.")
                   : QStringLiteral("The store did not answer (%1).").arg(m_address);
    case Kind::HttpStatus:
        return QStringLiteral("The store answered with HTTP status %1.").arg(m_number);
    case Kind::NotUnderstood:
        return QStringLiteral("The store's reply was not understood.");
    }
    return QString();
}

QString ServiceFailure::messageUnder(const QString &sentence) const
{
    const QString cause = causeLine();
    return cause.isEmpty() ? sentence : sentence + QLatin1Char('\n') + cause;
}

ServiceFailure ServiceFailure::last()
{
    return lastFailure();
}

void ServiceFailure::record(const ServiceFailure &failure)
{
    lastFailure() = failure;
}

QString ServiceFailure::lastMessage(const QString &sentence)
{
    return last().messageUnder(sentence);
}

QString ServiceFailure::shownAddress(const QString &url)
{
    const QUrl parsed(url);
    // Text without a host, such as a file path, gives an empty string, and causeLine then drops
    // the bracketed part.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return QString();
    return parsed
        .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                  QUrl::RemoveFragment)
        .toString();
}
