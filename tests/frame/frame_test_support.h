// What the frame object tests share: a stand-in host whose pictures the
// frames wrap, a card stream that sizes card frames, and frames filled
// with known bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "device/qmx2_signal_utils.h"
#include "foundation/sweet_pea.h"
#include "frame/av_stream.h"
#include "frame/ip_kernels.h"
#include "frame/util_frame.h"
#include "host/picture_store.h"
#include "host/suite_broker.h"

namespace frame_test {

using Bytes = std::vector<uint8_t>;

// A card output stream at one video standard: the picture size of the
// standard and the pitch the card lays a frame-buffer format out with. A
// standard the card cannot describe answers pitch 0, as a card without a
// video format does.
class FakeCardStream : public CAvStreamLayout {
 public:
  FakeCardStream(int width, int height, QMX2Standard standard)
      : width_(width), height_(height), standard_(standard) {}
  int QueryXResolution(int) override { return width_; }
  int QueryYResolution(int) override { return height_; }
  int QueryLayoutPitch(int format, int width, int) override {
    const QMX2FormatDescriptor d = GetFormatDescriptor(
        standard_, static_cast<QMX2FrameBufferFormat>(format), false, false, false);
    if (d.linePitch == 0) return 0;
    return d.numPixels < static_cast<uint32_t>(width) ? width * 4 : int(d.linePitch) * 4;
  }

 private:
  int width_, height_;
  QMX2Standard standard_;
};

// The host's picture suites, reached through a suite set as the player and
// the exporter reach them.
class HostPictures {
 public:
  HostPictures() {
    store_.RegisterSuites(broker_);
    suites_.Open(broker_.BasicSuite(),
                 (1 << kSuitePPix) | (1 << kSuitePPix2) | (1 << kSuiteImageProcessing));
  }
  ~HostPictures() { suites_.Close(); }
  CSweetPea* Suites() { return &suites_; }
  host::PictureStore& Store() { return store_; }

 private:
  host::SuiteBroker broker_;
  host::PictureStore store_;
  CSweetPea suites_;
};

struct FrameDeleter {
  void operator()(CUtilFrame* frame) const {
    frame->Close();
    delete frame;
  }
};
using FramePtr = std::unique_ptr<CUtilFrame, FrameDeleter>;

inline FramePtr Make(UtilFrameType type, CSweetPea* suites = nullptr) {
  return FramePtr(CUtilFrame::Factory(type, suites));
}

// A media-library frame of the format holding `rows` (row after row, each
// `rowBytes` long) at a pitch of exactly rowBytes.
inline FramePtr PelionFrame(uint32_t format, int width, int height, int rowBytes,
                            const Bytes& pixels = {}) {
  FramePtr f = Make(kUtilFrameTypePelion);
  if (!f->Open(width, height, rowBytes, format, 0)) return nullptr;
  if (!pixels.empty()) std::memcpy(f->QueryBuffer(), pixels.data(), pixels.size());
  return f;
}

// A card frame of a frame-buffer format at the stream's size.
inline FramePtr CardFrame(CAvStreamLayout& stream, int format) {
  FramePtr f = Make(kUtilFrameTypeQor);
  if (!f->Open(static_cast<void*>(&stream), format)) return nullptr;
  return f;
}

inline Bytes FrameBytes(CUtilFrame& f) {
  return Bytes(f.QueryBuffer(), f.QueryBuffer() + f.QueryBufferSize());
}

inline Bytes RowBytes(CUtilFrame& f, int row, int bytes) {
  const uint8_t* p = f.QueryScan(row);
  return p ? Bytes(p, p + bytes) : Bytes{};
}

// Kernels take their black lines and tables from start-up.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { IpInitialize(); }
};

}  // namespace frame_test
