#include "foundation/pn_data_qor.h"

#include <libxml/parser.h>
#include <libxml/xmlversion.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "foundation/pn_failure.h"
#include "foundation/pn_file.h"
#include "foundation/pn_qor_xml.h"
#include "foundation/pn_text.h"

namespace {

// Reading needs no write access, so a side-car on read-only media opens.
constexpr int kReadFlags = kPnFileRead;
constexpr int kWriteFlags = 62;  // read and write

// The side-car path as wide text: wide as given, narrow read as UTF-8.
bool StorePath(const void* path, unsigned char wide, std::wstring& out) {
  out.clear();
  if (!path) return false;
  if (wide) {
    out = static_cast<const wchar_t*>(path);
  } else {
    const char* narrow = static_cast<const char*>(path);
    const size_t n = std::strlen(narrow);
    std::wstring w(n + 1, L'\0');
    bool complete = false, invalid = false;
    w.resize(qor::text::Utf8ToWide(narrow, w.data(), w.size(), &complete, &invalid));
    if (!complete || invalid) return false;
    out = std::move(w);
  }
  return !out.empty();
}

// A master clip is a file of the side-car's own folder: a name with no
// folder part that cannot climb out of it.
bool IsPlainFileName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(L"/\\") == std::wstring::npos;
}

// The side-car's folder, "/"-terminated; empty for a bare file name, whose
// master clip then lies in the same (current) folder.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.rfind(L'/');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Says why a side-car was not read: hosts show the words.
void NoteTooLarge(const std::wstring& path, uint64_t bytes) {
  std::string where;
  qor::text::WidePathToNative(path.c_str(), where);
  PnNoteFailure("Cannot read the side-car " + where + ": it is " + std::to_string(bytes) +
                " bytes long, and a side-car is never longer than " +
                std::to_string(kPnQORMaxSideCarBytes / 1024) + " KiB.");
}

// Writes the document whole (PnPendingFile): replacing the side-car, or
// only where none exists yet. A failure leaves the side-car as it was and
// no new file behind.
PnErr WriteWhole(const std::wstring& path, const std::string& document, bool replace) {
  PnFile file;
  PnPendingFile pending;
  if (pending.Begin(file, path.c_str(), kWriteFlags, replace) != kPnErrSuccess)
    return kPnErrFailure;
  const bool written =
      file.WritePnFile(document.data(), static_cast<int>(document.size()), nullptr) == 0;
  const bool closed = file.ClosePnFile() == 0;
  if (!written || !closed) return kPnErrFailure;  // the pending file goes
  return pending.Place() == kPnErrSuccess ? kPnErrSuccess : kPnErrFailure;
}

}  // namespace

PnDataQOR::PnDataQOR() {
  std::memset(&data_, 0, sizeof data_);
  std::memset(&meta_, 0, sizeof meta_);
}

PnDataQOR::~PnDataQOR() {
  if (created_) WriteSideCar(replaceAtClose_);
}

void PnDataQOR::Forget() {
  path_.clear();
  masterClipPath_.clear();
  masterClipExtension_[0] = L'\0';
}

PnErr PnDataQOR::CreateDataFile(const void* path, const PnQORFileData* data,
                                const PnFileMetaData* meta, int mode, int, unsigned char wide) {
  if (opened_ || created_) return kPnErrHandleAlreadyOpen;
  if (!data) return kPnErrInvalidParameter;
  Forget();
  std::memset(&data_, 0, sizeof data_);
  std::memset(&meta_, 0, sizeof meta_);
  if (!(mode & (kPnOpenAlways | kPnCreateNew))) return kPnErrSuccess;

  data_ = *data;
  data_.masterClip[kPnQORMasterClipChars - 1] = L'\0';
  if (meta) meta_ = *meta;
  PnQORNormaliseTimeBase(data_.timeScale, data_.timeRate);
  if (!StorePath(path, wide, path_)) return kPnErrFailure;
  // Open-or-create replaces a side-car of that name once the new one is
  // whole; create-new leaves an existing one alone and fails.
  replaceAtClose_ = (mode & kPnOpenAlways) != 0;
  created_ = true;
  return kPnErrSuccess;
}

