/*
 * Manages the options record the host keeps for an output: creating it, checking it, copying it
 * and letting the user edit it. AEExportOptions reads the host's handle into a private copy that
 * starts out as the defaults, so the callbacks have a usable record even when the host holds none
 * of ours. The callbacks work on a further local copy and end the reader's lock before they
 * replace or write the handle. A new record goes through NewRecordHandle, and ReplaceOptions swaps
 * it in and frees the old one.
 */
#include "aeoutput/ae_export_options.h"

#include <cstring>
#include <memory>

#include "aeoutput/ae_export.h"
#include "aeoutput/ae_export_dialog.h"

// The position in this list is the value stored as a matrix type, so reordering the names would
// change what existing records mean.
const char* const kAEMatrixNames[kAEMatrixCount] = {"601 SMPTE", "601 CGR", "709 SMPTE", "709 CGR"};

// Frames per second are scale divided by rate: 30000 / 1001 gives 29.97. Records store the pair
// and not the position, but entry 0 is what the dialog shows while nothing has been chosen.
const AETimebase kAETimebases[kAETimebaseCount] = {
    {24000, 1001, "23.976 fps"}, {24000, 1000, "24.00 fps"}, {25000, 1000, "25.00 fps"},
    {30000, 1001, "29.97 fps"},  {30000, 1000, "30.00 fps"}, {50000, 1000, "50.00 fps"},
    {60000, 1001, "59.94 fps"},  {60000, 1000, "60.00 fps"},
};

namespace {

constexpr const char* kOptionsName = "QOR OUTPUTSPEC options";
constexpr const char* kFlatOptionsName = "flat optionsH";

// Clearing first gives the remaining bytes a fixed value, which matters because the record is
// stored byte for byte.
void DefaultMatrix(PnYUVMatrix* m, PnYUVMatrixType type) {
  std::memset(m, 0, sizeof *m);
  m->type = type;
  m->flag = 1;
  m->allowSuperWhite = 1;
  m->allowSuperBlack = 1;
}

// A new handle of the plug-in holding a copy of the record.
A_Err NewRecordHandle(const AEGP_MemorySuite1& memory, AEGP_PluginID plugin, const char* name,
                      const AEExportMediaInfo& record, AEGP_MemHandle* out) {
  // The handle belongs to this function until the last step. Each failure after the allocation
  // frees it and leaves out untouched, so the caller has nothing to clean up.
  AEGP_MemHandle handle = nullptr;
  A_Err err = memory.AEGP_NewMemHandle(plugin, name, sizeof record, AEGP_MemFlag_CLEAR, &handle);
  if (err != A_Err_NONE) return err;
  void* p = nullptr;
  err = memory.AEGP_LockMemHandle(handle, &p);
  // A lock that succeeds but yields no pointer is reported as A_Err_ALLOC, because returning err
  // would mean success.
  if (err != A_Err_NONE || !p) {
    memory.AEGP_FreeMemHandle(handle);
    return err != A_Err_NONE ? err : A_Err_ALLOC;
  }
  std::memcpy(p, &record, sizeof record);
  err = memory.AEGP_UnlockMemHandle(handle);
  if (err != A_Err_NONE) {
    memory.AEGP_FreeMemHandle(handle);
    return err;
  }
  *out = handle;
  return A_Err_NONE;
}

// Gives the output a new options handle holding the record, and frees the
// one it replaces.
A_Err ReplaceOptions(AEGP_SuiteHandler& suites, AEGP_PluginID plugin, AEIO_OutSpecH outH,
                     const AEExportMediaInfo& record) {
  const AEGP_IOOutSuite7* io = suites.IOOutSuite7();
  const AEGP_MemorySuite1* memory = suites.MemorySuite1();
  if (!io || !memory) return A_Err_MISSING_SUITE;
  AEGP_MemHandle fresh = nullptr;
  // The new handle is filled completely before the output hears of it, so a failure here leaves
  // the old options in place.
  A_Err err = NewRecordHandle(*memory, plugin, kOptionsName, record, &fresh);
  if (err != A_Err_NONE) return err;
  void* replaced = nullptr;
  err = io->AEGP_SetOutSpecOptionsHandle(outH, fresh, &replaced);
  // The output did not take the handle, so it is still ours to free.
  if (err != A_Err_NONE) {
    memory->AEGP_FreeMemHandle(fresh);
    return err;
  }
  // There may be no earlier handle, and freeing one equal to fresh would destroy the options just
  // set. An error from this free is returned although the new options are already in place.
  if (replaced && replaced != fresh)
    err = memory->AEGP_FreeMemHandle(static_cast<AEGP_MemHandle>(replaced));
  return err;
}

}  // namespace

