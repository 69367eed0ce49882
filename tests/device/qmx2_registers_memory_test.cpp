// Register access, the memory windows and DMA of a card, checked against
// the software card's own state.
#include <cstring>
#include <numeric>
#include <vector>

#include "card_fixture.h"

namespace {

using RegisterTest = OpenCardTest;

// The board's state is set and checked through the simulator, so the write and the read are tested
// apart: two mistakes that cancel out over a round trip would still show.
TEST_F(RegisterTest, TheDriverAppliesMaskAndShiftOnBothSides) {
  struct Case {
    unsigned reg, before, value, mask, shift, after;
  };
  // The expected register is (before & ~mask) | ((value << shift) & mask). In the second case 5 <<
  // 3 is 0x28, the bits outside 0x78 stay as 0xFFFFFF87, and together they give 0xFFFFFFAF.
  const Case cases[] = {
      {9, 0x12345678, 0xCAFEF00D, 0xFFFFFFFF, 0, 0xCAFEF00D},  // whole register
      {0, 0xFFFFFFFF, 0x5, 0x78, 3, 0xFFFFFFAF},               // field in the middle
      {0, 0x00000000, 0x1, 0x400000, 22, 0x00400000},          // one high bit
      {1, 0x00000000, 0xFF, 0x1E, 1, 0x0000001E},              // value wider than the field
      {136, 0xAABBCCDD, 0x11, 0xFF0000, 16, 0xAA11CCDD},
      {10022, 0x00000001, 0x1, 0x80000000, 31, 0x80000001},  // held by the driver
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg);
    cardsim::SetRegister(board_, c.reg, c.before);
    ASSERT_TRUE(card_.WriteRegister(c.reg, c.value, c.mask, c.shift));
    EXPECT_EQ(cardsim::GetRegister(board_, c.reg), c.after);
    // The preset differs from the result expected in each case, so a read that returned true
    // without storing anything would be noticed.
    unsigned read = 0xDEAD;
    ASSERT_TRUE(card_.ReadRegister(c.reg, &read, c.mask, c.shift));
    // The expectation comes from the register and not from c.value, because a value wider than its
    // field is cut: 0xFF written through mask 0x1E with shift 1 reads back as 0xF.
    EXPECT_EQ(read, (c.after & c.mask) >> c.shift);
  }
}

TEST_F(RegisterTest, TheLineCounterCountsThroughOneFrameOfTheCurrentStandard) {
  struct Case {
    unsigned standard, lines;
  };
  for (const Case& c : {Case{0, 1125}, Case{1, 750}, Case{2, 525}, Case{3, 625}}) {
    // The standard sits in register 0 from bit 7 upwards, so standard 3 is stored as 0x180. It
    // must be set before the first read, since it decides where the counter wraps.
    cardsim::SetRegister(board_, 0, c.standard << 7);
    unsigned first = 0, value = 0;
    ASSERT_TRUE(card_.ReadRegister(18, &first));
    unsigned reads = 0;
    // Reads on until the first value comes back, which must take exactly one frame of reads. The
    // bound on reads ends the loop after c.lines + 1 rounds if the value never returns, so the
    // test then fails instead of hanging.
    do {
      ASSERT_TRUE(card_.ReadRegister(18, &value));
      ASSERT_LE(value, c.lines);
      ++reads;
    } while (value != first && reads <= c.lines);
    EXPECT_EQ(reads, c.lines) << "standard " << c.standard;
  }
  // With the counter stopped, two reads in a row must agree. While it runs, they would give
  // different lines.
  cardsim::SetLineCounterRunning(board_, false);
  unsigned a = 0, b = 0;
  card_.ReadRegister(18, &a);
  card_.ReadRegister(18, &b);
  EXPECT_EQ(a, b);
}

