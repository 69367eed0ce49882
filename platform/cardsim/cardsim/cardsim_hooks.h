// Test hooks of the software card: what a test uses to install boards, set
// and inspect the card's state, drive its clock, make any driver call fail
// and read back the calls the driver saw. Program code never includes this
// header; it reaches the card only through user_client.h.
//
// Boards are named by the key AddBoard returns. Every hook is thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cardsim/user_client.h"

namespace cardsim {

// One board as the driver registers it.
struct BoardSpec {
  std::string className = "com_qor_iokit_tavi3";  // one of the eight class names
  uint32_t boardId = 0x10196500;                  // what register 50 holds
  int position = -1;                              // place among the boards of its class; -1 appends
  uint32_t interfaceVersion = 5;
  uint32_t driverVersion = 0x0523;
  uint32_t frameCount = 16;       // frame buffers in window 1
  uint32_t frameSize = 0x800000;  // bytes per frame buffer
  uint32_t registerCount = 2048;  // words in window 0 (at least 2048)
  uint32_t flashSize = 0x100000;  // bytes in window 2
};

// Installs a board; returns its key, or -1 when the board is refused (an
// unknown class name, fewer than 2048 registers, no frame memory).
CARDSIM_API int AddBoard(const BoardSpec& spec);

// Removes every board, handle, injected failure and log entry, and puts the
// clock back to manual. Mappings and connections held by callers become
// invalid, so tests close their cards first.
CARDSIM_API void Reset();

// Handles (ports, iterators, services, connections) not yet released, and
// connections open on one board: how tests see that nothing leaks.
CARDSIM_API int OpenHandleCount();
CARDSIM_API int ConnectionCount(int board);

// ---- Registers -------------------------------------------------------------
// Raw access without side effects (the line counter does not move, read-only
// registers can be set). Hardware registers below the board's register
// count, driver-held registers from 10000 up.
CARDSIM_API void SetRegister(int board, uint32_t reg, uint32_t value);
CARDSIM_API uint32_t GetRegister(int board, uint32_t reg);

// Replaces what a register read through the driver returns: the hook gets
// the stored value and returns the value to report (before the mask). An
// empty function removes the hook. Register 18 has a built-in one: every
// read advances the line counter by one line, wrapping at the lines of the
// current standard.
using RegisterReadHook = std::function<uint32_t(uint32_t stored)>;
CARDSIM_API void SetRegisterReadHook(int board, uint32_t reg, RegisterReadHook hook);
// Sees every value a driver write leaves in a register, in order: what a
// test reads when a bounded call log could have dropped the writes it wants.
using RegisterWriteHook = std::function<void(uint32_t stored)>;
CARDSIM_API void SetRegisterWriteHook(int board, uint32_t reg, RegisterWriteHook hook);
CARDSIM_API void SetLineCounterRunning(int board, bool running);

// ---- Memory ----------------------------------------------------------------
// The board's frame memory (allocated on first use) and flash.
CARDSIM_API uint8_t* FrameMemory(int board, uint64_t* size = nullptr);
CARDSIM_API uint8_t* FlashMemory(int board, uint64_t* size = nullptr);

// ---- FPGA programming registers -------------------------------------------
// Registers 17 (FPGA 0) and 121 (FPGA 1) act on every load and store made
// through cardsim_mapped_read32 and cardsim_mapped_write32: see
// programming_port.h. Once a run is finished, register 28 changes after
// the given number of driver reads of it (default 2; -1: never).
struct ProgrammingView {
  uint32_t runs = 0;           // starts (0x100) seen
  std::vector<uint8_t> bytes;  // configuration bytes of the latest run
  bool done = false;           // the FPGA took as many bytes as it expects
  bool finished = false;       // the finish (0x400) came after done
  uint32_t lastValue = 0;      // the last value stored
  uint32_t stores = 0;         // values stored, all runs
};
CARDSIM_API ProgrammingView GetProgramming(int board, uint32_t fpga);
CARDSIM_API void SetProgrammingReady(int board, uint32_t fpga, bool ready);
// Bytes a run takes before the FPGA reports done (default: never).
CARDSIM_API void SetProgrammingDoneAfter(int board, uint32_t fpga, uint64_t bytes);
CARDSIM_API void SetReloadReads(int board, int reads);

// ---- Flash chip ------------------------------------------------------------
// The flash window holds a NOR chip (nor_flash.h) whose byte n is the low
// byte of window word n; the chip's bytes are the words' low bytes in
// FlashMemory. It identifies itself as manufacturer 0x01, device 0xF9
// unless told otherwise.
struct FlashActivity {
  uint32_t stores = 0;
  uint32_t resets = 0;
  uint32_t programs = 0;
  uint32_t sectorErases = 0;
  uint32_t chipErases = 0;
};
CARDSIM_API FlashActivity GetFlashActivity(int board);
CARDSIM_API void SetFlashIds(int board, uint8_t manufacturer, uint8_t device);
// A program of this byte, or an erase of a sector or chip holding it, ends
// with the time-limit bit set.
CARDSIM_API void SetFlashTimeLimitFault(int board, uint32_t byteAddress, bool fault);
// A stuck chip never finishes a program or erase, nor reports a time-out.
CARDSIM_API void SetFlashStuck(int board, bool stuck);

// ---- Colour-correction banks -----------------------------------------------
// Registers 512 to 2047 of the window show the bank that register 0 bits
// 30-31 select; the other three are kept aside. The 1536 words of a bank.
CARDSIM_API std::vector<uint32_t> GetLutBank(int board, uint32_t bank);

// ---- Clock and interrupts --------------------------------------------------
enum class ClockMode {
  kManual,      // time moves only by StepFrames; waits block until then or time out
  kStepOnWait,  // a wait for a vertical (or other clock-driven) interrupt moves
                // the board's clock until that interrupt comes, at once
  kRealtime,    // a driver thread steps every board at its current frame rate
};
CARDSIM_API void SetClockMode(ClockMode mode);
CARDSIM_API ClockMode GetClockMode();

// Advances a board's clock by whole frames: each frame brings one output
// vertical and one vertical on each input, with everything that goes with
// them (Carousel rings move, audio interrupts, wraps every 16 frames).
CARDSIM_API void StepFrames(int board, uint32_t frames = 1);
// Raises one interrupt of any kind (serial port, change event, ...).
CARDSIM_API void RaiseInterrupt(int board, uint32_t kind);
CARDSIM_API uint32_t InterruptCount(int board, uint32_t kind);
CARDSIM_API uint64_t FramesStepped(int board);

// ---- Fault injection -------------------------------------------------------
// Targets besides the method selectors.
enum : uint32_t {
  kTargetMasterPort = 1000,
  kTargetFindServices = 1001,
  kTargetOpenService = 1002,
  kTargetMapMemory = 1003,
};
// Makes the next `times` calls of the target on the board (-1: on any
// board; board-less targets take -1) fail with `error`, after letting
// `skip` calls pass. times -1 fails every call from then on.
CARDSIM_API void InjectFailure(int board, uint32_t target, cardsim_return_t error, int times = 1,
                               int skip = 0);
CARDSIM_API void ClearFailures();
// Every call of the method selector on the board takes this long more
// before the board answers (0: no longer), as on a busy bus; the board and
// its clock are not held meanwhile. Cleared by Reset.
CARDSIM_API void SetCallDelay(int board, uint32_t selector, uint32_t microseconds);

// ---- Call log --------------------------------------------------------------
struct CallRecord {
  int board;        // -1 for calls that name no board
  uint32_t target;  // selector, or one of the kTarget values
  std::vector<uint64_t> scalarsIn;
  std::vector<uint8_t> structIn;
  std::vector<uint64_t> scalarsOut;
  cardsim_return_t result;
};
CARDSIM_API std::vector<CallRecord> CallLog();
CARDSIM_API void ClearCallLog();
// The log entries of one selector on one board (-1: any), in order.
CARDSIM_API std::vector<CallRecord> CallsOf(uint32_t target, int board = -1);

// ---- Driver state ----------------------------------------------------------
struct StreamOwner {
  uint32_t applicationCode;
  int32_t processId;
};
CARDSIM_API StreamOwner GetStreamOwner(int board);  // {0, 0} when free
CARDSIM_API uint32_t LoadedBitfile(int board);
CARDSIM_API void SetLoadedBitfile(int board, uint32_t type);

// ---- Input signal ----------------------------------------------------------
// A frame rate as a fraction: 30000/1001 is 29.97 frames per second.
struct FrameRate {
  uint32_t num;
  uint32_t den;
};

// The test signal on the board's inputs. Frame n of a capture (counted
// from the first vertical after the ring starts) carries: the picture
// words InputPatternWord(InputPictureOf(signal, n, rate), i); the time code
// startTimecodeFrame + n at the nominal whole rate of the board's format
// (29.97 counts as 30); and the samples from AudioSamplesBefore(n) on,
// interleaved, channel c at InputAudioSample(c, sample).
struct InputSignal {
  bool present = true;
  uint32_t videoBytes = 0;  // picture bytes per frame; 0: the whole frame buffer
  uint32_t audioChannels = 8;
  uint32_t audioRate = 48000;
  // Time code of frame 0, in frames since midnight as the signal counts
  // them (TimecodeCount gives the count of a time code).
  uint32_t startTimecodeFrame = 0;
  uint32_t timecodeSource = 0x02;  // RP 188 source byte (DBB bits 24-31)
  // Drop-frame time code at 29.97 and 59.94 (flag bit 10 set): the labels
  // of frames 0 and 1 of every minute but each tenth are skipped.
  bool dropFrame = false;
  // The rate of the pictures the signal carries when they are slower than
  // the signal ({0, 1}: a new picture every frame). A 1280x720 picture of
  // 23.976 to 30 frames a second goes out on a 720p signal of 59.94, 60 or
  // 50: each picture on two or three frames in a row. Every frame's time
  // code then marks which frames of its pair (the two frames that share the
  // time code's digits) begin a picture: bit 5 of its low word the first,
  // bit 4 the second.
  FrameRate pictureRate{0, 1};
  // Field marks every frame carries besides (bits 5 and 4 of the low word):
  // 0 none, 1 the first, 2 the second, 3 both.
  uint32_t fieldMarks = 0;
};
CARDSIM_API void SetInputSignal(int board, const InputSignal& signal);
// Draws pictures 0 to count - 1 of the test signal once (as much of each
// as one frame buffer holds) and has the input carry them in turn from
// then on: frame n brings picture InputPictureOf(signal, n, rate) % count.
// What a benchmark uses so that making the input's pictures, which a real
// input does not cost the host, is not measured: such a frame is neither
// drawn nor copied into its frame buffer (FrameMemory does not show it);
// the transfer takes it from where it was drawn. A frame larger than a
// drawn picture (48-bit RGB) is drawn as usual; 0 goes back to drawing
// every frame. Kept until Reset, whatever signal is set.
CARDSIM_API void PrepareInputPictures(int board, uint32_t count);
// The frame rate the board's clock runs at (its video format's own rate:
// for a dual-link format twice the rate its rate field keeps); the real-
// time clock steps the board at it.
CARDSIM_API FrameRate OutputFrameRate(int board);
CARDSIM_API uint32_t InputPatternWord(uint64_t frame, uint32_t index);
// The picture frame n of a capture carries at a signal rate: n itself, or
// for a signal of slower pictures the number of the picture (counted from
// the one frame 0 shows).
CARDSIM_API uint64_t InputPictureOf(const InputSignal& signal, uint64_t frame, FrameRate rate);
// Whether frame n of a capture is the first to show its picture: every
// frame, unless the signal carries slower pictures.
CARDSIM_API bool InputFrameBeginsPicture(const InputSignal& signal, uint64_t frame, FrameRate rate);
// The count of the time code hh:mm:ss:ff on a signal of the rate, in the
// unit of startTimecodeFrame: frames at the nominal whole rate, without
// the dropped labels when dropFrame; above 30 frames a second the frame
// digits count frame pairs, and ff names the first frame of its pair.
CARDSIM_API uint32_t TimecodeCount(uint32_t hours, uint32_t minutes, uint32_t seconds,
                                   uint32_t frames, FrameRate rate, bool dropFrame);
// A 32-bit sample: channel c carries a (c + 1) kHz tone at half scale, 24
// bits left-justified.
CARDSIM_API int32_t InputAudioSample(uint32_t channel, uint64_t sample, uint32_t sampleRate);
// Whole samples before frame `frame` (frames of one second add up to the rate).
CARDSIM_API uint64_t AudioSamplesBefore(uint64_t frame, FrameRate rate, uint32_t sampleRate);

// ---- Carousel ----------------------------------------------------------------
// Channel states, as the view and the driver's status report them: stopping
// is idle after the stop delay's verticals. Option flag 1 of the ring
// carries audio, flag 2 makes it a capture ring.
enum CarouselState : uint32_t {
  kCarouselStopped = 0,
  kCarouselRunning = 5,
  kCarouselPaused = 6,
  kCarouselStopping = 7,
};
struct CarouselChannelView {
  bool initialised;
  bool capture;
  bool audio;
  uint32_t state;
  int32_t start;
  int32_t end;
  int32_t active;
  uint32_t processed;
  uint32_t dropped;
  uint32_t level;
  std::vector<int32_t> queued;  // frames waiting, oldest first
};
// What one frame buffer of a ring holds besides its picture.
struct CarouselSlotView {
  bool filled;
  uint32_t videoBytes;
  // How the card is set to show the frame, as its transfer said: the
  // frame-buffer format, rows stored bottom first, and bytes per row.
  uint32_t frameBufferFormat;
  bool bottomToTop;
  uint32_t pitch;
  std::vector<uint8_t> audio;
  std::vector<uint32_t> lut;     // 1536 words when a LUT came with the frame
  std::vector<uint8_t> routing;  // the 244-byte routing table, when one came
  uint32_t userValue;
  uint64_t frameTime;  // board clock when it went out or came in
  uint32_t rp188[3];
};
CARDSIM_API CarouselChannelView GetCarouselChannel(int board, uint32_t channel);
CARDSIM_API bool GetCarouselSlot(int board, uint32_t channel, uint32_t frame,
                                 CarouselSlotView* view);
// What each output vertical of a running playout ring showed, in order,
// since the ring was set up (at most kOutputVerticalsKept of them): a frame
// it took from its queue, with that frame's user value, the bytes its
// transfer moved and the bytes a row takes, or none (the queue was empty:
// the frame before shows again). What a benchmark on the real-time clock
// reads to count what went out.
struct OutputVerticalView {
  bool fresh;
  uint32_t userValue;
  uint32_t videoBytes;
  uint32_t pitch;
};
inline constexpr size_t kOutputVerticalsKept = 1 << 20;
CARDSIM_API std::vector<OutputVerticalView> OutputVerticals(int board, uint32_t channel);
// The input frames (numbered as InputPictureOf numbers them, from the
// ring's first) that transfers took from a capture ring since it was set
// up, in the order they were taken (at most kTakenFramesKept of them):
// what a take holds and lacks is told by them, not by the ring's count of
// frames it dropped, which grows with frames after a take's last too.
inline constexpr size_t kTakenFramesKept = 1 << 20;
CARDSIM_API std::vector<uint64_t> TakenInputFrames(int board, uint32_t channel);
// The capture ring loses the next `frames` frames of its input as a full
// ring does: they are counted as dropped, and their numbers are skipped.
CARDSIM_API void LoseInputFrames(int board, uint32_t channel, uint32_t frames);
// Verticals a stopped ring takes to go idle (at least 1; default 1).
CARDSIM_API void SetCarouselStopDelay(int board, uint32_t frames);
// Sees, and may change, each status record (92 bytes, as the driver writes
// it) before the program gets it: how a test plays a driver that reports
// other counts. Runs under the board's lock, so it must not call back into
// the card. An empty function removes it.
using CarouselStatusHook = std::function<void(uint32_t channel, uint8_t* status)>;
CARDSIM_API void SetCarouselStatusHook(int board, CarouselStatusHook hook);

}  // namespace cardsim
