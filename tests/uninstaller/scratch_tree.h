// A scratch tree for the uninstaller's tests: a root that stands for "/",
// an "outside" folder beside it that links point into, the table's rows
// written out once more independently of the program's own table, and
// `find` as the judge of what the table lists.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace uninstaller_test {

namespace fs = std::filesystem;

// One row of the table: a prefix and its folder. `subfolderThen` marks
// the two rows that search each entry of the folder, followed by it.
struct Row {
  std::string prefix;
  std::string folder;
  bool eachEntry = false;
  std::string subfolderThen;
};

inline std::vector<Row> TableRows() {
  const std::string settings4 =
      "/Applications/Adobe Premiere Pro CS4/Adobe Premiere Pro CS4.app/Contents/Settings";
  const std::string settings5 =
      "/Applications/Adobe Premiere Pro CS5/Adobe Premiere Pro CS5.app/Contents/Settings";
  const std::vector<std::string> previews = {"da681153-4b6a-5516-b5d3", "da681153-4b6a-3510-b5d3",
                                             "da681153-4b6a-2510-b5d3", "da681153-4b6a-1510-b5d3",
                                             "55581153-4b6a-3510-b5d3", "55581153-4b6a-2510-b5d3",
                                             "55581153-4b6a-1510-b5d3"};
  const std::vector<std::string> presets = {"2k", "HD", "SD", "-HDV", "DVCProHD"};
  std::vector<Row> rows;
  auto add = [&rows](const std::string& folder, const std::vector<std::string>& prefixes) {
    for (const auto& p : prefixes) rows.push_back(Row{p, folder, false, ""});
  };
  add("/Library/Application Support/Adobe/Common/Plug-ins/CS3/MediaCore/QOR",
      {"qor", "CompilerQOR", "ImporterQOR", "PlayerQOR", "PProQOR", "RecorderQOR", "DeviceQOR"});
  add("/Applications/Adobe After Effects CS3/Plug-ins/QOR", {"QOR"});
  add("/Applications/Adobe Photoshop CS3/Plug-ins/Import:Export", {"QORPS"});
  add("/Applications/Adobe Photoshop CS3/プラグイン/入出力", {"QORPS"});
  rows.push_back(Row{
      "QOR", "/Applications/Adobe Premiere Pro CS3/Adobe Premiere Pro CS3.app/Contents/Plug-ins",
      true, "/Editing Modes"});
  rows.push_back(Row{
      "QOR", "/Applications/Adobe Premiere Pro CS3/Adobe Premiere Pro CS3.app/Contents/Settings",
      true, ""});
  add("/Library/Application Support/Adobe/Common/Plug-ins/CS4/MediaCore/QOR",
      {"qor", "CompilerQOR", "ExporterQOR", "ImporterQOR", "PlayerQOR", "PProQOR", "RecorderQOR",
       "DeviceQOR"});
  add("/Applications/Adobe After Effects CS4/Plug-ins/QOR", {"QOR"});
  add("/Applications/Adobe Photoshop CS4/Plug-ins/Import-Export", {"QORPS"});
  add("/Applications/Adobe Photoshop CS4/プラグイン/入出力", {"QORPS"});
  add(settings4 + "/Editing Modes", {"QOR Editing Modes"});
  add(settings4 + "/EncoderPresets/SequencePreview", previews);
  add(settings4 + "/SequencePresets/QOR", presets);
  add(settings4 + "/SequencePresets/QOR Tavi", presets);
  add(settings4 + "/SequencePresets/QOR Pyra", presets);
  add("/Library/Application Support/Adobe/Common/Plug-ins/CS5/MediaCore/QOR",
      {"qor", "ExporterQOR", "ImporterQOR", "PlayerQOR", "PProQOR", "RecorderQOR", "DeviceQOR"});
  add("/Applications/Adobe After Effects CS5/Plug-ins/QOR", {"QOR"});
  add("/Applications/Adobe Photoshop CS5/Plug-ins/Import-Export", {"QORPS"});
  add(settings5 + "/Editing Modes", {"QOR Editing Modes"});
  add(settings5 + "/EncoderPresets/SequencePreview", previews);
  add(settings5 + "/SequencePresets/QOR Tavi", presets);
  add("/Library/Receipts",
      {"QOR Adobe", "QOR After Effects", "QOR Photoshop", "QOR Premiere Pro", "QOR Tavi libtiff",
       "DVCPro Frameworks", "QOR Pyra libtiff", "libtiff QOR Pyra libtiff"});
  add("/Library/Frameworks", {"mcdv", "mcmxfmux"});
  add("/usr/local/lib", {"libtiff.3.dylib"});
  add("/Applications/QOR Adobe Utilities", {"QOR"});
  add("/Applications", {"QOR Adobe Utilities"});
  return rows;
}

