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
#include <tuple>

#include "media/pn_media_registry.h"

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
// Inside a stage, what a replacing commit keeps: the older take moved aside
// ("aside"), an empty file per new file's name ("names"), and which step
// it has reached: "placing" once the older take is all aside, "committed"
// once the new one is all in place.
constexpr char kJournal[] = ".qor-host-commit";

// What undoes a run, given its stage, the output's folder and the folders
// the run made: an older take that a commit did not finish is put back
// whole (the new files already in place taken away first), then the stage
// and the made folders that hold nothing go. A commit that finished keeps
// the new take. Its standard input says "done" when there is nothing to
// undo: the watcher's is a pipe from its command, a later run's cleaning
// of a stage left behind gives it none.
const std::string& UndoScript() {
  static const std::string script =
      std::string(
          "trap '' INT HUP TERM QUIT PIPE; read -r word; [ \"$word\" = done ] && exit 0; "
          "stage=$1; folder=$2; shift 2; j=\"$stage/") +
      kJournal +
      "\"; "
      "if [ -d \"$j\" ] && [ ! -d \"$j/committed\" ]; then "
      "  if [ -d \"$j/placing\" ]; then "
      "    for n in \"$j\"/names/* \"$j\"/names/.[!.]* \"$j\"/names/..?*; do "
      "      [ -e \"$n\" ] && rm -f -- \"$folder/${n##*/}\"; "
      "    done; "
      "  fi; "
      "  for f in \"$j\"/aside/* \"$j\"/aside/.[!.]* \"$j\"/aside/..?*; do "
      "    if [ -e \"$f\" ] || [ -L \"$f\" ]; then mv -f -- \"$f\" \"$folder/\"; fi; "
      "  done; "
      "fi; "
      "rm -rf -- \"$stage\"; for d in \"$@\"; do rmdir -- \"$d\" 2>/dev/null; done; exit 0";
  return script;
}

// Starts the undoing of a run in a process group of its own (the
// terminal's Ctrl-C and hang-up do not reach it, and it ignores them and a
// plain kill), reading `input` as its standard input. Its process id, or
// -1 when it cannot be started.
pid_t StartUndo(const fs::path& stage, const fs::path& folder, const std::vector<fs::path>& made,
                int input) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> args = {
      "sh", "-c", UndoScript(), "qor-host-stage-watcher", stage.string(), folder.string()};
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

// Undoes a run now, and waits for it.
void Undo(const fs::path& stage, const fs::path& folder) {
  const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (none < 0) return;
  WaitFor(StartUndo(stage, folder, {}, none));
  ::close(none);
}

// Undoes the stages that commands killed on their way left in the folder
// when their watchers could not: those whose process is gone (the stage's
// name carries its process id).
void RemoveStaleStages(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> stale;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kStagePrefix, 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + sizeof kStagePrefix - 1, nullptr, 10);
    if (pid <= 0 || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    stale.push_back(e.path());
  }
  for (const fs::path& stage : stale) Undo(stage, folder);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A file name as a run member: the text before its number, the number, and
// the extension.
struct NameParts {
  std::string prefix;
  std::string extension;
  bool numbered = false;
  uintmax_t number = 0;
};

NameParts Split(const std::string& name) {
  NameParts p;
  const size_t dot = name.rfind('.');
  const size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
  p.extension = name.substr(stem);
  size_t digits = stem;
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  p.prefix = name.substr(0, digits);
  if (digits < stem && stem - digits <= 18) {
    p.numbered = true;
    p.number = std::stoull(name.substr(digits, stem - digits));
  }
  return p;
}

}  // namespace

TakeNames TakeNames::File(const std::string& name) {
  TakeNames take;
  take.files.push_back(name);
  return take;
}

bool TakeNames::AddRun(const std::string& first, const std::vector<std::string>& extensions) {
  const NameParts p = Split(first);
  if (!p.numbered) return false;
  const size_t digits = first.size() - p.prefix.size() - p.extension.size();
  runs.push_back({p.prefix, digits, p.extension});
  if (this->first.empty()) this->first = first;
  for (const std::string& e : extensions) runs.push_back({p.prefix, digits, e});
  return true;
}

bool TakeNames::AddSequenceClip(const std::string& first, const std::string& clip) {
  const NameParts p = Split(first);
  if (!p.numbered) return false;
  if (this->first.empty()) this->first = first;
  for (const PnMediaFormat& f : PnMediaFormats())
    if (f.sequence) runs.push_back({p.prefix, 1, std::string(".") + f.Extension()});
  runs.push_back({p.prefix, 1, ".qor"});
  const std::string sound = std::string(".") + PnMediaFormatOf(PnMediaFormatId::WAV).Extension();
  files.push_back(clip + sound);
  runs.push_back({clip + "_A", 1, sound});
  return true;
}

