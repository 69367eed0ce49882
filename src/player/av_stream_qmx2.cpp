// The card stream's life, its format list and layouts, and the frame
// transfer through the Carousel ring.
#include "player/av_stream_qmx2.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/qmx2_board_caps.h"
#include "device/qmx2_card.h"
#include "device/qmx2_enum_strings.h"
#include "device/qmx2_signal_utils.h"
#include "foundation/pn_os.h"
#include "foundation/util_time.h"
#include "frame/util_audio.h"
#include "frame/util_frame.h"
#include "frame/util_lut.h"
#include "player/play_rec.h"
#include "player/seg_prefs.h"
#include "player/timeline.h"

namespace {

// The board types a player opens a card as (the scan's mask too).
constexpr unsigned short kBoardTypeMask = 0xCE;
// Indexed by eye: entry 0 carries the first eye, or the whole picture outside stereo, and entry 1
// the second eye.
constexpr QMX2Crosspoint kRingChannel[2] = {QMX2CROSSPOINT_CHANNEL1, QMX2CROSSPOINT_CHANNEL2};
// The card's LUT layout: three tables of 512 words.
constexpr int kLutBytes = 6144;
constexpr uint32_t kLutControl = 0xAFF;
constexpr unsigned kAudioChannels = 8;
// The hardware settles its new routing and modes before the first frame.
constexpr int kActivateSettleMs = 100;
// Between two polls of a draining ring when the card gives no vertical.
constexpr int kDrainPollMs = 10;
// The widths the compression scaler fits to a format.
constexpr int kHdWidth = 1920;
constexpr int k720Width = 1280;

// One value for every card stream of the process: HDMI options follow a
// change of standard whichever stream made it.
std::atomic<int> gLastHdmiStandard{0};

// Widens a host pointer to the 64-bit integer form in which the transfer structure takes its
// buffers.
uint64_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Open uses this to keep a progressive format out of the list when a segmented one stands for it.
// The card can still be given the progressive format, through FormatSubstitutionFb.
bool IsProgressivePartner(QMX2VideoFormat format) {
  for (const auto& pair : CAvStreamQmx2::PsfTable)
    if (pair.progressive == format) return true;
  return false;
}

// Frames per second of the records a row takes: the format's rate, halved
// when each record shows twice and times 0.4 when it shows three and two
// times in turn.
double StreamRate(const CAvStreamQmx2::FormatRow& row) {
  // For a 59.94 format, cadence 1 gives 29.97 records a second and cadence 2 gives 23.976, since
  // two records fill five frames.
  const double rate = GetFramesPerSecond(GetQMX2FrameRateFromVideoFormat(row.format));
  switch (row.cadence) {
    case 1: return rate * 0.5;
    case 2: return rate * 0.4;
    default: return rate;
  }
}

// The rate of the signal a row puts out.
double SignalRate(const CAvStreamQmx2::FormatRow& row) {
  // Undoes StreamRate, so it expects a row whose rate Open has already rewritten: 23.976 at
  // cadence 2 comes back as 59.94.
  switch (row.cadence) {
    case 1: return row.rate * 2;
    case 2: return row.rate * 2.5;
    default: return row.rate;
  }
}

}  // namespace

CAvStreamQmx2::CAvStreamQmx2() = default;

CAvStreamQmx2::~CAvStreamQmx2() { Close(); }

int CAvStreamQmx2::QueryLastHdmiStandard() { return gLastHdmiStandard; }

// ---- Helpers -------------------------------------------------------------------

bool CAvStreamQmx2::HasCard() { return mCard != nullptr && mCard->BoardOpened(); }

// Without a settings record each choice reads as 0, which callers cannot tell from a real setting
// of 0.
int CAvStreamQmx2::Setting(int n) { return mSettings ? mSettings->QueryCard(n) : 0; }

bool CAvStreamQmx2::General(int n) { return mSettings != nullptr && mSettings->QueryGeneral(n); }

QMX2VideoFormat CAvStreamQmx2::CardFormat() {
  QMX2VideoFormat format = QMX2_FORMAT_UNKNOWN;
  if (!HasCard() || !mCard->GetVideoFormat(&format)) return QMX2_FORMAT_UNKNOWN;
  return format;
}

