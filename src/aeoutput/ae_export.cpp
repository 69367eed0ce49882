/*
 * Registers an output module with the compositing host and answers the host's simpler requests.
 * The constructor derives names, type code and the movie or sequence behaviour from a format
 * record, and Open passes them on with the callback table. Many operations have fixed answers:
 * they report success or send the host back to its default handling. GetOutputInfo describes the
 * output through a temporary writer, while writer_ belongs to the render and is released by
 * DeleteWriter.
 */
#include "aeoutput/ae_export.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "aeoutput/ae_export_callbacks.h"
#include "aeoutput/ae_export_options.h"
#include "media/pn_media_registry.h"

namespace {

// Module flags: output to files, with sound; the movie module takes
// continuous frames, the others one still file per frame (with the host's
// sequence handling and two capabilities the host reads for itself).
constexpr A_long kMovieModuleFlags = 0x44000036;
constexpr A_long kSequenceModuleFlags = 0x4400106E;
constexpr A_long kModuleFlags2 = 16;
constexpr A_long kMaxWidth = 4096;
constexpr A_long kMaxHeight = 3112;
// 8-bit, 16-bit and float frames, each with and without alpha.
constexpr AEIO_SupportedDepthFlags kSupportedDepths = 0xD8C0;

// Copies as much of the text as fits, always terminated.
template <size_t N>
void CopyText(char (&out)[N], const char* text) {
  // The bound i + 1 < N keeps one place for the terminator: an array of 4 takes "jpe" from "jpeg".
  // A null text gives an empty string.
  size_t i = 0;
  for (; text && i + 1 < N && text[i] != '\0'; ++i) out[i] = text[i];
  out[i] = '\0';
}

}  // namespace

// The format is held by reference and used again by FileFactory, so it must outlive the module.
// Sound and sequence exclude each other here: audio_ is the opposite of sequence.
CAEExport::CAEExport(const PnMediaFormat& format)
    : format_(format),
      typeCode_(format.moduleSignature),
      audio_(!format.sequence),
      sequence_(format.sequence),
      sequenceRegistration_(format.sequence) {
  std::snprintf(name_, sizeof name_, "QOR %s", format.key);
  CopyText(extension_, format.Extension());
  CopyText(regName_, format.moduleRegistration);
  CopyText(shortName_, format.key);
}

CAEExport::~CAEExport() { DeleteWriter(); }

// Closes the writer before deleting it and drops the frame buffer that goes with its render. The
// pointer is then null, so calling this again, as the destructor does after Close, does nothing.
void CAEExport::DeleteWriter() {
  if (!writer_) return;
  writer_->Close();
  delete writer_;
  writer_ = nullptr;
  work_ = {};
}

// Runs three registrations in order: death hook, output module, then the plug-in's name. A failure
// returns at once and leaves the earlier steps in place.
A_Err CAEExport::Open(const SPBasicSuite* basic, AEGP_PluginID pluginId) {
  AEGP_SuiteHandler suites(basic);
  pluginId_ = pluginId;
  const AEGP_RegisterSuite6* reg = suites.RegisterSuite6();
  if (!reg) return A_Err_MISSING_SUITE;
  // The host is given this object's address here and again in AEGP_RegisterIO, so the object must
  // not move or go away while the host may still call back.
  A_Err err = reg->AEGP_RegisterDeathHook(pluginId, &AEExportDeathHook, this);
  if (err != A_Err_NONE) return err;

  AEIO_ModuleInfo info;
  // Clears the record so that fields not set below reach the host as zero.
  std::memset(&info, 0, sizeof info);
  info.sig = typeCode_;
  CopyText(info.name, name_);
  info.flags = sequenceRegistration_ ? kSequenceModuleFlags : kMovieModuleFlags;
  info.flags2 = kModuleFlags2;
  info.max_width = kMaxWidth;
  info.max_height = kMaxHeight;
  info.num_filetypes = 1;
  info.num_extensions = 1;
  info.num_clips = 0;
  info.create_kind.type = typeCode_;
  info.create_kind.creator = -1;
  // A four-byte code, not a C string: "mov" becomes ".mov" with no terminator, which is why memcpy
  // copies it. A two-letter extension leaves the last byte zero.
  const char dotExtension[4] = {'.', extension_[0], extension_[1], extension_[2]};
  std::memcpy(info.create_ext, dotExtension, 4);
  // The first kind identifies files by the type code, the two after it by the dotted extension.
  info.read_kinds[0].type = typeCode_;
  info.read_kinds[0].creator = -1;
  std::memcpy(&info.read_kinds[1], dotExtension, 4);
  std::memcpy(&info.read_kinds[2], dotExtension, 4);

  AEIO_FunctionBlock block;
  std::memset(&block, 0, sizeof block);
  // The table has to be filled before AEGP_RegisterIO receives it; entries not filled stay zero.
  AEExportFillCallbacks(&block);
  err = reg->AEGP_RegisterIO(pluginId, this, &info, &block);
  if (err != A_Err_NONE) return err;

  const AEGP_UtilitySuite10* utility = suites.UtilitySuite10();
  if (!utility) return A_Err_MISSING_SUITE;
  AEGP_PluginID registered = 0;
  err = utility->AEGP_RegisterWithAEGP(nullptr, regName_, &registered);
  // From here on the id the host returned replaces the one passed in. If this step fails, the
  // passed id stays.
  if (err == A_Err_NONE) pluginId_ = registered;
  return err;
}

