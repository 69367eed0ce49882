// The DV codec framework's calls over libavcodec's DV codec. libavcodec
// works on planar pictures (4:1:1 for 525-line DV25, 4:2:0 for 625-line
// DV25, 4:2:2 for DV50 and DVCPRO HD); the framework's callers pass packed
// 4:2:2, so chroma is resampled on the way in and out.
#include "dv/dv_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/dv_profile.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Three 4:2:2 planes: luma at full width, chroma at half width.
struct Planes422 {
  int width = 0;
  int height = 0;
  // Rows follow each other without padding, so the stride is the width for y and half the width
  // for cb and cr.
  std::vector<uint8_t> y, cb, cr;
  // Sets the size and clears the picture to luma 0 and neutral chroma 128; 720x480 gives a luma
  // plane of 720x480 and chroma planes of 360x480. A vector keeps its capacity, so repeated calls
  // with one size do not allocate again, but row pointers taken earlier must not be kept across a
  // call.
  void Resize(int w, int h) {
    width = w;
    height = h;
    y.assign(static_cast<size_t>(w) * h, 0);
    cb.assign(static_cast<size_t>(w / 2) * h, 128);
    cr.assign(static_cast<size_t>(w / 2) * h, 128);
  }
  uint8_t* Y(int row) { return y.data() + static_cast<size_t>(row) * width; }
  uint8_t* Cb(int row) { return cb.data() + static_cast<size_t>(row) * (width / 2); }
  uint8_t* Cr(int row) { return cr.data() + static_cast<size_t>(row) * (width / 2); }
};

bool KnownFourCC(uint32_t fourcc) { return fourcc == kDVFourCC_UYVY || fourcc == kDVFourCC_YUY2; }

// Byte offsets of Y0, Cb, Y1, Cr inside one packed pixel pair.
struct PackedOrder {
  int y0, cb, y1, cr;
};
// Anything that is not UYVY is taken as YUY2, so callers have to pass KnownFourCC first, as both
// buffer calls do.
PackedOrder OrderOf(uint32_t fourcc) {
  return fourcc == kDVFourCC_UYVY ? PackedOrder{1, 0, 3, 2} : PackedOrder{0, 1, 2, 3};
}

// The profile the frame's own bytes announce, or null when there is none or the data is shorter
// than a whole frame.
const AVDVProfile* ProfileOf(const void* data, int32_t length) {
  if (data == nullptr || length <= 0) return nullptr;
  const AVDVProfile* p = av_dv_frame_profile(nullptr, static_cast<const uint8_t*>(data),
                                             static_cast<unsigned>(length));
  // Because of this test, later code may read or copy frame_size bytes without checking the length
  // again.
  if (p == nullptr || length < p->frame_size) return nullptr;
  return p;
}

int ChromaKind(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUV411P: return 411;
    case AV_PIX_FMT_YUV420P: return 420;
    default: return 422;
  }
}

// The picture shape from the video control pack of the first sequence:
// 16:9 when its display mode says so. HD pictures are always 16:9.
bool IsWide(const AVDVProfile* p, const uint8_t* frame) {
  if (p->height >= 720) return true;
  // 453 bytes into the frame, which ProfileOf has already shown to be there in full.
  const uint8_t* pack = frame + 80 * 5 + 48 + 5;
  constexpr uint8_t kVideoControlPack = 0x61;
  if (pack[0] != kVideoControlPack) return false;
  const int mode = pack[2] & 0x07;
  const int apt = frame[4] & 0x07;
  // Mode 2 is wide in any case; mode 7 only when the low three bits of the frame's fifth byte are
  // zero. A pack byte of 0xCA masks to 2, so it is wide.
  return mode == 0x02 || (apt == 0 && mode == 0x07);
}

// ---- planar codec pictures to and from 4:2:2 planes ----

// A 4:1:1 chroma sample stands for four luma samples and a 4:2:2 one for
// two, each centred on its group (as libavcodec's own converters take
// them): 4:2:2 sample j lies a quarter of a 4:1:1 step before or after the
// 4:1:1 sample it falls in.
void Upsample411Row(uint8_t* out, const uint8_t* in, int outCount) {
  const int inCount = (outCount + 1) / 2;
  for (int j = 0; j < outCount; ++j) {
    const int i = j / 2;
    // Even outputs lean on the sample before, odd ones on the sample after. At either end the
    // clamp picks the sample itself, so the edge value comes through unchanged.
    const int other = std::clamp(j % 2 == 0 ? i - 1 : i + 1, 0, inCount - 1);
    // Three parts near to one part far, rounded. For inputs 100 and 120, output 1 is (300 + 120 +
    // 2) / 4 = 105 and output 2 is (360 + 100 + 2) / 4 = 115.
    out[j] = uint8_t((3 * in[i] + in[other] + 2) / 4);
  }
}

