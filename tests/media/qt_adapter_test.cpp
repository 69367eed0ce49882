// Our layer around libquicktime: tracks made from our own codec
// descriptions store exactly our codes, frames and samples go in as handed
// over and come out of the movie reader (FFmpeg's demuxer) as stored, and
// no codec module of the library is ever loaded.
#include "media/qt_adapter.h"
#include "media/movie_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "foundation/temp_dir.h"
#include "media/qt_atoms.h"
#include "tool_runner.h"

using qor::qt::Code;
using qor::qt::CodeFromNumber;
using qor::qt::CodeText;

namespace {

std::vector<uint8_t> Pattern(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + seed * 31 + (i >> 8));
  return v;
}

struct AudioSpec {
  uint32_t code;
  int channels, bits;
  int rate = 48000;
};

class QtAdapterTest : public TempDirTest {
 protected:
  // Writes a movie: `frames` video frames of `frameBytes` (distinct
  // patterns) and, per audio track, chunks of the given sample frames.
  void WriteMovie(const std::string& path, uint32_t code, int width, int height, int frames,
                  size_t frameBytes, const std::vector<AudioSpec>& audio,
                  const std::vector<int>& chunks, int xmp = 0) {
    auto movie = PnQtMovie::Open(path.c_str(), false, true);
    ASSERT_TRUE(movie);
    movie->SetXmpSize(xmp);
    if (code) {
      ASSERT_EQ(movie->AddVideoTrack(width, height, 1001, 30000, code, 24), 0);
    }
    for (const auto& a : audio)
      ASSERT_GE(movie->AddAudioTrack(a.channels, a.rate, a.bits, "raw", a.code), 0);
    for (int f = 0; f < frames; ++f) {
      auto bytes = Pattern(frameBytes, f);
      ASSERT_EQ(movie->WriteFrame(bytes.data(), int64_t(bytes.size())), 0);
      for (size_t t = 0; t < audio.size() && size_t(f) < chunks.size(); ++t) {
        int bpf = audio[t].channels * audio[t].bits / 8;
        auto samples = Pattern(size_t(chunks[size_t(f)]) * size_t(bpf), 100 + f * 3 + int(t));
        ASSERT_EQ(movie->WriteAudio(int(t), samples.data(), chunks[size_t(f)]), 0);
      }
    }
    ASSERT_EQ(movie->Close(), 0);
  }
};

// Every code the movie writer stores, the ones with zero bytes included,
// comes back byte for byte from the file, and the frames with it.
TEST_F(QtAdapterTest, StoresOurCodesAndFramesExactly) {
  const uint32_t codes[] = {CodeFromNumber(24), CodeFromNumber(32), Code("2vuy"), Code("v210"),
                            Code("yuy2"),       Code("b48r"),       Code("R10k"), Code("dvc "),
                            Code("dvh6"),       Code("BGRA"),       Code("raw ")};
  for (uint32_t code : codes) {
    SCOPED_TRACE(CodeText(code));
    const std::string path = Path("codes.mov");
    const size_t frameBytes = 24 * 16 * 3 + 5;  // deliberately not a row multiple
    WriteMovie(path, code, 24, 16, 3, frameBytes, {}, {});

    qor::qt::QtMovieLayout layout;
    ASSERT_TRUE(qor::qt::QtReadMovieLayout(path, layout));
    ASSERT_EQ(layout.CountTracks(Code("vide")), 1);
    EXPECT_EQ(CodeText(layout.Track(Code("vide"), 0)->code), CodeText(code));

    auto movie = PnMovieReader::Open(path.c_str());
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->VideoCode(0), code);
    ASSERT_EQ(movie->VideoLength(0), 3);
    for (int f = 0; f < 3; ++f) {
      std::vector<uint8_t> got(frameBytes);
      ASSERT_EQ(movie->ReadFrame(0, f, got.data(), int64_t(got.size())), int64_t(frameBytes));
      EXPECT_EQ(got, Pattern(frameBytes, f)) << "frame " << f;
    }
  }
  EXPECT_TRUE(PnQtNoCodecModuleLoaded());
}

