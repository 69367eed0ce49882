// CAvStreamQmx2: the output stream that plays to one card. It opens the
// board, lists the output formats the board can show, picks the one
// closest to the host sequence, holds the card for the host's process while
// the player is active, and sends each play record's frame, sound and LUT
// through the card's Carousel ring together with a routing of the card's
// signal path.
//
// Where things live: av_stream_qmx2.cpp the stream's life, its formats and
// layouts and the frame transfer; av_stream_qmx2_routing.cpp the routing
// sent with each frame and the options Update applies (secondary
// conversion, reference, HDMI, analog); av_stream_qmx2_names.cpp the lists
// of choices the settings dialog shows; av_stream_qmx2_tables.cpp the
// fixed tables.
//
// The stream takes no lock: the engine serialises its play operations and
// the host's thread configures it while the engine is not playing.
#pragma once

#include <cstdint>

#include "device/qmx2_board_scan.h"
#include "device/qmx2_enums.h"
#include "player/av_stream.h"

class CPyra2Routing;
class CQMX2Card;
struct Pyra2RoutingEntry;

// The output an output routing is for.
enum AvStreamQmx2OutputPortType : int {
  kAvStreamQmx2PortSdi = 0,
  kAvStreamQmx2PortHdmi = 1,
  kAvStreamQmx2PortAnalog = 2,
};

class CAvStreamQmx2 : public CAvStream {
 public:
  // One output format: a video format as the stream takes it. A cadence of
  // 1 shows each record twice, 2 three and two times in turn; the rate is
  // that of the records, not of the signal.
  struct FormatRow {
    QMX2VideoFormat format;
    int width;
    int height;
    int scan;  // 1 progressive, 2 and 3 interlaced
    int aspectNumerator;
    int aspectDenominator;
    int wide;  // 16:9 anamorphic
    int cadence;
    double rate;  // 0 in the fixed table; the stream computes it
  };
  // A segmented-frame or interlaced format and the progressive format that
  // replaces it on the card when segmented frames are switched off.
  struct PsfPair {
    QMX2VideoFormat segmented;
    QMX2VideoFormat progressive;
  };
  // One choice of the analog output for a video format.
  struct AnalogRow {
    QMX2VideoFormat format;
    const char* name;
    int kind;  // 0 composite + S-video, 1 SMPTE, 2 Beta, 3 RGB, 4 XVGA component
    int dacMode;
    int third;
  };
  struct ScalePair {
    int sourceWidth, sourceHeight, outputWidth, outputHeight;
  };

  static constexpr int kFormatTableRows = 41;
  static constexpr int kMaxFormats = 100;
  static const FormatRow FormatTable[kFormatTableRows];
  static const PsfPair PsfTable[7];
  static const AnalogRow AnalogTable[60];
  // The RGB layouts a board must take to be offered RGB frames.
  static const QMX2FrameBufferFormat RgbList[4];
  static const ScalePair ValidScaleTable[3];

  // The application code the player holds a card under: 'PPro'.
  static constexpr unsigned kApplicationCode = 0x5050726F;
  // The Carousel rings: channel 1 plays frames 0-10, channel 2 (the second
  // eye) frames 11-21.
  static constexpr int kRingFirst[2] = {0, 11};
  static constexpr int kRingLast[2] = {10, 21};
  // Polls of a draining Stop (one per output vertical) that may pass
  // without the ring getting any shorter before the ring is stopped as it
  // is: a ring that plays moves on at every vertical.
  static constexpr unsigned kDrainStallPolls = 8;

  CAvStreamQmx2();
  ~CAvStreamQmx2() override;

