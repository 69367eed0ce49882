// The format registry: looking formats up, and each row agreeing with the
// handler it makes and with the files that handler writes.
#include "media/pn_media_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "device/qmx2_enums.h"
#include "hostsdk/four_cc.h"
#include "media/pn_media_file_base.h"
#include "media/qt_atoms.h"
#include "media_test_util.h"

namespace {

using namespace media_test;

TEST(MediaRegistry, ExtensionsFindTheirFormatWhateverTheirCase) {
  struct Case {
    const char* extension;
    const char* key;  // null: no format
  };
  const Case cases[] = {
      // clang-format off
      {"dpx", "DPX"}, {"DPX", "DPX"}, {"Cin", "CIN"}, {"tif", "TIF"}, {"TGA", "TGA"}, {"bmp", "BMP"},
      {"yuv", "YUV"}, {"MOV", "MOV"}, {"wav", "WAV"},
      // clang-format on
      // The side-car is no media file; the rest are formats nobody here reads.
      {"qor", nullptr},
      {"avi", nullptr},
      {"tiff", nullptr},
      {"", nullptr},
      {"dp", nullptr},
  };
  for (const Case& c : cases) {
    const PnMediaFormat* f = PnMediaFormatByExtension(c.extension);
    if (!c.key) {
      EXPECT_EQ(f, nullptr) << c.extension;
    } else {
      ASSERT_NE(f, nullptr) << c.extension;
      EXPECT_STREQ(f->key, c.key) << c.extension;
    }
  }
  EXPECT_EQ(PnMediaFormatByExtension(nullptr), nullptr);
}

TEST(MediaRegistry, HostFileTypesFindOnlyExportedFormats) {
  EXPECT_EQ(PnMediaFormatByFileType(FourCCType("DPX "))->id, PnMediaFormatId::DPX);
  EXPECT_EQ(PnMediaFormatByFileType(FourCCType("MooV"))->id, PnMediaFormatId::MOV);
  EXPECT_EQ(PnMediaFormatByFileType(FourCCType("JPEG")), nullptr);
  EXPECT_EQ(PnMediaFormatByFileType(0), nullptr);  // WAV has no host file type
  // The exporter announces every exported row, in the rows' order, and
  // nothing after them.
  int exported = 0;
  for (const PnMediaFormat& row : PnMediaFormats()) {
    if (!row.Exported()) continue;
    EXPECT_EQ(PnMediaExportedFormat(exported), &row) << row.key;
    EXPECT_GT(row.CodecCount(), 0) << row.key;
    ++exported;
  }
  EXPECT_GT(exported, 0);
  EXPECT_EQ(PnMediaExportedFormat(exported), nullptr);
  EXPECT_EQ(PnMediaExportedFormat(-1), nullptr);
}

// The recorder's file types are numbers hosts have stored with their
// settings: each format keeps its own in each build, whatever rows the
// registry holds, and a number no format holds has no writer.
TEST(MediaRegistry, RecorderFileTypesKeepTheNumbersHostsStored) {
  struct Case {
    const char* key;
    int32_t movie;  // -1: the build does not write it
    int32_t sequence;
  };
  const Case cases[] = {
      {"MOV", 0, -1}, {"DPX", 2, 0}, {"CIN", 3, 1}, {"TGA", 4, 2},
      {"BMP", 5, 3},  {"TIF", 6, 4}, {"YUV", 7, 5}, {"WAV", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const PnMediaFormat* row = nullptr;
    for (const PnMediaFormat& f : PnMediaFormats())
      if (std::string(f.key) == c.key) row = &f;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->captureFileType, c.movie);
    EXPECT_EQ(row->sequenceCaptureFileType, c.sequence);
    if (c.movie >= 0) {
      EXPECT_EQ(PnMediaCaptureFormat(c.movie, false), row);
    }
    if (c.sequence >= 0) {
      EXPECT_EQ(PnMediaCaptureFormat(c.sequence, true), row);
    }
  }
  // The movie build's type 1 has no writer; neither build has one beyond
  // its last type.
  EXPECT_EQ(PnMediaCaptureFormat(1, false), nullptr);
  EXPECT_EQ(PnMediaCaptureFileTypes(false), 8);
  EXPECT_EQ(PnMediaCaptureFileTypes(true), 6);
  for (const bool sequence : {false, true}) {
    EXPECT_EQ(PnMediaCaptureFormat(PnMediaCaptureFileTypes(sequence), sequence), nullptr);
    EXPECT_EQ(PnMediaCaptureFormat(-1, sequence), nullptr);
  }
}

// What a capture in a code needs of the card, by the picture: DVCPRO HD
// at 1080 lines and 25 frames comes in HDV's layout, DV at 576 lines goes
// into the file a line lower; other pictures and codes as the code says.
TEST(MediaRegistry, CardLayoutsFollowThePicture) {
  struct Case {
    char code[5];
    uint32_t height;
    double timeScale;
    uint32_t frameBufferFormat;
    bool shifted;
  };
  const Case cases[] = {
      {"dvhd", 1080, 25000.0, QMX2_FBF_8BIT_HDV, false},
      {"dvhd", 1080, 29970.0, QMX2_FBF_8BIT_DVCPRO, false},
      {"dvhd", 720, 25000.0, QMX2_FBF_8BIT_DVCPRO, false},
      {"dv26", 576, 25000.0, QMX2_FBF_8BIT_YCBCR, true},
      {"dv51", 576, 25000.0, QMX2_FBF_8BIT_YCBCR, true},
      {"dv26", 480, 29970.0, QMX2_FBF_8BIT_YCBCR, false},
      {"2vuy", 576, 25000.0, QMX2_FBF_8BIT_YCBCR, false},
      {"mp4v", 576, 25000.0, PnMediaFormat::kNoCardFormat, false},
  };
  const PnMediaFormat& movie = PnMediaFormatOf(PnMediaFormatId::MOV);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.height));
    EXPECT_EQ(movie.CardFormatOf(PnFourCC(c.code), c.height, c.timeScale), c.frameBufferFormat);
    EXPECT_EQ(movie.ShiftsFields(PnFourCC(c.code), c.height), c.shifted);
  }
}