// Samples go through untouched, one chunk per write, and come back in runs
// that follow the stored chunks. Little-endian 24-bit samples ('42ni') are
// stored under the code other programs know, flagged little-endian, and
// come back under their own spelling.
TEST_F(QtAdapterTest, AudioChunksComeBackAsWritten) {
  const std::vector<AudioSpec> audio = {
      {Code("twos"), 2, 16}, {Code("42ni"), 2, 24}, {Code("fl32"), 1, 32}};
  const std::vector<int> chunks = {1602, 1601, 1602, 1601, 1602};
  const std::string path = Path("audio.mov");
  WriteMovie(path, Code("2vuy"), 16, 8, 5, 16 * 8 * 2, audio, chunks);

  qor::qt::QtMovieLayout layout;
  ASSERT_TRUE(qor::qt::QtReadMovieLayout(path, layout));
  ASSERT_NE(layout.Track(Code("soun"), 1), nullptr);
  EXPECT_EQ(CodeText(layout.Track(Code("soun"), 1)->code), "in24");
  EXPECT_EQ(layout.Track(Code("soun"), 1)->soundVersion, 1);
  if (HaveTool("ffprobe")) {
    EXPECT_EQ(RunTool("ffprobe -v error -select_streams a -show_entries stream=codec_name "
                      "-of csv=p=0 " +
                      Quote(path))
                  .out,
              "pcm_s16be\npcm_s24le\npcm_f32be\n");
  }

  auto reader = PnMovieReader::Open(std::filesystem::path(path).wstring().c_str());
  ASSERT_TRUE(reader);
  PnMovieReader* movie = reader.get();
  ASSERT_EQ(movie->AudioTracks(), 3);
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(movie->AudioCode(t), audio[size_t(t)].code);
    EXPECT_EQ(movie->AudioChannels(t), audio[size_t(t)].channels);
    EXPECT_EQ(movie->AudioSampleRate(t), 48000);
    EXPECT_EQ(movie->AudioLength(t), std::accumulate(chunks.begin(), chunks.end(), int64_t(0)));
    const int bpf = audio[size_t(t)].channels * audio[size_t(t)].bits / 8;
    std::vector<uint8_t> written, read;
    for (size_t c = 0; c < chunks.size(); ++c) {
      auto bytes = Pattern(size_t(chunks[c] * bpf), 100 + int(c) * 3 + t);
      written.insert(written.end(), bytes.begin(), bytes.end());
    }
    const int runs = lqt_get_audio_chunk_count(movie, t);
    ASSERT_GE(runs, 5);
    EXPECT_EQ(lqt_get_audio_sample_count(movie, t, runs), 0);
    for (int c = 0; c < runs; ++c) {
      const int samples = lqt_get_audio_sample_count(movie, t, c);
      std::vector<uint8_t> got(size_t(samples * bpf));
      ASSERT_EQ(movie->ReadAudioChunk(t, c, bpf, got.data(), int64_t(got.size())),
                int64_t(got.size()));
      read.insert(read.end(), got.begin(), got.end());
      // A buffer one byte short is refused, not overrun.
      if (samples > 0) {
        EXPECT_EQ(movie->ReadAudioChunk(t, c, bpf, got.data(), int64_t(got.size()) - 1), -1);
      }
    }
    EXPECT_EQ(read, written);
  }
  int scale = -1, duration = -1;
  quicktime_frame_rate2(movie, 0, &scale, &duration);
  EXPECT_EQ(scale, 30000);
  EXPECT_EQ(duration, 1001);
  quicktime_frame_rate2(movie, 1, &scale, &duration);  // no second video track
  EXPECT_EQ(scale, 0);
  EXPECT_EQ(duration, 0);
  EXPECT_EQ(lqt_get_audio_chunk_count(movie, 3), 0);
  EXPECT_EQ(lqt_get_audio_chunk_count(nullptr, 0), 0);
  EXPECT_EQ(lqt_get_audio_sample_count(nullptr, 0, 0), 0);
  reader.reset();
  EXPECT_TRUE(PnQtNoCodecModuleLoaded());
}

