#include "media/movie_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "foundation/pn_failure.h"
#include "foundation/pn_file.h"
#include "foundation/pn_text.h"
#include "media/qt_atoms.h"

using qor::qt::Code;
using qor::qt::CodeFromNumber;

namespace {

// The demuxer reads through this: our own file handle, positions checked,
// no protocol and no path of its own.
struct FileSource {
  int fd;
  int64_t size;
  int64_t position = 0;
};

int ReadPacket(void* opaque, uint8_t* buffer, int count) {
  auto* f = static_cast<FileSource*>(opaque);
  if (count <= 0 || f->position >= f->size) return AVERROR_EOF;
  const int64_t want = std::min<int64_t>(count, f->size - f->position);
  const ssize_t got = ::pread(f->fd, buffer, size_t(want), off_t(f->position));
  if (got <= 0) return got == 0 ? AVERROR_EOF : AVERROR(EIO);
  f->position += got;
  return int(got);
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
  auto* f = static_cast<FileSource*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return f->size;
  int64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? f->position
                 : whence == SEEK_END ? f->size
                                      : -1;
  if (base < 0 || offset > INT64_MAX - base || base + offset < 0) return AVERROR(EINVAL);
  f->position = base + offset;
  return f->position;
}

// ---- What the demuxer says ---------------------------------------------------
//
// libavformat has one log for the whole process, and every module that
// reads movies links a copy of this layer of its own (and may be unloaded
// before the others). The log callback each copy installs therefore finds
// the reader a message belongs to without this copy's statics: the demuxer
// logs against its format context, whose opaque field points to the
// opening reader's log (only our readers make format contexts in the
// process). A message logged against anything else goes to the log open
// on the calling thread in this copy. Whatever no reader takes is dropped:
// the host's standard error stays quiet.

// The same in every copy of this layer; another copy's callback reaches it
// only through `take`, this copy's code.
struct DemuxerLog {
  static constexpr uint64_t kTag = 0x514F52444D584C47;  // "QORDMXLG"
  static constexpr int kMaxLines = 4;
  static constexpr size_t kMaxLine = 200;
  uint64_t tag = kTag;
  void (*take)(DemuxerLog*, const char*) = &Take;
  std::string words;  // whole lines, joined by "; "
  std::string line;   // the line being told
  int lines = 0;

  // Messages come in pieces; a line ends at its line feed.
  static void Take(DemuxerLog* log, const char* text) {
    for (const char* p = text; *p; ++p) {
      if (*p != '\n') {
        if (log->line.size() < kMaxLine) log->line += *p;
        continue;
      }
      log->EndLine();
    }
  }
  void EndLine() {
    const size_t b = line.find_first_not_of(" \t\r");
    const size_t e = line.find_last_not_of(" \t\r.");
    if (b != std::string::npos && e != std::string::npos && e >= b && lines < kMaxLines) {
      if (!words.empty()) words += "; ";
      words.append(line, b, e - b + 1);
      ++lines;
    }
    line.clear();
  }
  std::string Words() {
    EndLine();
    return words;
  }
};

thread_local DemuxerLog* tOpenLog = nullptr;

// The log of the reader that is opening on this thread, for as long as it
// is opening.
class OpenLog {
 public:
  explicit OpenLog(DemuxerLog* log) : previous_(tOpenLog) { tOpenLog = log; }
  ~OpenLog() { tOpenLog = previous_; }
  OpenLog(const OpenLog&) = delete;
  OpenLog& operator=(const OpenLog&) = delete;

 private:
  DemuxerLog* previous_;
};

DemuxerLog* LogOf(void* context) {
  if (context && *static_cast<const AVClass* const*>(context) == avformat_get_class()) {
    auto* log = static_cast<DemuxerLog*>(static_cast<AVFormatContext*>(context)->opaque);
    if (log && log->tag == DemuxerLog::kTag) return log;
  }
  return tOpenLog;
}

void OnLibraryMessage(void* context, int level, const char* format, va_list args) {
  if (level > AV_LOG_WARNING) return;  // progress and detail: nobody's concern
  DemuxerLog* log = LogOf(context);
  if (!log) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  log->take(log, text);
}

// Installs the callback once per copy of this layer. When the module that
// holds this copy goes, the library's log goes back to its own callback,
// silenced: a callback left behind would point into unloaded code.
class LibraryLog {
 public:
  void Install() {
    std::call_once(once_, [this] {
      av_log_set_callback(&OnLibraryMessage);
      installed_.store(true, std::memory_order_release);
    });
  }
  ~LibraryLog() {
    if (!installed_.load(std::memory_order_acquire)) return;
    av_log_set_level(AV_LOG_QUIET);
    av_log_set_callback(&av_log_default_callback);
  }

