/*
 * Passes failure words to the host when it can take them, and probes a sequence's target names in
 * order, stopping at the first refusal so that its words are the ones left to report.
 */
#include "exporter/export_report.h"

#include "media/pn_media_file_base.h"
#include "media/pn_media_path.h"
#include "media/pn_media_seq.h"

int32_t TellFailure(const ExporterInstance* in, uint32_t pluginID, int32_t result,
                    const std::string& words) {
  if (in && in->errorSuite && in->errorSuite->SetErrorString && !words.empty())
    in->errorSuite->SetErrorString(words.c_str(), pluginID);
  return result;
}

bool SequenceTargetsFree(const FrameFileNames& names, int64_t frames) {
  for (int64_t k = 0; k < frames; ++k) {
    const PnMediaPath frame(names.Name(k).c_str(), true);
    if (frame.CheckNew(kPnAccessCreateNew) != 0) return false;
    // Checked once, as the side-car's name comes from frame 0.
    if (k == 0 && PnMediaSeq::SideCarOf(frame).CheckNew(kPnAccessCreateNew) != 0) return false;
  }
  return true;
}
