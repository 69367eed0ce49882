#include "recorder/pn_thread.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

struct PnThread {
  pthread_t id{};
  bool joined = false;
};

struct PnMutex {
  pthread_mutex_t mutex;
};

namespace {

std::atomic<PnSleepHook> gSleepHook{nullptr};
std::atomic<void*> gSleepContext{nullptr};

// One immediate attempt, then up to `tries` more, 1 ms apart.
template <typename Attempt>
int BoundedTry(int tries, Attempt attempt) {
  if (attempt()) return kPnErrSuccess;
  for (int i = 0; i < tries; ++i) {
    PnSleepMs(1);
    if (attempt()) return kPnErrSuccess;
  }
  return kPnErrFailure;
}

// Makes the thread with the attributes of its class; realTime chooses
// between the round-robin real-time policy and normal scheduling.
int StartThread(pthread_t* id, PnThreadProc entry, void* argument, int threadClass, bool realTime) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return EAGAIN;
  pthread_attr_setstacksize(&attr, kPnThreadStackBytes);
  pthread_attr_setscope(&attr, PTHREAD_SCOPE_SYSTEM);
  if (realTime) {
    sched_param param{};
    param.sched_priority = PnThreadPriorityForClass(threadClass);
    // The class's priority is asked on the real-time scale; the system caps
    // it to what the policy offers.
    const int highest = sched_get_priority_max(SCHED_RR);
    if (highest > 0 && param.sched_priority > highest) param.sched_priority = highest;
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_RR);
    pthread_attr_setschedparam(&attr, &param);
  }
  const int result = pthread_create(id, &attr, entry, argument);
  pthread_attr_destroy(&attr);
  return result;
}

}  // namespace

int PnThreadPriorityForClass(int threadClass) {
  switch (threadClass) {
    case 0: return 15;
    case 2: return 80;
    case 3: return 100;
    default: return 50;
  }
}

PnThread* PnCreateThread(PnThreadProc entry, void* argument, int /*stackSize*/, int threadClass,
                         uint32_t /*affinityMask*/, uint32_t* /*exitCode*/) {
  if (!entry) return nullptr;
  auto* thread = new PnThread;
  int result = StartThread(&thread->id, entry, argument, threadClass, true);
  // Without the privilege for real-time scheduling the thread still has to
  // run: it gets normal scheduling.
  if (result == EPERM || result == EINVAL)
    result = StartThread(&thread->id, entry, argument, threadClass, false);
  if (result != 0) {
    delete thread;
    return nullptr;
  }
  return thread;
}

void PnThreadExit(uint32_t /*code*/) { pthread_exit(nullptr); }

int PnJoinThread(PnThread* thread) {
  if (!thread) return kPnErrFailure;
  if (!thread->joined) {
    pthread_join(thread->id, nullptr);
    thread->joined = true;
  }
  return kPnErrSuccess;
}

int PnCloseThread(PnThread* thread) {
  if (!thread) return kPnErrFailure;
  PnJoinThread(thread);
  delete thread;
  return kPnErrSuccess;
}

int PnGetExitCodeThread(PnThread*, uint32_t* code) {
  if (code) *code = 0;
  return kPnErrSuccess;
}

int PnTerminateThread(PnThread* thread, uint32_t /*code*/) {
  if (!thread || thread->joined) return kPnErrFailure;
  return pthread_cancel(thread->id) == 0 ? kPnErrSuccess : kPnErrFailure;
}

int PnSuspendThread(PnThread*) { return kPnErrUnsupportedRequest; }
int PnResumeThread(PnThread*) { return kPnErrUnsupportedRequest; }

bool PnThreadIsRealtime(PnThread* thread, int* priority) {
  if (!thread || thread->joined) return false;
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(thread->id, &policy, &param) != 0) return false;
  if (priority) *priority = param.sched_priority;
  return policy == SCHED_RR;
}

PnMutex* PnMutexCreate() {
  auto* mutex = new PnMutex;
  if (pthread_mutex_init(&mutex->mutex, nullptr) != 0) {
    delete mutex;
    return nullptr;
  }
  return mutex;
}

int PnMutexWait(PnMutex* mutex, int tries) {
  if (!mutex) return kPnErrFailure;
  return BoundedTry(tries, [&] { return pthread_mutex_trylock(&mutex->mutex) == 0; });
}

int PnMutexRelease(PnMutex* mutex) {
  if (!mutex) return kPnErrFailure;
  return pthread_mutex_unlock(&mutex->mutex) == 0 ? kPnErrSuccess : kPnErrFailure;
}

int PnMutexClose(PnMutex* mutex) {
  if (!mutex) return kPnErrFailure;
  if (pthread_mutex_destroy(&mutex->mutex) != 0) return kPnErrFailure;  // still locked
  delete mutex;
  return kPnErrSuccess;
}

namespace {

// Opens (or creates) the semaphore and removes its name at once: the handle
// keeps it alive, and no entry outlives the process.
sem_t* OpenAndUnlink(const std::string& name, int flags, unsigned initialCount) {
  sem_t* semaphore = sem_open(name.c_str(), flags, 0600, initialCount);
  if (semaphore == SEM_FAILED) return nullptr;
  sem_unlink(name.c_str());
  return semaphore;
}

}  // namespace

PnSemaphore* PnCreateSemaphore(int initialCount, int /*maximumCount*/, const char* name) {
  if (initialCount < 0) return nullptr;
  const unsigned count = static_cast<unsigned>(initialCount);
  if (name) {
    // The name is one component: a slash would reach another name space.
    if (!*name || std::string(name).find('/') != std::string::npos) return nullptr;
    return OpenAndUnlink("/" + std::string(name), O_CREAT, count);
  }
  // A private name, made exclusively so that no other process's semaphore
  // is ever taken by mistake; a bounded number of names is tried.
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 1025; ++attempt) {
    char text[64];
    std::snprintf(text, sizeof text, "/qor.%ld.%u", static_cast<long>(getpid()),
                  serial.fetch_add(1, std::memory_order_relaxed));
    if (sem_t* semaphore = OpenAndUnlink(text, O_CREAT | O_EXCL, count)) return semaphore;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

int PnWaitForSemaphore(PnSemaphore* semaphore, int tries) {
  if (!semaphore) return kPnErrFailure;
  return BoundedTry(tries, [&] { return sem_trywait(semaphore) == 0; });
}

int PnReleaseSemaphore(PnSemaphore* semaphore) {
  if (!semaphore) return kPnErrFailure;
  return sem_post(semaphore) == 0 ? kPnErrSuccess : kPnErrFailure;
}

int PnCloseSemaphore(PnSemaphore* semaphore) {
  if (!semaphore) return kPnErrFailure;
  return sem_close(semaphore) == 0 ? kPnErrSuccess : kPnErrFailure;
}

void PnSleepMs(int ms) {
  if (PnSleepHook hook = gSleepHook.load(std::memory_order_acquire)) {
    hook(gSleepContext.load(std::memory_order_acquire), ms);
    return;
  }
  if (ms <= 0) return;
  timespec wait{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void PnSetSleepHook(PnSleepHook hook, void* context) {
  gSleepContext.store(context, std::memory_order_release);
  gSleepHook.store(hook, std::memory_order_release);
}