 private:
  std::once_flag once_;
  std::atomic<bool> installed_{false};
};

LibraryLog gLibraryLog;

// The demuxer and its input, released together.
struct Demuxer {
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  ~Demuxer() {
    if (format) avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};

// The field atom the demuxer decoded, back in its stored form.
bool FieldAtom(AVFieldOrder order, int& fields, int& detail) {
  switch (order) {
    case AV_FIELD_PROGRESSIVE: fields = 1, detail = 0; return true;
    case AV_FIELD_TT: fields = 2, detail = 1; return true;
    case AV_FIELD_TB: fields = 2, detail = 6; return true;
    case AV_FIELD_BB: fields = 2, detail = 9; return true;
    case AV_FIELD_BT: fields = 2, detail = 14; return true;
    default: return false;
  }
}

// A stored PCM code and the sample layouts a track of it may hold: the
// demuxer's reading of the description (AV_CODEC_ID_NONE for codes it does
// not know, whose sample size is then the description's), and for the
// big-endian codes the layout their 'enda' atom turns them into.
struct PcmCode {
  uint32_t code;
  AVCodecID id;
  int bits;
  AVCodecID littleEndianId;
};

const PcmCode kPcmCodes[] = {
    {Code("twos"), AV_CODEC_ID_PCM_S16BE, 16, AV_CODEC_ID_NONE},
    {Code("sowt"), AV_CODEC_ID_PCM_S16LE, 16, AV_CODEC_ID_NONE},
    {Code("in24"), AV_CODEC_ID_PCM_S24BE, 24, AV_CODEC_ID_PCM_S24LE},
    {Code("in32"), AV_CODEC_ID_PCM_S32BE, 32, AV_CODEC_ID_PCM_S32LE},
    {Code("fl32"), AV_CODEC_ID_PCM_F32BE, 32, AV_CODEC_ID_PCM_F32LE},
    {Code("42ni"), AV_CODEC_ID_NONE, 24, AV_CODEC_ID_NONE},
    {Code("23ni"), AV_CODEC_ID_NONE, 32, AV_CODEC_ID_NONE},
    {Code("23lf"), AV_CODEC_ID_NONE, 32, AV_CODEC_ID_NONE},
};

uint32_t EffectiveAudioCode(const AVCodecParameters& p) {
  const uint32_t stored = p.codec_tag;
  for (const auto& c : kPcmCodes) {
    if (c.code != stored) continue;
    if (c.littleEndianId != AV_CODEC_ID_NONE && p.codec_id == c.littleEndianId)
      return CodeFromNumber(stored);  // flagged little-endian
    if (p.codec_id != c.id) return 0;
    if (c.id == AV_CODEC_ID_NONE && p.bits_per_coded_sample != c.bits) return 0;
    return stored;
  }
  return stored;  // not PCM we read; the handler decides
}

}  // namespace

PnMovieReader::~PnMovieReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<PnMovieReader> PnMovieReader::Open(const char* utf8Path) {
  if (!utf8Path || !*utf8Path) return nullptr;
  return OpenNative(utf8Path);
}

std::unique_ptr<PnMovieReader> PnMovieReader::Open(const wchar_t* path) {
  std::string native;
  if (!qor::text::WidePathToNative(path, native) || native.empty()) return nullptr;
  return OpenNative(native);
}

std::unique_ptr<PnMovieReader> PnMovieReader::OpenNative(const std::string& path) {
  std::unique_ptr<PnMovieReader> movie(new PnMovieReader);
  movie->path_ = path;
  movie->fd_ = PnOpenRegularFile(path.c_str(), O_RDONLY);
  if (movie->fd_ < 0) return nullptr;
  struct stat st {};
  if (::fstat(movie->fd_, &st) != 0) return nullptr;
  movie->fileSize_ = int64_t(st.st_size);
  // Our own walk first: a file whose tables claim more than it holds never
  // reaches the demuxer.
  qor::qt::QtMovieLayout layout;
  if (!qor::qt::QtReadMovieLayout(movie->fd_, layout) ||
      !qor::qt::QtMovieFitsFile(movie->fd_, layout))
    return nullptr;
  if (!movie->Demux()) return nullptr;
  return movie;
}

bool PnMovieReader::Demux() {
  const AVInputFormat* mov = av_find_input_format("mov");
  if (!mov) return false;
  gLibraryLog.Install();
  // Outlives the demuxer, which may still speak as it closes.
  DemuxerLog log;
  const OpenLog open(&log);
  FileSource source{fd_, fileSize_};
  Demuxer d;
  constexpr int kBufferBytes = 64 << 10;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
  if (!buffer) return false;
  d.io = avio_alloc_context(buffer, kBufferBytes, 0, &source, &ReadPacket, nullptr, &Seek);
  if (!d.io) {
    av_free(buffer);
    return false;
  }
  d.format = avformat_alloc_context();
  if (!d.format) return false;
  d.format->pb = d.io;
  d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  d.format->opaque = &log;
  AVDictionary* options = nullptr;
  // Samples exactly as stored: no edit list applied, no chapters, and no
  // data reference followed to another file.
  av_dict_set(&options, "ignore_editlist", "1", 0);
  av_dict_set(&options, "ignore_chapters", "1", 0);
  av_dict_set(&options, "enable_drefs", "0", 0);
  const int opened = avformat_open_input(&d.format, "", mov, &options);
  av_dict_free(&options);
  if (opened < 0) {  // the demuxer freed its context
    const std::string words = log.Words();
    PnNoteFailure("Cannot read the movie " + path_ + ": " +
                  (words.empty() ? std::string("the demuxer gave no reason") : words) + ".");
    return false;
  }

  for (unsigned i = 0; i < d.format->nb_streams; ++i) {
    AVStream* st = d.format->streams[i];
    const AVCodecParameters& p = *st->codecpar;
    const int entries = avformat_index_get_entries_count(st);
    if (p.codec_type == AVMEDIA_TYPE_VIDEO) {
      Video v;
      v.code = p.codec_tag;
      v.depth = p.bits_per_coded_sample;
      v.width = p.width;
      v.height = p.height;
      FieldAtom(p.field_order, v.fields, v.detail);
      if (st->sample_aspect_ratio.num > 0 && st->sample_aspect_ratio.den > 0) {
        v.aspectWidth = st->sample_aspect_ratio.num;
        v.aspectHeight = st->sample_aspect_ratio.den;
      }
      if (st->time_base.num == 1 && st->time_base.den > 0) v.timeScale = st->time_base.den;
      v.frames.reserve(size_t(std::max(entries, 0)));
      for (int e = 0; e < entries; ++e) {
        const AVIndexEntry* entry = avformat_index_get_entry(st, e);
        v.frames.push_back({entry->pos, entry->size});
      }
      int64_t first = 0;
      if (entries >= 2)
        first =
            avformat_index_get_entry(st, 1)->timestamp - avformat_index_get_entry(st, 0)->timestamp;
      else if (entries == 1 && st->duration != AV_NOPTS_VALUE)
        first = st->duration - avformat_index_get_entry(st, 0)->timestamp;
      v.firstDuration = first > 0 && first <= INT32_MAX ? int(first) : 0;
      video_.push_back(std::move(v));
    } else if (p.codec_type == AVMEDIA_TYPE_AUDIO) {
      Audio a;
      a.code = EffectiveAudioCode(p);
      a.channels = p.ch_layout.nb_channels;
      a.sampleRate = p.sample_rate;
      // A version 0 sound description holds its rate as 16.16 fixed point:
      // rates above 65535 (96 kHz) live only in the media's time scale.
      const AVRational tb = st->time_base;
      if (tb.num == 1 && tb.den > 0xFFFF && a.sampleRate == (tb.den & 0xFFFF))
        a.sampleRate = tb.den;
      // Each index entry is a run of sample frames; its length is the time
      // to the next one (to the end of the track for the last), counted in
      // sample frames; no run claims more frames than the file has bytes.
      // The demuxer splits a stored chunk into runs and places them by a
      // sample size of its own, which for codes it does not know is not the
      // track's: runs are placed here within their chunk instead, a chunk
      // ending where the demuxer's next run does not follow on.
      const bool samplesAreTicks = tb.num > 0 && tb.den > 0 && a.sampleRate > 0;
      a.chunks.reserve(size_t(std::max(entries, 0)));
      int64_t chunkOffset = -1, before = 0, expected = -1;
      for (int e = 0; e < entries; ++e) {
        const AVIndexEntry* entry = avformat_index_get_entry(st, e);
        const int64_t end = e + 1 < entries ? avformat_index_get_entry(st, e + 1)->timestamp
                            : st->duration != AV_NOPTS_VALUE ? st->duration
                                                             : entry->timestamp;
        const int64_t ticks =
            std::min<int64_t>(end > entry->timestamp ? end - entry->timestamp : 0, fileSize_);
        int64_t samples = 0;
        if (samplesAreTicks) samples = int64_t((__int128)ticks * a.sampleRate * tb.num / tb.den);
        samples = std::clamp<int64_t>(samples, 0, fileSize_);
        if (entry->pos != expected) {
          chunkOffset = entry->pos;
          before = 0;
        }
        a.chunks.push_back({chunkOffset, before, samples});
        before += samples;
        expected = entry->pos + entry->size;
        a.length += samples;
      }
      audio_.push_back(std::move(a));
    }
  }
  // A movie the demuxer complained about but read is damaged all the same:
  // the complaint is the likely cause of whatever fails with it.
  complaints_ = log.Words();
  if (!complaints_.empty())
    PnNoteFailure("The movie " + path_ + " is damaged: " + complaints_ + ".");
  return true;
}

const PnMovieReader::Video* PnMovieReader::VideoTrack(int track) const {
  return track >= 0 && track < VideoTracks() ? &video_[size_t(track)] : nullptr;
}

const PnMovieReader::Audio* PnMovieReader::AudioTrack(int track) const {
  return track >= 0 && track < AudioTracks() ? &audio_[size_t(track)] : nullptr;
}

bool PnMovieReader::Inside(int64_t offset, int64_t bytes) const {
  return offset >= 0 && bytes >= 0 && offset <= fileSize_ && bytes <= fileSize_ - offset;
}

bool PnMovieReader::ReadAt(int64_t offset, void* buffer, int64_t bytes) const {
  auto* p = static_cast<uint8_t*>(buffer);
  while (bytes > 0) {
    const ssize_t got = ::pread(fd_, p, size_t(bytes), off_t(offset));
    if (got <= 0) return false;
    p += got;
    offset += got;
    bytes -= got;
  }
  return true;
}

uint32_t PnMovieReader::VideoCode(int track) const {
  const Video* v = VideoTrack(track);
  return v ? v->code : 0;
}
int PnMovieReader::VideoDepth(int track) const {
  const Video* v = VideoTrack(track);
  return v ? v->depth : 0;
}
int PnMovieReader::VideoWidth(int track) const {
  const Video* v = VideoTrack(track);
  return v ? v->width : 0;
}
int PnMovieReader::VideoHeight(int track) const {
  const Video* v = VideoTrack(track);
  return v ? v->height : 0;
}
int64_t PnMovieReader::VideoLength(int track) const {
  const Video* v = VideoTrack(track);
  return v ? int64_t(v->frames.size()) : 0;
}

bool PnMovieReader::GetField(int track, int* fields, int* detail) const {
  const Video* v = VideoTrack(track);
  const bool ok = v && v->fields > 0;
  if (fields) *fields = ok ? v->fields : 0;
  if (detail) *detail = ok ? v->detail : 0;
  return ok;
}

bool PnMovieReader::GetPixelAspect(int track, int* width, int* height) const {
  const Video* v = VideoTrack(track);
  const bool ok = v && v->aspectWidth > 0;
  if (width) *width = ok ? v->aspectWidth : 0;
  if (height) *height = ok ? v->aspectHeight : 0;
  return ok;
}

void PnMovieReader::FrameRate(int track, int* timeScale, int* frameDuration) const {
  const Video* v = VideoTrack(track);
  if (timeScale) *timeScale = v ? v->timeScale : 0;
  if (frameDuration) *frameDuration = v ? v->firstDuration : 0;
}

int64_t PnMovieReader::FrameSize(int track, int64_t frame) const {
  const Video* v = VideoTrack(track);
  if (!v || frame < 0 || frame >= int64_t(v->frames.size())) return -1;
  const Stored& s = v->frames[size_t(frame)];
  return Inside(s.offset, s.size) ? s.size : -1;
}

int64_t PnMovieReader::ReadFrame(int track, int64_t frame, void* buffer, int64_t capacity) {
  const int64_t size = FrameSize(track, frame);
  if (size < 0 || !buffer || size > capacity) return -1;
  return ReadAt(video_[size_t(track)].frames[size_t(frame)].offset, buffer, size) ? size : -1;
}

uint32_t PnMovieReader::AudioCode(int track) const {
  const Audio* a = AudioTrack(track);
  return a ? a->code : 0;
}
int PnMovieReader::AudioChannels(int track) const {
  const Audio* a = AudioTrack(track);
  return a ? a->channels : 0;
}
int PnMovieReader::AudioSampleRate(int track) const {
  const Audio* a = AudioTrack(track);
  return a ? a->sampleRate : 0;
}
int64_t PnMovieReader::AudioLength(int track) const {
  const Audio* a = AudioTrack(track);
  return a ? a->length : 0;
}
int PnMovieReader::AudioChunkCount(int track) const {
  const Audio* a = AudioTrack(track);
  return a ? int(std::min<size_t>(a->chunks.size(), INT32_MAX)) : 0;
}
int64_t PnMovieReader::AudioChunkSamples(int track, int chunk) const {
  const Audio* a = AudioTrack(track);
  if (!a || chunk < 0 || size_t(chunk) >= a->chunks.size()) return 0;
  return a->chunks[size_t(chunk)].samples;
}

bool PnMovieReader::ChunkBytes(int track, int chunk, int bytesPerFrame, int64_t& offset,
                               int64_t& bytes) const {
  const Audio* a = AudioTrack(track);
  if (!a || bytesPerFrame <= 0 || chunk < 0 || size_t(chunk) >= a->chunks.size()) return false;
  const Run& r = a->chunks[size_t(chunk)];
  if (r.chunkOffset < 0 || r.samples > fileSize_ / bytesPerFrame ||
      r.before > fileSize_ / bytesPerFrame)
    return false;
  bytes = r.samples * bytesPerFrame;
  const int64_t skip = r.before * bytesPerFrame;
  if (!Inside(r.chunkOffset, skip)) return false;
  offset = r.chunkOffset + skip;
  return Inside(offset, bytes);
}

bool PnMovieReader::AudioChunkInFile(int track, int chunk, int bytesPerFrame) const {
  int64_t offset = 0, bytes = 0;
  return ChunkBytes(track, chunk, bytesPerFrame, offset, bytes);
}

int64_t PnMovieReader::ReadAudioChunk(int track, int chunk, int bytesPerFrame, void* buffer,
                                      int64_t capacity) {
  int64_t offset = 0, bytes = 0;
  if (!buffer || !ChunkBytes(track, chunk, bytesPerFrame, offset, bytes) || bytes > capacity)
    return -1;
  return ReadAt(offset, buffer, bytes) ? bytes : -1;
}

void quicktime_frame_rate2(const PnMovieReader* file, int track, int* timeScale,
                           int* frameDuration) {
  if (file) {
    file->FrameRate(track, timeScale, frameDuration);
    return;
  }
  if (timeScale) *timeScale = 0;
  if (frameDuration) *frameDuration = 0;
}

int lqt_get_audio_chunk_count(const PnMovieReader* file, int track) {
  return file ? file->AudioChunkCount(track) : 0;
}

int lqt_get_audio_sample_count(const PnMovieReader* file, int track, int chunk) {
  if (!file) return 0;
  return int(std::min<int64_t>(file->AudioChunkSamples(track, chunk), INT32_MAX));
}