// Turns a caller's index into a list position. -1 means the current format and is returned
// unchecked; anything else is clamped. With 12 formats listed, 40 becomes 11 and -5 becomes 0. An
// empty list gives -1.
int CAvStreamQmx2::ConvertFormat(int index) {
  if (index == -1) return mFormat;
  if (mFormatCount <= 0) return -1;
  return std::clamp(index, 0, mFormatCount - 1);
}

const CAvStreamQmx2::FormatRow* CAvStreamQmx2::Row(int index) {
  const int i = ConvertFormat(index);
  // Still checks the range, because ConvertFormat can hand back an unchecked mFormat or the -1 of
  // an empty list.
  return i >= 0 && i < mFormatCount ? &mFormats[i] : nullptr;
}

const CAvStreamQmx2::FormatRow* CAvStreamQmx2::CurrentRow() { return Row(-1); }

// ---- Life --------------------------------------------------------------------------

long CAvStreamQmx2::Open(int index, CSegPrefs* settings, CTimeline* timeline) {
  // This is the result returned at the end, so it says nothing about the card itself. Whether the
  // board opened shows later, through HasCard.
  const long result = CAvStream::Open(index, settings, timeline);
  {
    // The scan lives in its own block so that it is gone before the card is opened below.
    CQMX2BoardScan scan(true, kBoardTypeMask);
    scan.GetBoardInfo(static_cast<unsigned>(index), mBoardInfo, false);
  }
  Close();
  mCard = new CQMX2Card(static_cast<unsigned short>(index), true, kBoardTypeMask, nullptr);

  mFormatCount = 0;
  for (const FormatRow& row : FormatTable) {
    if (mFormatCount >= kMaxFormats) break;
    // Lists what this board can show. Positions in the resulting list are the format indices used
    // everywhere else, so they can differ from one board type to another and are not positions in
    // FormatTable.
    if (!QMX2BoardCanDoVideoFormat(mBoardInfo.boardID, row.format) ||
        IsProgressivePartner(row.format))
      continue;
    FormatRow& listed = mFormats[mFormatCount++];
    listed = row;
    // The copy's rate becomes the rate at which records are consumed, which QueryFrameRate
    // reports. The shared table keeps its own value.
    listed.rate = StreamRate(row);
  }
  return result;
}

void CAvStreamQmx2::Close() {
  // A stream closed while it holds the card gives it back first.
  Deactivate();
  delete mCard;
  mCard = nullptr;
  CAvStream::Close();
}

// Chooses the listed format closest to the sequence, sets the card to it, then applies the output
// settings. Returns false without a timeline, a match or a working card; in the last case the
// chosen format has already been stored. Activate and Reset both rely on it.
bool CAvStreamQmx2::Update() {
  CAvStream::Update();
  if (mTimeline == nullptr) return false;
  const int fieldType = mTimeline->QueryFieldType();
  const AvStreamOrder order = fieldType == 0   ? kAvStreamOrderProgressive
                              : fieldType == 1 ? kAvStreamOrderInterlaced
                                               : kAvStreamOrderInterlacedOther;
  const int match = QueryClosestMatch(mTimeline->QueryNativeWidth(), mTimeline->QueryNativeHeight(),
                                      mTimeline->QueryFramesPerSecond(), order, false);
  if (match < 0) return false;
  SetFormat(match);
  // The card may get the progressive partner while the selected row stays the segmented one, so
  // names and sizes still come from the listed row.
  const QMX2VideoFormat cardFormat = FormatSubstitutionFb(mFormats[match].format);
  if (!HasCard() || !mCard->SetVideoFormat(cardFormat, true)) return false;

  SetSecondary(QueryClosestSecondary(Setting(kCardSecondaryFormat)));
  SetConversionMode(Setting(kCardConversionMode));
  SetSdi(1, Setting(kCardSdi1Output));
  SetSdi(2, Setting(kCardSdi2Output));
  SetHdmi(1, Setting(kCardHdmiOutput));
  SetAnalog(1, Setting(kCardAnalogOutput));
  SetReference(Setting(kCardReference));
  SetHdmiProtocol(Setting(kCardHdmiProtocol));
  SetHdmiColorSpace(Setting(kCardHdmiColorSpace));
  SetHdmiAudioChan(Setting(kCardHdmiAudioChannels));
  SetHdmiVideoRange(Setting(kCardHdmiVideoRange));

  const int standard = GetQMX2StandardFromVideoFormat(cardFormat);
  // HDMI options are rewritten when they are flagged as changed or when the standard differs from
  // the last one any card stream applied. Comparing with the shared value means that a switch made
  // by another stream also triggers the rewrite.
  if (mHdmiOptionsChanged || standard != gLastHdmiStandard) {
    SetHdmiOutputOptions(cardFormat);
    mHdmiOptionsChanged = false;
    gLastHdmiStandard = standard;
  }
  SetReferenceSource();
  SetupSecondaryConversion();
  SetAudioLevel(General(kGeneralMonitorLevelPlus6dB));
  if (QueryIsStereo3d()) mCard->SetChannel2Disable(false);
  return true;
}

