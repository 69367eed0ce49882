/*
 * Turns a fixed table of folders and name prefixes into the paths present on this machine, and
 * checks a path against the same table. BuildPathList walks the rows, expands those that search
 * subfolders, and has GetFilesMatching read each folder; RowOfListedPath goes the other way, from
 * a path back to its row, without touching the disk. Both build folder names with JoinUnderRoot,
 * so their spellings agree and can be compared as plain strings. The table is built at first use
 * and kept until the program ends.
 */
#include "uninstaller/path_table.h"

#include <algorithm>
#include <initializer_list>

#include "uninstaller/folder_access.h"

namespace uninstaller {

namespace {

constexpr std::string_view kCs3Plugins =
    "/Library/Application Support/Adobe/Common/Plug-ins/CS3/MediaCore/QOR";
constexpr std::string_view kCs4Plugins =
    "/Library/Application Support/Adobe/Common/Plug-ins/CS4/MediaCore/QOR";
constexpr std::string_view kCs5Plugins =
    "/Library/Application Support/Adobe/Common/Plug-ins/CS5/MediaCore/QOR";
constexpr std::string_view kCs4Settings =
    "/Applications/Adobe Premiere Pro CS4/Adobe Premiere Pro CS4.app/Contents/Settings";
constexpr std::string_view kCs5Settings =
    "/Applications/Adobe Premiere Pro CS5/Adobe Premiere Pro CS5.app/Contents/Settings";

std::string Concat(std::string_view a, std::string_view b) {
  return std::string(a) + std::string(b);
}

// Expands the groups into one row per prefix. Rows hold string_views, not copies, so each name
// they point at must outlive the table: literals do, and the joined settings names do because they
// are static.
std::vector<PathTableRow> BuildTable() {
  // Folder names built from the settings folders live as long as the table.
  static const std::string cs4Editing = Concat(kCs4Settings, "/Editing Modes");
  static const std::string cs4Preview = Concat(kCs4Settings, "/EncoderPresets/SequencePreview");
  static const std::string cs4Qor = Concat(kCs4Settings, "/SequencePresets/QOR");
  static const std::string cs4Tavi = Concat(kCs4Settings, "/SequencePresets/QOR Tavi");
  static const std::string cs4Pyra = Concat(kCs4Settings, "/SequencePresets/QOR Pyra");
  static const std::string cs5Editing = Concat(kCs5Settings, "/Editing Modes");
  static const std::string cs5Preview = Concat(kCs5Settings, "/EncoderPresets/SequencePreview");
  static const std::string cs5Tavi = Concat(kCs5Settings, "/SequencePresets/QOR Tavi");

  const auto previews = {"da681153-4b6a-5516-b5d3", "da681153-4b6a-3510-b5d3",
                         "da681153-4b6a-2510-b5d3", "da681153-4b6a-1510-b5d3",
                         "55581153-4b6a-3510-b5d3", "55581153-4b6a-2510-b5d3",
                         "55581153-4b6a-1510-b5d3"};
  const auto presets = {"2k", "HD", "SD", "-HDV", "DVCProHD"};
  auto list = [](std::initializer_list<const char*> names) {
    return std::vector<std::string_view>(names.begin(), names.end());
  };
  // Rows that share a folder, written once with their prefixes in order.
  struct Group {
    std::string_view folder;
    std::vector<std::string_view> prefixes;
    bool eachEntry = false;
    std::string_view eachEntryThen = {};
  };
  // Group order, then prefix order, becomes the order of the list shown and of the removal.
  // Entries inside QOR Adobe Utilities therefore come before that folder itself.
  const std::vector<Group> groups = {
      // clang-format off
      {kCs3Plugins, list({"qor", "CompilerQOR", "ImporterQOR", "PlayerQOR", "PProQOR", "RecorderQOR", "DeviceQOR"})},
      {"/Applications/Adobe After Effects CS3/Plug-ins/QOR", list({"QOR"})},
      {"/Applications/Adobe Photoshop CS3/Plug-ins/Import:Export", list({"QORPS"})},
      {"/Applications/Adobe Photoshop CS3/\u30D7\u30E9\u30B0\u30A4\u30F3/\u5165\u51FA\u529B", list({"QORPS"})},
      {"/Applications/Adobe Premiere Pro CS3/Adobe Premiere Pro CS3.app/Contents/Plug-ins", list({"QOR"}), true,
       "/Editing Modes/"},
      {"/Applications/Adobe Premiere Pro CS3/Adobe Premiere Pro CS3.app/Contents/Settings", list({"QOR"}), true, ""},
      {kCs4Plugins, list({"qor", "CompilerQOR", "ExporterQOR", "ImporterQOR", "PlayerQOR", "PProQOR", "RecorderQOR",
                          "DeviceQOR"})},
      {"/Applications/Adobe After Effects CS4/Plug-ins/QOR", list({"QOR"})},
      {"/Applications/Adobe Photoshop CS4/Plug-ins/Import-Export", list({"QORPS"})},
      {"/Applications/Adobe Photoshop CS4/\u30D7\u30E9\u30B0\u30A4\u30F3/\u5165\u51FA\u529B", list({"QORPS"})},
      {cs4Editing, list({"QOR Editing Modes"})},
      {cs4Preview, list(previews)},
      {cs4Qor, list(presets)},
      {cs4Tavi, list(presets)},
      {cs4Pyra, list(presets)},
      {kCs5Plugins, list({"qor", "ExporterQOR", "ImporterQOR", "PlayerQOR", "PProQOR", "RecorderQOR", "DeviceQOR"})},
      {"/Applications/Adobe After Effects CS5/Plug-ins/QOR", list({"QOR"})},
      {"/Applications/Adobe Photoshop CS5/Plug-ins/Import-Export", list({"QORPS"})},
      {cs5Editing, list({"QOR Editing Modes"})},
      {cs5Preview, list(previews)},
      {cs5Tavi, list(presets)},
      {"/Library/Receipts", list({"QOR Adobe", "QOR After Effects", "QOR Photoshop", "QOR Premiere Pro",
                                  "QOR Tavi libtiff", "DVCPro Frameworks", "QOR Pyra libtiff",
                                  "libtiff QOR Pyra libtiff"})},
      {"/Library/Frameworks/", list({"mcdv", "mcmxfmux"})},
      {"/usr/local/lib", list({"libtiff.3.dylib"})},
      {"/Applications/QOR Adobe Utilities", list({"QOR"})},
      {"/Applications", list({"QOR Adobe Utilities"})},
      // clang-format on
  };
  std::vector<PathTableRow> rows;
  for (const Group& g : groups) {
    for (std::string_view prefix : g.prefixes)
      rows.push_back(PathTableRow{prefix, g.folder, g.eachEntry, g.eachEntryThen});
  }
  return rows;
}

// Holds for a single path component that names a real entry, such as "en_US", but not for "..",
// "a/b" or an empty name.
bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

const std::vector<PathTableRow>& PathTable() {
  static const std::vector<PathTableRow> table = BuildTable();
  return table;
}

// Works character by character over root, "/" and folder, dropping a slash that would follow
// another. Root "/" with "/Library/Frameworks/" passes through three leading slashes, keeps one,
// and loses the last. An empty root gives the same result as "/".
std::string JoinUnderRoot(std::string_view root, std::string_view folder) {
  std::string joined;
  for (std::string_view part : {root, std::string_view("/"), folder}) {
    for (char c : part) {
      if (c == '/' && !joined.empty() && joined.back() == '/') continue;
      joined += c;
    }
  }
  if (joined.size() > 1 && joined.back() == '/') joined.pop_back();
  return joined;
}

std::vector<std::string> GetFilesMatching(std::string_view prefix, const std::string& folder) {
  std::vector<std::string> paths;
  FolderFd fd = OpenFolderWithoutLinks(folder, true);
  std::vector<std::string> names;
  // A folder read only in part lists nothing, even if some names were already gathered.
  if (!fd.IsOpen() || !ReadFolderNames(fd.Get(), names)) return paths;
  // Sorted by byte value, so the list does not depend on the order the file system gives; capitals
  // come before small letters.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // A name shorter than the prefix never matches, as compare stops at its end; an empty prefix
    // matches every name.
    if (name.compare(0, prefix.size(), prefix) == 0) paths.push_back(JoinUnderRoot(folder, name));
  }
  return paths;
}

std::vector<std::string> BuildPathList(std::string_view root) {
  std::vector<std::string> paths;
  for (const PathTableRow& row : PathTable()) {
    const std::string folder = JoinUnderRoot(root, row.folder);
    std::vector<std::string> folders;
    if (row.eachEntry) {
      // The empty prefix takes every entry, plain files included. A file then fails to open as a
      // folder and adds nothing.
      for (const std::string& entry : GetFilesMatching("", folder)) {
        folders.push_back(JoinUnderRoot(entry, row.eachEntryThen));
      }
    } else {
      folders.push_back(folder);
    }
    for (const std::string& f : folders) {
      for (std::string& path : GetFilesMatching(row.prefix, f)) paths.push_back(std::move(path));
    }
  }
  return paths;
}

// Tries the rows in order and returns the first that fits, as an index into PathTable().
std::optional<size_t> RowOfListedPath(std::string_view root, std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view folder = path.substr(0, slash);
  const std::string_view name = path.substr(slash + 1);
  if (!PlainName(name)) return std::nullopt;
  const auto& table = PathTable();
  for (size_t i = 0; i < table.size(); ++i) {
    const PathTableRow& row = table[i];
    if (name.compare(0, row.prefix.size(), row.prefix) != 0) continue;
    const std::string base = JoinUnderRoot(root, row.folder);
    if (!row.eachEntry) {
      if (folder == base) return i;
      continue;
    }
    // base + "/" + one plain name + what follows each entry.
    const std::string then = JoinUnderRoot("/", row.eachEntryThen);
    // The row's "/Editing Modes/" becomes "/Editing Modes", and an empty suffix, which joins to
    // "/", becomes an empty tail, matching what BuildPathList makes of them.
    const std::string_view tail = then == "/" ? std::string_view() : std::string_view(then);
    // The length test has to come first: it keeps the index and the subtractions in range and
    // demands at least one character for the entry. With tail "/Editing Modes" (14 characters),
    // base + "/en_US/Editing Modes" is 20 longer than base, and 20 - 1 - 14 leaves the 5 of
    // "en_US".
    if (folder.size() <= base.size() + 1 + tail.size() ||
        folder.compare(0, base.size(), base) != 0 || folder[base.size()] != '/' ||
        folder.substr(folder.size() - tail.size()) != tail) {
      continue;
    }
    const std::string_view entry =
        folder.substr(base.size() + 1, folder.size() - base.size() - 1 - tail.size());
    // Refuses base/a/b and base/.., where the middle is not one plain name.
    if (PlainName(entry)) return i;
  }
  return std::nullopt;
}

}  // namespace uninstaller