// Every handler names itself and its files as its row does: the row is the
// one place a format's name and extension are spelled.
TEST(MediaRegistry, EveryHandlerAnswersWithItsRow) {
  for (const PnMediaFormat& f : PnMediaFormats()) {
    std::unique_ptr<PnMediaFileBase> h(f.create());
    ASSERT_NE(h, nullptr) << f.key;
    char name[kPnMediaTextChars] = {}, extension[kPnMediaTextChars] = {};
    wchar_t wideName[kPnMediaTextChars] = {};
    EXPECT_EQ(h->GetMediaName(name), kPnErrSuccess) << f.key;
    EXPECT_EQ(h->GetMediaName(wideName), kPnErrSuccess) << f.key;
    h->GetMediaImageExtension(extension);
    EXPECT_STREQ(name, f.name);
    EXPECT_EQ(std::wstring(wideName), std::wstring(f.name, f.name + std::strlen(f.name)));
    EXPECT_STREQ(extension, f.Extension());
    // Movies are the handlers of identifier 1; files and sequences 0.
    EXPECT_EQ(h->PnMediaFileID(), f.id == PnMediaFormatId::MOV ? kPnMediaIdMovie : kPnMediaIdFile)
        << f.key;
  }
}

// ---- Every row, written and read back ---------------------------------------------

// The codes a row's handler writes: the exporter's menu and the card's
// captures, each once.
std::vector<uint32_t> CodesOf(const PnMediaFormat& f) {
  std::vector<uint32_t> codes;
  auto add = [&](uint32_t code) {
    if (code && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  };
  for (const PnMediaCodec& c : f.codecs) add(c.pixelFormat);
  for (const PnMediaCardFormat& c : f.cardFormats) add(c.pixelFormat);
  return codes;
}

// The picture a code is written at: the first height its codec takes (DV),
// at that standard's width; else a size the headerless YUV files are
// known by.
std::pair<int, int> SizeFor(const PnMediaFormat& f, uint32_t code) {
  for (const PnMediaCardFormat& c : f.cardFormats) {
    if (c.pixelFormat != code || c.heights[0] == 0) continue;
    switch (c.heights[0]) {
      case 720: return {960, 720};
      case 1080: return {1280, 1080};
      default: return {720, c.heights[0]};
    }
  }
  return {720, 486};
}

// How close a picture comes back through a code: the codes that keep
// 8-bit RGB are exact; these go through Y'CbCr 4:2:2 (and DV's
// compression), and come back within a PSNR bound.
double PsnrBoundOf(uint32_t code) {
  struct Lossy {
    uint32_t code;
    double psnr;
  };
  static constexpr Lossy kLossy[] = {
      {PnFourCC("2vuy"), 50}, {PnFourCC("yuy2"), 50}, {PnFourCC("v219"), 50},
      {PnFourCC("dv26"), 45}, {PnFourCC("dv51"), 45}, {PnFourCC("dvhd"), 45},
  };
  for (const Lossy& l : kLossy)
    if (l.code == code) return l.psnr;
  return 0;  // exact
}

// An 8-bit BGRA picture with a ramp in each colour (across, down and
// diagonally: a swapped channel or a flipped picture shows) and an opaque
// alpha.
std::vector<uint8_t> Picture(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p[(size_t(y) * w + x) * 4];
      px[0] = uint8_t(x * 255 / (w - 1));
      px[1] = uint8_t(y * 255 / (h - 1));
      px[2] = uint8_t((x + y) * 255 / (w + h - 2));
      px[3] = 255;
    }
  return p;
}

