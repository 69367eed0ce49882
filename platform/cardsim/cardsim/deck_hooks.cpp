// The hooks of the serial port's deck and of the audio output: each finds
// its board and forwards.
#include "cardsim/audio_output_hooks.h"
#include "cardsim/deck_hooks.h"
#include "cardsim/driver.h"

namespace cardsim {

namespace {

// Null for a negative key, a key not handed out yet, and a board dropped by Driver::Reset, so
// every hook tests the result before use. The shared pointer keeps the board alive until the hook
// returns, even when a reset on another thread drops it in between.
std::shared_ptr<Board> Of(int key) { return Driver::Get().BoardOf(key); }

}  // namespace

bool ConnectDeck(int board, const DeckSpec& spec) {
  auto b = Of(board);
  if (!b) return false;
  b->ConnectDeck(spec);
  return true;
}

void DisconnectDeck(int board) {
  if (auto b = Of(board)) b->DisconnectDeck();
}

void AddDeckFault(int board, const DeckFault& fault) {
  if (auto b = Of(board)) b->AddDeckFault(fault);
}

void ClearDeckFaults(int board) {
  if (auto b = Of(board)) b->ClearDeckFaults();
}

// An unknown board gives a default view, whose connected is false and whose counter is 0.
DeckView GetDeck(int board) {
  auto b = Of(board);
  return b ? b->Deck() : DeckView{};
}

void ClearDeckLog(int board) {
  if (auto b = Of(board)) b->ClearDeckLog();
}

void SetDeckCounter(int board, uint32_t frame) {
  if (auto b = Of(board)) b->SetDeckCounter(frame);
}

void SetDeckLocal(int board, bool local) {
  if (auto b = Of(board)) b->SetDeckLocal(local);
}

std::vector<uint8_t> TakePlayedAudio(int board) {
  auto b = Of(board);
  return b ? b->TakePlayedAudio() : std::vector<uint8_t>{};
}

uint64_t AudioOutputFrames(int board) {
  auto b = Of(board);
  return b ? b->AudioOutputFrames() : 0;
}

}  // namespace cardsim
