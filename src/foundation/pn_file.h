// The file layer: files opened by narrow (UTF-8) or wide path, read,
// written and sought synchronously, plus page-aligned buffers, deleting,
// copying and moving. Every call reports by result (PnErr codes of
// foundation/pn_err.h); nothing throws.
//
// Paths are POSIX paths: only "/" separates folders. A wide path is
// converted to UTF-8 for the system; a path holding a value that is no
// character fails. Narrow paths are passed on as they are.
//
// Failures to create, write or finish a file are noted with the file's
// name and the system's reason (foundation/pn_failure.h).
#pragma once

#include "foundation/pn_err.h"

#include <cstdint>
#include <string>

// Open modes (a bit set).
enum : int {
  kPnOpenExisting = 1,  // the file must exist (any mode without 2 and 4)
  kPnOpenAlways = 2,    // open it if it exists, else create it
  kPnCreateNew = 4,     // create it; fails when it exists
};

// Open flags (a bit set; other bits are kept in the handle and ignored).
enum : int {
  kPnFileNoCache = 1,  // a hint that the data need not stay in the cache
  kPnFileWrite = 2,
  kPnFileRead = 4,
};

// Seek origins; any other value counts from the start.
enum : int {
  kPnSeekBegin = 1,
  kPnSeekCurrent = 2,
  kPnSeekEnd = 3,
};

// A Windows-style overlapped-I/O record. Accepted and ignored: every
// transfer completes before its call returns.
struct PnOverlapped {
  uintptr_t internal = 0;
  uintptr_t internalHigh = 0;
  uint32_t offset = 0;
  uint32_t offsetHigh = 0;
  void* event = nullptr;
};

// The one way a file is opened: `path` (UTF-8) with the system's open
// flags `osFlags` (O_RDONLY, O_RDWR, O_CREAT...; `createMode` for a file it
// makes), and only when it names a regular file. Anything else is refused
// at once, before it is read or waited on: a named pipe (whose opening
// waits for a writer and whose reading waits for data), a device (opening
// some does something, and /dev/zero never ends), a folder or a socket.
// The refusal is noted in words ("Cannot open /clips/a.qor: it is a named
// pipe, not a file."). Returns a blocking, close-on-exec descriptor, or -1
// with errno set (EISDIR for a folder, ENXIO for anything else refused).
int PnOpenRegularFile(const char* path, int osFlags, unsigned createMode = 0);
// Why PnOpenRegularFile(path) failed with the system's error `osError`
// (the errno it left), in the words its refusal gives: "it is a named
// pipe, not a file" for what is no file, else the system's reason ("it
// does not exist", "permission is denied").
std::string PnOpenFailureWords(const char* path, int osError);

// Bare handle calls. The handle is an opaque record made by PnOpenFile and
// freed by PnCloseFile; null means "no file".
//
// An existing file is never truncated or replaced by any open. Every open
// goes through PnOpenRegularFile: a folder, a named pipe, a device or a
// socket is refused at once.
void* PnOpenFile(const char* path, int mode, int flags);
void* PnOpenFile(const wchar_t* path, int mode, int flags);
// Exactly count bytes at the current position; 0, kPnErrFailure (also for
// a read that meets the end of the file first), kPnErrUndefinedHandle. A
// failed write leaves the system's reason in errno.
int PnReadFile(void* handle, void* buffer, int count, PnOverlapped* overlapped);
int PnWriteFile(void* handle, const void* buffer, int count, PnOverlapped* overlapped);
// Seeks to the 64-bit offset high:low (low alone, signed, without a high
// pointer) from the origin. Returns the low 32 bits of the offset asked for
// (the new position only from the start) and writes its high 32 bits back;
// kPnErrFailure or kPnErrUndefinedHandle on failure. With origin 2, a high
// pointer holding 0 and low 0 it moves nothing and returns the current
// position instead (0 when it cannot be read).
int PnSeekFile(void* handle, int low, int* high, int origin);
// Moves to base + count * size (in 64 bits) from the origin; 0,
// kPnErrFailure, kPnErrUndefinedHandle.
int PnSeekFile(void* handle, int base, int count, int size, int origin);
// The low 32 bits of the size, the high 32 bits through `high`; 0 for a null
// handle or when the size cannot be read.
unsigned int PnGetFileSize(void* handle, unsigned int* high);
// 0; kPnErrCloseHandle when the system could not close it (the handle is
// freed all the same); kPnErrUndefinedHandle for null.
int PnCloseFile(void* handle);
// The system's descriptor of an open handle (-1 for null), for the calls
// the file layer does not make itself.
int PnFileDescriptor(void* handle);
// Asynchronous I/O does not exist here: always kPnErrUnsupportedRequest.
int PnFileIOComplete(void* handle, int);
int PnCancelFileIO(void* handle, int);

// An object that owns at most one open file; the destructor closes it. It
// can be reused for one file after another.
class PnFile {
 public:
  PnFile() = default;
  ~PnFile();
  PnFile(const PnFile&) = delete;
  PnFile& operator=(const PnFile&) = delete;
  PnFile(PnFile&& other) noexcept;
  PnFile& operator=(PnFile&& other) noexcept;

