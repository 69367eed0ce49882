// The compositing host's file-output modules: what a module describes of
// itself when it registers, the callbacks it gives the host, and the
// records that cross those callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsdk/ae_types.h"
#include "hostsdk/sp_basic_suite.h"

// An output module's settings for one render: the host's object, reached
// only through the IO Out suite.
struct AEIO_OutSpecOpaque;
using AEIO_OutSpecH = AEIO_OutSpecOpaque*;
struct AEIO_InSpecOpaque;
using AEIO_InSpecH = AEIO_InSpecOpaque*;
// Options and other data the host keeps for a module: memory handles.
using AEIO_Handle = AEGP_MemHandle;

using AEIO_ModuleSignature = A_u_long;
struct AEIO_InterruptFuncs;
struct AEGP_MarkerValOpaque;
using AEGP_MarkerValP = AEGP_MarkerValOpaque*;

// Shows a text to the user. Levels: 1 information, 2 warning, 3 error.
using AEIO_MessageFunc = A_Err (*)(A_long level, const A_char* text);
inline constexpr A_long AEIO_Message_INFO = 1;
inline constexpr A_long AEIO_Message_WARNING = 2;
inline constexpr A_long AEIO_Message_ERROR = 3;

// Handed to every callback: the basic suite, the module's identifier, the
// message function and the pointer the module registered itself with.
struct AEIO_BasicData {
  A_long flags;
  const SPBasicSuite* pica_basicP;
  AEGP_PluginID aegp_plug_id;
  AEIO_MessageFunc msg_func;
  AEGP_IORefcon aegp_refconPV;
};

// Module flags. The host reads these bits; the others are capabilities it
// does not act on.
enum : A_long {
  AEIO_MFlag_OUTPUT = 0x2,  // writes files
  AEIO_MFlag_FILE = 0x4,    // works on files (not devices)
  AEIO_MFlag_STILL = 0x8,   // one file per frame: OutputFrame with each frame's own path
  AEIO_MFlag_VIDEO = 0x10,  // one file of moving pictures: AddFrame
  AEIO_MFlag_AUDIO = 0x20,  // takes sound chunks
};

// A file type the module makes or reads: a type and creator code, or an
// extension ("." and up to three characters) in the first four bytes.
struct AEIO_FileKind {
  A_u_long type;
  A_long creator;
};

inline constexpr int AEIO_MAX_MODULE_NAME_LEN = 31;
inline constexpr int AEIO_MAX_READ_KINDS = 40;

#pragma pack(push, 1)
// What a module tells about itself when it registers (396 bytes).
struct AEIO_ModuleInfo {
  AEIO_ModuleSignature sig;
  A_char name[AEIO_MAX_MODULE_NAME_LEN + 1];
  A_long flags;  // AEIO_MFlag_...
  A_long flags2;
  A_long max_width;
  A_long max_height;
  A_short num_filetypes;
  A_short num_extensions;
  A_short num_clips;
  A_short pad;
  AEIO_FileKind create_kind;
  A_char create_ext[4];
  AEIO_FileKind read_kinds[AEIO_MAX_READ_KINDS];
  A_char reserved[4];
};
#pragma pack(pop)
static_assert(sizeof(AEIO_ModuleInfo) == 396);
static_assert(offsetof(AEIO_ModuleInfo, name) == 4);
static_assert(offsetof(AEIO_ModuleInfo, flags) == 36);
static_assert(offsetof(AEIO_ModuleInfo, flags2) == 40);
static_assert(offsetof(AEIO_ModuleInfo, max_width) == 44);
static_assert(offsetof(AEIO_ModuleInfo, max_height) == 48);
static_assert(offsetof(AEIO_ModuleInfo, num_filetypes) == 52);
static_assert(offsetof(AEIO_ModuleInfo, num_extensions) == 54);
static_assert(offsetof(AEIO_ModuleInfo, num_clips) == 56);
static_assert(offsetof(AEIO_ModuleInfo, create_kind) == 60);
static_assert(offsetof(AEIO_ModuleInfo, create_ext) == 68);
static_assert(offsetof(AEIO_ModuleInfo, read_kinds) == 72);

// The depths a module takes frames in (GetDepths). A render's depth is the
// bits per pixel: 24 and 32 8-bit, 48 and 64 16-bit, 96 and 128 float;
// the second of each pair carries alpha.
using AEIO_SupportedDepthFlags = A_long;
enum : A_long {
  AEIO_SupportedDepthFlag_DEPTH_24 = 0x40,
  AEIO_SupportedDepthFlag_DEPTH_32 = 0x80,
  AEIO_SupportedDepthFlag_DEPTH_48 = 0x800,
  AEIO_SupportedDepthFlag_DEPTH_64 = 0x1000,
  AEIO_SupportedDepthFlag_DEPTH_96 = 0x4000,
  AEIO_SupportedDepthFlag_DEPTH_128 = 0x8000,
};

