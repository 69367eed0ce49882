/*
 * Both directions split the path into names, work out the volume from the leading names and join
 * the rest with the other separator. The swap of ':' and '/' is done on each name after the split,
 * so a separator that belongs to a name is not taken for a division. The result is built in a
 * local string and reaches the caller's string only on success.
 */
#include "cf/cf_path.h"

#include <vector>

namespace {

constexpr std::u16string_view kVolumes = u"Volumes";

// The same name with the other style's separator swapped in.
std::u16string SwapSeparators(std::u16string_view name, char16_t from, char16_t to) {
  std::u16string out(name);
  for (char16_t& c : out) {
    if (c == from) c = to;
  }
  return out;
}

// The parts are views, so the characters behind `text` must outlive them. Empty names are kept:
// "a::b" gives "a", "" and "b".
std::vector<std::u16string_view> Split(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
    if (end == std::u16string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

bool CfHfsPathToPosix(const char16_t* hfs, size_t length, std::u16string& posix) {
  if (!hfs || length == 0) return false;
  std::u16string_view text(hfs, length);
  const bool relative = text.front() == u':';
  if (relative) text.remove_prefix(1);
  const bool folder = !text.empty() && text.back() == u':';
  if (folder) text.remove_suffix(1);
  if (text.empty()) {
    if (relative) return false;
    posix = u"/";
    return true;
  }
  std::vector<std::u16string_view> parts = Split(text, u':');
  for (std::u16string_view p : parts) {
    if (p.empty()) return false;
  }
  std::u16string out;
  size_t first = 0;
  if (!relative) {
    // The first name is the volume.
    if (parts[0] != kCfStartupVolumeName) {
      out = u"/";
      out += kVolumes;
      out += u"/";
      out += SwapSeparators(parts[0], u'/', u':');
    }
    first = 1;
    // A volume on its own ends in a slash: the start-up volume becomes "/", a volume Disk becomes
    // "/Volumes/Disk/".
    if (parts.size() == 1) out += u"/";
  }
  for (size_t i = first; i < parts.size(); ++i) {
    // A relative path gets no slash before its first name: ":a:b" becomes "a/b".
    if (!relative || i > first) out += u"/";
    out += SwapSeparators(parts[i], u'/', u':');
  }
  if (folder && out.back() != u'/') out += u"/";
  posix = std::move(out);
  return true;
}

bool CfPosixPathToHfs(std::u16string_view posix, std::u16string& hfs) {
  if (posix.empty()) return false;
  const bool absolute = posix.front() == u'/';
  const bool folder = posix.size() > 1 && posix.back() == u'/';
  std::vector<std::u16string_view> parts;
  for (std::u16string_view p : Split(posix, u'/')) {
    if (!p.empty()) parts.push_back(p);
  }
  std::u16string out;
  size_t first = 0;
  if (absolute) {
    // "/Volumes/Disk/a" becomes "Disk:a", but "/Volumes" alone names no volume and becomes
    // "Macintosh HD:Volumes".
    if (parts.size() >= 2 && parts[0] == kVolumes) {
      out = SwapSeparators(parts[1], u':', u'/');
      first = 2;
    } else {
      out = kCfStartupVolumeName;
    }
    if (first == parts.size()) out += u":";
  }
  for (size_t i = first; i < parts.size(); ++i) {
    out += u":";
    out += SwapSeparators(parts[i], u':', u'/');
  }
  if (folder && out.back() != u':') out += u":";
  hfs = std::move(out);
  return true;
}
