// The Carousel operations of a card: each builds one command block from
// zero and sends it through the driver connection.
#include "device/qmx2_card.h"

namespace {

// Turns each operation into a zeroed command block whose value, flag and address slots are filled
// as that command needs. Most operations then go through SendCarousel, which refuses a closed
// board; the status and frame-stamp reads check that themselves, because they write into the
// caller's structure first. Structures travel as plain 64-bit addresses, so results come back
// through the caller's own memory and not in the block. Stopping is the one operation that chains
// several commands.
uint64_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The braces zero the block, so a slot that a command does not set goes out as 0.
CAROUSEL_DATA Command(QMX2CarouselCommand command, QMX2Crosspoint channel) {
  CAROUSEL_DATA data{};
  data.command = command;
  data.channel = channel;
  return data;
}

// Stands in for a negative end frame; an end frame of 0 is taken as given.
constexpr int kDefaultEndFrame = 10;

}  // namespace

// The block is taken by value, so the caller's copy stays as built and results can come back
// through the address slots alone.
bool CQMX2Card::SendCarousel(CAROUSEL_DATA data) {
  if (!boardOpened_) return false;
  return Carousel(data);
}

// An endFrame of -1 sends 10 in value[1], so a start of 0 gives the pair 0 and 10.
bool CQMX2Card::InitCarousel(QMX2Crosspoint channel, int startFrame, int endFrame,
                             const QMX2CarouselOptions& options) {
  CAROUSEL_DATA data = Command(QMX2_CAROUSEL_INIT, channel);
  data.value[0] = static_cast<uint32_t>(startFrame);
  data.value[1] = static_cast<uint32_t>(endFrame < 0 ? kDefaultEndFrame : endFrame);
  // Position in this list decides the flag slot: audio goes to flag[0], capture to flag[1], and
  // flag3 to flag[2], since the option names count from one.
  const bool flags[] = {options.audio, options.capture, options.flag3, options.flag4,
                        options.flag5, options.flag6,   options.flag7, options.flag8};
  for (int i = 0; i < 8; ++i) data.flag[i] = flags[i] ? 1 : 0;
  // This option is a yes/no choice too but travels in a value slot, after the two frame numbers.
  data.value[2] = options.value3 ? 1 : 0;
  return SendCarousel(data);
}

bool CQMX2Card::StartCarousel(QMX2Crosspoint channel) {
  return SendCarousel(Command(QMX2_CAROUSEL_START, channel));
}

// The 64-bit time is split with the high half first: 0x123456789 sends 1 in value[0] and
// 0x23456789 in value[1].
bool CQMX2Card::StartCarouselAtTime(QMX2Crosspoint channel, unsigned long long time) {
  CAROUSEL_DATA data = Command(QMX2_CAROUSEL_START_AT_TIME, channel);
  data.value[0] = static_cast<uint32_t>(time >> 32);
  data.value[1] = static_cast<uint32_t>(time);
  return SendCarousel(data);
}

// A refused stop returns false at once, without waiting or aborting. When the abort is needed, its
// result becomes the result of the stop.
bool CQMX2Card::StopCarousel(QMX2Crosspoint channel) {
  if (!SendCarousel(Command(QMX2_CAROUSEL_STOP, channel))) return false;
  // The ring should be idle within two frames; when it is not, it is cut
  // off. The waits and the status read only decide whether that is needed.
  WaitForVerticalInterrupt();
  WaitForVerticalInterrupt();
  CAROUSEL_STATUS_STRUCT status{};
  GetCarousel(channel, &status);
  if (status.state == QMX2_CAROUSEL_STATE_STOPPED) return true;
  return AbortCarousel(channel);
}

// One command serves both directions: flag[0] is 1 to pause and 0 to resume.
bool CQMX2Card::PauseCarousel(QMX2Crosspoint channel, bool pause) {
  CAROUSEL_DATA data = Command(QMX2_CAROUSEL_PAUSE, channel);
  data.flag[0] = pause ? 1 : 0;
  return SendCarousel(data);
}

bool CQMX2Card::AbortCarousel(QMX2Crosspoint channel) {
  return SendCarousel(Command(QMX2_CAROUSEL_ABORT, channel));
}