bool CAvStreamQmx2::Activate() {
  // Has to succeed first: it proves that the card is open and a format was matched, which the
  // unchecked uses of mCard and CurrentRow below depend on.
  if (!Update()) return false;
  // A card another application holds is not taken over.
  if (!mCard->AcquireStreamForApplication(kApplicationCode, getpid())) return false;
  CAvStream::Activate();
  mCard->SetEveryFrameTaskMode(QMX2_TASKS_ALL);
  mCard->WriteRegister(RegCh1Control, 0, 0x80, 7);

  const QMX2VideoFormat cardFormat = FormatSubstitutionFb(CurrentRow()->format);
  // From here on the card is claimed, so a failure has to go through Unclaim. A plain return would
  // leave the board held by a stream that reported failure.
  if (!mCard->SetVideoFormat(cardFormat, true) ||
      !mCard->SetMode(QMX2_CHANNEL1, QMX2_MODE_DISPLAY, true)) {
    Unclaim();
    return false;
  }
  // Free run until the next Update applies the reference choice.
  mCard->SetReferenceSource(QMX2_REFERENCE_FREERUN, true);
  mCard->SetFrameBufferMode(QMX2_CHANNEL1, QMX2FrameBufferMode(0));
  for (QMX2Channel channel : {QMX2_CHANNEL1, QMX2_CHANNEL2}) {
    mCard->SetRP188Mode(channel, QMX2_RP188Mode(1));
    mCard->SetRP188Source(channel, 255);
  }
  if (QueryIsStereo3d()) {
    mCard->SetMode(QMX2_CHANNEL2, QMX2_MODE_DISPLAY, true);
    mCard->SetFrameBufferMode(QMX2_CHANNEL2, QMX2FrameBufferMode(0));
  }
  mCard->SetAudioLoopBack(QMX2_AUDIO_LOOPBACK_OFF, QMX2_CHANNEL1);
  bool progressive = false;
  // If this call fails, progressive stays false and the interlaced write mode is used.
  mCard->IsProgressiveStandard(&progressive);
  mCard->SetRegisterWritemode(QMX2RegWriteMode(progressive ? 0 : 1));
  mCard->ClearRouting();
  PnSleep(kActivateSettleMs);
  SetCSCMatrixForFormat(cardFormat);
  return true;
}

// Undoes the claim made in Activate, with the same application code and process id. It uses mCard
// without a check, so callers must know that there is a card.
void CAvStreamQmx2::Unclaim() {
  mCard->SetEveryFrameTaskMode(QMX2_TASKS_OFF);
  mCard->ReleaseStreamForApplication(kApplicationCode, getpid());
  CAvStream::Deactivate();
}

void CAvStreamQmx2::Deactivate() {
  // Only a claim this stream made is given back: another application may
  // hold a card this stream never took.
  if (!mActive) return;
  if (HasCard()) {
    Unclaim();
  } else {
    // The card is gone or not open, so there is nothing to release on it and just the stream's own
    // state is reset.
    CAvStream::Deactivate();
  }
}

