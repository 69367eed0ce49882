// The Carousel's records: the command block sent to the driver and the
// status, transfer, transfer-status, frame-stamp and task records it reads
// and writes by address in the caller's memory. Packed little-endian,
// byte-exact; 64-bit words carry process addresses. Fields named reserved
// are the driver's and are sent as the caller left them (normally 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/rp188.h"

// The Carousel command numbers.
enum QMX2CarouselCommand : uint32_t {
  QMX2_CAROUSEL_INIT = 0,
  QMX2_CAROUSEL_START = 1,
  QMX2_CAROUSEL_STOP = 2,
  QMX2_CAROUSEL_PAUSE = 3,
  QMX2_CAROUSEL_GET_STATUS = 4,
  QMX2_CAROUSEL_GET_FRAME_STAMP = 5,
  QMX2_CAROUSEL_FLUSH = 6,
  QMX2_CAROUSEL_PREROLL = 7,
  QMX2_CAROUSEL_TRANSFER = 8,
  QMX2_CAROUSEL_ABORT = 9,
  QMX2_CAROUSEL_START_AT_TIME = 10,
  QMX2_CAROUSEL_TRANSFER_WITH_ROUTING = 11,
  QMX2_CAROUSEL_TRANSFER_WITH_ROUTING_AND_TASK = 12,
  QMX2_CAROUSEL_GET_FRAME_STAMP_WITH_TASK = 13,
  QMX2_CAROUSEL_SET_CAPTURE_TASK = 14,
};

// The running state the status reports; the driver may report others.
enum : uint32_t {
  QMX2_CAROUSEL_STATE_STOPPED = 0,
  QMX2_CAROUSEL_STATE_RUNNING = 5,
};

// The options of a ring that InitCarousel sends: flags 1-8 of the command
// block and value 3, in that order. Audio and capture are what the frames
// carry and which way the ring runs; the driver does not say what the
// other flags mean, so they keep their places as names. The defaults are
// the player's ring without audio.
struct QMX2CarouselOptions {
  bool audio = false;    // flag 1: every frame comes with its audio
  bool capture = false;  // flag 2: the ring fills from the input
  bool flag3 = true;
  bool flag4 = true;
  bool flag5 = true;
  bool flag6 = false;
  bool flag7 = false;
  bool flag8 = false;
  bool value3 = false;  // sent as value 3, 0 or 1

  // The capture ring: filled from the input, without the player's flags 3-5.
  static constexpr QMX2CarouselOptions Capture(bool audio) {
    return {.audio = audio, .capture = true, .flag3 = false, .flag4 = false, .flag5 = false};
  }
};

#pragma pack(push, 1)

// The command block. value[i] is value i+1, flag[i] flag i+1 (0 or 1),
// address[i] address i+1 (0 when absent).
struct CAROUSEL_DATA {
  uint32_t command;  // QMX2CarouselCommand
  uint32_t channel;  // QMX2Crosspoint
  uint32_t value[6];
  uint32_t flag[8];
  uint64_t address[4];
};
struct CAROUSEL_DATA_64 {
  uint32_t command;
  uint32_t channel;
  uint32_t value[6];
  uint32_t flag[8];
  uint64_t address[4];
};

struct CAROUSEL_STATUS_STRUCT {
  uint32_t channel;
  uint32_t state;  // 0 stopped, 5 running
  int32_t startFrame;
  int32_t endFrame;
  int32_t activeFrame;  // the frame on output (playout) or last filled (capture)
  uint64_t reserved20[4];
  uint32_t framesProcessed;
  uint32_t framesDropped;
  uint32_t bufferLevel;  // frames waiting in the ring
  uint32_t flags[7];
};