// The picture as SMPTE-range codes read as full range give it back: each
// level squeezed into 16..235.
std::vector<uint8_t> SqueezedToVideoRange(std::vector<uint8_t> p) {
  for (size_t i = 0; i < p.size(); ++i)
    if (i % 4 != 3) p[i] = uint8_t(16 + (p[i] * 219 + 127) / 255);
  return p;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  return sum == 0 ? 1e9 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}

// The sound: 1600 sample frames of bytes that repeat nowhere near.
std::vector<uint8_t> Sound(uint32_t bytesPerSampleFrame) {
  std::vector<uint8_t> bytes(size_t(bytesPerSampleFrame) * 1600);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 251);
  return bytes;
}

class MediaRegistryFiles : public MediaTest {
 protected:
  // What a row's handler writes: pictures, sound, and where the sound goes.
  struct Writes {
    PnMediaWriteTypeDescription type{};
    PnAudioWriteFormatDescription sound{};
  };
  static Writes WritesOf(const PnMediaFormat& f) {
    Writes w;
    std::unique_ptr<PnMediaFileBase> probe(f.create());
    EXPECT_EQ(probe->GetMediaWriteTypeDescription(&w.type), 0);
    if (w.type.writesAudio) {
      EXPECT_EQ(probe->GetAudioWriteFormatDescription(0, &w.sound), 0);
    }
    return w;
  }

  // The clip's write format: the code at its size, with the handler's
  // first sound where it writes sound.
  static PnMediaWriteFormat ClipFormat(const Writes& writes, uint32_t code, int w, int h) {
    PnMediaWriteFormat format = ImageFormat(code, w, h, kPnTopToBottom);
    const PnMediaWriteTypeDescription& t = writes.type;
    format.mediaType = !t.writesVideo           ? kPnMediaAudio
                       : t.audioInContainer     ? kPnMediaMovieWithAudio
                       : t.audioInSeparateFiles ? kPnMediaVideoAudioFiles
                                                : kPnMediaVideo;
    if (t.writesAudio) {
      format.audio.audioFormat = writes.sound.audioFormat;
      format.audio.bits = writes.sound.bits;
      format.audio.channels = writes.sound.channels;
      format.audio.sampleRate = writes.sound.sampleRate;
      format.audio.bigEndian = writes.sound.bigEndian;
      format.audio.tracks = 1;
    }
    return format;
  }

  // Every file in the folder is of a format its extension names (the
  // row's own, and the sound of a sequence beside it; side-cars aside):
  // the first of the row's own.
  static fs::path FirstFileOf(const PnMediaFormat& f, const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() != ".qor") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    fs::path first;
    for (const fs::path& file : files) {
      const PnMediaFormat* of = PnMediaFormatByExtension(file.extension().c_str() + 1);
      EXPECT_NE(of, nullptr) << file;
      if (of && of->id == f.id && first.empty()) first = file;
    }
    return first;
  }
};

