#include "host/output_stage.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "host/folder_lock.h"
#include "host/numbered_name.h"

extern char** environ;

namespace fs = std::filesystem;

namespace host {

namespace {

std::string Tag() {
  static std::mt19937_64 random(std::random_device{}());
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string tag(6, 'a');
  for (char& c : tag) c = kChars[random() % (sizeof kChars - 1)];
  return tag;
}

constexpr char kStagePrefix[] = ".qor-host-";
// Inside a stage, what a replacing commit keeps: the files replaced moved
// aside ("aside"), a second link to each new file under its name
// ("names"; an empty file under "unverified" where the file system has no
// links), and which step it has reached: "placing" once the files
// replaced are all aside, "committed" once the new ones are all in place.
constexpr char kJournal[] = ".qor-host-commit";

// What undoes a run, given its stage, the output's folder, whether it is
// to take the folder's lock or runs under a lock its caller holds, and the
// folders the run made: under the lock, an older take that a commit did
// not finish is put back whole (the new files this run put in place, and
// those only, taken away first), then the stage and the made folders that
// hold nothing go. A commit that finished keeps the new take; a stage
// another undoing took away already is not undone again. Its standard
// input says "done" when there is nothing to undo: the watcher's is a
// pipe from its command, a later run's cleaning of a stage left behind
// gives it none. A batch of files is one process, so a long take goes
// back in a moment.
const std::string& UndoScript() {
  static const std::string script =
      std::string(
          "trap '' INT HUP TERM QUIT PIPE; exec 2>/dev/null; "
          "read -r word; [ \"$word\" = done ] && exit 0; "
          "stage=$1; folder=$2; lock=$3; shift 3; "
          "if [ \"$lock\" != held ]; then command exec 9<\"$folder\" && flock 9; fi; "
          "j=\"$stage/") +
      kJournal +
      "\"; "
      "if [ -d \"$j\" ] && [ ! -d \"$j/committed\" ]; then "
      "  if [ -d \"$j/placing\" ]; then "
      "    find \"$j/names\" -mindepth 1 -maxdepth 1 -exec sh -c '"
      "      f=$1; shift; for n do shift; "
      "        [ \"$f/${n##*/}\" -ef \"$n\" ] && set -- \"$@\" \"$f/${n##*/}\"; done; "
      "      [ $# -eq 0 ] || rm -f -- \"$@\"' sh \"$folder\" {} +; "
      "    find \"$j/unverified\" -mindepth 1 -maxdepth 1 -exec sh -c '"
      "      f=$1; shift; for n do shift; set -- \"$@\" \"$f/${n##*/}\"; done; "
      "      rm -f -- \"$@\"' sh \"$folder\" {} +; "
      "  fi; "
      "  find \"$j/aside\" -mindepth 1 -maxdepth 1 -exec mv -f -t \"$folder\" -- {} +; "
      "fi; "
      "rm -rf -- \"$stage\"; for d do rmdir -- \"$d\"; done; exit 0";
  return script;
}

// Starts the undoing of a run in a process group of its own (the
// terminal's Ctrl-C and hang-up do not reach it, and it ignores them and a
// plain kill), reading `input` as its standard input. `lock`: the folder's
// lock its caller holds, which it holds too (so that it keeps the folder
// even should its caller die), or -1 for it to take the lock itself. Its
// process id, or -1 when it cannot be started.
pid_t StartUndo(const fs::path& stage, const fs::path& folder, int lock,
                const std::vector<fs::path>& made, int input) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  if (lock >= 0) posix_spawn_file_actions_adddup2(&actions, lock, 9);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> args = {"sh",
                                   "-c",
                                   UndoScript(),
                                   "qor-host-stage-watcher",
                                   stage.string(),
                                   folder.string(),
                                   lock >= 0 ? "held" : "lock"};
  for (auto it = made.rbegin(); it != made.rend(); ++it) args.push_back(it->string());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int r = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv.data(), ::environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return r == 0 ? pid : -1;
}

void WaitFor(pid_t pid) {
  int status = 0;
  while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Undoes a run now, under the folder's lock its caller holds, and waits
// for it.
void Undo(const fs::path& stage, const fs::path& folder, const FolderLock& lock) {
  const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (none < 0) return;
  WaitFor(StartUndo(stage, folder, lock.Fd(), {}, none));
  ::close(none);
}

// Undoes the stages that commands killed on their way left in the folder
// when their watchers could not: those whose process is gone (the stage's
// name carries its process id). The caller holds the folder's lock, so a
// watcher still at work has finished, and one yet to start finds its
// stage gone.
void RemoveStaleStages(const fs::path& folder, const FolderLock& lock) {
  std::error_code ec;
  std::vector<fs::path> stale;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kStagePrefix, 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + sizeof kStagePrefix - 1, nullptr, 10);
    if (pid <= 0 || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    stale.push_back(e.path());
  }
  for (const fs::path& stage : stale) Undo(stage, folder, lock);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Moves a file to a name that must be free: a file that took the name
// meanwhile is never replaced (false with EEXIST). File systems without
// such a rename get a link and an unlink, or a look first.
bool RenameToFree(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) == 0) {
    // What is left at the old name is the stage's, which goes with it.
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// Why a take cannot go in: a name it writes is a folder, a pipe, ...
std::string NotReplacedText(const fs::path& folder, const std::vector<std::string>& taken) {
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(folder / taken[0], ec).type();
  const char* kind = type == fs::file_type::directory ? "a folder"
                     : type == fs::file_type::fifo    ? "a named pipe"
                     : type == fs::file_type::socket  ? "a socket"
                     : type == fs::file_type::block || type == fs::file_type::character
                         ? "a device"
                         : "not a file";
  std::string text = (folder / taken[0]).string() + " is " + kind;
  if (taken.size() > 1)
    text += " (and " + std::to_string(taken.size() - 1) + " more names of the take are not files)";
  return text + ": the take cannot be put in its place, with or without --overwrite";
}

}  // namespace

OutputStage::~OutputStage() { Abandon(); }

bool OutputStage::Begin(const fs::path& output, bool replace, std::string* error,
                        const TakeNames& take) {
  output_ = output;
  folder_ = output.parent_path();
  replace_ = replace;
  take_ = take.Names().empty() ? TakeNames::File(output.filename().string()) : take;
  if (take_.first.empty()) take_.first = output.filename().string();
  std::error_code ec;
  if (fs::is_directory(folder_, ec)) {
    FolderLock lock;
    if (!lock.Take(folder_, error)) return false;
    // A take a killed run had moved aside is back before anything is
    // asked of the folder.
    RemoveStaleStages(folder_, lock);
    if (const auto taken = NamesTakenByOther(folder_, take_); !taken.empty()) {
      *error = NotReplacedText(folder_, taken);
      return false;
    }
    if (!replace) {
      const std::vector<std::string> replaced = ReplacedFiles(folder_, take_);
      if (!replaced.empty()) {
        *error = ReplacedFilesText(folder_, replaced, take_.first);
        return false;
      }
    }
  }
  // The folders this run makes, so that a run that fails leaves none.
  made_.clear();
  for (fs::path at = folder_; !at.empty() && !fs::exists(at, ec); at = at.parent_path()) {
    made_.insert(made_.begin(), at);
    if (at == at.parent_path()) break;
  }
  if (!fs::create_directories(folder_, ec) && ec) {
    *error = "cannot make the folder " + folder_.string() + ": " + ec.message();
    made_.clear();
    return false;
  }
  // An export into a preview folder knows it by the folder's name: the
  // stage keeps that ending.
  const std::string keep = EndsWith(folder_.filename().string(), ".PRV") ? ".PRV" : "";
  for (int attempt = 0; attempt < 64; ++attempt) {
    const fs::path stage =
        folder_ / (kStagePrefix + std::to_string(::getpid()) + "-" + Tag() + keep);
    if (::mkdir(stage.c_str(), 0700) == 0) {
      stage_ = stage;
      StartWatcher();
      return true;
    }
    if (errno != EEXIST) {
      *error = "cannot make a folder in " + folder_.string() + ": " + std::strerror(errno);
      Abandon();
      return false;
    }
  }
  *error = "cannot make a folder in " + folder_.string();
  Abandon();
  return false;
}

std::vector<WrittenFile> OutputStage::Staged() const {
  std::error_code ec;
  std::vector<WrittenFile> files;
  if (stage_.empty()) return files;
  for (const auto& e : fs::directory_iterator(stage_, ec)) {
    std::error_code ec2;
    if (e.is_regular_file(ec2)) files.push_back({e.path().filename().string(), e.file_size(ec2)});
  }
  std::sort(files.begin(), files.end(),
            [](const WrittenFile& a, const WrittenFile& b) { return a.name < b.name; });
  return files;
}

bool OutputStage::Finish(std::vector<WrittenFile>* written, std::string* error) {
  written->clear();
  FolderLock lock;
  if (!lock.Take(folder_, error)) return false;
  RemoveStaleStages(folder_, lock);
  // What the take wrote, and what it replaces, as the folder is now.
  const std::vector<WrittenFile> files = Staged();
  std::vector<std::string> names;
  for (const WrittenFile& f : files) names.push_back(f.name);
  const TakeNames take = take_.Written(names);
  if (const auto taken = NamesTakenByOther(folder_, take); !taken.empty()) {
    *error = NotReplacedText(folder_, taken);
    return false;
  }
  const std::vector<std::string> replaced = ReplacedFiles(folder_, take);
  if (!replace_ && !replaced.empty()) {
    *error = ReplacedFilesText(folder_, replaced, take_.first);
    return false;
  }
  if (!Commit(files, replaced, lock, error)) return false;
  lock.Release();
  *written = files;
  // The folders made now hold the take: they stay. The older take goes
  // with the stage.
  made_.clear();
  Abandon();
  return true;
}

bool OutputStage::Commit(const std::vector<WrittenFile>& files,
                         const std::vector<std::string>& replaced, const FolderLock& lock,
                         std::string* error) {
  const fs::path journal = stage_ / kJournal, aside = journal / "aside", names = journal / "names",
                 unverified = journal / "unverified";
  const auto failed = [&](const std::string& what, const fs::path& path) {
    *error = what + path.string() + ": " + std::strerror(errno);
    // The older take goes back whole, what came of the new one goes.
    Undo(stage_, folder_, lock);
    return false;
  };
  for (const fs::path& made : {journal, aside, names, unverified})
    if (::mkdir(made.c_str(), 0700) != 0) return failed("cannot make the folder ", made);
  // A second link to each new file: the undoing takes away a file of the
  // name only while it is the very file this run put there.
  for (const auto& f : files) {
    if (::link((stage_ / f.name).c_str(), (names / f.name).c_str()) == 0) continue;
    const int fd = ::open((unverified / f.name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return failed("cannot note the name of ", folder_ / f.name);
    ::close(fd);
  }
  for (const std::string& name : replaced)
    if (!RenameToFree(folder_ / name, aside / name))
      return failed("cannot move aside ", folder_ / name);
  if (::mkdir((journal / "placing").c_str(), 0700) != 0)
    return failed("cannot make the folder ", journal / "placing");
  for (const auto& f : files) {
    if (RenameToFree(stage_ / f.name, folder_ / f.name)) continue;
    if (errno == EEXIST) {
      *error = (folder_ / f.name).string() +
               " appeared while the take was being put in place; the folder is as it was";
      Undo(stage_, folder_, lock);
      return false;
    }
    return failed("cannot put in place ", folder_ / f.name);
  }
  if (::renameat2(AT_FDCWD, (journal / "placing").c_str(), AT_FDCWD,
                  (journal / "committed").c_str(), 0) != 0)
    return failed("cannot finish putting in place the files of ", folder_);
  return true;
}

void OutputStage::Abandon() {
  if (!stage_.empty()) {
    std::error_code ec;
    fs::remove_all(stage_, ec);
    stage_.clear();
  }
  // Innermost first; a folder that holds anything stays.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::rmdir(it->c_str());
  made_.clear();
  StopWatcher();
}

// The watcher is the undoing of the run (UndoScript), whose standard input
// is a pipe only this process writes. When this process ends, by any
// means, the pipe closes: without the word "done" first, the watcher
// undoes the run.
void OutputStage::StartWatcher() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t pid = StartUndo(stage_, folder_, -1, made_, fds[0]);
  ::close(fds[0]);
  if (pid < 0) {
    ::close(fds[1]);
    return;
  }
  watcherPipe_ = fds[1];
  watcherPid_ = pid;
}

void OutputStage::StopWatcher() {
  if (watcherPipe_ >= 0) {
    static constexpr char kDone[] = "done\n";
    // A watcher someone else ended leaves the pipe without a reader: the
    // signal that writing then raises is taken here, not left to end us.
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    if (::write(watcherPipe_, kDone, sizeof kDone - 1) < 0 && errno == EPIPE) {
      const timespec none{0, 0};
      sigtimedwait(&pipe, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(watcherPipe_);
    watcherPipe_ = -1;
  }
  if (watcherPid_ > 0) {
    WaitFor(pid_t(watcherPid_));
    watcherPid_ = -1;
  }
}

std::string OutputStage::UserPaths(std::string text) const {
  if (stage_.empty()) return text;
  const std::string from = stage_.string() + "/", to = folder_.string() + "/";
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

const char kOverwriteHelp[] =
    "  --overwrite        replace the output's take whole: the files it writes,\n"
    "                     and an older take of the clip in any file type and\n"
    "                     number width (the frames its side-car declares, the\n"
    "                     side-car, the clip's sound); other files stay,\n"
    "                     whatever their names; without it an output whose\n"
    "                     take exists is refused, naming what it would replace\n";

std::string SizeText(uintmax_t bytes) {
  char text[32];
  if (bytes < 10 * 1024) {
    std::snprintf(text, sizeof text, "%ju bytes", bytes);
  } else if (bytes < 10 * 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f KiB", double(bytes) / 1024);
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / (1024 * 1024));
  }
  return text;
}

std::vector<std::string> WrittenLines(const fs::path& folder, std::vector<WrittenFile> files) {
  auto order = [](const WrittenFile& a, const WrittenFile& b) { return NameOrder(a.name, b.name); };
  std::sort(files.begin(), files.end(), order);
  std::vector<std::string> lines;
  for (size_t i = 0; i < files.size();) {
    const NumberedName first = SplitNumbered(files[i].name);
    size_t end = i + 1;
    uintmax_t total = files[i].size;
    while (end < files.size() && first.numbered) {
      const NumberedName next = SplitNumbered(files[end].name);
      const NumberedName last = SplitNumbered(files[end - 1].name);
      if (!next.numbered || next.prefix != first.prefix || next.extension != first.extension ||
          next.number != last.number + 1)
        break;
      total += files[end].size;
      ++end;
    }
    const std::string path = (folder / files[i].name).string();
    if (end - i == 1) {
      lines.push_back("wrote " + path + " (" + SizeText(total) + ")");
    } else {
      lines.push_back("wrote " + path + " .. " + files[end - 1].name + " (" +
                      std::to_string(end - i) + " files, " + SizeText(total) + ")");
    }
    i = end;
  }
  if (lines.empty()) lines.push_back("wrote nothing");
  return lines;
}

}  // namespace host
