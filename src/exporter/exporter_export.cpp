// The export selector: turns the export request and the 17 settings into
// one media writer, renders every frame and its sound through the host,
// converts the pictures into the chosen pixel format, names the frame files
// of an image sequence, writes everything and reports progress.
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
#include "media/pn_media_file_base.h"
#include "media/pn_media_formats.h"
#include "media/pn_media_registry.h"

namespace {

// Host UTF-16 text to wide text.
void WideFromHost(const std::u16string& in, CUtilString* out) {
  std::vector<unsigned short> units(in.begin(), in.end());
  units.push_back(0);
  out->Copy(units.data());
}

// A pixel-format code as its four characters.
std::string CodeText(uint32_t code) {
  char text[5] = {};
  std::memcpy(text, &code, 4);
  return std::string("'") + text + "'";
}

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
    r = audio->ConvertAndInterleaveTo16BitInteger(channels, reinterpret_cast<int16_t*>(out->data()), count, samples);
  } else if (map.bits == 24) {
    r = audio->ConvertAndInterleaveTo24BitInteger(channels, reinterpret_cast<char*>(out->data()), count, samples);
  } else {
    r = audio->ConvertAndInterleaveTo32BitInteger(channels, reinterpret_cast<int32_t*>(out->data()), count, samples);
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

}  // namespace

