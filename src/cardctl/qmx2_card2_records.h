// The records of the capture card object. Each user-selectable setting is
// offered as a list of choices, and each choice is one description record;
// the chosen record is copied byte for byte into QMX2Card2Settings, which the
// host stores inside the capture settings blob. Together with
// QMX2Card2Identity these records travel in the host's projects, so every
// layout is fixed: packed, little-endian, sizes and offsets pinned below.
//
// Texts are NUL-terminated; a 32-byte text holds at most 31 characters. The
// card object zero-fills every text it writes, so equal choices are equal
// byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/qmx2_enums.h"
#include "device/qmx2_register_types.h"

// How the card's colour-space converter maps RGB: full range (shown "CGR")
// or SMPTE range.
enum QMX2RGBLevel : uint32_t {
  QMX2_RGBLEVEL_FULL = 0,
  QMX2_RGBLEVEL_SMPTE = 1,
};

// The physical input a video-input choice captures from.
enum QMX2VideoInputKind : uint32_t {
  QMX2_VIDEOINPUT_SDI1 = 0,
  QMX2_VIDEOINPUT_SDI2 = 1,
  QMX2_VIDEOINPUT_DUALLINK = 2,  // both SDI inputs, or HSDL
  QMX2_VIDEOINPUT_COMPOSITE = 3,
  QMX2_VIDEOINPUT_SVIDEO = 4,
  QMX2_VIDEOINPUT_COMPONENT_BETACAM = 5,
  QMX2_VIDEOINPUT_COMPONENT_SMPTE = 6,
  QMX2_VIDEOINPUT_HDMI = 7,
};

// What an SDI (or the HDMI) output carries.
enum QMX2SDIOutputKind : uint32_t {
  QMX2_SDIOUTPUT_SINGLELINK = 0,
  QMX2_SDIOUTPUT_DUALLINK = 2,   // dual link or HSDL
  QMX2_SDIOUTPUT_VIDEO_KEY = 3,  // video on SDI 1, its key on SDI 2
  QMX2_SDIOUTPUT_KEY_VIDEO = 4,  // the reverse
  QMX2_SDIOUTPUT_HDMI = 5,
};

// The signal an analog-output choice produces.
enum QMX2AnalogOutputKind : uint32_t {
  QMX2_ANALOGOUTPUT_COMPOSITE = 0,  // composite and S-Video
  QMX2_ANALOGOUTPUT_SMPTE = 1,
  QMX2_ANALOGOUTPUT_BETACAM = 2,
  QMX2_ANALOGOUTPUT_RGB = 3,
  QMX2_ANALOGOUTPUT_XVGA = 4,
};

// Where time code is read: the deck's serial port or the card's RP 188
// reader (which also serves the external LTC port).
enum QMX2TimeCodeSource : uint32_t {
  QMX2_TIMECODE_SERIAL = 0,
  QMX2_TIMECODE_RP188 = 1,
};

constexpr size_t kQMX2DescriptionNameBytes = 32;

#pragma pack(push, 1)

struct QMX2VideoFormatDescription {
  char name[32];
  QMX2VideoFormat videoFormat;  // what the card is programmed with
  int32_t fieldOrder;           // 0 progressive or segmented, 1 the 486/480-line
                                // interlaced formats, 2 the 1080- and 576-line ones
  double timeScale;             // of the clip: frames per second x 1000
  double frameDuration;         // of the clip, in time-scale units: 1000 or 1001
  uint32_t width;               // picture written to the clip
  uint32_t height;
  uint32_t rasterWidth;  // the card's raster
  uint32_t rasterHeight;
  double cardTimeScale;
  double cardFrameDuration;
  int32_t aspectNumerator;  // pixel aspect
  uint32_t aspectDenominator;
  uint8_t subRate;   // 1: the clip keeps only part of the card's frames
  uint32_t cadence;  // 2: every second frame; 1: 24 of 60; 0: all
};

struct QMX2SecondVideoInputFormatDescription {
  char name[32];
  QMX2VideoFormat videoFormat;
};

struct QMX2SecondVideoOutputFormatDescription {
  char name[32];
  QMX2VideoFormat videoFormat;
};

