// The header of an FPGA configuration (".bit") file, shared by the FPGA and
// the flash programmers: 13 fixed bytes, then the fields a (design name),
// b (part name), c (build date), d (build time), each a 2-byte big-endian
// length and a NUL-terminated text, and e, the 4-byte big-endian length of
// the configuration stream that follows. Somewhere near the start of the
// stream sits the sync signature FF FF FF FF AA 99 55 66.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

inline constexpr uint8_t kBitfileSignature[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};

struct BitfileHeader {
  std::string designName;
  std::string partName;
  std::string date;
  std::string time;
  uint32_t byteCount = 0;
  size_t streamStart = 0;  // offset of the first stream byte
};

// Parses the fields from `size` bytes; false when a fixed byte or a field
// letter is not where it belongs or a field runs past the end.
bool ParseBitfileHeader(const uint8_t* bytes, size_t size, BitfileHeader* header);

// Whether the last 8 of `bytes` are the signature.
bool EndsWithBitfileSignature(const std::vector<uint8_t>& bytes);

// Reads `in` a byte at a time into `bytes` until they end with the
// signature; false when `limit` bytes (or the whole file) went by without.
bool ReadBitfileUpToSignature(std::istream& in, std::vector<uint8_t>& bytes, size_t limit);

// What a programmer says of a bit file whose length disagrees with its
// header: the stream it would send (the signature, then the file from
// `dataPosition` to its end, `fileBytes` long) against the `byteCount` the
// header announces. Empty when they agree. A file that disagrees is
// refused before any of it reaches the card: the header is all the card
// can be told of the stream, and a file far longer than it says would
// otherwise be streamed whole.
std::string BitfileLengthProblem(uint64_t fileBytes, uint64_t dataPosition, uint32_t byteCount);

// A bit file open for reading by the programmers. Only a regular file is
// opened (PnOpenRegularFile): a named pipe (whose opening waits for a
// writer), a device or a folder is refused at once and never waited on.
class BitfileStream : public std::istream {
 public:
  BitfileStream();
  ~BitfileStream() override;
  BitfileStream(const BitfileStream&) = delete;
  BitfileStream& operator=(const BitfileStream&) = delete;

  // Closes what was open and opens `path`; false (and failed) when it is
  // missing, unreadable or not a regular file, with the reason in
  // WhyNotOpened ("it is a named pipe, not a file", "it does not exist").
  bool Open(const std::string& path);
  const std::string& WhyNotOpened() const { return whyNotOpened_; }
  bool IsOpen() const { return buffer_.IsOpen(); }
  void Close();
  // The open file's size as it stands now; false when none is open.
  bool Size(uint64_t* bytes) const;

 private:
  // Reads the file through a buffer of its own; seeks go to the file.
  class Buffer : public std::streambuf {
   public:
    ~Buffer() override { Close(); }
    void Attach(int fd);
    bool IsOpen() const { return fd_ >= 0; }
    bool Size(uint64_t* bytes) const;
    void Close();

   protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

   private:
    int fd_ = -1;
    char data_[4096];
  };
  Buffer buffer_;
  std::string whyNotOpened_;
};

// What the programmers throw: the failure's text.
class CQMX2ProgramError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
