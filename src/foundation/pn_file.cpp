/*
 * Wraps POSIX descriptors in heap records handed out as opaque handles, and builds reading,
 * writing, seeking, copying and moving on them. Opening a path for a handle admits regular files
 * only. Content that must appear whole goes to a temporary sibling: begin, write, close, then
 * place, and the destructor removes what was not placed. Copying takes that route, and moving
 * falls back to copying between volumes. The failure record keeps the first note, so exact words
 * must be noted before general ones.
 */
#include "foundation/pn_file.h"

#include "foundation/pn_failure.h"
#include "foundation/pn_text.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <utility>

namespace {

// The object behind a handle: it owns fd, and mode and flags are kept so that closing can still
// tell whether the file was for writing.
struct FileRecord {
  int fd;
  int mode;
  int flags;
  std::string name;  // the file's name as failures report it
};

// Creating counts as writing even without the write flag, so mode kPnOpenAlways with flags 0 gives
// true and its failures get noted.
bool Writes(int mode, int flags) {
  return (mode & (kPnOpenAlways | kPnCreateNew)) || (flags & kPnFileWrite);
}

FileRecord* Record(void* handle) { return static_cast<FileRecord*>(handle); }

int AccessFlags(int flags) {
  bool read = flags & kPnFileRead, write = flags & kPnFileWrite;
  if (read && write) return O_RDWR;
  if (write) return O_WRONLY;
  return O_RDONLY;
}

const char* NotAFileWords(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is not a file";
}

int RefuseNotAFile(const char* path, mode_t mode) {
  const int reason = S_ISDIR(mode) ? EISDIR : ENXIO;
  PnNoteFailure(std::string("Cannot open ") + path + ": " + NotAFileWords(mode) + ".", reason);
  errno = reason;
  return -1;
}

int CloseKeepingErrno(int fd) {
  const int reason = errno;
  ::close(fd);
  errno = reason;
  return -1;
}

// Opens by a path the system takes as it is. An existing file is opened
// as it stands; a created one gets the usual permissions less the umask.
void* OpenNative(const char* path, int mode, int flags) {
  if (!path || !*path) return nullptr;
  // The record is made before the file is opened, so a failed allocation cannot leave a descriptor
  // open or a new file behind.
  auto* rec = new (std::nothrow) FileRecord{-1, mode, flags, path};
  if (!rec) return nullptr;
  int access = AccessFlags(flags);
  // Asking for neither read nor write takes whatever the file allows.
  bool any = !(flags & (kPnFileRead | kPnFileWrite));
  if (any) access = O_RDWR;

  int fd = -1;
  if (!(mode & (kPnOpenAlways | kPnCreateNew))) {
    fd = PnOpenRegularFile(path, access);
    // A file that may only be read, or one on a read-only disk, is tried again for reading when
    // the caller named no access. An explicit write request gets no such retry.
    if (fd < 0 && any && (errno == EACCES || errno == EROFS))
      fd = PnOpenRegularFile(path, O_RDONLY);
  } else {
    // Never O_TRUNC: an existing file keeps its contents under every mode.
    int create = O_CREAT | ((mode & kPnOpenAlways) ? 0 : O_EXCL);
    // kPnOpenAlways wins when both creating bits are set: O_EXCL is left out, and an existing file
    // is opened.
    fd = PnOpenRegularFile(path, access | create, 0666);
  }
  if (fd < 0) {
    // Only what a writer meets is worth words; readers probe for files
    // that are not there as a matter of course. What is no file at all
    // was noted with its own words already.
    if (Writes(mode, flags))
      PnNoteFileFailure(
          mode & (kPnOpenAlways | kPnCreateNew) ? PnFileStep::kCreate : PnFileStep::kOpen, errno,
          path);
    delete rec;
    return nullptr;
  }
  // The no-cache flag is only a hint: callers write unaligned headers
  // through such files, which direct I/O would refuse.
  if (flags & kPnFileNoCache) posix_fadvise(fd, 0, 0, POSIX_FADV_NOREUSE);
  rec->fd = fd;
  return rec;
}

bool Seek(FileRecord* rec, long long offset, int origin, off_t* result = nullptr) {
  int whence = origin == kPnSeekCurrent ? SEEK_CUR : origin == kPnSeekEnd ? SEEK_END : SEEK_SET;
  off_t pos = ::lseek(rec->fd, static_cast<off_t>(offset), whence);
  if (pos < 0) return false;
  if (result) *result = pos;
  return true;
}

// The 64-bit offset of a low word and an optional high word.
long long Offset(int low, const int* high) {
  if (!high) return low;
  // Both halves go through uint32_t so that a negative low is not sign-extended over the high
  // word: high 1 and low -1 give 0x1FFFFFFFF, while low -1 without high is simply -1.
  uint64_t v =
      (static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) | static_cast<uint32_t>(low);
  return static_cast<long long>(v);
}

// Returns the requested offset, not the position reached: asked for -10 from the end, it returns
// -10 and writes -1 to high. The high word is left alone when the seek fails.
int SeekTo(void* handle, long long offset, int* high, int origin) {
  if (!handle) return kPnErrUndefinedHandle;
  if (!Seek(Record(handle), offset, origin)) return kPnErrFailure;
  uint64_t u = static_cast<uint64_t>(offset);
  if (high) *high = static_cast<int>(static_cast<uint32_t>(u >> 32));
  return static_cast<int>(static_cast<uint32_t>(u));
}

}  // namespace

