/*
 * Adapts the host's plain C-style callbacks to the methods of a CAEExport object. The host's call
 * arrives with AEIO_BasicData, whose aegp_refconPV leads back to the module; the wrapper then logs
 * a name and forwards its arguments unchanged, and the method's result goes back as it is. A
 * missing module is answered with A_Err_PARAMETER before anything runs, and an exception is turned
 * into an error code on the way out. AEExportFillCallbacks puts the wrappers into the host's
 * table, so they can keep internal linkage. The death hook follows the same path but gets its
 * module from its own refcon.
 */
#include "aeoutput/ae_export_callbacks.h"

#include <new>

#include "aeoutput/ae_export.h"

namespace {

// The cast from void* is unchecked, so aegp_refconPV has to hold a CAEExport pointer. A null basic
// and a null refcon both come out as nullptr, which leaves the callers one case to test.
CAEExport* ModuleOf(const AEIO_BasicData* basic) {
  return basic ? static_cast<CAEExport*>(basic->aegp_refconPV) : nullptr;
}

// Runs one operation for the host: an exception thrown below (memory
// running out in a library) becomes a result, never the host's problem.
template <typename Call>
A_Err Guard(Call&& call) {
  // The call runs inside the try and its value is returned directly, so an ordinary error code
  // passes through untouched. The bad_alloc handler has to stand before the catch-all, or running
  // out of memory would be reported as A_Err_GENERIC.
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return A_Err_ALLOC;
  } catch (...) {
    return A_Err_GENERIC;
  }
}

// The callbacks that find their module through the basic data.
#define QOR_AE_CALLBACK(text, operation, ...)     \
  CAEExport* module = ModuleOf(basic);            \
  if (!module) return A_Err_PARAMETER;            \
  return Guard([&] {                              \
    module->Log(text);                            \
    return module->operation(basic, __VA_ARGS__); \
  })

// The macro is the whole body: it declares module, returns on null, and otherwise calls
// module->AddFrame(basic, outH, ...) under Guard. It uses the name basic directly, so a wrapper
// built on it must call its first parameter that. The lambda captures by reference, which holds
// because Guard runs it before the wrapper returns.
A_Err AEExportAddFrame(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long frameIndex, A_long frames,
                       const PF_EffectWorld* layer, const PF_Point* origin, A_Boolean wasCompressed,
                       AEIO_InterruptFuncs* inter) {
  QOR_AE_CALLBACK("Add Frame", AddFrame, outH, frameIndex, frames, layer, origin, wasCompressed,
                  inter);
}

A_Err AEExportAddSoundChunk(AEIO_BasicData* basic, AEIO_OutSpecH outH, const A_Time* start,
                            A_u_long samples, const void* data) {
  QOR_AE_CALLBACK("Add Sound Chunk", AddSoundChunk, outH, start, samples, data);
}

A_Err AEExportAddMarker(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long frameIndex,
                        AEGP_MarkerValP marker, AEIO_InterruptFuncs* inter) {
  QOR_AE_CALLBACK("Add Sound Marker", AddMarker, outH, frameIndex, marker, inter);
}

// No output handle comes with this call, just the options pointer. A null pointer is passed on
// too, and the module's method answers it with success.
A_Err AEExportDisposeOutputOptions(AEIO_BasicData* basic, void* options) {
  QOR_AE_CALLBACK("DisposeOutputOptions", DisposeOutputOptions, options);
}

A_Err AEExportEndAdding(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long flags) {
  QOR_AE_CALLBACK("EndAdding", EndAdding, outH, flags);
}

// An operation run through the macro needs at least one argument after basic, because the comma
// before __VA_ARGS__ stays in the expansion.
A_Err AEExportFlush(AEIO_BasicData* basic, AEIO_OutSpecH outH) {
  QOR_AE_CALLBACK("Flush", Flush, outH);
}

A_Err AEExportGetDepths(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                        AEIO_SupportedDepthFlags* which) {
  QOR_AE_CALLBACK("GetDepths", GetDepths, outH, which);
}

A_Err AEExportGetOutputInfo(AEIO_BasicData* basic, AEIO_OutSpecH outH, AEIO_Verbiage* verbiage) {
  QOR_AE_CALLBACK("GetOutputInfo", GetOutputInfo, outH, verbiage);
}

A_Err AEExportGetOutputSuffix(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_char* suffix) {
  QOR_AE_CALLBACK("GetOutputSuffix", GetOutputSuffix, outH, suffix);
}

A_Err AEExportGetSizes(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_u_longlong* freeSpace,
                       A_u_longlong* fileSize) {
  QOR_AE_CALLBACK("GetSizes", GetSizes, outH, freeSpace, fileSize);
}

// Called all the time while the host is idle: says nothing.
A_Err AEExportIdle(AEIO_BasicData* basic, AEIO_ModuleSignature sig, AEIO_IdleFlags* flags) {
  // Written out by hand because the macro cannot be used without its log line. The null test and
  // the Guard have to be kept equal to the macro's.
  CAEExport* module = ModuleOf(basic);
  if (!module) return A_Err_PARAMETER;
  return Guard([&] { return module->Idle(basic, sig, flags); });
}

