/*
 * Wraps the engine's C functions, found in a shared library at run time, in one object per
 * process. load() tries two places, resolves every function pointer and only then sets m_loaded.
 * The wrappers test that flag before calling through a pointer and otherwise return a fixed
 * answer, so a pointer left over from a failed attempt is not called.
 */
#include "velengine.h"

#include <QCoreApplication>
#include <QDir>

namespace {
const char *const LibraryName = "vdk";
}

VelEngine &VelEngine::instance()
{
    static VelEngine engine;
    return engine;
}

QString VelEngine::libraryPath() const
{
    return m_loaded ? m_library.fileName() : QString();
}

// Function is deduced from the member pointer, whose type comes from the declaration in vdk.h. The
// cast is not checked against the library, so name and pointer must belong together.
template <typename Function>
bool VelEngine::resolve(Function *&target, const char *name, QString *missing)
{
    target = reinterpret_cast<Function *>(m_library.resolve(name));
    if (!target && missing)
        *missing = QStringLiteral("function %1 missing in %2")
                       .arg(QLatin1String(name), m_library.fileName());
    return target != nullptr;
}

bool VelEngine::resolveAll(QString *missing)
{
    // The chain stops at the first missing function, so *missing names that one and later pointers
    // are not touched.
    return resolve(m_connect, "VE_EngineConnect", missing) &&
           resolve(m_disconnect, "VE_EngineDisconnect", missing) &&
           resolve(m_eventCreate, "VE_VelEngineEventCreate", missing) &&
           resolve(m_stateCreate, "VE_VelStateCreate", missing) &&
           resolve(m_nextEvent, "VE_EngineGetNextEvent", missing) &&
           resolve(m_eventType, "VE_VelEngineEventGetType", missing) &&
           resolve(m_eventState, "VE_VelEngineEventGetVelState", missing) &&
           resolve(m_wirelessSignal, "VS_GetWirelessSignalStatus", missing) &&
           resolve(m_contactQuality, "VS_GetContactQuality", missing) &&
           resolve(m_eventFree, "VE_VelEngineEventFree", missing) &&
           resolve(m_stateFree, "VE_VelStateFree", missing);
}

bool VelEngine::load(QString *error)
{
    if (m_loaded)
        return true;
    // The order matters: a library in the program's folder wins over one on the system's search
    // path.
    const QStringList candidates = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(LibraryName)),
        QLatin1String(LibraryName)};
    QString reason;
    for (const QString &candidate : candidates) {
        m_library.setFileName(candidate);
        if (!m_library.load()) {
            reason = m_library.errorString();
            continue;
        }
        if (resolveAll(&reason)) {
            m_loaded = true;
            return true;
        }
        // A library that lacks a function is let go before the next name is tried.
        m_library.unload();
    }
    // Each failed candidate overwrites the reason, so the caller learns only about the last one.
    if (error)
        *error = reason;
    return false;
}

int VelEngine::engineConnect(const QString &device)
{
    // The temporary UTF-8 bytes live until the call returns. The -1 matches no VE_ result code,
    // which tells "not loaded" from a refusal.
    return m_loaded ? m_connect(device.toUtf8().constData()) : -1;
}

int VelEngine::engineDisconnect()
{
    return m_loaded ? m_disconnect() : -1;
}

VE_EventHandle VelEngine::eventCreate()
{
    return m_loaded ? m_eventCreate() : nullptr;
}

VE_StateHandle VelEngine::stateCreate()
{
    return m_loaded ? m_stateCreate() : nullptr;
}

int VelEngine::nextEvent(VE_EventHandle event)
{
    // VE_NO_EVENT lets a polling caller carry on as if the engine were idle.
    return m_loaded ? m_nextEvent(event) : VE_NO_EVENT;
}

int VelEngine::eventType(VE_EventHandle event)
{
    return m_loaded ? m_eventType(event) : 0;
}

int VelEngine::eventState(VE_EventHandle event, VE_StateHandle state)
{
    return m_loaded ? m_eventState(event, state) : -1;
}

int VelEngine::wirelessSignal(VE_StateHandle state)
{
    return m_loaded ? m_wirelessSignal(state) : 0;
}

int VelEngine::contactQuality(VE_StateHandle state, int channel)
{
    return m_loaded ? m_contactQuality(state, channel) : -1;
}

void VelEngine::eventFree(VE_EventHandle event)
{
    // Without a loaded library eventCreate() gave null, so there is nothing to free.
    if (m_loaded)
        m_eventFree(event);
}

void VelEngine::stateFree(VE_StateHandle state)
{
    if (m_loaded)
        m_stateFree(state);
}
