/*
 * Masks values in a log line with three patterns run in turn, for XML elements, name and value
 * members, and assignments. The captured text around a value is put back, so only the value
 * changes.
 */
#include "logredaction.h"

#include <QRegularExpression>

namespace {
// The names under which the client and the store carry secrets.
const QString SecretNames = QStringLiteral("password|passwd|token|ticket|secret");

const QRegularExpression &elementPattern()
{
    // Group 2 is the name, which the closing tag must repeat; groups 1 and 3 are the tags that
    // stay.
    static const QRegularExpression pattern(
        QStringLiteral("(<(%1)\\b[^>]*>)[^<]*(</\\2\\s*>)").arg(SecretNames),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &memberPattern()
{
    // A request document's member: <name>token</name><value><string>...
    static const QRegularExpression pattern(
        QStringLiteral("(<name>\\s*(%1)\\s*</name>\\s*<value>\\s*(?:<string>)?)[^<]*")
            .arg(SecretNames),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &assignmentPattern()
{
    // token=..., "token": "...", password: ... up to a separator.
    static const QRegularExpression pattern(
        QStringLiteral("\\b(%1)(\"?\\s*[=:]\\s*\"?)[^\\s&;,\"'<>]+").arg(SecretNames),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}
} // namespace

QString LogRedaction::redact(const QString &line)
{
    QString text = line;
    const QString mask = QLatin1String(Mask);
    text.replace(elementPattern(), QStringLiteral("\\1") + mask + QStringLiteral("\\3"));
    text.replace(memberPattern(), QStringLiteral("\\1") + mask);
    // In "token=abc&x=1" only "abc" is replaced, since the value ends at the ampersand.
    text.replace(assignmentPattern(), QStringLiteral("\\1\\2") + mask);
    return text;
}
