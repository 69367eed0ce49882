/*
 * Turns the command line into one of four actions: show the window, print the list, remove the
 * files or print the usage text. Arguments are parsed first, then the root folder is resolved, and
 * only then does an action run on it. Listing and removal build their paths with the same call on
 * that resolved root. Errors become a message and an exit status, and removal and the window share
 * one kind of log sink.
 */
#include "uninstaller/command_line.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "uninstaller/list_view.h"
#include "uninstaller/main_window.h"
#include "uninstaller/my_controller.h"
#include "uninstaller/path_table.h"
#include "uninstaller/uninstall.h"

namespace uninstaller {

namespace {

constexpr char kUsage[] =
    "usage: QorUninstaller [--root FOLDER] [--list | --remove]\n"
    "\n"
    "Removes the QOR plug-ins, presets, receipts and support files of Adobe\n"
    "Premiere Pro, After Effects and Photoshop CS3 to CS5.\n"
    "\n"
    "  --list          print what would be removed, grouped by folder\n"
    "  --remove        remove it; needs administrator rights (start the program\n"
    "                  with sudo or pkexec), asks for no password\n"
    "  --root FOLDER   look under FOLDER instead of / (to try it on a copy)\n"
    "  --help          print this text\n"
    "\n"
    "Without --list or --remove the program shows its window.\n";

enum class Face { kWindow, kList, kRemove, kHelp };

struct Options {
  Face face = Face::kWindow;
  std::string root = "/";
};

// Reads the arguments from left to right and stops at the first mistake, or at a help request,
// which leaves later arguments unchecked. On false, error holds the message.
bool Parse(int argc, char** argv, Options& options, std::string& error) {
  // Tells an action the user chose from the default kWindow; without it the first --list would
  // already count as a conflict. Repeating the same action is accepted.
  bool faceGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    Face face = Face::kWindow;
    if (arg == "--help" || arg == "-h") {
      face = Face::kHelp;
    } else if (arg == "--list") {
      face = Face::kList;
    } else if (arg == "--remove") {
      face = Face::kRemove;
    } else if (arg == "--root") {
      if (i + 1 >= argc) {
        error = "--root needs a folder";
        return false;
      }
      // Takes the next argument whatever it looks like, so "--root --list" names a folder called
      // --list. The last --root wins.
      options.root = argv[++i];
      continue;
    } else {
      error = "unknown argument: " + std::string(arg);
      return false;
    }
    if (face == Face::kHelp) {
      options.face = face;
      return true;
    }
    if (faceGiven && options.face != face) {
      error = "--list and --remove go alone";
      return false;
    }
    options.face = face;
    faceGiven = true;
  }
  return true;
}

// The root as an absolute path without links, so that the table's folders
// under it can be reached without following any.
bool ResolveRoot(const std::string& given, std::string& root, std::string& error) {
  // With a null buffer realpath allocates the result, which has to be freed here.
  char* resolved = realpath(given.c_str(), nullptr);
  if (!resolved) {
    error = "--root " + given + ": " + std::strerror(errno);
    return false;
  }
  root = resolved;
  free(resolved);
  struct stat st;
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "--root " + given + ": not a folder";
    return false;
  }
  return true;
}

// The returned sink keeps the err pointer, so that stream must stay open as long as the sink is
// used. openlog may keep its name pointer too, which a string literal allows.
LogSink SystemLog(std::FILE* err) {
  openlog("QorUninstaller", LOG_PID, LOG_USER);
  return [err](std::string_view message) {
    // The message is data, never a format.
    syslog(LOG_ERR, "%.*s", static_cast<int>(message.size()), message.data());
    std::fwrite(message.data(), 1, message.size(), err);
    if (message.empty() || message.back() != '\n') std::fputc('\n', err);
    std::fflush(err);
  };
}

int ShowWindow(const std::string& root, std::FILE* err) {
  // Declared before the window, so it is destroyed after the window that was loaded with it.
  MyController controller(root, SystemLog(err));
  std::unique_ptr<ui::Window> window = LoadMainWindow(controller);
  ui::Application& app = ui::Application::Shared();
  app.SetDelegate(&controller);
  controller.AwakeFromNib();
  window->MakeKeyAndOrderFront();
  app.Run();
  // The application is shared and outlives this function, so it must let go of the local
  // controller before returning.
  app.SetDelegate(nullptr);
  // Run coming back without the application being terminated is taken to mean that no window could
  // be shown.
  if (app.IsTerminated()) return kExitOk;
  std::fputs(
      "QorUninstaller: no display to show the window on; use --list or --remove (see --help)\n",
      err);
  return kExitFailures;
}

int Remove(const std::string& root, std::FILE* out, std::FILE* err) {
  const UninstallResult result = UninstallPaths(root, BuildPathList(root), SystemLog(err));
  // Any outcome but kFinished is reported as missing rights, with its own exit status; single
  // items that failed are counted in a finished result instead.
  if (result.outcome != UninstallResult::Outcome::kFinished) {
    std::fputs("QorUninstaller: nothing removed: administrator rights were not granted\n", err);
    return kExitNotAuthorized;
  }
  std::fprintf(out, "%s\n", RemovalSummary(result).c_str());
  return result.failed > 0 ? kExitFailures : kExitOk;
}

}  // namespace

int RunProgram(int argc, char** argv, std::FILE* out, std::FILE* err) {
  Options options;
  std::string error;
  std::string root;
  if (!Parse(argc, argv, options, error)) {
    std::fprintf(err, "QorUninstaller: %s\n%s", error.c_str(), kUsage);
    return kExitUsage;
  }
  // Help is answered before the root is resolved, so it works even with a --root that does not
  // exist.
  if (options.face == Face::kHelp) {
    std::fputs(kUsage, out);
    return kExitOk;
  }
  if (!ResolveRoot(options.root, root, error)) {
    std::fprintf(err, "QorUninstaller: %s\n", error.c_str());
    return kExitUsage;
  }
  switch (options.face) {
    case Face::kList: {
      std::string text = ListViewText(BuildPathList(root));
      if (text.back() != '\n') text += '\n';
      std::fputs(text.c_str(), out);
      return kExitOk;
    }
    case Face::kRemove: return Remove(root, out, err);
    // Only kWindow gets here, since kHelp has already returned.
    default: return ShowWindow(root, err);
  }
}

}  // namespace uninstaller
