// The routing list and the driver records' byte-order and copy functions.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "device/qmx2_mac_driver_interface.h"
#include "device/qmx2_routing.h"

namespace {

using CMac = CQMX2MacDriverInterface;

TEST(Pyra2Routing, HoldsFifteenEntriesAndClearsToZero) {
  CPyra2Routing routing;
  const Pyra2RoutingEntry entry{136, 0xFF00, 8, 0};
  // Slot i gets value i + 1, so a wrong slot shows in the value read back: slot 14 holds 15 and
  // slot 0 holds 1.
  for (uint32_t i = 0; i < 15; ++i) ASSERT_TRUE(routing.addWithValue(entry, i + 1));
  EXPECT_FALSE(routing.add(entry));
  EXPECT_EQ(routing.numEntries, 15u);
  EXPECT_EQ(routing.getRoutingEntry(14).value, 15u);
  EXPECT_EQ(routing.getRoutingEntry(15).value, 1u);  // out of range: slot 0
  EXPECT_EQ(routing.getRoutingEntry(0xFFFFFFFF).value, 1u);

  routing.clear();
  EXPECT_EQ(routing.numEntries, 0u);
  // Slot 3 held the value 4 before, so zero shows that clear wipes the entries and not just the
  // count.
  const Pyra2RoutingEntry unused = routing.getRoutingEntry(3);  // beyond the count
  EXPECT_EQ(unused.registerNumber, 0u);
  EXPECT_EQ(unused.value, 0u);

  // The explicit arguments win over the entry passed in, whose 136, 0xFF00 and 8 are all replaced.
  ASSERT_TRUE(routing.addWithRegisterAndValue(entry, 141, 5, 0x7F, 0));
  const Pyra2RoutingEntry made = routing.getRoutingEntry(0);
  EXPECT_EQ(made.registerNumber, 141u);
  EXPECT_EQ(made.mask, 0x7Fu);
  EXPECT_EQ(made.shift, 0u);
  EXPECT_EQ(made.value, 5u);

  // A count set out of range by hand does not let add write past the list.
  routing.numEntries = 200;
  EXPECT_FALSE(routing.add(entry));
}

// Fills a record with bytes that differ everywhere, so a swap that misses a
// field or crosses a field boundary shows.
template <typename T>
T Patterned() {
  T record;
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  // Since 7 is odd, i * 7 + 1 taken modulo 256 does not repeat within 256 bytes, so no two bytes
  // match in a record up to that size.
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return record;
}

template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Each field of the record in layout order as (offset, size): the swap
// must reverse exactly these byte ranges.
struct Field {
  size_t offset, size;
};

template <typename T>
void ExpectSwapReversesFields(void (*swap)(T&), const std::vector<Field>& fields) {
  const T before = Patterned<T>();
  T after = before;
  swap(after);
  const auto* b = reinterpret_cast<const uint8_t*>(&before);
  const auto* a = reinterpret_cast<const uint8_t*>(&after);
  // Adding up the sizes catches a field left out of the list, whose bytes would otherwise go
  // unchecked.
  size_t covered = 0;
  for (const Field& f : fields) {
    for (size_t i = 0; i < f.size; ++i) {
      // For a field at offset 4 of size 8, after[4] must equal before[11] and after[11] must equal
      // before[4]. A swap at another width or offset fails here.
      ASSERT_EQ(a[f.offset + i], b[f.offset + f.size - 1 - i]) << "field at " << f.offset;
    }
    covered += f.size;
  }
  EXPECT_EQ(covered, sizeof(T));
  // Reversing twice restores the record, so one swap function serves both directions.
  swap(after);
  EXPECT_TRUE(SameBytes(after, before));
}

// Words(64, 4, 8), for example, gives eight-byte fields at 64, 72, 80 and 88.
std::vector<Field> Words(size_t offset, size_t count, size_t size = 4) {
  std::vector<Field> out;
  for (size_t i = 0; i < count; ++i) out.push_back({offset + i * size, size});
  return out;
}

std::vector<Field> Join(std::initializer_list<std::vector<Field>> parts) {
  std::vector<Field> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(CarouselRecords, SwapsReverseEveryFieldAtItsOwnWidth) {
  ExpectSwapReversesFields(&CMac::Swap_CAROUSEL_DATA, Join({Words(0, 16), Words(64, 4, 8)}));
  // The eight-byte fields start at 20, not at a multiple of 8, so these records have no padding
  // before them. A compiler-inserted gap would break both the offsets and the size check.
  ExpectSwapReversesFields(&CMac::Swap_CAROUSEL_STATUS_STRUCT,
                           Join({Words(0, 5), Words(20, 4, 8), Words(52, 10)}));
  ExpectSwapReversesFields(&CMac::Swap_CAROUSEL_TRANSFER_STRUCT,
                           Join({Words(0, 1), Words(4, 1, 8), Words(12, 2), Words(20, 1, 8),
                                 Words(28, 15), Words(88, 1, 8), Words(96, 15)}));
  const std::vector<Field> stamp =
      Join({Words(0, 1), Words(4, 1, 8), Words(12, 1), Words(16, 1, 8), Words(24, 7),
            Words(52, 1, 8), Words(60, 4), Words(76, 2, 8), Words(92, 6)});
  ExpectSwapReversesFields(&CMac::Swap_FRAME_STAMP_STRUCT, stamp);
  // The stamp, 116 bytes long, sits inside this record at offset 24, so its field offsets are
  // shifted by 24. It ends at 140, where two last words bring the size to 148.
  std::vector<Field> status = Words(0, 6);
  for (const Field& f : stamp) status.push_back({24 + f.offset, f.size});
  status.push_back({140, 4});
  status.push_back({144, 4});
  ExpectSwapReversesFields(&CMac::Swap_CAROUSEL_TRANSFER_STATUS_STRUCT, status);
  ExpectSwapReversesFields(&CMac::Swap_CAROUSEL_TASK_STRUCT,
                           Join({Words(0, 4), Words(16, 1, 8), Words(24, 4)}));
  // One count word and fifteen entries of four words each: 1 + 60 = 61.
  ExpectSwapReversesFields(&CMac::Swap_RoutingTable, Words(0, 61));
}

TEST(CarouselRecords, TheBitFileSwapTouchesOnlyTheNumbers) {
  const BITFILE_INFO_STRUCT before = Patterned<BITFILE_INFO_STRUCT>();
  BITFILE_INFO_STRUCT after = before;
  CMac::Swap_BITFILE_INFO_STRUCT(after);
  EXPECT_EQ(after.recordSize, __builtin_bswap32(before.recordSize));
  EXPECT_EQ(after.bitfileType, __builtin_bswap32(before.bitfileType));
  EXPECT_EQ(after.fpga, before.fpga);
  EXPECT_EQ(std::memcmp(after.date, before.date, 48), 0);
  CMac::Swap_BITFILE_INFO_STRUCT(after);
  EXPECT_TRUE(SameBytes(after, before));
}

TEST(CarouselRecords, TheSixtyFourBitFormsCarryEveryField) {
  const CAROUSEL_DATA data = Patterned<CAROUSEL_DATA>();
  // The destination starts at zero, so a field that the copy skips stays zero and fails the
  // comparison with the patterned source.
  CAROUSEL_DATA_64 data64{};
  CMac::CopyTo_CAROUSEL_DATA_64(data, data64);
  EXPECT_EQ(data64.address[3], data.address[3]);
  CAROUSEL_DATA back{};
  CMac::CopyTo_CAROUSEL_DATA(data64, back);
  EXPECT_TRUE(SameBytes(back, data));

  const CAROUSEL_TRANSFER_STRUCT transfer = Patterned<CAROUSEL_TRANSFER_STRUCT>();
  CAROUSEL_TRANSFER_STRUCT_64 transfer64{};
  CMac::CopyTo_CAROUSEL_TRANSFER_STRUCT_64(transfer, transfer64);
  EXPECT_EQ(transfer64.lutBuffer, transfer.lutBuffer);
  EXPECT_EQ(transfer64.segmentCardPitch, transfer.segmentCardPitch);
  CAROUSEL_TRANSFER_STRUCT transferBack{};
  CMac::CopyTo_CAROUSEL_TRANSFER_STRUCT(transfer64, transferBack);
  EXPECT_TRUE(SameBytes(transferBack, transfer));

  const CAROUSEL_TASK_STRUCT task = Patterned<CAROUSEL_TASK_STRUCT>();
  CAROUSEL_TASK_STRUCT_64 task64{};
  CMac::CopyTo_CAROUSEL_TASK_STRUCT_64(task, task64);
  EXPECT_EQ(task64.address, task.address);
  // The task is copied one way only. Its first sizeof(task) bytes must match in both forms, so the
  // two layouts have to agree from the start.
  EXPECT_EQ(std::memcmp(&task64, &task, sizeof(task)), 0);
}

}  // namespace
