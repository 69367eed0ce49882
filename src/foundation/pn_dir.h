// Folder calls of the portability layer, built into every plug-in.
#pragma once

#include <cstdint>

#include "foundation/pn_err.h"

// Creates the last component of the path as a folder inside its existing
// parent: 0, or -2 when the parent is missing or the folder cannot be made.
int PnCreateDir(const wchar_t* path);
// Removes the object at the path: an empty folder (never its contents) or a
// file. Refuses "", "." and ".." (as the last component too): 0 or -2.
int PnRemoveDir(const wchar_t* path);
int PnRemoveDir(const char* path);  // UTF-8; as the wide form
int PnOpenDir(const char* path);    // does nothing: 0

// Not supported: -1.
int PnCreateDir(const char* path);
int PnReadDir(const char* path);
int PnReadDir(const wchar_t* path);
int PnCloseDir(const char* path);
int PnCloseDir(const wchar_t* path);
int PnGetDiskFreeSpace(const char* path, uint64_t* freeBytes);
int PnGetDiskFreeSpace(const wchar_t* path, uint64_t* freeBytes);
