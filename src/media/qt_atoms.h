// A small reader and writer of QuickTime atoms, used on finished movie files
// for what the movie library does not offer through its interface: the
// sample tables of every track (chunk counts, samples per chunk, where a
// chunk's bytes lie), the stored sample-description codes exactly as they
// are (codes with zero bytes included), patching those codes in place, and
// the zero-filled "XMP_" reservation at the head of the user-data atom.
//
// Four-character codes are held as uint32_t whose bytes in memory are the
// bytes in the file, the same convention as the pixel-format codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostsdk/four_cc.h"

namespace qor::qt {

// Atom and codec codes as the file's bytes spell them.
constexpr uint32_t Code(const char (&s)[5]) { return FourCCBytes(s); }
// The code whose file bytes are the big-endian form of a 32-bit number
// (some stored codes are numbers, such as 24 for packed 24-bit RGB).
constexpr uint32_t CodeFromNumber(uint32_t n) {
  return (n >> 24) | ((n >> 8) & 0xff00u) | ((n << 8) & 0xff0000u) | (n << 24);
}
// Printable form for messages and tests: "2vuy", or "[0][0][0][24]".
std::string CodeText(uint32_t code);

// One track as its atoms describe it.
struct QtTrackLayout {
  uint32_t handler = 0;        // 'vide', 'soun', 'tmcd', ...
  uint32_t code = 0;           // format of the first sample description
  uint64_t codeOffset = 0;     // file offset of that format field
  uint32_t timeScale = 0;      // media time scale
  uint32_t firstDuration = 0;  // duration of the first time-to-sample entry
  uint64_t sampleCount = 0;    // samples the time-to-sample table counts
  // Video description.
  uint16_t width = 0, height = 0, depth = 0;
  // Sound description.
  uint16_t soundVersion = 0, channels = 0, sampleBits = 0;
  uint32_t sampleRate = 0;  // integer part of the stored rate (any version)
  // Sample tables.
  std::vector<uint64_t> chunkOffsets;
  std::vector<uint32_t> chunkSamples;  // samples in each chunk (stsc expanded)
  uint32_t sampleSize = 0;             // constant size, or 0 with a table
  std::vector<uint32_t> sampleSizes;
};

struct QtMovieLayout {
  std::vector<QtTrackLayout> tracks;  // in file order
  uint64_t fileSize = 0;
  uint64_t moovOffset = 0, moovSize = 0;
  // User-data atom of the movie: its children's types in order (empty when
  // there is none), and the payload size of a leading "XMP_" atom (-1 when
  // the first child is not one).
  bool hasUserData = false;
  std::vector<uint32_t> userDataChildren;
  int64_t xmpPayload = -1;
  bool xmpPayloadZero = false;

  // The n-th track with the given handler, or null.
  const QtTrackLayout* Track(uint32_t handler, int n) const;
  int CountTracks(uint32_t handler) const;
};

// Reads the atom tree of a movie file. False when the file cannot be read,
// has no movie atom, or an atom is malformed (sizes running past their
// parent, tables longer than their atom).
bool QtReadMovieLayout(const std::string& path, QtMovieLayout& out);
// The same for a file open for reading.
bool QtReadMovieLayout(int fd, QtMovieLayout& out);

// Whether everything a movie's tables declare is backed by bytes of the
// file, so that a reader building sample indexes from them needs memory in
// proportion to the file: every sample table, wherever it stands outside
// the media data, holds the entries it counts; each track has at most one
// of each table the layout reads; samples of a constant size fit the file,
// and so do the samples its chunks claim. Fragmented movies and compressed
// movie atoms are refused. `layout` is the file's, read from `fd`.
bool QtMovieFitsFile(int fd, const QtMovieLayout& layout);

// Writes `code` (and, when non-zero, `depth`) into the first sample
// description of the n-th track with the given handler, in place.
bool QtPatchSampleCode(const std::string& path, uint32_t handler, int n, uint32_t code,
                       uint16_t depth);

// Empties the sample-to-chunk table of every track that has no chunk (a
// track to which nothing was written): a table mapping chunks that do not
// exist makes other programs refuse the whole movie.
bool QtDropEmptyChunkMaps(const std::string& path);

// Rewrites the first sound description of the n-th sound track in the form
// its samples need: a rate that the 16.16 field of the older forms cannot
// hold (65536 Hz and above) as a 64-bit float (version 2); samples stored
// little-endian under a big-endian code ('in24', 'in32', 'fl32') flagged
// so by an 'enda' atom in a 'wave' extension, which the oldest form cannot
// carry (version 1 at least). The sample format, channels, sample size and
// any extension atoms stay. True when done or when the description needs
// nothing.
bool QtWriteSoundForm(const std::string& path, int n, double sampleRate, bool littleEndian);

// Puts an "XMP_" atom with (bytes + 8) zero bytes of payload first into the
// movie's user-data atom, creating that atom after the tracks when the movie
// has none. The movie atom is rewritten where it stands when it ends the
// file, else the old one is turned into free space and the new one appended.
bool QtReserveXmp(const std::string& path, int bytes);

}  // namespace qor::qt
