// The clip side-car: a small XML file (".qor") beside a clip made of many
// files, naming its master clip (relative to the side-car's folder), pixel
// aspect ratio, frame rate, field order, time code and log metadata.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/pn_err.h"
#include "foundation/pn_file_metadata.h"

enum : int { kPnQORMasterClipChars = 4096, kPnQORExtensionChars = 32 };

// The largest side-car read. The fullest one we write (a master clip name
// of 4095 characters, every text field full, all of them escaped) stays
// under 32 KiB; a real one is about 1 KiB. The bound is also what keeps a
// hostile document cheap: the XML library's work on the attributes of one
// element grows with the square of their number.
inline constexpr int kPnQORMaxSideCarBytes = 64 << 10;

#pragma pack(push, 1)
// The clip data: filled by the caller for a create, returned by an open.
struct PnQORFileData {
  wchar_t masterClip[kPnQORMasterClipChars];  // file name in the side-car's folder
  int32_t parNum;                             // pixel aspect ratio
  int32_t parDen;
  int32_t timeScale;  // frames per second = timeScale / timeRate
  int32_t timeRate;
  int32_t fieldType;  // 0 progressive, 1 lower first, 2 upper first, -1 unknown
};
#pragma pack(pop)
static_assert(sizeof(wchar_t) == 4);
static_assert(sizeof(PnQORFileData) == 16404);
static_assert(offsetof(PnQORFileData, parNum) == 16384);
static_assert(offsetof(PnQORFileData, fieldType) == 16400);

class PnDataQOR {
 public:
  PnDataQOR();
  PnDataQOR(const PnDataQOR&) = delete;
  PnDataQOR& operator=(const PnDataQOR&) = delete;

  // Reads a side-car (path wide when wide is non-zero, else UTF-8) and fills
  // both records. 0; 10002 when already opened or created; 1 without data;
  // 100005 for any other failure. A file larger than kPnQORMaxSideCarBytes
  // is refused unread, with the reason noted as the thread's last failure.
  virtual PnErr OpenDataFile(const void* path, PnQORFileData* data, PnFileMetaData* meta, int mode,
                             int flags, unsigned char wide);
  // Copies the metadata of an opened side-car out: 0, or 2.
  virtual PnErr ReadFileMetaData(PnFileMetaData* meta);
  // Opened: merges the flagged groups and rewrites the side-car in place.
  // Created: replaces the metadata to be written at Close. 0 or -2.
  virtual PnErr WriteFileMetaData(const PnFileMetaData* meta);
  // A side-car holds no per-frame metadata: 2, and 0 with nothing stored.
  virtual PnErr ReadFrameMetaData(int frame, PnFrameMetaData* meta);
  virtual PnErr WriteFrameMetaData(const PnFrameMetaData* meta);
  // Prepares a side-car to be written at Close. 0; 10002 when already
  // opened or created; 1 without data; -2 when the path cannot be stored.
  // A mode with neither bit value 2 nor 4 stores nothing. With bit value 2
  // (open or create) the side-car written at Close replaces one of that
  // name; otherwise an existing file makes Close fail and stays as it was.
  virtual PnErr CreateDataFile(const void* path, const PnQORFileData* data,
                               const PnFileMetaData* meta, int mode, int flags, unsigned char wide);
  virtual PnErr QuietFile(unsigned char quiet);
  // The side-car keeps no file open: null.
  virtual void* GetDataFileHandle();
  // The master clip's full path after an open: wide, or UTF-8 of at most
  // 259 bytes (a longer path gives an empty text and 100007).
  virtual PnErr GetMasterClipFileName(void* out, unsigned char wide);
  // Writes a created side-car (its result, 0 or -2); 0 for an opened one;
  // -2 when neither.
  virtual PnErr Close();
  // Deletes the side-car of the last create or open, once closed.
  virtual PnErr DeleteLastCreateFile();
  virtual PnErr DeleteLastOpenFile();
  // The text after the master clip's last dot: wide, or UTF-8 of at most
  // 31 bytes.
  virtual PnErr GetMasterClipExtension(void* out, unsigned char wide);
  // Writes a created side-car as Close does.
  virtual ~PnDataQOR();

 private:
  // Builds the document and puts it at the side-car path: over the existing
  // side-car when replace is set, else only where no file exists.
  PnErr WriteSideCar(bool replace);
  void Forget();

  std::wstring path_;            // the side-car
  std::wstring masterClipPath_;  // set by an open
  wchar_t masterClipExtension_[kPnQORExtensionChars] = {};
  PnQORFileData data_;
  PnFileMetaData meta_;
  bool opened_ = false;
  bool created_ = false;
  bool replaceAtClose_ = false;
};

// Start and end the XML library once per loaded module, on its start-up and
// shut-down thread. Both return 0.
PnErr PnDataQORInit();
PnErr PnDataQORDeinit();
