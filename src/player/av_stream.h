// CAvStream: an output endpoint of the player, to which the playback
// engine hands its finished play records: the card output stream, the
// monitor view, or the dummy stream that stands in when no card is found.
//
// This base holds the output choices every stream shares, answers every
// query neutrally (nothing to show, no formats, no room) and carries the
// one real algorithm of the interface, the choice of the output format
// closest to the host sequence. The three queries a card frame is sized by
// (QueryXResolution, QueryYResolution, QueryLayoutPitch) are its base's,
// CAvStreamLayout, the one part of a stream the frame layer knows.
#pragma once

#include "frame/av_stream.h"

class CSegPrefs;
class CTimeline;
class CPlayRec;
class CUtilTime;
struct UtilFrameLayout;

enum AvStreamType : int {
  kAvStreamTypeCard = 1,
  kAvStreamTypeWindow = 2,
  kAvStreamTypeDummy = 3,
};

// The field order a format is asked for: progressive, or one of the two
// interlaced orders.
enum AvStreamOrder : int {
  kAvStreamOrderProgressive = 1,
  kAvStreamOrderInterlaced = 2,
  kAvStreamOrderInterlacedOther = 3,
};

class CAvStream : public CAvStreamLayout {
 public:
  // The secondary (conversion) format value that means none.
  static constexpr int kSecondaryNone = 25;

  // A new stream of the kind, its type set; null for an unknown kind. The
  // caller opens, closes and deletes it.
  static CAvStream* Factory(AvStreamType type);

  CAvStream();
  ~CAvStream() override;
  CAvStream(const CAvStream&) = delete;
  CAvStream& operator=(const CAvStream&) = delete;

  // Keeps the index (a card stream's board number), the settings record
  // and the sequence; none is owned. 0.
  virtual long Open(int index, CSegPrefs* settings, CTimeline* timeline);
  virtual void Close();
  virtual bool Activate();
  virtual void Deactivate();
  // Applies the settings and the sequence; true.
  virtual bool Update();
  // The host's display calls: a pmDisplayPos record, a pmVideoDisplayType
  // record and a view rectangle. 0 (the monitor view's answers differ).
  virtual long SetDisp(void* displayPosition);
  virtual long SetDispType(void* displayType);
  virtual long SetView(void* viewRectangle);
  virtual void QueryName(char* out, int capacity);
  // Writes 0 through each given pointer.
  virtual void QueryIdentifiers(int* type, int* id, int* third, int* firmware);

  // The stream's list of output formats.
  virtual void SetFormat(int index);
  virtual int QueryFormatCount();
  virtual int QueryFormat();
  virtual void QueryFormatName(char* out, int capacity, int index);

  // The output choices, their counts and names (the dialog's lists); the
  // base stores the choice and offers no names.
  virtual void SetSecondary(int secondary);
  virtual int QuerySecondaryCount();
  virtual void QuerySecondaryName(char* out, int capacity, int index);
  virtual void SetConversionMode(int mode);
  virtual int QueryConversionModeCount(int secondary);
  virtual void QueryConversionModeName(char* out, int capacity, int index, int secondary);
  // Outputs are numbered from 1: SDI and HDMI 1 to 4, analog 1 only; other
  // numbers are ignored. Selection 0 primary, 1 secondary, other: black.
  virtual void SetSdi(int output, int selection);
  virtual int QuerySdiCount(int output, int secondary);
  virtual void QuerySdiName(int output, char* out, int capacity, int index, int secondary);
  virtual void SetHdmi(int output, int selection);
  virtual int QueryHdmiCount(int output, int secondary);
  virtual void QueryHdmiName(int output, char* out, int capacity, int index, int secondary);
  virtual void SetAnalog(int output, int selection);
  virtual int QueryAnalogCount(int output, int secondary);
  virtual void QueryAnalogName(int output, char* out, int capacity, int index, int secondary);
  virtual void SetReference(int position);
  virtual int QueryReferenceCount();
  virtual void QueryReferenceName(char* out, int capacity, int index);
  // The four HDMI options mark the options changed when the value differs.
  virtual void SetHdmiProtocol(int value);
  virtual int QueryHdmiProtocolCount();
  virtual void QueryHdmiProtocolName(char* out, int capacity, int index);
  virtual void SetHdmiColorSpace(int value);
  virtual int QueryHdmiColorSpaceCount();
  virtual void QueryHdmiColorSpaceName(char* out, int capacity, int index);
  virtual void SetHdmiAudioChan(int value);
  virtual int QueryHdmiAudioChanCount();
  virtual void QueryHdmiAudioChanName(char* out, int capacity, int index);
  virtual void SetHdmiVideoRange(int value);
  virtual int QueryHdmiVideoRangeCount();
  virtual void QueryHdmiVideoRangeName(char* out, int capacity, int index);
  virtual int QuerySharedOutputCount();
  virtual void QuerySharedOutputName(char* out, int capacity, int index);

