#include "foundation/pn_file.h"

#include "foundation/pn_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

namespace {

struct FileRecord {
  int fd;
  int mode;
  int flags;
};

FileRecord* Record(void* handle) { return static_cast<FileRecord*>(handle); }

int AccessFlags(int flags) {
  bool read = flags & kPnFileRead, write = flags & kPnFileWrite;
  if (read && write) return O_RDWR;
  if (write) return O_WRONLY;
  return O_RDONLY;
}

int OpenExisting(const char* path, int access) { return ::open(path, access | O_CLOEXEC); }

// Opens by a path the system takes as it is. An existing file is opened
// as it stands; a created one gets the usual permissions less the umask.
void* OpenNative(const char* path, int mode, int flags) {
  if (!path || !*path) return nullptr;
  auto* rec = new (std::nothrow) FileRecord{-1, mode, flags};
  if (!rec) return nullptr;
  int access = AccessFlags(flags);
  // Asking for neither read nor write takes whatever the file allows.
  bool any = !(flags & (kPnFileRead | kPnFileWrite));
  if (any) access = O_RDWR;

  int fd = -1;
  if (!(mode & (kPnOpenAlways | kPnCreateNew))) {
    fd = OpenExisting(path, access);
    if (fd < 0 && any && (errno == EACCES || errno == EROFS || errno == EISDIR))
      fd = OpenExisting(path, O_RDONLY);
  } else {
    // Never O_TRUNC: an existing file keeps its contents under every mode.
    int create = O_CREAT | ((mode & kPnOpenAlways) ? 0 : O_EXCL);
    fd = ::open(path, access | create | O_CLOEXEC, 0666);
  }
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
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
  uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) | static_cast<uint32_t>(low);
  return static_cast<long long>(v);
}

int SeekTo(void* handle, long long offset, int* high, int origin) {
  if (!handle) return kPnErrUndefinedHandle;
  if (!Seek(Record(handle), offset, origin)) return kPnErrFailure;
  uint64_t u = static_cast<uint64_t>(offset);
  if (high) *high = static_cast<int>(static_cast<uint32_t>(u >> 32));
  return static_cast<int>(static_cast<uint32_t>(u));
}

}  // namespace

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
    if (n <= 0) return kPnErrFailure;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return kPnErrSuccess;
}

int PnSeekFile(void* handle, int low, int* high, int origin) {
  if (!handle) return kPnErrUndefinedHandle;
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
  if (negate) offset = static_cast<long long>(0ull - static_cast<uint64_t>(offset));
  return SeekTo(handle_, offset, high, origin);
}

int PnFile::SeekPnFile(int base, int count, int size, int origin) {
  return PnSeekFile(handle_, base, count, size, origin);
}

unsigned int PnFile::GetPnFileSize(unsigned int* high) { return PnGetFileSize(handle_, high); }

int PnFile::ClosePnFile() {
  return PnCloseFile(std::exchange(handle_, nullptr));
}

int PnFile::IsPnFileIOComplete(int) { return handle_ ? kPnErrUnsupportedRequest : kPnErrUndefinedHandle; }
int PnFile::CancelPnFileIO() { return handle_ ? kPnErrUnsupportedRequest : kPnErrUndefinedHandle; }

// ---- buffers ----

void* PnNew(int size) {
  if (size <= 0) return nullptr;
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) page = 4096;
  void* block = nullptr;
  if (posix_memalign(&block, static_cast<size_t>(page), static_cast<size_t>(size)) != 0) return nullptr;
  return block;
}

int PnFree(void* block, int) {
  free(block);
  return kPnErrSuccess;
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
// name exists (link() refuses an existing name, atomically).
bool PlaceFile(const std::string& temp, const char* to, bool failIfExists) {
  if (!failIfExists) return ::rename(temp.c_str(), to) == 0;
  if (::link(temp.c_str(), to) != 0) return false;
  ::unlink(temp.c_str());
  return true;
}

bool CopyNative(const char* from, const char* to, bool failIfExists) {
  if (!from || !to || !*from || !*to) return false;
  int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  // Checked early so that a refused copy costs nothing; PlaceFile decides
  // for good.
  struct stat dst;
  if (failIfExists && ::lstat(to, &dst) == 0) {
    ::close(in);
    return false;
  }
  std::string dest(to);
  size_t slash = dest.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : dest.substr(0, slash + 1);
  std::string temp = folder + ".qor-copy-XXXXXX";
  int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = CopyData(in, out);
  ok = fchmod(out, st.st_mode & 07777) == 0 && ok;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  ok = ok && PlaceFile(temp, to, failIfExists);
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool MoveNative(const char* from, const char* to, bool failIfExists) {
  if (!from || !to || !*from || !*to) return false;
  struct stat st;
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
  if (errno != EXDEV || !S_ISREG(st.st_mode)) return false;
  // Another volume: copy whole, then remove the source.
  if (!CopyNative(from, to, failIfExists)) return false;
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

bool MoveFileW(const wchar_t* from, const wchar_t* to) { return MoveOrCopyFileW(from, to, true, true); }

bool MoveOrCopyFileW(const wchar_t* from, const wchar_t* to, bool move, bool failIfExists) {
  std::string a, b;
  if (!qor::text::WidePathToNative(from, a) || !qor::text::WidePathToNative(to, b)) return false;
  return move ? MoveNative(a.c_str(), b.c_str(), failIfExists)
              : CopyNative(a.c_str(), b.c_str(), failIfExists);
}