// Releases the render's writer only; the registrations made by Open are not undone.
A_Err CAEExport::Close() {
  DeleteWriter();
  return A_Err_NONE;
}

void CAEExport::Log(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  // Flushed per call, so the line is passed on even when standard output is buffered, as it is
  // into a pipe or file.
  std::fflush(stdout);
}

// The caller owns the new writer: GetOutputInfo keeps its own in a unique_ptr, and DeleteWriter
// deletes the one in writer_.
PnMediaFileBase* CAEExport::FileFactory() { return format_.create(); }

void CAEExport::CopyXMInfo(AEExportMediaInfo* destination, const AEExportMediaInfo* source) {
  // Without a destination nothing is done, whatever the source.
  if (!destination) return;
  if (source) {
    std::memcpy(destination, source, sizeof *destination);
  } else {
    AEExportDefaultInfo(destination);
  }
}

// ---- Operations with fixed answers ------------------------------------------------

A_Err CAEExport::AddMarker(AEIO_BasicData*, AEIO_OutSpecH, A_long, AEGP_MarkerValP,
                           AEIO_InterruptFuncs*) {
  return A_Err_NONE;
}

A_Err CAEExport::Flush(AEIO_BasicData*, AEIO_OutSpecH) { return A_Err_NONE; }

A_Err CAEExport::Idle(AEIO_BasicData*, AEIO_ModuleSignature, AEIO_IdleFlags*) { return A_Err_NONE; }

A_Err CAEExport::SetUserData(AEIO_BasicData*, AEIO_OutSpecH, A_u_long, A_u_long,
                             const AEIO_Handle) {
  return A_Err_NONE;
}

A_Err CAEExport::DeathHook(AEGP_GlobalRefcon, AEGP_DeathRefcon) { return A_Err_NONE; }

A_Err CAEExport::GetDepths(AEIO_BasicData*, AEIO_OutSpecH, AEIO_SupportedDepthFlags* which) {
  if (!which) return A_Err_PARAMETER;
  *which = kSupportedDepths;
  return A_Err_NONE;
}

// The host does these itself.
A_Err CAEExport::GetOutputSuffix(AEIO_BasicData*, AEIO_OutSpecH, A_char*) {
  return AEIO_Err_USE_DFLT_CALLBACK;
}
A_Err CAEExport::GetSizes(AEIO_BasicData*, AEIO_OutSpecH, A_u_longlong*, A_u_longlong*) {
  return AEIO_Err_USE_DFLT_CALLBACK;
}
A_Err CAEExport::SetOutputFile(AEIO_BasicData*, AEIO_OutSpecH, const A_UTF16Char*) {
  return AEIO_Err_USE_DFLT_CALLBACK;
}
A_Err CAEExport::WriteLabels(AEIO_BasicData*, AEIO_OutSpecH, AEIO_LabelFlags*) {
  return AEIO_Err_USE_DFLT_CALLBACK;
}

