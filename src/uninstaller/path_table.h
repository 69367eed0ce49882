// The table of folders and file-name prefixes that says what the installers
// put on the machine, and the list of paths it gives on this machine.
//
// Each row names a folder and a prefix; the row lists every entry of the
// folder whose name starts with the prefix (case-sensitive, compared from
// the first character). Two rows search the subfolders of a folder
// instead: once for each of its entries. Rows are taken strictly in table
// order, and within a folder the entries in name order.
//
// The table's folders lie under a root: "/" in use, a scratch folder in
// tests. Folders are reached without following symbolic links: a folder
// with a link anywhere on its path lists nothing, like a missing or
// unreadable one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace uninstaller {

struct PathTableRow {
  std::string_view prefix;
  // The folder as the table writes it. For a row that searches subfolders,
  // the folder whose entries are taken, each followed by `eachEntryThen`.
  std::string_view folder;
  bool eachEntry = false;
  std::string_view eachEntryThen;
};

// The 81 rows, in order.
const std::vector<PathTableRow>& PathTable();

// Joins a root and a table folder into one absolute path: repeated
// separators count as one and a trailing one is dropped ("/" and
// "/Library/Frameworks/" give "/Library/Frameworks").
std::string JoinUnderRoot(std::string_view root, std::string_view folder);

// The entries of the folder (an absolute path) whose names start with the
// prefix, as full paths folder + "/" + name, in name order. Empty for a
// missing or unreadable folder, or one reached through a symbolic link.
std::vector<std::string> GetFilesMatching(std::string_view prefix, const std::string& folder);

// Every path the table lists under the root, in table order.
std::vector<std::string> BuildPathList(std::string_view root);

// The row a path belongs to, judged from the path alone: its folder is
// literally one of the table's under the root (for a row that searches
// subfolders, with exactly one plain name in between) and its name starts
// with that row's prefix. No "." or ".." anywhere. Empty when none.
std::optional<size_t> RowOfListedPath(std::string_view root, std::string_view path);

}  // namespace uninstaller