void CAvStreamQmx2::SetCSCMatrixForFormat(QMX2VideoFormat format) {
  if (!HasCard()) return;
  // A range test on enum values: it holds as long as the standard-definition formats lie together
  // between these two. They take the Rec. 601 matrix and everything else Rec. 709.
  const bool standardDefinition = format >= QMX2_FORMAT_525_5994 && format <= QMX2_FORMAT_525_2400;
  const auto matrix = standardDefinition ? QMX2_CSC_MATRIX_REC601 : QMX2_CSC_MATRIX_REC709;
  mCard->SetT2ColorSpaceMatrixSelect(matrix, QMX2_CHANNEL1);
  mCard->SetT2ColorSpaceMatrixSelect(matrix, QMX2_CHANNEL2);
}

void CAvStreamQmx2::SetAudioLevel(bool plus6dB) {
  if (HasCard()) mCard->SetAudioAnalogLevel(QMX2AudioLevel(plus6dB ? 0 : 1), QMX2_CHANNEL1);
}

// ---- Identity ----------------------------------------------------------------------

void CAvStreamQmx2::QueryName(char* out, int capacity) {
  std::string name;
  GetQMX2BoardString(mBoardInfo.boardID, name);
  for (const char* maker : {"TAVI", "PYRA"}) {
    const size_t at = name.find(maker);
    // The fixed length 4 fits because both strings searched for have four letters; an entry of
    // another length would need its own count.
    if (at != std::string::npos) name.replace(at, 4, "Tavi");
  }
  // The index tells two boards of the same model apart.
  name += " " + std::to_string(mIndex);
  PutName(out, capacity, name.c_str());
}

void CAvStreamQmx2::QueryIdentifiers(int* type, int* id, int* third, int* firmware) {
  // Without a card the outputs keep whatever the caller put in them; they are not zeroed.
  if (!HasCard()) return;
  unsigned revision = 0;
  mCard->GetFirmwareRev(&revision);
  if (type) *type = static_cast<int>(mCard->GetBoardType());
  if (id) *id = static_cast<int>(mCard->GetBoardID());
  if (third) *third = 0;
  if (firmware) *firmware = static_cast<int>(revision);
}

// ---- Formats -----------------------------------------------------------------------

void CAvStreamQmx2::QueryFormatName(char* out, int capacity, int index) {
  const FormatRow* row = Row(index);
  if (row == nullptr || out == nullptr || capacity <= 0) return;
  char text[64];
  // Shows the rate of the signal, not of the records: a 1280x720 progressive row that takes 23.976
  // records a second is named "1280x720p @ 59.94".
  std::snprintf(text, sizeof text, row->scan == 1 ? "%dx%dp @ %.2f" : "%dx%di @ %.2f", row->width,
                row->height, SignalRate(*row));
  std::string name = text;
  if (row->wide) name += " Wide";
  // The name is added after the text already in the buffer, so the caller must pass a terminated
  // string, empty for the name alone. If no terminator lies within capacity, nothing is written.
  const size_t used = strnlen(out, static_cast<size_t>(capacity));
  if (used >= static_cast<size_t>(capacity)) return;
  PutName(out + used, capacity - static_cast<int>(used), name.c_str());
}

int CAvStreamQmx2::QueryXResolution(int format) {
  const FormatRow* row = Row(format);
  return row ? row->width : 0;
}

int CAvStreamQmx2::QueryYResolution(int format) {
  const FormatRow* row = Row(format);
  return row ? row->height : 0;
}

float CAvStreamQmx2::QueryFrameRate(int format) {
  const FormatRow* row = Row(format);
  return row ? static_cast<float>(row->rate) : 0.0f;
}

int CAvStreamQmx2::QueryInterlaced(int format) {
  const FormatRow* row = Row(format);
  // A scan code, where 1 means progressive, so a nonzero answer does not mean interlaced. 0 is the
  // answer when there is no such format.
  return row ? row->scan : 0;
}

bool CAvStreamQmx2::QueryWide(int format) {
  const FormatRow* row = Row(format);
  return row != nullptr && row->wide != 0;
}

// The same for every format, and in step with the 48K rate that Cache2 sets on the card.
float CAvStreamQmx2::QueryAudioRate(int) { return 48000.0f; }

bool CAvStreamQmx2::QueryColorCorrection() {
  return QMX2BoardCanDoColorCorrection(mBoardInfo.boardID);
}

