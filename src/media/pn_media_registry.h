// The format registry: one row per file format the system reads or writes
// (pn_media_registry.inc), after FFmpeg's list of muxers and OpenImageIO's
// table of plug-ins. A row says what the format is called, the extensions
// of its files, the four-character codes it writes and what a card gives
// for each, how the hosts know it, how the player announces and plays it,
// under which file type the recorder writes it, and which handler reads
// and writes it. Everything that chooses a format reads the rows: the
// handlers take their name and extension from their own row, the exporter
// announces its file types and makes its writer from them, the output
// modules are made one per exported row, the player announces the played
// rows and plays their clips itself, its media cache picks its reader by
// extension, the recorder lists the rows it writes, and the stand-in host
// knows the formats by them.
//
// Adding a format takes three things and nothing else:
//   1. its handler: its own source and header under src/media (see
//      pn_media_file_base.h; an image sequence derives from PnMediaSeq,
//      see pn_media_seq.h), whose source defines the row's factory with
//      PN_MEDIA_FACTORY(KEY, Handler);
//   2. its row in pn_media_registry.inc (PnMediaFormat below says what
//      each field means; a row leaves out what does not apply to it);
//   3. its fuzz target: tests/fuzz/fuzz_<name>.cpp reading through
//      qor_fuzz::ReadInputAs(PnMediaFormatId::KEY, ...), its seeds in
//      tests/fuzz/corpus/<name>/, its name in tests/fuzz/CMakeLists.txt
//      and its line in tests/fuzz/README.md.
// The registry's round trip then writes and reads every code of the row,
// and the tests that pin the hosts' lists (the exporter's file types, the
// bundle's modules, the player's formats) check the formats they name and
// take the rest from the rows. The recorder's file types are numbers the
// hosts keep in their stored settings: each row names its own number in
// each build, the registry's test pins them, and a new row takes a number
// no row holds (it renumbers nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

class PnMediaFileBase;

// The formats by key, in the order of their rows.
enum class PnMediaFormatId : int32_t {
#define PN_MEDIA_FORMAT(Key, ...) Key,
#include "media/pn_media_registry.inc"
};

// One code a format writes, with the words the exporter's codec menu shows
// for it.
struct PnMediaCodec {
  uint32_t pixelFormat = 0;  // spelled by its bytes (PnFourCC); 0 ends the list
  const wchar_t* label = nullptr;
};

// One code a format's handler writes, with the card frame-buffer format
// (QMX2FrameBufferFormat) whose pixels are that code's as they are: a
// capture in that format goes from the card into the file unchanged.
struct PnMediaCardFormat {
  uint32_t pixelFormat = 0;  // 0 ends the list
  uint32_t frameBufferFormat = 0;
  // The picture heights the code is written at (its codec takes no
  // others); none given: any.
  uint16_t heights[2] = {};
  // The card's pictures of this height go into the file one line lower:
  // the codec keeps their fields in the other order (DV at 576 lines).
  // 0: none.
  uint16_t fieldsShiftedAt = 0;
  // A frame-buffer format that replaces frameBufferFormat for pictures of
  // one height at one whole frame rate (DVCPRO HD at 1080 lines and 25
  // frames comes off the card in its HDV layout). Height 0: none.
  struct OtherLayout {
    uint16_t height = 0;
    uint16_t framesPerSecond = 0;
    uint32_t frameBufferFormat = 0;
  };
  OtherLayout otherLayout = {};
};

struct PnMediaFormat {
  static constexpr int kMaxExtensions = 4;
  static constexpr int kMaxCodecs = 16;
  static constexpr uint32_t kNoCardFormat = 0xFFFFFFFF;
  static constexpr uint32_t kAnySubtype = 0x2A2A2A2A;  // '****'