int PnOpenRegularFile(const char* path, int osFlags, unsigned createMode) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  // Looked at before anything is opened, since opening some devices does
  // something (a tape rewinds, a modem hangs up).
  struct stat st;
  // A failing stat is no refusal: the path may be about to be created, and if it is truly missing,
  // open() below sets the errno.
  if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return RefuseNotAFile(path, st.st_mode);
  // Looked at again once open, for a path changed in between; without
  // waiting, should it have become a pipe.
  const int fd =
      ::open(path, osFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(createMode));
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) return CloseKeepingErrno(fd);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return RefuseNotAFile(path, st.st_mode);
  }
  // O_NONBLOCK was only for the opening; it is cleared while the other status flags are kept,
  // since callers get a blocking descriptor.
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return CloseKeepingErrno(fd);
  return fd;
}

std::string PnOpenFailureWords(const char* path, int osError) {
  struct stat st;
  if (path && *path && ::stat(path, &st) == 0 && !S_ISREG(st.st_mode))
    return NotAFileWords(st.st_mode);
  return PnOsErrorWords(osError, PnFileStep::kOpen);
}

void* PnOpenFile(const char* path, int mode, int flags) { return OpenNative(path, mode, flags); }

void* PnOpenFile(const wchar_t* path, int mode, int flags) {
  std::string native;
  if (!qor::text::WidePathToNative(path, native)) return nullptr;
  return OpenNative(native.c_str(), mode, flags);
}