// Each row's handler writes a picture in each of its codes (and sound where
// it writes sound); the handler the files' extension chooses reads them
// back: the pixels exactly where the code keeps 8-bit RGB, within a PSNR
// bound where it does not, and the sound byte for byte. The road from the
// exporter and the recorder to the player's media cache, for every format.
TEST_F(MediaRegistryFiles, EveryRowWritesItsCodesAndItsExtensionReadsThemBack) {
  for (const PnMediaFormat& f : PnMediaFormats()) {
    const Writes writes = WritesOf(f);
    const std::vector<uint32_t> codes =
        writes.type.writesVideo ? CodesOf(f) : std::vector<uint32_t>{0};
    for (uint32_t code : codes) {
      const std::string codeText = code ? qor::qt::CodeText(code) : "sound";
      SCOPED_TRACE(std::string(f.key) + " " + codeText);
      const auto [w, h] = SizeFor(f, code);
      const fs::path folder = dir_ / f.key / codeText;
      fs::create_directories(folder);

      PnMediaWriteFormat format = ClipFormat(writes, code, w, h);
      std::unique_ptr<PnMediaFileBase> writer(f.create());
      ASSERT_EQ(writer->CreateMediaFile("clip", nullptr, folder.c_str(), folder.c_str(), &format,
                                        kPnAccessCreateNew, kPnMediaWriteFileFlags, 0),
                0);
      const std::vector<uint8_t> picture = Picture(w, h);
      if (writes.type.writesVideo) {
        PnImageWriteFormat request =
            WriteRequest(picture, kPixFmt_bgrA, w, h, w * 4, kPnTopToBottom);
        ASSERT_EQ(writer->WriteImageFrame(&request), 0);
      }
      const std::vector<uint8_t> sound = Sound(format.audio.bytesPerSampleFrame);
      if (writes.type.writesAudio) {
        auto a = Zeroed<PnAudioWriteFormat>();
        a.samples = sound.data();
        a.byteCount = int32_t(sound.size());
        ASSERT_EQ(writer->WriteAudioSample(&a), 0);
      }
      ASSERT_EQ(writer->Close(), 0);

      const fs::path first = FirstFileOf(f, folder);
      ASSERT_FALSE(first.empty());
      std::unique_ptr<PnMediaFileBase> reader(
          PnMediaFormatByExtension(first.extension().c_str() + 1)->create());
      // A picture's reader is asked for the sound beside it; a sound file
      // is the sound.
      const uint8_t withSound = writes.type.writesVideo && writes.type.writesAudio;
      PnMediaReadFormat clip = EmptyRead();
      ASSERT_EQ(reader->OpenMediaFile(first.c_str(), withSound, folder.c_str(), &clip,
                                      kPnAccessOpenExisting, 13, 0, 0),
                0)
          << first;
      if (writes.type.writesVideo) {
        ASSERT_EQ(V(clip.image.width), w);
        ASSERT_EQ(V(clip.image.height), h);
        // Room for a whole frame file: some readers read it in place first.
        std::vector<uint8_t> got(std::max<size_t>(picture.size(), V(clip.image.fileBytes)) +
                                 V(clip.image.headerBytes));
        PnImageReadFormat rq = ReadRequest(got, kPixFmt_bgrA, w, h, w * 4, kPnTopToBottom, 0);
        ASSERT_EQ(reader->ReadImageFrame(&rq), 0);
        got.erase(got.begin(), got.begin() + V(rq.dataOffset));
        got.resize(picture.size());
        // A movie keeps SMPTE-range RGB under the full-range code (it cannot
        // say which it holds): it reads back with the range's levels.
        const bool squeezed =
            code == PnFourCC("11rQ") && V(clip.image.pixelFormat) == PnFourCC("11rb");
        const std::vector<uint8_t> expected = squeezed ? SqueezedToVideoRange(picture) : picture;
        if (const double bound = PsnrBoundOf(code); bound > 0) {
          EXPECT_GT(Psnr(got, expected), bound);
        } else {
          EXPECT_LE(MaxDifference(got, expected), squeezed ? 1 : 0);
        }
      }
      if (writes.type.writesAudio) {
        std::vector<uint8_t> heard(sound.size());
        auto r = Zeroed<PnAudioReadFormat>();
        r.timeScale = format.timeScale;
        r.timeRate = format.timeRate;
        r.destination = heard.data();
        r.destinationSize = int32_t(heard.size());
        ASSERT_EQ(reader->ReadAudioSample(&r), 0);
        EXPECT_EQ(heard, sound);
      }
      reader->Close();
    }
  }
}

}  // namespace
