// Where a qor-host command has a plug-in write its output, and what it
// reports as written.
//
// The plug-in writes into a private folder beside the output (hidden, in
// the output's own folder, so that moving out of it is a rename). Once the
// export has succeeded the files it made are moved into the output's
// folder; an export that fails or is killed never touches the files there.
// A take's files are known as take_files.h tells: the names the new take
// writes, and the older takes of its clip as they declare themselves.
// When one of them is there already the command is refused, naming what
// --overwrite would replace, unless the command replaces; then the new
// take replaces the old one whole once it is complete. Replacing moves
// the old take aside into the stage first, then puts the new files in
// place: whenever the run ends, one take is whole in the folder, the old
// one put back when the new one was not all in place. A file that appears
// meanwhile under a new file's name is never replaced without --overwrite
// (the run fails and puts the folder back as it was).
// One run at a time changes the takes of a folder (FolderLock): it looks,
// commits and undoes under the folder's lock, and a stage is undone once.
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

#include "host/folder_lock.h"
#include "host/take_files.h"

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
  // the reason for a file of the take that exists (unless replace; the
  // reason then names what --overwrite would replace), a name of the take
  // held by a folder, or a folder that cannot be made. take: the take's
  // names in the output's folder (default: the output's name alone).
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
  // not write again too. False with the reason, when a file of the take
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
  // Moves the files replaced aside and the new ones in place, as the
  // watcher knows to undo, under the folder's lock; false with the reason.
  bool Commit(const std::vector<WrittenFile>& files, const std::vector<std::string>& replaced,
              const FolderLock& lock, std::string* error);

  std::filesystem::path output_;
  std::filesystem::path folder_;
  std::filesystem::path stage_;
  std::vector<std::filesystem::path> made_;  // folders Begin made, outermost first
  TakeNames take_;
  bool replace_ = false;
  int watcherPipe_ = -1;
  int watcherPid_ = -1;
};

// What --overwrite does, as the help of a command that writes a take to
// the output it is given says it.
extern const char kOverwriteHelp[];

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