// Averages each pair and rounds halves up: 100 and 105 give 103. inCount is the 4:2:2 count, so
// 360 samples become 180.
void Downsample411Row(uint8_t* out, const uint8_t* in, int inCount) {
  for (int i = 0; i < inCount / 2; ++i) out[i] = uint8_t((in[2 * i] + in[2 * i + 1] + 1) / 2);
}

// 4:2:0 chroma row k lies between luma rows 2k and 2k+1.
void Upsample420Plane(uint8_t* out, int outStride, const uint8_t* in, int inStride, int count,
                      int outRows) {
  const int inRows = (outRows + 1) / 2;
  for (int r = 0; r < outRows; ++r) {
    const int k = r / 2;
    // The same 3:1 weighting as in a 4:1:1 row, but between rows: output row 1 mixes input rows 0
    // and 1, row 2 mixes 1 and 0. The clamp repeats the first and last rows at the picture's
    // edges.
    const int other = std::clamp(r % 2 == 0 ? k - 1 : k + 1, 0, inRows - 1);
    const uint8_t* near = in + static_cast<size_t>(k) * inStride;
    const uint8_t* far = in + static_cast<size_t>(other) * inStride;
    uint8_t* o = out + static_cast<size_t>(r) * outStride;
    for (int x = 0; x < count; ++x) o[x] = uint8_t((3 * near[x] + far[x] + 2) / 4);
  }
}

// Luma is copied as it is; chroma is brought to half width and full height by the route its format
// needs. Copies go row by row because linesize may be larger than the visible row, while the
// planes have no padding.
void FromCodecPicture(const AVFrame* f, Planes422& p) {
  p.Resize(f->width, f->height);
  const int cw = f->width / 2;
  const auto format = static_cast<AVPixelFormat>(f->format);
  for (int r = 0; r < f->height; ++r)
    std::memcpy(p.Y(r), f->data[0] + static_cast<size_t>(r) * f->linesize[0], f->width);
  // 4:2:0 lacks rows, so it is expanded a whole plane at a time; the other formats have all rows
  // and are handled one by one below.
  if (format == AV_PIX_FMT_YUV420P) {
    Upsample420Plane(p.cb.data(), cw, f->data[1], f->linesize[1], cw, f->height);
    Upsample420Plane(p.cr.data(), cw, f->data[2], f->linesize[2], cw, f->height);
    return;
  }
  for (int r = 0; r < f->height; ++r) {
    const uint8_t* cb = f->data[1] + static_cast<size_t>(r) * f->linesize[1];
    const uint8_t* cr = f->data[2] + static_cast<size_t>(r) * f->linesize[2];
    if (format == AV_PIX_FMT_YUV411P) {
      Upsample411Row(p.Cb(r), cb, cw);
      Upsample411Row(p.Cr(r), cr, cw);
    } else {
      std::memcpy(p.Cb(r), cb, cw);
      std::memcpy(p.Cr(r), cr, cw);
    }
  }
}

// The reverse of FromCodecPicture. The frame must already have its format, its size and writable
// buffers, which PrepareEncoder and av_frame_make_writable provide.
void ToCodecPicture(Planes422& p, AVFrame* f) {
  const int cw = p.width / 2;
  const auto format = static_cast<AVPixelFormat>(f->format);
  for (int r = 0; r < p.height; ++r)
    std::memcpy(f->data[0] + static_cast<size_t>(r) * f->linesize[0], p.Y(r), p.width);
  for (int r = 0; r < p.height; ++r) {
    if (format == AV_PIX_FMT_YUV420P) {
      // One chroma row is made from each pair of rows, so the odd ones are skipped here and read
      // as next below.
      if (r % 2 != 0) continue;
      // With an odd height the last row has no partner and is averaged with itself.
      const int next = std::min(r + 1, p.height - 1);
      uint8_t* cb = f->data[1] + static_cast<size_t>(r / 2) * f->linesize[1];
      uint8_t* cr = f->data[2] + static_cast<size_t>(r / 2) * f->linesize[2];
      for (int x = 0; x < cw; ++x) {
        cb[x] = uint8_t((p.Cb(r)[x] + p.Cb(next)[x] + 1) / 2);
        cr[x] = uint8_t((p.Cr(r)[x] + p.Cr(next)[x] + 1) / 2);
      }
      continue;
    }
    uint8_t* cb = f->data[1] + static_cast<size_t>(r) * f->linesize[1];
    uint8_t* cr = f->data[2] + static_cast<size_t>(r) * f->linesize[2];
    if (format == AV_PIX_FMT_YUV411P) {
      Downsample411Row(cb, p.Cb(r), cw);
      Downsample411Row(cr, p.Cr(r), cw);
    } else {
      std::memcpy(cb, p.Cb(r), cw);
      std::memcpy(cr, p.Cr(r), cw);
    }
  }
}

