/*
 * Keeps the player's settings in one packed record that is saved and restored by copying its
 * bytes. The accessors check their index before touching the record, so a bad number is harmless
 * to the fields beside it. A new object holds zeros and no magic, so SetDefault, Copy or a
 * successful Deserialize has to come before Serialize if the block is to be readable again.
 * Nothing here takes a lock.
 */
#include "player/seg_prefs.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct CardPrefsLabel {
  int setting;
  int value;
  const char* text;
};

// Count and text lookups both scan this table, so a new choice needs only a row. Values of one
// setting should run from 0 without gaps, as callers learn only their count.
const CardPrefsLabel kCardPrefsLabels[] = {
    // clang-format off
    {kCardAudioDevice, 0, "QOR Audio"},   {kCardAudioDevice, 1, "Adobe Audio"},
    {kCardAudioDevice, 2, "Muted"},       {kCardColorConversion, 0, "Hardware"},
    {kCardColorConversion, 1, "Software"},
    // clang-format on
};

bool InRange(int n, int count) { return n >= 0 && n < count; }

}  // namespace

// Matching is exact, case included: "DualLink" gives 3, "duallink" gives -1.
int SharedOutputValueOf(const char* name) {
  if (!name) return -1;
  for (int value = 0; value < int(std::size(kSharedOutputNames)); ++value)
    if (std::strcmp(name, kSharedOutputNames[value]) == 0) return value;
  return -1;
}

CSegPrefs::CSegPrefs() { std::memset(&mRecord, 0, sizeof mRecord); }
CSegPrefs::~CSegPrefs() = default;

int CSegPrefs::QueryCard(int n) { return InRange(n, kCardSettings) ? mRecord.card[n] : 0; }

void CSegPrefs::SetCard(int n, int value) {
  if (InRange(n, kCardSettings)) mRecord.card[n] = value;
}

int CSegPrefs::QueryCardCurrent() { return mRecord.cardCurrent; }
void CSegPrefs::SetCardCurrent(int index) { mRecord.cardCurrent = index; }

bool CSegPrefs::QueryOverlay(int n) { return InRange(n, kOverlays) && (mRecord.overlay[n] & 1); }

// Only bit 0 is toggled; the other seven bits of the stored byte survive.
void CSegPrefs::FlipOverlay(int n) {
  if (InRange(n, kOverlays)) mRecord.overlay[n] ^= 1;
}

bool CSegPrefs::QueryGeneral(int n) { return InRange(n, kGenerals) && (mRecord.general[n] & 1); }

void CSegPrefs::FlipGeneral(int n) {
  if (InRange(n, kGenerals)) mRecord.general[n] ^= 1;
}

int CSegPrefs::QueryCardPrefsCount(int n) {
  return static_cast<int>(std::count_if(std::begin(kCardPrefsLabels), std::end(kCardPrefsLabels),
                                        [n](const CardPrefsLabel& l) { return l.setting == n; }));
}

void CSegPrefs::QueryCardPrefsString(int n, int value, char* out, int capacity) {
  if (out == nullptr || capacity <= 0) return;
  // Emptied first, so an unknown setting or value leaves a valid empty string.
  out[0] = '\0';
  for (const CardPrefsLabel& l : kCardPrefsLabels) {
    if (l.setting != n || l.value != value) continue;
    // One byte is reserved for the terminator: a capacity of 4 turns "Muted" into "Mut".
    const size_t length = std::min(std::strlen(l.text), static_cast<size_t>(capacity - 1));
    std::memcpy(out, l.text, length);
    out[length] = '\0';
    return;
  }
}

int CSegPrefs::QuerySerializationSize() { return kSerializationSize; }

int CSegPrefs::Serialize(void* block, int size) {
  if (block == nullptr || size < kSerializationSize) return 0;
  auto* bytes = static_cast<unsigned char*>(block);
  std::memcpy(bytes, &mRecord, sizeof mRecord);
  std::memset(bytes + sizeof mRecord, 0, kSerializationSize - sizeof mRecord);
  return static_cast<int>(sizeof mRecord);
}

bool CSegPrefs::Deserialize(const void* block, int size) {
  if (block == nullptr || size < static_cast<int>(sizeof(SegPrefsRecord))) return false;
  // Checked in a local copy, so a rejected block cannot disturb the current settings.
  SegPrefsRecord stored;
  std::memcpy(&stored, block, sizeof stored);
  if (stored.magic != kSegPrefsMagic || stored.size != sizeof(SegPrefsRecord)) return false;
  mRecord = stored;
  return true;
}

void CSegPrefs::Copy(CSegPrefs* other) {
  if (other != nullptr && other != this) mRecord = other->mRecord;
}

void CSegPrefs::SetDefault(CAvStreamMgr*, CTimeline*) {
  std::memset(&mRecord, 0, sizeof mRecord);
  mRecord.magic = kSegPrefsMagic;
  mRecord.size = sizeof(SegPrefsRecord);
  mRecord.flag8 = 1;
}
