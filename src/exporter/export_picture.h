// How one rendered picture becomes the pixels handed to the writer: which
// host pixel formats to ask for, the Y'CbCr matrix and level limits, the
// SMPTE-range assumption for RGB, and the orientation of the files.
//
// Y'CbCr codecs are rendered in RGB by default and converted here with the
// chosen matrix; with "Render YUV" on the host renders Y'CbCr itself (with
// its own matrix, as the host does) and the pictures are only limited to
// legal levels. Either way, without super whites or super blacks nothing
// passes 235 / 240 (940 / 960 at 10 bits) or goes below 16 (64).
#pragma once

#include <cstdint>

#include "frame/pn_yuv_matrix.h"

class CUtilFrame;
struct FrameSize;

struct PictureSettings {
  uint32_t codec = 0;           // the media pixel format of the files
  bool yuv = false;             // the codec is a Y'CbCr layout
  bool renderYuv = false;       // the host renders Y'CbCr itself
  bool assumeSmpteRgb = false;  // RGB is already SMPTE range ('11rQ')
  bool bottomToTop = false;     // the files hold their rows bottom first
  PnYUVMatrix matrix{};         // type and super white / black flags
};

// The settings of an export from the 17 parameter values, for a frame
// size and whether the file type is a movie (movies are always stored top
// row first: no reader turns a QuickTime frame over).
PictureSettings ReadPictureSettings(const int32_t* values, const FrameSize& size, bool movie);

// The host pixel formats to ask for, in order of preference; their count.
int HostFormatsFor(const PictureSettings& settings, uint32_t* formats, int capacity);

// The pixel format of the frames handed to the writer, and the request
// flags that go with it: RGB already in SMPTE range is handed over as the
// full-range layout with the flag that says so, and stored as it is.
uint32_t WrittenPixelFormat(const PictureSettings& settings);
uint8_t WrittenFlags(const PictureSettings& settings);

// Converts the rendered picture into `file` (opened in WrittenPixelFormat
// at the export's size), top row first. False when no conversion exists.
bool ConvertPicture(const PictureSettings& settings, CUtilFrame* host, CUtilFrame* file);