A_Err AEExportOutputFrame(AEIO_BasicData* basic, AEIO_OutSpecH outH, const PF_EffectWorld* layer) {
  QOR_AE_CALLBACK("OutputFrame", OutputFrame, outH, layer);
}

A_Err AEExportSeqOptionsDlg(AEIO_BasicData* basic, AEIO_InSpecH inH, A_Boolean* userInteracted) {
  QOR_AE_CALLBACK("SeqOptionsDlg", SeqOptionsDlg, inH, userInteracted);
}

A_Err AEExportSetOutputFile(AEIO_BasicData* basic, AEIO_OutSpecH outH, const A_UTF16Char* path) {
  QOR_AE_CALLBACK("SetOutputFile", SetOutputFile, outH, path);
}

A_Err AEExportSetUserData(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_u_long type, A_u_long index,
                          const AEIO_Handle data) {
  QOR_AE_CALLBACK("SetUserData", SetUserData, outH, type, index, data);
}

A_Err AEExportStartAdding(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_long flags) {
  QOR_AE_CALLBACK("StartAdding", StartAdding, outH, flags);
}

A_Err AEExportUserOptionsDialog(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                                const PF_EffectWorld* sample, A_Boolean* userInteracted) {
  QOR_AE_CALLBACK("UserOptionsDialog", UserOptionsDialog, outH, sample, userInteracted);
}

A_Err AEExportVerifyFileImportable(AEIO_BasicData* basic, AEIO_ModuleSignature sig,
                                   const A_UTF16Char* path, A_Boolean* importable) {
  QOR_AE_CALLBACK("VerifyFileImportable", VerifyFileImportable, sig, path, importable);
}

A_Err AEExportWriteLabels(AEIO_BasicData* basic, AEIO_OutSpecH outH, AEIO_LabelFlags* written) {
  QOR_AE_CALLBACK("WriteLabels", WriteLabels, outH, written);
}

A_Err AEExportInitOutputSpec(AEIO_BasicData* basic, AEIO_OutSpecH outH, A_Boolean* userInteracted) {
  QOR_AE_CALLBACK("InitOutputSpec", InitOutputSpec, outH, userInteracted);
}

// On success the caller receives a newly allocated handle in flat; if the copy cannot be made,
// flat is left as it was.
A_Err AEExportGetFlatOutputOptions(AEIO_BasicData* basic, AEIO_OutSpecH outH, AEIO_Handle* flat) {
  QOR_AE_CALLBACK("GetFlatOutputOptions", GetFlatOutputOptions, outH, flat);
}

A_Err AEExportOutputInfoChanged(AEIO_BasicData* basic, AEIO_OutSpecH outH) {
  QOR_AE_CALLBACK("OutputInfoChanged", OutputInfoChanged, outH);
}

#undef QOR_AE_CALLBACK

}  // namespace

// Fields not named here keep their value, which is why the table has to be zeroed beforehand. The
// block must not be null. A new callback needs both a wrapper above and an assignment here;
// without the assignment the host has no way to reach it.
void AEExportFillCallbacks(AEIO_FunctionBlock* block) {
  block->AEIO_AddFrame = &AEExportAddFrame;
  block->AEIO_AddSoundChunk = &AEExportAddSoundChunk;
  block->AEIO_AddMarker = &AEExportAddMarker;
  block->AEIO_DisposeOutputOptions = &AEExportDisposeOutputOptions;
  block->AEIO_EndAdding = &AEExportEndAdding;
  block->AEIO_Flush = &AEExportFlush;
  block->AEIO_GetDepths = &AEExportGetDepths;
  block->AEIO_GetOutputInfo = &AEExportGetOutputInfo;
  block->AEIO_GetOutputSuffix = &AEExportGetOutputSuffix;
  block->AEIO_GetSizes = &AEExportGetSizes;
  block->AEIO_Idle = &AEExportIdle;
  block->AEIO_OutputFrame = &AEExportOutputFrame;
  block->AEIO_SeqOptionsDlg = &AEExportSeqOptionsDlg;
  block->AEIO_SetOutputFile = &AEExportSetOutputFile;
  block->AEIO_SetUserData = &AEExportSetUserData;
  block->AEIO_StartAdding = &AEExportStartAdding;
  block->AEIO_UserOptionsDialog = &AEExportUserOptionsDialog;
  block->AEIO_VerifyFileImportable = &AEExportVerifyFileImportable;
  block->AEIO_WriteLabels = &AEExportWriteLabels;
  block->AEIO_InitOutputSpec = &AEExportInitOutputSpec;
  block->AEIO_GetFlatOutputOptions = &AEExportGetFlatOutputOptions;
  block->AEIO_OutputInfoChanged = &AEExportOutputInfoChanged;
}

// There is no basic data here, so the macro does not fit: refcon itself is the module pointer, and
// it is also handed on to the method as an argument.
A_Err AEExportDeathHook(AEGP_GlobalRefcon pluginRefcon, AEGP_DeathRefcon refcon) {
  auto* module = static_cast<CAEExport*>(refcon);
  if (!module) return A_Err_PARAMETER;
  // The log call sits inside the guarded lambda as well, so an exception from writing the text is
  // caught like one from the hook.
  return Guard([&] {
    module->Log("DeathHook");
    return module->DeathHook(pluginRefcon, refcon);
  });
}