// Swaps a segmented format for its progressive partner when the general setting disables segmented
// frames. Formats without a partner pass unchanged.
QMX2VideoFormat CAvStreamQmx2::FormatSubstitutionFb(QMX2VideoFormat format) {
  if (!General(kGeneralDisableSegmentedFrames)) return format;
  for (const auto& pair : PsfTable)
    if (pair.segmented == format) return pair.progressive;
  return format;
}

// ---- Layouts -----------------------------------------------------------------------

int CAvStreamQmx2::FormatSubstitution(int format, int width, int) {
  // Recognises frames stored narrower than the raster, by width alone; height plays no part. A
  // 1440-wide frame on a 1920 format becomes HDV, while 1280 on 1920 or 960 on 1280 becomes
  // DVCPRO. Only 8-bit YCbCr is replaced.
  if (format != QMX2_FBF_8BIT_YCBCR) return format;
  const FormatRow* row = CurrentRow();
  const int formatWidth = row ? row->width : 0;
  if (formatWidth == kHdWidth && width == 1440) return QMX2_FBF_8BIT_HDV;
  if (formatWidth == kHdWidth && width == 1280) return QMX2_FBF_8BIT_DVCPRO;
  if (formatWidth == k720Width && width == 960) return QMX2_FBF_8BIT_DVCPRO;
  return format;
}

bool CAvStreamQmx2::IsCompressionScalerNeeded(int format) {
  return NeedsCompressionScaler(QMX2FrameBufferFormat(format));
}

bool CAvStreamQmx2::QuerySupportedFormat(int format) {
  // A colour conversion setting of 1 rules out the RGB layouts; with other values each layout
  // passes this test.
  return Setting(kCardColorConversion) != 1 || !IsFrameBufferFormatRGB(format);
}

bool CAvStreamQmx2::IsFrameBufferFormatRGB(int format) {
  return IsRGBFrameBufferFormat(QMX2FrameBufferFormat(format));
}

// Fills formats in ascending enum order; a layout index is a position in this result. The array
// needs room for kFrameBufferFormats entries, as no bound is passed. The list depends on a
// setting, so an index can go stale when that changes.
int CAvStreamQmx2::OfferedLayouts(int* formats) {
  int count = 0;
  for (int f = 0; f < kFrameBufferFormats; ++f) {
    // The reduced-raster layouts are never offered as such.
    if (IsReducedRasterFrameBufferFormat(QMX2FrameBufferFormat(f))) continue;
    if (QMX2BoardCanDoFrameBufferFormat(mBoardInfo.boardID, QMX2FrameBufferFormat(f)) &&
        QuerySupportedFormat(f))
      formats[count++] = f;
  }
  return count;
}

int CAvStreamQmx2::QueryLayoutCount(int width, int height) {
  // Asking what plain YCbCr would become is the test for a reduced-width frame. Such a frame has
  // one layout, and QueryLayoutFormat makes the same test so that count and format agree.
  if (FormatSubstitution(QMX2_FBF_8BIT_YCBCR, width, height) != QMX2_FBF_8BIT_YCBCR) return 1;
  int formats[kFrameBufferFormats];
  return OfferedLayouts(formats);
}

int CAvStreamQmx2::QueryLayoutFormat(int layout, int width, int height) {
  // Reports plain YCbCr, not the reduced layout; Cache2 makes the substitution itself when the
  // frame is sent.
  if (FormatSubstitution(QMX2_FBF_8BIT_YCBCR, width, height) != QMX2_FBF_8BIT_YCBCR)
    return QMX2_FBF_8BIT_YCBCR;
  int formats[kFrameBufferFormats];
  const int count = OfferedLayouts(formats);
  return layout >= 0 && layout < count ? formats[layout] : int{QMX2_FBF_8BIT_YCBCR};
}

int CAvStreamQmx2::QueryLayoutPitch(int frameBufferFormat, int width, int height) {
  QMX2VideoFormat current = QMX2_FORMAT_UNKNOWN;
  if (!HasCard() || !mCard->GetVideoFormat(&current)) return 0;
  const QMX2FormatDescriptor layout = GetFormatDescriptor(
      GetQMX2StandardFromVideoFormat(current),
      QMX2FrameBufferFormat(FormatSubstitution(frameBufferFormat, width, height)), false, false,
      false);
  // A frame wider than the card's raster gets four bytes a pixel, so 2048 pixels give 8192 bytes.
  if (width > static_cast<int>(layout.numPixels)) return width * 4;
  // The descriptor counts 32-bit words: a linePitch of 960 is 3840 bytes.
  return static_cast<int>(layout.linePitch) * 4;
}

