// The settings dialog as the recorder runs it: the engines are made active
// for the dialog, the dialog changes them at once, and Ok keeps or Cancel
// undoes what it did; the host then stores the blob returned.
#include <cstring>
#include <memory>
#include <new>

#include "recorder/dialog_recorder.h"
#include "recorder/pn_pro_capture.h"

PnPProCaptureInfo* PnPProCapture::ShowCaptureOptions(void* parent, PnPProCaptureInfo* hostBlob,
                                                     rmStdParms* stdParms,
                                                     PnRecorderBuild build) {
  if (!open_) return nullptr;
  dialogFlag2_ = true;
  dialogFlag3_ = false;
  dialogFlag4_ = false;

  PlugMemoryFuncs* memory = stdParms && stdParms->funcs ? stdParms->funcs->memFuncs : nullptr;
  if (!memory || !memory->newPtr) return nullptr;
  // The new block first: when none can be had the host keeps the blob it has.
  auto* block = reinterpret_cast<PnPProCaptureInfo*>(memory->newPtr(sizeof(PnPProCaptureInfo)));
  if (!block) return nullptr;
  if (hostBlob && memory->disposePtr) memory->disposePtr(reinterpret_cast<char*>(hostBlob));
  std::memcpy(block, &info_, sizeof info_);

  auto backup = std::make_unique<PnPProCaptureInfo>();
  for (int i = 0; i < engineCount_; ++i)
    if (!engines_[i]->IsActive()) engines_[i]->ActivateCapture(&info_.boards[i]);
  std::memcpy(block, &info_, sizeof info_);
  std::memcpy(backup.get(), &info_, sizeof info_);

  bool ok = false;
  {
    CDialogRecorder dialog;
    ok = dialog.Open(this, parent);
  }

  if (ok) {
    info_.currentBoard = currentBoard_;
    for (int i = 0; i < kPnPProMaxBoards; ++i) {
      if (engines_[i])
        engines_[i]->GetPyraCaptureSettings(&info_.boards[i]);
      else
        std::memset(&info_.boards[i], 0, sizeof info_.boards[i]);
    }
  } else {
    std::memcpy(&info_, backup.get(), sizeof info_);
    currentBoard_ = info_.currentBoard;
  }

  std::memcpy(block, &info_, sizeof info_);
  for (int i = 0; i < engineCount_; ++i)
    if (engines_[i]->IsActive()) engines_[i]->DeactivateCapture();
  // Loading the blob again hands every board its record.
  SetRecorderSettings(block, build);
  for (int i = 0; i < engineCount_; ++i) {
    engines_[i]->ActivateCapture(&info_.boards[i]);
    if (i != currentBoard_) engines_[i]->DeactivateCapture();
  }
  return block;
}
