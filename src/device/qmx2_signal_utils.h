// Free functions that reason about video signals and card frame memory
// without a card: conversions between video formats, standards, rates and
// frame geometries.
#pragma once

#include <cstdint>

#include "device/qmx2_enums.h"

// Columns of the video-format table. A value that names no format gives
// QMX2_STANDARD_UNKNOWN and 29.97, so callers must test the standard.
QMX2Standard GetQMX2StandardFromVideoFormat(QMX2VideoFormat format);
QMX2FrameRate GetQMX2FrameRateFromVideoFormat(QMX2VideoFormat format);

// Frame-buffer width and height of a geometry (0 for unused values).
uint32_t GetQMX2FrameGeometryWidth(QMX2FrameGeometry geometry);
uint32_t GetQMX2FrameGeometryHeight(QMX2FrameGeometry geometry);

// Rate in frames per second and frame time in seconds. Every value that is
// not a known rate falls back to 29.97.
double GetFramesPerSecond(QMX2FrameRate rate);
double GetFrameTime(QMX2FrameRate rate);
