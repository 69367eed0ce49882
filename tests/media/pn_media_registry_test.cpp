// The format registry: looking formats up, and each row agreeing with the
// handler it makes and with the files that handler writes.
#include "media/pn_media_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hostsdk/four_cc.h"
#include "media/pn_media_file_base.h"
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
  int exported = 0;
  while (const PnMediaFormat* f = PnMediaExportedFormat(exported)) {
    EXPECT_TRUE(f->Exported());
    EXPECT_GT(f->CodecCount(), 0) << f->key;
    ++exported;
  }
  EXPECT_EQ(exported, 7);
  EXPECT_EQ(PnMediaExportedFormat(-1), nullptr);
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

class MediaRegistryFiles : public MediaTest {};

// What an exported format writes, the registry gives back to the same
// format by the files' extension, and its reader opens it: the road from
// the exporter to the player's media cache.
TEST_F(MediaRegistryFiles, WhatEachExportedFormatWritesItsExtensionReadsBack) {
  constexpr int kW = 720, kH = 486;  // a size the headerless YUV files are known by
  for (const PnMediaFormat& f : PnMediaFormats()) {
    if (!f.Exported()) continue;
    SCOPED_TRACE(f.key);
    const fs::path folder = dir_ / f.key;
    fs::create_directories(folder);
    std::unique_ptr<PnMediaFileBase> writer(f.create());
    PnMediaWriteFormat format = ImageFormat(f.codecs[0].pixelFormat, kW, kH, kPnTopToBottom);
    ASSERT_EQ(
        writer->CreateMediaFile("clip", nullptr, folder.c_str(), folder.c_str(), &format, 4, 31, 0),
        0);
    std::vector<uint8_t> picture(size_t(kW) * kH * 4, 0x80);
    PnImageWriteFormat request =
        WriteRequest(picture, kPixFmt_bgrA, kW, kH, kW * 4, kPnTopToBottom);
    ASSERT_EQ(writer->WriteImageFrame(&request), 0);
    ASSERT_EQ(writer->Close(), 0);

    int media = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string extension = entry.path().extension().string().substr(1);
      if (extension == "qor") continue;  // the side-car of a sequence
      ++media;
      const PnMediaFormat* read = PnMediaFormatByExtension(extension.c_str());
      ASSERT_NE(read, nullptr) << entry.path();
      EXPECT_EQ(read->id, f.id) << entry.path();
      std::unique_ptr<PnMediaFileBase> reader(read->create());
      PnMediaReadFormat clip = EmptyRead();
      ASSERT_EQ(reader->OpenMediaFile(entry.path().c_str(), 0, nullptr, &clip, 1, 13, 0, 0), 0)
          << entry.path();
      EXPECT_EQ(V(clip.image.width), kW);
      EXPECT_EQ(V(clip.image.height), kH);
      reader->Close();
    }
    EXPECT_EQ(media, 1);
  }
}

}  // namespace
