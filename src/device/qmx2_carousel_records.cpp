// Byte-order reversal and copies of the driver records, for a driver of the
// other byte order and for the driver's 64-bit forms of the records.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "device/qmx2_mac_driver_interface.h"

namespace {

// Byte reversal is its own inverse, so the same Swap functions serve for sending and receiving:
// 0x00000001 becomes 0x01000000, and a second call restores it.
uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
// Lets signed fields such as desiredFrame keep their type; the bits are reversed as unsigned, so
// the sign bit moves like any other.
int32_t Swap32(int32_t v) {
  return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v)));
}
uint64_t Swap64(uint64_t v) { return __builtin_bswap64(v); }

// Reverses every word of an array member in place. The records are packed
// and may lie anywhere, so the words are read and written by copy, never
// through a reference.
template <typename Word>
void SwapArray(void* first, size_t bytes) {
  auto* p = static_cast<uint8_t*>(first);
  // Stops at the last whole word: 24 bytes of 32-bit words give offsets 0, 4 and so on to 20, and
  // a shorter remainder would stay as it is.
  for (size_t at = 0; at + sizeof(Word) <= bytes; at += sizeof(Word)) {
    Word w;
    std::memcpy(&w, p + at, sizeof(Word));
    // Both arms are compiled for either word size, but only the one matching the width runs.
    w = sizeof(Word) == 8 ? static_cast<Word>(__builtin_bswap64(w))
                          : static_cast<Word>(__builtin_bswap32(static_cast<uint32_t>(w)));
    std::memcpy(p + at, &w, sizeof(Word));
  }
}
// Works from the record's start and the member's offset, so no reference to an unaligned member is
// formed. The element type sets the swap width: address in CAROUSEL_DATA becomes 32 bytes of
// 64-bit words at offset 64.
#define SWAP_ARRAY(record, member)                                     \
  SwapArray<std::remove_all_extents_t<decltype((record).member)>>(     \
      reinterpret_cast<uint8_t*>(&(record)) +                          \
          offsetof(std::remove_reference_t<decltype(record)>, member), \
      sizeof((record).member))

// The two forms of a record share one layout, field for field.
template <typename From, typename To>
void CopyRecord(const From& from, To& to) {
  // Equal size does not prove equal field order, so a field added or moved in one form must be
  // changed the same way in the other.
  static_assert(sizeof(From) == sizeof(To));
  static_assert(std::is_trivially_copyable_v<From> && std::is_trivially_copyable_v<To>);
  std::memcpy(&to, &from, sizeof(To));
}

}  // namespace

// After this call the fields no longer read as host values, so anything needed from the record
// must be taken out first.
void CQMX2MacDriverInterface::Swap_CAROUSEL_DATA(CAROUSEL_DATA& d) {
  d.command = Swap32(d.command);
  d.channel = Swap32(d.channel);
  SWAP_ARRAY(d, value);
  SWAP_ARRAY(d, flag);
  SWAP_ARRAY(d, address);
}

void CQMX2MacDriverInterface::Swap_CAROUSEL_STATUS_STRUCT(CAROUSEL_STATUS_STRUCT& s) {
  s.channel = Swap32(s.channel);
  s.state = Swap32(s.state);
  s.startFrame = Swap32(s.startFrame);
  s.endFrame = Swap32(s.endFrame);
  s.activeFrame = Swap32(s.activeFrame);
  // These are 64-bit words; reversing them as pairs of 32-bit words would leave the two halves of
  // each exchanged.
  SWAP_ARRAY(s, reserved20);
  s.framesProcessed = Swap32(s.framesProcessed);
  s.framesDropped = Swap32(s.framesDropped);
  s.bufferLevel = Swap32(s.bufferLevel);
  SWAP_ARRAY(s, flags);
}

// Reverses the record alone. The video, audio and LUT data behind its addresses keep their byte
// order.
void CQMX2MacDriverInterface::Swap_CAROUSEL_TRANSFER_STRUCT(CAROUSEL_TRANSFER_STRUCT& t) {
  t.channel = Swap32(t.channel);
  t.videoBuffer = Swap64(t.videoBuffer);
  t.videoSize = Swap32(t.videoSize);
  t.reserved16 = Swap32(t.reserved16);
  t.audioBuffer = Swap64(t.audioBuffer);
  t.audioSize = Swap32(t.audioSize);
  t.audioStartChannel = Swap32(t.audioStartChannel);
  t.audioChannels = Swap32(t.audioChannels);
  t.frameRepeat = Swap32(t.frameRepeat);
  SWAP_ARRAY(t, reserved44);
  t.desiredFrame = Swap32(t.desiredFrame);
  t.userValue = Swap32(t.userValue);
  t.reserved64 = Swap32(t.reserved64);
  t.word68 = Swap32(t.word68);
  t.frameBufferFormat = Swap32(t.frameBufferFormat);
  t.bottomToTop = Swap32(t.bottomToTop);
  t.lutPresent = Swap32(t.lutPresent);
  t.lutControl = Swap32(t.lutControl);
  t.lutBuffer = Swap64(t.lutBuffer);
  SWAP_ARRAY(t, reserved96);
  t.segmentCount = Swap32(t.segmentCount);
  t.segmentHostPitch = Swap32(t.segmentHostPitch);
  t.segmentCardPitch = Swap32(t.segmentCardPitch);
  t.reserved152 = Swap32(t.reserved152);
}

