// Texts of the card enumerations: the enumerator names printed in
// diagnostics and the display names shown to users.
#pragma once

#include <array>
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

// The video-format display table: the display name of every value 0-67,
// indexed by the value (the empty text where the value names no format).
// There is no entry for 68 and above.
inline constexpr uint32_t kQMX2VideoFormatDisplayEntries = 68;
extern const std::array<const char*, kQMX2VideoFormatDisplayEntries> QMX2VideoFormatStrings;
// The table's entry, or null for 68 and above.
const char* QMX2VideoFormatDisplayString(QMX2VideoFormat format);

// Every board is opened through the one driver family.
QMX2BoardType GetQMX2BoardTypeForBoardID(QMX2BoardID id);
