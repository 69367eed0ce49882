#include "media/qt_atoms.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace qor::qt {
namespace {

constexpr uint32_t kMoov = Code("moov"), kTrak = Code("trak"), kMdia = Code("mdia"),
                   kMinf = Code("minf"), kStbl = Code("stbl"), kUdta = Code("udta"),
                   kHdlr = Code("hdlr"), kMdhd = Code("mdhd"), kStsd = Code("stsd"),
                   kStts = Code("stts"), kStsc = Code("stsc"), kStsz = Code("stsz"),
                   kStco = Code("stco"), kCo64 = Code("co64"), kXmp = Code("XMP_"),
                   kVide = Code("vide"), kSoun = Code("soun"), kFree = Code("free");

// The movie atom is read whole; no real one comes near this.
constexpr uint64_t kMaxMoovBytes = 512ull << 20;

// Sound descriptions: versions 0 and 1 end their fixed part after 36 and
// 52 bytes (size and format included); version 2 after 72.
constexpr size_t kSoundV0Bytes = 36, kSoundV1Bytes = 52, kSoundV2Bytes = 72;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool ReadAt(int fd, uint64_t offset, void* out, size_t n) {
  auto* p = static_cast<uint8_t*>(out);
  while (n > 0) {
    ssize_t got = ::pread(fd, p, n, off_t(offset));
    if (got <= 0) return false;
    p += got;
    offset += uint64_t(got);
    n -= size_t(got);
  }
  return true;
}

bool WriteAt(int fd, uint64_t offset, const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t put = ::pwrite(fd, p, n, off_t(offset));
    if (put <= 0) return false;
    p += put;
    offset += uint64_t(put);
    n -= size_t(put);
  }
  return true;
}

uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint64_t Be64(const uint8_t* p) { return uint64_t(Be32(p)) << 32 | Be32(p + 4); }
uint32_t Raw32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
void PutBe64(uint8_t* p, uint64_t v) {
  PutBe32(p, uint32_t(v >> 32));
  PutBe32(p + 4, uint32_t(v));
}

// An atom inside a buffer: [begin, end) of the whole atom, payload after the header.
struct Span {
  uint32_t type = 0;
  size_t begin = 0, payload = 0, end = 0;
};

// Splits [begin, end) of `b` into atoms. False on a malformed size. A
// trailing run shorter than an atom header (the old four zero bytes that
// may end a user-data list) is ignored.
bool Children(const std::vector<uint8_t>& b, size_t begin, size_t end, std::vector<Span>& out) {
  out.clear();
  size_t at = begin;
  while (end - at >= 8) {
    uint64_t size = Be32(&b[at]);
    size_t header = 8;
    if (size == 1) {
      if (end - at < 16) return false;
      size = Be64(&b[at + 8]);
      header = 16;
    } else if (size == 0) {
      size = end - at;
    }
    if (size < header || size > end - at) return false;
    out.push_back({Raw32(&b[at + 4]), at, at + header, at + size_t(size)});
    at += size_t(size);
  }
  return true;
}

const Span* Find(const std::vector<Span>& list, uint32_t type) {
  for (const auto& s : list)
    if (s.type == type) return &s;
  return nullptr;
}

// Entry count of a full-atom table whose entries are `entryBytes` long and
// start `lead` bytes into the payload; false when they do not fit.
bool TableCount(const std::vector<uint8_t>& b, const Span& s, size_t countAt, size_t lead,
                size_t entryBytes, uint32_t& count) {
  if (s.end - s.payload < countAt + 4) return false;
  count = Be32(&b[s.payload + countAt]);
  return (s.end - s.payload - lead) / entryBytes >= count;
}

