/* Headset engine library: connection, event queue and headset state.
 *
 * Plain C interface, loaded by the client at run time. This build drives a
 * simulated headset: once connected it reports a headset being put on and
 * settling. The VDK_Sim* functions let tests script the events exactly.
 */
#pragma once

#if defined(_WIN32)
#if defined(VDK_BUILDING)
#define VDK_API __declspec(dllexport)
#else
#define VDK_API __declspec(dllimport)
#endif
#else
#define VDK_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VE_Event *VE_EventHandle;
typedef struct VE_State *VE_StateHandle;

/* Event types. */
enum
{
    VE_EVENT_REFERENCE_LOST = 16, /* the reference electrodes lost contact */
    VE_EVENT_ENGINE_CLOSED = 32,  /* the engine shut down; disconnect and free handles */
    VE_EVENT_STATE_UPDATE = 64    /* a new headset state */
};

/* Result codes. */
enum
{
    VE_OK = 0,
    VE_NO_EVENT = 1,
    VE_UNKNOWN_DEVICE = 2,
    VE_CONNECT_REFUSED = 3,
    VE_BAD_HANDLE = 4
};

enum
{
    VE_CHANNEL_COUNT = 17
};

/* Opens the engine connection for a device; VE_OK when connected. Accepted
 * devices: "Velmor Engine" and "Velmor Systems-5". */
VDK_API int VE_EngineConnect(const char *device);
VDK_API int VE_EngineDisconnect(void);

VDK_API VE_EventHandle VE_VelEngineEventCreate(void);
VDK_API VE_StateHandle VE_VelStateCreate(void);
VDK_API void VE_VelEngineEventFree(VE_EventHandle event);
VDK_API void VE_VelStateFree(VE_StateHandle state);

/* Takes the next event into the handle: VE_OK, or VE_NO_EVENT when none. */
VDK_API int VE_EngineGetNextEvent(VE_EventHandle event);
VDK_API int VE_VelEngineEventGetType(VE_EventHandle event);
/* Copies the event's headset state into the state handle. */
VDK_API int VE_VelEngineEventGetVelState(VE_EventHandle event, VE_StateHandle state);

/* 0: no wireless signal; 1 weak, 2 good. */
VDK_API int VS_GetWirelessSignalStatus(VE_StateHandle state);
/* Contact level 0 (none) to 4 (good) of channel 0 to 16; -1 for another channel. */
VDK_API int VS_GetContactQuality(VE_StateHandle state, int channel);

/* Simulation control, for tests. */

/* Scripted mode: no simulated events, only the queued ones. */
VDK_API void VDK_SimSetScripted(int on);
/* Queues one event; levels may be null (all 0), else VE_CHANNEL_COUNT values. */
VDK_API void VDK_SimQueueEvent(int type, int wirelessSignal, const int *levels);
/* The next VE_EngineConnect is refused with VE_CONNECT_REFUSED. */
VDK_API void VDK_SimRefuseNextConnect(void);
/* Number of VE_ and VS_ calls made since the last reset. */
VDK_API long VDK_SimCallCount(void);
VDK_API int VDK_SimIsConnected(void);
/* Back to the state after loading: disconnected, automatic, empty queue. */
VDK_API void VDK_SimReset(void);

#ifdef __cplusplus
}
#endif
