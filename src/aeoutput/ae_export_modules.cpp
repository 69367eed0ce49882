// The output modules of the bundle: one CAEExport per format the registry
// exports (media/pn_media_registry.inc), each with its entry,
// GPMain_QORAEExport<KEY>, which registers it. The modules differ only in
// their row.
#include <new>

#include "aeoutput/ae_export.h"
#include "media/pn_media_registry.h"

#define QOR_AE_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

// The module of a format, built at load time like the others.
template <PnMediaFormatId Id>
CAEExport gModule(PnMediaFormatOf(Id));

// Built like the BMP module and never registered.
CAEExport AEExport(PnMediaFormatOf(PnMediaFormatId::BMP));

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
#define PN_MEDIA_FORMAT(Key, ...)
#define PN_MEDIA_EXPORT_FORMAT(Key, ...)                                                \
  QOR_AE_ENTRY A_Err GPMain_QORAEExport##Key(const SPBasicSuite* basic, A_long, A_long, \
                                             AEGP_PluginID id, AEGP_GlobalRefcon*) {    \
    return Enter(gModule<PnMediaFormatId::Key>, basic, id);                             \
  }
#include "media/pn_media_registry.inc"
