/*
 * Turns the host's UTF-16 path into UTF-8, cuts that into folder and clip name, and takes the
 * frame marks out of a sequence's clip name, each step feeding the next. A false result leaves the
 * outputs as they were.
 */
#include "aeoutput/ae_export_path.h"

#include "foundation/pn_text.h"

bool AEExportUtf16ToUtf8(std::u16string_view in, std::string* out) {
  std::string text;
  text.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) return false;
      // The pair carries 20 bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    unsigned char bytes[4];
    text.append(reinterpret_cast<const char*>(bytes), size_t(qor::text::EncodeUtf8(c, bytes)));
  }
  *out = std::move(text);
  return true;
}

bool AEExportSplitPath(std::string_view path, std::string* folder, std::string* clip) {
  if (path.empty() || path.back() == '/') return false;
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view name = path.substr(nameStart);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  if (name.empty()) return false;
  *folder = std::string(path.substr(0, nameStart));
  *clip = std::string(name);
  return true;
}

std::string AEExportSequenceClipName(std::string_view clip) {
  const size_t open = clip.find("[#");
  if (open == std::string_view::npos) return std::string(clip);
  // The marks must run unbroken to the "]": in "shot_[##x]" the search stops at "x", so the name
  // is kept whole.
  const size_t close = clip.find_first_not_of('#', open + 1);
  if (close == std::string_view::npos || clip[close] != ']') return std::string(clip);
  const size_t start = open > 0 && clip[open - 1] == '_' ? open - 1 : open;
  std::string name = std::string(clip.substr(0, start)) + std::string(clip.substr(close + 1));
  return name.empty() ? std::string(clip) : name;
}