// A rate the 16.16 field cannot hold (96 kHz) is stored whole, in the
// description's version 2, and read so by ffprobe and our reader; a 48 kHz
// track beside it keeps its description byte for byte.
TEST_F(QtAdapterTest, SoundRatesAbove16Point16AreStoredWhole) {
  const std::vector<int> chunks = {3203, 3204, 3203};  // 9610 sample frames
  const std::string both = Path("both.mov"), plain = Path("plain.mov");
  const AudioSpec high{Code("in24"), 2, 24, 96000}, low{Code("sowt"), 2, 16, 48000};
  WriteMovie(both, Code("2vuy"), 16, 8, 3, 16 * 8 * 2, {high, low}, chunks, 4096);
  WriteMovie(plain, Code("2vuy"), 16, 8, 3, 16 * 8 * 2, {low}, chunks);

  qor::qt::QtMovieLayout layout, reference;
  ASSERT_TRUE(qor::qt::QtReadMovieLayout(both, layout));
  ASSERT_TRUE(qor::qt::QtReadMovieLayout(plain, reference));
  const auto* h = layout.Track(Code("soun"), 0);
  const auto* l = layout.Track(Code("soun"), 1);
  ASSERT_TRUE(h && l);
  EXPECT_EQ(h->soundVersion, 2);
  EXPECT_EQ(h->sampleRate, 96000u);
  EXPECT_EQ(h->channels, 2);
  EXPECT_EQ(h->sampleBits, 24);
  EXPECT_EQ(h->code, Code("in24"));
  EXPECT_EQ(l->soundVersion, 0);
  EXPECT_EQ(l->sampleRate, 48000u);
  // The reservation and the sample tables are still where they belong.
  EXPECT_EQ(layout.xmpPayload, 4096 + 8);
  EXPECT_EQ(h->chunkSamples, std::vector<uint32_t>(chunks.begin(), chunks.end()));
  const auto description = [](const std::string& path, uint64_t codeOffset) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(std::streamoff(codeOffset - 4));
    std::vector<char> bytes(36);
    in.read(bytes.data(), 36);
    return bytes;
  };
  EXPECT_EQ(description(both, l->codeOffset),
            description(plain, reference.Track(Code("soun"), 0)->codeOffset));

  if (HaveTool("ffprobe")) {
    const ToolRun probe = RunTool(
        "ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,"
        "channels,duration -of csv=p=0 " +
        Quote(both));
    EXPECT_EQ(probe.out, "pcm_s24be,96000,2,0.100104\npcm_s16le,48000,2,0.200208\n");
  }
  auto reader = PnMovieReader::Open(std::filesystem::path(both).wstring().c_str());
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->AudioSampleRate(0), 96000);
  EXPECT_EQ(reader->AudioLength(0), 9610);
  std::vector<uint8_t> written, read;
  for (size_t c = 0; c < chunks.size(); ++c) {
    auto bytes = Pattern(size_t(chunks[c] * 6), 100 + int(c) * 3);
    written.insert(written.end(), bytes.begin(), bytes.end());
  }
  for (int c = 0; c < lqt_get_audio_chunk_count(reader.get(), 0); ++c) {
    std::vector<uint8_t> got(size_t(lqt_get_audio_sample_count(reader.get(), 0, c) * 6));
    ASSERT_EQ(reader->ReadAudioChunk(0, c, 6, got.data(), int64_t(got.size())),
              int64_t(got.size()));
    read.insert(read.end(), got.begin(), got.end());
  }
  EXPECT_EQ(read, written);
}

// Reading also loads no codec module, and the user's codec file of the
// library is neither read into use nor rewritten.
TEST_F(QtAdapterTest, LoadsNoCodecModuleAndLeavesTheCodecFileAlone) {
  const std::string home = Path("home");
  std::filesystem::create_directory(home);
  const std::string codecFile = home + "/.libquicktime_codecs";
  const std::string sentinel = "not a codec file of ours\n";
  std::ofstream(codecFile) << sentinel;
  const char* oldHome = std::getenv("HOME");
  std::string saved = oldHome ? oldHome : "";
  ::setenv("HOME", home.c_str(), 1);

  const std::string path = Path("read.mov");
  WriteMovie(path, Code("dvc "), 720, 480, 2, 120000, {{Code("in24"), 2, 24}}, {1601, 1602});
  {
    auto movie = PnMovieReader::Open(path.c_str());
    ASSERT_TRUE(movie);
    std::vector<uint8_t> frame(120000);
    EXPECT_EQ(movie->ReadFrame(0, 1, frame.data(), int64_t(frame.size())), 120000);
    // A frame larger than the buffer is refused, never read past its end.
    EXPECT_EQ(movie->ReadFrame(0, 1, frame.data(), 119999), -1);
    EXPECT_EQ(movie->ReadFrame(0, 2, frame.data(), int64_t(frame.size())), -1);
  }
  if (oldHome)
    ::setenv("HOME", saved.c_str(), 1);
  else
    ::unsetenv("HOME");

  EXPECT_TRUE(PnQtNoCodecModuleLoaded());
  std::ifstream in(codecFile);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), sentinel);
}

