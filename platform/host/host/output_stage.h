// Where a qor-host command has a plug-in write its output, and what it
// reports as written.
//
// The plug-in writes into a private folder beside the output (hidden, in
// the output's own folder, so that moving out of it is a rename). Once the
// export has succeeded the files it made are moved into the output's
// folder; an export that fails or is killed never touches the files there.
// A take's files are known by their names (TakeNames): when one of them is
// there already the command is refused before it begins, naming it, unless
// the command replaces; then the new take replaces the old one whole once
// it is complete (files of the old take it did not write again go too).
// Replacing moves the old take aside into the stage first, then puts the
// new files in place: whenever the run ends, one take is whole in the
// folder, the old one put back when the new one was not all in place.
// Nothing of a run is left behind for the user to find: a failed run
// removes its stage and the folders it made; a small watcher process, of
// its own process group, does the same when the command is killed (and
// puts an old take back), and so does the next run in the folder for a
// stage whose command and watcher are both gone.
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

// The names of one take's files: names of files of their own, and numbered
// runs (a prefix, a number of at least `digits` digits, an extension).
struct TakeNames {
  struct Run {
    std::string prefix;
    size_t digits = 0;
    std::string extension;  // with its dot
  };
  std::vector<std::string> files;
  std::vector<Run> runs;
  // The name a refusal tells first when it is there (a sequence's first
  // frame); otherwise the first by name.
  std::string first;

  // A take of one file.
  static TakeNames File(const std::string& name);
  // Adds the run whose first file is `first` ("x0000.dpx": "x", 4 digits,
  // ".dpx"), and the same run with each further extension (".qor"). False
  // when `first` has no number before its extension.
  bool AddRun(const std::string& first, const std::vector<std::string>& extensions = {});
  // Adds every file an image-sequence clip may have, whatever file type
  // and number width its frames were written in: frames named as `first`
  // is before its number ("x" of "x0000.dpx") with a number of any width
  // and the extension of any image-sequence format, their side-cars
  // (".qor"), and the clip's sound, `clip`.wav and the further tracks'
  // `clip`_A2.wav, `clip`_A3.wav, ... False when `first` has no number
  // before its extension.
  bool AddSequenceClip(const std::string& first, const std::string& clip);
  bool Holds(const std::string& name) const;
};

class OutputStage {
 public:
  OutputStage() = default;
  // Removes a stage left unfinished, with what is in it.
  ~OutputStage();
  OutputStage(const OutputStage&) = delete;
  OutputStage& operator=(const OutputStage&) = delete;

  // Makes the output's folder when missing and the stage in it. False with
  // the reason for a file of the take that exists (unless replace; the
  // reason then says that --overwrite replaces it) or a folder that cannot
  // be made. take: the take's names in the output's folder (default: the
  // output's name alone).
  bool Begin(const std::filesystem::path& output, bool replace, std::string* error,
             const TakeNames& take = {});
  // The path to give the plug-in: the output's name in the stage.
  std::filesystem::path WritePath() const { return stage_ / output_.filename(); }
  const std::filesystem::path& Folder() const { return folder_; }
  // The files the plug-in made so far, by name, sorted: what Finish would
  // put in place.
  std::vector<WrittenFile> Staged() const;
  // Moves every file the export made into the output's folder and lists
  // them; replacing, the older take goes whole, the files the new one does
  // not write again too. False with the reason, when one of the names
  // exists and this stage does not replace (nothing is moved then), or a
  // move fails (the older take is then put back).
  bool Finish(std::vector<WrittenFile>* written, std::string* error);
  // Removes the stage and what is in it, and the folders Begin made when
  // they hold nothing.
  void Abandon();
  // A plug-in's words with the paths in the stage told as the paths the
  // user gave.
  std::string UserPaths(std::string text) const;

 private:
  // The watcher that removes the stage (and the folders made) should this
  // process die before it is done, putting back an older take a commit
  // left unfinished; told "done" when it has nothing to do.
  void StartWatcher();
  void StopWatcher();
  // Moves the older take aside and the new one in place, as the watcher
  // knows to undo; false with the reason.
  bool Commit(const std::vector<WrittenFile>& files, std::string* error);

  std::filesystem::path output_;
  std::filesystem::path folder_;
  std::filesystem::path stage_;
  std::vector<std::filesystem::path> made_;  // folders Begin made, outermost first
  TakeNames take_;
  bool replace_ = false;
  int watcherPipe_ = -1;
  int watcherPid_ = -1;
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