inline std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A piece of path as a POSIX extended regular expression that matches
// exactly it.
inline std::string RegexQuote(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || (static_cast<unsigned char>(c) & 0x80);
    if (plain) {
      out += c;
    } else if (c == '^' || c == '\\') {
      out += std::string("\\") + c;
    } else {
      out += std::string("[") + c + "]";
    }
  }
  return out;
}

// What `find`, walking down from the root and following no link, sees of
// each row, rows in table order, within a row in name order (folder by
// folder). One walk tests every row (find's "," operator). `prefix` is put
// before find (setpriv, for instance).
inline std::vector<std::string> FindListed(const std::string& root,
                                           const std::string& prefix = "") {
  const std::vector<Row> rows = TableRows();
  std::string command = prefix + "find " + Quote(root) + " -regextype posix-extended";
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    std::string regex = RegexQuote(root + row.folder);
    if (row.eachEntry) regex += "/[^/]+" + RegexQuote(row.subfolderThen);
    regex += "/" + RegexQuote(row.prefix) + "[^/]*";
    EXPECT_EQ(regex.find('\''), std::string::npos);
    // -name first: it is cheap and lets few entries reach the regex.
    command += std::string(i ? " ," : "") + " \\( -name " + Quote(row.prefix + "*") + " -regex " +
               Quote(regex) + " -printf '" + std::to_string(i) + " %p\\n' \\)";
  }
  const ToolRun run = RunTool(command, false);
  std::vector<std::vector<std::string>> perRow(rows.size());
  for (const std::string& line : Lines(run.out)) {
    const size_t space = line.find(' ');
    perRow.at(std::stoul(line.substr(0, space))).push_back(line.substr(space + 1));
  }
  std::vector<std::string> all;
  for (auto& found : perRow) {
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
      return Components(a) < Components(b);
    });
    all.insert(all.end(), found.begin(), found.end());
  }
  return all;
}

// Everything under a folder as "path -> what it is": file contents, link
// targets, folder modes. Two snapshots are equal when nothing changed.
inline std::map<std::string, std::string> Snapshot(const fs::path& top) {
  std::map<std::string, std::string> snap;
  std::error_code ec;
  for (auto it =
           fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    const auto status = fs::symlink_status(p);
    if (fs::is_symlink(status)) {
      snap[p.string()] = "link " + fs::read_symlink(p).string();
    } else if (fs::is_directory(status)) {
      snap[p.string()] = "folder";
    } else {
      std::ifstream in(p, std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      snap[p.string()] = "file " + content.str();
    }
  }
  return snap;
}

inline bool IsRoot() { return geteuid() == 0; }

// The built program.
inline std::string Program() { return QOR_UNINSTALLER_PROGRAM; }

// Put before a command, runs it as root without the override of file
// permissions: it reads and changes only what the permissions allow.
inline constexpr char kDropOverride[] = "setpriv --bounding-set=-dac_override,-dac_read_search ";

// A scratch folder holding "root" (the table's root) and "outside".
class ScratchTree {
 public:
  ScratchTree() {
    std::string pattern = (fs::temp_directory_path() / "qor-uninstaller-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    // The root is reached without links, as the program insists.
    char* real = realpath(pattern.c_str(), nullptr);
    top_ = real;
    free(real);
    fs::create_directories(top_ / "root");
    fs::create_directories(top_ / "outside");
  }
  ~ScratchTree() {
    // Give back every permission taken away, then remove it all.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(
             top_, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!fs::is_symlink(it->symlink_status())) chmod(it->path().c_str(), 0755);
    }
    fs::remove_all(top_, ec);
  }
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  // Lets other users into the scratch folder (made for its owner only).
  void OpenToAll() const { ASSERT_EQ(chmod(top_.c_str(), 0755), 0); }

  std::string Root() const { return (top_ / "root").string(); }
  fs::path Outside() const { return top_ / "outside"; }
  // A path under the root, from a table-style absolute path.
  std::string At(const std::string& path) const { return Root() + path; }

  void Folder(const std::string& path) const { fs::create_directories(At(path)); }
  void File(const std::string& path, const std::string& content = "data") const {
    fs::create_directories(fs::path(At(path)).parent_path());
    std::ofstream(At(path)) << content;
  }
  void Link(const std::string& path, const fs::path& target) const {
    fs::create_directories(fs::path(At(path)).parent_path());
    fs::create_symlink(target, At(path));
  }
  void Mode(const std::string& path, mode_t mode) const {
    ASSERT_EQ(chmod(At(path).c_str(), mode), 0) << path;
  }
  bool Exists(const std::string& path) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(At(path), ec));
  }

 private:
  fs::path top_;
};

