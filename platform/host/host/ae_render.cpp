/*
 * Builds the host's test pictures and tones in memory and pushes them through a module's callbacks
 * frame by frame. A table of render depths decides the pixel layout that MakeAeLayer writes and
 * the flag that AeDepthFlag answers. RenderAeOutput reuses one layer for all frames, names each
 * file with AeFramePath for modules that write one per frame, and cuts the sound with
 * AeSamplesBefore and AeSound so that the chunks join without gaps. Once StartAdding has been
 * called, EndAdding follows on every path out.
 */
#include "host/ae_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

namespace {

struct DepthLayout {
  int16_t depth;
  int bytesPerComponent;  // 1, 2 or 4 (float)
  bool alpha;
  AEIO_SupportedDepthFlags flag;
};

constexpr DepthLayout kDepths[] = {
    // clang-format off
    {24, 1, false, AEIO_SupportedDepthFlag_DEPTH_24},  {32, 1, true, AEIO_SupportedDepthFlag_DEPTH_32},
    {48, 2, false, AEIO_SupportedDepthFlag_DEPTH_48},  {64, 2, true, AEIO_SupportedDepthFlag_DEPTH_64},
    {96, 4, false, AEIO_SupportedDepthFlag_DEPTH_96},  {128, 4, true, AEIO_SupportedDepthFlag_DEPTH_128},
    // clang-format on
};

const DepthLayout* FindDepth(int16_t depth) {
  for (const auto& d : kDepths) {
    if (d.depth == depth) return &d;
  }
  return nullptr;
}

// Writes one component given as 0..1; values outside are clamped. 0.5 becomes 128 in one byte and
// 16384 in two, where full scale is 32768 and not 65535. The wider forms go through memcpy because
// p need not be aligned for them.
void PutComponent(uint8_t* p, int bytes, float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  if (bytes == 1) {
    *p = uint8_t(std::lround(v * 255.0f));
  } else if (bytes == 2) {
    const uint16_t w = uint16_t(std::lround(v * 32768.0f));
    std::memcpy(p, &w, 2);
  } else {
    std::memcpy(p, &v, 4);
  }
}

}  // namespace

AEIO_SupportedDepthFlags AeDepthFlag(int16_t depth) {
  const DepthLayout* d = FindDepth(depth);
  return d ? d->flag : 0;
}

bool MakeAeLayer(const SyntheticPicture& picture, int16_t depth, AeLayer* layer,
                 int32_t rowAlignment) {
  const DepthLayout* d = FindDepth(depth);
  if (!d || !layer || rowAlignment < 1) return false;
  const int32_t w = picture.Width();
  const int32_t h = picture.Height();
  const int components = d->alpha ? 4 : 3;
  const int pixelBytes = components * d->bytesPerComponent;
  // Rounds the row up to the next multiple of rowAlignment: 6 pixels of 3 bytes are 18 bytes, (18
  // + 15) / 16 * 16 = 32.
  const int32_t rowBytes = (w * pixelBytes + rowAlignment - 1) / rowAlignment * rowAlignment;
  // A layer of the same size is drawn over: every pixel is written and
  // the row padding stays as the first layer left it (zero).
  if (layer->bytes.size() != size_t(rowBytes) * size_t(h))
    layer->bytes.assign(size_t(rowBytes) * size_t(h), 0);
  // At least one element, so that Row gets a real buffer even for a width of 0.
  std::vector<Rgb> row(size_t(std::max(w, 1)));
  for (int32_t y = 0; y < h; ++y) {
    picture.Row(y, row.data());
    uint8_t* p = layer->bytes.data() + size_t(y) * size_t(rowBytes);
    for (int32_t x = 0; x < w; ++x, p += pixelBytes) {
      uint8_t* c = p;
      if (d->alpha) {
        PutComponent(c, d->bytesPerComponent, 1.0f);
        c += d->bytesPerComponent;
      }
      PutComponent(c, d->bytesPerComponent, row[size_t(x)].r);
      PutComponent(c + d->bytesPerComponent, d->bytesPerComponent, row[size_t(x)].g);
      PutComponent(c + 2 * d->bytesPerComponent, d->bytesPerComponent, row[size_t(x)].b);
    }
  }
  layer->world = {};
  // The world borrows the layer's bytes: it holds until they are resized or the layer goes away,
  // and a copied AeLayer would still point into the first one.
  layer->world.data = layer->bytes.data();
  layer->world.rowbytes = rowBytes;
  layer->world.width = w;
  layer->world.height = h;
  return true;
}

std::string AeFramePath(const std::string& path, int64_t frame) {
  const size_t slash = path.rfind('/');
  // The run and the dot are looked for in the file's name only, so a folder such as "v1.2/" is
  // never cut.
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t open = path.find("[#", nameStart);
  size_t close = std::string::npos;
  if (open != std::string::npos) {
    // For "shot_[###].tif", open is 5 and close is 9, which gives 3 digits: frame 7 becomes
    // "shot_007.tif". A longer number is kept whole, so frame 1234 becomes "shot_1234.tif". A run
    // without its "]" counts as no run.
    close = path.find_first_not_of('#', open + 1);
    if (close == std::string::npos || path[close] != ']') close = std::string::npos;
  }
  std::string number = std::to_string(frame);
  if (close != std::string::npos) {
    const size_t digits = close - open - 1;
    if (number.size() < digits) number.insert(0, digits - number.size(), '0');
    return path.substr(0, open) + number + path.substr(close + 1);
  }
  if (number.size() < 5) number.insert(0, 5 - number.size(), '0');
  const size_t dot = path.rfind('.');
  const size_t at = dot == std::string::npos || dot < nameStart ? path.size() : dot;
  return path.substr(0, at) + "_" + number + path.substr(at);
}

