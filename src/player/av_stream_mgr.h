// CAvStreamMgr: every output stream of one player. One card stream per
// board the scan finds (at most 16), a dummy stream in their place when
// there is none, and the monitor-view stream. The settings record's
// current card names the stream the player plays to; activating it
// deactivates the others, so the player holds one card at a time.
//
// Stream arguments are indices into the card streams; -1 (and the forms
// without one) mean the current card. An index that names no stream
// answers 0, null or nothing. The manager takes no lock: its list does not
// change between Open and Close.
//
// A user of a stream holds it through a CAvStreamLease, which gives it back
// to the manager however the user's scope ends.
#pragma once

class CAvStream;
class CSegPrefs;
class CTimeline;

class CAvStreamMgr {
 public:
  static constexpr int kMaxStreams = 16;

  CAvStreamMgr();
  virtual ~CAvStreamMgr();
  CAvStreamMgr(const CAvStreamMgr&) = delete;
  CAvStreamMgr& operator=(const CAvStreamMgr&) = delete;

  // Scans the boards and opens their streams (or the dummy) and the
  // monitor view. 0; a stream count below 1 means no output.
  virtual long Open(CSegPrefs* settings, CTimeline* timeline);
  virtual long Close();
  // Activates the current stream and deactivates every other: its result,
  // or true when the current card names no stream.
  virtual bool Activate();
  virtual void Deactivate();
  virtual void Update();

  virtual int QueryStreamCount();
  // The settings' current card, kept within 0 and the stream count (which
  // names no stream).
  virtual int QueryStreamCurrent();
  virtual long QueryStreamName(char* out, int capacity, int stream);
  virtual long AcquireStream(int stream, CAvStream** out);
  virtual long ReleaseStream(CAvStream* stream);
  virtual long AcquireGuiStream(CAvStream** out);
  virtual long ReleaseGuiStream(CAvStream* stream);
  virtual long AcquireCurrentStream(CAvStream** out);
  virtual void QueryIdentifiers(int stream, int* type, int* id, int* third, int* firmware);

  virtual int QueryFormat(int stream);
  virtual int QueryFormat();
  virtual int QueryFormatCount(int stream);
  virtual int QueryFormatCount();
  virtual long QueryFormatName(char* out, int capacity, int index, int stream);
  virtual void QueryFormatName(char* out, int capacity, int index);
  virtual void QueryFormatName(char* out, int capacity);

  virtual int QuerySecondaryCount(int stream);
  virtual void QuerySecondaryName(char* out, int capacity, int index, int stream);
  virtual int QueryConversionModeCount(int stream, int secondary);
  virtual void QueryConversionModeName(char* out, int capacity, int index, int stream,
                                       int secondary);
  virtual int QuerySdiCount(int output, int stream, int secondary);
  virtual void QuerySdiName(int output, char* out, int capacity, int index, int stream,
                            int secondary);
  virtual int QueryHdmiCount(int output, int stream, int secondary);
  virtual void QueryHdmiName(int output, char* out, int capacity, int index, int stream,
                             int secondary);
  virtual int QueryAnalogCount(int output, int stream, int secondary);
  virtual void QueryAnalogName(int output, char* out, int capacity, int index, int stream,
                               int secondary);
  virtual int QueryReferenceCount(int stream);
  virtual void QueryReferenceName(char* out, int capacity, int index, int stream);
  virtual int QueryHdmiProtocolCount(int stream);
  virtual void QueryHdmiProtocolName(char* out, int capacity, int index, int stream);
  virtual int QueryHdmiColorSpaceCount(int stream);
  virtual void QueryHdmiColorSpaceName(char* out, int capacity, int index, int stream);
  virtual int QueryHdmiAudioChanCount(int stream);
  virtual void QueryHdmiAudioChanName(char* out, int capacity, int index, int stream);
  virtual int QueryHdmiVideoRangeCount(int stream);
  virtual void QueryHdmiVideoRangeName(char* out, int capacity, int index, int stream);
  virtual int QuerySharedOutputCount(int stream);
  virtual void QuerySharedOutputName(char* out, int capacity, int index, int stream);
  virtual bool QueryColorCorrection(int stream);
  virtual bool QuerySupportsRgb(int stream, int width, int height);
  virtual bool QueryScale(int stream, int sourceWidth, int sourceHeight, int outputWidth,
                          int outputHeight, bool* scaled);
  virtual float QueryAudioRate(int stream);
  virtual int QueryInterlaced(int stream);

  // The host's display calls, for the monitor view.
  virtual long SetDisp(void* displayPosition);
  virtual long SetView(void* viewRectangle);
  virtual long SetDispType(void* displayType);

 private:
  // The stream an index names (-1 the current card), or null.
  CAvStream* Stream(int stream);

  int mCount = 0;
  CAvStream* mStreams[kMaxStreams] = {};
  CAvStream* mGui = nullptr;
  CSegPrefs* mSettings = nullptr;
  CTimeline* mTimeline = nullptr;
};

// A stream of the manager held for a scope: the current card stream or the
// monitor view, acquired when the lease is made and released (to the call
// that matches the acquisition) when it ends. Without a manager, or for an
// index that names no stream, it holds null.
class CAvStreamLease {
 public:
  enum Kind : int { kCurrent, kGui };

  CAvStreamLease(CAvStreamMgr* manager, Kind kind);
  ~CAvStreamLease();
  CAvStreamLease(const CAvStreamLease&) = delete;
  CAvStreamLease& operator=(const CAvStreamLease&) = delete;

  CAvStream* QueryStream() const { return mStream; }
  CAvStream* operator->() const { return mStream; }
  explicit operator bool() const { return mStream != nullptr; }
  // What the manager answered the acquisition (0 without a manager).
  long QueryResult() const { return mResult; }

 private:
  CAvStreamMgr* mManager;
  Kind mKind;
  CAvStream* mStream = nullptr;
  long mResult = 0;
};