// Sound of a render.
using AEIO_SndChannels = A_short;   // 0: no sound, 1 mono, 2 stereo
using AEIO_SndSampleSize = A_long;  // bytes per sample: 1, 2 or 4
using AEIO_SndEncoding = A_long;
enum : A_long {
  AEIO_E_UNSIGNED_PCM = 3,
  AEIO_E_SIGNED_PCM = 4,  // little-endian signed integers, channels interleaved
  AEIO_E_SIGNED_FLOAT = 5,
};

using AEIO_IdleFlags = A_long;
using AEIO_LabelFlags = A_long;

// Texts the host shows for an output module's settings.
struct AEIO_Verbiage {
  A_char name[32];
  A_char type[32];
  A_char sub_type[256];
};

// Callback results with a meaning of their own.
inline constexpr A_Err AEIO_Err_USE_DFLT_CALLBACK = 9992;  // the host does it itself
inline constexpr A_Err AEIO_Err_BAD_FILENAME = 9996;

// The output callbacks a module registers (unused ones null).
struct AEIO_FunctionBlock {
  A_Err (*AEIO_AddFrame)(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long frame_index,
                         A_long frames, const PF_EffectWorld* wP, const PF_Point* origin0,
                         A_Boolean was_compressed, AEIO_InterruptFuncs* inter0);
  A_Err (*AEIO_AddSoundChunk)(AEIO_BasicData* basic, AEIO_OutSpecH outH, const A_Time* start,
                              A_u_long num_samples, const void* dataPV);
  A_Err (*AEIO_AddMarker)(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long frame_index,
                          AEGP_MarkerValP marker, AEIO_InterruptFuncs* inter0);
  A_Err (*AEIO_DisposeOutputOptions)(AEIO_BasicData* basic, void* optionsPV);
  A_Err (*AEIO_EndAdding)(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long flags);
  A_Err (*AEIO_Flush)(AEIO_BasicData* basic, AEIO_OutSpecH outH);
  A_Err (*AEIO_GetDepths)(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                          AEIO_SupportedDepthFlags* which);
  A_Err (*AEIO_GetOutputInfo)(AEIO_BasicData* basic, AEIO_OutSpecH outH, AEIO_Verbiage* verbiage);
  A_Err (*AEIO_GetOutputSuffix)(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_char* suffix);
  A_Err (*AEIO_GetSizes)(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_u_longlong* free_space,
                         A_u_longlong* file_size);
  A_Err (*AEIO_Idle)(AEIO_BasicData* basic, AEIO_ModuleSignature sig, AEIO_IdleFlags* idle_flags0);
  A_Err (*AEIO_OutputFrame)(AEIO_BasicData* basic, AEIO_OutSpecH outH, const PF_EffectWorld* wP);
  A_Err (*AEIO_SeqOptionsDlg)(AEIO_BasicData* basic, AEIO_InSpecH inH, A_Boolean* user_interacted);
  A_Err (*AEIO_SetOutputFile)(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                              const A_UTF16Char* file_path);
  A_Err (*AEIO_SetUserData)(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_u_long type,
                            A_u_long index, const AEIO_Handle dataH);
  A_Err (*AEIO_StartAdding)(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long flags);
  A_Err (*AEIO_UserOptionsDialog)(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                                  const PF_EffectWorld* sample0, A_Boolean* user_interacted0);
  A_Err (*AEIO_VerifyFileImportable)(AEIO_BasicData* basic, AEIO_ModuleSignature sig,
                                     const A_UTF16Char* file_path, A_Boolean* importable);
  A_Err (*AEIO_WriteLabels)(AEIO_BasicData* basic, AEIO_OutSpecH outH, AEIO_LabelFlags* written);
  A_Err (*AEIO_InitOutputSpec)(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                               A_Boolean* user_interacted);
  A_Err (*AEIO_GetFlatOutputOptions)(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                                     AEIO_Handle* flat_optionsPH);
  A_Err (*AEIO_OutputInfoChanged)(AEIO_BasicData* basic, AEIO_OutSpecH outH);
};

// Called when the host quits.
using AEGP_DeathHook = A_Err (*)(AEGP_GlobalRefcon plugin_refcon, AEGP_DeathRefcon refcon);

// A plug-in's entry, called once when the host starts: it registers what
// the plug-in offers.
using AEGP_PluginInitFuncPrototype = A_Err (*)(const SPBasicSuite* pica_basicP,
                                               A_long major_version, A_long minor_version,
                                               AEGP_PluginID aegp_plugin_id,
                                               AEGP_GlobalRefcon* global_refconP);
