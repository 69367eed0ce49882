/*
 * Holds the constant data behind the exporter's parameters and the small lookups over it.
 * Parameter values are plain integers: for resolution, frame rate and pixel aspect they are
 * positions in the value tables, for the codec they are four-character codes. The code that builds
 * the host's parameters walks the entry, group and pair tables in row order, so that order is part
 * of the behaviour. Enabling is decided in two steps, first by codec from the rule table, then by
 * file kind, "Render YUV" and frame width. The lookups keep no state and need no set-up call.
 */
#include "exporter/exporter_tables.h"

#include "frame/pixel_format_codes.h"
#include "media/pn_media_registry.h"

namespace {

constexpr ParamOffer kAll = ParamOffer::kAll, kMovies = ParamOffer::kMovies,
                     kSequences = ParamOffer::kSequences, kNone = ParamOffer::kNone;

// Parameter values are signed while codes are unsigned, hence the cast; ApplyEnablingRules casts
// back before comparing. The array reference accepts only literals of exactly four characters,
// which is why "bgr " carries its space.
constexpr int32_t Code(const char (&s)[5]) { return int32_t(PnFourCC(s)); }

}  // namespace

// Rows are found by ParamCtrl index, so their order must match that enum. Display names may
// repeat, as "Allow Super Blacks" does, but identifiers must not, because the host's values are
// looked up by them. Defaults are parameter values: Resolution 1 is 720 x 486 and Frame Rate 15 is
// 30 fps.
const ParamEntry ParamEntryTable[kParamCount] = {
    {L"Codec", "ADBEVideoCodecGroup", "ADBEVideoCodec", kParamTypeInt, Code("2vuy"), 0, 0},
    {L"Bottom to Top", "ADBEVideoCodecGroup", "QORBottomToTop", kParamTypeBool, 0, 0, 1},
    {L"Assume SMPTE RGB", "ADBEVideoCodecGroup", "QORSmpteRgb", kParamTypeBool, 0, 0, 1},
    {L"Render YUV", "ADBEVideoCodecGroup", "QORRenderYuvId", kParamTypeBool, 0, 0, 1},
    {L"YUV SD Matrix", "ADBEVideoCodecGroup", "QORSdMatrixId", kParamTypeInt, 0, -1, -1},
    {L"Allow Super Blacks", "ADBEVideoCodecGroup", "QORSdSuperBlacks", kParamTypeBool, 0, 0, 1},
    {L"Allow Super Whites", "ADBEVideoCodecGroup", "QORSdSuperWhites", kParamTypeBool, 0, 0, 1},
    {L"YUV HD Matrix", "ADBEVideoCodecGroup", "QORHdMatrixId", kParamTypeInt, 0, -1, -1},
    {L"Allow Super Blacks", "ADBEVideoCodecGroup", "QORHdSuperBlacks", kParamTypeBool, 0, 0, 1},
    {L"Allow Super Whites", "ADBEVideoCodecGroup", "QORHdSuperWhites", kParamTypeBool, 0, 0, 1},
    {L"Resolution", "ADBEBasicVideoGroup", "QORVideoResolution", kParamTypeInt, 1, 0, 10},
    {L"Pixel Aspect Ratio", "ADBEBasicVideoGroup", "QORPixelAspectId", kParamTypeInt, 0, -1, -1},
    {L"Frame Rate", "ADBEBasicVideoGroup", "QORFrameRate", kParamTypeInt, 15, 0, 18},
    {L"Fields", "ADBEBasicVideoGroup", "QORVideoFieldId", kParamTypeInt, 0, 0, 2},
    {L"Rate", "ADBEBasicAudioGroup", "QORAudioRateId", kParamTypeInt, 48000, 48000, 96000},
    {L"Size", "ADBEBasicAudioGroup", "QORAudioSizeId", kParamTypeInt, 3, 3, 6},
    {L"Channels", "ADBEBasicAudioGroup", "QORAudioChannelsId", kParamTypeInt, 2, 1, 2},
};

// A parent that has a row of its own stands above its children, because GenerateDefaultParams adds
// the groups in this order.
const ParamGroupEntry ParamGroupEntryTable[kParamGroupCount] = {
    {"ADBETopParamGroup", "ADBEVideoTabGroup", L"Sample top-level video param group"},
    {"ADBEVideoTabGroup", "ADBEVideoCodecGroup", L"Codec Settings"},
    {"ADBEVideoTabGroup", "ADBEBasicVideoGroup", L"Video Parameters"},
    {"ADBETopParamGroup", "ADBEAudioTabGroup", L"Sample top-level video param group"},
    {"ADBEAudioTabGroup", "ADBEBasicAudioGroup", L"Audio Parameters"},
};

