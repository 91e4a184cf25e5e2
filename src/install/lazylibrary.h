#pragma once

#include <QLibrary>

// A system library whose functions are bound on first use, so that it costs
// nothing at start-up. Functions is the class holding the function pointers;
// its load() binds them.
template <typename Functions> class LazyLibrary
{
public:
    // Null when the library cannot be loaded (told once on the log). Loaded
    // once, kept for the life of the process; safe on any thread.
    static const Functions *instance()
    {
        static const Functions *const loaded = [] {
            static Functions library;
            return library.load() ? &library : nullptr;
        }();
        return loaded;
    }

protected:
    template <typename Function>
    static bool resolve(QLibrary &library, const char *name, Function &function)
    {
        function = reinterpret_cast<Function>(library.resolve(name));
        return function != nullptr;
    }
};
