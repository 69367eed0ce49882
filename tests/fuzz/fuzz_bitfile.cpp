// FPGA bit files. The input is a bit file: its start is read as both
// programmers read a header (from a stream up to the signature, and as the
// 128 bytes a flash slot stores); then the whole file is opened by both
// programmers on a software board and programmed, through FPGA 0's
// programming register and into the first flash slot, which is verified.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cardsim/cardsim_hooks.h"
#include "device/qmx2_bitfile_header.h"
#include "device/qmx2_pci_flash_program.h"
#include "device/qmx2_xilinx_program.h"
#include "fuzz_scratch.h"

namespace {

// A programmer whose waits on the card end at once: the software card
// answers without them, and fuzzing should not sleep.
template <typename Base>
class Unhurried : public Base {
 public:
  using Base::Base;
  void SleepMs(int) override {}
};

// One board for the whole run, with a flash chip behind its window.
int Board() {
  static const int board = [] {
    cardsim::Reset();
    cardsim::BoardSpec spec;
    spec.boardId = BOARD_ID_TAVI3;
    spec.frameCount = 1;
    spec.frameSize = 0x1000;
    spec.flashSize = CQMX2PCIFlashProgram::kFlashBytes * 4;  // a word per flash byte
    const int key = cardsim::AddBoard(spec);
    if (key < 0) std::abort();
    return key;
  }();
  return board;
}

// Erases what programming the first slot may have written, straight in the
// chip's memory, so that every input finds the slot blank.
void BlankFirstSlot(int board, size_t inputBytes) {
  uint64_t size = 0;
  uint8_t* words = cardsim::FlashMemory(board, &size);
  const uint64_t first = uint64_t{0x10000} * 4;
  const uint64_t end = std::min<uint64_t>((uint64_t{0x20000} + inputBytes + 16) * 4, size);
  if (words && end > first) std::memset(words + first, 0xFF, end - first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<uint8_t> header;
  BitfileHeader parsed;
  if (ReadBitfileUpToSignature(in, header, 182)) {
    ParseBitfileHeader(header.data(), header.size(), &parsed);
  }
  uint8_t stored[128];
  std::memset(stored, 0xFF, sizeof(stored));
  std::memcpy(stored, data, std::min(size, sizeof(stored)));
  ParseBitfileHeader(stored, sizeof(stored), &parsed);
  BitfileHeader whole;
  const bool wholeParsed = ParseBitfileHeader(data, size, &whole);

  const int board = Board();
  const std::string path = qor_fuzz::PutFile("input.bit", data, size);
  // The FPGA is done once it has taken the stream the header announces, as
  // a real one is: a file that holds that stream finishes, any other is
  // abandoned or times out.
  cardsim::SetProgrammingDoneAfter(board, 0, wholeParsed ? whole.byteCount : UINT64_MAX);
  {
    Unhurried<CQMX2XilinxProgram> fpga(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(0));
    try {
      fpga.SetBitFile(path.c_str());
      fpga.InferBitfileType();
      fpga.Program();
    } catch (const CQMX2ProgramError&) {
    }
  }
  {
    Unhurried<CQMX2PCIFlashProgram> flash(0, false, BOARDTYPE_QORTAVI);
    try {
      flash.SetBitFile(path.c_str());
      flash.Program(0);
      flash.ReadHeader(0);
    } catch (const CQMX2ProgramError&) {
    }
  }
  BlankFirstSlot(board, size);
  return 0;
}
