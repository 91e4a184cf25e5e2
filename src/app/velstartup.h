#pragma once

// Process entry: application object, engine connection, main window, event loop.
class VelStartup
{
public:
    static int run(int argc, char *argv[]);
};
