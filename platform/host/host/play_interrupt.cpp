#include "host/play_interrupt.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace host {
namespace {

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// Fixed before the handlers are installed; "" without a dump (or one whose
// path is too long for the handler to name its files).
char gFolder[PATH_MAX] = "";
std::atomic<int> gFirst{0};
std::atomic<bool> gWritingPhase{false};
// Raw frames from..to (exclusive) may stand.
std::atomic<int64_t> gRawFrom{0};
std::atomic<int64_t> gRawTo{0};
// The file being written: kind + 4 x index, or -1.
std::atomic<int64_t> gWriting{-1};

struct sigaction gPrevious[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};

// Appends text at out[*at] (async-signal-safe); false when it does not fit.
bool Append(char* out, size_t size, size_t* at, const char* text) {
  const size_t length = std::strlen(text);
  if (*at + length >= size) return false;
  std::memcpy(out + *at, text, length + 1);
  *at += length;
  return true;
}

// Removes the dump file (async-signal-safe).
void Remove(DumpFile kind, int64_t index) {
  char path[PATH_MAX + 32];
  size_t at = 0;
  if (!Append(path, sizeof path, &at, gFolder) || !Append(path, sizeof path, &at, "/") ||
      !DumpFileName(kind, index, path + at, sizeof path - at))
    return;
  ::unlink(path);
}

void RemoveUnfinishedDump() {
  if (gFolder[0] == '\0') return;
  const int64_t writing = gWriting.load();
  if (writing >= 0) Remove(DumpFile(writing % 4), writing / 4);
  for (int64_t i = gRawFrom.load(), end = gRawTo.load(); i < end; ++i)
    Remove(DumpFile::kRawFrame, i);
}

extern "C" void OnInterrupt(int signal) {
  int none = 0;
  if (gFirst.compare_exchange_strong(none, signal) && !gWritingPhase.load()) return;
  // Told before the files go, so that what the user waits for is said.
  constexpr char kWords[] = "qor-host play: stopped; the dump's unfinished files are removed\n";
  if (gFolder[0] != '\0') {
    const ssize_t ignored = ::write(STDERR_FILENO, kWords, sizeof kWords - 1);
    (void)ignored;
  }
  RemoveUnfinishedDump();
  // Ended by the signal itself, as a shell's command killed by it is.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

bool DumpFileName(DumpFile kind, int64_t index, char* out, size_t size) {
  size_t at = 0;
  if (size == 0) return false;
  out[0] = '\0';
  if (kind == DumpFile::kMonitor) return Append(out, size, &at, "monitor.png");
  if (kind == DumpFile::kSound) return Append(out, size, &at, "card.wav");
  // cardNNNNNN: six digits at least.
  char digits[24];
  int count = 0;
  for (uint64_t v = index < 0 ? 0 : uint64_t(index); v > 0 || count < 6; v /= 10)
    digits[count++] = char('0' + v % 10);
  char number[24];
  for (int i = 0; i < count; ++i) number[i] = digits[count - 1 - i];
  number[count] = '\0';
  return Append(out, size, &at, "card") && Append(out, size, &at, number) &&
         Append(out, size, &at, kind == DumpFile::kRawFrame ? ".raw" : ".png");
}

PlayInterrupts::PlayInterrupts(const std::string& dumpFolder) {
  gFolder[0] = '\0';
  if (dumpFolder.size() < sizeof gFolder)
    std::memcpy(gFolder, dumpFolder.c_str(), dumpFolder.size() + 1);
  gFirst.store(0);
  gWritingPhase.store(false);
  gRawFrom.store(0);
  gRawTo.store(0);
  gWriting.store(-1);
  struct sigaction interrupt = {};
  interrupt.sa_handler = OnInterrupt;
  sigemptyset(&interrupt.sa_mask);
  for (int s : kSignals) sigaddset(&interrupt.sa_mask, s);
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &interrupt, &gPrevious[i]);
}

PlayInterrupts::~PlayInterrupts() {
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
}

int PlayInterrupts::First() { return gFirst.load(); }

void PlayInterrupts::BeginWriting() { gWritingPhase.store(true); }

void PlayInterrupts::RawFrameBegun(int64_t index) {
  if (index + 1 > gRawTo.load()) gRawTo.store(index + 1);
}

void PlayInterrupts::RawFramesGoneBelow(int64_t index) { gRawFrom.store(index); }

void PlayInterrupts::Writing(DumpFile kind, int64_t index) {
  gWriting.store(int64_t(kind) + 4 * (index < 0 ? 0 : index));
}

void PlayInterrupts::WritingDone() { gWriting.store(-1); }

}  // namespace host
