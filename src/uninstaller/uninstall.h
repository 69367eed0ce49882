// Removing the listed paths with administrator rights.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/authorization.h"
#include "uninstaller/folder_access.h"

namespace uninstaller {

// Where the program's log messages go, one message a call.
using LogSink = std::function<void(std::string_view message)>;

// Removes one listed path after checking it once more, just before: it
// must still be a path the table lists under the root (see
// RowOfListedPath), and its folder must be reached from "/" without a
// symbolic link. Refused paths count as failed.
RemoveResult RemoveListedPath(std::string_view root, const std::string& path);

struct UninstallResult {
  enum class Outcome {
    kNoReference,    // no authorisation reference could be made; nothing done
    kNotAuthorized,  // administrator rights were refused; the rest not tried
    kFinished,       // every path was tried
  };
  Outcome outcome = Outcome::kFinished;
  OSStatus status = errAuthorizationSuccess;  // of the step that stopped it
  size_t listed = 0;
  size_t removed = 0;  // gone now, including paths already gone before
  size_t failed = 0;
};

// Asks for administrator rights before each path, in list order, and
// removes it. Logs "Authorization failed myStatus = <hex>" when the rights
// are refused, and "Failed to remove file:" followed by the path for each
// path that stays.
UninstallResult UninstallPaths(std::string_view root, const std::vector<std::string>& paths,
                               const LogSink& log);

// One line that says how the removal went: how many were removed and how
// many could not be.
std::string RemovalSummary(const UninstallResult& result);

}  // namespace uninstaller
