/*
 * Simulates a headset engine behind a C interface. One process-wide Engine holds the connection,
 * the event queue and the call count; a mutex guards all but the atomic count. While connected,
 * VE_EngineGetNextEvent() hands out queued events first and otherwise, unless scripted, a state
 * computed from the time since connecting. No thread runs here: the simulation moves on only when
 * polled. Event and state objects belong to the caller, who must free them, and the mutex does not
 * cover them.
 */
#include "vdk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>

// Holds plain values only, so assigning one copies the whole state and the copy outlives the event
// it came from.
struct VE_State
{
    int wirelessSignal = 0;
    int levels[VE_CHANNEL_COUNT] = {};
};

struct VE_Event
{
    int type = 0;
    VE_State state;
};

namespace {
using Clock = std::chrono::steady_clock;

// The client's default device string (VelSettings::defaultDeviceString());
// kept here as a literal so that the library needs nothing but the C++ runtime.
const char *const DefaultDevice = "Velmor Engine";
const char *const SystemsDevice = "Velmor Systems-5";

// At most four simulated states a second: an idle client stays idle.
constexpr auto SimulatedInterval = std::chrono::milliseconds(250);
constexpr double SignalAfterSeconds = 1.5;
constexpr double CycleSeconds = 60.0;

struct Engine
{
    std::mutex mutex;
    bool connected = false;
    bool scripted = false;
    bool refuseNext = false;
    std::deque<VE_Event> queue;
    Clock::time_point connectedAt;
    Clock::time_point lastSimulated;
    // Atomic because it is counted outside the mutex, which the calls on handles alone do not
    // take.
    std::atomic<long> calls{0};
};

Engine &engine()
{
    static Engine instance;
    return instance;
}

void countCall()
{
    engine().calls.fetch_add(1, std::memory_order_relaxed);
}

// A small deterministic hash, so that every channel has its own pace.
unsigned mix(unsigned value)
{
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

// Gives the same value from 0.0 to 0.9999 for the same two numbers, so a run can be repeated.
double unitNoise(unsigned a, unsigned b)
{
    return double(mix(a * 0x9E3779B9U + b) % 10000U) / 10000.0;
}

// A headset being put on: no signal at first, then each electrode climbs from
// no contact to good at its own pace and, once settled, dips now and then.
// Near the end of each cycle the headset is adjusted and some contacts drop.
VE_State simulatedState(double seconds)
{
    VE_State state;
    const double t = seconds - SignalAfterSeconds;
    if (t < 0)
        return state;
    // At 130 s the cycle is 2 and inCycle is 10.
    const unsigned cycle = unsigned(seconds / CycleSeconds);
    const double inCycle = seconds - cycle * CycleSeconds;
    const unsigned tick = unsigned(seconds * 4);
    state.wirelessSignal = (t < 2.0) ? 1 : 2;
    for (int channel = 0; channel < VE_CHANNEL_COUNT; ++channel) {
        const double start = 0.5 + 6.0 * unitNoise(unsigned(channel), 1);
        const double pace = 0.8 + 2.2 * unitNoise(unsigned(channel), 2);
        // A channel starts 0.5 to 6.5 s after the signal and needs 0.8 to 3 s per level: with
        // start 2 and pace 1.5, t = 5 gives level 2. In later cycles 60 / pace is at least 20,
        // which the clamp cuts to 4, so the climb happens once per connection.
        double level = (cycle == 0 ? t - start : CycleSeconds) / pace;
        level = std::clamp(level, 0.0, 4.0);
        int shown = int(level);
        // The noise changes with each quarter-second tick, so a dip of one level is short and hits
        // about 4 percent of ticks.
        if (shown >= 3 && unitNoise(unsigned(channel), tick) < 0.04)
            --shown;
        // Here the noise depends on the cycle and not on the tick, so a chosen channel stays low
        // for the whole last 6 s: 4 shows as 2, a dipped 3 as 1.
        if (inCycle > CycleSeconds - 6.0 && unitNoise(unsigned(channel), cycle + 7) < 0.3)
            shown = std::max(1, shown - 2);
        state.levels[channel] = shown;
    }
    return state;
}

bool accepted(const char *device)
{
    return device &&
           (std::strcmp(device, DefaultDevice) == 0 || std::strcmp(device, SystemsDevice) == 0);
}
} // namespace

extern "C" {

int VE_EngineConnect(const char *device)
{
    countCall();
    Engine &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // Tested before the device name, so a call with an unknown device also uses up the one
    // refusal.
    if (e.refuseNext) {
        e.refuseNext = false;
        return VE_CONNECT_REFUSED;
    }
    if (!accepted(device))
        return VE_UNKNOWN_DEVICE;
    // Connecting again while connected keeps the old start time, so the simulated headset does not
    // start over; after a disconnect it does.
    if (!e.connected) {
        e.connected = true;
        e.connectedAt = Clock::now();
        // Set one interval back so that the first poll gets a state without waiting 250 ms.
        e.lastSimulated = e.connectedAt - SimulatedInterval;
    }
    return VE_OK;
}

int VE_EngineDisconnect(void)
{
    countCall();
    Engine &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // The queue is kept: events left in it are handed out after the next connect.
    e.connected = false;
    return VE_OK;
}

VE_EventHandle VE_VelEngineEventCreate(void)
{
    countCall();
    return new VE_Event;
}

VE_StateHandle VE_VelStateCreate(void)
{
    countCall();
    return new VE_State;
}

void VE_VelEngineEventFree(VE_EventHandle event)
{
    countCall();
    delete event;
}

void VE_VelStateFree(VE_StateHandle state)
{
    countCall();
    delete state;
}

int VE_EngineGetNextEvent(VE_EventHandle event)
{
    countCall();
    if (!event)
        return VE_BAD_HANDLE;
    Engine &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.connected)
        return VE_NO_EVENT;
    if (!e.queue.empty()) {
        *event = e.queue.front();
        e.queue.pop_front();
        return VE_OK;
    }
    if (e.scripted)
        return VE_NO_EVENT;
    const Clock::time_point now = Clock::now();
    // A late poll does not catch up: after a gap of one second it gets one state, not four.
    if (now - e.lastSimulated < SimulatedInterval)
        return VE_NO_EVENT;
    e.lastSimulated = now;
    event->type = VE_EVENT_STATE_UPDATE;
    event->state = simulatedState(std::chrono::duration<double>(now - e.connectedAt).count());
    return VE_OK;
}

int VE_VelEngineEventGetType(VE_EventHandle event)
{
    countCall();
    return event ? event->type : 0;
}

int VE_VelEngineEventGetVelState(VE_EventHandle event, VE_StateHandle state)
{
    countCall();
    if (!event || !state)
        return VE_BAD_HANDLE;
    *state = event->state;
    return VE_OK;
}

int VS_GetWirelessSignalStatus(VE_StateHandle state)
{
    countCall();
    return state ? state->wirelessSignal : 0;
}

int VS_GetContactQuality(VE_StateHandle state, int channel)
{
    countCall();
    if (!state || channel < 0 || channel >= VE_CHANNEL_COUNT)
        return -1;
    return state->levels[channel];
}

// The VDK_Sim functions skip countCall(), so steering the simulation does not change the count.
void VDK_SimSetScripted(int on)
{
    Engine &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.scripted = on != 0;
}

void VDK_SimQueueEvent(int type, int wirelessSignal, const int *levels)
{
    VE_Event event;
    event.type = type;
    event.state.wirelessSignal = wirelessSignal;
    if (levels)
        std::copy(levels, levels + VE_CHANNEL_COUNT, event.state.levels);
    Engine &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.queue.push_back(event);
}

void VDK_SimRefuseNextConnect(void)
{
    Engine &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.refuseNext = true;
}

long VDK_SimCallCount(void)
{
    return engine().calls.load(std::memory_order_relaxed);
}

int VDK_SimIsConnected(void)
{
    Engine &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.connected ? 1 : 0;
}

void VDK_SimReset(void)
{
    Engine &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.connected = false;
    e.scripted = false;
    e.refuseNext = false;
    e.queue.clear();
    e.calls.store(0, std::memory_order_relaxed);
}
}