bool ParseSampleTable(const std::vector<uint8_t>& b, const Span& stbl, uint64_t base,
                      QtTrackLayout& t) {
  std::vector<Span> kids;
  if (!Children(b, stbl.payload, stbl.end, kids)) return false;
  if (const Span* s = Find(kids, kStsd)) {
    uint32_t n;
    if (!TableCount(b, *s, 4, 8, 1, n)) return false;
    if (n > 0 && s->end - s->payload >= 16) {
      size_t e = s->payload + 8;
      uint32_t entrySize = Be32(&b[e]);
      if (entrySize < 16 || entrySize > s->end - e) return false;
      t.code = Raw32(&b[e + 4]);
      t.codeOffset = base + e + 4;
      if (t.handler == kVide && entrySize >= 86) {
        t.width = Be16(&b[e + 32]);
        t.height = Be16(&b[e + 34]);
        t.depth = Be16(&b[e + 82]);
      } else if (t.handler == kSoun && entrySize >= 36) {
        t.soundVersion = Be16(&b[e + 16]);
        t.channels = Be16(&b[e + 24]);
        t.sampleBits = Be16(&b[e + 26]);
        t.sampleRate = Be32(&b[e + 32]) >> 16;
        if (t.soundVersion == 2 && entrySize >= kSoundV2Bytes) {
          const double rate = std::bit_cast<double>(Be64(&b[e + 40]));
          t.sampleRate = rate >= 0 && rate < 4294967296.0 ? uint32_t(rate) : 0;
          t.channels = uint16_t(std::min<uint32_t>(Be32(&b[e + 48]), 0xffff));
          t.sampleBits = uint16_t(std::min<uint32_t>(Be32(&b[e + 56]), 0xffff));
        }
      }
    }
  }
  if (const Span* s = Find(kids, kStts)) {
    uint32_t n;
    if (!TableCount(b, *s, 4, 8, 8, n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      size_t e = s->payload + 8 + size_t(i) * 8;
      if (i == 0) t.firstDuration = Be32(&b[e + 4]);
      t.sampleCount += Be32(&b[e]);
    }
  }
  if (const Span* s = Find(kids, kStsz)) {
    if (s->end - s->payload < 12) return false;
    t.sampleSize = Be32(&b[s->payload + 4]);
    uint32_t n = Be32(&b[s->payload + 8]);
    if (t.sampleSize == 0) {
      if ((s->end - s->payload - 12) / 4 < n) return false;
      t.sampleSizes.resize(n);
      for (uint32_t i = 0; i < n; ++i) t.sampleSizes[i] = Be32(&b[s->payload + 12 + size_t(i) * 4]);
    }
  }
  const Span* co = Find(kids, kStco);
  const Span* co64 = Find(kids, kCo64);
  if (co || co64) {
    const Span& s = co ? *co : *co64;
    size_t width = co ? 4 : 8;
    uint32_t n;
    if (!TableCount(b, s, 4, 8, width, n)) return false;
    t.chunkOffsets.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* p = &b[s.payload + 8 + size_t(i) * width];
      t.chunkOffsets[i] = co ? Be32(p) : Be64(p);
    }
  }
  t.chunkSamples.assign(t.chunkOffsets.size(), 0);
  if (const Span* s = Find(kids, kStsc)) {
    uint32_t n;
    if (!TableCount(b, *s, 4, 8, 12, n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      size_t e = s->payload + 8 + size_t(i) * 12;
      uint64_t first = Be32(&b[e]);
      uint64_t next = i + 1 < n ? Be32(&b[e + 12]) : t.chunkOffsets.size() + 1;
      uint32_t perChunk = Be32(&b[e + 4]);
      if (first == 0) return false;
      for (uint64_t c = first; c < next && c <= t.chunkOffsets.size(); ++c)
        t.chunkSamples[c - 1] = perChunk;
    }
  }
  return true;
}

bool ParseTrack(const std::vector<uint8_t>& b, const Span& trak, uint64_t base, QtTrackLayout& t) {
  std::vector<Span> kids, media, info;
  if (!Children(b, trak.payload, trak.end, kids)) return false;
  const Span* mdia = Find(kids, kMdia);
  if (!mdia) return true;
  if (!Children(b, mdia->payload, mdia->end, media)) return false;
  if (const Span* h = Find(media, kHdlr); h && h->end - h->payload >= 12)
    t.handler = Raw32(&b[h->payload + 8]);
  if (const Span* m = Find(media, kMdhd)) {
    size_t at = m->payload;
    size_t need = (m->end - at >= 1 && b[at] == 1) ? 24 : 16;
    if (m->end - at < need) return false;
    t.timeScale = Be32(&b[at + need - 4]);
  }
  const Span* minf = Find(media, kMinf);
  if (!minf) return true;
  if (!Children(b, minf->payload, minf->end, info)) return false;
  const Span* stbl = Find(info, kStbl);
  return !stbl || ParseSampleTable(b, *stbl, base, t);
}

// Reads the header of the top-level atom at `at`: its type, whole size and
// header size. False when it cannot be read or runs past the file.
bool TopLevelAtom(int fd, uint64_t fileSize, uint64_t at, uint32_t& type, uint64_t& size,
                  size_t& header) {
  uint8_t h[16];
  if (fileSize - at < 8 || !ReadAt(fd, at, h, 8)) return false;
  size = Be32(h);
  header = 8;
  if (size == 1) {
    if (fileSize - at < 16 || !ReadAt(fd, at + 8, h + 8, 8)) return false;
    size = Be64(h + 8);
    header = 16;
  } else if (size == 0) {
    size = fileSize - at;
  }
  type = Raw32(h + 4);
  return size >= header && size <= fileSize - at;
}

// Locates the movie atom among the top-level atoms of an open file.
bool LocateMoov(int fd, uint64_t fileSize, uint64_t& offset, uint64_t& size, size_t& header) {
  for (uint64_t at = 0; fileSize - at >= 8; at += size) {
    uint32_t type = 0;
    if (!TopLevelAtom(fd, fileSize, at, type, size, header)) return false;
    if (type == kMoov) {
      offset = at;
      return true;
    }
  }
  return false;
}

// The sample table of a track atom, and its children; false when the track
// has none.
bool SampleTable(const std::vector<uint8_t>& b, const Span& trak, std::vector<Span>& tables) {
  Span at = trak;
  std::vector<Span> level;
  for (uint32_t inner : {kMdia, kMinf, kStbl}) {
    const Span* next = Children(b, at.payload, at.end, level) ? Find(level, inner) : nullptr;
    if (!next) return false;
    at = *next;
  }
  return Children(b, at.payload, at.end, tables);
}

// The atoms from a track down to its sample-description table, outermost
// first (trak, mdia, minf, stbl, stsd), and the track's handler; false when
// the track has no such table.
bool DescriptionPath(const std::vector<uint8_t>& b, const Span& trak, std::vector<Span>& path,
                     uint32_t& handler) {
  path.assign(1, trak);
  handler = 0;
  std::vector<Span> level;
  for (uint32_t inner : {kMdia, kMinf, kStbl, kStsd}) {
    const Span& at = path.back();
    const Span* next = Children(b, at.payload, at.end, level) ? Find(level, inner) : nullptr;
    if (!next) return false;
    if (inner == kMinf)
      if (const Span* h = Find(level, kHdlr); h && h->end - h->payload >= 12)
        handler = Raw32(&b[h->payload + 8]);
    path.push_back(*next);
  }
  return true;
}

// Grows (or shrinks) the size field of the atom starting at `begin` by
// `delta`; false when the size would not fit its field. An atom that runs
// to the end of its parent (size 0) needs nothing.
bool AddToSize(std::vector<uint8_t>& b, size_t begin, int64_t delta) {
  const uint32_t size = Be32(&b[begin]);
  if (size == 0) return true;
  if (size == 1) {
    PutBe64(&b[begin + 8], Be64(&b[begin + 8]) + uint64_t(delta));
    return true;
  }
  const int64_t grown = int64_t(size) + delta;
  if (grown < 8 || grown > int64_t(0xffffffff)) return false;
  PutBe32(&b[begin], uint32_t(grown));
  return true;
}

// Puts a rewritten movie atom in place of the file's: where it stands when
// it ends the file, else after everything, the old one left as free space
// (the media data the tables point into never moves).
bool StoreMoov(int fd, const QtMovieLayout& layout, const std::vector<uint8_t>& moov) {
  if (layout.moovOffset + layout.moovSize == layout.fileSize) {
    if (!WriteAt(fd, layout.moovOffset, moov.data(), moov.size())) return false;
    return ::ftruncate(fd, off_t(layout.moovOffset + moov.size())) == 0;
  }
  if (!WriteAt(fd, layout.fileSize, moov.data(), moov.size())) return false;
  return WriteAt(fd, layout.moovOffset + 4, &kFree, 4);
}

// The LPCM flags of a version-2 sound description for a stored sample
// code: float or signed integer, big- or little-endian (the little-endian
// spellings, or samples an 'enda' atom flags), always packed.
uint32_t LpcmFlags(uint32_t code, bool littleEndian) {
  constexpr uint32_t kFloat = 1, kBigEndian = 2, kSignedInteger = 4, kPacked = 8;
  const uint32_t order = littleEndian ? 0 : kBigEndian;
  for (const uint32_t c : {Code("fl32"), Code("23lf")})
    if (code == c) return kFloat | kPacked | (c == Code("fl32") ? order : 0);
  for (const uint32_t c : {Code("twos"), Code("in24"), Code("in32")})
    if (code == c) return kSignedInteger | kPacked | order;
  return kSignedInteger | kPacked;
}

// Whether the extension atoms of a sound description, [begin, end) of b,
// flag its samples little-endian: an 'enda' atom of value 1, by itself or
// inside a 'wave' atom.
bool FlagsLittleEndian(const std::vector<uint8_t>& b, size_t begin, size_t end) {
  std::vector<Span> atoms, inner;
  if (!Children(b, begin, end, atoms)) return false;
  const auto enda = [&](const std::vector<Span>& list) {
    const Span* s = Find(list, Code("enda"));
    return s && s->end - s->payload >= 2 && (Be16(&b[s->payload]) & 0xff) == 1;
  };
  if (enda(atoms)) return true;
  const Span* wave = Find(atoms, Code("wave"));
  return wave && Children(b, wave->payload, wave->end, inner) && enda(inner);
}

// The 'wave' extension that says the samples under a big-endian code are
// little-endian: the format again ('frma'), the flag ('enda' 1) and the
// empty atom that ends the list.
std::vector<uint8_t> LittleEndianWave(uint32_t code) {
  std::vector<uint8_t> w(8 + 12 + 10 + 8, 0);
  PutBe32(&w[0], uint32_t(w.size()));
  std::memcpy(&w[4], "wave", 4);
  PutBe32(&w[8], 12);
  std::memcpy(&w[12], "frma", 4);
  std::memcpy(&w[16], &code, 4);
  PutBe32(&w[20], 10);
  std::memcpy(&w[24], "enda", 4);
  w[29] = 1;
  PutBe32(&w[30], 8);  // the end: size 8, type 0
  return w;
}

bool LoadMoov(int fd, QtMovieLayout& out, std::vector<uint8_t>& moov, size_t& header) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  out.fileSize = uint64_t(st.st_size);
  if (!LocateMoov(fd, out.fileSize, out.moovOffset, out.moovSize, header)) return false;
  if (out.moovSize > kMaxMoovBytes) return false;
  moov.resize(size_t(out.moovSize));
  return ReadAt(fd, out.moovOffset, moov.data(), moov.size());
}

