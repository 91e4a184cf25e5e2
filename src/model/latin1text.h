#pragma once

#include <QByteArray>
#include <QString>

// Text as Latin-1 bytes, as the store's documents and the registry's lines
// are written: a character outside Latin-1 becomes one '?', also when it
// takes two UTF-16 units.
class Latin1Text
{
public:
    static constexpr char Unmappable = '?';

    static QByteArray lossy(const QString &text);
};
