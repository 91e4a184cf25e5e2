#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace velserver {

// Name/value pairs of a struct, in reply order.
using ReplyFields = QList<QPair<QString, QString>>;

// One data member of a data reply: either a plain value (the fields of
// WS_GetAppInfor) or a nested struct (one app or one category of a list).
struct DataMember
{
    QString name;
    QString value;
    ReplyFields nested;
    bool hasNested = false;

    static DataMember plain(const QString &name, const QString &value);
    static DataMember record(const QString &name, const ReplyFields &fields);
};

// Error codes of the service.
namespace ErrorCode {
constexpr int Ok = 0;
constexpr int SessionInvalid = 2;
constexpr int BadRequest = 3;
constexpr int NotFound = 4;
constexpr int NotOwned = 5;
constexpr int Internal = 6;
} // namespace ErrorCode

// Flat reply: error_code, error_msg, then the result members.
QByteArray composeFlatReply(int errorCode, const QString &errorMessage,
                            const ReplyFields &results = {});

// Data reply: the status members error_code and error_msg first, then the
// data members.
QByteArray composeDataReply(int errorCode, const QString &errorMessage,
                            const QList<DataMember> &members = {});

// XML text made safe for any reader: characters beyond ASCII become character
// references, characters XML cannot carry are dropped. The client reads
// replies byte by byte as Latin-1, so plain ASCII is the one exact form.
QByteArray toAsciiXml(const QString &xml);

} // namespace velserver