A_Err CAEExport::VerifyFileImportable(AEIO_BasicData*, AEIO_ModuleSignature, const A_UTF16Char*,
                                      A_Boolean* importable) {
  // Every path is accepted without being looked at.
  if (importable) *importable = 1;
  return A_Err_NONE;
}

A_Err CAEExport::SeqOptionsDlg(AEIO_BasicData* basic, AEIO_InSpecH, A_Boolean*) {
  // The message is optional: without a message function the call still succeeds, and the
  // interaction flag is left untouched.
  if (basic && basic->msg_func) basic->msg_func(AEIO_Message_INFO, "Sequence options dialog");
  return A_Err_NONE;
}

// ---- What the host shows of an output ---------------------------------------------

A_Err CAEExport::GetOutputInfo(AEIO_BasicData* basic, AEIO_OutSpecH outH, AEIO_Verbiage* verbiage) {
  if (!basic || !verbiage) return A_Err_PARAMETER;
  // A writer of its own, so that the host can ask for a description without disturbing the render
  // that writer_ serves.
  std::unique_ptr<PnMediaFileBase> writer(FileFactory());
  if (!writer) return A_Err_GENERIC;
  AEGP_SuiteHandler suites(basic->pica_basicP);
  AEExportOptions options(suites, outH);
  if (options.Error() != A_Err_NONE) return options.Error();
  const PF_ANSICallbacksSuite1* ansi = suites.ANSICallbacksSuite1();
  if (!ansi) return A_Err_MISSING_SUITE;

  // The texts are first built in local buffers of the same size as the host's fields. They are cut
  // to fit there, so the unbounded strcpy calls below cannot overrun the fields.
  char type[sizeof verbiage->type];
  CopyText(type, shortName_);
  char subType[sizeof verbiage->sub_type];
  PnImageWriteFormatDescription format{};
  // A failed lookup is not an error of this method: the text then says that there are no video
  // formats, and the host still gets a full answer.
  if (writer->GetImageWriteFormatDescription(options.Info().imageFormat, &format) ==
      kPnErrSuccess) {
    // The name may fill its array completely, so it is terminated before %s reads it.
    format.name[sizeof format.name - 1] = '\0';
    std::snprintf(subType, sizeof subType, "Format: %s\n", format.name);
  } else {
    std::snprintf(subType, sizeof subType, "Format: No Video Formats\n");
  }
  ansi->strcpy(verbiage->name, "QOR");
  ansi->strcpy(verbiage->type, type);
  ansi->strcpy(verbiage->sub_type, subType);
  // The result is kept until the writer has been closed, then becomes the answer of the method.
  // The texts are already filled in even if unlocking fails.
  const A_Err unlocked = options.Unlock();
  writer->Close();
  return unlocked;
}

A_Err CAEExport::OutputInfoChanged(AEIO_BasicData* basic, AEIO_OutSpecH outH) {
  if (!basic) return A_Err_PARAMETER;
  // Cleared before anything can fail, so a path from the earlier settings does not survive a
  // change.
  outputPath_[0] = u'\0';
  AEGP_SuiteHandler suites(basic->pica_basicP);
  const AEGP_IOOutSuite7* io = suites.IOOutSuite7();
  if (!io) return A_Err_MISSING_SUITE;
  // Read to see the host answers; nothing here is kept.
  void* options = nullptr;
  FIEL_Label interlace{};
  A_short depth = 0;
  A_long width = 0, height = 0;
  A_Fixed fps = 0;
  A_FpLong soundRate = 0;
  AEIO_SndSampleSize sampleSize = 0;
  AEIO_SndChannels channels = 0;
  // Each query runs only if those before it succeeded, so the first error is the one returned: if
  // the depth cannot be read, dimensions, frame rate and sound are not asked for.
  A_Err err = io->AEGP_GetOutSpecOptionsHandle(outH, &options);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecInterlaceLabel(outH, &interlace);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecDepth(outH, &depth);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecDimensions(outH, &width, &height);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecFPS(outH, &fps);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecSoundRate(outH, &soundRate);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecSoundSampleSize(outH, &sampleSize);
  if (err == A_Err_NONE) err = io->AEGP_GetOutSpecSoundChannels(outH, &channels);
  return err;
}