  // 0, kPnErrFailure, kPnErrHandleAlreadyOpen.
  int OpenPnFile(const char* path, int mode, int flags);
  int OpenPnFile(const wchar_t* path, int mode, int flags);
  int ReadPnFile(void* buffer, int count, PnOverlapped* overlapped);
  int WritePnFile(const void* buffer, int count, PnOverlapped* overlapped);
  // Seeks to high:low (or signed low), negated when negate is non-zero;
  // returns the low 32 bits of the offset asked for, high bits through the
  // pointer.
  int SeekPnFile(int low, int* high, int origin, unsigned char negate);
  int SeekPnFile(int base, int count, int size, int origin);
  unsigned int GetPnFileSize(unsigned int* high);
  void* GetPnFileHandle() { return handle_; }
  // Afterwards the object holds no file, whatever the result.
  int ClosePnFile();
  // kPnErrUnsupportedRequest when a file is open, kPnErrUndefinedHandle
  // when none is.
  int IsPnFileIOComplete(int);
  int CancelPnFileIO();

 private:
  friend class PnPendingFile;
  void* handle_ = nullptr;
};

// A file written whole. It is made under a temporary name in the folder of
// its final name (the final name, ".~" and six letters or digits) and put
// in place under its final name only once it is complete, so that nothing
// half-written ever stands under that name: a failure, a cancel or a
// killed process leaves an older file of that name as it was, and at most
// the temporary file, whose name tells what it was for.
class PnPendingFile {
 public:
  // Characters the temporary name adds to the final one.
  static constexpr int kTemporarySuffixChars = 8;

  PnPendingFile() = default;
  // Discards a file not yet put in place.
  ~PnPendingFile();
  PnPendingFile(const PnPendingFile&) = delete;
  PnPendingFile& operator=(const PnPendingFile&) = delete;
  PnPendingFile(PnPendingFile&& other) noexcept;
  PnPendingFile& operator=(PnPendingFile&& other) noexcept;

  // Begins the file `path` (UTF-8, or wide): makes the temporary file and
  // opens `file` on it with the open flags. With replace, the finished file
  // takes the place of an existing one; without, an existing file of that
  // name is refused here and again when the file is put in place. The
  // names are checked first (PnCheckNewFileName). 0; kPnErrHandleAlreadyOpen
  // when `file` or this object is in use; kPnErrFailure, noted, otherwise.
  int Begin(PnFile& file, const char* path, int flags, bool replace);
  int Begin(PnFile& file, const wchar_t* path, int flags, bool replace);
  // Puts the file in place under its final name. The caller has written it
  // and usually closed it (an open handle stays valid). 0, or
  // kPnErrFailure, noted, with the temporary file removed.
  int Place();
  // Removes the temporary file; the caller closes its handle. Nothing
  // happens when nothing is pending.
  void Discard();

  bool Pending() const { return !temporary_.empty(); }
  // The names as the system takes them (UTF-8).
  const std::string& FinalPath() const { return final_; }
  const std::string& TemporaryPath() const { return temporary_; }

 private:
  std::string final_;
  std::string temporary_;
  bool replace_ = false;
};

// Whether a new file of this name (UTF-8, or wide) can be made in its
// folder together with its temporary name (PnPendingFile): the name, and
// the whole path, within the file system's limits. 0, or kPnErrFailure
// with the name too long noted.
int PnCheckNewFileName(const char* path);
int PnCheckNewFileName(const wchar_t* path);

// A page-aligned block for file buffers, or null (also for size <= 0).
void* PnNew(int size);
// Frees a block of PnNew (null is accepted); the size is not used. 0.
int PnFree(void* block, int size);
// Maps every page of the block's `bytes` now, writable, keeping what it
// holds: memory a real-time road will fill is made resident before the
// road starts, so that no page is first touched (and cleared by the
// system) inside it.
void PnMakeResident(void* block, size_t bytes);

// Deletes the file: 0 on success and for a null path, kPnErrFailure when it
// cannot be deleted (a missing file or a folder included).
int PnDeleteFile(const wchar_t* path);
int PnDeleteFile(const char* path);
// Not offered: always kPnErrUnsupportedRequest.
int PnFileExist(const char* path);
int PnFileExist(const wchar_t* path);

// Copies a file. With failIfExists an existing destination makes it fail
// untouched; otherwise the destination is replaced. The copy is written
// beside the destination under a temporary name and put in place whole, so
// a failed copy never leaves a half-written destination.
bool CopyFile(const char* from, const char* to, bool failIfExists);
// Moves a file within a volume or across volumes; an existing destination
// makes it fail.
bool MoveFile(const char* from, const char* to);
bool CopyFileW(const wchar_t* from, const wchar_t* to, bool failIfExists);
bool MoveFileW(const wchar_t* from, const wchar_t* to);
// Moves or copies; an existing destination is replaced only when
// failIfExists is false. A destination without "/" is taken relative to the
// current folder.
bool MoveOrCopyFileW(const wchar_t* from, const wchar_t* to, bool move, bool failIfExists);