const PnMediaFormat* ExportFormatOf(uint32_t fileType) { return PnMediaFormatByFileType(fileType); }

bool ExportsMovie(const PnMediaFormat& format) { return !format.sequence; }

// An unknown file type is refused before the switch, so even kAll rows are not offered and the
// format is never dereferenced when null.
bool ParamOffered(const ParamPair& pair, const PnMediaFormat* format) {
  if (!format) return false;
  switch (pair.offer) {
    case ParamOffer::kAll: return true;
    case ParamOffer::kMovies: return ExportsMovie(*format);
    case ParamOffer::kSequences: return !ExportsMovie(*format);
    case ParamOffer::kNone: return false;
  }
  return false;
}

// Choices are added to the host's lists in row order, while the value in the row is what gets
// stored: "601 CGR" comes first but is 1. The Resolution, Frame Rate and Pixel Aspect values must
// agree with the positions in the tables further down. kParamPairCount must equal the number of
// rows, since a zero-filled row would read as a codec choice, offered to all known file types,
// with a null label.
const ParamPair ParamPairTable[kParamPairCount] = {
    // Codec: offered by no file type. (The codecs each file type offers are
    // its row's in the media format registry.)
    {kParamCodec, Code("uyv9"), L"8-bit YUV  4:2:2 - 'uyv9'", kNone},
    {kParamCodec, Code("bgr "), L"8-bit RGB  4:4:4 - 'bgr '", kNone},
    {kParamCodec, Code("bgrA"), L"8-bit RGBA 4:4:4:4 - 'bgra'", kNone},
    {kParamCodec, Code("bgr "), L"8-bit RGB  4:4:4 - 'bgr ' - T2B", kNone},
    {kParamCodec, Code("bgrA"), L"8-bit RGBA 4:4:4 - 'bgra' - T2B", kNone},
    // The switches and matrices.
    {kParamRenderYuv, 0, L"Off ", kAll},
    {kParamRenderYuv, 1, L"On ", kAll},
    {kParamSdMatrix, 1, L"601 CGR", kAll},
    {kParamSdMatrix, 0, L"601 SMPTE", kAll},
    {kParamSdMatrix, 3, L"709 CGR", kAll},
    {kParamSdMatrix, 2, L"709 SMPTE", kAll},
    {kParamSdSuperBlacks, 0, L"Off", kAll},
    {kParamSdSuperBlacks, 1, L"On", kAll},
    {kParamSdSuperWhites, 0, L"Off", kAll},
    {kParamSdSuperWhites, 1, L"On", kAll},
    {kParamSmpteRgb, 0, L"Off", kAll},
    {kParamSmpteRgb, 1, L"On", kAll},
    {kParamHdMatrix, 1, L"601 CGR", kAll},
    {kParamHdMatrix, 0, L"601 SMPTE", kAll},
    {kParamHdMatrix, 3, L"709 CGR", kAll},
    {kParamHdMatrix, 2, L"709 SMPTE", kAll},
    {kParamHdSuperBlacks, 0, L"Off", kAll},
    {kParamHdSuperBlacks, 1, L"On", kAll},
    {kParamHdSuperWhites, 0, L"Off", kAll},
    {kParamHdSuperWhites, 1, L"On", kAll},
    // Audio rate.
    {kParamAudioRate, 48000, L"48000 Hz", kAll},
    {kParamAudioRate, 96000, L"96000 Hz", kAll},
    // Pixel aspect.
    {kParamPixelAspect, 0, L"D1/DV NTSC (0.9091)", kAll},
    {kParamPixelAspect, 1, L"Square pixels (1.0)", kAll},
    {kParamPixelAspect, 2, L"D1/DV PAL (1.0940)", kAll},
    {kParamPixelAspect, 3, L"D1/DV NTSC Widescreen 16:9 (1.2121)", kAll},
    {kParamPixelAspect, 4, L"HD Anamorphic 1080 (1.3333)", kAll},
    {kParamPixelAspect, 5, L"D1/DV PAL Widescreen 16:9 (1.4587)", kAll},
    {kParamPixelAspect, 6, L"DVCPRO HD (1.5)", kAll},
    {kParamPixelAspect, 7, L"Anamorphic 2:1 (2.0)", kAll},
    // Frame rate.
    {kParamFrameRate, 0, L"1 fps", kAll},
    {kParamFrameRate, 1, L"2 fps", kAll},
    {kParamFrameRate, 2, L"3 fps", kAll},
    {kParamFrameRate, 3, L"4 fps", kAll},
    {kParamFrameRate, 4, L"5 fps", kAll},
    {kParamFrameRate, 5, L"6 fps", kAll},
    {kParamFrameRate, 6, L"10 fps", kAll},
    {kParamFrameRate, 7, L"12 fps", kAll},
    {kParamFrameRate, 8, L"12.5 fps", kAll},
    {kParamFrameRate, 9, L"14.99 fps", kAll},
    {kParamFrameRate, 10, L"15 fps", kAll},
    {kParamFrameRate, 11, L"23.976 fps", kAll},
    {kParamFrameRate, 12, L"24 fps", kAll},
    {kParamFrameRate, 13, L"25 fps", kAll},
    {kParamFrameRate, 14, L"29.97 fps", kAll},
    {kParamFrameRate, 15, L"30 fps", kAll},
    {kParamFrameRate, 16, L"50 fps", kAll},
    {kParamFrameRate, 17, L"59.94 fps", kAll},
    {kParamFrameRate, 18, L"60 fps", kAll},
    // Channels.
    {kParamAudioChannels, 2, L"Stereo", kAll},
    {kParamAudioChannels, 1, L"Mono", kAll},
    // Sample size: movies carry big-endian samples, the WAV files of the
    // sequences little-endian ones and floats.
    {kParamAudioSize, 3, L"16 bit", kAll},
    {kParamAudioSize, 4, L"24 bit", kSequences},
    {kParamAudioSize, 5, L"32 bit", kSequences},
    {kParamAudioSize, 6, L"32 bit float", kSequences},
    {kParamAudioSize, 9, L"24 bit (BE)", kMovies},
    {kParamAudioSize, 10, L"32 bit (BE)", kMovies},
    {kParamAudioSize, 11, L"32 bit float (BE)", kMovies},
    // Resolution.
    {kParamResolution, 0, L"720 w X 480 h", kAll},
    {kParamResolution, 1, L"720 w X 486 h", kAll},
    {kParamResolution, 2, L"720 w X 576 h", kAll},
    {kParamResolution, 3, L"960 w X 720 h", kAll},
    {kParamResolution, 4, L"1280 w X 720 h", kAll},
    {kParamResolution, 5, L"1280 w X 1080 h", kAll},
    {kParamResolution, 6, L"1440 w X 1080 h", kAll},
    {kParamResolution, 7, L"1920 w X 1080 h", kAll},
    {kParamResolution, 8, L"2048 w X 1080 h", kAll},
    {kParamResolution, 9, L"2048 w X 1556 h", kAll},
    {kParamResolution, 10, L"2048 w X 1536 h", kAll},
    // Fields.
    {kParamFields, 0, L"No fields (Progressive Scan)", kAll},
    {kParamFields, 1, L"Upper Field First", kAll},
    {kParamFields, 2, L"Lower Field First", kAll},
};