// ---- packed 4:2:2 to and from planes ----

void Pack(Planes422& p, uint8_t* destination, int32_t pitch, uint32_t fourcc) {
  const PackedOrder o = OrderOf(fourcc);
  for (int r = 0; r < p.height; ++r) {
    // The ptrdiff_t product allows a negative pitch: destination then addresses the picture's top
    // row, and the following rows lie at lower addresses.
    uint8_t* out = destination + static_cast<ptrdiff_t>(r) * pitch;
    const uint8_t* y = p.Y(r);
    const uint8_t* cb = p.Cb(r);
    const uint8_t* cr = p.Cr(r);
    for (int i = 0; i < p.width / 2; ++i, out += 4) {
      out[o.y0] = y[2 * i];
      out[o.y1] = y[2 * i + 1];
      out[o.cb] = cb[i];
      out[o.cr] = cr[i];
    }
  }
}

// Linear resampling of one row of `inCount` samples to `outCount`.
void ResampleRow(uint8_t* out, int outCount, const uint8_t* in, int inCount) {
  for (int x = 0; x < outCount; ++x) {
    // Maps the centre of output x to a position in the input. From 1920 to 1280 samples, x = 0
    // lands at 0.25 and x = 1 at 1.75, so the latter takes a quarter of sample 1 and three
    // quarters of sample 2. The clamp keeps both neighbours inside the row; inCount must be at
    // least 1.
    const double at = std::clamp((x + 0.5) * inCount / outCount - 0.5, 0.0, inCount - 1.0);
    const int i = static_cast<int>(at);
    const int j = std::min(i + 1, inCount - 1);
    const double t = at - i;
    out[x] = uint8_t(in[i] * (1.0 - t) + in[j] * t + 0.5);
  }
}

// Reads a packed picture of sourceWidth pixels per row into planes of the
// coded width.
void Unpack(const uint8_t* source, int32_t pitch, int sourceWidth, uint32_t fourcc, Planes422& p) {
  const PackedOrder o = OrderOf(fourcc);
  // One row is split into these buffers before it is stored, because resampling needs luma and
  // chroma as separate runs. The planes must have been resized to the coded size beforehand, since
  // the height is taken from them.
  std::vector<uint8_t> y(sourceWidth), cb(sourceWidth / 2), cr(sourceWidth / 2);
  for (int r = 0; r < p.height; ++r) {
    const uint8_t* in = source + static_cast<ptrdiff_t>(r) * pitch;
    for (int i = 0; i < sourceWidth / 2; ++i, in += 4) {
      y[2 * i] = in[o.y0];
      y[2 * i + 1] = in[o.y1];
      cb[i] = in[o.cb];
      cr[i] = in[o.cr];
    }
    if (sourceWidth == p.width) {
      std::memcpy(p.Y(r), y.data(), p.width);
      std::memcpy(p.Cb(r), cb.data(), p.width / 2);
      std::memcpy(p.Cr(r), cr.data(), p.width / 2);
    } else {
      ResampleRow(p.Y(r), p.width, y.data(), sourceWidth);
      // Chroma is resampled on its own grid of half as many samples, for example 960 to 640 when
      // luma goes from 1920 to 1280.
      ResampleRow(p.Cb(r), p.width / 2, cb.data(), sourceWidth / 2);
      ResampleRow(p.Cr(r), p.width / 2, cr.data(), sourceWidth / 2);
    }
  }
}

// ---- the coding an encoder call asks for ----

