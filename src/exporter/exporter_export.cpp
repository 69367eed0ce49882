// The export selector: turns the export request and the 17 settings into
// one media writer, renders every frame and its sound through the host,
// converts the pictures into the chosen pixel format, names the frame files
// of an image sequence, writes everything and reports progress.
//
// One export runs in stages, as the output modules' StartAdding, WriteFrame
// and EndAdding do: read the settings, build the write format, open the
// writer, then per frame write one picture and one frame's sound, and
// finish.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "exporter/exporter_instance.h"
#include "exporter/exporter_tables.h"
#include "exporter/export_picture.h"
#include "exporter/export_plan.h"
#include "exporter/export_report.h"
#include "foundation/pn_failure.h"
#include "foundation/pn_text.h"
#include "foundation/util_string.h"
#include "frame/pixel_format_codes.h"
#include "frame/util_frame.h"
#include "hostsdk/four_cc.h"
#include "media/pn_media_file_base.h"
#include "media/pn_media_formats.h"
#include "media/pn_media_registry.h"

namespace {

// Host UTF-16 text as a string of ours.
CUtilString FromHost(const std::u16string& in) {
  std::vector<unsigned short> units(in.begin(), in.end());
  units.push_back(0);
  CUtilString text;
  text.Copy(units.data());
  return text;
}

std::wstring WideOf(const CUtilString& text) {
  std::vector<wchar_t> wide(size_t(text.QueryLen()) + 1);
  text.QueryString(wide.data());
  return wide.data();
}

// A pixel-format code as its four characters, quoted.
std::string CodeText(uint32_t code) { return "'" + FourCCBytesText(code) + "'"; }

// Every sample of the buffer byte-reversed in place.
void SwapSamples(uint8_t* data, int64_t bytes, uint32_t bits) {
  const int64_t step = bits / 8;
  for (int64_t i = 0; i + step <= bytes; i += step) std::reverse(data + i, data + i + step);
}

// Interleaves one frame's sound into the writer's sample format.
bool ConvertAudio(const PrAudioSuite* audio, float** channels, uint32_t count, uint32_t samples,
                  const AudioMapEntry& map, std::vector<uint8_t>* out) {
  const size_t bytes = size_t(samples) * count * map.bits / 8;
  out->resize(std::max<size_t>(bytes, 4));
  PrSuiteError r = kPrSuiteErrorFail;
  if (map.bits == 16) {
    r = audio->ConvertAndInterleaveTo16BitInteger(channels, reinterpret_cast<int16_t*>(out->data()),
                                                  count, samples);
  } else if (map.bits == 24) {
    r = audio->ConvertAndInterleaveTo24BitInteger(channels, reinterpret_cast<char*>(out->data()),
                                                  count, samples);
  } else {
    r = audio->ConvertAndInterleaveTo32BitInteger(channels, reinterpret_cast<int32_t*>(out->data()),
                                                  count, samples);
    if (r == 0 && map.format == kPnAudio32af) {
      // Floats from the 32-bit integers: full scale is 2^31.
      for (size_t i = 0; i + 4 <= bytes; i += 4) {
        int32_t v;
        std::memcpy(&v, out->data() + i, 4);
        const float f = std::clamp(float(double(v) / 2147483648.0), -1.0f, 1.0f);
        std::memcpy(out->data() + i, &f, 4);
      }
    }
  }
  if (r != 0) return false;
  if (map.bigEndian) SwapSamples(out->data(), int64_t(bytes), map.bits);
  out->resize(bytes);
  return true;
}

// A picture the host rendered, handed back to it when it goes.
class RenderedPicture {
 public:
  RenderedPicture(const PrPPixSuite* ppix, PPixHand picture) : ppix_(ppix), picture_(picture) {}
  ~RenderedPicture() { ppix_->Dispose(picture_); }
  RenderedPicture(const RenderedPicture&) = delete;
  RenderedPicture& operator=(const RenderedPicture&) = delete;

 private:
  const PrPPixSuite* ppix_;
  PPixHand picture_;
};

class ExportJob {
 public:
  ExportJob(ExporterInstance* in, exDoExportRec* rec)
      : in_(in),
        rec_(rec),
        pluginID_(rec->exporterPluginID),
        video_(rec->exportVideo != 0),
        audio_(rec->exportAudio != 0) {}

  int32_t Run();

 private:
  int32_t Fail(int32_t result, const std::string& words) const {
    return TellFailure(in_, pluginID_, result, words);
  }

