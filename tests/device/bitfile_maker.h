// Synthetic FPGA configuration files for the programmer tests: a header of
// the bit-file layout and a stream whose bytes are all different, with the
// signature where the part's family puts it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "device/qmx2_bitfile_header.h"
#include "not_a_file.h"

struct BitfileSpec {
  std::string design = "pyra2_uc_tx.ncd";
  std::string part = "2vp30ff896";
  std::string date = "2008/04/01";
  std::string time = "12:34:56";
  size_t streamBytes = 300;   // including padding and signature
  size_t padding = 0;         // stream bytes before the signature
  int64_t countChange = 0;    // added to the e field's count
  size_t designFieldPad = 0;  // NULs after the design name, inside its field
};

struct Bitfile {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> header;  // up to and including the signature
  std::vector<uint8_t> stream;
};

inline Bitfile MakeBitfile(const BitfileSpec& spec) {
  Bitfile f;
  std::vector<uint8_t>& b = f.bytes;
  b = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
  auto field = [&](char letter, const std::string& text, size_t pad) {
    const size_t length = text.size() + 1 + pad;
    b.push_back(uint8_t(letter));
    b.push_back(uint8_t(length >> 8));
    b.push_back(uint8_t(length));
    b.insert(b.end(), text.begin(), text.end());
    b.insert(b.end(), 1 + pad, 0);
  };
  field('a', spec.design, spec.designFieldPad);
  field('b', spec.part, 0);
  field('c', spec.date, 0);
  field('d', spec.time, 0);
  const uint32_t count = uint32_t(int64_t(spec.streamBytes) + spec.countChange);
  b.push_back('e');
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(count >> shift));
  for (size_t i = 0; i < spec.streamBytes; ++i) {
    f.stream.push_back(uint8_t(i * 7 + 3));
  }
  std::copy(std::begin(kBitfileSignature), std::end(kBitfileSignature),
            f.stream.begin() + spec.padding);
  f.header = b;
  f.header.insert(f.header.end(), f.stream.begin(), f.stream.begin() + spec.padding + 8);
  b.insert(b.end(), f.stream.begin(), f.stream.end());
  return f;
}

// Files whose length disagrees with the stream their header announces:
// the header's count one more or one less than the stream that follows,
// and a header of 300 bytes followed by 30 MB.
struct WrongLength {
  const char* what;
  std::vector<uint8_t> bytes;
  uint32_t announced;  // the header's count
  uint64_t held;       // the stream the file holds
};

inline std::vector<WrongLength> FilesOfTheWrongLength() {
  std::vector<WrongLength> files;
  for (int64_t change : {-1, 1}) {
    BitfileSpec spec;
    spec.countChange = change;
    files.push_back(
        {change < 0 ? "one byte longer than its count" : "one byte shorter than its count",
         MakeBitfile(spec).bytes, uint32_t(spec.streamBytes + change), spec.streamBytes});
  }
  constexpr size_t kTrailing = 30u << 20;
  WrongLength trailing{"30 MB past its count", MakeBitfile({}).bytes, 300, 300 + kTrailing};
  trailing.bytes.resize(trailing.bytes.size() + kTrailing, 0x5A);
  files.push_back(std::move(trailing));
  return files;
}

// What a programmer says of such a file.
inline std::string WrongLengthText(uint32_t announced, uint64_t held) {
  return "Problem with Bit File, Device Not Programmed: its header announces a stream of " +
         std::to_string(announced) + " bytes and the file holds " + std::to_string(held);
}

// A file in the test's temporary folder, removed with the object.
class TempBitfile {
 public:
  explicit TempBitfile(const std::vector<uint8_t>& bytes) {
    static int serial = 0;
    path_ = ::testing::TempDir() + "bitfile_" + std::to_string(getpid()) + "_" +
            std::to_string(serial++) + ".bit";
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ~TempBitfile() { std::remove(path_.c_str()); }
  TempBitfile(const TempBitfile&) = delete;
  TempBitfile& operator=(const TempBitfile&) = delete;
  const char* path() const { return path_.c_str(); }
  // Cuts the file short or lengthens it (with zeros), as another program
  // might while it is open.
  void Resize(uint64_t bytes) const { std::filesystem::resize_file(path_, bytes); }

 private:
  std::string path_;
};

// The text a programmer's failure carried, or "(nothing thrown)".
inline std::string Thrown(const std::function<void()>& body) {
  try {
    body();
  } catch (const CQMX2ProgramError& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// What an object that waits on the card sees of time: the milliseconds it
// asked to sleep, none of them real.
template <typename Base>
class Unhurried : public Base {
 public:
  using Base::Base;
  void SleepMs(int ms) override { slept += ms; }
  long slept = 0;
};

// Paths that name something other than a regular file, one of each kind
// of not_a_file.h. Made in the test's temporary folder and removed with the
// object.
class NotRegularFiles {
 public:
  struct Case {
    const char* what;
    std::string path;
    const char* words;  // the reason its refusal gives
  };
  NotRegularFiles() {
    const std::string base = ::testing::TempDir() + "not_a_bitfile_" + std::to_string(getpid());
    for (const NotAFile& kind : kNotFiles) {
      cases_.push_back({kind.what, base + "_" + std::to_string(cases_.size()), kind.words});
      PutNotAFile(cases_.back().path, kind);
    }
  }
  ~NotRegularFiles() {
    std::error_code ignored;
    for (const Case& c : cases_) std::filesystem::remove_all(c.path, ignored);
  }
  NotRegularFiles(const NotRegularFiles&) = delete;
  NotRegularFiles& operator=(const NotRegularFiles&) = delete;
  const std::vector<Case>& Cases() const { return cases_; }

 private:
  std::vector<Case> cases_;
};

// The text `body` threw. A body still blocked on the named pipe `path`
// after ten seconds (far longer than any open takes) is let go by opening
// the pipe's other end; its text then begins with "(blocked) ".
inline std::string ThrownWithoutBlocking(const std::string& path,
                                         const std::function<void()>& body) {
  auto thrown = std::async(std::launch::async, [&body] { return Thrown(body); });
  if (thrown.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return thrown.get();
  const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) close(writer);
  return "(blocked) " + thrown.get();
}
