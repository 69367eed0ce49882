// The plain records that cross between the media handlers and their callers:
// what a writer is asked to create, what a reader reports, the per-frame and
// per-call requests, and what a handler says it can write. Every record is
// packed and little-endian; callers hand them to handlers that were built
// separately (and store some of them), so the layouts are pinned below.
//
// Records are the caller's: a handler copies what it keeps. Callers clear a
// record before filling it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/pn_file_metadata.h"
#include "foundation/pn_time_code.h"
#include "frame/pixel_format_codes.h"
#include "frame/pn_yuv_matrix.h"

// PnMediaWriteFormat::mediaType and PnMediaReadFormat::mediaType.
enum : uint32_t {
  kPnMediaVideo = 1,            // video only
  kPnMediaAudio = 2,            // audio only
  kPnMediaVideoAudioFiles = 4,  // video with the audio in separate files
  kPnMediaMovieWithAudio = 8,   // audio tracks inside the movie
};

// Row order of a picture.
enum : uint32_t {
  kPnBottomToTop = 0,
  kPnTopToBottom = 1,
};

// Field order: 0 progressive, 1 lower field first, 2 upper field first;
// -1 where nothing tells it.
enum : int32_t {
  kPnFieldUnknown = -1,
  kPnFieldProgressive = 0,
  kPnFieldLowerFirst = 1,
  kPnFieldUpperFirst = 2,
};

// Audio sample codes, spelled by their bytes in memory like pixel codes.
inline constexpr uint32_t kPnAudio16au = PnFourCC("16au");  // 16-bit integer PCM
inline constexpr uint32_t kPnAudio24au = PnFourCC("24au");  // 24-bit integer PCM
inline constexpr uint32_t kPnAudio32au = PnFourCC("32au");  // 32-bit integer PCM
inline constexpr uint32_t kPnAudio32af = PnFourCC("32af");  // 32-bit float

enum : int { kPnMediaNameChars = 64 };

#pragma pack(push, 1)

// What the pixels of a clip's files are.
struct PnImageFormatInfo {
  uint32_t pixelFormat;
  uint32_t orientation;  // kPnBottomToTop / kPnTopToBottom (TGA also 2, 3)
  int32_t fieldOrder;
  int32_t width;
  int32_t height;
  int32_t parNum;  // pixel aspect, -1/-1 when unknown
  int32_t parDen;
  int32_t reserved[2];  // -1, read by nobody
  char name[kPnMediaNameChars];
  wchar_t wideName[kPnMediaNameChars];
  uint32_t bits;         // per component
  uint32_t imageBytes;   // pixel data of one frame
  uint32_t fileBytes;    // one frame file, header and padding included
  uint32_t headerBytes;  // offset of the pixels in the file
  uint32_t storedPixelsPerRow;
  uint32_t bytesPerRow;
};

// What the samples of a clip's audio tracks are.
struct PnAudioFormatInfo {
  uint32_t audioFormat;  // kPnAudio16au ...
  char name[kPnMediaNameChars];
  wchar_t wideName[kPnMediaNameChars];
  uint32_t channels;  // per track, 1 or 2
  float sampleRate;   // 48000 or 96000
  uint32_t bits;
  uint8_t bigEndian;
  uint32_t tracks;
  uint32_t bytesPerSampleFrame;
};

// What CreateMediaFile is asked to make; the handler completes the image
// and audio blocks in the caller's record.
struct PnMediaWriteFormat {
  uint32_t mediaType;
  PnImageFormatInfo image;
  uint8_t openFirst;  // create and open the first frame file at once
  PnAudioFormatInfo audio;
  PnFileMetaData metaData;
  uint32_t timeScale;  // frames per second = timeScale / timeRate
  uint32_t timeRate;
};

// What OpenMediaFile reports.
struct PnMediaReadFormat {
  uint32_t mediaType;
  PnImageFormatInfo image;
  uint8_t compressed;
  uint8_t zero;
  uint32_t nativeFormat;  // the format frames come in without conversion
  uint32_t frameCount;
  PnAudioFormatInfo audio;
  int64_t audioLengths[16];  // sample frames per track
  PnFileMetaData metaData;
  uint32_t timeScale;  // 0xFFFFFFFF each when the file does not tell
  uint32_t timeRate;
};

