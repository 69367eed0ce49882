// The compositing host's suites that its output modules call, each acquired
// by name and version through the basic suite.
#pragma once

#include "hostsdk/ae_io.h"
#include "hostsdk/ae_types.h"

inline constexpr const char* kAEGPRegisterSuite = "AEGP Register Suite";
inline constexpr int32_t kAEGPRegisterSuiteVersion6 = 6;
inline constexpr const char* kAEGPUtilitySuite = "AEGP Utility Suite";
inline constexpr int32_t kAEGPUtilitySuiteVersion10 = 10;
inline constexpr const char* kAEGPIOOutSuite = "AEGP IO Out Suite";
inline constexpr int32_t kAEGPIOOutSuiteVersion7 = 7;
inline constexpr const char* kAEGPMemorySuite = "AEGP Memory Suite";
inline constexpr int32_t kAEGPMemorySuiteVersion1 = 1;
inline constexpr const char* kPFANSISuite = "PF ANSI Suite";
inline constexpr int32_t kPFANSISuiteVersion1 = 1;

// Registration of what a plug-in offers.
struct AEGP_RegisterSuite6 {
  A_Err (*AEGP_RegisterDeathHook)(AEGP_PluginID aegp_plugin_id, AEGP_DeathHook hook,
                                  AEGP_DeathRefcon refcon);
  // The host calls the module's callbacks with refcon in their basic data.
  A_Err (*AEGP_RegisterIO)(AEGP_PluginID aegp_plugin_id, AEGP_IORefcon refcon,
                           const AEIO_ModuleInfo* io_info,
                           const AEIO_FunctionBlock* function_block);
};

struct AEGP_UtilitySuite10 {
  // Registers a plug-in by name; the host answers the identifier it knows
  // the plug-in by from then on.
  A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                 AEGP_PluginID* plugin_id);
};

// What an output module reads of its settings for a render.
struct AEGP_IOOutSuite7 {
  // The module's options for this output (an AEIO_Handle, null when none).
  A_Err (*AEGP_GetOutSpecOptionsHandle)(AEIO_OutSpecH outH, void** optionsPPV);
  // Gives the output new options; the old ones come back for the module to free.
  A_Err (*AEGP_SetOutSpecOptionsHandle)(AEIO_OutSpecH outH, void* optionsPV, void** old_optionsPPV);
  // The output file's path as zero-terminated UTF-16 in a new memory handle
  // that the module frees, in the host's own path style (volume, then
  // folders, separated by ':'). For one-file-per-frame modules, while a
  // frame is written: that frame's file.
  A_Err (*AEGP_GetOutSpecFilePath)(AEIO_OutSpecH outH, AEGP_MemHandle* unicode_pathPH,
                                   A_Boolean* file_reservedPB);
  A_Err (*AEGP_GetOutSpecFPS)(AEIO_OutSpecH outH, A_Fixed* native_fpsP);
  A_Err (*AEGP_GetOutSpecDepth)(AEIO_OutSpecH outH, A_short* depthPS);
  A_Err (*AEGP_GetOutSpecInterlaceLabel)(AEIO_OutSpecH outH, FIEL_Label* interlaceP);
  A_Err (*AEGP_GetOutSpecDuration)(AEIO_OutSpecH outH, A_Time* durationP);
  A_Err (*AEGP_GetOutSpecDimensions)(AEIO_OutSpecH outH, A_long* widthPL, A_long* heightPL);
  // The pixel aspect (horizontal scale factor).
  A_Err (*AEGP_GetOutSpecHSF)(AEIO_OutSpecH outH, A_Ratio* hsfP);
  A_Err (*AEGP_GetOutSpecSoundRate)(AEIO_OutSpecH outH, A_FpLong* rateP);
  A_Err (*AEGP_GetOutSpecSoundEncoding)(AEIO_OutSpecH outH, AEIO_SndEncoding* encodingP);
  A_Err (*AEGP_GetOutSpecSoundSampleSize)(AEIO_OutSpecH outH,
                                          AEIO_SndSampleSize* bytes_per_sampleP);
  A_Err (*AEGP_GetOutSpecSoundChannels)(AEIO_OutSpecH outH, AEIO_SndChannels* num_channelsP);
};

enum : A_long {
  AEGP_MemFlag_NONE = 0,
  AEGP_MemFlag_CLEAR = 1,  // zero-filled
  AEGP_MemFlag_QUIET = 2,
};
using AEGP_MemFlag = A_long;

struct AEGP_MemorySuite1 {
  A_Err (*AEGP_NewMemHandle)(AEGP_PluginID plugin_id, const A_char* what, A_u_longlong size,
                             AEGP_MemFlag flags, AEGP_MemHandle* memPH);
  A_Err (*AEGP_FreeMemHandle)(AEGP_MemHandle memH);
  A_Err (*AEGP_LockMemHandle)(AEGP_MemHandle memH, void** ptr_to_ptr);
  A_Err (*AEGP_UnlockMemHandle)(AEGP_MemHandle memH);
  A_Err (*AEGP_GetMemHandleSize)(AEGP_MemHandle memH, A_u_longlong* sizeP);
  A_Err (*AEGP_ResizeMemHandle)(const A_char* what, A_u_longlong new_size, AEGP_MemHandle memH);
};

// The C library's text calls, as the host offers them.
struct PF_ANSICallbacksSuite1 {
  A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
  A_char* (*strcpy)(A_char* dest, const A_char* src);
};
