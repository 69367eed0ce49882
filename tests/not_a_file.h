// What a user or a hostile peer may leave where a file from outside is
// expected: a named pipe that no one writes, a device, a terminal, a folder
// and a socket; and a
// bounded wait for code that might hang on one, so that such a hang fails
// its test instead of holding up the whole run.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

// A socket bound at `path`; it stays there once the socket is closed.
inline bool MakeSocketAt(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  const bool bound = ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return bound;
}

struct NotAFile {
  const char* what;   // "a named pipe"
  const char* words;  // the reason a refusal gives: "it is a named pipe, not a file"
  // Puts it at `path`: a pipe or a folder made there, a device linked
  // there (the link is followed as any path is).
  bool (*make)(const std::string& path);
};

inline const NotAFile kNotFiles[] = {
    {"a named pipe", "it is a named pipe, not a file",
     [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
    {"a device that never ends", "it is a device, not a file",
     [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }},
    {"an empty device", "it is a device, not a file",
     [](const std::string& p) { return ::symlink("/dev/null", p.c_str()) == 0; }},
    {"a terminal", "it is a device, not a file",
     [](const std::string& p) { return ::symlink("/dev/tty", p.c_str()) == 0; }},
    {"a folder", "it is a folder, not a file",
     [](const std::string& p) { return std::filesystem::create_directory(p); }},
    {"a socket", "it is a socket, not a file", MakeSocketAt},
};

// What the file layer notes when it refuses `path` for being `kind`.
inline std::string RefusalOf(const std::string& path, const NotAFile& kind) {
  return "Cannot open " + path + ": " + kind.words + ".";
}

// Whatever stands at `path` replaced by `kind`.
inline void PutNotAFile(const std::string& path, const NotAFile& kind) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  ASSERT_TRUE(kind.make(path)) << kind.what << " at " << path;
}

// What `body` returned, run in a child process given 10 s (far longer
// than any refusal takes); a child still running then is killed and the
// answer is "(still waiting after 10 s)". The child is the one that waits,
// so a reader that hangs on a pipe or reads a device without end fails its
// test rather than holding up the run.
inline std::string AnswerWithin10s(const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return "(no pipe to the child)";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return "(no child)";
  }
  if (child == 0) {
    ::close(channel[0]);
    const std::string answer = body();
    for (size_t done = 0; done < answer.size();) {
      const ssize_t n = ::write(channel[1], answer.data() + done, answer.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  int status = 0;
  bool finished = false;
  for (int waited = 0; waited < 1000 && !finished; ++waited) {
    finished = ::waitpid(child, &status, WNOHANG) == child;
    if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!finished) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ::close(channel[0]);
    return "(still waiting after 10 s)";
  }
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, size_t(n));
  ::close(channel[0]);
  return answer;
}