TEST_F(RegisterTest, TheBoardIdentifierCannotBeOverwritten) {
  // The write reports success although the register keeps its value, so a caller learns only by
  // reading back that nothing changed.
  EXPECT_TRUE(card_.WriteRegister(50, 0x12345678));
  unsigned id = 0;
  EXPECT_TRUE(card_.ReadRegister(50, &id));
  EXPECT_EQ(id, BOARD_ID_TAVI3);
}

TEST_F(RegisterTest, FailedCallsReportFalseZeroAndTheirLine) {
  // A failed read must store zero. Starting from 7 shows that the zero came from the call, which
  // is why value is set to 7 again before the later failures.
  unsigned value = 7;
  // No such register on the board.
  EXPECT_FALSE(card_.ReadRegister(5000, &value));
  EXPECT_EQ(value, 0u);
  // The line on the output gives the register in decimal, but the error and the value in
  // hexadecimal without a prefix; the write of 0x10 further down prints as val=10.
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(card_.WriteRegister(5000, 7)); }),
            "WriteRegister error=e0000c02, reg=5000, val=7\n");
  // The driver refuses once.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL);
  value = 7;
  EXPECT_FALSE(card_.ReadRegister(50, &value));
  EXPECT_EQ(value, 0u);
  // An injected failure is used up by one call, so the same read succeeds right afterwards.
  EXPECT_TRUE(card_.ReadRegister(50, &value));
  // Without a connection.
  CQMX2Card closed;
  value = 7;
  EXPECT_FALSE(closed.ReadRegister(50, &value));
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(closed.WriteRegister(3, 0x10)); }),
            "WriteRegister error=5, reg=3, val=10\n");
}

TEST_F(RegisterTest, ReadRegisterMultiStopsAtTheFirstFailure) {
  cardsim::SetRegister(board_, 9, 0xAB00);
  // An entry holds the register number, the value to be filled in, the mask and the shift. The
  // first one yields (0xAB00 & 0xFF00) >> 8 = 0xAB, the second fails, and the 0x77 in the third
  // shows whether it was touched.
  QMX2ReadWriteRegisterSingle entries[] = {
      {9, 0, 0xFF00, 8}, {5000, 0, 0xFFFFFFFF, 0}, {50, 0x77, 0xFFFFFFFF, 0}};
  unsigned failing = 0;
  EXPECT_FALSE(card_.ReadRegisterMulti(3, &failing, entries));
  // The call hands back the number of the failing register, not the index of its entry. Entries
  // before it already hold valid values.
  EXPECT_EQ(failing, 5000u);
  EXPECT_EQ(entries[0].registerValue, 0xABu);
  EXPECT_EQ(entries[2].registerValue, 0x77u);  // never read
  // With a register that exists in the middle, the same list runs through to its last entry.
  entries[1].registerNumber = 0;
  EXPECT_TRUE(card_.ReadRegisterMulti(3, &failing, entries));
  EXPECT_EQ(entries[2].registerValue, BOARD_ID_TAVI3);
}

TEST_F(RegisterTest, TheRegisterWindowIsTheRegistersTheDriverReadsAndWrites) {
  ASSERT_TRUE(card_.MapRegisters());
  // The window is indexed by register number in 32-bit words. Driver calls and direct access must
  // reach the same storage, so one write goes in each direction.
  uint32_t* window = card_.GetRegisterWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window[50], BOARD_ID_TAVI3);
  ASSERT_TRUE(card_.WriteRegister(2047, 0x1234));
  EXPECT_EQ(window[2047], 0x1234u);
  window[512] = 0xFEED;
  unsigned value = 0;
  ASSERT_TRUE(card_.ReadRegister(512, &value));
  EXPECT_EQ(value, 0xFEEDu);
  EXPECT_TRUE(card_.UnmapRegisters());
  EXPECT_EQ(card_.GetRegisterWindow(), nullptr);
}