struct EncodeTarget {
  int width = 0;
  int height = 0;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  AVRational rate{0, 1};
  AVRational aspect{0, 1};
  // av_cmp_q compares the values of the fractions, so 30/1 and 60/2 count as equal.
  bool operator==(const EncodeTarget& o) const {
    return width == o.width && height == o.height && format == o.format &&
           av_cmp_q(rate, o.rate) == 0 && av_cmp_q(aspect, o.aspect) == 0;
  }
};

// Turns the caller's raster and flags into the coding to use, and answers false for a raster that
// has none. The target is partly filled in by then, so it must not be used after false.
bool ChooseTarget(int32_t width, int32_t height, uint32_t flags, EncodeTarget* t) {
  t->width = width;
  t->height = height;
  const bool wide = (flags & kDVEncWide) != 0;
  if (width == 720 && (height == 480 || height == 576)) {
    const bool ntsc = height == 480;
    if (flags & kDVEncDV50)
      t->format = AV_PIX_FMT_YUV422P;
    else
      t->format = ntsc ? AV_PIX_FMT_YUV411P : AV_PIX_FMT_YUV420P;
    // In standard definition the height alone decides the system; kDVEncField50 is looked at only
    // for HD.
    t->rate = ntsc ? AVRational{30000, 1001} : AVRational{25, 1};
    if (ntsc)
      t->aspect = wide ? AVRational{32, 27} : AVRational{8, 9};
    else
      t->aspect = wide ? AVRational{64, 45} : AVRational{16, 15};
    return true;
  }
  t->format = AV_PIX_FMT_YUV422P;
  // A full-raster HD picture is coded at the raster of its system: 1080
  // lines 1280 wide (1440 in the 50-Hz system), 720 lines 960 wide.
  if (width == 1920 && height == 1080)
    t->width = (flags & kDVEncField50) ? 1440 : 1280;
  else if (width == 1280 && height == 720)
    t->width = 960;
  // From here on a full raster and one already reduced take the same path: 1920x1080 without
  // kDVEncField50 and 1280x1080 both reach the first case.
  width = t->width;
  if (width == 1280 && height == 1080) {
    t->rate = {30000, 1001};
    t->aspect = {3, 2};
  } else if (width == 1440 && height == 1080) {
    t->rate = {25, 1};
    t->aspect = {4, 3};
  } else if (width == 960 && height == 720) {
    t->rate = (flags & kDVEncField50) ? AVRational{50, 1} : AVRational{60000, 1001};
    t->aspect = {4, 3};
  } else {
    return false;
  }
  return true;
}

// The width a DVCPRO HD source row holds when its pitch is a full raster's.
int SourceWidth(const EncodeTarget& t, int32_t pitch) {
  const int32_t bytes = std::abs(pitch);
  if (t.height == 1080 && (t.width == 1280 || t.width == 1440) && bytes >= 2 * 1920) return 1920;
  if (t.height == 720 && t.width == 960 && bytes >= 2 * 1280) return 1280;
  return t.width;
}

}  // namespace

// What a decoder handle points to. Packet, frame and planes are reused from call to call, so two
// threads must not decode through one handle at the same time.
struct DVDecoderInstance {
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  Planes422 planes;
};

// context and frame stay null until the first compress call, as the raster is not known before.
// pts goes on counting when the target changes.
struct DVEncoderInstance {
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  EncodeTarget target;
  int64_t pts = 0;
  Planes422 planes;
};

namespace {

// Also clears up a half-built instance: the libav free functions accept a pointer that is still
// null.
void Release(DVDecoderInstance* d) {
  avcodec_free_context(&d->context);
  av_packet_free(&d->packet);
  av_frame_free(&d->frame);
  delete d;
}

void Release(DVEncoderInstance* e) {
  avcodec_free_context(&e->context);
  av_packet_free(&e->packet);
  av_frame_free(&e->frame);
  delete e;
}

// Opens the encoder context for a target, reusing the open one when the
// target has not changed.
bool PrepareEncoder(DVEncoderInstance* e, const EncodeTarget& t) {
  if (e->context != nullptr && e->target == t) return true;
  avcodec_free_context(&e->context);
  av_frame_free(&e->frame);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
  if (codec == nullptr) return false;
  e->context = avcodec_alloc_context3(codec);
  e->frame = av_frame_alloc();
  if (e->context == nullptr || e->frame == nullptr) return false;
  e->context->width = t.width;
  e->context->height = t.height;
  e->context->pix_fmt = t.format;
  // The time base is one frame long, 1001/30000 s for a rate of 30000/1001, so raising pts by 1
  // moves on by one frame.
  e->context->time_base = av_inv_q(t.rate);
  e->context->framerate = t.rate;
  e->context->sample_aspect_ratio = t.aspect;
  // A single thread rules out frame threading, whose delay would break the pattern of one frame
  // sent, one packet received.
  e->context->thread_count = 1;
  if (avcodec_open2(e->context, codec, nullptr) < 0) {
    // Leaves the context null, so the reuse test at the top fails and the next call tries to open
    // it again.
    avcodec_free_context(&e->context);
    return false;
  }
  e->frame->format = t.format;
  e->frame->width = t.width;
  e->frame->height = t.height;
  // Uses the format and size just set. The default alignment may pad the rows, which is why the
  // copies go by linesize.
  if (av_frame_get_buffer(e->frame, 0) < 0) {
    avcodec_free_context(&e->context);
    return false;
  }
  e->target = t;
  return true;
}

}  // namespace