bool CAvStreamQmx2::QuerySupportsBottomToTop(int, int width, int) {
  // Frames the compression scaler fits to the raster go top row first.
  const FormatRow* row = CurrentRow();
  return !(row && row->width == kHdWidth && (width == 1440 || width == 1280));
}

bool CAvStreamQmx2::QuerySupportsRgb(int width, int height) {
  if (FormatSubstitution(QMX2_FBF_8BIT_YCBCR, width, height) != QMX2_FBF_8BIT_YCBCR) return false;
  // True only if the board can do every format in the list; one missing format is enough to refuse
  // RGB.
  for (QMX2FrameBufferFormat f : RgbList)
    if (!QMX2BoardCanDoFrameBufferFormat(mBoardInfo.boardID, f)) return false;
  return true;
}

bool CAvStreamQmx2::QueryScale(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight,
                               bool* scaled) {
  if (scaled) *scaled = false;
  // Equal sizes need no scaler, so this comes before the board test and succeeds with scaled left
  // false.
  if (sourceWidth == outputWidth && sourceHeight == outputHeight) return true;
  if (!mBoardInfo.canDoDVCProHD) return false;
  for (const ScalePair& pair : ValidScaleTable) {
    if (pair.sourceWidth == sourceWidth && pair.sourceHeight == sourceHeight &&
        pair.outputWidth == outputWidth && pair.outputHeight == outputHeight) {
      if (scaled) *scaled = true;
      return true;
    }
  }
  return false;
}

// ---- The ring ----------------------------------------------------------------------

int CAvStreamQmx2::QueryCacheSpaceNeeded() {
  const FormatRow* row = CurrentRow();
  const int cadence = row ? row->cadence : 0;
  // Ring places to have free before caching one record. Cadence 2 alternates between three and
  // two, so it asks for the larger. Stereo adds nothing, because each eye has its own ring.
  return cadence == 1 ? 2 : cadence == 2 ? 3 : 1;
}

int CAvStreamQmx2::QueryAvailableFrames(unsigned* free, unsigned* dropped, unsigned* processed,
                                        unsigned* ringSize) {
  for (unsigned* p : {free, dropped, processed, ringSize})
    if (p) *p = 0;
  if (!HasCard()) return -1;
  CAROUSEL_STATUS_STRUCT status{};
  // A failed read does not return at once: the outputs are computed from whatever status holds,
  // and the -1 at the end tells the caller to ignore them.
  const bool read = mCard->GetCarousel(kRingChannel[0], &status);
  // Computed in 64 bits and then held at 0, so that a range whose end lies before its start reads
  // as an empty ring and not as a huge unsigned size.
  const int64_t span = int64_t{status.endFrame} - status.startFrame;
  const auto ring = static_cast<unsigned>(std::max<int64_t>(span, 0));
  // More waiting than the ring holds reads as a full ring, never as room.
  const unsigned room = status.bufferLevel >= ring ? 0 : ring - status.bufferLevel;
  // A ring of 9 with 4 waiting leaves 5, and with 12 waiting leaves 0.
  if (free) *free = room;
  if (dropped) *dropped = status.framesDropped;
  if (processed) *processed = status.framesProcessed;
  if (ringSize) *ringSize = ring;
  return read ? 0 : -1;
}

unsigned CAvStreamQmx2::QueryFramesOut() {
  unsigned processed = 0;
  QueryAvailableFrames(nullptr, nullptr, &processed, nullptr);
  return processed;
}

unsigned CAvStreamQmx2::QueryFrameStamp() {
  if (!HasCard()) return 0;
  CAROUSEL_STATUS_STRUCT status{};
  if (!mCard->GetCarousel(kRingChannel[0], &status)) return 0;
  FRAME_STAMP_STRUCT stamp{};
  // Looks up the frame now on output and returns the user value Cache2 attached to it, which is
  // the record's frame offset. The same 0 stands for failure and for offset 0.
  if (!mCard->GetFrameStamp(kRingChannel[0], static_cast<unsigned>(status.activeFrame), &stamp))
    return 0;
  return stamp.currentUserValue;
}

