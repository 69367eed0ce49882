/*
 * Turns a list of full paths into coloured pieces of text, with a folder line wherever the folder
 * changes from one path to the next. The plain text is joined from those same pieces, so the two
 * forms cannot drift apart.
 */
#include "uninstaller/list_view.h"

namespace uninstaller {

std::vector<ListPiece> ListViewPieces(const std::vector<std::string>& paths) {
  std::vector<ListPiece> pieces;
  std::string currentFolder;
  for (const std::string& path : paths) {
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Compares with the previous path only: /a/x, /b/y, /a/z gives the folder line /a twice.
    if (folder != currentFolder) {
      if (!currentFolder.empty()) pieces.push_back({"\n", kFolderLineColor});
      currentFolder = folder;
      pieces.push_back({folder, kFolderLineColor});
      pieces.push_back({"\n", kFolderLineColor});
    }
    pieces.push_back({"   ", kFileLineColor});
    pieces.push_back({name, kFileLineColor});
    pieces.push_back({"\n", kFileLineColor});
  }
  if (paths.empty()) pieces.push_back({kNoFilesText, kFolderLineColor});
  return pieces;
}

std::string ListViewText(const std::vector<std::string>& paths) {
  std::string text;
  for (const ListPiece& piece : ListViewPieces(paths)) text += piece.text;
  return text;
}

}  // namespace uninstaller
