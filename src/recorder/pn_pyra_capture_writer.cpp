// The engine's writer choices: file types (one writer per type, from the
// format registry), capture styles, video and audio formats, audio tracks
// and quality. Each choice is stored per file type in the settings record.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "media/pn_media_registry.h"
#include "recorder/pn_pyra_capture.h"
#include "recorder/pn_pyra_capture_impl.h"
#include "recorder/pn_pyra_capture_styles.h"
#include "recorder/pn_pyra_capture_text.h"

// The file types of each build are the registry's: the formats the
// recorder writes, by the numbers the settings keep. The settings record
// has room for kPnPyraMaxFileTypes of them and no more.
static_assert(PnMediaFormat::kMaxCaptureFileTypes == kPnPyraMaxFileTypes,
              "the registry numbers file types within the settings record's room");
// The count is capped at the room in the settings record, so an index below it also fits perType.
// The build selects which of the registry's two lists is counted, and WriterFormat passes the same
// flag so that numbers and formats agree.
int32_t PnPyraCapture::NumCaptureFileTypes() {
  return std::min(PnMediaCaptureFileTypes(build_ == PnRecorderBuild::kSequence),
                  int32_t{kPnPyraMaxFileTypes});
}

const PnMediaFormat* PnPyraCapture::WriterFormat(int32_t type) const {
  if (type >= kPnPyraMaxFileTypes) return nullptr;
  return PnMediaCaptureFormat(type, build_ == PnRecorderBuild::kSequence);
}

// Hands a new writer to the caller, who owns it; the callers here put it in a unique_ptr at once.
// A type without a format gives null, so test the result before use.
PnMediaFileBase* PnPyraCapture::NewWriter(int32_t type) const {
  const PnMediaFormat* format = WriterFormat(type);
  return format ? format->create() : nullptr;
}

