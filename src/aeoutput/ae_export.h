// CAEExport: one output module of the compositing host, one object per file
// type. Its entry registers it (a death hook, the module's description and
// its table of callbacks); the callbacks find the object again through the
// host's data, write their name to standard output and call the operation
// of the same name. Behind them: the options record, the settings dialog,
// and the write road StartAdding -> AddFrame or OutputFrame, AddSoundChunk
// -> EndAdding through the module's media writer.
//
// No exception leaves an operation (the callbacks catch what might), and a
// suite the host does not give ends the operation with
// A_Err_MISSING_SUITE.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aeoutput/ae_export_media_info.h"
#include "aeoutput/ae_export_sound.h"
#include "hostsdk/ae_io.h"
#include "hostsdk/ae_suite_handler.h"
#include "media/pn_media_file_base.h"

struct PnMediaFormat;

class CAEExport {
 public:
  // The module of a format of the registry: its signature and file type,
  // its names and extension, its writer; a movie writes its sound into its
  // file, an image sequence one file per frame.
  explicit CAEExport(const PnMediaFormat& format);
  virtual ~CAEExport();
  CAEExport(const CAEExport&) = delete;
  CAEExport& operator=(const CAEExport&) = delete;

  // Registers the module with the host; the result is that of the last
  // registration step, or the first that failed.
  virtual A_Err Open(const SPBasicSuite* basic, AEGP_PluginID pluginId);
  virtual A_Err Close();

  virtual A_Err AddFrame(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long frameIndex,
                         A_long frames, const PF_EffectWorld* layer, const PF_Point* origin,
                         A_Boolean wasCompressed, AEIO_InterruptFuncs* inter);
  virtual A_Err AddSoundChunk(AEIO_BasicData* basic, AEIO_OutSpecH outH, const A_Time* start,
                              A_u_long samples, const void* data);
  virtual A_Err AddMarker(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long frameIndex,
                          AEGP_MarkerValP marker, AEIO_InterruptFuncs* inter);
  virtual A_Err DisposeOutputOptions(AEIO_BasicData* basic, void* options);
  virtual A_Err EndAdding(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long flags);
  virtual A_Err Flush(AEIO_BasicData* basic, AEIO_OutSpecH outH);
  virtual A_Err GetDepths(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                          AEIO_SupportedDepthFlags* which);
  virtual A_Err GetOutputInfo(AEIO_BasicData* basic, AEIO_OutSpecH outH, AEIO_Verbiage* verbiage);
  virtual A_Err GetOutputSuffix(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_char* suffix);
  virtual A_Err GetSizes(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_u_longlong* freeSpace,
                         A_u_longlong* fileSize);
  virtual A_Err Idle(AEIO_BasicData* basic, AEIO_ModuleSignature sig, AEIO_IdleFlags* flags);
  virtual A_Err OutputFrame(AEIO_BasicData* basic, AEIO_OutSpecH outH, const PF_EffectWorld* layer);
  virtual A_Err SeqOptionsDlg(AEIO_BasicData* basic, AEIO_InSpecH inH, A_Boolean* userInteracted);
  virtual A_Err SetOutputFile(AEIO_BasicData* basic, AEIO_OutSpecH outH, const A_UTF16Char* path);
  virtual A_Err SetUserData(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_u_long type,
                            A_u_long index, const AEIO_Handle data);
  virtual A_Err StartAdding(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long flags);
  virtual A_Err UserOptionsDialog(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                                  const PF_EffectWorld* sample, A_Boolean* userInteracted);
  virtual A_Err VerifyFileImportable(AEIO_BasicData* basic, AEIO_ModuleSignature sig,
                                     const A_UTF16Char* path, A_Boolean* importable);
  virtual A_Err WriteLabels(AEIO_BasicData* basic, AEIO_OutSpecH outH, AEIO_LabelFlags* written);
  virtual A_Err InitOutputSpec(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                               A_Boolean* userInteracted);
  virtual A_Err GetFlatOutputOptions(AEIO_BasicData* basic, AEIO_OutSpecH outH, AEIO_Handle* flat);
  virtual A_Err OutputInfoChanged(AEIO_BasicData* basic, AEIO_OutSpecH outH);
  virtual A_Err DeathHook(AEGP_GlobalRefcon pluginRefcon, AEGP_DeathRefcon refcon);
  // Writes the text and a line end to standard output.
  virtual void Log(const char* text);
  // The module's writer, made with new (the format's handler).
  virtual PnMediaFileBase* FileFactory();
  // Copies a whole record, or writes the defaults when source is null.
  virtual void CopyXMInfo(AEExportMediaInfo* destination, const AEExportMediaInfo* source);

  uint32_t QueryTypeCode() const { return typeCode_; }
  AEGP_PluginID QueryPluginId() const { return pluginId_; }

 protected:
  // The write road's shared part of AddFrame and OutputFrame.
  A_Err WriteFrame(AEIO_BasicData* basic, AEIO_OutSpecH outH, const PF_EffectWorld* layer,
                   bool continuous);
  // Reads the output's path (host style) into outputPath_ as POSIX UTF-16
  // and frees the host's handle; the narrow (UTF-8) form goes to narrow.
  A_Err ReadOutputPath(AEGP_SuiteHandler& suites, AEIO_BasicData* basic, AEIO_OutSpecH outH,
                       std::string* narrow);
  void DeleteWriter();
  // Sends the words of a failed write to the host, the first failure of a
  // render only.
  void TellOnce(AEIO_BasicData* basic, const std::string& text);
  // Hands `bytes` of sound to the writer; the host's answer.
  A_Err WriteSound(AEIO_BasicData* basic, const void* data, int64_t bytes);

  const PnMediaFormat& format_;
  PnMediaFileBase* writer_ = nullptr;
  // Converted or re-ordered frames of the writer's render, kept with it.
  std::vector<uint8_t> work_;
  // The render's sound at the file's time base, and the buffer it is made in.
  AEExportSoundRetimer retimer_;
  std::vector<uint8_t> sound_;
  bool failureTold_ = false;
  char16_t outputPath_[260] = {};
  AEGP_PluginID pluginId_ = 0;
  uint32_t typeCode_;
  char name_[32] = {};
  char extension_[4] = {};
  char regName_[256] = {};
  char shortName_[256] = {};
  bool audio_;
  bool sequence_;
  bool sequenceRegistration_;
};