TEST_F(RegisterTest, TheFlashWindowStartsErasedAndMappingFailuresClearThePointer) {
  ASSERT_TRUE(card_.MapPyra2Flash());
  auto* flash = static_cast<uint8_t*>(card_.GetFlashWindow());
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash[0], 0xFF);
  EXPECT_EQ(flash, cardsim::FlashMemory(board_));

  // The flash is still mapped from above, so a null pointer afterwards proves that the failed call
  // cleared the old one and did not leave it behind.
  cardsim::InjectFailure(board_, cardsim::kTargetMapMemory, CARDSIM_ERROR_NO_MEMORY);
  EXPECT_FALSE(card_.MapPyra2Flash());
  EXPECT_EQ(card_.GetFlashWindow(), nullptr);
  // Any non-null address will do as the start value; its own is at hand. MapMemory must overwrite
  // it with null when it fails.
  void* p = &p;
  cardsim::InjectFailure(board_, cardsim::kTargetMapMemory, CARDSIM_ERROR_NO_MEMORY);
  EXPECT_FALSE(card_.MapMemory(QMX2_MEMORY_FRAME_BUFFERS, &p));
  EXPECT_EQ(p, nullptr);

  CQMX2Card closed;
  EXPECT_FALSE(closed.MapRegisters());
  EXPECT_FALSE(closed.MapFrameBuffers());
}

TEST_F(RegisterTest, FrameBufferChannelPointersOnlyOnTheOlderBoards) {
  ASSERT_TRUE(card_.MapFrameBuffers());
  EXPECT_EQ(card_.GetFrameBufferBase(), cardsim::FrameMemory(board_));
  EXPECT_EQ(card_.GetCh1FrameBuffer(), nullptr);
  EXPECT_EQ(card_.GetCh2FrameBuffer(), nullptr);

  cardsim::AddBoard(Spec(BOARD_ID_TAVI_HD_MM));
  CQMX2Card older(1, true, 0xCE, nullptr);
  ASSERT_TRUE(older.MapFrameBuffers());
  // The cast to bytes matters, because the offset of channel 2 is added in bytes. Channel 1 begins
  // at the base itself.
  auto* base = static_cast<uint8_t*>(older.GetFrameBufferBase());
  EXPECT_EQ(older.GetCh1FrameBuffer(), base);
  EXPECT_EQ(older.GetCh2FrameBuffer(), base + QMX2BoardGetCh2Offset(BOARD_ID_TAVI_HD_MM));
}

using DmaTest = RegisterTest;

TEST_F(DmaTest, WrittenFramesLandInFrameMemoryAndReadBack) {
  const unsigned frameSize = card_.GetFrameBufferSize();
  // Consecutive numbers make each word unique, so data that lands a few bytes off cannot compare
  // equal.
  std::vector<unsigned> out(1024);
  std::iota(out.begin(), out.end(), 0x1000u);
  ASSERT_TRUE(card_.DmaWriteFrame(QMX2_DMA1, 3, out.data(), 4096, true));
  ASSERT_TRUE(card_.DmaWrite(QMX2_DMA7, 3, out.data(), 8192, 16, false));

  uint64_t size = 0;
  const uint8_t* memory = cardsim::FrameMemory(board_, &size);
  ASSERT_GE(size, 4ull * frameSize);
  // Frame n starts n * frameSize bytes into the memory. The 3ull keeps that product in 64 bits,
  // and the check above makes sure frame 3 lies wholly inside.
  EXPECT_EQ(std::memcmp(memory + 3ull * frameSize, out.data(), 4096), 0);
  EXPECT_EQ(std::memcmp(memory + 3ull * frameSize + 8192, out.data(), 16), 0);

  std::vector<unsigned> in(4, 0);
  // Offset and length count bytes: starting at byte 4 skips the word 0x1000, and 16 bytes give the
  // next four words.
  ASSERT_TRUE(card_.DmaRead(QMX2_DMA2, 3, in.data(), 4, 16, true));
  EXPECT_EQ(in, (std::vector<unsigned>{0x1001, 0x1002, 0x1003, 0x1004}));
  // Engines 1 to 4 announce their completion.
  EXPECT_EQ(cardsim::InterruptCount(board_, QMX2_INTERRUPT_DMA1), 1u);
  EXPECT_EQ(cardsim::InterruptCount(board_, QMX2_INTERRUPT_DMA2), 1u);
}

