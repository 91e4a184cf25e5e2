#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velserver {

struct RequestDocument;

enum class ParamType
{
    Text,
    Integer,
};

struct ParamSpec
{
    QString name;
    ParamType type;
};

// Flat replies carry single result members; data replies carry records.
enum class ReplyKind
{
    Flat,
    Data,
};

struct MethodSpec
{
    QString name;
    QList<ParamSpec> params;
    ReplyKind replyKind;
};

// The service methods the client calls, with their parameters in document
// order.
const QList<MethodSpec> &serviceMethods();
const MethodSpec *findServiceMethod(const QString &name);

// A request whose method is known and whose parameters are exactly those of
// the method, in order, integers readable.
struct ServiceCall
{
    const MethodSpec *method = nullptr;
    QHash<QString, QString> values;

    QString text(const QString &name) const { return values.value(name); }
    int integer(const QString &name) const { return values.value(name).toInt(); }
};

struct CallCheck
{
    bool ok = false;
    QString error;
    // The method name when it was readable, even if the call is refused.
    QString methodName;
    ServiceCall call;
};

CallCheck checkServiceCall(const RequestDocument &document);

// Integer parameters: decimal digits only, small enough for an int.
bool isPlainInteger(const QString &text);

} // namespace velserver