void CAvStreamQmx2::Reset() {
  if (HasCard()) {
    // The sound goes with the first eye only, and only when the card plays it.
    mCard->InitCarousel(kRingChannel[0], kRingFirst[0], kRingLast[0],
                        {.audio = Setting(kCardAudioDevice) == 0});
    if (QueryIsStereo3d()) mCard->InitCarousel(kRingChannel[1], kRingFirst[1], kRingLast[1]);
  }
  // Runs with or without a card, and reapplies the format and output settings after the rings are
  // set up.
  Update();
  mCacheCount = 0;
}

bool CAvStreamQmx2::Cache(CPlayRec* record) {
  // No record counts as success but does not advance mCacheCount, so the 3-2 pattern keeps its
  // place.
  if (record == nullptr) return true;
  const FormatRow* row = CurrentRow();
  const int cadence = row ? row->cadence : 0;
  const int eyes = QueryIsStereo3d() ? 2 : 1;
  bool taken = true;
  for (int eye = 0; eye < eyes; ++eye) {
    // The 3-2 cadence starts with three after Reset.
    const int repeats = cadence == 1 ? 2 : cadence == 2 ? (mCacheCount % 2 == 0 ? 3 : 2) : 1;
    // Cache2 stands before taken, so the remaining parts are still sent after one has failed. With
    // the operands swapped, short-circuiting would skip them.
    for (int part = 0; part < repeats; ++part) taken = Cache2(record, repeats, part, eye) && taken;
  }
  // Raised once per record, after both eyes, so that the two eyes get the same number of repeats.
  // Four records at cadence 2 fill 3 + 2 + 3 + 2 = 10 frames.
  ++mCacheCount;
  return taken;
}

bool CAvStreamQmx2::Cache2(CPlayRec* record, int repeats, int part, int eye) {
  if (!HasCard()) return false;
  CUtilFrame* frame = record->QueryFrame(eye == 0 ? 0 : 1);
  // If this eye has no picture the other eye's is shown in its place. With neither, nothing is
  // sent and the record counts as taken.
  if (frame == nullptr) frame = record->QueryFrame(eye == 0 ? 1 : 0);
  if (frame == nullptr) return true;
  if (CUtilDisplayList* list = record->QueryDisplayList()) frame->ApplyDisplayList(nullptr, list);

  CAROUSEL_TRANSFER_STRUCT transfer{};
  CAROUSEL_TRANSFER_STATUS_STRUCT status{};
  unsigned cardFormat = 0;
  // A frame with no card format is skipped and reported as taken, not as a failed transfer.
  if (!frame->QueryQorFormat(&cardFormat)) return true;
  const int format =
      FormatSubstitution(static_cast<int>(cardFormat), frame->QueryWidth(), frame->QueryHeight());

  const auto bytes = static_cast<uint32_t>(frame->QueryBufferSize());
  transfer.channel = kRingChannel[eye == 0 ? 0 : 1];
  transfer.videoBuffer = Address(frame->QueryBuffer());
  transfer.videoSize = bytes;
  // One, even for a repeated record: Cache sends each repeat as its own transfer, which lets each
  // carry its own share of the sound.
  transfer.frameRepeat = 1;
  transfer.desiredFrame = -1;
  // Comes back through QueryFrameStamp when this frame is on output.
  transfer.userValue = record->QueryFrameOffset();
  transfer.word68 = 1;
  transfer.frameBufferFormat = static_cast<uint32_t>(format);
  transfer.bottomToTop = frame->QueryBottomToTop() ? 1 : 0;
  transfer.segmentCount = 1;
  transfer.segmentHostPitch = static_cast<uint32_t>(frame->QueryPitch());
  transfer.segmentCardPitch = bytes;
  if (mLowBandwidth) {
    // When the engine falls behind, three quarters of each frame are moved
    // so that the ring stays fed; the rest of the card's buffer keeps what
    // it held. Deliberate: a late frame costs more than a partial one.
    transfer.videoSize = transfer.videoSize * 3 / 4;
    // Reduced together with videoSize, since the single segment was set up with both equal. A
    // frame of 8294400 bytes becomes 6220800 in each.
    transfer.segmentCardPitch = transfer.segmentCardPitch * 3 / 4;
  }

  // Declared outside the branch that fills it because the transfer keeps its address: the table
  // has to live until the transfer call below has returned.
  alignas(16) uint8_t lut[kLutBytes];
  CUtilLut* colour = record->QueryLut();
  if (colour != nullptr) {
    colour->BuildQorLut(lut, kLutBytes);
    transfer.lutPresent = 1;
    transfer.lutControl = kLutControl;
    transfer.lutBuffer = Address(lut);
  }

  CUtilAudio* audio = record->QueryAudio();
  // The second eye carries no sound, matching Reset, which sets up audio on the first ring alone.
  if (audio != nullptr && eye == 0) {
    // Repeats and part select this transfer's share of the record's sound, so a record shown three
    // times asks for parts 0, 1 and 2 of 3.
    transfer.audioBuffer = Address(audio->QueryBuffer(repeats, part));
    transfer.audioSize = static_cast<uint32_t>(audio->QueryInUseSize(repeats, part));
    transfer.audioStartChannel = 0;
    transfer.audioChannels = kAudioChannels;
    mCard->SetAudioRate(QMX2_AUDIO_48K, QMX2_CHANNEL1);
    mCard->SetAudioBufferSize(QMX2AudioBufferSize(1), QMX2_CHANNEL1);
    mCard->SetNumberAudioChannels(kAudioChannels, QMX2_CHANNEL1);
  }

  CPyra2Routing routing;
  // Uses the substituted format and the presence of a LUT, so it has to follow both decisions
  // above.
  BuildRoutingTable(routing, format, colour != nullptr, eye);
  bool sent = false;
  if (QMX2BoardNeedsRoutingSetup(mBoardInfo.boardID)) {
    // On these boards the routing is handed over with the frame.
    sent = mCard->TransferWithCarouselEx(&transfer, &status, &routing);
  } else {
    // Here the routing is dealt with separately, on a copy, before a transfer that carries none.
    CPyra2Routing selectors = routing;
    HandleNonRoutableBoards(selectors);
    sent = mCard->TransferWithCarousel(&transfer, &status);
  }
  // A call that succeeds but placed no frame reports -1, and that counts as not taken.
  return sent && status.transferredFrame != -1;
}

