// The write road of CAEExport: StartAdding makes the module's writer and its
// clip, AddFrame (continuous writes) or OutputFrame (one file per frame)
// hand each frame to it, AddSoundChunk each piece of sound, EndAdding
// finishes the files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "aeoutput/ae_export.h"
#include "aeoutput/ae_export_layer.h"
#include "aeoutput/ae_export_options.h"
#include "aeoutput/ae_export_path.h"
#include "cf/cf_path.h"
#include "foundation/pn_failure.h"
#include "foundation/pn_file_metadata.h"
#include "foundation/pn_time_code.h"
#include "frame/pixel_format_codes.h"
#include "frame/pn_image_convert.h"

namespace {

// The host's code for every failure of the writer: the words the host
// shows tell the cause (the writer's own codes are no host's).
constexpr A_Err kFailed = A_Err_PARAMETER;
constexpr int32_t kCreateAccess = kPnAccessOpenAlways;
constexpr size_t kPathChars = 260;  // the path the object keeps, terminator included

void Tell(AEIO_BasicData* basic, const char* text) {
  if (basic && basic->msg_func) basic->msg_func(AEIO_Message_ERROR, text);
}

const char* CreateFailureText(PnErr r) {
  switch (r) {
    case kPnErrInvalidParameter: return "Invalid Parameter.";
    case kPnErrHandleAlreadyOpen: return "Handle Already Open.";
    case kPnErrVideoFormatNotSupported: return "Video Format Not Supported.";
    case kPnErrEncodeResolution: return "Not A Valid Resolution.";
    default: return "Unknown Failure.";
  }
}

// Why the writer failed: the file and the system's reason, or the setting
// refused, as the layers below noted it; else `otherwise`.
std::string FailureText(const char* otherwise) { return PnLastFailureTextOr(otherwise); }

bool IsDV(uint32_t code) { return code == kPixFmt_dv26 || code == kPixFmt_dv51; }

// Why the host's frame cannot be written, in words; empty when it can, and
// code then holds its layout: the one of the render depth agreed with the
// host, whatever its rows' padding.
std::string LayerProblem(const PF_EffectWorld* layer, A_short depth, uint32_t* code) {
  if (!layer || !layer->data || layer->width <= 0 || layer->height <= 0)
    return "The host gave no picture to write.";
  *code = AEExportLayerFormat(depth);
  if (*code == 0)
    return "Frames of " + std::to_string(depth) + " bits per pixel cannot be written.";
  const int64_t bytes = int64_t(AEExportLayerPixelBytes(*code)) * layer->width;
  if (layer->rowbytes < bytes) {
    return "The host's frame rows hold " + std::to_string(layer->rowbytes) + " bytes, fewer than " +
           std::to_string(layer->width) + " pixels of " + std::to_string(depth) +
           " bits per pixel take (" + std::to_string(bytes) + ").";
  }
  // The writers' frame sizes are 32-bit, the 16-bit and float layouts
  // taken as 8 bytes a pixel.
  if (uint64_t(std::max<int64_t>(layer->rowbytes, int64_t(layer->width) * 8)) *
          uint64_t(layer->height) >
      UINT32_MAX)
    return "The frame is too large to write.";
  return "";
}

}  // namespace

A_Err CAEExport::ReadOutputPath(AEGP_SuiteHandler& suites, AEIO_BasicData* basic,
                                AEIO_OutSpecH outH, std::string* narrow) {
  outputPath_[0] = u'\0';
  narrow->clear();
  const AEGP_IOOutSuite7* io = suites.IOOutSuite7();
  const AEGP_MemorySuite1* memory = suites.MemorySuite1();
  if (!io || !memory) return A_Err_MISSING_SUITE;
  AEGP_MemHandle pathH = nullptr;
  A_Boolean reserved = 0;
  A_Err err = io->AEGP_GetOutSpecFilePath(outH, &pathH, &reserved);
  if (err != A_Err_NONE) return err;
  std::u16string hfs;
  if (pathH) {
    A_u_longlong bytes = 0;
    void* p = nullptr;
    err = memory->AEGP_GetMemHandleSize(pathH, &bytes);
    if (err == A_Err_NONE) err = memory->AEGP_LockMemHandle(pathH, &p);
    if (err == A_Err_NONE && p) {
      // The text ends at its terminator or with the handle.
      const auto* units = static_cast<const char16_t*>(p);
      const size_t count = size_t(bytes / sizeof(char16_t));
      size_t length = 0;
      while (length < count && units[length] != u'\0') ++length;
      hfs.assign(units, length);
    }
    if (p) memory->AEGP_UnlockMemHandle(pathH);
    const A_Err released = memory->AEGP_FreeMemHandle(pathH);
    if (err == A_Err_NONE) err = released;
    if (err != A_Err_NONE) return err;
  }
  if (hfs.empty()) return A_Err_NONE;

  std::u16string posix;
  if (!CfHfsPathToPosix(hfs.data(), hfs.size(), posix) || !AEExportUtf16ToUtf8(posix, narrow)) {
    narrow->clear();
    Tell(basic, "Invalid Parameter.");
    return AEIO_Err_BAD_FILENAME;
  }
  // A path that does not fit is refused: a shortened one would name
  // another file.
  if (posix.size() >= kPathChars) {
    narrow->clear();
    Tell(basic, "Output Path Too Long.");
    return AEIO_Err_BAD_FILENAME;
  }
  std::memcpy(outputPath_, posix.data(), posix.size() * sizeof(char16_t));
  outputPath_[posix.size()] = u'\0';
  return A_Err_NONE;
}

