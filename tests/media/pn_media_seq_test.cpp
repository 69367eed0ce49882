// The image-sequence engine, driven through PnMediaFileBase on a small test
// format: frame names, finding the rest of a sequence, the ring of frame
// files, WAV side files, the side-car and the delete operations.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/pn_data_qor.h"
#include "foundation/pn_failure.h"
#include "media/pn_media_wav.h"
#include "media_test_util.h"
#include "test_seq_handler.h"

using namespace media_test;

namespace {

// A frame is 4 x 2 pixels of 4 bytes, so 16 bytes a row and 32 bytes of pixels in all.
constexpr int kW = 4;
constexpr int kH = 2;

// Byte i of picture k is k * 37 + i, cut to 8 bits: picture 0 starts at 0, picture 1 at 37,
// picture 2 at 74. As 37 is odd, the first byte repeats only after 256 pictures, so a frame read
// from the wrong file shows in the comparison.
std::vector<uint8_t> Pixels(int k) {
  std::vector<uint8_t> p(kW * kH * 4);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(k * 37 + i);
  return p;
}

// The rate is 25000 / 1000, 25 frames a second. With openFirst at 1 the clip name and start text
// given to CreateMediaFile name the first frame; at 0 the first written frame has to bring its own
// path.
PnMediaWriteFormat VideoFormat(uint32_t mediaType = kPnMediaVideo, uint8_t openFirst = 1) {
  auto f = Zeroed<PnMediaWriteFormat>();
  f.mediaType = mediaType;
  f.image.pixelFormat = kPixFmt_bgrA;
  f.image.orientation = kPnTopToBottom;
  f.image.fieldOrder = kPnFieldUpperFirst;
  f.image.width = kW;
  f.image.height = kH;
  f.image.parNum = 10;
  f.image.parDen = 11;
  f.openFirst = openFirst;
  f.timeScale = 25000;
  f.timeRate = 1000;
  // Any media type but plain video gets two tracks of 16-bit stereo, 4 bytes a sample frame. At
  // 48000 Hz and 25 frames a second that makes 1920 sample frames for each picture.
  if (mediaType != kPnMediaVideo) {
    f.audio.audioFormat = kPnAudio16au;
    f.audio.bits = 16;
    f.audio.channels = 2;
    f.audio.sampleRate = 48000.0f;
    f.audio.tracks = 2;
  }
  return f;
}

// The request only points at the pixels, so the vector has to outlive the write. That is why
// callers keep it in a named local instead of passing a temporary.
PnImageWriteFormat WriteRequest(const std::vector<uint8_t>& pixels, int frame = -1) {
  auto w = Zeroed<PnImageWriteFormat>();
  w.pixelFormat = kPixFmt_bgrA;
  w.width = kW;
  w.height = kH;
  w.bytesPerRow = kW * 4;
  w.orientation = kPnTopToBottom;
  w.frameNumber = frame;
  w.source = pixels.data();
  w.sourceSize = static_cast<uint32_t>(pixels.size());
  return w;
}

// The pixels of frame `frame`, read back unconverted.
std::vector<uint8_t> ReadPixels(PnMediaFileBase& h, int frame, PnErr* result = nullptr) {
  // The buffer has room for the header as well as the pixels, since the pixels are expected behind
  // the header at dataOffset. The 0xEE fill keeps bytes the read did not touch from passing as a
  // zeroed picture.
  std::vector<uint8_t> file(TestSeqHandler::kHeader + kW * kH * 4, 0xEE);
  auto r = Zeroed<PnImageReadFormat>();
  r.pixelFormat = kPixFmt_bgrA;
  r.dstWidth = kW;
  r.dstHeight = kH;
  r.dstBytesPerRow = kW * 4;
  r.dstOrientation = kPnTopToBottom;
  r.frameNumber = frame;
  r.destination = file.data();
  r.destinationSize = static_cast<int32_t>(file.size());
  const PnErr e = h.ReadImageFrame(&r);
  if (result) *result = e;
  // An error or an unexpected data offset gives an empty vector, which equals no Pixels() picture,
  // so callers can compare the result directly. Those who want the code itself pass `result`.
  if (e || r.dataOffset != static_cast<int32_t>(TestSeqHandler::kHeader)) return {};
  return std::vector<uint8_t>(file.begin() + r.dataOffset, file.end());
}

// The fixture's two helpers cover the plain cases, writing a clip from start to close and opening
// one in dir_. Tests that need to look at the handler between these steps call it directly.
class SeqTest : public MediaTest {
 protected:
  // Creates a clip and writes `frames` frames (frame numbers 0, 1, ...).
  PnErr WriteClip(PnMediaFileBase& h, const char* name, const char* start, int frames,
                  PnMediaWriteFormat f = VideoFormat(), const std::string& folder = "") {
    // An empty folder means the test's own. The string is a local so that the pointers handed to
    // CreateMediaFile stay valid during the call.
    const std::string dir = folder.empty() ? dir_.string() : folder;
    PnErr r =
        h.CreateMediaFile(name, start, dir.c_str(), dir.c_str(), &f, kPnAccessCreateNew, 31, 0);
    if (r) return r;
    for (int k = 0; k < frames; ++k) {
      const auto p = Pixels(k);
      auto w = WriteRequest(p, k);
      // The first failing frame ends the clip without a Close, so the caller sees the write's code
      // and the handler is still open.
      if ((r = h.WriteImageFrame(&w))) return r;
    }
    return h.Close();
  }
  PnErr Open(PnMediaFileBase& h, const std::string& name, PnMediaReadFormat& rf, uint8_t audio = 0,
             int32_t openFlags = 0) {
    // The audio folder is passed only when audio is asked for; otherwise the handler gets null and
    // has no second folder to search.
    return h.OpenMediaFile(Path(name).c_str(), audio, audio ? dir_.c_str() : nullptr, &rf,
                           kPnAccessOpenExisting, 13, openFlags, 0);
  }
};

// ---- names ----

TEST_F(SeqTest, FrameFilesAreNamedFromFolderClipAndStartNumber) {
  struct Case {
    const char* label;
    const char* start;
    // These numbers count from the clip's start and are not the numbers in the file names: with
    // start text "000100", frame 1 becomes clip_000101.
    std::vector<int> frameNumbers;  // of the frames after the first
    std::vector<std::string> files;
  };
  // The files are listed in name order, so clip_1000000 comes before clip_999999. From "8", frames
  // 2 and 5 give 10 and 13, one digit wider than the start. From "995000" the first file keeps its
  // text, while frames 1 and 2 are numbered 900001 and 900002. Text that is no number gets the
  // frame number appended, "ab" becoming "ab1".
  const Case cases[] = {
      // clang-format off
      {"default start", nullptr, {1, 2}, {"clip_000000.tst", "clip_000001.tst", "clip_000002.tst"}},
      {"start text", "000100", {1}, {"clip_000100.tst", "clip_000101.tst"}},
      {"large start keeps its first name", "995000", {1, 2}, {"clip_900001.tst", "clip_900002.tst", "clip_995000.tst"}},
      // A number longer than the run widens it; the clip name stays.
      {"number wider than the run", "000000", {999999, 1000000}, {"clip_000000.tst", "clip_1000000.tst", "clip_999999.tst"}},
      {"short run widens", "8", {1, 2, 5}, {"clip_10.tst", "clip_13.tst", "clip_8.tst", "clip_9.tst"}},
      {"start text that is no number", "ab", {1}, {"clip_ab.tst", "clip_ab1.tst"}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts in an empty folder, because all of them use the clip name "clip" and the
    // check compares the whole folder listing.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    std::unique_ptr<PnMediaFileBase> h(new TestSeqHandler());
    auto f = VideoFormat();
    ASSERT_EQ(h->CreateMediaFile("clip", c.start, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
    const auto p = Pixels(0);
    auto w = WriteRequest(p, 0);
    ASSERT_EQ(h->WriteImageFrame(&w), 0);
    for (int n : c.frameNumbers) {
      w.frameNumber = n;
      ASSERT_EQ(h->WriteImageFrame(&w), 0) << n;
    }
    // The total counts the frames written, not the highest number: frames 0, 999999 and 1000000
    // make 3.
    EXPECT_EQ(h->GetTotalFrames(), static_cast<int32_t>(c.frameNumbers.size() + 1));
    ASSERT_EQ(h->DeleteLastCreateFile(), kPnErrFailure);  // open
    ASSERT_EQ(h->Close(), 0);
    auto files = Files();
    // The side-car is taken out of the list so that the cases need to name frame files only.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const std::string& n) { return n.ends_with(".qor"); }),
                files.end());
    EXPECT_EQ(files, c.files);
  }
}

TEST_F(SeqTest, FolderWithOrWithoutSlashAndExplicitNames) {
  for (const std::string& folder : {dir_.string(), dir_.string() + "/"}) {
    TestSeqHandler h;
    auto f = VideoFormat();
    // The first frame's path is settled here, before any frame is written. It must come out the
    // same for both spellings of the folder, with a single slash before the name.
    ASSERT_EQ(h.CreateMediaFile("a", nullptr, folder.c_str(), nullptr, &f, 4, 31, 0), 0);
    char name[kPnMediaTextChars];
    ASSERT_EQ(h.GetVideoFileName(name), 0);
    EXPECT_EQ(std::string(name), Path("a_000000.tst"));
    h.Close();
    // The first file is made whole with its frame: a clip closed without
    // one leaves nothing behind.
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(h.DeleteLastCreateFile(), kPnErrFailure);
  }
  // Explicit names: the first one becomes the clip's base name.
  TestSeqHandler h;
  auto f = VideoFormat(kPnMediaVideo, 0);
  ASSERT_EQ(h.CreateMediaFile("unused", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
  for (int k : {100, 101}) {
    const auto p = Pixels(k);
    auto w = WriteRequest(p, k);
    w.explicitName = 1;
    // The caller builds the whole path, so the numbering follows the caller's pattern: k = 100
    // gives shot0100.tst.
    std::snprintf(w.explicitPath, sizeof w.explicitPath, "%s/shot%04d.tst", dir_.c_str(), k);
    ASSERT_EQ(h.WriteImageFrame(&w), 0);
  }
  ASSERT_EQ(h.Close(), 0);
  // The side-car is named after the first explicit frame, and the clip name given at creation
  // appears in no file.
  EXPECT_EQ(Files(), (std::vector<std::string>{"shot0100.qor", "shot0100.tst", "shot0101.tst"}));
}

// With openFirst at 0 the handler does not fall back on the clip name. A frame without an explicit
// path is refused and not counted, and the Close after it still succeeds.
TEST_F(SeqTest, WithoutOpenFirstTheFirstFrameNeedsAName) {
  TestSeqHandler h;
  auto f = VideoFormat(kPnMediaVideo, 0);
  ASSERT_EQ(h.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
  EXPECT_TRUE(Files().empty());
  const auto p = Pixels(0);
  auto w = WriteRequest(p, 0);
  EXPECT_EQ(h.WriteImageFrame(&w), kPnErrUndefinedHandle);
  EXPECT_EQ(h.GetTotalFrames(), 0);
  EXPECT_EQ(h.Close(), 0);
  EXPECT_TRUE(Files().empty());                        // no frame, no side-car
  EXPECT_EQ(h.DeleteLastCreateFile(), kPnErrFailure);  // there was nothing to delete
}

// ---- finding a sequence ----

TEST_F(SeqTest, OpeningAnyFrameFindsTheRestOfTheRun) {
  // File number n holds Pixels(n - 5), so opening clip_000007 makes Pixels(2) the clip's frame 0.
  TestSeqHandler writer;
  ASSERT_EQ(WriteClip(writer, "clip", "000005", 8), 0);  // clip_000005 .. clip_000012
  struct Case {
    const char* label;
    std::string open;
    int32_t openFlags;
    std::vector<std::string> remove;
    uint32_t frames;
    int firstContent;  // the Pixels() index of frame 0
  };
  // The run is followed forward from the opened file: from 7 to 12 is 6 frames, and the files 5
  // and 6 before it do not count. With 10 moved away only 7, 8 and 9 remain, 3 frames, although 11
  // and 12 are still there.
  const Case cases[] = {
      {"from the middle", "clip_000007.tst", 0, {}, 6, 2},
      {"single file", "clip_000007.tst", kPnOpenSingleFile, {}, 1, 2},
      {"up to a gap", "clip_000007.tst", 0, {"clip_000010.tst"}, 3, 2},
      {"from the first", "clip_000005.tst", 0, {}, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The files are renamed rather than deleted, and renamed back at the end of the case, because
    // all cases share the one clip written above.
    for (const auto& name : c.remove) fs::rename(dir_ / name, dir_ / (name + ".away"));
    std::unique_ptr<PnMediaFileBase> h(new TestSeqHandler());
    auto rf = EmptyRead();
    ASSERT_EQ(Open(*h, c.open, rf, 0, c.openFlags), 0);
    EXPECT_EQ(V(rf.frameCount), c.frames);
    EXPECT_EQ(V(rf.mediaType), kPnMediaVideo);
    EXPECT_EQ(h->GetTotalFrames(), static_cast<int32_t>(c.frames));
    EXPECT_EQ(ReadPixels(*h, 0), Pixels(c.firstContent));
    // The last frame shows that the run reaches its end: for 6 frames starting at content 2 it is
    // Pixels(7), the file clip_000012.
    EXPECT_EQ(ReadPixels(*h, static_cast<int>(c.frames) - 1),
              Pixels(c.firstContent + static_cast<int>(c.frames) - 1));
    EXPECT_EQ(ReadPixels(*h, 100), Pixels(c.firstContent));  // beyond the clip: frame 0
    EXPECT_EQ(h->Close(), 0);
    for (const auto& name : c.remove) fs::rename(dir_ / (name + ".away"), dir_ / name);
  }
}

TEST_F(SeqTest, ManyReadsGoThroughTheRingWithoutLeakingHandles) {
  TestSeqHandler writer;
  ASSERT_EQ(WriteClip(writer, "clip", nullptr, 7), 0);
  // The same reads run without and with kPnFileKeepOpen, and both ways must give the same pixels.
  for (int32_t flags : {13, 13 | kPnFileKeepOpen}) {
    SCOPED_TRACE(flags);
    TestSeqHandler h;
    auto rf = EmptyRead();
    ASSERT_EQ(h.OpenMediaFile(Path("clip_000000.tst").c_str(), 0, nullptr, &rf, 1, flags, 0, 0), 0);
    // Going from 6 down to 0 three times means no read asks for the frame after the previous one,
    // and every file is visited again after the others. A ring slot still holding another frame's
    // file would return that frame's pixels.
    for (int round = 0; round < 3; ++round)
      for (int k = 6; k >= 0; --k) ASSERT_EQ(ReadPixels(h, k), Pixels(k)) << k;
    EXPECT_EQ(h.Close(), 0);
  }
}

TEST_F(SeqTest, AFileWithoutNumberIsAClipOfOneFrame) {
  TestSeqHandler writer;
  ASSERT_EQ(WriteClip(writer, "clip", nullptr, 1), 0);
  fs::rename(dir_ / "clip_000000.tst", dir_ / "still.tst");
  // The side-car is renamed along with its frame, since it is found by the frame's base name. The
  // delete at the end has to remove both to leave the folder empty.
  fs::rename(dir_ / "clip_000000.qor", dir_ / "still.qor");
  TestSeqHandler h;
  auto rf = EmptyRead();
  ASSERT_EQ(Open(h, "still.tst", rf), 0);
  EXPECT_EQ(V(rf.frameCount), 1u);
  EXPECT_EQ(ReadPixels(h, 0), Pixels(0));
  EXPECT_EQ(ReadPixels(h, 0), Pixels(0));  // read again from the start
  ASSERT_EQ(h.Close(), 0);
  EXPECT_EQ(h.DeleteLastOpenFile(), 0);
  EXPECT_TRUE(Files().empty());
}

// ---- side-car and metadata ----

TEST_F(SeqTest, SideCarCarriesTheClipAndItsFirstTimeCode) {
  TestSeqHandler h;
  auto f = VideoFormat();
  f.metaData.flags = kPnMetaReelName;
  std::strcpy(f.metaData.reelName, "R9");
  ASSERT_EQ(h.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
  for (int k = 0; k < 3; ++k) {
    const auto p = Pixels(k);
    auto w = WriteRequest(p, k);
    w.frameMetaData.flags = kPnFrameMetaTimeCode;
    // The time code holds two decimal digits in each byte, with the hours in the lowest byte and
    // the frames in the highest. For k = 2 the value is 0x02000001.
    w.frameMetaData.timeCode = 0x00000001 + (static_cast<uint32_t>(k) << 24);  // 01:00:00:0k
    w.frameMetaData.timeCodeType = kPnTimeCodeType25;
    w.frameMetaData.timeCodeScale = 25000;
    w.frameMetaData.timeCodeRate = 1000;
    ASSERT_EQ(h.WriteImageFrame(&w), 0);
  }
  auto during = Zeroed<PnFileMetaData>();
  ASSERT_EQ(h.ReadFileMetaData(&during), 0);
  // Two more frames have been written by now, yet the clip's time code is still the first frame's
  // 0x00000001 and not the last one's 0x02000001.
  EXPECT_EQ(V(during.timeCode), 1u);
  EXPECT_EQ(h.WriteFileMetaData(&during), kPnErrFailure);  // not while writing
  EXPECT_EQ(h.QuietFile(0), kPnErrFailure);
  ASSERT_EQ(h.Close(), 0);

  // The side-car is read here with PnDataQOR itself, so the check does not rest on the handler
  // that wrote it.
  PnDataQOR q;
  auto data = std::make_unique<PnQORFileData>();
  auto meta = Zeroed<PnFileMetaData>();
  ASSERT_EQ(q.OpenDataFile(Path("clip_000000.qor").c_str(), data.get(), &meta, 1, 30, 0), 0);
  EXPECT_EQ(std::wstring(data->masterClip), L"clip_000000.tst");
  EXPECT_EQ(V(data->parNum), 10);
  EXPECT_EQ(V(data->parDen), 11);
  EXPECT_EQ(V(data->fieldType), kPnFieldUpperFirst);
  EXPECT_EQ(V(data->timeScale), 25000);
  EXPECT_EQ(V(data->timeRate), 1000);
  // The reel name flag came with the write format; the time code flag was added because the first
  // frame carried a time code.
  EXPECT_EQ(V(meta.flags), kPnMetaReelName | kPnMetaTimeCode);
  EXPECT_STREQ(V(meta.reelName), "R9");
  EXPECT_EQ(V(meta.timeCode), 1u);  // the first frame's
  q.Close();

  // Read back: frame 10's time code is the start plus ten frames.
  auto rf = EmptyRead();
  ASSERT_EQ(Open(h, "clip_000000.tst", rf), 0);
  EXPECT_EQ(V(rf.image.fieldOrder), kPnFieldUpperFirst);
  auto fm = Zeroed<PnFrameMetaData>();
  // The clip has only three frames, so this time code is calculated rather than looked up. Ten
  // frames stay below 25, so nothing carries into the seconds, and the decimal digits 10 are
  // stored as 0x10 in the top byte.
  ASSERT_EQ(h.ReadFrameMetaData(10, &fm), 0);
  EXPECT_EQ(V(fm.timeCode), 0x10000001u);  // 01:00:00:10
  EXPECT_EQ(V(fm.timeCodeScale), 25000u);
}

TEST_F(SeqTest, MetadataUpdatesOnAClipBeingRead) {
  TestSeqHandler writer;
  ASSERT_EQ(WriteClip(writer, "clip", nullptr, 2), 0);
  TestSeqHandler h;
  auto rf = EmptyRead();
  ASSERT_EQ(Open(h, "clip_000000.tst", rf), 0);
  PnFrameMetaData fm;
  // The struct is filled with 0xAB first, so the zeros checked below must come from the call,
  // which clears the result even when it fails.
  std::memset(&fm, 0xAB, sizeof fm);
  EXPECT_EQ(h.ReadFrameMetaData(0, &fm), kPnErrFailure);  // no time code anywhere
  EXPECT_EQ(V(fm.flags), 0u);
  EXPECT_EQ(V(fm.timeCode), 0u);

  auto none = Zeroed<PnFileMetaData>();
  // The flags decide which groups are written. A reel name without its flag counts as nothing to
  // write, and the call fails.
  std::strcpy(none.reelName, "IGNORED");
  EXPECT_EQ(h.WriteFileMetaData(&none), kPnErrFailure);  // no group flagged
  auto m = Zeroed<PnFileMetaData>();
  m.flags = kPnMetaShot;
  std::strcpy(m.shot, "S1");
  ASSERT_EQ(h.WriteFileMetaData(&m), 0);  // merged into the existing side-car
  ASSERT_EQ(h.Close(), 0);
  ASSERT_EQ(Open(h, "clip_000000.tst", rf), 0);
  EXPECT_STREQ(V(rf.metaData.shot), "S1");
  h.Close();

  // Without a side-car a new one is made.
  fs::remove(dir_ / "clip_000000.qor");
  // The new side-car takes the name of the file that was opened, clip_000001, and not that of the
  // run's first frame.
  ASSERT_EQ(Open(h, "clip_000001.tst", rf), 0);
  ASSERT_EQ(h.WriteFileMetaData(&m), 0);
  h.Close();
  EXPECT_TRUE(Exists("clip_000001.qor"));
}

TEST_F(SeqTest, ASideCarThatCannotBeWrittenIsRefusedBeforeAnyFrame) {
  WriteBytes(dir_ / "clip_000000.qor", {'x'});  // in the way
  {
    TestSeqHandler h;
    // The failure text outlasts the call that set it, so it is cleared first; the text compared
    // below then belongs to this attempt.
    PnClearLastFailure();
    EXPECT_EQ(WriteClip(h, "clip", nullptr, 2), kPnErrCreateVideoFile);
    EXPECT_EQ(PnLastFailureText(),
              "Cannot create " + Path("clip_000000.qor") + ": a file of that name exists.");
    EXPECT_EQ(Files(), std::vector<std::string>{"clip_000000.qor"});
  }
  // Frames named by the caller: the first names the clip and its side-car,
  // and is refused before it is written.
  TestSeqHandler h;
  auto f = VideoFormat(kPnMediaVideo, 0);
  ASSERT_EQ(h.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
  const auto p = Pixels(0);
  auto w = WriteRequest(p, 0);
  w.explicitName = 1;
  std::snprintf(w.explicitPath, sizeof w.explicitPath, "%s/clip_000000.tst", dir_.c_str());
  EXPECT_NE(h.WriteImageFrame(&w), 0);
  EXPECT_EQ(h.Close(), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"clip_000000.qor"});
  EXPECT_EQ(ReadBytes(dir_ / "clip_000000.qor"), std::vector<uint8_t>{'x'});
}

// ---- audio side files ----

TEST_F(SeqTest, AudioGoesToWavSideFilesAndIsFoundAgain) {
  fs::create_directory(dir_ / "audio");
  TestSeqHandler h;
  auto f = VideoFormat(kPnMediaVideoAudioFiles);
  const std::string audio = (dir_ / "audio").string();
  ASSERT_EQ(h.CreateMediaFile("clip", nullptr, dir_.c_str(), audio.c_str(), &f, 4, 31, 0), 0);
  // CreateMediaFile fills in the caller's format: the name is put together from rate, bits and
  // channels, and 2 channels of 16 bits give 4 bytes a sample frame.
  EXPECT_STREQ(V(f.audio.name), "48kHz 16-bit PCM Stereo");
  EXPECT_EQ(V(f.audio.bytesPerSampleFrame), 4u);
  // One picture's sound on one track: 48000 * 1000 / 25000 = 1920 sample frames of 4 bytes.
  std::vector<uint8_t> sound(1920 * 4);
  for (int k = 0; k < 2; ++k) {
    const auto p = Pixels(k);
    auto w = WriteRequest(p, k);
    ASSERT_EQ(h.WriteImageFrame(&w), 0);
    for (int t = 0; t < 2; ++t) {
      // Each picture and track gets its own byte value, 1 to 4: picture 0 has 1 and 2, picture 1
      // has 3 and 4.
      std::fill(sound.begin(), sound.end(), static_cast<uint8_t>(k * 2 + t + 1));
      auto a = Zeroed<PnAudioWriteFormat>();
      a.track = t;
      a.samples = sound.data();
      a.byteCount = static_cast<int32_t>(sound.size());
      ASSERT_EQ(h.WriteAudioSample(&a), 0);
    }
  }
  ASSERT_EQ(h.Close(), 0);
  // Side files take the clip's name without a frame number. The first track has no suffix, and the
  // second is numbered from one, as _A2.
  EXPECT_TRUE(fs::exists(dir_ / "audio" / "clip.wav"));
  EXPECT_TRUE(fs::exists(dir_ / "audio" / "clip_A2.wav"));

  // The clip's own folder has no audio: the audio folder is searched next.
  auto rf = EmptyRead();
  ASSERT_EQ(h.OpenMediaFile(Path("clip_000001.tst").c_str(), 1, audio.c_str(), &rf, 1, 13, 0, 0),
            0);
  EXPECT_EQ(V(rf.mediaType), kPnMediaVideoAudioFiles);
  EXPECT_EQ(V(rf.audio.tracks), 2u);
  // The lengths are in sample frames and cover the whole side file, 2 * 1920 = 3840, although the
  // clip was opened at its second picture.
  EXPECT_EQ(V(rf.audioLengths[1]), 3840);
  EXPECT_EQ(h.GetTotalSamples(1), 3840);
  auto r = Zeroed<PnAudioReadFormat>();
  r.track = 1;
  r.timeScale = 25000;
  r.timeRate = 1000;
  r.frame = 1;
  r.destination = sound.data();
  r.destinationSize = 4;
  ASSERT_EQ(h.ReadAudioSample(&r), 0);
  EXPECT_EQ(sound[0], 4);  // frame 1, track 1
  char name[kPnMediaTextChars];
  ASSERT_EQ(h.GetAudioFileName(1, name), 0);
  EXPECT_EQ(std::string(name), (dir_ / "audio" / "clip_A2.wav").string());
  EXPECT_EQ(h.GetAudioChannelDescription(0, 1, name), 0);
  EXPECT_STREQ(name, "Stereo (Right)");

  // Dropping the audio leaves a clip of one frame.
  ASSERT_EQ(h.ResetMediaProp(0), 0);
  ASSERT_EQ(h.GetMediaReadFormat(&rf), 0);
  EXPECT_EQ(V(rf.mediaType), kPnMediaVideo);
  EXPECT_EQ(V(rf.frameCount), 1u);
  EXPECT_EQ(V(rf.audio.tracks), 0u);
  EXPECT_EQ(h.ReadAudioSample(&r), kPnErrInvalidParameter);
  // For a track that is no longer there, asking for the name succeeds and gives "None", while
  // reading samples is an error.
  EXPECT_EQ(h.GetAudioFileName(0, name), 0);
  EXPECT_STREQ(name, "None");
  ASSERT_EQ(h.Close(), 0);

  // Opened alone, the clip looks for no audio.
  ASSERT_EQ(h.OpenMediaFile(Path("clip_000001.tst").c_str(), 1, audio.c_str(), &rf, 1, 13,
                            kPnOpenSingleFile, 0),
            0);
  EXPECT_EQ(V(rf.mediaType), kPnMediaVideo);
  EXPECT_EQ(V(rf.frameCount), 1u);
  h.Close();
}

TEST_F(SeqTest, AudioThatCannotBeCreatedTakesTheFirstFrameFileBack) {
  // The file blocks only the second track, so the failure comes after the first track's turn. The
  // clip's own files must be gone afterwards, leaving just this one.
  WriteBytes(dir_ / "clip_A2.wav", {1});
  TestSeqHandler h;
  auto f = VideoFormat(kPnMediaVideoAudioFiles);
  EXPECT_EQ(h.CreateMediaFile("clip", nullptr, dir_.c_str(), dir_.c_str(), &f, 4, 31, 0),
            kPnErrCreateAudioFile);
  EXPECT_EQ(Files(), std::vector<std::string>{"clip_A2.wav"});
  const auto p = Pixels(0);
  auto w = WriteRequest(p);
  EXPECT_EQ(h.WriteImageFrame(&w), kPnErrFailure);  // closed
  // An audio format the WAV files cannot hold is refused before any file.
  f = VideoFormat(kPnMediaVideoAudioFiles);
  f.audio.sampleRate = 44100.0f;
  EXPECT_EQ(h.CreateMediaFile("other", nullptr, dir_.c_str(), dir_.c_str(), &f, 4, 31, 0),
            kPnErrAudioDataNotSupported);
  EXPECT_EQ(Files(), std::vector<std::string>{"clip_A2.wav"});
}

// ---- deleting ----

TEST_F(SeqTest, DeletesRemoveTheClipsFilesAndSayWhenNothingWasThere) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide paths" : "narrow paths");
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    TestSeqHandler h;
    auto f = VideoFormat(kPnMediaVideoAudioFiles);
    const std::wstring wdir = dir_.wstring();
    // The names go in as untyped pointers, and the last argument tells the handler whether they
    // are char or wchar_t, so it has to match the pointers chosen here. wdir is a named local
    // because the pointer refers to its storage.
    const void* folder = wide ? static_cast<const void*>(wdir.c_str()) : dir_.c_str();
    const void* name = wide ? static_cast<const void*>(L"clip") : "clip";
    ASSERT_EQ(h.CreateMediaFile(name, nullptr, folder, folder, &f, 4, 31, wide), 0);
    for (int k = 0; k < 3; ++k) {
      const auto p = Pixels(k);
      auto w = WriteRequest(p, k);
      ASSERT_EQ(h.WriteImageFrame(&w), 0);
    }
    ASSERT_EQ(h.Close(), 0);
    // The created clip: its first file, side-car and audio; later frames stay.
    EXPECT_EQ(h.DeleteLastCreateFile(), 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"clip_000001.tst", "clip_000002.tst"}));
    EXPECT_EQ(h.DeleteLastCreateFile(), kPnErrFailure);

    // An opened clip: every frame found, the side-car and the audio.
    auto rf = EmptyRead();
    const std::wstring wpath = WPath("clip_000001.tst");
    const std::string npath = Path("clip_000001.tst");
    ASSERT_EQ(h.OpenMediaFile(wide ? static_cast<const void*>(wpath.c_str()) : npath.c_str(), 0,
                              nullptr, &rf, 1, 13, 0, wide),
              0);
    EXPECT_EQ(h.DeleteLastOpenFile(), kPnErrFailure);  // still open
    ASSERT_EQ(h.Close(), 0);
    // This side-car is put there after the clip was closed and holds a single byte, so the delete
    // has to find it by its name and not by what was read when the clip was opened.
    WriteBytes(dir_ / "clip_000001.qor", {'q'});
    EXPECT_EQ(h.DeleteLastOpenFile(), 0);
    EXPECT_TRUE(Files().empty());
  }
}

}  // namespace
