// The options record of an output as the operations reach it: through the
// output's options handle, locked while in use, and trusted only when the
// handle holds exactly one record with our magic (a record of another
// module, or a damaged one, reads as the defaults).
#pragma once

#include "aeoutput/ae_export_media_info.h"
#include "hostsdk/ae_io.h"
#include "hostsdk/ae_suite_handler.h"

// The defaults of a new record (what CAEExport::CopyXMInfo writes).
void AEExportDefaultInfo(AEExportMediaInfo* info);

// Whether a handle holds a record we wrote: its size and magic.
bool AEExportTrustHandle(const AEGP_MemorySuite1& memory, AEGP_MemHandle handle);

class AEExportOptions {
 public:
  // Reads the output's options handle and, when it can be trusted, locks
  // it and copies the record; else the record is the defaults. Error()
  // tells a failed host call (a missing suite included).
  AEExportOptions(AEGP_SuiteHandler& suites, AEIO_OutSpecH outH);
  // Unlocks what is still locked.
  ~AEExportOptions();
  AEExportOptions(const AEExportOptions&) = delete;
  AEExportOptions& operator=(const AEExportOptions&) = delete;

  A_Err Error() const { return error_; }
  bool Trusted() const { return trusted_; }
  const AEExportMediaInfo& Info() const { return info_; }
  AEGP_MemHandle Handle() const { return handle_; }
  // Unlocks now; the unlock's result (0 when nothing was locked).
  A_Err Unlock();

 private:
  const AEGP_MemorySuite1* memory_ = nullptr;
  AEGP_MemHandle handle_ = nullptr;
  AEGP_MemHandle locked_ = nullptr;
  AEExportMediaInfo info_{};
  A_Err error_ = A_Err_NONE;
  bool trusted_ = false;
};