PnErr PnPyraCapture::GetCaptureFileTypeName(int32_t type, char* text) {
  if (!text) return kPnErrFailure;
  // A temporary writer answers the question and is destroyed on return. The selected writer in
  // impl_->writer stays as it is, so the dialog can name a type without selecting it.
  std::unique_ptr<PnMediaFileBase> writer(NewWriter(type));
  if (!writer) return kPnErrFailure;
  char name[kPnMediaTextChars] = {};
  // An empty name counts as a failure too. The placeholder is still written, so the caller has
  // text to show; when there is no writer at all, the buffer is left untouched.
  if (writer->GetMediaName(name) != kPnErrSuccess || !name[0]) {
    PnPyraPutText(text, "No File Type Name.");
    return kPnErrFailure;
  }
  PnPyraPutText(text, name);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetCaptureFileTypeExt(int32_t type, char* text) {
  if (!text) return kPnErrFailure;
  std::unique_ptr<PnMediaFileBase> writer(NewWriter(type));
  char ext[kPnMediaTextChars] = {};
  // Here a type without a writer also gets the placeholder, unlike in GetCaptureFileTypeName.
  if (!writer || writer->GetMediaImageExtension(ext) != kPnErrSuccess || !ext[0]) {
    PnPyraPutText(text, "xxx");
    return kPnErrFailure;
  }
  PnPyraPutText(text, ext);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetCaptureFileType(int32_t& type) {
  if (!open_) {
    type = 0;
    return kPnErrFailure;
  }
  // Reading also repairs: a stored type outside the current list is set to 0 in the record itself,
  // not just in the answer.
  if (impl_->info.fileType < 0 || impl_->info.fileType >= NumCaptureFileTypes()) {
    impl_->info.fileType = 0;
  }
  type = impl_->info.fileType;
  return kPnErrSuccess;
}

// Selecting a type replaces the writer, then checks the choices stored for that type against what
// the new writer and the card offer. Choices that still fit are kept; the others fall back.
PnErr PnPyraCapture::SetCaptureFileType(int32_t type, bool /*internal*/) {
  if (Busy()) return kPnErrFailure;
  std::unique_ptr<PnMediaFileBase> writer(NewWriter(type));
  // Both tests come before any change, so a failure leaves the old writer and the settings in
  // place. If the semaphore is refused, the unique_ptr destroys the new writer.
  if (!writer || !TakeSemaphore()) return kPnErrFailure;
  if (impl_->writer) impl_->writer->Close();
  // The writer must be in place before the checks below, because the counts of styles, formats and
  // tracks are asked of impl_->writer.
  impl_->writer = std::move(writer);
  impl_->info.fileType = type;
  PnPyraFileTypeChoice& c = impl_->info.perType[type];
  if (c.style < 0 || c.style >= NumCaptureFileTypeStyles()) c.style = 0;
  // Copies are taken first because the calls below can overwrite both values: StoreVideoFormat may
  // change the quality, and SetCaptureFileTypeAFormat puts the track back to 0.
  const int32_t quality = c.quality;
  const int32_t track = c.audioTrack;
  StoreVideoFormat(Offers(c.videoFormat) ? c.videoFormat : FirstOffered());
  int32_t minimum = 0, def = 0, maximum = 0;
  if (QualityRange(minimum, def, maximum) && quality >= minimum && quality <= maximum) {
    c.quality = quality;
  }
  SetCaptureFileTypeAFormat(c.audioFormat);
  // Checked after the audio format is settled, since the number of tracks depends on that format's
  // channels per track.
  c.audioTrack = track >= 0 && track < NumCaptureFileTypeATracks() ? track : 0;
  // The writer's first format decides whether this type writes one file per frame; the selected
  // video format plays no part.
  PnImageWriteFormatDescription first{};
  seqCapture_ = impl_->writer->GetImageWriteFormatDescription(0, &first) == kPnErrSuccess &&
                first.oneFilePerFrame != 0;
  ReleaseSemaphore();
  return kPnErrSuccess;
}

// ---- Capture styles ---------------------------------------------------------------

namespace {
// The number of styles a writer offers on a board (the list in
// pn_pyra_capture_styles.h, as the queue reads it).
int32_t StyleCount(PnMediaFileBase* writer, bool audioInputs) {
  PnMediaWriteTypeDescription d{};
  if (!writer || writer->GetMediaWriteTypeDescription(&d) != kPnErrSuccess) return 0;
  // Counts by asking for positions until the lookup returns null. A writer with only writesVideo
  // and audioInContainer set gives 2 with audio inputs (positions 0 and 1) and 1 without them.
  int32_t count = 0;
  while (PnCaptureStyleAt(d, audioInputs, count)) ++count;
  return count;
}
}  // namespace

int32_t PnPyraCapture::NumCaptureFileTypeStyles() {
  if (!open_) return 0;
  return StyleCount(impl_->writer.get(), card_.GetNumberofAudioInputs() > 0);
}

PnErr PnPyraCapture::GetCaptureFileTypeStyleName(int32_t index, char* text) {
  if (!text) return kPnErrFailure;
  if (!open_) {
    PnPyraPutText(text, "No Capture Style Found.");
    return kPnErrFailure;
  }
  PnMediaWriteTypeDescription d{};
  if (!impl_->writer || impl_->writer->GetMediaWriteTypeDescription(&d) != kPnErrSuccess) {
    PnPyraPutText(text, "Cannot Capture to this File.");
    return kPnErrFailure;
  }
  // The index is a position among the offered styles, not a row of the table. For the writer that
  // offers only "Video Only" and "Video + Audio", index 1 names the latter, although it is the
  // table's fourth row.
  const PnCaptureStyle* style = PnCaptureStyleAt(d, card_.GetNumberofAudioInputs() > 0, index);
  if (index < 0 || !style) {
    PnPyraPutText(text, "No Capture Style Found.");
    return kPnErrFailure;
  }
  PnPyraPutText(text, style->name);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetCaptureFileTypeStyle(int32_t& index) {
  // The stored value is handed out even when the result is a failure because the engine is not
  // open.
  index = impl_->info.perType[StoredFileType()].style;
  return open_ ? kPnErrSuccess : kPnErrFailure;
}

PnErr PnPyraCapture::SetCaptureFileTypeStyle(int32_t index) {
  if (Busy()) return kPnErrFailure;
  PnPyraFileTypeChoice& c = impl_->info.perType[StoredFileType()];
  if (index < 0 || index >= NumCaptureFileTypeStyles()) {
    // A refused index still changes the record: the choice falls back to the first style.
    c.style = 0;
    return kPnErrFailure;
  }
  c.style = index;
  return kPnErrSuccess;
}

// ---- Video formats and quality ------------------------------------------------------

// The writer's video formats the board captures in at the selected video
// format, as indices into the writer's list: those with a card frame-buffer
// format that the card can fill from this input. The others are not
// offered: a choice offered is a choice that captures.
int32_t PnPyraCapture::OfferedVideoFormats(int32_t* indices, int32_t capacity) {
  const int32_t all = WriterVideoFormats();
  int32_t count = 0;
  const QMX2VideoFormatDescription& input = impl_->info.settings.videoFormat;
  const PnMediaFormat* row = WriterFormat(StoredFileType());
  for (int32_t i = 0; i < all; ++i) {
    PnImageWriteFormatDescription d{};
    if (ImageDescription(i, &d) != kPnErrSuccess) continue;
    // The "no card format" value is tested before the cast below, so it never reaches the card as
    // a frame-buffer format. The registry row can then still refuse the input's height for this
    // pixel format.
    const uint32_t cardFormat = CardFormatFor(d.pixelFormat);
    // Without the card's answer (not open) every format stands.
    if (open_ && (cardFormat == PnMediaFormat::kNoCardFormat ||
                  !card_.CanInputFormat(input.videoFormat, QMX2FrameBufferFormat(cardFormat)) ||
                  (row && !row->WritesHeight(d.pixelFormat, input.height)))) {
      continue;
    }
    // Counting goes on past a full buffer, but the result is clipped to the capacity, so callers
    // can use it as the length of what was written.
    if (count < capacity) indices[count] = i;
    ++count;
  }
  return std::min(count, capacity);
}

namespace {
// The size of each caller's buffer. Since the count and the lookups use the same limit, every
// position below the count can be resolved.
constexpr int32_t kMaxVideoFormats = 64;
}  // namespace

// Turns a dialog position into the writer's own index. If the writer has formats 0 to 3 and the
// card can take 1 and 3, position 1 gives 3 and position 2 gives -1.
int32_t PnPyraCapture::OfferedVideoFormat(int32_t position) {
  int32_t offered[kMaxVideoFormats];
  const int32_t count = OfferedVideoFormats(offered, kMaxVideoFormats);
  return position >= 0 && position < count ? offered[position] : -1;
}

bool PnPyraCapture::Offers(int32_t writerIndex) {
  int32_t offered[kMaxVideoFormats];
  const int32_t count = OfferedVideoFormats(offered, kMaxVideoFormats);
  return std::find(offered, offered + count, writerIndex) != offered + count;
}

int32_t PnPyraCapture::FirstOffered() {
  const int32_t first = OfferedVideoFormat(0);
  // With nothing offered, 0 is stored rather than -1, so the record holds a plain index. If the
  // writer has no formats, ImageDescription then refuses it.
  return first < 0 ? 0 : first;
}

int32_t PnPyraCapture::WriterVideoFormats() {
  return impl_->writer ? std::max(0, impl_->writer->GetNumImageWriteFormats()) : 0;
}

int32_t PnPyraCapture::NumCaptureFileTypeVFormats() {
  int32_t offered[kMaxVideoFormats];
  return OfferedVideoFormats(offered, kMaxVideoFormats);
}

PnErr PnPyraCapture::ImageDescription(int32_t index, PnImageWriteFormatDescription* desc) {
  *desc = {};
  // The -1 that OfferedVideoFormat returns for a bad position is caught here, which is why
  // GetCaptureFileTypeVFormatName passes it on unchecked.
  if (!impl_->writer || index < 0 || index >= WriterVideoFormats()) return kPnErrFailure;
  return impl_->writer->GetImageWriteFormatDescription(index, desc) == kPnErrSuccess
             ? kPnErrSuccess
             : kPnErrFailure;
}

PnErr PnPyraCapture::GetCaptureFileTypeVFormatName(int32_t index, char* text) {
  if (!text) return kPnErrFailure;
  PnImageWriteFormatDescription d{};
  if (ImageDescription(OfferedVideoFormat(index), &d) != kPnErrSuccess || !d.name[0]) {
    PnPyraPutText(text, "No Video Formats.");
    return kPnErrFailure;
  }
  // The limit stops the copy at the end of the name array, even if the name fills it without a
  // NUL.
  PnPyraPutText(text, d.name, sizeof d.name);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetCaptureFileTypeVFormat(int32_t& index) {
  const int32_t stored = impl_->info.perType[StoredFileType()].videoFormat;
  int32_t offered[kMaxVideoFormats];
  const int32_t count = OfferedVideoFormats(offered, kMaxVideoFormats);
  const int32_t* at = std::find(offered, offered + count, stored);
  // The reverse of OfferedVideoFormat: with 1 and 3 offered, a stored 3 is reported as position 1.
  // A stored format that the present input rules out gives -1 and a failure; the record is not
  // changed.
  index = at == offered + count ? -1 : int32_t(at - offered);
  return open_ && index >= 0 ? kPnErrSuccess : kPnErrFailure;
}

// The quality record of a format description: minimum, maximum, default
// (the movie's DV formats: 0, 4, 5), as GetVidQualityMinMaxDef names them.
bool PnPyraCapture::QualityRange(int32_t& minimum, int32_t& def, int32_t& maximum) {
  PnImageWriteFormatDescription d{};
  minimum = def = maximum = 0;
  if (ImageDescription(impl_->info.perType[StoredFileType()].videoFormat, &d) != kPnErrSuccess ||
      !d.group2Flag) {
    return false;
  }
  minimum = static_cast<int32_t>(d.group2[0]);
  maximum = static_cast<int32_t>(d.group2[1]);
  def = static_cast<int32_t>(d.group2[2]);
  return true;
}

PnErr PnPyraCapture::SetCaptureFileTypeVFormat(int32_t index) {
  if (Busy()) return kPnErrFailure;
  const int32_t writerIndex = OfferedVideoFormat(index);
  if (writerIndex < 0) {
    // A position outside the list selects the first offered format and still reports failure.
    StoreVideoFormat(FirstOffered());
    return kPnErrFailure;
  }
  StoreVideoFormat(writerIndex);
  return kPnErrSuccess;
}

void PnPyraCapture::StoreVideoFormat(int32_t writerIndex) {
  PnPyraFileTypeChoice& c = impl_->info.perType[StoredFileType()];
  // Stored before the range is read, because QualityRange looks up the format in the record.
  c.videoFormat = writerIndex;
  int32_t minimum = 0, def = 0, maximum = 0;
  if (QualityRange(minimum, def, maximum)) {
    // A quality that fits the new format is kept. The -1 left by a format without quality lies
    // below a range starting at 0, so it becomes the default.
    if (c.quality < minimum || c.quality > maximum) c.quality = def;
  } else {
    c.quality = -1;
  }
}

bool PnPyraCapture::DoesVideoHaveQuality() {
  int32_t minimum = 0, def = 0, maximum = 0;
  return QualityRange(minimum, def, maximum);
}

PnErr PnPyraCapture::GetVidQualityMinMaxDef(int32_t& minimum, int32_t& def, int32_t& maximum) {
  return QualityRange(minimum, def, maximum) ? kPnErrSuccess : kPnErrFailure;
}

int32_t PnPyraCapture::GetVidQuality() {
  if (!open_ || !impl_->writer) return 0;
  return impl_->info.perType[StoredFileType()].quality;
}

PnErr PnPyraCapture::SetVidQuality(int32_t quality) {
  int32_t minimum = 0, def = 0, maximum = 0;
  // A refused quality leaves the stored one alone, unlike the style and format setters, which fall
  // back.
  if (!impl_->writer || !QualityRange(minimum, def, maximum) || Busy() || quality < minimum ||
      quality > maximum) {
    return kPnErrFailure;
  }
  impl_->info.perType[StoredFileType()].quality = quality;
  return kPnErrSuccess;
}

// ---- Audio formats and tracks ------------------------------------------------------------

bool PnPyraCapture::CardAudioAt96k() { return open_ && card_.GetCurAudioInputHz() == 96000.0f; }

int32_t PnPyraCapture::NumCaptureFileTypeAFormats() {
  // The writer lists its audio formats in two halves, the second for a card running at 96 kHz.
  // Only one half is offered at a time, so 6 entries count as 3.
  return impl_->writer ? std::max(0, impl_->writer->GetNumAudioWriteFormats()) / 2 : 0;
}

PnErr PnPyraCapture::GetCaptureFileTypeAFormatName(int32_t index, char* text) {
  if (!text) return kPnErrFailure;
  const int32_t half = NumCaptureFileTypeAFormats();
  PnAudioWriteFormatDescription d{};
  // With 3 formats per half, index 1 reads entry 1, or entry 4 at 96 kHz. The stored index is the
  // position within the half, so it stays valid when the card's rate changes.
  if (index < 0 || index >= half ||
      impl_->writer->GetAudioWriteFormatDescription(CardAudioAt96k() ? index + half : index, &d) !=
          kPnErrSuccess ||
      !d.name[0]) {
    PnPyraPutText(text, "No Audio Formats.");
    return kPnErrFailure;
  }
  PnPyraPutText(text, d.name, sizeof d.name);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetCaptureFileTypeAFormat(int32_t& index) {
  index = impl_->info.perType[StoredFileType()].audioFormat;
  return open_ ? kPnErrSuccess : kPnErrFailure;
}

PnErr PnPyraCapture::SetCaptureFileTypeAFormat(int32_t index) {
  if (Busy()) return kPnErrFailure;
  PnPyraFileTypeChoice& c = impl_->info.perType[StoredFileType()];
  const bool inside = index >= 0 && index < NumCaptureFileTypeAFormats();
  c.audioFormat = inside ? index : 0;
  // A track chosen for another format may no longer exist, so the choice returns to the first.
  // SetCaptureFileType saves the track beforehand to restore it.
  if (NumCaptureFileTypeATracks() >= 0) c.audioTrack = 0;
  return inside ? kPnErrSuccess : kPnErrFailure;
}

int32_t PnPyraCapture::NumCaptureFileTypeATracks() {
  if (!open_ || !impl_->writer) return 0;
  const int32_t format = impl_->info.perType[StoredFileType()].audioFormat;
  const int32_t writerTracks = impl_->writer->GetMaxAudioWriteTracks(format);
  // At least 1, as it is the divisor below.
  const int32_t perTrack = std::max(1, impl_->writer->GetNumAudioWriteChannels(format));
  unsigned channels = 0;
  card_.GetMaxAudioTracks(impl_->info.settings.audioInputIndex, channels);
  // The smaller of what the writer can hold and what the card's channels fill, in whole tracks.
  // With 4 writer tracks, 2 channels per track and 7 card channels, 7 / 2 gives 3, so 3 tracks are
  // offered.
  return std::max(0, std::min(writerTracks, static_cast<int32_t>(channels) / perTrack));
}

PnErr PnPyraCapture::GetCaptureFileTypeATrackName(int32_t index, char* text) {
  if (!text) return kPnErrFailure;
  // Failures return an empty string here, not a placeholder.
  text[0] = '\0';
  const int32_t count = NumCaptureFileTypeATracks();
  if (Busy() || count <= 0 || index < 0 || index >= count) return kPnErrFailure;
  // Tracks are stored from 0 but shown from 1.
  std::snprintf(text, kPnPyraTextChars, "%d", index + 1);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetCaptureFileTypeATrack(int32_t& index) {
  index = impl_->info.perType[StoredFileType()].audioTrack;
  return open_ ? kPnErrSuccess : kPnErrFailure;
}

PnErr PnPyraCapture::SetCaptureFileTypeATrack(int32_t index) {
  if (Busy()) return kPnErrFailure;
  PnPyraFileTypeChoice& c = impl_->info.perType[StoredFileType()];
  if (index < 0 || index >= NumCaptureFileTypeATracks()) {
    // When no tracks are available, every index ends here and the choice is 0.
    c.audioTrack = 0;
    return kPnErrFailure;
  }
  c.audioTrack = index;
  return kPnErrSuccess;
}