// The names near a prefix that must not be taken for it: the last
// character changed, something before it, the first letter's case flipped.
inline std::vector<std::string> LookAlikes(const std::string& prefix) {
  std::vector<std::string> names = {prefix.substr(0, prefix.size() - 1) + "_ look-alike",
                                    "_" + prefix};
  std::string flipped = prefix;
  const char c = flipped[0];
  if (c >= 'a' && c <= 'z') flipped[0] = static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') flipped[0] = static_cast<char>(c - 'A' + 'a');
  if (flipped != prefix) names.push_back(flipped + " look-alike");
  return names;
}

// Every row's folder with entries that match (files, bundles with content,
// links out), look-alikes beside them, links that lead the table's folders
// outside the root, and entries that cannot be read or changed without
// the administrator's override of permissions. Answers the look-alikes.
inline std::vector<std::string> BuildFullTree(const ScratchTree& tree) {
  std::vector<std::string> lookAlikes;
  const fs::path out = tree.Outside();
  int n = 0;
  for (const Row& row : TableRows()) {
    std::vector<std::string> folders = {row.folder};
    if (row.eachEntry) {
      folders = {row.folder + "/Common" + row.subfolderThen,
                 row.folder + "/Other" + row.subfolderThen};
    }
    for (const std::string& folder : folders) {
      tree.Folder(folder);
      tree.File(folder + "/" + row.prefix + " file " + std::to_string(n));
      if (n % 2 == 0)
        tree.File(folder + "/" + row.prefix + ".bundle/Contents/MacOS/binary", "code");
      for (const std::string& name : LookAlikes(row.prefix)) {
        tree.File(folder + "/" + name, "keep");
        lookAlikes.push_back(tree.At(folder + "/" + name));
      }
      ++n;
    }
  }
  const std::string cs3 =
      "/Applications/Adobe Premiere Pro CS3/Adobe Premiere Pro CS3.app/Contents";
  // Subfolders that lead nowhere or outside.
  tree.Folder(cs3 + "/Plug-ins/NoModes");
  tree.File(cs3 + "/Plug-ins/file.txt");
  fs::create_directories(out / "plugins-elsewhere/Editing Modes");
  std::ofstream(out / "plugins-elsewhere/Editing Modes/QOR outside") << "outside";
  tree.Link(cs3 + "/Plug-ins/LinkOut", out / "plugins-elsewhere");
  fs::create_directories(out / "modes-elsewhere");
  std::ofstream(out / "modes-elsewhere/QOR outside") << "outside";
  tree.Link(cs3 + "/Plug-ins/LinkedModes/Editing Modes", out / "modes-elsewhere");
  tree.File(cs3 + "/Settings/file.txt");
  fs::create_directories(out / "settings-elsewhere");
  std::ofstream(out / "settings-elsewhere/QOR outside") << "outside";
  tree.Link(cs3 + "/Settings/LinkOut", out / "settings-elsewhere");
  tree.File(cs3 + "/Settings/Locked/QOR locked away");
  tree.Mode(cs3 + "/Settings/Locked", 0);

  // Listed links that point outside: the links go, never what they point at.
  fs::create_directories(out / "receipt-target/Contents");
  std::ofstream(out / "receipt-target/Contents/Info.plist") << "outside";
  tree.Link("/Library/Receipts/QOR Photoshop link.pkg", out / "receipt-target");
  std::ofstream(out / "framework-target") << "outside";
  tree.Link("/Library/Frameworks/mcdvLink.framework", out / "framework-target");
  // Links inside a listed bundle are unlinked, not followed.
  const std::string player =
      "/Library/Application Support/Adobe/Common/Plug-ins/CS5/MediaCore/QOR/PlayerQOR.bundle";
  fs::create_directories(out / "shared-target/deeper");
  std::ofstream(out / "shared-target/deeper/file") << "outside";
  tree.Link(player + "/Contents/Resources/shared", out / "shared-target");
  tree.Link(player + "/Contents/Resources/shared-file", out / "shared-target/deeper/file");

  // Entries only an administrator's override can read or change.
  tree.File("/Library/Receipts/QOR Premiere Pro locked.pkg/Contents/Info.plist");
  tree.Mode("/Library/Receipts/QOR Premiere Pro locked.pkg", 0);
  const std::string importer =
      "/Library/Application Support/Adobe/Common/Plug-ins/CS4/MediaCore/QOR/ImporterQOR.bundle";
  tree.File(importer + "/Contents/Info.plist");
  tree.File(importer + "/Contents/Private/key");
  tree.Mode(importer + "/Contents/Private", 0);
  tree.Mode("/Applications/Adobe Photoshop CS4/Plug-ins/Import-Export", 0);
  tree.Mode("/Library/Frameworks", 0555);
  tree.File("/usr/local/lib/libtiff.3.dylib.locked");
  tree.Mode("/usr/local/lib/libtiff.3.dylib.locked", 0);
  return lookAlikes;
}

}  // namespace uninstaller_test