void CAvStreamQmx2::Play() {
  if (!HasCard()) return;
  if (QueryIsStereo3d()) {
    // Both eyes start on the same frame.
    mCard->WaitForVerticalInterrupt();
    mCard->StartCarousel(kRingChannel[0]);
    mCard->StartCarousel(kRingChannel[1]);
  } else {
    mCard->StartCarousel(kRingChannel[0]);
  }
}

unsigned CAvStreamQmx2::Stop(bool drain, CUtilTime* time) {
  if (!HasCard()) return 0;
  if (drain) {
    // The level can only fall at an output vertical, so the ring is polled
    // once a vertical. A ring that stops getting shorter (stopped, starved
    // of verticals, or a card that went away) is given up on and stopped
    // with what it still holds.
    unsigned lastLevel = ~0u;
    // With lastLevel starting at the largest unsigned value, the first poll counts as progress.
    unsigned stalled = 0;
    for (;;) {
      CAROUSEL_STATUS_STRUCT status{};
      if (!mCard->GetCarousel(kRingChannel[0], &status)) break;
      if (time) time->SetTimeInFrames(QueryFrameStamp());
      if (status.bufferLevel == 0) break;
      // Levels of 5, 4, 4, 3 give stalled counts of 0, 0, 1, 0: any fall starts the count again,
      // so a slow ring is not cut off while it keeps draining.
      stalled = status.bufferLevel < lastLevel ? 0 : stalled + 1;
      if (stalled >= kDrainStallPolls) break;
      lastLevel = status.bufferLevel;
      if (!mCard->WaitForVerticalInterrupt()) PnSleep(kDrainPollMs);
    }
  }
  // Read before the ring is stopped, while the card can still tell which frame is active. This is
  // the position returned to the caller.
  const unsigned stamp = QueryFrameStamp();
  mCard->StopCarousel(kRingChannel[0]);
  if (QueryIsStereo3d()) mCard->StopCarousel(kRingChannel[1]);
  return stamp;
}
