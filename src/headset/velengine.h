#pragma once

#include "headset/vdk/vdk.h"

#include <QLibrary>
#include <QString>

// The headset engine library, loaded at run time by name ("vdk": libvdk.so,
// vdk.dll), first from the program's folder, then from the system's search
// path. One instance per process; start-up loads it and treats a missing
// library or function as a start-up failure.
//
// Every wrapper is safe before a successful load(): it makes no call and
// answers like an engine without events (connect fails, nextEvent() reports
// no event, the creators return null, the queries return 0 or -1).
//
// Typical use by the headset status page:
//     VelEngine &engine = VelEngine::instance();
//     VE_EventHandle event = engine.eventCreate();
//     VE_StateHandle state = engine.stateCreate();
//     if (engine.nextEvent(event) == VE_OK
//         && engine.eventType(event) == VelEngine::EventStateUpdate) {
//         engine.eventState(event, state);
//         if (engine.wirelessSignal(state) != 0)
//             level = engine.contactQuality(state, channel);   // 0..4
//     }
//     ... on EventEngineClosed: engineDisconnect(), stateFree(state), eventFree(event)
class VelEngine
{
public:
    static constexpr int EventReferenceLost = VE_EVENT_REFERENCE_LOST; // 16
    static constexpr int EventEngineClosed = VE_EVENT_ENGINE_CLOSED;   // 32
    static constexpr int EventStateUpdate = VE_EVENT_STATE_UPDATE;     // 64
    static constexpr int ChannelCount = VE_CHANNEL_COUNT;              // 17

    static VelEngine &instance();

    // Loads the library and resolves every function; true when all are
    // there. Loading again after success does nothing. On failure *error
    // (when given) tells what was missing.
    bool load(QString *error = nullptr);
    bool isLoaded() const { return m_loaded; }
    // The file the library was loaded from, empty before a load.
    QString libraryPath() const;

    // 0 (VE_OK) when connected.
    int engineConnect(const QString &device);
    int engineDisconnect();
    VE_EventHandle eventCreate();
    VE_StateHandle stateCreate();
    // 0 (VE_OK) when an event was taken into the handle.
    int nextEvent(VE_EventHandle event);
    int eventType(VE_EventHandle event);
    int eventState(VE_EventHandle event, VE_StateHandle state);
    // 0: no wireless signal.
    int wirelessSignal(VE_StateHandle state);
    // Contact level 0 to 4 of channel 0 to 16.
    int contactQuality(VE_StateHandle state, int channel);
    void eventFree(VE_EventHandle event);
    void stateFree(VE_StateHandle state);

    VelEngine(const VelEngine &) = delete;
    VelEngine &operator=(const VelEngine &) = delete;

private:
    VelEngine() = default;
    bool resolveAll(QString *missing);

    template <typename Function>
    bool resolve(Function *&target, const char *name, QString *missing);

    QLibrary m_library;
    bool m_loaded = false;

    decltype(&VE_EngineConnect) m_connect = nullptr;
    decltype(&VE_EngineDisconnect) m_disconnect = nullptr;
    decltype(&VE_VelEngineEventCreate) m_eventCreate = nullptr;
    decltype(&VE_VelStateCreate) m_stateCreate = nullptr;
    decltype(&VE_EngineGetNextEvent) m_nextEvent = nullptr;
    decltype(&VE_VelEngineEventGetType) m_eventType = nullptr;
    decltype(&VE_VelEngineEventGetVelState) m_eventState = nullptr;
    decltype(&VS_GetWirelessSignalStatus) m_wirelessSignal = nullptr;
    decltype(&VS_GetContactQuality) m_contactQuality = nullptr;
    decltype(&VE_VelEngineEventFree) m_eventFree = nullptr;
    decltype(&VE_VelStateFree) m_stateFree = nullptr;
};
