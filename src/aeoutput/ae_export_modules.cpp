// The output modules of the bundle, their objects and their entries. Each
// module differs only in the writer its FileFactory makes.
#include <new>

#include "aeoutput/ae_export.h"
#include "media/pn_media_bmp.h"
#include "media/pn_media_cineon.h"
#include "media/pn_media_dpx.h"
#include "media/pn_media_mov.h"
#include "media/pn_media_tga.h"
#include "media/pn_media_tiff.h"
#include "media/pn_media_yuv.h"

#define QOR_AE_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

// A host file type: the first character in the most significant byte.
constexpr uint32_t TypeCode(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
         uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

template <typename Writer>
class CAEExportOf : public CAEExport {
 public:
  using CAEExport::CAEExport;
  PnMediaFileBase* FileFactory() override { return new (std::nothrow) Writer(); }
};

using CAEExportTif = CAEExportOf<PnMediaTIF>;
using CAEExportYuv = CAEExportOf<PnMediaYUV>;
using CAEExportMov = CAEExportOf<PnMediaMOV>;
using CAEExportDpx = CAEExportOf<PnMediaDPX>;
using CAEExportCin = CAEExportOf<PnMediaCIN>;
using CAEExportTga = CAEExportOf<PnMediaTGA>;
using CAEExportBmp = CAEExportOf<PnMediaBMP>;

CAEExportTif gTif(TypeCode("QOTF"), "QOR TIF", "tif", "QORAEExportTif", "TIF", false, true);
CAEExportYuv gYuv(TypeCode("QOY_"), "QOR YUV", "yuv", "QORAEExportYUV", "YUV", false, true);
CAEExportMov gMov(TypeCode("QOM_"), "QOR MOV", "mov", "QORAEExportMOV", "MOV", true, false);
CAEExportDpx gDpx(TypeCode("QOD_"), "QOR DPX", "dpx", "QORAEExportDPX", "DPX", false, true);
CAEExportCin gCin(TypeCode("QOC_"), "QOR CIN", "cin", "QORAEExportCIN", "CIN", false, true);
CAEExportTga gTga(TypeCode("QOT_"), "QOR TGA", "tga", "QORAEExportTGA", "TGA", false, true);
CAEExportBmp gBmp(TypeCode("QOB_"), "QOR BMP", "bmp", "QORAEExportBMP", "BMP", false, true);
// Built like the BMP module and never registered.
CAEExportBmp AEExport(TypeCode("QOB_"), "QOR BMP", "bmp", "QORAEExportBMP", "BMP",
                       false, true);

A_Err Enter(CAEExport& module, const SPBasicSuite* basic, AEGP_PluginID id) {
  try {
    return module.Open(basic, id);
  } catch (const std::bad_alloc&) {
    return A_Err_ALLOC;
  } catch (...) {
    return A_Err_GENERIC;
  }
}

}  // namespace

// Each entry registers its module; a registration the host refused is the
// entry's result.
QOR_AE_ENTRY A_Err GPMain_QORAEExportTIF(const SPBasicSuite* basic, A_long, A_long,
                                         AEGP_PluginID id, AEGP_GlobalRefcon*) {
  return Enter(gTif, basic, id);
}

QOR_AE_ENTRY A_Err GPMain_QORAEExportYUV(const SPBasicSuite* basic, A_long, A_long,
                                         AEGP_PluginID id, AEGP_GlobalRefcon*) {
  return Enter(gYuv, basic, id);
}

QOR_AE_ENTRY A_Err GPMain_QORAEExportMOV(const SPBasicSuite* basic, A_long, A_long,
                                         AEGP_PluginID id, AEGP_GlobalRefcon*) {
  return Enter(gMov, basic, id);
}

QOR_AE_ENTRY A_Err GPMain_QORAEExportDPX(const SPBasicSuite* basic, A_long, A_long,
                                         AEGP_PluginID id, AEGP_GlobalRefcon*) {
  return Enter(gDpx, basic, id);
}

QOR_AE_ENTRY A_Err GPMain_QORAEExportCIN(const SPBasicSuite* basic, A_long, A_long,
                                         AEGP_PluginID id, AEGP_GlobalRefcon*) {
  return Enter(gCin, basic, id);
}

QOR_AE_ENTRY A_Err GPMain_QORAEExportTGA(const SPBasicSuite* basic, A_long, A_long,
                                         AEGP_PluginID id, AEGP_GlobalRefcon*) {
  return Enter(gTga, basic, id);
}

QOR_AE_ENTRY A_Err GPMain_QORAEExportBMP(const SPBasicSuite* basic, A_long, A_long,
                                         AEGP_PluginID id, AEGP_GlobalRefcon*) {
  return Enter(gBmp, basic, id);
}