extern "C" {

DVDecoderHandle DVNewDec(void) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
  if (codec == nullptr) return nullptr;
  auto* d = new (std::nothrow) DVDecoderInstance;
  if (d == nullptr) return nullptr;
  d->context = avcodec_alloc_context3(codec);
  d->packet = av_packet_alloc();
  d->frame = av_frame_alloc();
  if (d->context == nullptr || d->packet == nullptr || d->frame == nullptr) {
    Release(d);
    return nullptr;
  }
  // DVDecompressBuffer expects its picture right after sending one packet; frame threading could
  // hold pictures back.
  d->context->thread_count = 1;
  if (avcodec_open2(d->context, codec, nullptr) < 0) {
    Release(d);
    return nullptr;
  }
  return d;
}

// Reads only the frame's header data and decodes nothing. Each of the three outputs may be null,
// so a caller can ask for the frame size alone.
int32_t DVGetInfoEx(const void* data, int32_t length, DVFrameInfo* info, DVFrameInfoEx* infoEx,
                    int32_t* frameBytes) {
  if (info != nullptr && info->size < 12) return kDVErrArgument;
  const AVDVProfile* p = ProfileOf(data, length);
  if (p == nullptr) return kDVErrUnreadable;
  const bool wide = IsWide(p, static_cast<const uint8_t*>(data));
  if (info != nullptr) {
    DVFrameInfo out{};
    out.size = info->size;
    out.width = p->width;
    out.height = p->height;
    out.frameBytes = p->frame_size;
    // A rate is the inverse of the time base, so the two parts change places: 1001/30000 becomes
    // 30000/1001.
    out.rateNumerator = p->time_base.den;
    out.rateDenominator = p->time_base.num;
    out.chroma = ChromaKind(p->pix_fmt);
    out.wide = wide ? 1 : 0;
    // The 50-Hz systems have whole rates, with a time base of 1/25 or 1/50; 1001/30000 fails on
    // its numerator.
    out.fields50 = p->time_base.num == 1 && (p->time_base.den == 25 || p->time_base.den == 50);
    // Writes no more than the caller's size field allows, so a caller with a shorter structure
    // gets the leading fields and nothing beyond its end is touched.
    std::memcpy(info, &out, std::min<size_t>(info->size, sizeof out));
  }
  // A structure that is too small is passed over without an error, unlike info, which is refused
  // at the top.
  if (infoEx != nullptr && infoEx->size >= 12) {
    const AVRational sar = p->sar[wide ? 1 : 0];
    infoEx->sampleAspectNumerator = sar.num;
    infoEx->sampleAspectDenominator = sar.den;
  }
  if (frameBytes != nullptr) *frameBytes = p->frame_size;
  return kDVErrNone;
}