// timebaseChosen stays zero from the clearing, so 30000/1001 is a stored starting value that does
// not yet override the render's frame rate.
void AEExportDefaultInfo(AEExportMediaInfo* info) {
  std::memset(info, 0, sizeof *info);
  info->magic = kAEExportMediaInfoMagic;
  info->imageFormat = 0;
  info->timeScale = 30000;
  info->timeRate = 1001;
  info->audioInside = 0;
  info->spare = 2;
  DefaultMatrix(&info->sdMatrix, kPnYUV601Video);
  DefaultMatrix(&info->hdMatrix, kPnYUV709Video);
  info->assumeSmpteRgb = 0;
  std::strcpy(info->name, "Untitled");
}

// Checks the size before the contents: a handle of exactly 528 bytes can be read as a record, and
// the magic then tells whether it is one. Failing to get the size or the lock counts as not ours
// and is not reported as an error.
bool AEExportTrustHandle(const AEGP_MemorySuite1& memory, AEGP_MemHandle handle) {
  A_u_longlong size = 0;
  if (!handle || memory.AEGP_GetMemHandleSize(handle, &size) != A_Err_NONE ||
      size != sizeof(AEExportMediaInfo)) {
    return false;
  }
  void* p = nullptr;
  if (memory.AEGP_LockMemHandle(handle, &p) != A_Err_NONE) return false;
  uint32_t magic = 0;
  // A null pointer leaves magic at zero, which cannot match. The handle is unlocked on this path
  // as well.
  if (p) std::memcpy(&magic, p, sizeof magic);
  memory.AEGP_UnlockMemHandle(handle);
  return magic == kAEExportMediaInfoMagic;
}

// Ends in one of three ways: an error in error_; no error but no record of ours, with info_
// holding the defaults; or a copied record with the handle still locked until Unlock or the
// destructor.
AEExportOptions::AEExportOptions(AEGP_SuiteHandler& suites, AEIO_OutSpecH outH) {
  AEExportDefaultInfo(&info_);
  const AEGP_IOOutSuite7* io = suites.IOOutSuite7();
  memory_ = suites.MemorySuite1();
  if (!io || !memory_) {
    error_ = A_Err_MISSING_SUITE;
    return;
  }
  void* options = nullptr;
  error_ = io->AEGP_GetOutSpecOptionsHandle(outH, &options);
  if (error_ != A_Err_NONE) return;
  handle_ = static_cast<AEGP_MemHandle>(options);
  if (!AEExportTrustHandle(*memory_, handle_)) return;
  void* p = nullptr;
  error_ = memory_->AEGP_LockMemHandle(handle_, &p);
  if (error_ != A_Err_NONE) return;
  // Noted as soon as the lock succeeds, even if p is null, so that the lock is always given back.
  locked_ = handle_;
  if (p) {
    std::memcpy(&info_, p, sizeof info_);
    trusted_ = true;
  }
}

AEExportOptions::~AEExportOptions() { Unlock(); }

// The member is cleared before the call, so a later Unlock or the destructor does not unlock
// twice. Callers who need the result must call this themselves; the destructor discards it.
A_Err AEExportOptions::Unlock() {
  if (!locked_) return A_Err_NONE;
  AEGP_MemHandle h = locked_;
  locked_ = nullptr;
  return memory_->AEGP_UnlockMemHandle(h);
}

// ---- The options callbacks of CAEExport -------------------------------------------

A_Err CAEExport::InitOutputSpec(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                                A_Boolean* userInteracted) {
  if (!basic) return A_Err_PARAMETER;
  AEGP_SuiteHandler suites(basic->pica_basicP);
  AEExportMediaInfo record;
  {
    // A record of ours carries over; anything else gives way to the defaults.
    AEExportOptions current(suites, outH);
    if (current.Error() != A_Err_NONE) return current.Error();
    // The inner scope ends right after this copy, which unlocks the old handle before
    // ReplaceOptions frees it.
    CopyXMInfo(&record, current.Trusted() ? &current.Info() : nullptr);
  }
  if (userInteracted) *userInteracted = 1;
  return ReplaceOptions(suites, basic->aegp_plug_id, outH, record);
}