  // Per-format queries; format -1 is the current format. The picture size,
  // QueryXResolution and QueryYResolution, is CAvStreamLayout's.
  // Frames per second of the records the stream takes.
  virtual float QueryFrameRate(int format);
  // 1 progressive, 2 or 3 interlaced; 0 unknown.
  virtual int QueryInterlaced(int format);
  virtual bool QueryColorCorrection();
  virtual bool QuerySupportsRgb(int width, int height);
  virtual float QueryAudioRate(int format);
  virtual bool QueryWide(int format);
  // Whether a picture of the source size can be shown at the output size;
  // `scaled` (when given) tells whether the stream scales it.
  virtual bool QueryScale(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight,
                          bool* scaled);

  // The frame layouts the stream takes for a picture size: their count,
  // each one's frame-buffer format and whether it may be stored bottom row
  // first. The bytes per row of each, QueryLayoutPitch, is
  // CAvStreamLayout's.
  virtual int QueryLayoutCount(int width, int height);
  virtual int QueryLayoutFormat(int layout, int width, int height);
  virtual bool QuerySupportsBottomToTop(int layout, int width, int height);
  // All of them at once, as the compositor and a frame's FindClosestLayout
  // take them: at most `capacity`; their count.
  int QueryLayouts(int width, int height, UtilFrameLayout* layouts, int capacity);

  // The index of the listed format closest to a sequence of that size and
  // rate, or -1. With exact false, a 720-line sequence is tried again at
  // twice its rate, and then the standard definitions are tried.
  int QueryClosestMatch(int width, int height, float rate, AvStreamOrder order, bool exact);

  virtual unsigned QueryFramesOut();
  virtual unsigned QueryFrameStamp();
  virtual void SetLowBandwidth(bool on);
  virtual bool QueryLowBandwidth();
  // Places in the stream's ring that one Cache call takes.
  virtual int QueryCacheSpaceNeeded();
  virtual void SetAvType(AvStreamType type);
  AvStreamType QueryAvType() const { return mType; }

  // Playing: Reset before each play, Cache each record while there is room,
  // Play once the first records are in, Stop at the end. Cache answers
  // false when the output refused the record (a card whose transfer
  // failed).
  virtual void Reset();
  virtual bool Cache(CPlayRec* record);
  virtual void Play();
  // Shows the kept frame for a frame offset; hostData is the suite set.
  virtual void Play(unsigned offset, void* hostData);
  virtual void Redraw(void* hostData);
  // Stops, draining what is queued when asked and keeping `time` at the
  // frame shown; the frame stamp of the last frame shown.
  virtual unsigned Stop(bool drain, CUtilTime* time);
  // Free places, frames dropped and processed, and the ring's size, each
  // through its pointer when given; 0, or -1 when they cannot be read.
  virtual int QueryAvailableFrames(unsigned* free, unsigned* dropped, unsigned* processed,
                                   unsigned* ringSize);

  // The shared-output card setting of the settings record (false without
  // one): stereoscopic, video plus key, dual link.
  bool QueryIsStereo3d();
  bool QueryIsVideoPlusKey();
  bool QueryIsDualLink();

 protected:
  // Writes text into out (capacity bytes with the terminator), cut to fit.
  static void PutName(char* out, int capacity, const char* text);
  // Stores value, marking the HDMI options changed when it differs.
  void SetHdmiOption(int& option, int value);
  int QuerySharedOutput();

  AvStreamType mType = AvStreamType(0);
  CSegPrefs* mSettings = nullptr;
  CTimeline* mTimeline = nullptr;
  int mIndex = 0;
  int mFormat = 0;
  int mFormatCount = 0;
  int mSecondary = 0;
  int mConversionMode = 0;
  int mReference = 0;
  int mHdmiProtocol = 0;
  int mHdmiColorSpace = 0;
  int mHdmiAudioChannels = 0;
  int mHdmiVideoRange = 0;
  int mSdi[4] = {};
  int mHdmi[4] = {};
  int mAnalog = 0;
  bool mActive = false;
  // Never read: the card stream sets a channel's display mode with true
  // itself.
  bool mDisplayMode = true;
  bool mLowBandwidth = false;
  bool mHdmiOptionsChanged = true;
};