bool CQMX2Card::FlushCarousel(QMX2Crosspoint channel) {
  return SendCarousel(Command(QMX2_CAROUSEL_FLUSH, channel));
}

bool CQMX2Card::PrerollCarousel(QMX2Crosspoint channel, unsigned frames) {
  CAROUSEL_DATA data = Command(QMX2_CAROUSEL_PREROLL, channel);
  data.value[0] = frames;
  return SendCarousel(data);
}

// The checks come before the first write to status, so a closed board leaves the caller's
// structure untouched.
bool CQMX2Card::GetCarousel(QMX2Crosspoint channel, CAROUSEL_STATUS_STRUCT* status) {
  if (!boardOpened_ || !status) return false;
  status->channel = channel;
  CAROUSEL_DATA data = Command(QMX2_CAROUSEL_GET_STATUS, channel);
  data.address[0] = Address(status);
  return Carousel(data);
}

// The frame number goes both into the stamp and into value[0]. The stamp is required, while a null
// task is sent as address 0.
bool CQMX2Card::FrameStampCommand(QMX2CarouselCommand command, QMX2Crosspoint channel,
                                  unsigned frame, FRAME_STAMP_STRUCT* stamp,
                                  CAROUSEL_TASK_STRUCT* task) {
  if (!boardOpened_ || !stamp) return false;
  stamp->channel = channel;
  stamp->frame = frame;
  CAROUSEL_DATA data = Command(command, channel);
  data.value[0] = frame;
  data.address[0] = Address(stamp);
  data.address[1] = Address(task);
  return Carousel(data);
}

bool CQMX2Card::GetFrameStamp(QMX2Crosspoint channel, unsigned frame, FRAME_STAMP_STRUCT* stamp) {
  return FrameStampCommand(QMX2_CAROUSEL_GET_FRAME_STAMP, channel, frame, stamp, nullptr);
}

bool CQMX2Card::GetFrameStampEx2(QMX2Crosspoint channel, unsigned frame, FRAME_STAMP_STRUCT* stamp,
                                 CAROUSEL_TASK_STRUCT* task) {
  return FrameStampCommand(QMX2_CAROUSEL_GET_FRAME_STAMP_WITH_TASK, channel, frame, stamp, task);
}

// No channel is given here, so the block's channel field stays zero.
bool CQMX2Card::TransferWithCarousel(CAROUSEL_TRANSFER_STRUCT* transfer,
                                     CAROUSEL_TRANSFER_STATUS_STRUCT* status) {
  CAROUSEL_DATA data{};
  data.command = QMX2_CAROUSEL_TRANSFER;
  data.address[0] = Address(transfer);
  data.address[1] = Address(status);
  return SendCarousel(data);
}

bool CQMX2Card::TransferWithCarouselEx(CAROUSEL_TRANSFER_STRUCT* transfer,
                                       CAROUSEL_TRANSFER_STATUS_STRUCT* status,
                                       Pyra2RoutingTable* routing) {
  CAROUSEL_DATA data{};
  data.command = QMX2_CAROUSEL_TRANSFER_WITH_ROUTING;
  data.address[0] = Address(transfer);
  data.address[1] = Address(status);
  data.address[2] = Address(routing);
  return SendCarousel(data);
}

// Slots 0 to 2 match TransferWithCarouselEx; the task adds slot 3.
bool CQMX2Card::TransferWithCarouselEx2(CAROUSEL_TRANSFER_STRUCT* transfer,
                                        CAROUSEL_TRANSFER_STATUS_STRUCT* status,
                                        Pyra2RoutingTable* routing, CAROUSEL_TASK_STRUCT* task) {
  CAROUSEL_DATA data{};
  data.command = QMX2_CAROUSEL_TRANSFER_WITH_ROUTING_AND_TASK;
  data.address[0] = Address(transfer);
  data.address[1] = Address(status);
  data.address[2] = Address(routing);
  data.address[3] = Address(task);
  return SendCarousel(data);
}

// Only the task's address is sent; no copy is made here.
bool CQMX2Card::SetCarouselCaptureTask(QMX2Crosspoint channel, CAROUSEL_TASK_STRUCT* task) {
  CAROUSEL_DATA data = Command(QMX2_CAROUSEL_SET_CAPTURE_TASK, channel);
  data.address[0] = Address(task);
  return SendCarousel(data);
}