// Decodes one whole frame into the caller's packed buffer. Arguments, pixel order and raster are
// checked before the codec sees any data, so those errors leave both decoder and destination
// untouched.
int32_t DVDecompressBuffer(DVDecoderHandle decoder, const void* data, int32_t length,
                           void* destination, int32_t destinationPitch, int32_t width,
                           int32_t height, int32_t, uint32_t fourcc, int32_t, void*) {
  if (decoder == nullptr || destination == nullptr || width <= 0 || height <= 0 ||
      std::abs(destinationPitch) < 2 * width)
    return kDVErrArgument;
  if (!KnownFourCC(fourcc)) return kDVErrFourCC;
  const AVDVProfile* p = ProfileOf(data, length);
  if (p == nullptr) return kDVErrUnreadable;
  // The picture is written only when it is the raster the caller holds room for.
  if (p->width != width || p->height != height) return kDVErrRaster;

  DVDecoderInstance* d = decoder;
  // The data is copied because the decoder may read a little past the end of its input:
  // av_new_packet adds the padding for that, which the caller's buffer need not have. Only
  // frame_size bytes are taken, even when length is larger.
  if (av_new_packet(d->packet, p->frame_size) < 0) return kDVErrCodec;
  std::memcpy(d->packet->data, data, static_cast<size_t>(p->frame_size));
  int status = avcodec_send_packet(d->context, d->packet);
  // The codec keeps its own reference to what it needs, so the packet can be let go whether or not
  // the send succeeded.
  av_packet_unref(d->packet);
  if (status >= 0) status = avcodec_receive_frame(d->context, d->frame);
  if (status < 0) return kDVErrCodec;
  int32_t result = kDVErrRaster;
  // The earlier test used the announced profile; this one uses the picture that really came out,
  // since Pack writes as many rows and pixels as the planes hold.
  if (d->frame->width == width && d->frame->height == height) {
    FromCodecPicture(d->frame, d->planes);
    Pack(d->planes, static_cast<uint8_t*>(destination), destinationPitch, fourcc);
    result = kDVErrNone;
  }
  av_frame_unref(d->frame);
  return result;
}

void DVDoneDec(DVDecoderHandle decoder) {
  if (decoder != nullptr) Release(decoder);
}

DVEncoderHandle DVNewEnc(void) {
  // Finds out here that the DV encoder is absent, before any frame is offered; the context itself
  // is opened by PrepareEncoder.
  if (avcodec_find_encoder(AV_CODEC_ID_DVVIDEO) == nullptr) return nullptr;
  auto* e = new (std::nothrow) DVEncoderInstance;
  if (e == nullptr) return nullptr;
  e->packet = av_packet_alloc();
  if (e->packet == nullptr) {
    Release(e);
    return nullptr;
  }
  return e;
}

// Encodes one frame and answers its size in bytes, or an error code. Raster, flags and pitch may
// differ from call to call; a change of target reopens the codec.
int32_t DVCompressBuffer(DVEncoderHandle encoder, const void* source, int32_t sourcePitch,
                         void* coded, int32_t codedCapacity, int32_t width, int32_t height,
                         uint32_t flags, uint32_t fourcc) {
  if (encoder == nullptr || source == nullptr || coded == nullptr) return kDVErrArgument;
  if (!KnownFourCC(fourcc)) return kDVErrFourCC;
  EncodeTarget t;
  if (!ChooseTarget(width, height, flags, &t)) return kDVErrRaster;
  const int sourceWidth = SourceWidth(t, sourcePitch);
  if (std::abs(sourcePitch) < 2 * sourceWidth) return kDVErrArgument;

  DVEncoderInstance* e = encoder;
  if (!PrepareEncoder(e, t)) return kDVErrCodec;
  // The encoder may still hold a reference to the previous picture's buffers; this gives the frame
  // buffers of its own, so that writing the new picture does not alter the old one.
  if (av_frame_make_writable(e->frame) < 0) return kDVErrCodec;
  e->planes.Resize(t.width, t.height);
  Unpack(static_cast<const uint8_t*>(source), sourcePitch, sourceWidth, fourcc, e->planes);
  ToCodecPicture(e->planes, e->frame);
  // Timestamps have to rise from frame to frame, so the counter moves on even when this frame then
  // fails to encode or to fit.
  e->frame->pts = e->pts++;

  int status = avcodec_send_frame(e->context, e->frame);
  if (status >= 0) status = avcodec_receive_packet(e->context, e->packet);
  if (status < 0) return kDVErrCodec;
  int32_t result = kDVErrArgument;  // the coded frame does not fit
  // When the buffer is too small nothing is written to it, and the packet is released below all
  // the same.
  if (e->packet->size <= codedCapacity) {
    std::memcpy(coded, e->packet->data, static_cast<size_t>(e->packet->size));
    result = e->packet->size;
  }
  av_packet_unref(e->packet);
  return result;
}

void DVDoneEnc(DVEncoderHandle encoder) {
  if (encoder != nullptr) Release(encoder);
}

}  // extern "C"