// Ignores which file types offer the row, so Size 9 gives "24 bit (BE)" for a sequence too. Codecs
// listed only in the registry, such as '2vuy', give null.
const wchar_t* FindParamLabel(int32_t param, int32_t value) {
  for (const auto& p : ParamPairTable) {
    if (p.param == param && p.value == value) return p.label;
  }
  return nullptr;
}

// The position is the Frame Rate value: 14 is 30000/1001, the exact rate behind "29.97 fps", and 8
// is 25/2. Numerators must not be zero, because QueryOutputSettings divides by them.
const Ratio FrameRateTable[kFrameRateCount] = {
    {1, 1},        {2, 1},  {3, 1},        {4, 1},        {5, 1},        {6, 1},  {10, 1},
    {12, 1},       {25, 2}, {15000, 1001}, {15, 1},       {24000, 1001}, {24, 1}, {25, 1},
    {30000, 1001}, {30, 1}, {50, 1},       {60000, 1001}, {60, 1},
};

// The position is the Resolution value. The widths also choose between the SD and HD settings:
// values 0 to 2 are 720 wide and SD, while 3 (960 wide) and above are HD.
const FrameSize FrameResTable[kFrameResCount] = {
    {720, 480},   {720, 486},   {720, 576},   {960, 720},   {1280, 720},  {1280, 1080},
    {1440, 1080}, {1920, 1080}, {2048, 1080}, {2048, 1556}, {2048, 1536},
};

// The exact ratios the labels round: 10:11 is 0.9091, 128:117 (768 / 702)
// 1.0940, 40:33 1.2121, 4:3 1.3333, 512:351 (1024 / 702) 1.4587. Files
// carry them as they stand, so readers get the ratio, not its rounding.
const Ratio AspectEntryTable[kAspectCount] = {
    {10, 11}, {1, 1}, {128, 117}, {40, 33}, {4, 3}, {512, 351}, {3, 2}, {2, 1},
};

// Values 0 to 18 are accepted. On false the output is left untouched, as in the two lookups below,
// so callers set it beforehand or check the result.
bool FindFrameRate(int32_t value, Ratio* rate) {
  if (value < 0 || value >= kFrameRateCount) return false;
  *rate = FrameRateTable[value];
  return true;
}