struct CAROUSEL_TRANSFER_STRUCT {
  uint32_t channel;      // QMX2Crosspoint
  uint64_t videoBuffer;  // address
  uint32_t videoSize;    // bytes
  uint32_t reserved16;
  uint64_t audioBuffer;  // address, 0 without audio
  uint32_t audioSize;    // bytes
  uint32_t audioStartChannel;
  uint32_t audioChannels;
  uint32_t frameRepeat;
  uint32_t reserved44[3];
  int32_t desiredFrame;  // -1: the next frame
  uint32_t userValue;    // comes back in the frame's stamp
  uint32_t reserved64;
  uint32_t word68;
  uint32_t frameBufferFormat;  // QMX2FrameBufferFormat
  uint32_t bottomToTop;        // 1 when the frame is stored bottom to top
  uint32_t lutPresent;         // 1 when a LUT comes with the frame
  uint32_t lutControl;
  uint64_t lutBuffer;  // address of 3 x 512 32-bit LUT words
  uint32_t reserved96[11];
  uint32_t segmentCount;
  uint32_t segmentHostPitch;  // line pitch of the frame in bytes
  uint32_t segmentCardPitch;  // frame buffer size in bytes
  uint32_t reserved152;
};
struct CAROUSEL_TRANSFER_STRUCT_64 {
  uint32_t channel;
  uint64_t videoBuffer;
  uint32_t videoSize;
  uint32_t reserved16;
  uint64_t audioBuffer;
  uint32_t audioSize;
  uint32_t audioStartChannel;
  uint32_t audioChannels;
  uint32_t frameRepeat;
  uint32_t reserved44[3];
  int32_t desiredFrame;
  uint32_t userValue;
  uint32_t reserved64;
  uint32_t word68;
  uint32_t frameBufferFormat;
  uint32_t bottomToTop;
  uint32_t lutPresent;
  uint32_t lutControl;
  uint64_t lutBuffer;
  uint32_t reserved96[11];
  uint32_t segmentCount;
  uint32_t segmentHostPitch;
  uint32_t segmentCardPitch;
  uint32_t reserved152;
};

struct FRAME_STAMP_STRUCT {
  uint32_t channel;
  uint64_t frameTime;   // board clock (microseconds) when the frame went out or came in
  uint32_t frame;       // the frame-buffer frame the stamp is about
  uint64_t audioClock;  // audio sample position at that time
  uint32_t reserved24[7];
  uint64_t currentTime;   // board clock when the stamp was read
  uint32_t currentFrame;  // the frame on air when the stamp was read
  RP188_STRUCT rp188;     // the frame's time code
  uint64_t reserved76[2];
  uint32_t reserved92[5];
  uint32_t currentUserValue;  // user value of the transfer that filled the frame
};

struct CAROUSEL_TRANSFER_STATUS_STRUCT {
  uint32_t reserved0[2];
  int32_t transferredFrame;  // -1 when nothing was moved
  uint32_t reserved12[3];
  FRAME_STAMP_STRUCT stamp;
  uint32_t audioByteCount;
  uint32_t audioStartChannel;
};

// Passed through to the driver; no caller fills one.
struct CAROUSEL_TASK_STRUCT {
  uint32_t word[4];
  uint64_t address;
  uint32_t word2[4];
};
struct CAROUSEL_TASK_STRUCT_64 {
  uint32_t word[4];
  uint64_t address;
  uint32_t word2[4];
};

#pragma pack(pop)

static_assert(sizeof(CAROUSEL_DATA) == 96);
static_assert(offsetof(CAROUSEL_DATA, channel) == 4);
static_assert(offsetof(CAROUSEL_DATA, value) == 8);
static_assert(offsetof(CAROUSEL_DATA, flag) == 32);
static_assert(offsetof(CAROUSEL_DATA, address) == 64);
static_assert(sizeof(CAROUSEL_DATA_64) == sizeof(CAROUSEL_DATA));
static_assert(offsetof(CAROUSEL_DATA_64, address) == 64);

