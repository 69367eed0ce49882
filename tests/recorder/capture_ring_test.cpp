// The ring a capture's frames pass through: made once and kept from take to
// take, with only what a writer reads of a slot before the card writes it
// cleared for each take.
#include <gtest/gtest.h>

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
