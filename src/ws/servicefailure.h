#pragma once

#include <QString>

// Why a service call gave no usable answer, in words a user can act on. The
// transport and the reply reading fill it in; the pages that report a failure
// put its cause under their own sentence. A reply document that reports an
// error code is an answer, and has no cause of this kind. It never holds a document, a token
// or a password.
class ServiceFailure
{
public:
    enum class Kind
    {
        None,
        // No HTTP answer: refused, unreachable, timed out, TLS failure.
        NoAnswer,
        // An answer with a status outside 2xx and no reply document.
        HttpStatus,
        // An answer whose body is no reply document (or is too large).
        NotUnderstood,
    };

    ServiceFailure() = default;
    static ServiceFailure none();
    static ServiceFailure noAnswer(const QString &address);
    static ServiceFailure httpStatus(int status);
    static ServiceFailure notUnderstood();

    Kind kind() const { return m_kind; }
    int httpStatusCode() const { return m_number; }
    // The plain-words cause; empty for None.
    QString causeLine() const;
    // The sentence, then the cause on a second line when there is one.
    QString messageUnder(const QString &sentence) const;

    // The outcome of the latest service call on the GUI thread, kept until
    // the next call starts, so that its caller can report it.
    static ServiceFailure last();
    static void record(const ServiceFailure &failure);
    // The sentence with the cause of the latest call.
    static QString lastMessage(const QString &sentence);

    // An address fit to show: scheme, host and port only.
    static QString shownAddress(const QString &url);

private:
    ServiceFailure(Kind kind, int number, const QString &address);

    Kind m_kind = Kind::None;
    int m_number = 0;
    QString m_address;
};
