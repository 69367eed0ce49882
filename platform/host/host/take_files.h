// Which files in a folder are a take's: what a command's new take writes,
// and the older takes it replaces as those takes declare themselves.
//
// A take declares itself by its side-cars: a side-car names the take's
// first file (its master clip), so the frames that follow it, numbered on
// in the same width and type, are the take's; a side-car named after the
// clip rather than after its first file (the recorder's "c.qor" beside
// "c_000000.dpx") names the clip outright. The clip's sound is its WAV
// tracks by name (c.wav, c_A2.wav, ...), less a track that another clip's
// take declares as its own sound (c_A2.wav of clip "c_A2"). Nothing that
// merely looks like a take's file is one: a still named like a frame, a
// file of a clip whose name starts like this one's ("shot_A2", "c_000001",
// "shot1"), a numbered file no side-car declares.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

// What a command knows of its take before the plug-in runs.
struct TakeNames {
  // Numbered frames: prefix, the number in at least `digits` digits
  // (zeros before it), extension with its dot; `count` numbers on from
  // `first`.
  struct Run {
    std::string prefix;
    size_t digits = 0;
    std::string extension;
    int64_t first = 0;
    int64_t count = 0;
    std::string Name(int64_t k) const;
  };
  // What the new take will write: names, and numbered frames.
  std::vector<std::string> files;
  std::vector<Run> runs;
  // The clip's own names, whichever take wrote them (a capture's movie,
  // side-car and first track, whatever build made the older take).
  std::vector<std::string> clipFiles;
  // The clip whose older takes, as they declare themselves, the new one
  // replaces; none for a take that replaces only its own names (a movie).
  std::optional<std::string> clip;
  // The name a refusal tells first when it is there (the output itself).
  std::string first;

  // A take of one file.
  static TakeNames File(const std::string& name);
  // The names it will write, runs written out.
  std::vector<std::string> WrittenNames() const;
  // Every name: those and the clip's own.
  std::vector<std::string> Names() const;
  // The same take with what it wrote in place of what it would write.
  TakeNames Written(const std::vector<std::string>& written) const;
};

// A clip's name as its first file tells it: the name before the number and
// one "_" before that (shot_0000.dpx and shot0000.dpx are clip "shot"; a
// name of digits only keeps its first one, as the exporter reads it), or
// the whole name without extension for a file that is no frame of an
// image sequence (c.mov, c.wav). A number that is not all zeros but ends
// in them is read as the end of the name and frame 0, as takes are
// numbered unless told otherwise: shot100000.dpx is the first frame of
// clip "shot1" (a render to shot1[#####]), never of clip "shot".
std::string ClipOfFirstFile(const std::string& name);

// The files in `folder` a new take replaces: its own names that are there
// already, and, whole, every older take of its clip and every older take
// whose first file or side-car it writes again, with the sound of its clip
// (a track another clip's take declares by name stays). Sorted as people
// read them: by name, numbers counted as numbers.
std::vector<std::string> ReplacedFiles(const std::filesystem::path& folder, const TakeNames& take);

// The names a new take will write that are folders or anything else but a
// file there: nothing can be put in their place.
std::vector<std::string> NamesTakenByOther(const std::filesystem::path& folder,
                                           const TakeNames& take);

// Why a take is refused without --overwrite: "DIR/x0000.dpx exists;
// --overwrite replaces it", and, when more files would go, how many and
// the first few.
std::string ReplacedFilesText(const std::filesystem::path& folder,
                              const std::vector<std::string>& replaced, const std::string& first);

// Orders names as people read them: by what is before the number, the
// extension, then the number as a number.
bool NameOrder(const std::string& a, const std::string& b);

}  // namespace host