int64_t AeSamplesBefore(int64_t frame, double soundRate, int64_t rateNumerator,
                        int64_t rateDenominator) {
  const int64_t rate = std::llround(soundRate);
  // Multiplies before dividing and rounds down. At 48000 Hz and 30000/1001 frames 1, 2 and 3 start
  // at samples 1601, 3203 and 4804, so the chunks hold 1601, 1602 and 1601 samples. rateNumerator
  // must not be 0.
  return frame * rate * rateDenominator / rateNumerator;
}

std::vector<uint8_t> AeSound(const AeOutputSettings& s, int64_t first, int64_t count) {
  const int channels = s.soundChannels;
  const int size = s.soundSampleSize;
  // A negative count gives an empty result, as a count of 0 does.
  std::vector<uint8_t> out(size_t(std::max<int64_t>(count, 0)) * size_t(channels) * size_t(size));
  uint8_t* p = out.data();
  for (int64_t i = 0; i < count; ++i) {
    for (int c = 0; c < channels; ++c, p += size) {
      const double v = ToneSample(c, first + i, s.soundRate);
      if (size == 1) {
        *p = uint8_t(std::lround(v * 127.0) + 128);
      } else if (size == 2) {
        const int16_t x = int16_t(std::lround(v * 32767.0));
        std::memcpy(p, &x, 2);
      } else {
        const int32_t x = int32_t(std::lround(v * 2147483647.0));
        std::memcpy(p, &x, 4);
      }
    }
  }
  return out;
}

AeRenderReport RenderAeOutput(AeOutputHost& host, const AeModule& module, AEIO_OutSpecH output,
                              void (*onFrame)(int64_t, void*), void* data) {
  AeRenderReport report;
  const AEIO_FunctionBlock& cb = module.callbacks;
  AEIO_BasicData basic = host.BasicData(module);
  const AeOutputSettings settings = host.Settings(output);
  // Answers true when the call succeeded. Only the first failure is recorded, so a later one from
  // EndAdding can't hide its cause.
  auto fail = [&](const char* call, A_Err r) {
    if (r != A_Err_NONE && report.result == A_Err_NONE) {
      report.result = r;
      report.failedCall = call;
    }
    return r == A_Err_NONE;
  };
  if (!cb.AEIO_StartAdding || !cb.AEIO_EndAdding) {
    fail("StartAdding", A_Err_GENERIC);
    return report;
  }
  if (!fail("StartAdding", cb.AEIO_StartAdding(&basic, output, 0))) {
    cb.AEIO_EndAdding(&basic, output, 0);
    return report;
  }
  const bool perFrame = module.WritesOneFilePerFrame();
  AeLayer layer;
  for (int64_t f = 0; f < settings.frames; ++f) {
    const SyntheticPicture picture(settings.width, settings.height, f);
    if (!MakeAeLayer(picture, settings.depth, &layer, settings.rowAlignment)) {
      fail("the host's render", A_Err_PARAMETER);
      break;
    }
    A_Err r;
    if (perFrame) {
      const std::string file = AeFramePath(settings.path, f);
      report.frameFiles.push_back(file);
      // The path is set just around the callback and cleared afterwards, so outside it the output
      // answers with its own path again.
      host.SetFramePath(output, file);
      r = cb.AEIO_OutputFrame ? cb.AEIO_OutputFrame(&basic, output, &layer.world) : A_Err_GENERIC;
      host.SetFramePath(output, "");
      if (!fail("OutputFrame", r)) break;
    } else {
      const PF_Point origin{0, 0};
      r = cb.AEIO_AddFrame
              ? cb.AEIO_AddFrame(&basic, output, A_long(f), 1, &layer.world, &origin, 0, nullptr)
              : A_Err_GENERIC;
      if (!fail("AddFrame", r)) break;
    }
    ++report.framesAdded;
    // A module without a sound callback gets the pictures alone, which is no failure.
    if (settings.soundChannels > 0 && cb.AEIO_AddSoundChunk) {
      const int64_t first =
          AeSamplesBefore(f, settings.soundRate, settings.rateNumerator, settings.rateDenominator);
      // The length is the difference of two starts and not a rounded constant; rounding each frame
      // alone would let the sound drift from the picture.
      const int64_t count = AeSamplesBefore(f + 1, settings.soundRate, settings.rateNumerator,
                                            settings.rateDenominator) -
                            first;
      const std::vector<uint8_t> sound = AeSound(settings, first, count);
      const A_Time start{A_long(first), A_u_long(std::llround(settings.soundRate))};
      if (!fail("AddSoundChunk",
                cb.AEIO_AddSoundChunk(&basic, output, &start, A_u_long(count), sound.data()))) {
        break;
      }
    }
    if (onFrame) onFrame(f, data);
  }
  fail("EndAdding", cb.AEIO_EndAdding(&basic, output, 0));
  return report;
}

}  // namespace host