// A finished movie opened for editing: its movie atom read whole and split
// into its children.
struct MovieEdit {
  Fd file;
  QtMovieLayout layout;
  std::vector<uint8_t> moov;
  size_t header = 0;
  std::vector<Span> kids;

  bool Open(const std::string& path) {
    file.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    return file.fd >= 0 && LoadMoov(file.fd, layout, moov, header) &&
           Children(moov, header, moov.size(), kids);
  }
};

bool ParseMoov(const std::vector<uint8_t>& moov, size_t header, QtMovieLayout& out) {
  std::vector<Span> kids;
  if (!Children(moov, header, moov.size(), kids)) return false;
  for (const auto& k : kids) {
    if (k.type == kTrak) {
      QtTrackLayout t;
      if (!ParseTrack(moov, k, out.moovOffset, t)) return false;
      out.tracks.push_back(std::move(t));
    } else if (k.type == kUdta && !out.hasUserData) {
      out.hasUserData = true;
      std::vector<Span> data;
      if (!Children(moov, k.payload, k.end, data)) return false;
      for (const auto& d : data) out.userDataChildren.push_back(d.type);
      if (!data.empty() && data[0].type == kXmp) {
        out.xmpPayload = int64_t(data[0].end - data[0].payload);
        out.xmpPayloadZero = true;
        for (size_t i = data[0].payload; i < data[0].end; ++i)
          if (moov[i] != 0) out.xmpPayloadZero = false;
      }
    }
  }
  return true;
}

}  // namespace

