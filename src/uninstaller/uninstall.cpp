/*
 * Removes the listed paths one by one and counts how each went. Every path needs the execute right
 * granted first, and a refusal ends the run at once, keeping the counts so far; a path that merely
 * fails to go is logged and the run continues. The authorization reference is created once for the
 * run and freed on both ways out after that.
 */
#include "uninstaller/uninstall.h"

#include <cerrno>
#include <cstdio>

#include "uninstaller/path_table.h"

namespace uninstaller {

// Checks the path against the table before opening anything, so a path the table would not list is
// refused, whoever passed it in.
RemoveResult RemoveListedPath(std::string_view root, const std::string& path) {
  if (!RowOfListedPath(root, path)) return RemoveResult::kFailed;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  FolderFd fd = OpenFolderWithoutLinks(folder, false);
  // errno is still that of the failed open. A missing parent means the entry is gone too; a link
  // on the way counts as a failure.
  if (!fd.IsOpen()) return errno == ENOENT ? RemoveResult::kAbsent : RemoveResult::kFailed;
  return RemoveEntry(fd.Get(), path.substr(slash + 1));
}

UninstallResult UninstallPaths(std::string_view root, const std::vector<std::string>& paths,
                               const LogSink& log) {
  UninstallResult result;
  result.listed = paths.size();
  AuthorizationRef authorization = nullptr;
  result.status = AuthorizationCreate(nullptr, kAuthorizationEmptyEnvironment,
                                      kAuthorizationFlagDefaults, &authorization);
  if (result.status != errAuthorizationSuccess) {
    result.outcome = UninstallResult::Outcome::kNoReference;
    return result;
  }
  for (const std::string& path : paths) {
    AuthorizationItem right{kAuthorizationRightExecute, 0, nullptr, 0};
    AuthorizationRights rights{1, &right};
    const AuthorizationFlags flags = kAuthorizationFlagInteractionAllowed |
                                     kAuthorizationFlagExtendRights |
                                     kAuthorizationFlagPreAuthorize;
    const OSStatus status = AuthorizationCopyRights(authorization, &rights,
                                                    kAuthorizationEmptyEnvironment, flags, nullptr);
    if (status != errAuthorizationSuccess) {
      char message[64];
      std::snprintf(message, sizeof message, "Authorization failed myStatus = %0x\n",
                    static_cast<unsigned>(status));
      log(message);
      // The reference goes with the refusal; nothing else holds it.
      AuthorizationFree(authorization, kAuthorizationFlagDefaults);
      result.outcome = UninstallResult::Outcome::kNotAuthorized;
      result.status = status;
      return result;
    }
    if (RemoveListedPath(root, path) == RemoveResult::kFailed) {
      log("Failed to remove file:\n");
      log(path);
      ++result.failed;
    } else {
      // Includes kAbsent, so after a finished run removed + failed equals listed.
      ++result.removed;
    }
  }
  AuthorizationFree(authorization, kAuthorizationFlagDefaults);
  return result;
}

// With 5 listed and 1 failure: "Removed 4 of 5 listed items; 1 could not be removed."
std::string RemovalSummary(const UninstallResult& result) {
  std::string text = "Removed " + std::to_string(result.removed) + " of " +
                     std::to_string(result.listed) + " listed items";
  if (result.failed > 0) text += "; " + std::to_string(result.failed) + " could not be removed";
  return text + ".";
}

}  // namespace uninstaller