  // The stages, in order; each answers the export's result when it ends it
  // early (a non-zero result), else 0.
  int32_t ReadSettings();
  void BuildWriteFormat();
  int32_t Open();
  void StartRenderers();
  void OpenFileImage();
  int32_t WritePicture(int64_t frame, int64_t k);
  int32_t WriteSound(int64_t frame);
  int32_t Finish(int32_t result);

  ExporterInstance* in_;
  exDoExportRec* rec_;
  uint32_t pluginID_;
  bool video_;
  bool audio_;

  // The settings.
  FrameSize size_{};
  Ratio rate_{}, chosenAspect_{};
  uint32_t codec_ = 0;
  const PnMediaFormat* fileFormat_ = nullptr;
  bool movie_ = false;
  PictureSettings picture_{};
  uint32_t fileCode_ = 0;  // the pixel format handed to the writer
  uint32_t sources_[6] = {};
  SequenceRender_ParamsRec request_{};
  const AudioMapEntry* map_ = nullptr;
  int32_t channels_ = 2;

  // The writer and what it writes.
  std::unique_ptr<PnMediaWriteFormat> format_;
  std::unique_ptr<PnMediaFileBase> writer_;
  int64_t first_ = 0, last_ = 0;
  PrTime frameDuration_ = 0;
  FrameFileNames names_;