struct QMX2ConvertVideoModeDescription {
  char name[32];
  QMX2T2UpConvertMode upConvertMode;
  QMX2T2DownConvertMode downConvertMode;
  QMX2T2IsoConvertMode isoConvertMode;
};

struct QMX2AnalogOutputDescription {
  char name[32];
  QMX2T2VideoDACMode dacMode;
  uint32_t analogKind;  // QMX2AnalogOutputKind
  uint32_t ntscJ;       // 1 for the NTSC-J choices
};

struct QMX2SDIOutputDescription {
  char name[32];
  uint32_t outputKind;  // QMX2SDIOutputKind
};

struct QMX2VideoSyncOutputDescription {
  char name[32];
};

struct QMX2VideoInputDescription {
  char name[32];
  uint32_t inputKind;  // QMX2VideoInputKind
  uint32_t ntscJ;      // 1 for the NTSC-J choices
};

// The only record whose name does not come first.
struct QMX2TimeCodeInputDescription {
  uint32_t source;  // QMX2TimeCodeSource
  char name[32];
};

struct QMX2AudioInputDescription {
  char name[32];
  float sampleRate;  // 48000.0 or 96000.0
};

struct QMX2ReferenceDescription {
  char name[32];
  QMX2ReferenceSource source;
};

struct QMX2VideoLimiterDescription {
  char name[32];
  QMX2VideoLimiting mode;
};

struct QMX2RGBLevelDescription {
  char name[32];
  QMX2RGBLevel level;
};

struct QMX2AudioLevelDescription {
  char name[32];
  QMX2AudioLevel level;  // analog audio level
};

// Overlay foreground and background; the settings keep the chosen index,
// which is also the value written to the mixer, beside it.
struct QMX2OverlayVDescription {
  char name[32];
};

struct QMX2TestPatternDescription {
  char name[24];
};

// Who the capture settings belong to; the host compares it against the
// board it opens.
struct QMX2Card2Identity {
  uint32_t version;       // 137
  char displayName[128];  // "Board: <index + 1> Type: <board type>"
  char displayName2[128];
  uint32_t boardID;         // QMX2BoardID
  uint32_t boardType;       // QMX2BoardType
  uint32_t boardNumber;     // the driver's enumeration number
  uint32_t captureChannel;  // QMX2Channel 1: every channel-scoped call uses it
  uint32_t constant2;       // always 2
  uint32_t constant0;       // always 0
  uint32_t boardIndex;      // place of the board in the board scan
};

// The whole state of the card's settings: each setting's chosen description
// followed by its row index.
struct QMX2Card2Settings {
  uint32_t version;  // 137
  uint32_t reserved;
  QMX2VideoFormatDescription videoFormat;
  uint32_t videoFormatIndex;
  QMX2SecondVideoInputFormatDescription secondVideoInputFormat;
  uint32_t secondVideoInputFormatIndex;
  QMX2SecondVideoOutputFormatDescription secondVideoOutputFormat;
  uint32_t secondVideoOutputFormatIndex;
  QMX2ConvertVideoModeDescription convertVideoMode;
  uint32_t convertVideoModeIndex;
  QMX2AnalogOutputDescription analogOutput;
  uint32_t analogOutputIndex;
  QMX2SDIOutputDescription sdi1Output;
  uint32_t sdi1OutputIndex;
  QMX2SDIOutputDescription sdi2Output;
  uint32_t sdi2OutputIndex;
  QMX2VideoSyncOutputDescription videoSyncOutput;
  uint32_t videoSyncOutputIndex;
  QMX2VideoInputDescription videoInput;
  uint32_t videoInputIndex;
  QMX2TimeCodeInputDescription timeCodeInput;
  uint32_t timeCodeInputIndex;  // 4: the external LTC port
  QMX2AudioInputDescription audioInput;
  uint32_t audioInputIndex;
  QMX2ReferenceDescription reference;
  uint32_t referenceIndex;
  uint32_t vOffset;
  uint32_t hOffset;
  QMX2VideoLimiterDescription videoLimiter;
  uint32_t videoLimiterIndex;
  QMX2RGBLevelDescription rgbLevel;
  uint32_t rgbLevelIndex;
  QMX2AudioLevelDescription audioLevel;
  uint32_t audioLevelIndex;
  uint8_t lutEnable;
  // The card LUT in its packed layout (three blocks of 512 words) in the
  // first 1536 words; the rest is reserved and never written.
  uint32_t lut[6144];
  QMX2OverlayVDescription overlayForeground;
  uint32_t overlayForegroundIndex;
  QMX2OverlayVDescription overlayBackground;
  uint32_t overlayBackgroundIndex;
  uint8_t overlayEnable;
  uint64_t overlayFrameAddress;  // meaningful only in the process that set it
  uint32_t overlayWidth;
  uint32_t overlayHeight;
  float mixerLevel;  // percent, 0 to 100
  uint8_t overlayBackgroundEnable;
  uint32_t overlayFrameBufferFormat;  // QMX2FrameBufferFormat
  uint32_t overlayOrientation;        // 0 top-down
  uint8_t driverServices;             // formats and reference go through the driver-held registers
};

