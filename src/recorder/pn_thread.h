// The capture plug-in's threads, mutexes and semaphores: Windows-like calls
// over POSIX threads and POSIX named semaphores.
//
// Every call reports failure as kPnErrFailure (-2), unsupported calls as
// kPnErrUnsupportedRequest (-1); creation calls return null. None takes a
// lock of its own; all may be called from any thread.
//
// Threads ask for round-robin real-time scheduling at a priority set by
// their class; where the system refuses that (no privilege), the thread is
// made with normal scheduling instead. A thread is stopped by its owner's
// own running flag; closing its handle joins it, so a thread's resources
// are never freed while it still runs.
//
// The bounded waits (PnMutexWait, PnWaitForSemaphore) sleep 1 ms between
// tries through PnSleepMs, which tests can redirect to count or shorten
// every sleep (PnSetSleepHook). Long waits of the capture threads use the
// same call for the same reason.
#pragma once

#include <semaphore.h>

#include <cstdint>

#include "foundation/pn_err.h"

// --- Threads ---------------------------------------------------------------

using PnThreadProc = void* (*)(void* argument);
struct PnThread;  // owned record around the POSIX thread

// Scheduling classes the plug-in uses.
inline constexpr int kPnThreadClassPreview = 0;  // the preview (display) thread
inline constexpr int kPnThreadClassCapture = 2;  // the capture and disk threads
inline constexpr int kPnThreadClassHighest = 3;
inline constexpr int kPnThreadStackBytes = 4194304;  // 4 MiB for every thread

// The real-time priority of a class: 0 -> 15, 2 -> 80, 3 -> 100, others 50.
int PnThreadPriorityForClass(int threadClass);

// Starts entry(argument) on a new thread. The stack size, affinity mask and
// exit-code slot are accepted for the interface and not used. Null when no
// thread could be started.
PnThread* PnCreateThread(PnThreadProc entry, void* argument, int stackSize, int threadClass,
                         uint32_t affinityMask, uint32_t* exitCode);
// Ends the calling thread; the code is not kept.
[[noreturn]] void PnThreadExit(uint32_t code);
// Waits for the thread to end (once) and frees the handle: -2 for null, else
// 0. Call it after the thread was told to stop by its own flag.
int PnCloseThread(PnThread* thread);
// Waits for the thread to end without freeing the handle: -2 for null, else
// 0. Later calls (and PnCloseThread) do not wait again.
int PnJoinThread(PnThread* thread);
// Always stores 0 and returns 0: owners learn a thread's end from their own
// running flags.
int PnGetExitCodeThread(PnThread* thread, uint32_t* code);
// Cancels the thread; -2 for null or when cancelling fails. Kept for the
// interface: nothing of ours cancels a thread that writes.
int PnTerminateThread(PnThread* thread, uint32_t code);
// Not supported: -1.
int PnSuspendThread(PnThread* thread);
int PnResumeThread(PnThread* thread);

// What the system granted a thread, for checks: true when it runs under the
// real-time round-robin policy, with its priority in *priority.
bool PnThreadIsRealtime(PnThread* thread, int* priority);

// --- Mutexes ---------------------------------------------------------------

struct PnMutex;  // owned POSIX mutex with default attributes

PnMutex* PnMutexCreate();  // null on failure
// One immediate try, then up to `tries` further tries 1 ms apart: 0 when
// locked, -2 when still busy (or for null).
int PnMutexWait(PnMutex* mutex, int tries);
int PnMutexRelease(PnMutex* mutex);  // 0, or -2
int PnMutexClose(PnMutex* mutex);    // destroys and frees: 0, or -2

// --- Semaphores ------------------------------------------------------------

using PnSemaphore = sem_t;  // the POSIX semaphore handle itself

// A semaphore with the initial count (the maximum is not used). With a name
// the POSIX name is "/" + name; without one a private name is chosen. Either
// way it is made owner-only (0600) and its name is removed at once: the
// handle keeps it alive and nothing stays behind in the file system. Null
// when nothing could be opened or created (a name holding '/', say).
PnSemaphore* PnCreateSemaphore(int initialCount, int maximumCount, const char* name);
// One immediate try-wait, then up to `tries` further tries 1 ms apart: 0
// when taken, -2 when not (or for null). With 0 tries it never blocks.
int PnWaitForSemaphore(PnSemaphore* semaphore, int tries);
int PnReleaseSemaphore(PnSemaphore* semaphore);  // 0, or -2
int PnCloseSemaphore(PnSemaphore* semaphore);    // 0, or -2

// --- Sleeping --------------------------------------------------------------

// Sleeps ms milliseconds (nothing for ms <= 0), or hands the time to the
// hook when one is set.
void PnSleepMs(int ms);
// Test hook: every PnSleepMs goes to hook(context, ms) instead of sleeping;
// null restores real sleeping. Set it while no thread of the layer runs.
using PnSleepHook = void (*)(void* context, int ms);
void PnSetSleepHook(PnSleepHook hook, void* context);
