/*
 * Checks the merge of two metadata records byte by byte, against offsets written out here and not
 * taken from the struct. Two different fill patterns show for each byte which record it came from.
 */
#include "foundation/pn_file_metadata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> Bytes(const PnFileMetaData& m) {
  const auto* p = reinterpret_cast<const unsigned char*>(&m);
  return {p, p + sizeof m};
}

// Reads a little-endian word. The top byte is widened first, because shifting a promoted int by 24
// could overflow its sign.
uint32_t U32At(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

// Each flag bit copies exactly its own bytes (positions as stored in files)
// and nothing else; the header words are set on the merged record.
TEST(PnFileMetaData, MergeCopiesExactlyTheFlaggedGroups) {
  struct Case {
    uint32_t bit;
    size_t offset, size;
  };
  // The groups lie end to end: 8 + 14 = 22, 22 + 21 = 43, and so on up to 395 + 1532 = 1927.
  const Case cases[] = {
      {0x1, 8, 14},    {0x2, 22, 21},   {0x4, 43, 64},   {0x8, 107, 32},     {0x10, 139, 128},
      {0x20, 267, 64}, {0x40, 331, 32}, {0x80, 363, 32}, {0x100, 395, 1532},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bit);
    PnFileMetaData stored, incoming;
    std::memset(&stored, 0xAA, sizeof stored);
    std::memset(&incoming, 0x55, sizeof incoming);
    // A bit outside the nine groups; the merge adds to the stored flags, so it must survive.
    stored.flags = 0x1000;
    incoming.flags = c.bit;
    ASSERT_EQ(PnMergeFileMetaData(&stored, &incoming), kPnErrSuccess);
    const auto b = Bytes(stored);
    EXPECT_EQ(U32At(b, 0), 1u);
    EXPECT_EQ(U32At(b, 4), 0x1000u | c.bit);
    EXPECT_EQ(U32At(b, 4088), 4096u);
    EXPECT_EQ(U32At(b, 4092), 0x12345678u);
    // These two words are set whichever group was merged, so the byte loop below skips 395 to 402.
    EXPECT_EQ(U32At(b, 395), 1u);
    EXPECT_EQ(U32At(b, 399), 1532u);
    for (size_t i = 8; i < 4088; ++i) {
      if (i >= 395 && i < 403) continue;  // host block version and size
      const unsigned char want = i >= c.offset && i < c.offset + c.size ? 0x55 : 0xAA;
      if (b[i] != want) {
        ADD_FAILURE() << "byte " << i;
        break;
      }
    }
  }
}

TEST(PnFileMetaData, MergeWithoutGroupsChangesNothing) {
  // No flags at all, the first bit above the known groups, and the top bit: none of them selects a
  // group.
  for (uint32_t flags : {0u, 0x200u, 0x80000000u}) {
    PnFileMetaData stored, incoming;
    std::memset(&stored, 0xAA, sizeof stored);
    std::memset(&incoming, 0x55, sizeof incoming);
    incoming.flags = flags;
    const auto before = Bytes(stored);
    EXPECT_EQ(PnMergeFileMetaData(&stored, &incoming), kPnErrFailure) << flags;
    EXPECT_EQ(Bytes(stored), before) << flags;
  }
  PnFileMetaData m{};
  EXPECT_EQ(PnMergeFileMetaData(nullptr, &m), kPnErrInvalidParameter);
  EXPECT_EQ(PnMergeFileMetaData(&m, nullptr), kPnErrInvalidParameter);
}

}  // namespace