  PnMediaFormatId id{};
  // The short name, the row's key ("DPX"): what the output module is
  // called after "QOR ", and the end of its entry's name.
  const char* key = nullptr;
  // A new handler of the format, made with new (null when memory runs
  // out); the caller owns it. The row's factory (PnMediaCreate<KEY>).
  PnMediaFileBase* (*create)() = nullptr;
  // What the handler calls the format (GetMediaName); hosts show it after
  // "QOR ".
  const char* name = nullptr;
  // The extensions of its files without the dot, compared without regard
  // to case; the first is the one written. The rest are null.
  const char* extensions[kMaxExtensions] = {};
  // One file per frame (an image sequence) rather than one file per clip.
  bool sequence = false;
  // The codes the exporter offers for the format, in its menu's order;
  // the first is the default.
  PnMediaCodec codecs[kMaxCodecs] = {};
  // How the hosts know the files (host codes, first character on top):
  // the exporter's file type and class; the output module's signature and
  // the name it registers under. 0 and null for a format no host writes.
  uint32_t fileType = 0;
  uint32_t exporterClass = 0;
  uint32_t moduleSignature = 0;
  const char* moduleRegistration = nullptr;
  // Rows stored bottom first unless the user says otherwise (the exporter's
  // default for "Bottom to Top"): the tradition of film scans.
  bool bottomToTopByDefault = false;
  // Every code the handler writes that a card captures in, with the card's
  // frame-buffer format for it (the capture plug-in's choice).
  PnMediaCardFormat cardFormats[kMaxCodecs] = {};
  // The player: the subtype (host code) its format list announces the
  // files under, 0 for a format it does not announce; and the subtype of
  // the clips it plays itself in real time, kAnySubtype for every clip of
  // the format, 0 for none.
  uint32_t playerSubtype = 0;
  uint32_t realTimeSubtype = 0;
  // The recorder: the file types the capture engine stores the format
  // under, in the movie build's list and in the sequence build's (which
  // lists image sequences only). Hosts keep these numbers in the settings
  // they store, so a number once given stays with its format whatever rows
  // come or go; the stored settings hold the choices of file types 0 to
  // kMaxCaptureFileTypes - 1. The movie build uses 0 and 2 to 7 (1 has no
  // writer), the sequence build 0 to 5. -1: the build does not write it.
  static constexpr int32_t kMaxCaptureFileTypes = 8;
  int32_t captureFileType = -1;
  int32_t sequenceCaptureFileType = -1;
  // What the files are, in words ("DPX image sequence"), as the stand-in
  // host reports what an output module writes; null for a format no host
  // writes.
  const char* words = nullptr;
  // Where the format's output module stands in the bundle's list of
  // modules, the order a host finds their entries in; -1 for a format not
  // exported.
  int32_t moduleOrder = -1;

  // The extension written.
  constexpr const char* Extension() const { return extensions[0]; }
  // Whether the exporter and the output modules offer the format.
  constexpr bool Exported() const { return fileType != 0; }
  // Whether the player's format list announces the format.
  constexpr bool Played() const { return playerSubtype != 0; }
  // Whether the player plays a clip of the format with this subtype
  // (host code) itself.
  constexpr bool PlaysInRealTime(uint32_t subtype) const {
    return realTimeSubtype == kAnySubtype || (realTimeSubtype != 0 && realTimeSubtype == subtype);
  }
  int CodecCount() const;
  // The card frame-buffer format of a code the handler writes;
  // kNoCardFormat for a code no card format carries.
  uint32_t CardFormatOf(uint32_t pixelFormat) const;
  // The card frame-buffer format of a code for pictures of this height at
  // this frame rate (a time scale of frames a second x 1000, as the card's
  // video formats give it); kNoCardFormat as above.
  uint32_t CardFormatOf(uint32_t pixelFormat, uint32_t height, double timeScale) const;
  // Whether the code is written at pictures of this height.
  bool WritesHeight(uint32_t pixelFormat, uint32_t height) const;
  // Whether a captured picture of this height in this code is written one
  // line lower (its fields exchanged).
  bool ShiftsFields(uint32_t pixelFormat, uint32_t height) const;
  // Whether a file with this extension (without the dot, any case) is of
  // the format.
  bool HasExtension(const char* extension) const;
};

// Every row, in order.
std::span<const PnMediaFormat> PnMediaFormats();
const PnMediaFormat& PnMediaFormatOf(PnMediaFormatId id);
// The format of files with this extension (without the dot, any case);
// null when no row has it.
const PnMediaFormat* PnMediaFormatByExtension(const char* extension);
// The exported format of a host file type; null for any other type.
const PnMediaFormat* PnMediaFormatByFileType(uint32_t fileType);
// The exported formats in the order the exporter announces them: index
// `index` of them, or null past the last.
const PnMediaFormat* PnMediaExportedFormat(int index);
// The exported format whose output module stands at `index` in the
// bundle's list; null past the last.
const PnMediaFormat* PnMediaModuleFormat(int index);
// The formats the player announces, in its list's order: index `index` of
// them, or null past the last.
const PnMediaFormat* PnMediaPlayedFormat(int index);
// The format the recorder writes under a file type, in the movie build's
// numbering or, for `sequenceBuild`, the sequence build's; null for a type
// without a writer.
const PnMediaFormat* PnMediaCaptureFormat(int32_t fileType, bool sequenceBuild);
// How many file types the recorder of a build lists: up to its highest
// number, types without a writer included.
int32_t PnMediaCaptureFileTypes(bool sequenceBuild);

// Each row's factory, PnMediaCreate<KEY>: a new handler of the format,
// made with new (null when memory runs out). The handler's source defines
// it with PN_MEDIA_FACTORY, so the registry needs no handler's header.
#define PN_MEDIA_FORMAT(Key, ...) PnMediaFileBase* PnMediaCreate##Key();
#include "media/pn_media_registry.inc"

#define PN_MEDIA_FACTORY(Key, Handler) \
  PnMediaFileBase* PnMediaCreate##Key() { return new (std::nothrow) Handler(); }