// The three texts of the driver's record of the loaded design.
struct QMX2QORDriverInfo {
  char date[16];
  char time[16];
  char designName[16];
};

#pragma pack(pop)

constexpr uint32_t kQMX2Card2Version = 137;
constexpr int kQMX2CardLutWords = 1536;  // three blocks of 512

// ---- Layouts ------------------------------------------------------------------

static_assert(sizeof(QMX2VideoFormatDescription) == 101);
static_assert(offsetof(QMX2VideoFormatDescription, videoFormat) == 32);
static_assert(offsetof(QMX2VideoFormatDescription, fieldOrder) == 36);
static_assert(offsetof(QMX2VideoFormatDescription, timeScale) == 40);
static_assert(offsetof(QMX2VideoFormatDescription, frameDuration) == 48);
static_assert(offsetof(QMX2VideoFormatDescription, width) == 56);
static_assert(offsetof(QMX2VideoFormatDescription, height) == 60);
static_assert(offsetof(QMX2VideoFormatDescription, rasterWidth) == 64);
static_assert(offsetof(QMX2VideoFormatDescription, rasterHeight) == 68);
static_assert(offsetof(QMX2VideoFormatDescription, cardTimeScale) == 72);
static_assert(offsetof(QMX2VideoFormatDescription, cardFrameDuration) == 80);
static_assert(offsetof(QMX2VideoFormatDescription, aspectNumerator) == 88);
static_assert(offsetof(QMX2VideoFormatDescription, aspectDenominator) == 92);
static_assert(offsetof(QMX2VideoFormatDescription, subRate) == 96);
static_assert(offsetof(QMX2VideoFormatDescription, cadence) == 97);

static_assert(sizeof(QMX2SecondVideoInputFormatDescription) == 36);
static_assert(offsetof(QMX2SecondVideoInputFormatDescription, videoFormat) == 32);
static_assert(sizeof(QMX2SecondVideoOutputFormatDescription) == 36);
static_assert(offsetof(QMX2SecondVideoOutputFormatDescription, videoFormat) == 32);
static_assert(sizeof(QMX2ConvertVideoModeDescription) == 44);
static_assert(offsetof(QMX2ConvertVideoModeDescription, upConvertMode) == 32);
static_assert(offsetof(QMX2ConvertVideoModeDescription, downConvertMode) == 36);
static_assert(offsetof(QMX2ConvertVideoModeDescription, isoConvertMode) == 40);
static_assert(sizeof(QMX2AnalogOutputDescription) == 44);
static_assert(offsetof(QMX2AnalogOutputDescription, dacMode) == 32);
static_assert(offsetof(QMX2AnalogOutputDescription, analogKind) == 36);
static_assert(offsetof(QMX2AnalogOutputDescription, ntscJ) == 40);
static_assert(sizeof(QMX2SDIOutputDescription) == 36);
static_assert(offsetof(QMX2SDIOutputDescription, outputKind) == 32);
static_assert(sizeof(QMX2VideoSyncOutputDescription) == 32);
static_assert(sizeof(QMX2VideoInputDescription) == 40);
static_assert(offsetof(QMX2VideoInputDescription, inputKind) == 32);
static_assert(offsetof(QMX2VideoInputDescription, ntscJ) == 36);
static_assert(sizeof(QMX2TimeCodeInputDescription) == 36);
static_assert(offsetof(QMX2TimeCodeInputDescription, source) == 0);
static_assert(offsetof(QMX2TimeCodeInputDescription, name) == 4);
static_assert(sizeof(QMX2AudioInputDescription) == 36);
static_assert(offsetof(QMX2AudioInputDescription, sampleRate) == 32);
static_assert(sizeof(QMX2ReferenceDescription) == 36);
static_assert(offsetof(QMX2ReferenceDescription, source) == 32);
static_assert(sizeof(QMX2VideoLimiterDescription) == 36);
static_assert(offsetof(QMX2VideoLimiterDescription, mode) == 32);
static_assert(sizeof(QMX2RGBLevelDescription) == 36);
static_assert(offsetof(QMX2RGBLevelDescription, level) == 32);
static_assert(sizeof(QMX2AudioLevelDescription) == 36);
static_assert(offsetof(QMX2AudioLevelDescription, level) == 32);
static_assert(sizeof(QMX2OverlayVDescription) == 32);
static_assert(sizeof(QMX2TestPatternDescription) == 24);

