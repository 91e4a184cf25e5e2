#pragma once

#include "model/storexml.h"

#include <QList>
#include <QString>

// The two registries that the saver writes by turns and the kill test
// expects to find: a short one and a longer one, with values of every kind
// the file carries.
namespace storexmlsets {

constexpr int SetCount = 2;

inline QList<StoreXml::Record> recordSet(int which)
{
    const int count = which == 0 ? 3 : 11;
    QList<StoreXml::Record> records;
    for (int i = 0; i < count; ++i) {
        StoreXml::Record r;
        r.id = QStringLiteral("%1%2").arg(which == 0 ? 14000 : 15000).arg(i);
        r.name = QStringLiteral("App %1 of set %2 & more").arg(i).arg(which);
        r.version = QStringLiteral("1.%1").arg(i);
        r.dirPath = QStringLiteral("/apps/") + r.id;
        r.exeName = r.name + QStringLiteral(".exe");
        r.iconPath = r.dirPath + QStringLiteral("/icon.png");
        r.description =
            QStringLiteral("Line one<br />line two, a \"quote\" and <tags>. ").repeated(i + 1);
        r.panelIndex = i % StoreXml::HomePageCount;
        r.special = i == count - 1;
        records << r;
    }
    return records;
}

} // namespace storexmlsets
