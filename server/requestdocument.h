#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace velserver {

// One service request as the client posts it: the method name and the
// parameters of the single struct, in document order.
struct RequestDocument
{
    QString method;
    QList<QPair<QString, QString>> params;
};

struct RequestParse
{
    bool ok = false;
    QString error;
    RequestDocument document;
};

// Reads a request document strictly: methodCall holding methodName and
// params/param/value/struct with one item per parameter, each item a name and
// a value/string. White space between elements and comments are allowed;
// anything else (attributes, stray text, other elements, a DTD) is refused.
RequestParse parseRequestDocument(const QString &text);

} // namespace velserver
