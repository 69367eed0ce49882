// The recorder object's preview: the host view and its video window, the
// logo, the settings dialog and the display thread.
#include "recorder/pn_pro_capture.h"

namespace {
constexpr int kRefused = -2;
}

void PnPProCapture::ReadLogo() {}
void PnPProCapture::FreeLogo() {}
void PnPProCapture::DestroyVideoWindow() {}
int PnPProCapture::SetDisplayPos(const recDisplayPos*) { return kRefused; }
int PnPProCapture::DrawLogo(bool) { return 0; }
int PnPProCapture::StartDisplayThread() { return kRefused; }
int PnPProCapture::StopDisplayThread() { return 0; }
int PnPProCapture::SuspendDisplayThread() { return 0; }
int PnPProCapture::ResumeDisplayThread() { return 0; }
PnPProCaptureInfo* PnPProCapture::ShowCaptureOptions(void*, PnPProCaptureInfo*, rmStdParms*,
                                                     PnRecorderBuild) {
  return nullptr;
}
void* CaptureDisplayThread(void*) { return nullptr; }
