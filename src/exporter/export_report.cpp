#include "exporter/export_report.h"

#include <cwchar>

#include "media/pn_media_file_base.h"
#include "media/pn_media_path.h"
#include "media/pn_media_seq.h"

int32_t TellFailure(const ExporterInstance* in, uint32_t pluginID, int32_t result,
                    const std::string& words) {
  if (in && in->errorSuite && in->errorSuite->SetErrorString && !words.empty())
    in->errorSuite->SetErrorString(words.c_str(), pluginID);
  return result;
}

std::wstring SequenceFrameName(const std::wstring& folder, const std::wstring& name, int64_t number,
                               int width, const std::wstring& extension) {
  wchar_t digits[32] = {};
  std::swprintf(digits, 32, L"%0*lld", width, static_cast<long long>(number));
  return folder + L"/" + name + digits + L"." + extension;
}

bool SequenceTargetsFree(const std::wstring& folder, const std::wstring& name, int64_t start,
                         int64_t frames, int width, const std::wstring& extension) {
  for (int64_t k = 0; k < frames; ++k) {
    const PnMediaPath frame(SequenceFrameName(folder, name, start + k, width, extension).c_str(), true);
    if (frame.CheckNew(kPnAccessCreateNew) != 0) return false;
    if (k == 0 && PnMediaSeq::SideCarOf(frame).CheckNew(kPnAccessCreateNew) != 0) return false;
  }
  return true;
}
