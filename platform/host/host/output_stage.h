// Where a qor-host command has a plug-in write its output, and what it
// reports as written.
//
// The plug-in writes into a private folder beside the output (hidden, in
// the output's own folder, so that moving out of it is a rename). Once the
// export has succeeded the files it made are moved into the output's
// folder; an export that fails or is killed never touches the files there.
// Files of those names that exist already are refused, naming the first,
// unless the command replaces: then each is replaced whole by its new file.
// A stage that a killed command left behind is removed by the next one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace host {

struct WrittenFile {
  std::string name;  // in the output's folder
  uintmax_t size = 0;
};

class OutputStage {
 public:
  OutputStage() = default;
  // Removes a stage left unfinished, with what is in it.
  ~OutputStage();
  OutputStage(const OutputStage&) = delete;
  OutputStage& operator=(const OutputStage&) = delete;

  // Makes the output's folder when missing and the stage in it. False with
  // the reason for an output that exists (unless replace; the reason then
  // says that --overwrite replaces it) or a folder that cannot be made.
  // mustBeNew: the files to refuse when they exist (default: the output).
  bool Begin(const std::filesystem::path& output, bool replace, std::string* error,
             const std::vector<std::filesystem::path>& mustBeNew = {});
  // The path to give the plug-in: the output's name in the stage.
  std::filesystem::path WritePath() const { return stage_ / output_.filename(); }
  const std::filesystem::path& Folder() const { return folder_; }
  // Moves every file the export made into the output's folder and lists
  // them. False with the reason, when one of the names exists and this
  // stage does not replace (nothing is moved then), or a move fails.
  bool Finish(std::vector<WrittenFile>* written, std::string* error);
  // Removes the stage and what is in it.
  void Abandon();
  // A plug-in's words with the paths in the stage told as the paths the
  // user gave.
  std::string UserPaths(std::string text) const;

 private:
  std::filesystem::path output_;
  std::filesystem::path folder_;
  std::filesystem::path stage_;
  bool replace_ = false;
};

// Sizes as people read them: bytes, KiB or MiB with one decimal.
std::string SizeText(uintmax_t bytes);

// The lines that tell what was written into a folder: a numbered run of
// files as its first and last name with their count ("wrote
// /out/shot0000.dpx .. shot0059.dpx (60 files, 81.0 MiB)"), every other
// file by itself; runs and files in the order of their names, numbers
// counted as numbers.
std::vector<std::string> WrittenLines(const std::filesystem::path& folder,
                                      std::vector<WrittenFile> files);

}  // namespace host