static_assert(sizeof(CAROUSEL_STATUS_STRUCT) == 92);
static_assert(offsetof(CAROUSEL_STATUS_STRUCT, state) == 4);
static_assert(offsetof(CAROUSEL_STATUS_STRUCT, startFrame) == 8);
static_assert(offsetof(CAROUSEL_STATUS_STRUCT, endFrame) == 12);
static_assert(offsetof(CAROUSEL_STATUS_STRUCT, activeFrame) == 16);
static_assert(offsetof(CAROUSEL_STATUS_STRUCT, reserved20) == 20);
static_assert(offsetof(CAROUSEL_STATUS_STRUCT, framesProcessed) == 52);
static_assert(offsetof(CAROUSEL_STATUS_STRUCT, framesDropped) == 56);
static_assert(offsetof(CAROUSEL_STATUS_STRUCT, bufferLevel) == 60);
static_assert(offsetof(CAROUSEL_STATUS_STRUCT, flags) == 64);

static_assert(sizeof(CAROUSEL_TRANSFER_STRUCT) == 156);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, videoBuffer) == 4);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, videoSize) == 12);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, reserved16) == 16);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, audioBuffer) == 20);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, audioSize) == 28);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, audioStartChannel) == 32);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, audioChannels) == 36);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, frameRepeat) == 40);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, reserved44) == 44);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, desiredFrame) == 56);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, userValue) == 60);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, reserved64) == 64);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, word68) == 68);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, frameBufferFormat) == 72);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, bottomToTop) == 76);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, lutPresent) == 80);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, lutControl) == 84);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, lutBuffer) == 88);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, reserved96) == 96);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, segmentCount) == 140);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, segmentHostPitch) == 144);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, segmentCardPitch) == 148);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT, reserved152) == 152);
static_assert(sizeof(CAROUSEL_TRANSFER_STRUCT_64) == sizeof(CAROUSEL_TRANSFER_STRUCT));
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT_64, lutBuffer) == 88);
static_assert(offsetof(CAROUSEL_TRANSFER_STRUCT_64, segmentCount) == 140);

static_assert(sizeof(FRAME_STAMP_STRUCT) == 116);
static_assert(offsetof(FRAME_STAMP_STRUCT, frameTime) == 4);
static_assert(offsetof(FRAME_STAMP_STRUCT, frame) == 12);
static_assert(offsetof(FRAME_STAMP_STRUCT, audioClock) == 16);
static_assert(offsetof(FRAME_STAMP_STRUCT, reserved24) == 24);
static_assert(offsetof(FRAME_STAMP_STRUCT, currentTime) == 52);
static_assert(offsetof(FRAME_STAMP_STRUCT, currentFrame) == 60);
static_assert(offsetof(FRAME_STAMP_STRUCT, rp188) == 64);
static_assert(offsetof(FRAME_STAMP_STRUCT, reserved76) == 76);
static_assert(offsetof(FRAME_STAMP_STRUCT, reserved92) == 92);
static_assert(offsetof(FRAME_STAMP_STRUCT, currentUserValue) == 112);

static_assert(sizeof(CAROUSEL_TRANSFER_STATUS_STRUCT) == 148);
static_assert(offsetof(CAROUSEL_TRANSFER_STATUS_STRUCT, transferredFrame) == 8);
static_assert(offsetof(CAROUSEL_TRANSFER_STATUS_STRUCT, stamp) == 24);
static_assert(offsetof(CAROUSEL_TRANSFER_STATUS_STRUCT, audioByteCount) == 140);
static_assert(offsetof(CAROUSEL_TRANSFER_STATUS_STRUCT, audioStartChannel) == 144);

static_assert(sizeof(CAROUSEL_TASK_STRUCT) == 40);
static_assert(offsetof(CAROUSEL_TASK_STRUCT, address) == 16);
static_assert(offsetof(CAROUSEL_TASK_STRUCT, word2) == 24);
static_assert(sizeof(CAROUSEL_TASK_STRUCT_64) == sizeof(CAROUSEL_TASK_STRUCT));
static_assert(offsetof(CAROUSEL_TASK_STRUCT_64, address) == 16);