std::string CodeText(uint32_t code) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    auto c = uint8_t(code >> (8 * i));
    if (c >= 0x20 && c < 0x7f)
      s += char(c);
    else
      s += "[" + std::to_string(c) + "]";
  }
  return s;
}

const QtTrackLayout* QtMovieLayout::Track(uint32_t handler, int n) const {
  for (const auto& t : tracks)
    if (t.handler == handler && n-- == 0) return &t;
  return nullptr;
}

int QtMovieLayout::CountTracks(uint32_t handler) const {
  int n = 0;
  for (const auto& t : tracks) n += t.handler == handler;
  return n;
}

bool QtReadMovieLayout(const std::string& path, QtMovieLayout& out) {
  out = QtMovieLayout{};
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  return f.fd >= 0 && QtReadMovieLayout(f.fd, out);
}

bool QtReadMovieLayout(int fd, QtMovieLayout& out) {
  out = QtMovieLayout{};
  std::vector<uint8_t> moov;
  size_t header = 0;
  if (!LoadMoov(fd, out, moov, header)) return false;
  return ParseMoov(moov, header, out);
}

bool QtPatchSampleCode(const std::string& path, uint32_t handler, int n, uint32_t code,
                       uint16_t depth) {
  QtMovieLayout layout;
  if (!QtReadMovieLayout(path, layout)) return false;
  const QtTrackLayout* t = layout.Track(handler, n);
  if (!t || t->codeOffset == 0) return false;
  Fd f{::open(path.c_str(), O_RDWR | O_CLOEXEC)};
  if (f.fd < 0) return false;
  if (!WriteAt(f.fd, t->codeOffset, &code, 4)) return false;
  if (depth != 0 && handler == kVide && t->depth != 0) {
    uint8_t d[2] = {uint8_t(depth >> 8), uint8_t(depth)};
    if (!WriteAt(f.fd, t->codeOffset - 4 + 82, d, 2)) return false;
  }
  return true;
}

