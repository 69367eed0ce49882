// The export selector. Writing needs the media writers and the frame
// objects, which this build does not have yet; it answers that it cannot.
#include "exporter/exporter_instance.h"

int32_t DoExport(ExporterInstance*, exDoExportRec*) { return exportReturn_Unsupported; }