  // ---- Overrides of the stream interface ------------------------------------
  // Copies the board's scan record, opens the card and lists the formats
  // the board can show. 0.
  long Open(int index, CSegPrefs* settings, CTimeline* timeline) override;
  void Close() override;
  // Applies the sequence and the settings, claims the card for the host's
  // process and configures channel 1 for output. False, holding nothing,
  // when no format fits the sequence, the card is held by another
  // application, or the card does not take the format.
  bool Activate() override;
  // Gives the card back (only when this stream holds it).
  void Deactivate() override;
  // Picks the format closest to the sequence and programs it, with the
  // settings' output choices. False when none fits or the card refuses it.
  bool Update() override;
  void QueryName(char* out, int capacity) override;
  void QueryIdentifiers(int* type, int* id, int* third, int* firmware) override;
  // Appends "<w>x<h>p @ <signal rate>" (or "i"), and " Wide" for a wide row.
  void QueryFormatName(char* out, int capacity, int index) override;

  int QuerySecondaryCount() override;
  void QuerySecondaryName(char* out, int capacity, int index) override;
  int QueryConversionModeCount(int secondary) override;
  void QueryConversionModeName(char* out, int capacity, int index, int secondary) override;
  int QuerySdiCount(int output, int secondary) override;
  void QuerySdiName(int output, char* out, int capacity, int index, int secondary) override;
  int QueryHdmiCount(int output, int secondary) override;
  void QueryHdmiName(int output, char* out, int capacity, int index, int secondary) override;
  int QueryAnalogCount(int output, int secondary) override;
  void QueryAnalogName(int output, char* out, int capacity, int index, int secondary) override;
  int QueryReferenceCount() override;
  void QueryReferenceName(char* out, int capacity, int index) override;
  int QueryHdmiProtocolCount() override;
  void QueryHdmiProtocolName(char* out, int capacity, int index) override;
  int QueryHdmiColorSpaceCount() override;
  void QueryHdmiColorSpaceName(char* out, int capacity, int index) override;
  int QueryHdmiAudioChanCount() override;
  void QueryHdmiAudioChanName(char* out, int capacity, int index) override;
  int QueryHdmiVideoRangeCount() override;
  void QueryHdmiVideoRangeName(char* out, int capacity, int index) override;
  int QuerySharedOutputCount() override;
  void QuerySharedOutputName(char* out, int capacity, int index) override;

  int QueryXResolution(int format) override;
  int QueryYResolution(int format) override;
  float QueryFrameRate(int format) override;
  int QueryInterlaced(int format) override;
  bool QueryColorCorrection() override;
  bool QuerySupportsRgb(int width, int height) override;
  float QueryAudioRate(int format) override;
  bool QueryWide(int format) override;
  bool QueryScale(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight,
                  bool* scaled) override;
  int QueryLayoutCount(int width, int height) override;
  int QueryLayoutFormat(int layout, int width, int height) override;
  int QueryLayoutPitch(int frameBufferFormat, int width, int height) override;
  bool QuerySupportsBottomToTop(int layout, int width, int height) override;
  unsigned QueryFramesOut() override;
  unsigned QueryFrameStamp() override;
  int QueryCacheSpaceNeeded() override;
  // Sets up the ring (channel 1, and channel 2 for stereoscopic output) and
  // applies the sequence and settings again.
  void Reset() override;
  // Sends the record once, twice, or three and two times in turn, as the
  // format's cadence says, for each eye; false when a transfer failed.
  bool Cache(CPlayRec* record) override;
  using CAvStream::Play;
  void Play() override;
  // Waits, when asked, until the ring has played what it holds, at most
  // until it stops moving (kDrainStallPolls); then stops it. The frame
  // stamp of the frame on output.
  unsigned Stop(bool drain, CUtilTime* time) override;
  // The free count never exceeds the ring: a level above it reads as full.
  int QueryAvailableFrames(unsigned* free, unsigned* dropped, unsigned* processed,
                           unsigned* ringSize) override;