int PnReadFile(void* handle, void* buffer, int count, PnOverlapped*) {
  if (!handle) return kPnErrUndefinedHandle;
  if (count < 0 || (!buffer && count > 0)) return kPnErrFailure;
  auto* p = static_cast<char*>(buffer);
  size_t left = static_cast<size_t>(count);
  while (left) {
    // read() may deliver less than asked for, so the loop goes on from there: 100 wanted and 60
    // delivered leaves 40. Bytes read before an early end stay consumed.
    ssize_t n = ::read(Record(handle)->fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kPnErrFailure;  // an error, or the end came first
    p += n;
    left -= static_cast<size_t>(n);
  }
  return kPnErrSuccess;
}

int PnWriteFile(void* handle, const void* buffer, int count, PnOverlapped*) {
  if (!handle) return kPnErrUndefinedHandle;
  if (count < 0 || (!buffer && count > 0)) return kPnErrFailure;
  auto* p = static_cast<const char*>(buffer);
  size_t left = static_cast<size_t>(count);
  while (left) {
    ssize_t n = ::write(Record(handle)->fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so EIO stands in for the reason.
      const int error = n < 0 ? errno : EIO;
      PnNoteFileFailure(PnFileStep::kWrite, error, Record(handle)->name);
      // Noting builds strings and may disturb errno, which the caller is to find set.
      errno = error;
      return kPnErrFailure;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return kPnErrSuccess;
}

int PnSeekFile(void* handle, int low, int* high, int origin) {
  if (!handle) return kPnErrUndefinedHandle;
  // This case must come before SeekTo, which would return the requested offset 0 and not the
  // position. At position 5368709120 the result is 1073741824, with 1 in high.
  if (origin == kPnSeekCurrent && high && *high == 0 && low == 0) {
    off_t pos;
    if (!Seek(Record(handle), 0, kPnSeekCurrent, &pos)) return 0;
    uint64_t u = static_cast<uint64_t>(pos);
    *high = static_cast<int>(static_cast<uint32_t>(u >> 32));
    return static_cast<int>(static_cast<uint32_t>(u));
  }
  return SeekTo(handle, Offset(low, high), high, origin);
}

int PnSeekFile(void* handle, int base, int count, int size, int origin) {
  if (!handle) return kPnErrUndefinedHandle;
  // Widened before multiplying, so count 100000 times size 100000 gives 10000000000 and does not
  // overflow an int.
  long long offset = static_cast<long long>(base) + static_cast<long long>(count) * size;
  return Seek(Record(handle), offset, origin) ? kPnErrSuccess : kPnErrFailure;
}

unsigned int PnGetFileSize(void* handle, unsigned int* high) {
  if (!handle) return 0;
  struct stat st;
  if (fstat(Record(handle)->fd, &st) != 0) return 0;
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (high) *high = static_cast<unsigned int>(size >> 32);
  return static_cast<unsigned int>(size);
}

int PnCloseFile(void* handle) {
  if (!handle) return kPnErrUndefinedHandle;
  FileRecord* rec = Record(handle);
  // close() releases the descriptor even when it reports an error, so it is
  // never retried.
  int rc = ::close(rec->fd);
  // The note needs rec->name, so it comes before the record is freed. Files opened only for
  // reading close without one.
  if (rc != 0 && Writes(rec->mode, rec->flags))
    PnNoteFileFailure(PnFileStep::kClose, errno, rec->name);
  delete rec;
  return rc == 0 ? kPnErrSuccess : kPnErrCloseHandle;
}

int PnFileIOComplete(void*, int) { return kPnErrUnsupportedRequest; }
int PnCancelFileIO(void*, int) { return kPnErrUnsupportedRequest; }

// ---- PnFile ----

PnFile::~PnFile() {
  if (handle_) PnCloseFile(handle_);
}

PnFile::PnFile(PnFile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

PnFile& PnFile::operator=(PnFile&& other) noexcept {
  if (this != &other) {
    if (handle_) PnCloseFile(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

int PnFile::OpenPnFile(const char* path, int mode, int flags) {
  if (handle_) return kPnErrHandleAlreadyOpen;
  handle_ = PnOpenFile(path, mode, flags);
  return handle_ ? kPnErrSuccess : kPnErrFailure;
}

int PnFile::OpenPnFile(const wchar_t* path, int mode, int flags) {
  if (handle_) return kPnErrHandleAlreadyOpen;
  handle_ = PnOpenFile(path, mode, flags);
  return handle_ ? kPnErrSuccess : kPnErrFailure;
}

int PnFile::ReadPnFile(void* buffer, int count, PnOverlapped* overlapped) {
  return PnReadFile(handle_, buffer, count, overlapped);
}

int PnFile::WritePnFile(const void* buffer, int count, PnOverlapped* overlapped) {
  return PnWriteFile(handle_, buffer, count, overlapped);
}

int PnFile::SeekPnFile(int low, int* high, int origin, unsigned char negate) {
  long long offset = Offset(low, high);
  // Negating as unsigned keeps the most negative 64-bit offset from overflowing. With low 10, no
  // high pointer, negate set and origin kPnSeekEnd, the position becomes ten bytes before the end.
  if (negate) offset = static_cast<long long>(0ull - static_cast<uint64_t>(offset));
  return SeekTo(handle_, offset, high, origin);
}

int PnFile::SeekPnFile(int base, int count, int size, int origin) {
  return PnSeekFile(handle_, base, count, size, origin);
}

int PnFileDescriptor(void* handle) { return handle ? Record(handle)->fd : -1; }

unsigned int PnFile::GetPnFileSize(unsigned int* high) { return PnGetFileSize(handle_, high); }

// handle_ is emptied before the close, so the destructor cannot close the file again after a
// failure.
int PnFile::ClosePnFile() { return PnCloseFile(std::exchange(handle_, nullptr)); }

int PnFile::IsPnFileIOComplete(int) {
  return handle_ ? kPnErrUnsupportedRequest : kPnErrUndefinedHandle;
}
int PnFile::CancelPnFileIO() { return handle_ ? kPnErrUnsupportedRequest : kPnErrUndefinedHandle; }

// ---- buffers ----

void* PnNew(int size) {
  if (size <= 0) return nullptr;
  // posix_memalign needs a power of two that is a multiple of the pointer size, which a page size
  // is.
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) page = 4096;
  void* block = nullptr;
  if (posix_memalign(&block, static_cast<size_t>(page), static_cast<size_t>(size)) != 0)
    return nullptr;
  return block;
}

int PnFree(void* block, int) {
  free(block);
  return kPnErrSuccess;
}

void PnMakeResident(void* block, size_t bytes) {
  if (!block || bytes == 0) return;
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) page = 4096;
  // volatile keeps the compiler from dropping writes that put back the value just read.
  auto* bytesAt = static_cast<volatile uint8_t*>(block);
  const auto begin = reinterpret_cast<uintptr_t>(block);
  const uintptr_t end = begin + bytes;
  // Rounds begin up and end down to page borders. With 4096-byte pages, begin 0x1100 and 0x2000
  // bytes, end is 0x3100, first 0x2000 and last 0x3000, so one whole page lies between two partly
  // covered ones.
  const uintptr_t first = (begin + uintptr_t(page) - 1) & ~(uintptr_t(page) - 1);
  const uintptr_t last = end & ~(uintptr_t(page) - 1);
#ifdef MADV_POPULATE_WRITE
  // The whole pages at once; the pages the block only shares are touched.
  if (first < last &&
      madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0) {
    // The partly covered pages at both ends lie outside the madvise range, so one byte in each is
    // written with its own value.
    if (begin < first) bytesAt[0] = bytesAt[0];
    if (last < end && last >= begin) bytesAt[last - begin] = bytesAt[last - begin];
    return;
  }
#endif
  // A system without it: a write to every page, of what the page holds.
  (void)first;
  (void)last;
  // Each step goes to the start of the next page: 0x1100, 0x2000, 0x3000 in the case above. This
  // also serves blocks without a whole page and a madvise that failed.
  for (uintptr_t at = begin; at < end; at = (at & ~(uintptr_t(page) - 1)) + uintptr_t(page))
    bytesAt[at - begin] = bytesAt[at - begin];
}

// ---- deleting, copying, moving ----

namespace {

int DeleteNative(const char* path) {
  // unlink refuses folders, so only a file can go this way.
  return ::unlink(path) == 0 ? kPnErrSuccess : kPnErrFailure;
}

bool CopyData(int from, int to) {
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// Puts `temp` in place of `to`: replacing it, or only when nothing of that
// name exists (atomically: another writer cannot slip in between).
bool PlaceFile(const std::string& temp, const char* to, bool replace) {
  if (replace) return ::rename(temp.c_str(), to) == 0;
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  // Only these two mean that the no-replace rename is not offered; any other errno, such as
  // EEXIST, is the real answer and stays for the caller.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // Some file systems cannot refuse in a rename; link() refuses an
  // existing name.
  if (::link(temp.c_str(), to) != 0) return false;
  ::unlink(temp.c_str());
  return true;
}

// The six letters or digits of a temporary name: different between
// processes and between calls.
std::string TemporaryTag() {
  static std::atomic<uint64_t> calls{0};
  thread_local std::mt19937_64 random(
      std::random_device{}() ^ (uint64_t(::getpid()) << 32) ^
      uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ calls++);
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string tag(6, 'a');
  for (char& c : tag) c = kChars[random() % (sizeof kChars - 1)];
  return tag;
}

// The folder of a path and the name in it.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool NameFits(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t name = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  long most = ::pathconf(FolderOf(path).c_str(), _PC_NAME_MAX);
  // pathconf() gives -1 when the folder is missing or sets no limit, and the usual maximum then
  // stands in.
  if (most <= 0) most = NAME_MAX;
  // Both names must fit, and the temporary one is longer by 8. With a limit of 255, a name of 247
  // bytes passes and one of 248 fails. PATH_MAX counts the terminating zero, hence the strict
  // comparison.
  return name + PnPendingFile::kTemporarySuffixChars <= static_cast<size_t>(most) &&
         path.size() + PnPendingFile::kTemporarySuffixChars < PATH_MAX;
}

}  // namespace

int PnCheckNewFileName(const char* path) {
  if (!path || !*path) return kPnErrFailure;
  if (NameFits(path)) return kPnErrSuccess;
  PnNoteFileFailure(PnFileStep::kCreate, ENAMETOOLONG, path);
  return kPnErrFailure;
}

int PnCheckNewFileName(const wchar_t* path) {
  std::string native;
  if (!qor::text::WidePathToNative(path, native)) return kPnErrFailure;
  return PnCheckNewFileName(native.c_str());
}

// ---- files written whole ----

PnPendingFile::~PnPendingFile() { Discard(); }

// temporary_ is exchanged, not just moved, because it decides Pending(): the source must end up
// empty or its destructor would remove the file.
PnPendingFile::PnPendingFile(PnPendingFile&& other) noexcept
    : final_(std::move(other.final_)),
      temporary_(std::exchange(other.temporary_, std::string())),
      replace_(other.replace_) {}

PnPendingFile& PnPendingFile::operator=(PnPendingFile&& other) noexcept {
  if (this != &other) {
    Discard();
    final_ = std::move(other.final_);
    temporary_ = std::exchange(other.temporary_, std::string());
    replace_ = other.replace_;
  }
  return *this;
}

int PnPendingFile::Begin(PnFile& file, const char* path, int flags, bool replace) {
  if (file.handle_ || Pending()) return kPnErrHandleAlreadyOpen;
  if (!path || !*path) return kPnErrFailure;
  if (PnCheckNewFileName(path) != kPnErrSuccess) return kPnErrFailure;
  struct stat st;
  // lstat looks at the name itself, so a symbolic link counts as existing even when its target is
  // missing. A folder is refused even with replace.
  if (::lstat(path, &st) == 0 && (!replace || S_ISDIR(st.st_mode))) {
    PnNoteFileFailure(PnFileStep::kCreate, S_ISDIR(st.st_mode) ? EISDIR : EEXIST, path);
    return kPnErrFailure;
  }
  // The new file has to be written, so a request without the write flag is widened to both
  // directions; write-only stays write-only.
  const int access = AccessFlags(flags) == O_RDONLY ? O_RDWR : AccessFlags(flags);
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string temporary = std::string(path) + ".~" + TemporaryTag();
    // O_EXCL makes open() fail on a name already taken, so an existing file is not picked up as
    // the temporary one. A new tag is then drawn, up to 64 tries in all.
    const int fd = ::open(temporary.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      // Reported under the name the caller knows.
      PnNoteFileFailure(PnFileStep::kCreate, errno, path);
      return kPnErrFailure;
    }
    // The record carries the final path for failure messages, and kPnCreateNew so that a failing
    // close is noted whatever the flags are.
    auto* rec = new (std::nothrow) FileRecord{fd, kPnCreateNew, flags, path};
    if (!rec) {
      ::close(fd);
      ::unlink(temporary.c_str());
      return kPnErrFailure;
    }
    if (flags & kPnFileNoCache) posix_fadvise(fd, 0, 0, POSIX_FADV_NOREUSE);
    // Nothing in file or this object changes before this point, so a failed Begin leaves both as
    // they were.
    file.handle_ = rec;
    final_ = path;
    temporary_ = std::move(temporary);
    replace_ = replace;
    return kPnErrSuccess;
  }
  PnNoteFileFailure(PnFileStep::kCreate, EEXIST, path);
  return kPnErrFailure;
}

int PnPendingFile::Begin(PnFile& file, const wchar_t* path, int flags, bool replace) {
  std::string native;
  if (!qor::text::WidePathToNative(path, native)) return kPnErrFailure;
  return Begin(file, native.c_str(), flags, replace);
}

int PnPendingFile::Place() {
  if (!Pending()) return kPnErrFailure;
  if (!PlaceFile(temporary_, final_.c_str(), replace_)) {
    // The note is taken before Discard(), whose unlink may change errno.
    PnNoteFileFailure(PnFileStep::kSave, errno, final_);
    Discard();
    return kPnErrFailure;
  }
  temporary_.clear();
  return kPnErrSuccess;
}

void PnPendingFile::Discard() {
  if (!Pending()) return;
  ::unlink(temporary_.c_str());
  temporary_.clear();
}

namespace {

bool CopyNative(const char* from, const char* to, bool failIfExists) {
  if (!from || !to || !*from || !*to) return false;
  int in = PnOpenRegularFile(from, O_RDONLY);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0) {
    ::close(in);
    return false;
  }
  // The copy is written whole beside the destination and put in place.
  PnFile out;
  // Declared after out, so it is destroyed first: an early return removes the temporary name, then
  // closes the descriptor if it is still open.
  PnPendingFile pending;
  if (pending.Begin(out, to, kPnFileWrite, !failIfExists) != kPnErrSuccess) {
    ::close(in);
    return false;
  }
  const int fd = Record(out.GetPnFileHandle())->fd;
  bool ok = CopyData(in, fd);
  // Each call stands before && ok so that it runs even after an earlier failure. Closing comes
  // before Place(), so an error reported only at the close still keeps the copy from being put in
  // place.
  ok = fchmod(fd, st.st_mode & 07777) == 0 && ok;
  ok = out.ClosePnFile() == kPnErrSuccess && ok;
  ::close(in);
  ok = ok && pending.Place() == kPnErrSuccess;
  return ok;
}

bool MoveNative(const char* from, const char* to, bool failIfExists) {
  if (!from || !to || !*from || !*to) return false;
  struct stat st;
  // lstat describes a link itself, so further down a symbolic link is not copied as the file it
  // points to.
  if (::lstat(from, &st) != 0) return false;
  if (failIfExists) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    // Some file systems cannot refuse atomically; link() can.
    if (errno == EINVAL || errno == ENOSYS) {
      if (::link(from, to) == 0) return ::unlink(from) == 0;
      if (errno == EEXIST) return false;
    }
  } else {
    if (::rename(from, to) == 0) return true;
  }
  // errno still belongs to the last rename or link that failed. Only EXDEV, two volumes, leads to
  // a copy, and only for regular files.
  if (errno != EXDEV || !S_ISREG(st.st_mode)) return false;
  // Another volume: copy whole, then remove the source.
  if (!CopyNative(from, to, failIfExists)) return false;
  // Reached only when the copy is in place, so the source goes last; if it cannot be removed, both
  // files exist and the result is false.
  return ::unlink(from) == 0;
}

}  // namespace

int PnDeleteFile(const wchar_t* path) {
  if (!path) return kPnErrSuccess;
  std::string native;
  if (!qor::text::WidePathToNative(path, native)) return kPnErrFailure;
  return DeleteNative(native.c_str());
}

int PnDeleteFile(const char* path) {
  if (!path) return kPnErrSuccess;
  return DeleteNative(path);
}

int PnFileExist(const char*) { return kPnErrUnsupportedRequest; }
int PnFileExist(const wchar_t*) { return kPnErrUnsupportedRequest; }

bool CopyFile(const char* from, const char* to, bool failIfExists) {
  return CopyNative(from, to, failIfExists);
}

bool MoveFile(const char* from, const char* to) { return MoveNative(from, to, true); }

bool CopyFileW(const wchar_t* from, const wchar_t* to, bool failIfExists) {
  return MoveOrCopyFileW(from, to, false, failIfExists);
}

bool MoveFileW(const wchar_t* from, const wchar_t* to) {
  return MoveOrCopyFileW(from, to, true, true);
}

bool MoveOrCopyFileW(const wchar_t* from, const wchar_t* to, bool move, bool failIfExists) {
  std::string a, b;
  // Both paths are converted before anything is touched, so a bad destination leaves the source
  // alone.
  if (!qor::text::WidePathToNative(from, a) || !qor::text::WidePathToNative(to, b)) return false;
  return move ? MoveNative(a.c_str(), b.c_str(), failIfExists)
              : CopyNative(a.c_str(), b.c_str(), failIfExists);
}
