// The card's video processor: the mixer and keyer that combines a
// foreground and a background source into channel 1's output, with a flat
// matte colour, a mix coefficient and a split or slit wipe. Five registers
// (9 to 13) hold it all; every access reads or writes a whole register.
//
// Wipe positions and widths are 16.16 fractions of the picture: 0x8000 is
// the middle.
#pragma once

#include <cstdint>

#include "device/qmx2_pixels.h"
#include "device/qmx2_register_types.h"
#include "device/qmx2_test_pattern.h"

// The wipe, channel 1's processing mode and channel 2's output are the
// register model's own enumerations (device/qmx2_register_types.h).
// Register 9 bits 20-21 (channel 1) or 22-23 (channel 2).
enum Pyra2VidProcInputControl : uint32_t {};
// Register 9 bits 24-25.
enum Pyra2VidProcMode : uint32_t {};

class CQMX2VidProc : public CQMX2TestPattern {
 public:
  // A test-pattern object for channel 1 on this host.
  CQMX2VidProc(unsigned short board, bool displayErrors, unsigned short boardTypeMask);
  CQMX2VidProc(unsigned short board, bool displayErrors, unsigned short boardTypeMask, bool spare,
               const char* hostName);
  ~CQMX2VidProc() override;

  // Register 13; the pixel's fourth value is not used.
  bool SetMatteColor(YCbCr10BitPixel color);
  int GetMixCoefficient();
  bool SetMixCoefficient(int coefficient);
  QMX2SplitMode GetSplitMode();
  bool SetSplitMode(QMX2SplitMode mode);
  QMX2Ch2OutputMode GetCh2OutputMode();
  bool SetCh2OutputMode(QMX2Ch2OutputMode mode);
  // A code the setter never writes (bits 2-3 both set) reads as mode 3,
  // which names no mode.
  QMX2Ch1VidProcMode GetCh1VidProcMode();
  bool SetCh1VidProcMode(QMX2Ch1VidProcMode mode);

  QMX2Crosspoint GetForegroundVideoCrosspoint();
  QMX2Crosspoint GetBackgroundVideoCrosspoint();
  QMX2Crosspoint GetForegroundKeyCrosspoint();
  QMX2Crosspoint GetBackgroundKeyCrosspoint();
  bool SetForegroundVideoCrosspoint(QMX2Crosspoint source);
  bool SetBackgroundVideoCrosspoint(QMX2Crosspoint source);
  bool SetForegroundKeyCrosspoint(QMX2Crosspoint source);
  bool SetBackgroundKeyCrosspoint(QMX2Crosspoint source);

  // Split modes only (0, 1); a slit mode changes nothing.
  bool SetSplitParameters(int position, int softness);
  // Slit modes only (2, 3); a split mode changes nothing.
  bool SetSlitParameters(int position, int width);

  // Foreground 0 over background 2, mixed fully, split in the middle.
  void SetupDefaultVidProc();
  // Foreground 0, background 1, the processor out of the way.
  void DisableVidProc();

 protected:
  // One field of a register: read, replace, write.
  bool SetField(unsigned reg, unsigned mask, unsigned shift, unsigned value);
  // The field from a read of the whole register; the read's result.
  bool ReadField(unsigned reg, unsigned mask, unsigned shift, unsigned* value);
  // The same, 0 when the read fails.
  unsigned GetField(unsigned reg, unsigned mask, unsigned shift);

 private:
  // The wipe's range R and offset for the current frame size, across
  // (horizontal) or down (vertical).
  struct Span {
    int64_t range = 0;
    int64_t offset = 0;
  };
  Span WipeSpan(bool vertical);
};

// The processor of the Pyra 2 family: adds per-channel input control and a
// processing mode.
class CPyra2VidProc : public CQMX2VidProc {
 public:
  CPyra2VidProc(unsigned short board, bool displayErrors, unsigned short boardTypeMask);
  ~CPyra2VidProc() override;

  bool SetPyra2VidProcInputControl(QMX2Channel channel, Pyra2VidProcInputControl control);
  bool GetPyra2VidProcInputControl(QMX2Channel channel, Pyra2VidProcInputControl* control);
  bool SetPyra2VidProcMode(Pyra2VidProcMode mode);
  bool GetPyra2VidProcMode(Pyra2VidProcMode* mode);
};