A_Err CAEExport::StartAdding(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long) {
  if (!basic) return A_Err_PARAMETER;
  outputPath_[0] = u'\0';
  failureTold_ = false;
  PnClearLastFailure();
  DeleteWriter();
  retimer_ = AEExportSoundRetimer();
  writer_ = FileFactory();
  if (!writer_) return A_Err_GENERIC;
  // Whatever ends the start early leaves no writer behind.
  auto fail = [this](A_Err r) {
    DeleteWriter();
    return r;
  };

  AEGP_SuiteHandler suites(basic->pica_basicP);
  const AEGP_IOOutSuite7* io = suites.IOOutSuite7();
  if (!io) return fail(A_Err_MISSING_SUITE);
  AEExportOptions options(suites, outH);
  if (options.Error() != A_Err_NONE) return fail(options.Error());
  const AEExportMediaInfo& info = options.Info();

  A_long width = 0, height = 0;
  A_Fixed fps = 0;
  FIEL_Label interlace{};
  A_Ratio aspect{};
  A_short depth = 0;
  A_Time duration{};
  A_FpLong soundRate = 0;
  AEIO_SndEncoding encoding = 0;
  AEIO_SndSampleSize sampleSize = 0;
  AEIO_SndChannels channels = 0;
  A_Err err = io->AEGP_GetOutSpecDimensions(outH, &width, &height);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecFPS(outH, &fps);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecInterlaceLabel(outH, &interlace);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecHSF(outH, &aspect);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecDepth(outH, &depth);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecDuration(outH, &duration);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecSoundRate(outH, &soundRate);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecSoundEncoding(outH, &encoding);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecSoundSampleSize(outH, &sampleSize);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecSoundChannels(outH, &channels);
  if (err != A_Err_NONE) return fail(err);

  // The writers take 16- and 32-bit integer samples at 48 or 96 kHz.
  if (channels != 0 && ((soundRate != 48000.0 && soundRate != 96000.0) ||
                        (sampleSize != 2 && sampleSize != 4) || encoding == AEIO_E_SIGNED_FLOAT)) {
    Tell(basic, "Audio Data Not Supported.");
    return fail(kFailed);
  }

  std::string path;
  err = ReadOutputPath(suites, basic, outH, &path);
  if (err != A_Err_NONE) return fail(err);

  PnMediaWriteFormat format;
  std::memset(&format, 0, sizeof format);
  if (channels == 0) {
    format.mediaType = kPnMediaVideo;
  } else if (width == 0 || height == 0) {
    format.mediaType = kPnMediaAudio;
  } else {
    format.mediaType = info.audioInside ? kPnMediaMovieWithAudio : kPnMediaVideoAudioFiles;
  }
  if (format.mediaType != kPnMediaAudio) {
    PnImageWriteFormatDescription chosen{};
    if (writer_->GetImageWriteFormatDescription(info.imageFormat, &chosen) != kPnErrSuccess) {
      Tell(basic, CreateFailureText(kPnErrVideoFormatNotSupported));
      return fail(kFailed);
    }
    PnImageFormatInfo& image = format.image;
    image.pixelFormat = chosen.pixelFormat;
    image.orientation = chosen.orientation;
    image.fieldOrder = kPnFieldProgressive;
    if (interlace.type == FIEL_Type_INTERLACED) {
      image.fieldOrder =
          interlace.order == FIEL_Order_UPPER_FIRST ? kPnFieldUpperFirst : kPnFieldLowerFirst;
    }
    image.width = width;
    image.height = height;
    image.parNum = aspect.num;
    image.parDen = int32_t(aspect.den);
    // The host's NTSC aspect is kept as the one the files carry.
    if (width == 720 && height == 480 && int64_t(aspect.num) * 720 == int64_t(aspect.den) * 648) {
      image.parNum = 640;
      image.parDen = 720;
    }
    image.reserved[0] = image.reserved[1] = -1;
  }
  format.openFirst = audio_ ? 1 : 0;
  format.audio.audioFormat = kPnAudio16au;
  if (channels != 0) {
    format.audio.audioFormat = sampleSize == 2 ? kPnAudio16au : kPnAudio32au;
    format.audio.bits = sampleSize == 2 ? 16 : 32;
    format.audio.bigEndian = 0;
    format.audio.channels = uint32_t(channels);
    format.audio.sampleRate = float(soundRate);
    format.audio.tracks = 1;
  }
  // The file is written at the time base chosen in the settings dialog;
  // without a choice, at the render's own rate.
  uint32_t renderScale = 0, renderRate = 0;
  PnTimeCodeUtil::ConvertDoubleToScaleAndRate(double(fps) / 65536.0, &renderScale, &renderRate);
  uint32_t timeScale = info.timeScale, timeRate = info.timeRate;
  if (!info.timebaseChosen) timeScale = renderScale, timeRate = renderRate;
  format.timeScale = timeScale;
  format.timeRate = timeRate;
  // The sound keeps with the frames at the file's pace.
  retimer_.Start(renderScale, renderRate, timeScale, timeRate, channels, int(sampleSize),
                 std::llround(soundRate));
  PnSetFileMetaDataHeader(&format.metaData);

  std::string folder, clip;
  if (!AEExportSplitPath(path, &folder, &clip)) return fail(AEIO_Err_BAD_FILENAME);
  if (sequence_) clip = AEExportSequenceClipName(clip);
  const PnErr created =
      writer_->CreateMediaFile(clip.c_str(), nullptr, folder.c_str(), folder.c_str(), &format,
                               kCreateAccess, kPnMediaWriteFileFlags, 0);
  if (created != kPnErrSuccess) {
    Tell(basic, FailureText(CreateFailureText(created)).c_str());
    return fail(kFailed);
  }
  return options.Unlock();
}