int32_t DoExport(ExporterInstance* in, exDoExportRec* rec) {
  bool video = rec->exportVideo != 0;
  bool audio = rec->exportAudio != 0;
  if (!video && !audio) return exportReturn_ErrNone;
  if (!in->exportParamSuite || !in->exportFileSuite || !in->timeSuite ||
      !in->sequenceRenderSuite || !in->sequenceAudioSuite || !in->exportProgressSuite ||
      !in->audioSuite || !in->ppixSuite) {
    return exportReturn_ErrMemory;
  }
  const uint32_t pluginID = rec->exporterPluginID;
  PnClearLastFailure();
  ReadAllParams(in, pluginID);
  const int32_t* v = in->values;

  // Settings outside their tables (a record from elsewhere) cannot be
  // written; say so rather than read past a table.
  FrameSize size{};
  Ratio rate{}, chosenAspect{};
  if (!FindFrameRes(v[kParamResolution], &size) || !FindFrameRate(v[kParamFrameRate], &rate) ||
      !FindAspect(v[kParamPixelAspect], &chosenAspect)) {
    return TellFailure(in, pluginID, exportReturn_ErrOther,
                       "The settings hold a frame size, frame rate or pixel aspect this exporter "
                       "does not offer.");
  }
  const uint32_t codec = uint32_t(v[kParamCodec]);
  const PnMediaFormat* fileFormat = ExportFormatOf(rec->fileType);
  const bool movie = fileFormat && ExportsMovie(*fileFormat);
  const PictureSettings picture = ReadPictureSettings(v, size, movie);
  const uint32_t fileCode = WrittenPixelFormat(picture);

  uint32_t sources[6] = {};
  const int32_t sourceCount = HostFormatsFor(picture, sources, 6);
  // Without a host format that converts to the codec there is nothing to
  // render the pictures in: a failure, not an empty success.
  if (video && sourceCount == 0) {
    return TellFailure(in, pluginID, exportReturn_ErrBadPixelFormat,
                       "No picture the host renders converts to the codec " + CodeText(codec) + ".");
  }

  const int32_t fields = v[kParamFields];
  SequenceRender_ParamsRec request{};
  request.inRequestedPixelFormatArray = sources;
  request.inRequestedPixelFormatArrayCount = sourceCount;
  request.inWidth = size.width;
  request.inHeight = size.height;
  request.inPixelAspectRatioNumerator = chosenAspect.numerator;
  request.inPixelAspectRatioDenominator = chosenAspect.denominator;
  request.inRenderQuality = kPrRenderQuality_High;
  request.inFieldType = fields;
  request.inDeinterlace = fields == 0 ? 1 : 0;
  request.inDeinterlaceQuality = 0;
  request.inCompositeOnBlack = 1;

  const AudioMapEntry* map = FindAudioMap(v[kParamAudioSize]);
  // A sample size the exporter does not know leaves no way to write the
  // sound; the pictures still go.
  if (!map) audio = false;
  auto format = std::make_unique<PnMediaWriteFormat>();
  std::memset(format.get(), 0, sizeof *format);
  format->mediaType = video && audio ? (movie ? kPnMediaMovieWithAudio : kPnMediaVideoAudioFiles)
                                     : video ? kPnMediaVideo : kPnMediaAudio;
  format->image.pixelFormat = codec;
  format->image.orientation = picture.bottomToTop ? kPnBottomToTop : kPnTopToBottom;
  format->image.fieldOrder = fields == 1 ? kPnFieldUpperFirst : fields == 2 ? kPnFieldLowerFirst
                                                                            : kPnFieldProgressive;
  format->image.width = size.width;
  format->image.height = size.height;
  const Ratio aspect = WrittenPixelAspect(size, chosenAspect);
  format->image.parNum = aspect.numerator;
  format->image.parDen = aspect.denominator;
  format->image.reserved[0] = format->image.reserved[1] = -1;
  format->openFirst = movie ? 1 : 0;
  if (map) {
    format->audio.audioFormat = map->format;
    format->audio.bits = map->bits;
    format->audio.bigEndian = map->bigEndian;
  }
  const int32_t channels = v[kParamAudioChannels] == 1 ? 1 : 2;
  format->audio.channels = uint32_t(channels);
  format->audio.tracks = 1;
  format->audio.sampleRate = float(v[kParamAudioRate]);
  format->timeScale = uint32_t(rate.numerator);
  format->timeRate = uint32_t(rate.denominator);

  std::unique_ptr<PnMediaFileBase> writer(fileFormat ? fileFormat->create() : nullptr);
  if (!writer) return exportReturn_UnknownFileType;

  // The output path, and the clip's name and folder in it.
  int32_t length = 0;
  std::u16string path16;
  if (in->exportFileSuite->GetPlatformPath(rec->fileObject, &length, nullptr) == 0 && length > 0) {
    path16.assign(size_t(length), u'\0');
    if (in->exportFileSuite->GetPlatformPath(rec->fileObject, &length, path16.data()) != 0) path16.clear();
  }
  if (path16.empty()) {
    return TellFailure(in, pluginID, exportReturn_ErrOpenErr, "The host gave no output file.");
  }
  path16.resize(std::char_traits<char16_t>::length(path16.c_str()));
  auto path = std::make_unique<CUtilString>();
  auto name = std::make_unique<CUtilString>();
  auto folder = std::make_unique<CUtilString>();
  WideFromHost(path16, path.get());
  path->ExtractName(*name);
  path->ExtractDirectory(*folder);
  {
    // Renders into a preview folder carry no sound.
    wchar_t tail[5] = {};
    const int n = folder->QueryLen();
    if (n > 4) {
      std::vector<wchar_t> text(size_t(n) + 1);
      folder->QueryString(text.data());
      std::wcsncpy(tail, text.data() + n - 4, 4);
      if (std::wcscmp(tail, L".PRV") == 0) audio = false;
    }
  }
  if (!audio && format->mediaType != kPnMediaVideo) {
    format->mediaType = kPnMediaVideo;
    std::memset(&format->audio, 0, sizeof format->audio);
  }

  PrTime ticksPerSecond = 0;
  in->timeSuite->GetTicksPerSecond(&ticksPerSecond);
  if (ticksPerSecond <= 0) {
    return TellFailure(in, pluginID, exportReturn_ErrOther, "The host's clock could not be read.");
  }
  const int64_t first = FrameOfTime(rec->startTime, ticksPerSecond, rate);
  const int64_t last = FrameOfTime(rec->endTime, ticksPerSecond, rate);
  const PrTime frameDuration = rate.denominator * (ticksPerSecond / rate.numerator);

  int32_t start = 0, width = 0;
  wchar_t startText[32] = {};
  if (!movie) {
    width = std::max(name->QueryTrailingNumberSize(int(last - first + 1)),
                     name->QueryTrailingNumberDigits());
    start = name->QueryTrailingNumber();
    std::swprintf(startText, 32, L"%0*d", width, start);
    name->StripTrailingNumber();
  }

  std::vector<wchar_t> nameText(size_t(name->QueryLen()) + 1), folderText(size_t(folder->QueryLen()) + 1);
  name->QueryString(nameText.data());
  folder->QueryString(folderText.data());
  wchar_t extension[16] = {};
  writer->GetMediaImageExtension(extension);
  // Refused before anything is made: frame files or a side-car that exist
  // already, names the file system cannot take.
  if (!movie && video &&
      !SequenceTargetsFree(folderText.data(), nameText.data(), start, last - first, width, extension)) {
    return TellFailure(in, pluginID, exportReturn_ErrOpenErr, PnLastFailureText());
  }
  writer->SetMetadataSize(rec->reserveMetaDataSpace);
  if (const PnErr created = writer->CreateMediaFile(nameText.data(), movie ? nullptr : startText,
                                                    folderText.data(), folderText.data(),
                                                    format.get(), 4, 31, 1)) {
    writer->Close();
    return TellFailure(in, pluginID, exportReturn_ErrOpenErr, PnLastFailureTextOr(PnErrText(created)));
  }

  // The pictures.
  in->videoRenderID = 0;
  bool videoRenderer = false;
  if (video) {
    videoRenderer = in->sequenceRenderSuite->MakeVideoRenderer(pluginID, &in->videoRenderID, frameDuration) == 0;
    video = videoRenderer;
  }
  const int32_t pitch = CUtilFrame::FindPitchByType(fileCode, size.width);
  auto image = std::make_unique<PnImageWriteFormat>();
  std::memset(image.get(), 0, sizeof *image);
  image->flags = WrittenFlags(picture);
  image->pixelFormat = fileCode;
  image->width = size.width;
  image->height = uint32_t(size.height);
  image->bytesPerRow = uint32_t(pitch);
  image->orientation = kPnTopToBottom;
  image->matrix = picture.matrix;
  image->explicitName = movie ? 0 : 1;
  image->frameMetaData.flags = 0;
  image->frameMetaData.timeCodeType = 2;
  image->frameMetaData.dropFrame = 0;
  image->frameMetaData.timeCodeScale = 30000;
  image->frameMetaData.timeCodeRate = 1000;

  // The sound.
  in->audioRenderID = 0;
  bool audioRenderer = false;
  if (audio) {
    // The host fills as many channel buffers as the channel type has; ask
    // for the layout of the buffers held here (a Channels value above
    // stereo, from a record made elsewhere, is written as stereo).
    audioRenderer = in->sequenceAudioSuite->MakeAudioRenderer(
                        pluginID, rec->startTime, PrAudioChannelType(channels),
                        kPrAudioSampleType_32BitFloat, float(v[kParamAudioRate]), &in->audioRenderID) == 0;
    audio = audioRenderer;
  }
  PnAudioWriteFormat sound;
  std::memset(&sound, 0, sizeof sound);
  sound.track = 0;
  sound.reserved2[0] = 1;
  std::memset(sound.reserved2 + 1, 0xFF, 4);
  const int64_t maxSamples = MaxSamplesPerFrame(v[kParamAudioRate], rate);
  std::vector<std::vector<float>> channelBuffers(2, std::vector<float>(size_t(audio ? maxSamples : 0)));
  float* channelPointers[2] = {channelBuffers[0].data(), channelBuffers[1].data()};
  std::vector<uint8_t> interleaved;

  int32_t result = exportReturn_ErrNone;
  const uint32_t fileBytes = format->image.fileBytes;
  for (int64_t f = first, k = 0; f < last; ++f, ++k) {
    result = in->exportProgressSuite->UpdateProgressPercent(pluginID, float(f - first) / float(last - first));
    if (result != 0) break;
    if (video) {
      SequenceRender_GetFrameReturnRec rendered{};
      result = in->sequenceRenderSuite->RenderVideoFrame(in->videoRenderID, PrTime(f * frameDuration),
                                                         &request, kRenderCacheType_None, &rendered);
      if (result != 0) {
        TellFailure(in, pluginID, result,
                    "The host could not render frame " + std::to_string(f) + " (result " +
                        std::to_string(result) + ").");
        break;
      }
      CUtilFrame* host = CUtilFrame::Factory(UtilFrameType(1), in->sweetPea);
      CUtilFrame* file = CUtilFrame::Factory(UtilFrameType(6), in->sweetPea);
      PnErr written = -2;
      if (host && file && host->Open(rendered.outFrame, 0, false) &&
          file->Open(size.width, size.height, pitch, int(fileCode), int(fileBytes)) &&
          ConvertPicture(picture, host, file)) {
        std::wstring frameName;
        if (!movie) {
          frameName = SequenceFrameName(folderText.data(), nameText.data(), start + k, width, extension);
          image->explicitWidePath = frameName.data();
        }
        image->frameNumber = int32_t(f);
        image->source = static_cast<const uint8_t*>(file->QueryBuffer());
        image->sourceSize = fileBytes;
        written = writer->WriteImageFrame(image.get());
      }
      if (host) {
        host->Close();
        delete host;
      }
      if (file) {
        file->Close();
        delete file;
      }
      in->ppixSuite->Dispose(rendered.outFrame);
      // A frame that could not be converted or written fails the export:
      // a file with frames missing is no success.
      if (written != 0) {
        result = TellFailure(in, pluginID, exportReturn_ErrWriteErr,
                             PnLastFailureTextOr("Frame " + std::to_string(f) +
                                                 " could not be converted to " + CodeText(codec) + "."));
        break;
      }
    }
    if (audio) {
      const int64_t samples = SamplesOfFrame(f, v[kParamAudioRate], rate);
      result = in->sequenceAudioSuite->GetAudio(in->audioRenderID, uint32_t(samples), channelPointers, 1);
      if (result != 0) {
        TellFailure(in, pluginID, result,
                    "The host could not render the sound of frame " + std::to_string(f) + " (result " +
                        std::to_string(result) + ").");
        break;
      }
      if (!ConvertAudio(in->audioSuite, channelPointers, uint32_t(channels), uint32_t(samples), *map, &interleaved)) {
        result = TellFailure(in, pluginID, exportReturn_ErrWriteErr,
                             "The host could not convert the sound of frame " + std::to_string(f) +
                                 " to " + std::to_string(map->bits) + "-bit samples.");
        break;
      }
      sound.samples = interleaved.data();
      sound.byteCount = int32_t(interleaved.size());
      if (writer->WriteAudioSample(&sound) != 0) {
        result = TellFailure(in, pluginID, exportReturn_ErrWriteErr,
                             PnLastFailureTextOr("The sound of frame " + std::to_string(f) +
                                                 " could not be written."));
        break;
      }
    }
  }
  const PnErr closed = writer->Close();
  if (closed != 0 && result == exportReturn_ErrNone) {
    result = TellFailure(in, pluginID, exportReturn_ErrWriteErr,
                         PnLastFailureTextOr("The files could not be finished."));
  }
  // A movie cut short (cancelled, or a render that failed) is no movie of
  // the sequence: it goes again. (One that could not be finished was
  // never given its name.) The frames of a sequence stay, each whole.
  if (movie && closed == 0 && result != exportReturn_ErrNone) writer->DeleteLastCreateFile();
  writer.reset();
  if (audioRenderer) in->sequenceAudioSuite->ReleaseAudioRenderer(pluginID, in->audioRenderID);
  if (videoRenderer) in->sequenceRenderSuite->ReleaseVideoRenderer(pluginID, in->videoRenderID);
  in->audioRenderID = in->videoRenderID = 0;
  return result;
}