// One WriteImageFrame request.
struct PnImageWriteFormat {
  uint8_t flags;  // kPnWriteSourceIsSmpteRange
  uint8_t reserved1[3];
  uint32_t pixelFormat;
  int32_t width;
  uint32_t height;
  uint32_t bytesPerRow;
  uint32_t orientation;
  PnYUVMatrix matrix;
  uint8_t explicitName;  // write to the path below, not the next name
  char explicitPath[260];
  const wchar_t* explicitWidePath;
  uint8_t reserved2[9];
  int32_t frameNumber;   // within the clip; -1 for the next frame
  int32_t sourceOffset;  // of the first pixel in the source buffer
  const uint8_t* source;
  uint32_t sourceSize;
  uint8_t* output;  // the caller's buffer for the file image, or null
  uint32_t outputSize;
  PnFrameMetaData frameMetaData;
};

// PnImageWriteFormat::flags: the source already holds SMPTE-range values.
enum : uint8_t { kPnWriteSourceIsSmpteRange = 1 };

// One ReadImageFrame request.
struct PnImageReadFormat {
  uint8_t reserved1[4];
  uint32_t pixelFormat;  // wanted
  uint8_t rawRegion;     // copy a rectangle of file rows unconverted
  int32_t dstX;
  int32_t dstY;
  int32_t dstPixelsPerRow;
  int32_t dstRows;
  int32_t srcX;
  int32_t srcFirstRow;
  int32_t copyPixels;
  int32_t copyRows;  // negative: rows copied bottom up
  int32_t dstWidth;
  int32_t dstHeight;
  int32_t dstBytesPerRow;
  uint32_t dstOrientation;
  PnYUVMatrix matrix;
  uint8_t reserved2[9];
  int32_t frameNumber;
  int32_t dataOffset;  // out: first pixel in the destination
  uint8_t* destination;
  int32_t destinationSize;
  uint8_t* scratch;
  int32_t scratchSize;
};

// One WriteAudioSample request.
struct PnAudioWriteFormat {
  uint8_t reserved1[4];
  int32_t track;
  uint8_t reserved2[9];
  const uint8_t* samples;  // in the file's layout
  int32_t byteCount;
  PnFrameMetaData frameMetaData;
};

// One ReadAudioSample request.
struct PnAudioReadFormat {
  uint8_t reserved1[4];
  int32_t track;
  uint8_t reserved2;
  uint32_t reserved3;
  uint32_t timeScale;  // of the video frames
  uint32_t timeRate;
  int32_t frame;  // whose audio is wanted; -1 reads on after the last read
  uint8_t* destination;
  int32_t destinationSize;
};

struct PnMediaWriteTypeDescription {
  uint8_t writesVideo;
  uint8_t writesAudio;
  uint8_t audioInSeparateFiles;
  uint8_t audioInContainer;
};

// One pixel format a handler writes.
struct PnImageWriteFormatDescription {
  uint32_t pixelFormat;
  char name[kPnMediaNameChars];
  wchar_t wideName[kPnMediaNameChars];
  uint32_t orientation;
  uint32_t bits;
  uint8_t oneFilePerFrame;
  uint8_t flags[4];  // 1, 0, 1, 0
  uint8_t group1Flag;
  uint32_t group1[2];
  uint8_t group2Flag;  // 1 with 0, 4, 5 for the movie's DV formats
  uint32_t group2[3];
  uint8_t group3Flag;
  uint32_t group3[2];
};

// One audio format a handler writes.
struct PnAudioWriteFormatDescription {
  uint32_t audioFormat;
  char name[kPnMediaNameChars];
  wchar_t wideName[kPnMediaNameChars];
  uint32_t channels;
  float sampleRate;
  uint32_t bits;
  uint8_t bigEndian;
  uint32_t maxTracks;
};

// Which metadata a handler writes; passed on, read by nobody.
struct PnMetaDataWriteDescription {
  uint8_t flags[2];
  struct Pair {
    uint8_t flag;
    uint32_t value;
  } pairs[8];
};

#pragma pack(pop)

static_assert(sizeof(wchar_t) == 4, "wide texts are 32-bit");

static_assert(sizeof(PnImageFormatInfo) == 380);
static_assert(offsetof(PnImageFormatInfo, fieldOrder) == 8);
static_assert(offsetof(PnImageFormatInfo, parNum) == 20);
static_assert(offsetof(PnImageFormatInfo, reserved) == 28);
static_assert(offsetof(PnImageFormatInfo, name) == 36);
static_assert(offsetof(PnImageFormatInfo, wideName) == 100);
static_assert(offsetof(PnImageFormatInfo, bits) == 356);
static_assert(offsetof(PnImageFormatInfo, fileBytes) == 364);
static_assert(offsetof(PnImageFormatInfo, bytesPerRow) == 376);