bool QtDropEmptyChunkMaps(const std::string& path) {
  MovieEdit m;
  if (!m.Open(path)) return false;
  const std::vector<uint8_t>& moov = m.moov;
  std::vector<Span> level;
  for (const auto& trak : m.kids) {
    if (trak.type != kTrak || !SampleTable(moov, trak, level)) continue;
    const Span* stsc = Find(level, kStsc);
    const Span* co = Find(level, kStco);
    if (!co) co = Find(level, kCo64);
    uint32_t chunks = 0, maps = 0;
    if (!stsc || !TableCount(moov, *stsc, 4, 8, 12, maps) || maps == 0) continue;
    if (co && (!TableCount(moov, *co, 4, 8, co->type == kStco ? 4 : 8, chunks) || chunks > 0))
      continue;
    const uint8_t zero[4] = {0, 0, 0, 0};
    if (!WriteAt(m.file.fd, m.layout.moovOffset + stsc->payload + 4, zero, 4)) return false;
  }
  return true;
}

bool QtReserveXmp(const std::string& path, int bytes) {
  if (bytes <= 0) return true;
  MovieEdit m;
  if (!m.Open(path)) return false;

  const uint64_t xmpSize = uint64_t(bytes) + 16;
  std::vector<uint8_t> xmp(size_t(xmpSize), 0);
  PutBe32(xmp.data(), uint32_t(xmpSize));
  std::memcpy(&xmp[4], "XMP_", 4);

  std::vector<uint8_t> out(8, 0);
  auto append = [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); };
  auto appendUdta = [&](const uint8_t* rest, size_t n) {
    uint8_t h[8];
    PutBe32(h, uint32_t(8 + xmp.size() + n));
    std::memcpy(h + 4, "udta", 4);
    append(h, 8);
    append(xmp.data(), xmp.size());
    append(rest, n);
  };
  bool placed = false;
  for (const auto& k : m.kids) {
    if (k.type == kUdta && !placed) {
      appendUdta(m.moov.data() + k.payload, k.end - k.payload);
      placed = true;
    } else {
      append(m.moov.data() + k.begin, k.end - k.begin);
    }
  }
  if (!placed) appendUdta(nullptr, 0);
  if (out.size() > 0xffffffffull) return false;
  PutBe32(out.data(), uint32_t(out.size()));
  std::memcpy(&out[4], "moov", 4);
  return StoreMoov(m.file.fd, m.layout, out);
}