  // ---- Operations of the card stream, in slot order -------------------------
  // The reference source of the reference choice: 0 external, 1 and 2 the
  // SDI inputs, 4 analog, 5 HDMI, 3 free run.
  virtual QMX2ReferenceSource QueryCurrentReference();
  // One transfer: part `part` of `repeats` of the record's sound with the
  // eye's frame. False when the card did not take it (the driver refused
  // the transfer, or moved nothing); a record without a picture for the
  // card sends nothing and is no failure.
  virtual bool Cache2(CPlayRec* record, int repeats, int part, int eye);
  // -1 is the current format; any other index is clamped into the list.
  virtual int ConvertFormat(int index);
  virtual bool IsSecondaryAvailable();
  // The conversion mode at a position of the secondary list (0 "None").
  virtual int QueryClosestSecondary(int position);
  // The AnalogTable row of the analog choice, continuing over the
  // secondary's rows; -1 when there is none.
  virtual int QueryCurrentAnalog(int output, bool* isSecondary);
  virtual bool IsFrameBufferFormatRGB(int format);
  virtual bool IsVideoFormatDualLink(int format);
  // 0 up, 1 down, 2 cross.
  virtual int GetConversionStyle(int mode);
  virtual void BuildRoutingTable(CPyra2Routing& routing, int format, bool useLut, int eye);
  virtual void RouteOutputForPort(CPyra2Routing& routing, AvStreamQmx2OutputPortType port,
                                  int output, int source, int secondarySource, int format);
  // The layout an 8-bit YCbCr frame travels in when the compression
  // scaler must fit it to the format's width.
  virtual int FormatSubstitution(int format, int width, int height);
  // The format the card runs: a segmented or interlaced format's
  // progressive partner when segmented frames are switched off.
  virtual QMX2VideoFormat FormatSubstitutionFb(QMX2VideoFormat format);
  virtual bool IsCompressionScalerNeeded(int format);
  virtual void SetVideoDACMode(int mode);
  virtual void SetupSecondaryConversion();
  virtual void SetHdmiOutputOptions(QMX2VideoFormat format);
  virtual unsigned GetLHIHDMIOutDownstreamProtocol();
  // Same register, mask and shift; the value is not compared.
  virtual bool AreRoutingEntriesSame(const Pyra2RoutingEntry& a, const Pyra2RoutingEntry& b);
  // The output selectors of a board without a routable signal path, from a
  // routing built for one that has it.
  virtual void HandleNonRoutableBoards(CPyra2Routing& routing);
  virtual void SetReferenceSource();
  virtual void SetAudioLevel(bool plus6dB);
  virtual bool QueryIsStereo3d();
  virtual bool QuerySupportedFormat(int format);
  virtual bool QuerySupportsStereo3D();
  virtual bool QueryIsVideoPlusKey();
  virtual bool QuerySupportsVideoPlusKey();
  virtual bool QueryIsDualLink();
  virtual bool QuerySupportsDualLink();
  virtual bool QueryConversionModeSupported(int mode);
  virtual void SetCSCMatrixForFormat(QMX2VideoFormat format);

  // What the scan recorded of the board.
  const OurBoardInfo& QueryBoardInfo() const { return mBoardInfo; }

  // The card standard last given HDMI options by any card stream of the
  // process (0 before the first).
  static int QueryLastHdmiStandard();

 protected:
  // The current row, or null with an empty list.
  const FormatRow* CurrentRow();
  const FormatRow* Row(int index);
  // The format the card shows, 0 when it cannot be read.
  QMX2VideoFormat CardFormat();
  int Setting(int n);
  bool General(int n);
  bool HasCard();
  // The row range of AnalogTable for a format (count 0 when none).
  static int AnalogRows(QMX2VideoFormat format, int* first);
  // The card formats offered as layouts, in ascending order; their count.
  static constexpr int kFrameBufferFormats = 21;
  int OfferedLayouts(int* formats);

  OurBoardInfo mBoardInfo;
  CQMX2Card* mCard = nullptr;
  FormatRow mFormats[kMaxFormats] = {};
  int mCacheCount = 0;

 private:
  // Gives back a claim that could not be completed.
  void Unclaim();
};
