// CSegPrefs: the player's settings. Which card stream plays, the card's
// output choices, the overlay and general switches. The host keeps them in
// its project as an opaque block of kSerializationSize bytes that begins
// with the settings record below and is zero after it.
#pragma once

#include <cstddef>
#include <cstdint>

class CAvStreamMgr;
class CTimeline;

inline constexpr uint32_t kSegPrefsMagic = 0x40200001;

// Card setting numbers (the value is the position of the choice in the
// list the stream manager offers, unless noted).
enum SegPrefsCard : int {
  kCardSecondaryFormat = 0,
  kCardConversionMode = 1,
  kCardSdi1Output = 5,
  kCardSdi2Output = 6,
  kCardHdmiOutput = 7,
  kCardAnalogOutput = 8,
  kCardReference = 9,
  kCardAudioDevice = 10,  // 0 the card, 1 the host, 2 muted
  kCardHdmiProtocol = 11,
  kCardHdmiColorSpace = 12,
  kCardHdmiAudioChannels = 13,
  kCardHdmiVideoRange = 14,
  kCardSharedOutput = 15,     // 0 none, 1 stereo 3D, 2 video and key, 3 dual link
  kCardColorConversion = 16,  // 0 hardware, 1 software
};

inline constexpr int kSharedOutputStereo3d = 1;
inline constexpr int kSharedOutputVideoPlusKey = 2;
inline constexpr int kSharedOutputDualLink = 3;
// The shared-output modes by the names their lists show, indexed by the
// setting's value. A board's list holds only the modes it supports, so a
// position in it is no value: the name is what ties the two together.
inline constexpr const char* kSharedOutputNames[] = {"Normal", "Stereoscopic", "Video + Key",
                                                     "DualLink"};
// The setting's value of a shared-output name; -1 for a name that is none.
int SharedOutputValueOf(const char* name);

enum SegPrefsOverlay : int {
  kOverlayEnabled = 0,
  kOverlayMissedFrames = 1,
  kOverlaySafeTitles = 2,
  kOverlayDeviceName = 3,
  kOverlayTimecode = 4,
  kOverlayClipName = 5,
  kOverlayFormatName = 6,
};

enum SegPrefsGeneral : int {
  kGeneralStopOnDroppedFrame = 0,
  kGeneralDisableSegmentedFrames = 1,
  kGeneralMonitorLevelPlus6dB = 2,
};

#pragma pack(push, 1)
struct SegPrefsRecord {
  uint32_t magic;
  uint32_t size;
  uint8_t flag8;  // 1 in the defaults
  uint8_t flag9;
  uint8_t reserved[2];
  int32_t cardCurrent;  // index of the card stream in use
  int32_t card[64];
  uint8_t overlay[17];
  uint8_t forceRender[16];  // kept and copied; no switch is defined
  uint8_t general[19];
};
#pragma pack(pop)
static_assert(sizeof(SegPrefsRecord) == 324);
static_assert(offsetof(SegPrefsRecord, flag8) == 8 && offsetof(SegPrefsRecord, cardCurrent) == 12 &&
              offsetof(SegPrefsRecord, card) == 16 && offsetof(SegPrefsRecord, overlay) == 272 &&
              offsetof(SegPrefsRecord, forceRender) == 289 &&
              offsetof(SegPrefsRecord, general) == 305);

class CSegPrefs {
 public:
  static constexpr int kCardSettings = 64;
  static constexpr int kOverlays = 17;
  static constexpr int kGenerals = 19;
  static constexpr int kSerializationSize = 4096;

  // A record of zeros (not the defaults: SetDefault makes those).
  CSegPrefs();
  virtual ~CSegPrefs();
  CSegPrefs(const CSegPrefs&) = delete;
  CSegPrefs& operator=(const CSegPrefs&) = delete;

  // Card setting n (0 to 63); other numbers read 0 and change nothing.
  virtual int QueryCard(int n);
  virtual void SetCard(int n, int value);
  virtual int QueryCardCurrent();
  virtual void SetCardCurrent(int index);
  // Overlay and general switches are bit 0 of their byte; numbers outside
  // the record read off and change nothing.
  virtual bool QueryOverlay(int n);
  virtual void FlipOverlay(int n);
  virtual bool QueryGeneral(int n);
  virtual void FlipGeneral(int n);
  // The fixed choices of the audio device and colour conversion settings:
  // their count for setting n (0 for other settings), and the text of one
  // (empty when there is none).
  virtual int QueryCardPrefsCount(int n);
  virtual void QueryCardPrefsString(int n, int value, char* out, int capacity);

  virtual int QuerySerializationSize();
  // The record into the host's block, the rest of the block zeroed: 324,
  // or 0 with nothing written for a null block or one below 4096 bytes.
  virtual int Serialize(void* block, int size);
  // The record from the host's block: false, changing nothing, for a null
  // or short block or one whose magic or size word is not the record's.
  virtual bool Deserialize(const void* block, int size);
  virtual void Copy(CSegPrefs* other);
  // Zeros, then the magic, the size and byte 8 set. The stream manager and
  // the sequence are not consulted.
  virtual void SetDefault(CAvStreamMgr* streamMgr, CTimeline* timeline);

  const SegPrefsRecord& Record() const { return mRecord; }

 private:
  SegPrefsRecord mRecord;
};
