// The ring a capture's frames pass through: made once, resident before the
// first take, and kept from take to take, with only what a writer reads of
// a slot before the card writes it cleared for each take.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "recorder/capture_threads.h"

namespace {

// A take's geometry: the writer's header room, its picture and the file
// bytes the picture is padded to.
void SetTake(PnCaptureRun& run, uint32_t header, uint32_t picture, uint32_t file) {
  run.writeFormat.image.headerBytes = header;
  run.writeFormat.image.imageBytes = picture;
  run.writeFormat.image.fileBytes = file;
  run.writeFormat.image.bytesPerRow = 256;
  run.format.height = run.format.rasterHeight = picture / 256;
}

// Pages of the block that the system has not mapped (mincore's count).
size_t PagesNotResident(const uint8_t* block, size_t bytes) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(block) + bytes;
  std::vector<unsigned char> resident((end - first + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0) return SIZE_MAX;
  return size_t(std::count_if(resident.begin(), resident.end(),
                              [](unsigned char r) { return (r & 1) == 0; }));
}

// The card's copies into the ring run at the input's rate: a page they
// touch first costs the system's clearing of it inside a frame's time.
// Every buffer of a new ring is in memory before its first take.
TEST(CaptureRing, ANewRingIsResidentBeforeItsFirstTake) {
  auto run = std::make_unique<PnCaptureRun>();
  // 1080-line frames of 4:2:2, 8 bits.
  SetTake(*run, 0, 1920 * 2 * 1080, 1920 * 2 * 1080);
  ASSERT_EQ(PnAllocCaptureRing(*run), kPnErrSuccess);
  ASSERT_EQ(run->slotCount, kPnPyraRingSlots);
  for (int32_t i = 0; i < run->slotCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(PagesNotResident(run->slots[i].buffer, run->slots[i].size), 0u);
    EXPECT_EQ(PagesNotResident(run->slots[i].audio, run->slots[i].audioSize), 0u);
  }
  EXPECT_EQ(PagesNotResident(run->previewBuffer, run->slots[0].size), 0u);
  EXPECT_EQ(PagesNotResident(run->scratch, 1u << 20), 0u);
  PnFreeCaptureRing(*run);
}

TEST(CaptureRing, AnEarlierTakesRingServesWithOnlyTheUnwrittenBytesCleared) {
  auto run = std::make_unique<PnCaptureRun>();
  // A DPX-like take: 2048 bytes of header room, the picture, padding.
  SetTake(*run, 2048, 256 * 200, 2048 + 256 * 200 + 512);
  ASSERT_EQ(PnAllocCaptureRing(*run), kPnErrSuccess);
  ASSERT_EQ(run->slotCount, kPnPyraRingSlots);
  std::vector<uint8_t*> buffers;
  for (int32_t i = 0; i < run->slotCount; ++i) buffers.push_back(run->slots[i].buffer);
  buffers.push_back(run->previewBuffer);
  const uint32_t size = run->slots[0].size;
  // What the first take left: every byte written.
  for (uint8_t* buffer : buffers) std::memset(buffer, 0xAB, size);
  run->slots[3].filled = run->slots[3].keep = true;

  // A movie-like take of a smaller picture, its header nowhere in the slot
  // and the card's own offset before the picture.
  SetTake(*run, 0, 256 * 100, 256 * 100 + 128);
  run->cardImageOffset = 64;
  ASSERT_EQ(PnAllocCaptureRing(*run), kPnErrSuccess);
  std::vector<uint8_t*> again;
  for (int32_t i = 0; i < run->slotCount; ++i) again.push_back(run->slots[i].buffer);
  again.push_back(run->previewBuffer);
  EXPECT_EQ(again, buffers);
  EXPECT_FALSE(run->slots[3].filled || run->slots[3].keep);
  const uint32_t picture = 64, end = 64 + 256 * 100, read = 64 + 256 * 100 + 128;
  for (uint8_t* buffer : again) {
    EXPECT_TRUE(std::all_of(buffer, buffer + picture, [](uint8_t b) { return b == 0; }));
    // The card writes the picture before anyone reads it: left as it is.
    EXPECT_TRUE(std::all_of(buffer + picture, buffer + end, [](uint8_t b) { return b == 0xAB; }));
    EXPECT_TRUE(std::all_of(buffer + end, buffer + read, [](uint8_t b) { return b == 0; }));
  }

  // A take of larger frames gets slots that hold them.
  SetTake(*run, 2048, 256 * 400, 2048 + 256 * 400);
  run->cardImageOffset = 0;
  ASSERT_EQ(PnAllocCaptureRing(*run), kPnErrSuccess);
  EXPECT_GE(run->slots[0].size, 2048u + 256 * 400);
  PnFreeCaptureRing(*run);
  EXPECT_EQ(run->slotCount, 0);
  EXPECT_EQ(run->previewBuffer, nullptr);
}

}  // namespace
