#pragma once

#include <QString>

// The application style sheet compiled into the program.
class VelStyle
{
public:
    // The whole text of ":/res/VelStore.qss", or an empty text when the
    // resource cannot be opened. The caller applies it.
    static QString loadStyleSheet();
};