TEST_F(QtAdapterTest, XmpReservationLeadsTheUserData) {
  for (int bytes : {4096, 224, 0}) {
    SCOPED_TRACE(bytes);
    const std::string path = Path("xmp" + std::to_string(bytes) + ".mov");
    WriteMovie(path, Code("2vuy"), 16, 8, 2, 16 * 8 * 2, {{Code("twos"), 2, 16}}, {800, 800},
               bytes);
    qor::qt::QtMovieLayout layout;
    ASSERT_TRUE(qor::qt::QtReadMovieLayout(path, layout));
    ASSERT_TRUE(layout.hasUserData);
    if (bytes == 0) {
      EXPECT_EQ(layout.xmpPayload, -1);
      continue;
    }
    ASSERT_FALSE(layout.userDataChildren.empty());
    EXPECT_EQ(layout.userDataChildren[0], Code("XMP_"));
    EXPECT_EQ(layout.xmpPayload, bytes + 8);  // the atom is bytes + 16 long
    EXPECT_TRUE(layout.xmpPayloadZero);
    // The rewritten movie atom still leads to the same samples.
    auto movie = PnMovieReader::Open(path.c_str());
    ASSERT_TRUE(movie);
    std::vector<uint8_t> frame(16 * 8 * 2);
    ASSERT_EQ(movie->ReadFrame(0, 1, frame.data(), int64_t(frame.size())), int64_t(frame.size()));
    EXPECT_EQ(frame, Pattern(frame.size(), 1));
  }
}

TEST_F(QtAdapterTest, XmpReservationSeenByFfprobe) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  const std::string path = Path("trace.mov");
  WriteMovie(path, Code("2vuy"), 16, 8, 1, 16 * 8 * 2, {}, {}, 4096);
  std::string trace = RunTool("ffprobe -v trace " + Quote(path)).out;
  size_t udta = trace.find("type:'udta'");
  ASSERT_NE(udta, std::string::npos) << trace;
  size_t xmp = trace.find("type:'XMP_'", udta);
  ASSERT_NE(xmp, std::string::npos);
  EXPECT_NE(trace.find("sz: 4112", xmp), std::string::npos);
  // Nothing else is listed between the user-data atom and the reservation.
  EXPECT_EQ(trace.find("type:'", udta + 1), xmp);
}

TEST_F(QtAdapterTest, WidePathsAndDirections) {
  const std::string narrow = Path("Bild \xc3\xa4\xe2\x82\xac.mov");  // "Bild ä€.mov"
  WriteMovie(narrow, Code("2vuy"), 16, 8, 1, 16 * 8 * 2, {}, {});
  std::wstring wide = std::filesystem::path(dir_).wstring() + L"/Bild \u00e4\u20ac.mov";
  auto movie = PnMovieReader::Open(wide.c_str());
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->Path(), narrow);
  EXPECT_EQ(movie->VideoLength(0), 1);

  // The library only writes: reading, or both directions at once, is refused.
  EXPECT_EQ(quicktime_open2(wide.c_str(), 1, 0), nullptr);
  EXPECT_EQ(quicktime_open2(wide.c_str(), 1, 1), nullptr);
  EXPECT_EQ(quicktime_open2(wide.c_str(), 0, 0), nullptr);
  EXPECT_EQ(quicktime_open2(nullptr, 0, 1), nullptr);
  EXPECT_FALSE(PnMovieReader::Open(static_cast<const wchar_t*>(nullptr)));
  EXPECT_FALSE(PnMovieReader::Open((std::filesystem::path(dir_).wstring() + L"/none.mov").c_str()));
  // Not a movie at all.
  WriteText("text.mov", "this is not a movie");
  EXPECT_FALSE(PnMovieReader::Open(Path("text.mov").c_str()));
  EXPECT_EQ(lqt_set_xmp_size(nullptr, 10), 0);
}

}  // namespace