PnErr PnDataQOR::OpenDataFile(const void* path, PnQORFileData* data, PnFileMetaData* meta, int mode,
                              int, unsigned char wide) {
  if (opened_ || created_) return kPnErrHandleAlreadyOpen;
  if (!data) return kPnErrInvalidParameter;
  Forget();
  std::memset(&data_, 0, sizeof data_);
  std::memset(&meta_, 0, sizeof meta_);
  auto fail = [&] {
    std::memset(data, 0, sizeof *data);
    if (meta) std::memset(meta, 0, sizeof *meta);
    std::memset(&data_, 0, sizeof data_);
    std::memset(&meta_, 0, sizeof meta_);
    Forget();
    return kPnErrOpenVideoFile;
  };
  std::wstring sideCar;
  if (!meta || !(mode & kPnOpenExisting) || !StorePath(path, wide, sideCar)) return fail();

  std::string document;
  {
    void* file = PnOpenFile(sideCar.c_str(), kPnOpenExisting, kReadFlags);
    if (!file) return fail();
    unsigned int high = 0;
    const unsigned int size = PnGetFileSize(file, &high);
    if (high != 0 || size > static_cast<unsigned int>(kPnQORMaxSideCarBytes)) {
      PnCloseFile(file);
      NoteTooLarge(sideCar, (uint64_t{high} << 32) | size);
      return fail();
    }
    void* buffer = size > 0 ? PnNew(static_cast<int>(size)) : nullptr;
    const bool read = buffer && PnReadFile(file, buffer, static_cast<int>(size), nullptr) == 0;
    if (read) document.assign(static_cast<const char*>(buffer), size);
    PnFree(buffer, static_cast<int>(size));
    PnCloseFile(file);
    if (!read) return fail();
  }

  std::string clip;
  if (QORXmlreaderMemory(document.data(), static_cast<int>(document.size()), clip, data_, meta_) !=
      kPnErrSuccess)
    return fail();
  bool complete = false, invalid = false;
  qor::text::Utf8ToWide(clip.c_str(), data_.masterClip, kPnQORMasterClipChars, &complete, &invalid);
  const std::wstring name = data_.masterClip;
  if (!complete || invalid || !IsPlainFileName(name)) return fail();

  masterClipPath_ = FolderOf(sideCar) + name;
  if (masterClipPath_.size() >= kPnQORMasterClipChars) return fail();
  const size_t dot = name.rfind(L'.');
  const std::wstring extension = dot == std::wstring::npos ? L"" : name.substr(dot + 1);
  std::wcsncpy(masterClipExtension_, extension.c_str(), kPnQORExtensionChars - 1);
  masterClipExtension_[kPnQORExtensionChars - 1] = L'\0';

  *data = data_;
  *meta = meta_;
  path_ = std::move(sideCar);
  opened_ = true;
  return kPnErrSuccess;
}

PnErr PnDataQOR::ReadFileMetaData(PnFileMetaData* meta) {
  if (!opened_ || !meta) return kPnErrParameterNotSupported;
  *meta = meta_;
  return kPnErrSuccess;
}

PnErr PnDataQOR::WriteFileMetaData(const PnFileMetaData* meta) {
  if (!meta) return kPnErrFailure;
  if (created_) {
    // Written as a whole at Close.
    meta_ = *meta;
    return kPnErrSuccess;
  }
  if (!opened_) return kPnErrFailure;
  const PnFileMetaData saved = meta_;
  if (PnMergeFileMetaData(&meta_, meta) != kPnErrSuccess) return kPnErrFailure;
  if (WriteSideCar(true) != kPnErrSuccess) {
    meta_ = saved;
    return kPnErrFailure;
  }
  return kPnErrSuccess;
}

PnErr PnDataQOR::ReadFrameMetaData(int, PnFrameMetaData*) { return kPnErrParameterNotSupported; }

PnErr PnDataQOR::WriteFrameMetaData(const PnFrameMetaData*) { return kPnErrSuccess; }

PnErr PnDataQOR::QuietFile(unsigned char) { return opened_ ? kPnErrSuccess : kPnErrFailure; }

void* PnDataQOR::GetDataFileHandle() { return nullptr; }

PnErr PnDataQOR::GetMasterClipFileName(void* out, unsigned char wide) {
  if (!out) return kPnErrInvalidParameter;
  if (wide) {
    // Fits: an open refuses longer paths.
    std::wcscpy(static_cast<wchar_t*>(out), masterClipPath_.c_str());
    return kPnErrSuccess;
  }
  // Narrow callers hold 260 bytes. A cut path would name another file, so
  // a path that does not fit is not given at all.
  bool complete = false;
  qor::text::WideToUtf8(masterClipPath_.c_str(), static_cast<char*>(out), 260, &complete);
  if (!complete) {
    static_cast<char*>(out)[0] = '\0';
    return kPnErrBufferTooSmall;
  }
  return kPnErrSuccess;
}

PnErr PnDataQOR::GetMasterClipExtension(void* out, unsigned char wide) {
  if (!out) return kPnErrInvalidParameter;
  if (wide)
    std::wcscpy(static_cast<wchar_t*>(out), masterClipExtension_);
  else
    qor::text::WideToUtf8(masterClipExtension_, static_cast<char*>(out), kPnQORExtensionChars);
  return kPnErrSuccess;
}

PnErr PnDataQOR::Close() {
  if (created_) {
    const PnErr rc = WriteSideCar(replaceAtClose_);
    created_ = false;
    return rc;
  }
  if (opened_) {
    opened_ = false;
    return kPnErrSuccess;
  }
  return kPnErrFailure;
}

PnErr PnDataQOR::DeleteLastCreateFile() {
  if (opened_ || created_) return kPnErrFailure;
  if (path_.empty()) return kPnErrSuccess;
  const PnErr rc = PnDeleteFile(path_.c_str());
  Forget();
  return rc;
}

PnErr PnDataQOR::DeleteLastOpenFile() { return DeleteLastCreateFile(); }

PnErr PnDataQOR::WriteSideCar(bool replace) {
  std::string clip(static_cast<size_t>(kPnQORMasterClipChars) * 4, '\0');
  bool complete = false, invalid = false;
  clip.resize(
      qor::text::WideToUtf8(data_.masterClip, clip.data(), clip.size(), &complete, &invalid));
  if (!complete || invalid) return kPnErrFailure;
  std::string document;
  if (QORXmlwriterMemory(clip, data_, meta_, document) != kPnErrSuccess) return kPnErrFailure;
  return WriteWhole(path_, document, replace);
}

PnErr PnDataQORInit() {
  // Any library compatible with 2.6.27 reads and writes side-cars.
  xmlCheckVersion(20627);
  xmlInitParser();
  return kPnErrSuccess;
}

PnErr PnDataQORDeinit() {
  xmlCleanupParser();
  return kPnErrSuccess;
}