static_assert(sizeof(QMX2Card2Identity) == 288);
static_assert(offsetof(QMX2Card2Identity, displayName) == 4);
static_assert(offsetof(QMX2Card2Identity, displayName2) == 132);
static_assert(offsetof(QMX2Card2Identity, boardID) == 260);
static_assert(offsetof(QMX2Card2Identity, boardType) == 264);
static_assert(offsetof(QMX2Card2Identity, boardNumber) == 268);
static_assert(offsetof(QMX2Card2Identity, captureChannel) == 272);
static_assert(offsetof(QMX2Card2Identity, constant2) == 276);
static_assert(offsetof(QMX2Card2Identity, constant0) == 280);
static_assert(offsetof(QMX2Card2Identity, boardIndex) == 284);

static_assert(sizeof(QMX2Card2Settings) == 25377);
static_assert(offsetof(QMX2Card2Settings, reserved) == 4);
static_assert(offsetof(QMX2Card2Settings, videoFormat) == 8);
static_assert(offsetof(QMX2Card2Settings, videoFormat.videoFormat) == 40);
static_assert(offsetof(QMX2Card2Settings, videoFormat.timeScale) == 48);
static_assert(offsetof(QMX2Card2Settings, videoFormat.width) == 64);
static_assert(offsetof(QMX2Card2Settings, videoFormat.height) == 68);
static_assert(offsetof(QMX2Card2Settings, videoFormat.rasterWidth) == 72);
static_assert(offsetof(QMX2Card2Settings, videoFormat.rasterHeight) == 76);
static_assert(offsetof(QMX2Card2Settings, videoFormatIndex) == 109);
static_assert(offsetof(QMX2Card2Settings, secondVideoInputFormat) == 113);
static_assert(offsetof(QMX2Card2Settings, secondVideoInputFormat.videoFormat) == 145);
static_assert(offsetof(QMX2Card2Settings, secondVideoInputFormatIndex) == 149);
static_assert(offsetof(QMX2Card2Settings, secondVideoOutputFormat) == 153);
static_assert(offsetof(QMX2Card2Settings, secondVideoOutputFormat.videoFormat) == 185);
static_assert(offsetof(QMX2Card2Settings, secondVideoOutputFormatIndex) == 189);
static_assert(offsetof(QMX2Card2Settings, convertVideoMode) == 193);
static_assert(offsetof(QMX2Card2Settings, convertVideoMode.upConvertMode) == 225);
static_assert(offsetof(QMX2Card2Settings, convertVideoMode.downConvertMode) == 229);
static_assert(offsetof(QMX2Card2Settings, convertVideoMode.isoConvertMode) == 233);
static_assert(offsetof(QMX2Card2Settings, convertVideoModeIndex) == 237);
static_assert(offsetof(QMX2Card2Settings, analogOutput) == 241);
static_assert(offsetof(QMX2Card2Settings, analogOutput.dacMode) == 273);
static_assert(offsetof(QMX2Card2Settings, analogOutput.analogKind) == 277);
static_assert(offsetof(QMX2Card2Settings, analogOutput.ntscJ) == 281);
static_assert(offsetof(QMX2Card2Settings, analogOutputIndex) == 285);
static_assert(offsetof(QMX2Card2Settings, sdi1Output) == 289);
static_assert(offsetof(QMX2Card2Settings, sdi1Output.outputKind) == 321);
static_assert(offsetof(QMX2Card2Settings, sdi1OutputIndex) == 325);
static_assert(offsetof(QMX2Card2Settings, sdi2Output) == 329);
static_assert(offsetof(QMX2Card2Settings, sdi2Output.outputKind) == 361);
static_assert(offsetof(QMX2Card2Settings, sdi2OutputIndex) == 365);
static_assert(offsetof(QMX2Card2Settings, videoSyncOutput) == 369);
static_assert(offsetof(QMX2Card2Settings, videoSyncOutputIndex) == 401);
static_assert(offsetof(QMX2Card2Settings, videoInput) == 405);
static_assert(offsetof(QMX2Card2Settings, videoInput.inputKind) == 437);
static_assert(offsetof(QMX2Card2Settings, videoInput.ntscJ) == 441);
static_assert(offsetof(QMX2Card2Settings, videoInputIndex) == 445);
static_assert(offsetof(QMX2Card2Settings, timeCodeInput) == 449);
static_assert(offsetof(QMX2Card2Settings, timeCodeInput.name) == 453);
static_assert(offsetof(QMX2Card2Settings, timeCodeInputIndex) == 485);
static_assert(offsetof(QMX2Card2Settings, audioInput) == 489);
static_assert(offsetof(QMX2Card2Settings, audioInput.sampleRate) == 521);
static_assert(offsetof(QMX2Card2Settings, audioInputIndex) == 525);
static_assert(offsetof(QMX2Card2Settings, reference) == 529);
static_assert(offsetof(QMX2Card2Settings, reference.source) == 561);
static_assert(offsetof(QMX2Card2Settings, referenceIndex) == 565);
static_assert(offsetof(QMX2Card2Settings, vOffset) == 569);
static_assert(offsetof(QMX2Card2Settings, hOffset) == 573);
static_assert(offsetof(QMX2Card2Settings, videoLimiter) == 577);
static_assert(offsetof(QMX2Card2Settings, videoLimiter.mode) == 609);
static_assert(offsetof(QMX2Card2Settings, videoLimiterIndex) == 613);
static_assert(offsetof(QMX2Card2Settings, rgbLevel) == 617);
static_assert(offsetof(QMX2Card2Settings, rgbLevel.level) == 649);
static_assert(offsetof(QMX2Card2Settings, rgbLevelIndex) == 653);
static_assert(offsetof(QMX2Card2Settings, audioLevel) == 657);
static_assert(offsetof(QMX2Card2Settings, audioLevel.level) == 689);
static_assert(offsetof(QMX2Card2Settings, audioLevelIndex) == 693);
static_assert(offsetof(QMX2Card2Settings, lutEnable) == 697);
static_assert(offsetof(QMX2Card2Settings, lut) == 698);
static_assert(offsetof(QMX2Card2Settings, overlayForeground) == 25274);
static_assert(offsetof(QMX2Card2Settings, overlayForegroundIndex) == 25306);
static_assert(offsetof(QMX2Card2Settings, overlayBackground) == 25310);
static_assert(offsetof(QMX2Card2Settings, overlayBackgroundIndex) == 25342);
static_assert(offsetof(QMX2Card2Settings, overlayEnable) == 25346);
static_assert(offsetof(QMX2Card2Settings, overlayFrameAddress) == 25347);
static_assert(offsetof(QMX2Card2Settings, overlayWidth) == 25355);
static_assert(offsetof(QMX2Card2Settings, overlayHeight) == 25359);
static_assert(offsetof(QMX2Card2Settings, mixerLevel) == 25363);
static_assert(offsetof(QMX2Card2Settings, overlayBackgroundEnable) == 25367);
static_assert(offsetof(QMX2Card2Settings, overlayFrameBufferFormat) == 25368);
static_assert(offsetof(QMX2Card2Settings, overlayOrientation) == 25372);
static_assert(offsetof(QMX2Card2Settings, driverServices) == 25376);

static_assert(sizeof(QMX2QORDriverInfo) == 48);
static_assert(offsetof(QMX2QORDriverInfo, time) == 16);
static_assert(offsetof(QMX2QORDriverInfo, designName) == 32);
