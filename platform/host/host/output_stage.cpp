#include "host/output_stage.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <tuple>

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

// Removes the stages that commands killed on their way left in the folder:
// those whose process is gone (the stage's name carries its process id).
void RemoveStaleStages(const fs::path& folder) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kStagePrefix, 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + sizeof kStagePrefix - 1, nullptr, 10);
    if (pid <= 0 || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code ec2;
    fs::remove_all(e.path(), ec2);
  }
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

OutputStage::~OutputStage() { Abandon(); }

bool OutputStage::Begin(const fs::path& output, bool replace, std::string* error,
                        const std::vector<fs::path>& mustBeNew) {
  output_ = output;
  folder_ = output.parent_path();
  replace_ = replace;
  std::error_code ec;
  struct stat st;
  for (const fs::path& file : mustBeNew.empty() ? std::vector<fs::path>{output} : mustBeNew) {
    if (!replace && ::lstat(file.c_str(), &st) == 0) {
      *error = file.string() + " exists; --overwrite replaces it";
      return false;
    }
  }
  if (!fs::create_directories(folder_, ec) && ec) {
    *error = "cannot make the folder " + folder_.string() + ": " + ec.message();
    return false;
  }
  RemoveStaleStages(folder_);
  // An export into a preview folder knows it by the folder's name: the
  // stage keeps that ending.
  const std::string keep = EndsWith(folder_.filename().string(), ".PRV") ? ".PRV" : "";
  for (int attempt = 0; attempt < 64; ++attempt) {
    const fs::path stage =
        folder_ / (kStagePrefix + std::to_string(::getpid()) + "-" + Tag() + keep);
    if (::mkdir(stage.c_str(), 0700) == 0) {
      stage_ = stage;
      return true;
    }
    if (errno != EEXIST) {
      *error = "cannot make a folder in " + folder_.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  *error = "cannot make a folder in " + folder_.string();
  return false;
}

bool OutputStage::Finish(std::vector<WrittenFile>* written, std::string* error) {
  written->clear();
  std::error_code ec;
  std::vector<WrittenFile> files;
  for (const auto& e : fs::directory_iterator(stage_, ec)) {
    std::error_code ec2;
    if (e.is_regular_file(ec2)) files.push_back({e.path().filename().string(), e.file_size(ec2)});
  }
  std::sort(files.begin(), files.end(),
            [](const WrittenFile& a, const WrittenFile& b) { return a.name < b.name; });
  struct stat st;
  if (!replace_) {
    for (const auto& f : files) {
      if (::lstat((folder_ / f.name).c_str(), &st) == 0) {
        *error = (folder_ / f.name).string() + " exists; --overwrite replaces it";
        return false;
      }
    }
  }
  for (const auto& f : files) {
    // A rename replaces the older file whole, in one step.
    if (std::rename((stage_ / f.name).c_str(), (folder_ / f.name).c_str()) != 0) {
      *error = "cannot put " + (folder_ / f.name).string() + " in place: " + std::strerror(errno);
      return false;
    }
    written->push_back(f);
  }
  Abandon();
  return true;
}

void OutputStage::Abandon() {
  if (stage_.empty()) return;
  std::error_code ec;
  fs::remove_all(stage_, ec);
  stage_.clear();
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