static_assert(sizeof(PnAudioFormatInfo) == 345);
static_assert(offsetof(PnAudioFormatInfo, wideName) == 68);
static_assert(offsetof(PnAudioFormatInfo, channels) == 324);
static_assert(offsetof(PnAudioFormatInfo, sampleRate) == 328);
static_assert(offsetof(PnAudioFormatInfo, bigEndian) == 336);
static_assert(offsetof(PnAudioFormatInfo, tracks) == 337);
static_assert(offsetof(PnAudioFormatInfo, bytesPerSampleFrame) == 341);

static_assert(sizeof(PnMediaWriteFormat) == 4834);
static_assert(offsetof(PnMediaWriteFormat, image) == 4);
static_assert(offsetof(PnMediaWriteFormat, openFirst) == 384);
static_assert(offsetof(PnMediaWriteFormat, audio) == 385);
static_assert(offsetof(PnMediaWriteFormat, metaData) == 730);
static_assert(offsetof(PnMediaWriteFormat, timeScale) == 4826);

static_assert(sizeof(PnMediaReadFormat) == 4971);
static_assert(offsetof(PnMediaReadFormat, compressed) == 384);
static_assert(offsetof(PnMediaReadFormat, nativeFormat) == 386);
static_assert(offsetof(PnMediaReadFormat, frameCount) == 390);
static_assert(offsetof(PnMediaReadFormat, audio) == 394);
static_assert(offsetof(PnMediaReadFormat, audioLengths) == 739);
static_assert(offsetof(PnMediaReadFormat, metaData) == 867);
static_assert(offsetof(PnMediaReadFormat, timeScale) == 4963);

static_assert(sizeof(PnImageWriteFormat) == 591);
static_assert(offsetof(PnImageWriteFormat, pixelFormat) == 4);
static_assert(offsetof(PnImageWriteFormat, orientation) == 20);
static_assert(offsetof(PnImageWriteFormat, matrix) == 24);
static_assert(offsetof(PnImageWriteFormat, explicitName) == 242);
static_assert(offsetof(PnImageWriteFormat, explicitPath) == 243);
static_assert(offsetof(PnImageWriteFormat, explicitWidePath) == 503);
static_assert(offsetof(PnImageWriteFormat, frameNumber) == 520);
static_assert(offsetof(PnImageWriteFormat, source) == 528);
static_assert(offsetof(PnImageWriteFormat, sourceSize) == 536);
static_assert(offsetof(PnImageWriteFormat, output) == 540);
static_assert(offsetof(PnImageWriteFormat, frameMetaData) == 552);

static_assert(sizeof(PnImageReadFormat) == 316);
static_assert(offsetof(PnImageReadFormat, rawRegion) == 8);
static_assert(offsetof(PnImageReadFormat, copyRows) == 37);
static_assert(offsetof(PnImageReadFormat, dstOrientation) == 53);
static_assert(offsetof(PnImageReadFormat, matrix) == 57);
static_assert(offsetof(PnImageReadFormat, frameNumber) == 284);
static_assert(offsetof(PnImageReadFormat, destination) == 292);
static_assert(offsetof(PnImageReadFormat, scratch) == 304);

static_assert(sizeof(PnAudioWriteFormat) == 68);
static_assert(offsetof(PnAudioWriteFormat, samples) == 17);
static_assert(offsetof(PnAudioWriteFormat, frameMetaData) == 29);

static_assert(sizeof(PnAudioReadFormat) == 37);
static_assert(offsetof(PnAudioReadFormat, timeScale) == 13);
static_assert(offsetof(PnAudioReadFormat, frame) == 21);
static_assert(offsetof(PnAudioReadFormat, destination) == 25);

static_assert(sizeof(PnMediaWriteTypeDescription) == 4);
static_assert(sizeof(PnImageWriteFormatDescription) == 368);
static_assert(offsetof(PnImageWriteFormatDescription, orientation) == 324);
static_assert(offsetof(PnImageWriteFormatDescription, oneFilePerFrame) == 332);
static_assert(offsetof(PnImageWriteFormatDescription, group2Flag) == 346);
static_assert(sizeof(PnAudioWriteFormatDescription) == 341);
static_assert(offsetof(PnAudioWriteFormatDescription, maxTracks) == 337);
static_assert(sizeof(PnMetaDataWriteDescription) == 42);
