#pragma once

#include <QByteArray>
#include <QString>

namespace velserver {

// The few HTML pages of the store, every outside text escaped.
namespace WebPages {

// Holds the file address between single quotes, where the client looks for
// it, and a plain link for a browser.
QByteArray downloadPage(const QString &appName, const QString &fileAddress);

// The buy page of an app; with a form when the app has a price.
QByteArray buyPage(const QString &appName, const QString &categoryName, const QString &price,
                   bool free, const QString &message);

QByteArray messagePage(const QString &title, const QString &text);

} // namespace WebPages

} // namespace velserver