bool FindFrameRes(int32_t value, FrameSize* size) {
  if (value < 0 || value >= kFrameResCount) return false;
  *size = FrameResTable[value];
  return true;
}

bool FindAspect(int32_t value, Ratio* aspect) {
  if (value < 0 || value >= kAspectCount) return false;
  *aspect = AspectEntryTable[value];
  return true;
}

// Each line pairs the little-endian row with its big-endian twin, whose value is 5 higher: 4 and 9
// are both 24 bit. The format code is the same for both byte orders, so bigEndian has to be read
// with it; bits alone does not tell '32au' from '32af'.
const AudioMapEntry audioMapTable[kAudioMapCount] = {
    // clang-format off
    {3, PnFourCC("16au"), 16, 0},  {8, PnFourCC("16au"), 16, 1},
    {4, PnFourCC("24au"), 24, 0},  {9, PnFourCC("24au"), 24, 1},
    {5, PnFourCC("32au"), 32, 0},  {10, PnFourCC("32au"), 32, 1},
    {6, PnFourCC("32af"), 32, 0},  {11, PnFourCC("32af"), 32, 1},
    // clang-format on
};

// The result points into the constant table, so nobody frees it; a value without a row, such as 7,
// gives null.
const AudioMapEntry* FindAudioMap(int32_t sizeValue) {
  for (const auto& a : audioMapTable) {
    if (a.sizeValue == sizeValue) return &a;
  }
  return nullptr;
}

namespace {
// One shared list keeps the YUV parameters in step. The count must match the codes given: the five
// unused slots are zero, and the count keeps them from being compared. Codes are case-sensitive,
// so '2vuy' and '2Vuy' both need an entry.
constexpr GreyEntry YuvRule(int32_t param) {
  return {param,
          7,
          {PnFourCC("2vuy"), PnFourCC("2Vuy"), PnFourCC("v219"), PnFourCC("V219"), PnFourCC("dv26"),
           PnFourCC("dv51"), PnFourCC("dvhd")}};
}
}  // namespace

// Each parameter may have one row only, because ParamEnabledForCodec stops at the first.
// ApplyEnablingRules walks this same table, so a parameter without a row never has its state
// changed there.
const GreyEntry GreyEntryTable[kGreyEntryCount] = {
    {kParamBottomToTop,
     12,
     {PnFourCC("10rb"), PnFourCC("10rl"), PnFourCC("11rb"), PnFourCC("11rl"), PnFourCC("11rQ"),
      PnFourCC("rgb "), PnFourCC("rgba"), PnFourCC("rg2b"), PnFourCC("rgbb"), PnFourCC("RGB "),
      PnFourCC("bgr "), PnFourCC("bgrA")}},
    YuvRule(kParamRenderYuv),
    YuvRule(kParamSdMatrix),
    YuvRule(kParamSdSuperBlacks),
    YuvRule(kParamSdSuperWhites),
    YuvRule(kParamHdMatrix),
    YuvRule(kParamHdSuperBlacks),
    YuvRule(kParamHdSuperWhites),
    {kParamSmpteRgb, 2, {PnFourCC("11rQ"), PnFourCC("10RS")}},
};

bool ParamEnabledForCodec(int32_t param, uint32_t codec) {
  for (const GreyEntry& rule : GreyEntryTable) {
    if (rule.param != param) continue;
    for (int32_t i = 0; i < rule.count; ++i)
      if (rule.codecs[i] == codec) return true;
    // The parameter has a rule and the codec is not in it, so the search ends here without
    // reaching the default of true.
    return false;
  }
  return true;
}

bool ParamEnabled(int32_t param, const ParamContext& where) {
  if (!ParamEnabledForCodec(param, where.codec)) return false;
  // Neither width nor Render YUV matters to this parameter, so the answer is final here.
  if (param == kParamBottomToTop) return !where.movie;
  // Render YUV switches off the two matrices only; the super black and super white switches go on
  // to the width test.
  if ((param == kParamSdMatrix || param == kParamHdMatrix) && where.renderYuv) return false;
  const bool sd = param == kParamSdMatrix || param == kParamSdSuperBlacks ||
                  param == kParamSdSuperWhites;
  const bool hd = param == kParamHdMatrix || param == kParamHdSuperBlacks ||
                  param == kParamHdSuperWhites;
  // Both sides must agree: at 1920 an HD parameter gives true == true and an SD one false == true,
  // and at 720 the results swap. With width 0 the test is skipped, so both sets stay enabled.
  if (where.width > 0 && (sd || hd)) return hd == UsesHdMatrix(where.width);
  return true;
}