A_Err CAEExport::AddFrame(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long, A_long,
                          const PF_EffectWorld* layer, const PF_Point*, A_Boolean,
                          AEIO_InterruptFuncs*) {
  return WriteFrame(basic, outH, layer, true);
}

A_Err CAEExport::OutputFrame(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                             const PF_EffectWorld* layer) {
  return WriteFrame(basic, outH, layer, false);
}

A_Err CAEExport::WriteFrame(AEIO_BasicData* basic, AEIO_OutSpecH outH, const PF_EffectWorld* layer,
                            bool continuous) {
  if (!writer_) return A_Err_GENERIC;
  if (!basic) return A_Err_PARAMETER;
  AEGP_SuiteHandler suites(basic->pica_basicP);
  const AEGP_IOOutSuite7* io = suites.IOOutSuite7();
  if (!io) return A_Err_MISSING_SUITE;
  // The frame's layout is that of the depth agreed with the host.
  A_short depth = 0;
  if (const A_Err err = io->AEGP_GetOutSpecDepth(outH, &depth); err != A_Err_NONE) return err;
  uint32_t code = 0;
  if (const std::string problem = LayerProblem(layer, depth, &code); !problem.empty()) {
    TellOnce(basic, problem);
    return kFailed;
  }
  AEExportOptions options(suites, outH);
  if (options.Error() != A_Err_NONE) return options.Error();
  const AEExportMediaInfo& info = options.Info();

  const int32_t width = layer->width;
  const int32_t height = layer->height;
  int64_t rowBytes = layer->rowbytes;
  const uint8_t* pixels = static_cast<const uint8_t*>(layer->data);
  // The host's frame stays as it was: it may go to other outputs too.
  // Work goes into a buffer kept for the whole render.
  std::vector<uint8_t>& work = work_;
  bool working = false;
  if (AEExportNeedsConversion(code)) {
    if (!AEExportToARgB(pixels, rowBytes, width, height, code, &work)) {
      TellOnce(basic, "The frame could not be converted.");
      return kFailed;
    }
    working = true;
    code = kPixFmt_ARgB;
    rowBytes = int64_t(width) * 8;
    pixels = work.data();
  }
  const uint32_t bytes = uint32_t(rowBytes * height);

  if (continuous && width == 720 && height == 576) {
    // PAL DV is lower field first: an upper-first render moves down a line.
    PnMediaWriteFormat written{};
    writer_->GetMediaWriteFormat(&written);
    if (IsDV(written.image.pixelFormat)) {
      FIEL_Label interlace{};
      const A_Err err = io->AEGP_GetOutSpecInterlaceLabel(outH, &interlace);
      if (err != A_Err_NONE) return err;
      if (interlace.type == FIEL_Type_INTERLACED && interlace.order == FIEL_Order_UPPER_FIRST) {
        if (!working) work.assign(pixels, pixels + bytes);
        ReverseFields(work.data(), width, height, code, int(rowBytes), true);
        pixels = work.data();
      }
    }
  }

  PnImageWriteFormat request;
  std::memset(&request, 0, sizeof request);
  request.flags = continuous && info.assumeSmpteRgb ? kPnWriteSourceIsSmpteRange : 0;
  request.pixelFormat = code;
  request.width = width;
  request.height = uint32_t(height);
  request.bytesPerRow = uint32_t(rowBytes);
  request.orientation = kPnTopToBottom;
  request.matrix = AEExportMatrixFor(info, width);
  request.reserved2[0] = 1;
  request.frameNumber = -1;
  request.source = pixels;
  request.sourceSize = bytes;

  if (!continuous) {
    // Each frame file is the one the host names for it.
    std::string path;
    const A_Err err = ReadOutputPath(suites, basic, outH, &path);
    if (err != A_Err_NONE) return err;
    if (sequence_) {
      if (path.empty() || path.size() >= sizeof request.explicitPath) {
        if (!path.empty()) Tell(basic, "Output Path Too Long.");
        return AEIO_Err_BAD_FILENAME;
      }
      std::memcpy(request.explicitPath, path.c_str(), path.size() + 1);
      request.explicitName = 1;
    }
  }
  const PnErr written = writer_->WriteImageFrame(&request);
  options.Unlock();
  if (written == kPnErrSuccess) {
    retimer_.FrameWritten();
    return A_Err_NONE;
  }
  TellOnce(basic, FailureText("The frame could not be written."));
  return kFailed;
}