TEST_F(DmaTest, FieldsLieAtTheStartAndHalfWayThroughTheFrame) {
  const unsigned half = card_.GetFrameBufferSize() / 2;
  unsigned word = 0;
  // Clearing the log leaves just the two transfers below in it, so they can be addressed as
  // calls[0] and calls[1].
  cardsim::ClearCallLog();
  ASSERT_TRUE(card_.DmaReadField(QMX2_DMA1, 2, QMX2_FIELD1, &word, 4, true));
  ASSERT_TRUE(card_.DmaWriteField(QMX2_DMA1, 2, QMX2_FIELD0, &word, 4, true));
  const auto calls = cardsim::CallsOf(CARDSIM_METHOD_DMA_TRANSFER);
  ASSERT_EQ(calls.size(), 2u);
  // engine, address, frame, offset, count, 1 when the card is written
  EXPECT_EQ(calls[0].scalarsIn[2], 2u);
  EXPECT_EQ(calls[0].scalarsIn[3], half);
  EXPECT_EQ(calls[0].scalarsIn[5], 0u);
  EXPECT_EQ(calls[1].scalarsIn[3], 0u);
  EXPECT_EQ(calls[1].scalarsIn[5], 1u);
}

TEST_F(DmaTest, TransfersOutsideFrameMemoryAreRefused) {
  const unsigned frames = card_.GetNumberFrameBuffers();
  const unsigned frameSize = card_.GetFrameBufferSize();
  std::vector<uint8_t> buffer(64);
  struct Case {
    unsigned frame, offset, bytes;
  };
  // Frames count from 0, so number `frames` is one past the last. The second case ends 8 bytes
  // beyond the memory. In the third, 0xFFFFFFF0 + 64 would wrap to 48 in 32 bits and look valid,
  // so the end must be computed in a wider type.
  const Case cases[] = {
      {frames, 0, 16},                  // no such frame
      {frames - 1, frameSize - 8, 16},  // runs off the end of memory
      {frames - 1, 0xFFFFFFF0u, 64},    // offset wraps in 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        Printed([&] {
          EXPECT_FALSE(card_.DmaRead(QMX2_DMA1, c.frame, reinterpret_cast<unsigned*>(buffer.data()),
                                     c.offset, c.bytes, true));
        }),
        "DmaTransfer error=e0000c07\n");
  }
  // A null buffer is refused with an error code of its own, even though frame and length are in
  // range.
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(card_.DmaWriteFrame(QMX2_DMA1, 0, nullptr, 16, true)); }),
            "DmaTransfer error=e0000c02\n");
  // A transfer that ends exactly at the end of memory is fine.
  EXPECT_TRUE(card_.DmaRead(QMX2_DMA1, frames - 1, reinterpret_cast<unsigned*>(buffer.data()),
                            frameSize - 64, 64, true));

  // Segment transfers return false without a call to the driver. The log has to be emptied first,
  // or the transfers above would still be in it.
  cardsim::ClearCallLog();
  EXPECT_FALSE(card_.DmaWriteSegment(QMX2_DMA1, 0, reinterpret_cast<unsigned*>(buffer.data()), 0,
                                     16, 1, 16, 16, true));
  EXPECT_FALSE(card_.DmaReadSegment(QMX2_DMA1, 0, reinterpret_cast<unsigned*>(buffer.data()), 0, 16,
                                    1, 16, 16, true));
  EXPECT_TRUE(cardsim::CallLog().empty());

  // A card without a connection reports the same error 5 for a transfer as for a register write.
  CQMX2Card closed;
  EXPECT_EQ(Printed([&] {
              EXPECT_FALSE(closed.DmaReadFrame(
                  QMX2_DMA1, 0, reinterpret_cast<unsigned*>(buffer.data()), 16, true));
            }),
            "DmaTransfer error=5\n");
}

}  // namespace
