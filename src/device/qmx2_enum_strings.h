// Texts of the card enumerations: the enumerator names printed in
// diagnostics and the display names shown to users.
#pragma once

#include <string>

#include "device/qmx2_enums.h"

// Enumerator-name texts. Each returns a constant text that lives for the whole
// run, or the type's "unknown" text for a value with no name.
const char* QMX2BoardTypeString(QMX2BoardType type);
const char* QMX2BoardIDString(QMX2BoardID id);
const char* QMX2StandardString(QMX2Standard standard);
const char* QMX2FrameBufferFormatString(QMX2FrameBufferFormat format);
const char* QMX2FrameGeometryString(QMX2FrameGeometry geometry);
const char* QMX2FrameRateString(QMX2FrameRate rate);
const char* QMX2VideoFormatString(QMX2VideoFormat format);

// Assigns the board's display name to `name`. Every display name ends in one
// blank ("TAVI 3 ") so that callers can append a number or a suffix directly.
// An identifier with no display name leaves `name` as it was.
void GetQMX2BoardString(QMX2BoardID id, std::string& name);

// The display name of a card frame-buffer format; empty above the last format.
std::string frameBufferFormatString(QMX2FrameBufferFormat format);

// The video-format display table has an entry for every value 0-67 (the empty
// text where the value names no format); for 68 and above there is no entry
// and the result is null.
const char* QMX2VideoFormatDisplayString(QMX2VideoFormat format);
inline constexpr uint32_t kQMX2VideoFormatDisplayEntries = 68;

// Every board is opened through the one driver family.
QMX2BoardType GetQMX2BoardTypeForBoardID(QMX2BoardID id);