A_Err CAEExport::AddSoundChunk(AEIO_BasicData* basic, AEIO_OutSpecH outH, const A_Time*,
                               A_u_long samples, const void* data) {
  if (!writer_) return A_Err_GENERIC;
  if (!basic) return A_Err_PARAMETER;
  AEGP_SuiteHandler suites(basic->pica_basicP);
  const AEGP_IOOutSuite7* io = suites.IOOutSuite7();
  if (!io) return A_Err_MISSING_SUITE;
  AEIO_SndChannels channels = 0;
  AEIO_SndSampleSize sampleSize = 0;
  A_Err err = io->AEGP_GetOutSpecSoundChannels(outH, &channels);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecSoundSampleSize(outH, &sampleSize);
  if (err != A_Err_NONE) return err;
  const int64_t bytes = int64_t(channels) * int64_t(sampleSize) * int64_t(samples);
  if (channels < 0 || sampleSize < 0 || bytes > INT32_MAX || (bytes > 0 && !data)) {
    return A_Err_PARAMETER;
  }
  if (!retimer_.Active()) return WriteSound(basic, data, bytes);
  if (!retimer_.Add(data, int64_t(samples), &sound_)) return A_Err_PARAMETER;
  return WriteSound(basic, sound_.data(), int64_t(sound_.size()));
}

A_Err CAEExport::WriteSound(AEIO_BasicData* basic, const void* data, int64_t bytes) {
  if (bytes == 0) return A_Err_NONE;
  PnAudioWriteFormat request;
  std::memset(&request, 0, sizeof request);
  request.track = 0;
  request.reserved2[0] = 1;
  const int32_t none = -1;
  std::memcpy(&request.reserved2[1], &none, 4);
  std::memcpy(&request.reserved2[5], &none, 4);
  request.samples = static_cast<const uint8_t*>(data);
  request.byteCount = int32_t(bytes);
  const PnErr written = writer_->WriteAudioSample(&request);
  if (written == kPnErrSuccess) return A_Err_NONE;
  TellOnce(basic, FailureText("The sound could not be written."));
  return kFailed;
}

void CAEExport::TellOnce(AEIO_BasicData* basic, const std::string& text) {
  // The first failure is the cause; the host has heard it already when
  // finishing fails because of it.
  if (failureTold_) return;
  failureTold_ = true;
  Tell(basic, text.c_str());
}

A_Err CAEExport::EndAdding(AEIO_BasicData* basic, AEIO_OutSpecH, A_long) {
  if (!writer_) return A_Err_NONE;
  // The retimed sound still owed goes first.
  retimer_.Finish(&sound_);
  const A_Err sound = WriteSound(basic, sound_.data(), int64_t(sound_.size()));
  retimer_ = AEExportSoundRetimer();
  // Finishing writes the headers and side files: a failure there is the
  // render's failure.
  const PnErr closed = writer_->Close();
  delete writer_;
  writer_ = nullptr;
  if (sound != A_Err_NONE) return sound;
  if (closed == kPnErrSuccess) return A_Err_NONE;
  TellOnce(basic, FailureText("The files could not be finished."));
  return kFailed;
}
