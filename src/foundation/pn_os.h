// Operating-system calls of the portability layer: module paths, processor
// count, sleeping, tick counts and byte swapping.
#pragma once

#include "foundation/pn_err.h"

// The full path of the executable file of a loaded module, as wide text.
// On this platform the bundle is named by any address inside the module (a
// function or object of its own, e.g. the plug-in's entry point); an address
// inside the main program names the program. At most min(2047, capacity - 1)
// characters are written, then a terminator (capacity <= 0 means the
// caller's buffer holds 2048). 0, or kPnErrFailure for a null bundle or one
// whose path cannot be found.
int PnGetModuleFileName(void* bundle, wchar_t* out, int capacity);
// Not offered: always kPnErrUnsupportedRequest.
int PnGetModuleFileName(void* bundle, char* out, int capacity);

// The number of processors the system offers for tasks (at least 1).
int PnGetNumProcs();

// Suspend the calling thread for ms milliseconds (nothing for ms <= 0).
void PnSleep(int ms);
void Sleep(int ms);

// A millisecond count that wraps around in 32 bits; the difference of two
// readings is the time elapsed between them. It runs on a monotonic clock,
// so setting the time of day never makes it jump.
unsigned int GetTickCount();
// The microseconds within the current second of the time of day (0 to
// 999,999); 0 when the clock cannot be read.
unsigned int GetTickCountMicroSeconds();
// Writes "<label>: <tick count>\n" to standard output.
void PrintTickCount(const char* label);

// The value with its bytes reversed when swap is non-zero, else unchanged.
unsigned short PnSwapUI2(unsigned short value, unsigned char swap);
unsigned int PnSwapUI4(unsigned int value, unsigned char swap);
float PnSwapF4(float value, unsigned char swap);
