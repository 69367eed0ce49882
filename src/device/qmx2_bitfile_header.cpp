/*
 * Parses the header of an FPGA bit file, finds the signature that opens its data and checks the
 * announced length against the file, reading through an input stream built on a file descriptor.
 * ParseBitfileHeader works on bytes already in memory, while ReadBitfileUpToSignature collects
 * them from a stream and leaves it just past the signature. That position is what
 * BitfileLengthProblem expects. BitfileStream lends its private buffer to std::istream, so
 * ordinary stream reads and seeks end up in read and lseek.
 */
#include "device/qmx2_bitfile_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/pn_file.h"

namespace {

constexpr uint8_t kFixed[13] = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F,
                                0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};

// Position never passes the size, so the subtraction size_ - at_ cannot wrap. A failed step may
// already have consumed bytes, so parsing has to stop at the first failure.
class Reader {
 public:
  Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  size_t Position() const { return at_; }
  bool Letter(char letter) { return at_ < size_ && bytes_[at_++] == uint8_t(letter); }
  bool Number(size_t width, uint32_t* value) {
    if (size_ - at_ < width) return false;
    *value = 0;
    // The highest byte comes first: 0x01 0x2C reads as 300. A width above 4 would push bits out of
    // the value.
    for (size_t i = 0; i < width; ++i) *value = *value << 8 | bytes_[at_++];
    return true;
  }
  // A text field: its length, then that many bytes holding a NUL-ended text.
  bool Text(char letter, std::string* text) {
    uint32_t length = 0;
    if (!Letter(letter) || !Number(2, &length) || size_ - at_ < length) return false;
    const char* start = reinterpret_cast<const char*>(bytes_ + at_);
    *text = std::string(start, strnlen(start, length));
    // The whole field is skipped even when its text ends at an earlier NUL; otherwise the next
    // letter would be looked for inside the padding.
    at_ += length;
    return true;
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

// Fields are gathered in a local and moved out at the end, so a failed parse leaves *header as it
// was.
bool ParseBitfileHeader(const uint8_t* bytes, size_t size, BitfileHeader* header) {
  if (!bytes || size < sizeof(kFixed) || std::memcmp(bytes, kFixed, sizeof(kFixed)) != 0) {
    return false;
  }
  Reader in(bytes + sizeof(kFixed), size - sizeof(kFixed));
  BitfileHeader h;
  if (!in.Text('a', &h.designName) || !in.Text('b', &h.partName) || !in.Text('c', &h.date) ||
      !in.Text('d', &h.time) || !in.Letter('e') || !in.Number(4, &h.byteCount)) {
    return false;
  }
  // The reader began after the fixed bytes, so their size is added back to get an offset from the
  // start of the input.
  h.streamStart = sizeof(kFixed) + in.Position();
  *header = std::move(h);
  return true;
}

bool EndsWithBitfileSignature(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= sizeof(kBitfileSignature) &&
         std::equal(std::begin(kBitfileSignature), std::end(kBitfileSignature),
                    bytes.end() - sizeof(kBitfileSignature));
}

// Bytes are appended to what the vector already holds, and limit covers the total. Reading singly
// keeps the stream from running past the signature. False means that the limit or the end of the
// input came first.
bool ReadBitfileUpToSignature(std::istream& in, std::vector<uint8_t>& bytes, size_t limit) {
  char c;
  while (bytes.size() < limit && in.get(c)) {
    bytes.push_back(static_cast<uint8_t>(c));
    if (EndsWithBitfileSignature(bytes)) return true;
  }
  return false;
}

// byteCount includes the signature, but dataPosition lies after it, so its size is added back. A
// position beyond the end counts as no data instead of wrapping. An empty result means the lengths
// agree.
std::string BitfileLengthProblem(uint64_t fileBytes, uint64_t dataPosition, uint32_t byteCount) {
  const uint64_t sent =
      sizeof(kBitfileSignature) + (fileBytes > dataPosition ? fileBytes - dataPosition : 0);
  if (sent == byteCount) return {};
  return "Problem with Bit File, Device Not Programmed: its header announces a stream of " +
         std::to_string(byteCount) + " bytes and the file holds " + std::to_string(sent);
}

// ---- Reading a bit file ------------------------------------------------------------

void BitfileStream::Buffer::Attach(int fd) {
  // Takes over the descriptor, closing the one held before.
  Close();
  fd_ = fd;
}

bool BitfileStream::Buffer::Size(uint64_t* bytes) const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  *bytes = static_cast<uint64_t>(st.st_size);
  return true;
}

void BitfileStream::Buffer::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Emptying the get area makes the next read go to underflow, which reports the end without a
  // descriptor.
  setg(data_, data_, data_);
}

BitfileStream::Buffer::int_type BitfileStream::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd_ < 0) return traits_type::eof();
  ssize_t n;
  do {
    n = ::read(fd_, data_, sizeof(data_));
  } while (n < 0 && errno == EINTR);
  // A read error ends the input just as the end of the file does.
  if (n <= 0) return traits_type::eof();
  setg(data_, data_, data_ + n);
  return traits_type::to_int_type(*gptr());
}

// After 100 bytes were fetched and 30 consumed, the file stands at 100 but the reader at 30; a
// relative seek of 0 becomes -70 and answers 30. tellg comes through here too.
BitfileStream::Buffer::pos_type BitfileStream::Buffer::seekoff(off_type offset,
                                                               std::ios_base::seekdir from,
                                                               std::ios_base::openmode which) {
  if (fd_ < 0 || !(which & std::ios_base::in)) return pos_type(off_type(-1));
  // The file is ahead of the reader by what the buffer still holds.
  if (from == std::ios_base::cur) offset -= egptr() - gptr();
  const int whence = from == std::ios_base::beg   ? SEEK_SET
                     : from == std::ios_base::cur ? SEEK_CUR
                                                  : SEEK_END;
  const off_t at = ::lseek(fd_, offset, whence);
  // The buffered bytes belong to the old position, so they are dropped and the next read fetches
  // from the new one.
  setg(data_, data_, data_);
  return at < 0 ? pos_type(off_type(-1)) : pos_type(off_type(at));
}

BitfileStream::Buffer::pos_type BitfileStream::Buffer::seekpos(pos_type position,
                                                               std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

// The base is constructed before buffer_ exists, so it starts with null; rdbuf then attaches the
// buffer and clears the error state that null had set.
BitfileStream::BitfileStream() : std::istream(nullptr) { rdbuf(&buffer_); }

BitfileStream::~BitfileStream() = default;

bool BitfileStream::Open(const std::string& path) {
  Close();
  // End or failure flags from the previous file would make reads from the new one fail.
  clear();
  whyNotOpened_.clear();
  const int fd = PnOpenRegularFile(path.c_str(), O_RDONLY);
  if (fd < 0) {
    // errno has to be taken before another call can overwrite it.
    whyNotOpened_ = PnOpenFailureWords(path.c_str(), errno);
    setstate(std::ios_base::failbit);
    return false;
  }
  buffer_.Attach(fd);
  return true;
}

bool BitfileStream::Size(uint64_t* bytes) const { return buffer_.Size(bytes); }

void BitfileStream::Close() { buffer_.Close(); }