  // Per frame; the buffers are made once and serve every frame.
  bool videoRenderer_ = false, audioRenderer_ = false;
  int32_t pitch_ = 0;
  // The frame handed to the writer: a whole frame file's image, the
  // pixels at the writer's header bytes, so a writer that takes it as it
  // is writes it without a copy.
  CUtilFrameOwner file_;
  bool bottomFirst_ = false;  // the files hold their rows bottom first
  uint8_t* fileImage_ = nullptr;
  uint32_t fileImageBytes_ = 0;
  std::unique_ptr<PnImageWriteFormat> image_;
  PnAudioWriteFormat sound_{};
  std::vector<std::vector<float>> channelBuffers_;
  float* channelPointers_[2] = {};
  std::vector<uint8_t> interleaved_;
};

int32_t ExportJob::Run() {
  if (!video_ && !audio_) return exportReturn_ErrNone;
  if (!in_->exportParamSuite || !in_->exportFileSuite || !in_->timeSuite ||
      !in_->sequenceRenderSuite || !in_->sequenceAudioSuite || !in_->exportProgressSuite ||
      !in_->audioSuite || !in_->ppixSuite) {
    return exportReturn_ErrMemory;
  }
  PnClearLastFailure();
  ReadAllParams(in_, pluginID_);
  if (const int32_t r = ReadSettings()) return r;
  BuildWriteFormat();
  if (const int32_t r = Open()) return r;
  StartRenderers();

  int32_t result = exportReturn_ErrNone;
  for (int64_t f = first_, k = 0; f < last_; ++f, ++k) {
    result = in_->exportProgressSuite->UpdateProgressPercent(
        pluginID_, float(f - first_) / float(last_ - first_));
    if (result != 0) break;
    if (video_ && (result = WritePicture(f, k)) != 0) break;
    if (audio_ && (result = WriteSound(f)) != 0) break;
  }
  return Finish(result);
}

int32_t ExportJob::ReadSettings() {
  const int32_t* v = in_->values;
  // Settings outside their tables (a record from elsewhere) cannot be
  // written; say so rather than read past a table.
  if (!FindFrameRes(v[kParamResolution], &size_) || !FindFrameRate(v[kParamFrameRate], &rate_) ||
      !FindAspect(v[kParamPixelAspect], &chosenAspect_)) {
    return Fail(
        exportReturn_ErrOther,
        "The settings hold a frame size, frame rate or pixel aspect this exporter does not offer.");
  }
  codec_ = uint32_t(v[kParamCodec]);
  fileFormat_ = ExportFormatOf(rec_->fileType);
  movie_ = fileFormat_ && ExportsMovie(*fileFormat_);
  picture_ = ReadPictureSettings(v, size_, movie_);
  fileCode_ = WrittenPixelFormat(picture_);

  const int32_t sourceCount = HostFormatsFor(picture_, sources_, 6);
  // Without a host format that converts to the codec there is nothing to
  // render the pictures in: a failure, not an empty success.
  if (video_ && sourceCount == 0) {
    return Fail(exportReturn_ErrBadPixelFormat,
                "No picture the host renders converts to the codec " + CodeText(codec_) + ".");
  }
  const int32_t fields = v[kParamFields];
  request_.inRequestedPixelFormatArray = sources_;
  request_.inRequestedPixelFormatArrayCount = sourceCount;
  request_.inWidth = size_.width;
  request_.inHeight = size_.height;
  request_.inPixelAspectRatioNumerator = chosenAspect_.numerator;
  request_.inPixelAspectRatioDenominator = chosenAspect_.denominator;
  request_.inRenderQuality = kPrRenderQuality_High;
  request_.inFieldType = fields;
  request_.inDeinterlace = fields == 0 ? 1 : 0;
  request_.inDeinterlaceQuality = 0;
  request_.inCompositeOnBlack = 1;

  map_ = FindAudioMap(v[kParamAudioSize]);
  // A sample size the exporter does not know leaves no way to write the
  // sound; the pictures still go.
  if (!map_) audio_ = false;
  channels_ = v[kParamAudioChannels] == 1 ? 1 : 2;
  return exportReturn_ErrNone;
}

void ExportJob::BuildWriteFormat() {
  const int32_t* v = in_->values;
  format_ = std::make_unique<PnMediaWriteFormat>();
  PnMediaWriteFormat& f = *format_;
  std::memset(&f, 0, sizeof f);
  f.mediaType = video_ && audio_ ? (movie_ ? kPnMediaMovieWithAudio : kPnMediaVideoAudioFiles)
                : video_         ? kPnMediaVideo
                                 : kPnMediaAudio;
  f.image.pixelFormat = codec_;
  f.image.orientation = picture_.bottomToTop ? kPnBottomToTop : kPnTopToBottom;
  const int32_t fields = v[kParamFields];
  f.image.fieldOrder = fields == 1   ? kPnFieldUpperFirst
                       : fields == 2 ? kPnFieldLowerFirst
                                     : kPnFieldProgressive;
  f.image.width = size_.width;
  f.image.height = size_.height;
  const Ratio aspect = WrittenPixelAspect(size_, chosenAspect_);
  f.image.parNum = aspect.numerator;
  f.image.parDen = aspect.denominator;
  f.image.reserved[0] = f.image.reserved[1] = -1;
  f.openFirst = movie_ ? 1 : 0;
  if (map_) {
    f.audio.audioFormat = map_->format;
    f.audio.bits = map_->bits;
    f.audio.bigEndian = map_->bigEndian;
  }
  f.audio.channels = uint32_t(channels_);
  f.audio.tracks = 1;
  f.audio.sampleRate = float(v[kParamAudioRate]);
  f.timeScale = uint32_t(rate_.numerator);
  f.timeRate = uint32_t(rate_.denominator);
}

int32_t ExportJob::Open() {
  writer_.reset(fileFormat_ ? fileFormat_->create() : nullptr);
  if (!writer_) return exportReturn_UnknownFileType;

  // The output path, and the clip's name and folder in it.
  int32_t length = 0;
  std::u16string path16;
  if (in_->exportFileSuite->GetPlatformPath(rec_->fileObject, &length, nullptr) == 0 &&
      length > 0) {
    path16.assign(size_t(length), u'\0');
    if (in_->exportFileSuite->GetPlatformPath(rec_->fileObject, &length, path16.data()) != 0)
      path16.clear();
  }
  if (path16.empty()) return Fail(exportReturn_ErrOpenErr, "The host gave no output file.");
  path16.resize(std::char_traits<char16_t>::length(path16.c_str()));
  const CUtilString path = FromHost(path16);
  CUtilString name, folder;
  path.ExtractName(name);
  path.ExtractDirectory(folder);
  // Renders into a preview folder carry no sound.
  const std::wstring folderPath = WideOf(folder);
  if (folderPath.size() > 4 && folderPath.compare(folderPath.size() - 4, 4, L".PRV") == 0)
    audio_ = false;
  if (!audio_ && format_->mediaType != kPnMediaVideo) {
    format_->mediaType = kPnMediaVideo;
    std::memset(&format_->audio, 0, sizeof format_->audio);
  }

  PrTime ticksPerSecond = 0;
  in_->timeSuite->GetTicksPerSecond(&ticksPerSecond);
  if (ticksPerSecond <= 0)
    return Fail(exportReturn_ErrOther, "The host's clock could not be read.");
  first_ = FrameOfTime(rec_->startTime, ticksPerSecond, rate_);
  last_ = FrameOfTime(rec_->endTime, ticksPerSecond, rate_);
  frameDuration_ = rate_.denominator * (ticksPerSecond / rate_.numerator);

  wchar_t extension[16] = {};
  writer_->GetMediaImageExtension(extension);
  std::wstring clipName = WideOf(name), startText;
  if (!movie_) {
    names_ = PlanFrameFileNames(folderPath, clipName, extension, last_ - first_ + 1);
    clipName = names_.ClipName();
    startText = names_.StartText();
    // Refused before anything is made: frame files or a side-car that
    // exist already, names the file system cannot take.
    if (video_ && !SequenceTargetsFree(names_, last_ - first_))
      return Fail(exportReturn_ErrOpenErr, PnLastFailureText());
  }
  writer_->SetMetadataSize(rec_->reserveMetaDataSpace);
  if (const PnErr created = writer_->CreateMediaFile(
          clipName.c_str(), movie_ ? nullptr : startText.c_str(), folderPath.c_str(),
          folderPath.c_str(), format_.get(), kPnAccessCreateNew, kPnMediaWriteFileFlags, 1)) {
    writer_->Close();
    return Fail(exportReturn_ErrOpenErr, PnLastFailureTextOr(PnErrText(created)));
  }
  return exportReturn_ErrNone;
}

void ExportJob::StartRenderers() {
  const int32_t* v = in_->values;
  // The pictures.
  in_->videoRenderID = 0;
  if (video_) {
    videoRenderer_ = in_->sequenceRenderSuite->MakeVideoRenderer(pluginID_, &in_->videoRenderID,
                                                                 frameDuration_) == 0;
    video_ = videoRenderer_;
  }
  pitch_ = CUtilFrame::FindPitchByType(fileCode_, size_.width);
  if (video_) OpenFileImage();
  image_ = std::make_unique<PnImageWriteFormat>();
  PnImageWriteFormat& image = *image_;
  std::memset(&image, 0, sizeof image);
  image.flags = WrittenFlags(picture_);
  image.pixelFormat = fileCode_;
  image.width = size_.width;
  image.height = uint32_t(size_.height);
  image.bytesPerRow = uint32_t(pitch_);
  // Rows go in the files' order, so the writer takes the image as it is.
  bottomFirst_ = format_->image.orientation == kPnBottomToTop;
  image.orientation = bottomFirst_ ? kPnBottomToTop : kPnTopToBottom;
  image.matrix = picture_.matrix;
  image.explicitName = movie_ ? 0 : 1;
  image.frameMetaData.flags = 0;
  image.frameMetaData.timeCodeType = kPnTimeCodeType30;
  image.frameMetaData.dropFrame = 0;
  image.frameMetaData.timeCodeScale = 30000;
  image.frameMetaData.timeCodeRate = 1000;

  // The sound.
  in_->audioRenderID = 0;
  if (audio_) {
    // The host fills as many channel buffers as the channel type has; ask
    // for the layout of the buffers held here (a Channels value above
    // stereo, from a record made elsewhere, is written as stereo).
    audioRenderer_ =
        in_->sequenceAudioSuite->MakeAudioRenderer(
            pluginID_, rec_->startTime, PrAudioChannelType(channels_),
            kPrAudioSampleType_32BitFloat, float(v[kParamAudioRate]), &in_->audioRenderID) == 0;
    audio_ = audioRenderer_;
  }
  std::memset(&sound_, 0, sizeof sound_);
  sound_.track = 0;
  sound_.reserved2[0] = 1;
  std::memset(sound_.reserved2 + 1, 0xFF, 4);
  const int64_t maxSamples = MaxSamplesPerFrame(v[kParamAudioRate], rate_);
  channelBuffers_.assign(2, std::vector<float>(size_t(audio_ ? maxSamples : 0)));
  channelPointers_[0] = channelBuffers_[0].data();
  channelPointers_[1] = channelBuffers_[1].data();
}

void ExportJob::OpenFileImage() {
  const PnImageFormatInfo& clip = format_->image;
  const uint64_t rows = uint64_t(uint32_t(pitch_)) * uint32_t(size_.height);
  const uint64_t bytes = std::max<uint64_t>(clip.fileBytes, uint64_t(clip.headerBytes) + rows);
  file_ = MakeUtilFrame(kUtilFrameTypePelion, in_->sweetPea);
  if (!file_ || bytes > uint64_t(INT32_MAX) ||
      !file_->Open(size_.width, size_.height, pitch_, fileCode_, int(bytes))) {
    file_.reset();
    return;
  }
  fileImage_ = file_->QueryBuffer();
  fileImageBytes_ = uint32_t(bytes);
  // Whatever the pictures leave alone (the header's room, row and file
  // padding) is written as zeros, once.
  std::memset(fileImage_, 0, bytes);
  file_->SetBitmapOffset(int(fileImage_ - reinterpret_cast<uint8_t*>(file_->QueryBuffer2())) +
                         int(clip.headerBytes));
}

int32_t ExportJob::WritePicture(int64_t f, int64_t k) {
  SequenceRender_GetFrameReturnRec rendered{};
  const int32_t r = in_->sequenceRenderSuite->RenderVideoFrame(
      in_->videoRenderID, PrTime(f * frameDuration_), &request_, kRenderCacheType_None, &rendered);
  if (r != 0) {
    Fail(r, "The host could not render frame " + std::to_string(f) + " (result " +
                std::to_string(r) + ").");
    return r;
  }
  const RenderedPicture picture(in_->ppixSuite, rendered.outFrame);
  const CUtilFrameOwner host = MakeUtilFrame(kUtilFrameTypePix, in_->sweetPea);
  PnErr written = kPnErrFailure;
  if (host && file_ && host->Open(rendered.outFrame, 0, false) &&
      ConvertPicture(picture_, host.get(), file_.get())) {
    if (bottomFirst_) file_->Flip();
    std::wstring frameName;
    if (!movie_) {
      frameName = names_.Name(k);
      image_->explicitWidePath = frameName.data();
    }
    image_->frameNumber = int32_t(f);
    image_->source = fileImage_;
    image_->sourceOffset = int32_t(format_->image.headerBytes);
    image_->sourceSize = fileImageBytes_;
    written = writer_->WriteImageFrame(image_.get());
    image_->explicitWidePath = nullptr;
  }
  // A frame that could not be converted or written fails the export: a
  // file with frames missing is no success.
  if (written != kPnErrSuccess) {
    return Fail(exportReturn_ErrWriteErr,
                PnLastFailureTextOr("Frame " + std::to_string(f) + " could not be converted to " +
                                    CodeText(codec_) + "."));
  }
  return exportReturn_ErrNone;
}

int32_t ExportJob::WriteSound(int64_t f) {
  const int32_t rate = in_->values[kParamAudioRate];
  const int64_t samples = SamplesOfFrame(f, rate, rate_);
  const int32_t r =
      in_->sequenceAudioSuite->GetAudio(in_->audioRenderID, uint32_t(samples), channelPointers_, 1);
  if (r != 0) {
    Fail(r, "The host could not render the sound of frame " + std::to_string(f) + " (result " +
                std::to_string(r) + ").");
    return r;
  }
  if (!ConvertAudio(in_->audioSuite, channelPointers_, uint32_t(channels_), uint32_t(samples),
                    *map_, &interleaved_)) {
    return Fail(exportReturn_ErrWriteErr, "The host could not convert the sound of frame " +
                                              std::to_string(f) + " to " +
                                              std::to_string(map_->bits) + "-bit samples.");
  }
  sound_.samples = interleaved_.data();
  sound_.byteCount = int32_t(interleaved_.size());
  if (writer_->WriteAudioSample(&sound_) != kPnErrSuccess) {
    return Fail(
        exportReturn_ErrWriteErr,
        PnLastFailureTextOr("The sound of frame " + std::to_string(f) + " could not be written."));
  }
  return exportReturn_ErrNone;
}

int32_t ExportJob::Finish(int32_t result) {
  const PnErr closed = writer_->Close();
  if (closed != kPnErrSuccess && result == exportReturn_ErrNone)
    result =
        Fail(exportReturn_ErrWriteErr, PnLastFailureTextOr("The files could not be finished."));
  // A movie cut short (cancelled, or a render that failed) is no movie of
  // the sequence: it goes again. (One that could not be finished was
  // never given its name.) The frames of a sequence stay, each whole.
  if (movie_ && closed == kPnErrSuccess && result != exportReturn_ErrNone)
    writer_->DeleteLastCreateFile();
  writer_.reset();
  if (audioRenderer_) in_->sequenceAudioSuite->ReleaseAudioRenderer(pluginID_, in_->audioRenderID);
  if (videoRenderer_) in_->sequenceRenderSuite->ReleaseVideoRenderer(pluginID_, in_->videoRenderID);
  in_->audioRenderID = in_->videoRenderID = 0;
  return result;
}

}  // namespace

int32_t DoExport(ExporterInstance* in, exDoExportRec* rec) { return ExportJob(in, rec).Run(); }
