// PnMediaDPX: DPX image sequences (version 1.0 headers), one file per frame
// with a 2048-byte header: 10-bit RGB (log, linear or SMPTE range) in
// either byte order, and, for writing only, 10-bit 4:2:2 Y'CbCr and 8-bit
// RGBA. Each frame's header carries that frame's time code; the clip's
// start time code, frame rate, field order and metadata also go to the
// side-car that the sequence engine writes. The header's fields are named
// in pn_media_dpx_header.h.
#pragma once

#include "media/pn_media_film.h"

// The names of the 10-bit RGB codes, spelled once for every place that
// shows them: the handler's format names add " T2B" or " B2T" (the row
// order), the exporter's codec menu (the registry row) "T2B". They are
// macros so that each of those is a string literal made from them.
#define PN_DPX_NAME_10RB "10-bit Log RGB 444(BE)"
#define PN_DPX_NAME_10RL "10-bit Log RGB 444(LE)"
#define PN_DPX_NAME_11RB "10-bit RGB 444(BE)"
#define PN_DPX_NAME_11RL "10-bit RGB 444(LE)"
#define PN_DPX_NAME_11RQ "10-bit SMPTE RGB 444(BE)"

class PnMediaDPX : public PnMediaFilmSeq {
 public:
  PnMediaDPX();
  ~PnMediaDPX() override;

  // The frame's time code: the clip's start advanced by `frame`; the type,
  // drop frame, scale and rate only when the clip's rate is known.
  PnErr ReadFrameMetaData(int32_t frame, PnFrameMetaData* meta) override;
  int32_t CanWriteMetaData() override;
  PnErr GetMetaDataWriteDescription(PnMetaDataWriteDescription* out) override;

 protected:
  PnErr SetUpWriteImage(PnMediaWriteFormat& clip) override;
  void StampFrame(const PnImageWriteFormat& request) override;
  uint32_t TargetFormat(const PnImageWriteFormat& request) override;
  PnErr ParseHeader(const PnMediaPath* path, const uint8_t* header, uint64_t fileLength,
                    PnMediaReadFormat& format, bool first) override;

 private:
  // Fills the zeroed template for a clip whose image block is complete.
  void SetUpHeader(const PnMediaWriteFormat& clip, uint8_t descriptor, uint8_t transfer,
                   uint32_t refLow, uint32_t refHigh, uint32_t lineEndPadding,
                   uint32_t imageEndPadding);
  // The clip's frame rate and time code from the first file's header, when
  // no side-car told them: the rate of the film header, else of the
  // television header; the time code when the header has one.
  static void TakeHeaderRateAndTimeCode(const uint8_t* header, bool bigEndian, uint32_t dataOffset,
                                        PnMediaReadFormat& format);

  bool bigEndian_ = true;
};
