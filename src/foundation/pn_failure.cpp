/*
 * Keeps one failure per thread as finished words plus an error number. Both noting functions write
 * only while the record is unmarked, so the first failure stays until it is cleared, and the text
 * readers return copies. File failures are put together from a verb for the step and words for the
 * error number.
 */
#include "foundation/pn_failure.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

struct LastFailure {
  // Kept apart from the error number, since a failure can be noted with 0.
  bool noted = false;
  int osError = 0;
  std::string text;
};

// Each thread gets its own record, made on first use, so no lock is needed.
LastFailure& Last() {
  thread_local LastFailure last;
  return last;
}

const char* Verb(PnFileStep step) {
  switch (step) {
    case PnFileStep::kOpen: return "open";
    case PnFileStep::kCreate: return "create";
    case PnFileStep::kWrite: return "write";
    case PnFileStep::kClose: return "finish writing";
    case PnFileStep::kSave: return "save";
  }
  return "write";
}

}  // namespace

std::string PnOsErrorWords(int osError, PnFileStep step) {
  switch (osError) {
    case 0: return "the operating system gave no reason";
    case ENOSPC: return "there is no space left on the disk";
    case EDQUOT: return "the disk quota is used up";
    case EFBIG: return "the file would grow beyond the largest size allowed";
    case EROFS: return "the disk is read-only";
    case EACCES:
    case EPERM: return "permission is denied";
    case ENAMETOOLONG: return "the name is too long for the file system";
    case ENOTDIR: return "a part of the path is not a folder";
    case ENOENT:
      // Opening needs the file itself; the other steps make or place a name, so a missing entry
      // points at the folder.
      return step == PnFileStep::kOpen ? "it does not exist" : "its folder does not exist";
    case EEXIST: return "a file of that name exists";
    case EISDIR: return "a folder of that name exists";
    case EIO: return "the disk reported an input/output error";
    case EMFILE:
    case ENFILE: return "too many files are open";
    case ELOOP: return "the path has too many symbolic links";
    case ETXTBSY:
    case EBUSY: return "the file is in use";
    case EILSEQ: return "the name is not valid text";
    default: break;
  }
  std::string words = std::strerror(osError);
  // The system's text has to follow a colon, so its first letter is lowered; the cast keeps
  // tolower defined for bytes above 127.
  if (!words.empty()) words[0] = char(std::tolower(static_cast<unsigned char>(words[0])));
  return words;
}

void PnNoteFileFailure(PnFileStep step, int osError, std::string_view path) {
  LastFailure& last = Last();
  if (last.noted) return;
  last.noted = true;
  last.osError = osError;
  last.text = "Cannot ";
  last.text += Verb(step);
  last.text += " ";
  last.text += path;
  last.text += ": ";
  last.text += PnOsErrorWords(osError, step);
  last.text += ".";
}

void PnNoteFailure(std::string_view words, int osError) {
  LastFailure& last = Last();
  if (last.noted) return;
  last.noted = true;
  last.osError = osError;
  last.text = words;
}

void PnClearLastFailure() { Last() = LastFailure(); }

std::string PnLastFailureText() { return Last().text; }

std::string PnLastFailureTextOr(std::string_view otherwise) {
  return Last().noted ? Last().text : std::string(otherwise);
}

int PnLastFailureOsError() { return Last().osError; }
