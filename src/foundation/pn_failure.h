// The words of the last failure, per thread: which file could not be
// created, written or saved and the operating system's reason, or which
// setting was refused. The result codes say that something failed; these
// words say what and why, for the hosts to show.
//
// Like the system's own last-error value, the record is kept per thread
// and holds the first failure noted since it was last cleared: the first
// failure is the cause, later ones its consequences. A caller about to
// report on an operation clears it first, and reads it when the operation
// failed.
#pragma once

#include <string>
#include <string_view>

// What was being done to a file.
enum class PnFileStep {
  kOpen,    // opening an existing file for writing
  kCreate,  // making a new file (or its temporary stand-in)
  kWrite,
  kClose,  // finishing: the last data reaching the disk
  kSave,   // putting a finished file in place under its name
};

// Notes that `step` failed on the file at `path` (UTF-8) with the operating
// system's error number (0 when it gave none).
void PnNoteFileFailure(PnFileStep step, int osError, std::string_view path);
// Notes a failure that is no file's, in words (a sentence); or one noted on
// another thread, carried here with its error number.
void PnNoteFailure(std::string_view words, int osError = 0);
void PnClearLastFailure();
// The words of the first failure noted since the last clear, as a
// sentence ("Cannot write /out/clip.mov: there is no space left on the
// disk."); empty when none was noted.
std::string PnLastFailureText();
// The same, or `otherwise` when none was noted.
std::string PnLastFailureTextOr(std::string_view otherwise);
// Its error number; 0 without one.
int PnLastFailureOsError();

// The operating system's reason in words ("the disk is read-only").
std::string PnOsErrorWords(int osError, PnFileStep step);
