/*
 * Loads the embedded style sheet in one read; the Text flag turns CRLF line ends into LF.
 */
#include "velstyle.h"

#include <QFile>
#include <QTextStream>

QString VelStyle::loadStyleSheet()
{
    QFile file(QStringLiteral(":/res/VelStore.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream stream(&file);
    return stream.readAll();
}
