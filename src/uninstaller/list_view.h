// What the file-list page shows: the listed paths grouped by folder, folder
// lines black and file lines dark blue.
#pragma once

#include <string>
#include <vector>

#include "ui/text_view.h"

namespace uninstaller {

inline constexpr ui::TextColor kFolderLineColor{0, 0, 0, 1.0};
inline constexpr ui::TextColor kFileLineColor{0, 0, 0.3, 1.0};

inline constexpr char kNoFilesText[] = "No Tavi files found";

// One insertion into the list: a piece of text and its colour.
struct ListPiece {
  std::string text;
  ui::TextColor color;
  bool operator==(const ListPiece&) const = default;
};

// In order: for each path whose folder differs from the one before, an
// empty line (but before the first folder), then the folder and "\n"; for
// each path, three blanks, its last component and "\n". No paths: the
// one piece "No Tavi files found".
std::vector<ListPiece> ListViewPieces(const std::vector<std::string>& paths);

// The pieces' texts one after another.
std::string ListViewText(const std::vector<std::string>& paths);

}  // namespace uninstaller