A_Err CAEExport::GetFlatOutputOptions(AEIO_BasicData* basic, AEIO_OutSpecH outH,
                                      AEIO_Handle* flat) {
  if (!basic || !flat) return A_Err_PARAMETER;
  AEGP_SuiteHandler suites(basic->pica_basicP);
  AEExportOptions options(suites, outH);
  if (options.Error() != A_Err_NONE) return options.Error();
  AEExportMediaInfo record;
  CopyXMInfo(&record, &options.Info());
  // The record is already copied, so the host's handle is released before new memory is requested.
  const A_Err unlock = options.Unlock();
  AEGP_MemHandle handle = nullptr;
  // The memory suite can be dereferenced here because a missing one would have shown in
  // options.Error().
  const A_Err err = NewRecordHandle(*suites.MemorySuite1(), basic->aegp_plug_id, kFlatOptionsName,
                                    record, &handle);
  if (err != A_Err_NONE) return err;
  *flat = handle;
  return unlock;
}

A_Err CAEExport::DisposeOutputOptions(AEIO_BasicData* basic, void* options) {
  if (!basic) return A_Err_PARAMETER;
  if (!options) return A_Err_NONE;
  AEGP_SuiteHandler suites(basic->pica_basicP);
  const AEGP_MemorySuite1* memory = suites.MemorySuite1();
  if (!memory) return A_Err_MISSING_SUITE;
  memory->AEGP_FreeMemHandle(static_cast<AEGP_MemHandle>(options));
  return A_Err_NONE;
}

A_Err CAEExport::UserOptionsDialog(AEIO_BasicData* basic, AEIO_OutSpecH outH, const PF_EffectWorld*,
                                   A_Boolean* userInteracted) {
  if (!basic) return A_Err_PARAMETER;
  AEGP_SuiteHandler suites(basic->pica_basicP);
  AEExportMediaInfo record;
  bool trusted = false;
  AEGP_MemHandle handle = nullptr;
  {
    // The scope gives up the lock before the modal dialog opens, so the host's memory is not held
    // locked while the user decides. The handle is kept for writing the result back.
    AEExportOptions options(suites, outH);
    if (options.Error() != A_Err_NONE) return options.Error();
    CopyXMInfo(&record, &options.Info());
    trusted = options.Trusted();
    handle = options.Handle();
  }
  // The size tells which matrix block acts; an output whose size cannot
  // be read shows both.
  A_long width = 0, height = 0;
  if (const AEGP_IOOutSuite7* io = suites.IOOutSuite7();
      !io || io->AEGP_GetOutSpecDimensions(outH, &width, &height) != A_Err_NONE)
    width = 0;
  bool ok = false;
  // This writer serves to list the formats. If none can be made, ok stays false and the call ends
  // like a cancelled dialog, without an error.
  if (std::unique_ptr<PnMediaFileBase> writer{FileFactory()}) {
    CDialogAEIO dialog;
    dialog.SetContinuous(!sequence_);
    dialog.SetFrameWidth(width);
    ok = dialog.Open(&record, writer.get());
    writer->Close();
  }
  if (userInteracted) *userInteracted = 0;
  // The edits live in the local record, so leaving here discards them and the output keeps its
  // options.
  if (!ok) return A_Err_NONE;
  // The existing handle may be null or of another size, so it is replaced and not written into.
  if (!trusted) return ReplaceOptions(suites, basic->aegp_plug_id, outH, record);
  const AEGP_MemorySuite1* memory = suites.MemorySuite1();
  void* p = nullptr;
  A_Err err = memory->AEGP_LockMemHandle(handle, &p);
  if (err != A_Err_NONE) return err;
  // Overwrites in place: the size was checked to be exactly that of the record, and the output
  // keeps the same handle.
  if (p) std::memcpy(p, &record, sizeof record);
  return memory->AEGP_UnlockMemHandle(handle);
}