void CQMX2MacDriverInterface::Swap_FRAME_STAMP_STRUCT(FRAME_STAMP_STRUCT& f) {
  f.channel = Swap32(f.channel);
  f.frameTime = Swap64(f.frameTime);
  f.frame = Swap32(f.frame);
  f.audioClock = Swap64(f.audioClock);
  SWAP_ARRAY(f, reserved24);
  f.currentTime = Swap64(f.currentTime);
  f.currentFrame = Swap32(f.currentFrame);
  // The time code is a nested record of three words, each reversed separately so that their order
  // stays the same.
  f.rp188.DBB = Swap32(f.rp188.DBB);
  f.rp188.Bits0_31 = Swap32(f.rp188.Bits0_31);
  f.rp188.Bits32_63 = Swap32(f.rp188.Bits32_63);
  SWAP_ARRAY(f, reserved76);
  SWAP_ARRAY(f, reserved92);
  f.currentUserValue = Swap32(f.currentUserValue);
}

void CQMX2MacDriverInterface::Swap_CAROUSEL_TRANSFER_STATUS_STRUCT(
    CAROUSEL_TRANSFER_STATUS_STRUCT& s) {
  SWAP_ARRAY(s, reserved0);
  s.transferredFrame = Swap32(s.transferredFrame);
  SWAP_ARRAY(s, reserved12);
  // The nested stamp is reversed here, so a caller must not pass it to Swap_FRAME_STAMP_STRUCT as
  // well, which would undo it.
  Swap_FRAME_STAMP_STRUCT(s.stamp);
  s.audioByteCount = Swap32(s.audioByteCount);
  s.audioStartChannel = Swap32(s.audioStartChannel);
}

void CQMX2MacDriverInterface::Swap_CAROUSEL_TASK_STRUCT(CAROUSEL_TASK_STRUCT& t) {
  SWAP_ARRAY(t, word);
  t.address = Swap64(t.address);
  SWAP_ARRAY(t, word2);
}

// Reverses these five words and nothing else in the record.
void CQMX2MacDriverInterface::Swap_BITFILE_INFO_STRUCT(BITFILE_INFO_STRUCT& b) {
  b.word0 = Swap32(b.word0);
  b.recordVersion = Swap32(b.recordVersion);
  b.recordSize = Swap32(b.recordSize);
  b.byteCount = Swap32(b.byteCount);
  b.bitfileType = Swap32(b.bitfileType);
}

void CQMX2MacDriverInterface::Swap_RoutingTable(Pyra2RoutingTable& table) {
  table.numEntries = Swap32(table.numEntries);
  // Goes through every element of entries instead of stopping at numEntries, which has already
  // been reversed and can't serve as a bound.
  for (auto& e : table.entries) {
    e.registerNumber = Swap32(e.registerNumber);
    e.mask = Swap32(e.mask);
    e.shift = Swap32(e.shift);
    e.value = Swap32(e.value);
  }
}

// The copies change no byte order; a swap, where needed, is a separate step.
void CQMX2MacDriverInterface::CopyTo_CAROUSEL_DATA_64(const CAROUSEL_DATA& from,
                                                      CAROUSEL_DATA_64& to) {
  CopyRecord(from, to);
}

void CQMX2MacDriverInterface::CopyTo_CAROUSEL_DATA(const CAROUSEL_DATA_64& from,
                                                   CAROUSEL_DATA& to) {
  CopyRecord(from, to);
}

// Copies the buffer addresses, not the buffers, so both records then refer to the same memory.
void CQMX2MacDriverInterface::CopyTo_CAROUSEL_TRANSFER_STRUCT_64(
    const CAROUSEL_TRANSFER_STRUCT& from, CAROUSEL_TRANSFER_STRUCT_64& to) {
  CopyRecord(from, to);
}

// Overwrites the whole destination, reserved words included.
void CQMX2MacDriverInterface::CopyTo_CAROUSEL_TRANSFER_STRUCT(
    const CAROUSEL_TRANSFER_STRUCT_64& from, CAROUSEL_TRANSFER_STRUCT& to) {
  CopyRecord(from, to);
}

void CQMX2MacDriverInterface::CopyTo_CAROUSEL_TASK_STRUCT_64(const CAROUSEL_TASK_STRUCT& from,
                                                             CAROUSEL_TASK_STRUCT_64& to) {
  CopyRecord(from, to);
}
