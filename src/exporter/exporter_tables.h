// The exporter's fixed tables: its 17 parameters and their groups, the
// choices each pop-up offers, the values the choices stand for, and the
// rules that enable a parameter only for some codecs. The file types it
// announces, and the codecs each offers, are the exported rows of the
// media format registry (media/pn_media_registry.h).
#pragma once

#include <cstdint>

struct PnMediaFormat;

// The parameters, by index; also their order in the instance block.
enum ParamCtrl : int32_t {
  kParamCodec = 0,
  kParamBottomToTop = 1,
  kParamSmpteRgb = 2,
  kParamRenderYuv = 3,
  kParamSdMatrix = 4,
  kParamSdSuperBlacks = 5,
  kParamSdSuperWhites = 6,
  kParamHdMatrix = 7,
  kParamHdSuperBlacks = 8,
  kParamHdSuperWhites = 9,
  kParamResolution = 10,
  kParamPixelAspect = 11,
  kParamFrameRate = 12,
  kParamFields = 13,
  kParamAudioRate = 14,
  kParamAudioSize = 15,
  kParamAudioChannels = 16,
  kParamCount = 17,
};

// Parameter types as the host knows them.
inline constexpr int32_t kParamTypeBool = 1;
inline constexpr int32_t kParamTypeInt = 2;

struct ParamEntry {
  const wchar_t* name;
  const char* group;
  const char* identifier;
  int32_t type;
  int32_t defaultValue;
  int32_t minimum;  // -1 and -1: no range
  int32_t maximum;
};
extern const ParamEntry ParamEntryTable[kParamCount];

struct ParamGroupEntry {
  const char* parent;
  const char* group;
  const wchar_t* name;
};
inline constexpr int kParamGroupCount = 5;
extern const ParamGroupEntry ParamGroupEntryTable[kParamGroupCount];

// The file type a host asks about: its row of the registry, null for a
// type the exporter does not write.
const PnMediaFormat* ExportFormatOf(uint32_t fileType);
// Whether the file type is a movie (sound inside, big-endian samples)
// rather than an image sequence (sound in WAV files beside it).
bool ExportsMovie(const PnMediaFormat& format);

// Which file types offer a choice.
enum class ParamOffer : uint8_t { kAll, kMovies, kSequences, kNone };

// One choice of a pop-up: the parameter, its value, its label and the file
// types that offer it. The codec choices are the registry's.
struct ParamPair {
  int32_t param;
  int32_t value;
  const wchar_t* label;
  ParamOffer offer;
};
inline constexpr int kParamPairCount = 77;
extern const ParamPair ParamPairTable[kParamPairCount];
// Whether the file type offers the choice (none for an unknown type).
bool ParamOffered(const ParamPair& pair, const PnMediaFormat* format);

// The label of a parameter's value (the first row that has it), null when
// no row does.
const wchar_t* FindParamLabel(int32_t param, int32_t value);

struct Ratio {
  int32_t numerator;
  int32_t denominator;
};
struct FrameSize {
  int32_t width;
  int32_t height;
};
inline constexpr int kFrameRateCount = 19;
inline constexpr int kFrameResCount = 11;
inline constexpr int kAspectCount = 8;
extern const Ratio FrameRateTable[kFrameRateCount];
extern const FrameSize FrameResTable[kFrameResCount];
extern const Ratio AspectEntryTable[kAspectCount];
// Lookups by parameter value; false for a value outside the table.
bool FindFrameRate(int32_t value, Ratio* rate);
bool FindFrameRes(int32_t value, FrameSize* size);
bool FindAspect(int32_t value, Ratio* aspect);

// The media audio format of each Size value.
struct AudioMapEntry {
  int32_t sizeValue;
  uint32_t format;  // '16au', '24au', '32au', '32af'
  uint32_t bits;
  uint8_t bigEndian;
};
inline constexpr int kAudioMapCount = 8;
extern const AudioMapEntry audioMapTable[kAudioMapCount];
const AudioMapEntry* FindAudioMap(int32_t sizeValue);

// A parameter that is enabled only while the codec is one of its codes.
struct GreyEntry {
  int32_t param;
  int32_t count;
  uint32_t codecs[12];
};
inline constexpr int kGreyEntryCount = 9;
extern const GreyEntry GreyEntryTable[kGreyEntryCount];
// Whether a parameter is enabled while the codec is chosen (parameters
// without a rule always are).
bool ParamEnabledForCodec(int32_t param, uint32_t codec);
// Frames wider than 799 pixels take the HD matrix and levels, the others
// the SD ones.
inline bool UsesHdMatrix(int32_t width) { return width > 799; }
// What the enabling of a parameter depends on: the codec chosen, "Render
// YUV", whether a movie is written, and the frame width (0: not known).
struct ParamContext {
  uint32_t codec = 0;
  bool renderYuv = false;
  bool movie = false;
  int32_t width = 0;
};
// Whether a parameter is enabled: for the codec chosen, and only where it
// acts. Movies are always stored top row first, so "Bottom to Top" does
// nothing there; with "Render YUV" on the host renders Y'CbCr with its own
// matrix, so the matrix chosen does nothing; the SD matrix and levels do
// nothing at HD widths, nor the HD ones at SD widths.
bool ParamEnabled(int32_t param, const ParamContext& where);