bool TakeNames::Holds(const std::string& name) const {
  for (const std::string& f : files)
    if (f == name) return true;
  for (const Run& r : runs) {
    if (name.size() < r.prefix.size() + r.digits + r.extension.size() ||
        name.compare(0, r.prefix.size(), r.prefix) != 0 || !EndsWith(name, r.extension))
      continue;
    const size_t end = name.size() - r.extension.size();
    bool digits = true;
    for (size_t i = r.prefix.size(); i < end && digits; ++i)
      digits = name[i] >= '0' && name[i] <= '9';
    if (digits) return true;
  }
  return false;
}

OutputStage::~OutputStage() { Abandon(); }

bool OutputStage::Begin(const fs::path& output, bool replace, std::string* error,
                        const TakeNames& take) {
  output_ = output;
  folder_ = output.parent_path();
  replace_ = replace;
  take_ =
      take.files.empty() && take.runs.empty() ? TakeNames::File(output.filename().string()) : take;
  std::error_code ec;
  // A take a killed run had moved aside is back before anything is asked
  // of the folder.
  if (fs::is_directory(folder_, ec)) RemoveStaleStages(folder_);
  if (!replace) {
    // The first of the take's files that is there already, by name.
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder_, ec)) {
      const std::string name = e.path().filename().string();
      if (take_.Holds(name)) found.push_back(name);
    }
    if (!found.empty()) {
      // The output itself or the take's first file when it is there, else
      // the first by name.
      std::string told = *std::min_element(found.begin(), found.end());
      for (const std::string& name : {take_.first, output.filename().string()})
        if (std::find(found.begin(), found.end(), name) != found.end()) told = name;
      *error = (folder_ / told).string() + " exists; --overwrite replaces it";
      return false;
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
  std::error_code ec;
  const std::vector<WrittenFile> files = Staged();
  struct stat st;
  if (!replace_) {
    for (const auto& f : files) {
      if (::lstat((folder_ / f.name).c_str(), &st) == 0) {
        *error = (folder_ / f.name).string() + " exists; --overwrite replaces it";
        return false;
      }
    }
  }
  if (!Commit(files, error)) return false;
  *written = files;
  // The folders made now hold the take: they stay. The older take goes
  // with the stage.
  made_.clear();
  Abandon();
  return true;
}

bool OutputStage::Commit(const std::vector<WrittenFile>& files, std::string* error) {
  const fs::path journal = stage_ / kJournal, aside = journal / "aside", names = journal / "names";
  // What goes: the older take's files, and any file whose name a new one
  // takes.
  std::vector<std::string> older;
  std::error_code ec;
  if (replace_) {
    for (const auto& e : fs::directory_iterator(folder_, ec)) {
      const std::string name = e.path().filename().string();
      std::error_code ec2;
      if (e.is_directory(ec2)) continue;
      if (take_.Holds(name) || std::any_of(files.begin(), files.end(),
                                           [&](const WrittenFile& f) { return f.name == name; }))
        older.push_back(name);
    }
  }
  const auto failed = [&](const std::string& what, const fs::path& path) {
    *error = what + path.string() + ": " + std::strerror(errno);
    // The older take goes back whole, what came of the new one goes.
    Undo(stage_, folder_);
    return false;
  };
  for (const fs::path& made : {journal, aside, names})
    if (::mkdir(made.c_str(), 0700) != 0) return failed("cannot make the folder ", made);
  for (const auto& f : files) {
    const int fd = ::open((names / f.name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return failed("cannot note the name of ", folder_ / f.name);
    ::close(fd);
  }
  for (const std::string& name : older)
    if (std::rename((folder_ / name).c_str(), (aside / name).c_str()) != 0)
      return failed("cannot move aside ", folder_ / name);
  if (::mkdir((journal / "placing").c_str(), 0700) != 0)
    return failed("cannot make the folder ", journal / "placing");
  for (const auto& f : files)
    if (std::rename((stage_ / f.name).c_str(), (folder_ / f.name).c_str()) != 0)
      return failed("cannot put in place ", folder_ / f.name);
  if (std::rename((journal / "placing").c_str(), (journal / "committed").c_str()) != 0)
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
  const pid_t pid = StartUndo(stage_, folder_, made_, fds[0]);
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
  auto order = [](const WrittenFile& a, const WrittenFile& b) {
    const NameParts x = Split(a.name), y = Split(b.name);
    return std::tie(x.prefix, x.extension, x.numbered, x.number, a.name) <
           std::tie(y.prefix, y.extension, y.numbered, y.number, b.name);
  };
  std::sort(files.begin(), files.end(), order);
  std::vector<std::string> lines;
  for (size_t i = 0; i < files.size();) {
    const NameParts first = Split(files[i].name);
    size_t end = i + 1;
    uintmax_t total = files[i].size;
    while (end < files.size() && first.numbered) {
      const NameParts next = Split(files[end].name);
      const NameParts last = Split(files[end - 1].name);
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
