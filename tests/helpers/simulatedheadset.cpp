/*
 * Forwards test commands to simulation functions that are looked up by name in the engine library
 * at run time. load() must succeed first: it fills one table of function pointers for the whole
 * process, and until then the other calls do nothing or return 0 or false.
 */
#include "simulatedheadset.h"

#include "headset/velengine.h"

#include <QLibrary>

namespace {
struct Script
{
    // decltype takes the signature from the header's declaration without linking to the function
    // itself.
    decltype(&VDK_SimSetScripted) setScripted = nullptr;
    decltype(&VDK_SimQueueEvent) queueEvent = nullptr;
    decltype(&VDK_SimRefuseNextConnect) refuseNextConnect = nullptr;
    decltype(&VDK_SimCallCount) callCount = nullptr;
    decltype(&VDK_SimIsConnected) isConnected = nullptr;
    decltype(&VDK_SimReset) reset = nullptr;
    bool ready = false;
};

Script &script()
{
    static Script instance;
    return instance;
}

template <typename Function> bool resolve(QLibrary &library, Function *&target, const char *name)
{
    target = reinterpret_cast<Function *>(library.resolve(name));
    return target != nullptr;
}
} // namespace

bool SimulatedHeadset::load(QString *error)
{
    Script &s = script();
    // Repeated calls are cheap, and a failed one can be tried again.
    if (s.ready)
        return true;
    if (!VelEngine::instance().load(error))
        return false;
    // The same file as the client's: the loader hands back the same instance.
    QLibrary library(VelEngine::instance().libraryPath());
    if (!library.load()) {
        if (error)
            *error = library.errorString();
        return false;
    }
    // The chain stops at the first missing name and may leave some pointers set, which is why
    // callers test ready and not a pointer. The pointers outlive the local QLibrary, whose
    // destructor does not unload the library.
    s.ready = resolve(library, s.setScripted, "VDK_SimSetScripted") &&
              resolve(library, s.queueEvent, "VDK_SimQueueEvent") &&
              resolve(library, s.refuseNextConnect, "VDK_SimRefuseNextConnect") &&
              resolve(library, s.callCount, "VDK_SimCallCount") &&
              resolve(library, s.isConnected, "VDK_SimIsConnected") &&
              resolve(library, s.reset, "VDK_SimReset");
    if (!s.ready && error)
        *error = QStringLiteral("the engine library has no simulation functions");
    return s.ready;
}

void SimulatedHeadset::reset()
{
    if (script().ready)
        script().reset();
}

void SimulatedHeadset::setScripted(bool on)
{
    if (script().ready)
        script().setScripted(on ? 1 : 0);
}

void SimulatedHeadset::queueEvent(int type, int wirelessSignal, const QList<int> &levels)
{
    // Starts as zeros, so levels {4, 4, 3} leave the remaining channels at 0; surplus levels are
    // ignored.
    int values[VE_CHANNEL_COUNT] = {};
    for (int i = 0; i < VE_CHANNEL_COUNT && i < levels.size(); ++i)
        values[i] = levels.at(i);
    if (script().ready)
        script().queueEvent(type, wirelessSignal, values);
}

void SimulatedHeadset::refuseNextConnect()
{
    if (script().ready)
        script().refuseNextConnect();
}

long SimulatedHeadset::callCount()
{
    return script().ready ? script().callCount() : 0;
}

bool SimulatedHeadset::isConnected()
{
    return script().ready && script().isConnected() != 0;
}