bool QtWriteSoundForm(const std::string& path, int n, double sampleRate, bool littleEndian) {
  if (!(sampleRate > 0) || n < 0) return false;
  MovieEdit m;
  if (!m.Open(path)) return false;
  std::vector<uint8_t>& moov = m.moov;
  std::vector<Span> atoms;
  bool found = false;
  for (const auto& trak : m.kids) {
    uint32_t handler = 0;
    if (trak.type == kTrak && DescriptionPath(moov, trak, atoms, handler) && handler == kSoun &&
        n-- == 0) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  const Span& stsd = atoms.back();
  if (stsd.end - stsd.payload < 8 + kSoundV0Bytes || Be32(&moov[stsd.payload + 4]) == 0)
    return false;
  const size_t e = stsd.payload + 8;
  const size_t entrySize = Be32(&moov[e]);
  if (entrySize < kSoundV0Bytes || entrySize > stsd.end - e) return false;
  const uint16_t version = Be16(&moov[e + 16]);
  if (version > 2) return false;
  const size_t fixed = version == 2 ? kSoundV2Bytes : version == 1 ? kSoundV1Bytes : kSoundV0Bytes;
  if (entrySize < fixed) return false;
  const bool flagged = FlagsLittleEndian(moov, e + fixed, e + entrySize);
  uint16_t wanted = version;
  if (sampleRate >= 65536.0) wanted = 2;
  if (littleEndian && wanted == 0) wanted = 1;
  const bool flag = littleEndian && !flagged;
  if (wanted == version && !flag) return true;

  // Size, format, reserved bytes, data reference, version fields and
  // vendor as they were; then what the new version adds.
  const uint32_t code = Raw32(&moov[e + 4]);
  const uint32_t channels = version == 2 ? Be32(&moov[e + 48]) : Be16(&moov[e + 24]);
  const uint32_t bits = version == 2 ? Be32(&moov[e + 56]) : Be16(&moov[e + 26]);
  std::vector<uint8_t> entry(moov.begin() + ptrdiff_t(e), moov.begin() + ptrdiff_t(e + fixed));
  if (wanted == 1 && version == 0) {
    // One sample frame a packet, uncompressed: the sizes of the samples.
    entry[17] = 1;
    entry.resize(kSoundV1Bytes, 0);
    PutBe32(&entry[36], 1);
    PutBe32(&entry[40], bits / 8);
    PutBe32(&entry[44], channels * bits / 8);
    PutBe32(&entry[48], bits / 8);
  } else if (wanted == 2 && version != 2) {
    entry.assign(kSoundV2Bytes, 0);
    std::memcpy(entry.data(), &moov[e], 24);
    entry[17] = 2;
    const uint8_t constants[16] = {0, 3, 0, 16, 0xff, 0xfe, 0, 0,
                                   0, 1, 0, 0,  0,    0,    0, kSoundV2Bytes};
    std::memcpy(&entry[24], constants, sizeof constants);
    PutBe64(&entry[40], std::bit_cast<uint64_t>(sampleRate));
    PutBe32(&entry[48], channels);
    PutBe32(&entry[52], 0x7f000000);
    PutBe32(&entry[56], bits);
    PutBe32(&entry[64], channels * bits / 8);  // bytes of one sample frame
    PutBe32(&entry[68], 1);                    // one sample frame a packet
  }
  if (wanted == 2) PutBe32(&entry[60], LpcmFlags(code, littleEndian));
  entry.insert(entry.end(), moov.begin() + ptrdiff_t(e + fixed),
               moov.begin() + ptrdiff_t(e + entrySize));
  if (flag) {
    const std::vector<uint8_t> wave = LittleEndianWave(code);
    entry.insert(entry.end(), wave.begin(), wave.end());
  }
  PutBe32(entry.data(), uint32_t(entry.size()));

  const int64_t delta = int64_t(entry.size()) - int64_t(entrySize);
  if (!AddToSize(moov, 0, delta)) return false;
  for (const Span& atom : atoms)
    if (!AddToSize(moov, atom.begin, delta)) return false;
  moov.erase(moov.begin() + ptrdiff_t(e), moov.begin() + ptrdiff_t(e + entrySize));
  moov.insert(moov.begin() + ptrdiff_t(e), entry.begin(), entry.end());
  return StoreMoov(m.file.fd, m.layout, moov);
}

// --- bounds of a movie read from outside ------------------------------------

namespace {

constexpr uint32_t kMdat = Code("mdat"), kSkip = Code("skip"), kWide = Code("wide"),
                   kMeta = Code("meta");

// What a reader may not meet at all: fragments and compressed movie atoms,
// whose tables lie where this check does not look.
bool Refused(uint32_t type) {
  for (uint32_t t : {Code("moof"), Code("mfra"), Code("traf"), Code("trun"), Code("tfhd"),
                     Code("mvex"), Code("sidx"), Code("cmov")})
    if (type == t) return true;
  return false;
}

// The sample tables a reader sizes from their entry counts.
enum class Table {
  kNone,
  kStts,
  kCtts,
  kStsc,
  kStsz,
  kStz2,
  kStco,
  kCo64,
  kStss,
  kStps,
  kElst,
  kSbgp
};

Table TableOf(uint32_t type) {
  struct Row {
    uint32_t type;
    Table table;
  };
  static const Row kRows[] = {
      {kStts, Table::kStts},        {Code("ctts"), Table::kCtts}, {kStsc, Table::kStsc},
      {kStsz, Table::kStsz},        {Code("stz2"), Table::kStz2}, {kStco, Table::kStco},
      {kCo64, Table::kCo64},        {Code("stss"), Table::kStss}, {Code("stps"), Table::kStps},
      {Code("elst"), Table::kElst}, {Code("sbgp"), Table::kSbgp},
  };
  for (const auto& r : kRows)
    if (r.type == type) return r.table;
  return Table::kNone;
}

// The tables a track's sample indexes are built from, one of each kind per
// track.
bool IndexTable(Table t) {
  return t == Table::kStts || t == Table::kStsc || t == Table::kStsz || t == Table::kStz2 ||
         t == Table::kStco || t == Table::kCo64;
}

int IndexKind(Table t) {
  switch (t) {
    case Table::kStts: return 0;
    case Table::kStsc: return 1;
    case Table::kStsz:
    case Table::kStz2: return 2;
    default: return 3;  // chunk offsets
  }
}

// Where the index tables of the movie atom's tracks lie (positions of their
// type fields in `moov`); false when a track holds two of a kind.
bool IndexTablePositions(const std::vector<uint8_t>& moov, size_t header,
                         std::vector<size_t>& out) {
  std::vector<Span> kids, level;
  if (!Children(moov, header, moov.size(), kids)) return false;
  for (const auto& trak : kids) {
    if (trak.type != kTrak || !SampleTable(moov, trak, level)) continue;
    int seen[4] = {};
    for (const auto& table : level) {
      const Table t = TableOf(table.type);
      if (!IndexTable(t)) continue;
      if (++seen[IndexKind(t)] > 1) return false;
      out.push_back(table.begin + 4);
    }
  }
  return true;
}

// Checks one table atom whose type field lies at `at` in b (its size field
// just before it): the entries it counts must lie inside it, the atom
// taken at most to `end`. Samples of a constant size must fit the file.
bool TableFits(const std::vector<uint8_t>& b, size_t at, size_t end, Table table,
               uint64_t fileSize) {
  const size_t start = at - 4;
  uint64_t size = Be32(&b[start]);
  size_t header = 8;
  if (size == 1) {
    if (end - start < 16) return true;  // no room for a table: nothing to size
    size = Be64(&b[at + 4]);
    header = 16;
  } else if (size == 0) {
    size = end - start;
  }
  size = std::min<uint64_t>(size, end - start);
  if (size < header + 4) return true;
  const uint8_t* p = &b[start + header];
  const uint64_t payload = size - header;
  auto fits = [&](uint64_t countAt, uint64_t entryBytes) {
    if (payload < countAt + 4) return true;
    const uint64_t count = Be32(p + countAt);
    return count * entryBytes <= payload - countAt - 4;
  };
  switch (table) {
    case Table::kStts:
    case Table::kCtts: return fits(4, 8);
    case Table::kStsc: return fits(4, 12);
    case Table::kStco:
    case Table::kStss:
    case Table::kStps: return fits(4, 4);
    case Table::kCo64: return fits(4, 8);
    case Table::kElst: return fits(4, p[0] == 1 ? 20 : 12);
    case Table::kSbgp: return fits(p[0] == 1 ? 12 : 8, 8);
    case Table::kStsz: {
      if (payload < 12) return true;
      const uint64_t sampleSize = Be32(p + 4), count = Be32(p + 8);
      return sampleSize == 0 ? fits(8, 4) : count <= fileSize / sampleSize;
    }
    case Table::kStz2: {
      if (payload < 12) return true;
      const uint64_t bits = p[7], count = Be32(p + 8);
      return count * bits <= (payload - 12) * 8;
    }
    case Table::kNone: break;
  }
  return true;
}

// Looks through a run of atoms for every table and every refused atom,
// wherever it is nested (as a child atom, or inside a sample description),
// by its type: the bytes before each such type are taken as its size. An
// index table must be one of `indexTables` (positions in b).
bool ScanTables(const std::vector<uint8_t>& b, size_t begin, size_t end, uint64_t fileSize,
                const std::vector<size_t>& indexTables) {
  for (size_t at = begin + 4; at + 4 <= end; ++at) {
    const uint32_t type = Raw32(&b[at]);
    if (Refused(type)) return false;
    const Table table = TableOf(type);
    if (table == Table::kNone) continue;
    if (IndexTable(table) &&
        std::find(indexTables.begin(), indexTables.end(), at) == indexTables.end())
      return false;
    if (!TableFits(b, at, end, table, fileSize)) return false;
  }
  return true;
}

}  // namespace

bool QtMovieFitsFile(int fd, const QtMovieLayout& layout) {
  const uint64_t fileSize = layout.fileSize;
  // Every top-level atom but the media data and free space is looked
  // through: a reader parses tables wherever it finds them.
  uint64_t scanned = 0, size = 0;
  for (uint64_t at = 0; fileSize - at >= 8; at += size) {
    uint32_t type = 0;
    size_t header = 0;
    if (!TopLevelAtom(fd, fileSize, at, type, size, header)) return false;
    if (Refused(type) || TableOf(type) != Table::kNone) return false;
    const bool skipped = type == kMdat || type == kFree || type == kSkip || type == kWide ||
                         type == Code("ftyp") || type == Code("pnot") || type == Code("PICT");
    if (!skipped) {
      scanned += size;
      if (scanned > kMaxMoovBytes) return false;
      std::vector<uint8_t> atom(static_cast<size_t>(size));
      std::vector<size_t> indexTables;
      if (!ReadAt(fd, at, atom.data(), atom.size())) return false;
      // Only the movie atom's own tracks hold index tables (the first
      // movie atom: a reader skips any later one).
      if (type == kMoov && at == layout.moovOffset &&
          !IndexTablePositions(atom, header, indexTables))
        return false;
      if (!ScanTables(atom, header, atom.size(), fileSize, indexTables)) return false;
    }
  }
  for (const auto& t : layout.tracks) {
    // Every sample is at least one byte of the file.
    uint64_t claimed = 0;
    for (uint32_t n : t.chunkSamples) {
      claimed += n;
      if (claimed > fileSize) return false;
    }
    for (uint64_t offset : t.chunkOffsets)
      if (offset > fileSize) return false;
  }
  return true;
}

}  // namespace qor::qt
