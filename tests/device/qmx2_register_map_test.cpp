// The register map, walked field by field against the software card's raw
// registers: every accessor writes and reads its own bits of its own
// register, picks the register by its channel or selector rule, and leaves
// every other bit alone.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "card_fixture.h"

namespace {

using C = CQMX2Card;

// How a field's channel or selector argument picks its register.
enum Selection {
  // Rows with this rule carry the same number in both register columns. The adapters then ignore
  // the selector, and the write test finds no second register to watch.
  kOne,        // no argument
  // The rules differ in where an unexpected channel ends up: channel 3 reaches the second register
  // here, but the first one under kAudio and kTimecode. Selectors() calls each of these with 1, 2
  // and 3 to tell them apart.
  kVideo,      // channel first; 1 the first register, anything else the second
  kConverter,  // channel last; same rule
  kAudio,      // channel last; 2 the second register, anything else the first
  kTimecode,   // channel first; as audio
  kFrameSync,  // selector first; 0 the first register, anything else the second
};

template <typename T>
T FromBits(uint32_t v) {
  // Any non-zero number becomes true, so 1 and 3 mean the same to a bool field. Other types take
  // the number by a cast, whether or not an enumerator has that value.
  if constexpr (std::is_same_v<T, bool>) {
    return v != 0;
  } else {
    return static_cast<T>(v);
  }
}

template <typename T>
uint32_t ToBits(T v) {
  // The inverse of FromBits: true becomes 1, which is what a one-bit field gives once its register
  // has been masked and shifted down.
  if constexpr (std::is_same_v<T, bool>) {
    return v ? 1u : 0u;
  } else {
    return static_cast<uint32_t>(v);
  }
}

// Any accessor as a call taking the selector and the raw field value.
using SetFn = std::function<bool(C&, uint32_t selector, uint32_t value)>;
using GetFn = std::function<bool(C&, uint32_t selector, uint32_t* value)>;

// The AdaptSet overloads are told apart by the parameter list of the member function alone, so a
// row in the map need not say where the selector goes. If an accessor's arguments change order,
// another overload is picked without any edit to the row. This form has no selector argument and
// drops the one it is given.
template <typename T>
SetFn AdaptSet(bool (C::*f)(T)) {
  return [f](C& c, uint32_t, uint32_t v) { return (c.*f)(FromBits<T>(v)); };
}
// Channel first. The selector is cast without a range check, so tests can pass channels such as 3
// that have no register pair of their own.
template <typename T>
SetFn AdaptSet(bool (C::*f)(QMX2Channel, T)) {
  return [f](C& c, uint32_t s, uint32_t v) { return (c.*f)(QMX2Channel(s), FromBits<T>(v)); };
}
// Channel last. This stays distinct from the form above as long as the value's type is not itself
// QMX2Channel; if both were channels the call would be ambiguous.
template <typename T>
SetFn AdaptSet(bool (C::*f)(T, QMX2Channel)) {
  return [f](C& c, uint32_t s, uint32_t v) { return (c.*f)(FromBits<T>(v), QMX2Channel(s)); };
}
// Frame-synchroniser accessors have a selector type of their own, which keeps this overload apart
// from the channel-first one.
template <typename T>
SetFn AdaptSet(bool (C::*f)(QMX2T2FrameSyncSelect, T)) {
  return [f](C& c, uint32_t s, uint32_t v) {
    return (c.*f)(QMX2T2FrameSyncSelect(s), FromBits<T>(v));
  };
}

// Getters write through a pointer to their own type, so each adapter gives them a local of that
// type and widens it afterwards. The local starts at zero and is copied out even when the call
// fails, so the caller's variable is overwritten in either case.
template <typename T>
GetFn AdaptGet(bool (C::*f)(T*)) {
  return [f](C& c, uint32_t, uint32_t* v) {
    T out{};
    const bool ok = (c.*f)(&out);
    *v = ToBits(out);
    return ok;
  };
}
// Same path as above with the channel passed first; the order follows from the member function's
// type, as it does for the setters.
template <typename T>
GetFn AdaptGet(bool (C::*f)(QMX2Channel, T*)) {
  return [f](C& c, uint32_t s, uint32_t* v) {
    T out{};
    const bool ok = (c.*f)(QMX2Channel(s), &out);
    *v = ToBits(out);
    return ok;
  };
}
// Getters that take their channel last put the result pointer first, so the order here mirrors the
// matching setter.
template <typename T>
GetFn AdaptGet(bool (C::*f)(T*, QMX2Channel)) {
  return [f](C& c, uint32_t s, uint32_t* v) {
    T out{};
    const bool ok = (c.*f)(&out, QMX2Channel(s));
    *v = ToBits(out);
    return ok;
  };
}
template <typename T>
GetFn AdaptGet(bool (C::*f)(QMX2T2FrameSyncSelect, T*)) {
  return [f](C& c, uint32_t s, uint32_t* v) {
    T out{};
    const bool ok = (c.*f)(QMX2T2FrameSyncSelect(s), &out);
    *v = ToBits(out);
    return ok;
  };
}

// One row of the map: the field's bits lo to hi in `first` (or `second`,
// as the selection rule says).
struct Field {
  // Used as the trace text on failure and, with " set" or " get" added, as the key that detects a
  // row listed twice.
  std::string name;
  Selection selection;
  // Both are register numbers. Which of the two a call must reach is worked out by Selectors()
  // from the selection rule, not by the accessors under test, so the expectation stays independent
  // of them.
  uint32_t first, second;
  // Both ends are included: a one-bit field has lo equal to hi, and bits 7 to 9 make a field three
  // bits wide.
  uint32_t lo, hi;
  // Empty when the row has no setter or no getter. The tests check for that before calling,
  // because calling an empty std::function throws.
  SetFn set;
  GetFn get;

  uint32_t Width() const { return hi - lo + 1; }
  // A full register is handled apart because shifting a 32-bit value by 32 is undefined. A width
  // of 3 gives (1 << 3) - 1 = 7.
  uint32_t Ones() const { return Width() == 32 ? 0xFFFFFFFFu : (1u << Width()) - 1; }
  // For bits 7 to 9 this is 7 << 7 = 0x380. It is compared with the whole register, so a stray bit
  // anywhere else fails too.
  uint32_t Mask() const { return Ones() << lo; }
};

// S and G are member-function pointers, and the two AdaptSet and AdaptGet calls pick the wrapper
// for each. Setter and getter are resolved separately, so they need not take their selector in the
// same place.
template <typename S, typename G>
Field Both(const char* name, Selection sel, uint32_t first, uint32_t second, uint32_t lo,
           uint32_t hi, S set, G get) {
  return {name, sel, first, second, lo, hi, AdaptSet(set), AdaptGet(get)};
}
// For fields without a setter, and for those whose setter fits none of the adapters: SetMode takes
// a third argument, so the map lists only GetMode and the setter is tried on its own further down.
template <typename G>
Field GetOnly(const char* name, Selection sel, uint32_t first, uint32_t second, uint32_t lo,
              uint32_t hi, G get) {
  return {name, sel, first, second, lo, hi, nullptr, AdaptGet(get)};
}
// Used for write-only fields and for pairs whose two directions use different bits. RZ1I2C1Data is
// such a pair: it is set in bits 0 to 7 and read from bits 8 to 15, which takes one row of each
// kind.
template <typename S>
Field SetOnly(const char* name, Selection sel, uint32_t first, uint32_t second, uint32_t lo,
              uint32_t hi, S set) {
  return {name, sel, first, second, lo, hi, AdaptSet(set), nullptr};
}

// Every plain accessor of the map, as the hardware documents its bits.
std::vector<Field> RegisterMap() {
  // The columns are the name, the selection rule, the two registers, the lowest and highest bit,
  // and the accessors. Rows may overlap: whole-register rows cover the fields inside them, and
  // some fields share bits on purpose. ZAZVideoDACMode needs casts because its accessor names are
  // overloaded and a bare address would not say which one is meant. Fields split over separate bit
  // ranges, such as the frame rate, cannot be given as one lo and hi and have tests of their own.
  return {
      // clang-format off
    Both("GlobalControl", kOne, 0, 0, 0, 31, &C::WriteGlobalControl, &C::ReadGlobalControl),
    GetOnly("FrameGeometry", kOne, 0, 0, 3, 6, &C::GetFrameGeometry),
    Both("Standard", kOne, 0, 0, 7, 9, &C::SetStandard, &C::GetStandard),
    Both("ReferenceVoltage", kOne, 0, 0, 12, 12, &C::SetReferenceVoltage, &C::GetReferenceVoltage),
    Both("Smpte372", kOne, 0, 0, 15, 15, &C::SetSmpte372, &C::GetSmpte372),
    Both("LEDState", kOne, 0, 0, 16, 19, &C::SetLEDState, &C::GetLEDState),
    GetOnly("RegisterWritemode", kOne, 0, 0, 20, 21, &C::GetRegisterWritemode),
    Both("DualLinkInputEnable", kOne, 0, 0, 23, 23, &C::SetDualLinkInputEnable, &C::GetDualLinkInputEnable),
    Both("DualLinkOutputEnable", kOne, 0, 0, 27, 27, &C::SetDualLinkOutputEnable, &C::GetDualLinkOutputEnable),
    Both("ColorCorrectionHostAccessBank", kOne, 0, 0, 30, 31, &C::SetColorCorrectionHostAccessBank, &C::GetColorCorrectionHostAccessBank),
    GetOnly("Mode", kVideo, 1, 5, 0, 0, &C::GetMode),
    Both("Ch1Control", kOne, 1, 1, 0, 31, &C::WriteCh1Control, &C::ReadCh1Control),
    Both("AlphaFromInput2Bit", kOne, 1, 1, 5, 5, &C::SetAlphaFromInput2Bit, &C::GetAlphaFromInput2Bit),
    Both("FrameBufferOrientation", kVideo, 1, 5, 10, 10, &C::SetFrameBufferOrientation, &C::GetFrameBufferOrientation),
    Both("FrameBufferQuarterSizeMode", kVideo, 1, 5, 11, 11, &C::SetFrameBufferQuarterSizeMode, &C::GetFrameBufferQuarterSizeMode),
    Both("FrameBufferMode", kVideo, 1, 5, 12, 12, &C::SetFrameBufferMode, &C::GetFrameBufferMode),
    Both("LHDownconvertInput", kOne, 1, 1, 14, 14, &C::SetLHDownconvertInput, &C::GetLHDownconvertInput),
    Both("TLSInputSelect", kOne, 1, 1, 15, 15, &C::SetTLSInputSelect, &C::GetTLSInputSelect),
    Both("DitherFor8BitInputs", kVideo, 1, 5, 16, 16, &C::SetDitherFor8BitInputs, &C::GetDitherFor8BitInputs),
    Both("EncodeAsPSF", kVideo, 1, 5, 18, 18, &C::SetEncodeAsPSF, &C::GetEncodeAsPSF),
    Both("T2FrameBufferSize", kVideo, 1, 5, 20, 21, &C::SetT2FrameBufferSize, &C::GetT2FrameBufferSize),
    Both("VANCShiftMode", kVideo, 1, 5, 31, 31, &C::SetVANCShiftMode, &C::GetVANCShiftMode),
    GetOnly("PCIAccessFrame", kVideo, 2, 6, 0, 31, &C::GetPCIAccessFrame),
    Both("Ch1PCIAccessFrame", kOne, 2, 2, 0, 31, &C::WriteCh1PCIAccessFrame, &C::ReadCh1PCIAccessFrame),
    Both("OutputFrame", kVideo, 3, 7, 0, 31, &C::SetOutputFrame, &C::GetOutputFrame),
    Both("Ch1OutputFrame", kOne, 3, 3, 0, 31, &C::WriteCh1OutputFrame, &C::ReadCh1OutputFrame),
    Both("InputFrame", kVideo, 4, 8, 0, 31, &C::SetInputFrame, &C::GetInputFrame),
    Both("Ch1InputFrame", kOne, 4, 4, 0, 31, &C::WriteCh1InputFrame, &C::ReadCh1InputFrame),
    Both("Ch2Control", kOne, 5, 5, 0, 31, &C::WriteCh2Control, &C::ReadCh2Control),
    Both("Channel2Disable", kOne, 5, 5, 7, 7, &C::SetChannel2Disable, &C::GetChannel2Disable),
    Both("Ch2PCIAccessFrame", kOne, 6, 6, 0, 31, &C::WriteCh2PCIAccessFrame, &C::ReadCh2PCIAccessFrame),
    Both("Ch2OutputFrame", kOne, 7, 7, 0, 31, &C::WriteCh2OutputFrame, &C::ReadCh2OutputFrame),
    Both("Ch2InputFrame", kOne, 8, 8, 0, 31, &C::WriteCh2InputFrame, &C::ReadCh2InputFrame),
    Both("VideoProcessingControl", kOne, 9, 9, 0, 31, &C::WriteVideoProcessingControl, &C::ReadVideoProcessingControl),
    Both("VideoLimiting", kOne, 9, 9, 11, 12, &C::SetVideoLimiting, &C::GetVideoLimiting),
    Both("VideoProcessingControlCrosspoint", kOne, 10, 10, 0, 31, &C::WriteVideoProcessingControlCrosspoint, &C::ReadVideoProcessingControlCrosspoint),
    Both("MixerCoefficient", kOne, 11, 11, 0, 31, &C::WriteMixerCoefficient, &C::ReadMixerCoefficient),
    Both("SplitControl", kOne, 12, 12, 0, 31, &C::WriteSplitControl, &C::ReadSplitControl),
    Both("FlatMatteValue", kOne, 13, 13, 0, 31, &C::WriteFlatMatteValue, &C::ReadFlatMatteValue),
    Both("OutputTimingControl", kOne, 14, 14, 0, 31, &C::WriteOutputTimingControl, &C::ReadOutputTimingControl),
    Both("PanControl", kOne, 15, 15, 0, 31, &C::WritePanControl, &C::ReadPanControl),
    GetOnly("FlashProgramControl", kOne, 17, 17, 0, 31, &C::ReadFlashProgramControl),
    GetOnly("LineCount", kOne, 18, 18, 0, 31, &C::ReadLineCount),
    Both("VideoFinePhase", kOne, 19, 19, 0, 8, &C::SetVideoFinePhase, &C::GetVideoFinePhase),
    GetOnly("StatusRegister", kOne, 21, 21, 0, 31, &C::ReadStatusRegister),
    GetOnly("LTCInputPresent", kOne, 21, 21, 17, 17, &C::GetLTCInputPresent),
    GetOnly("InputStatusRegister", kOne, 22, 22, 0, 31, &C::ReadInputStatusRegister),
    Both("AudioControl", kAudio, 24, 240, 0, 31, &C::WriteAudioControl, &C::ReadAudioControl),
    Both("RZ1OutputTone", kOne, 24, 24, 1, 1, &C::SetRZ1OutputTone, &C::GetRZ1OutputTone),
    Both("AudioLoopBack", kAudio, 24, 240, 3, 3, &C::SetAudioLoopBack, &C::GetAudioLoopBack),
    Both("RZ1AudioTone", kOne, 24, 24, 7, 7, &C::SetRZ1AudioTone, &C::GetRZ1AudioTone),
    Both("AudioRate", kAudio, 24, 240, 18, 18, &C::SetAudioRate, &C::GetAudioRate),
    Both("EncodedAudioMode", kAudio, 24, 240, 19, 19, &C::SetEncodedAudioMode, &C::GetEncodedAudioMode),
    Both("RZ1AudioAnalogLevel", kOne, 24, 24, 29, 30, &C::SetRZ1AudioAnalogLevel, &C::GetRZ1AudioAnalogLevel),
    Both("AudioAnalogLevel", kAudio, 24, 240, 29, 30, &C::SetAudioAnalogLevel, &C::GetAudioAnalogLevel),
    Both("AudioBufferSize", kAudio, 24, 240, 31, 31, &C::SetAudioBufferSize, &C::GetAudioBufferSize),
    Both("AudioSource", kAudio, 25, 241, 0, 31, &C::WriteAudioSource, &C::ReadAudioSource),
    Both("EmbeddedAudioInput", kAudio, 25, 241, 16, 16, &C::SetEmbeddedAudioInput, &C::GetEmbeddedAudioInput),
    Both("EmbeddedAudioClock", kAudio, 25, 241, 22, 22, &C::SetEmbeddedAudioClock, &C::GetEmbeddedAudioClock),
    GetOnly("AudioLastIn", kAudio, 27, 243, 0, 31, &C::ReadAudioLastIn),
    SetOnly("AudioLastOut", kAudio, 26, 242, 0, 31, &C::WriteAudioLastOut),
    Both("RP188Source", kTimecode, 29, 64, 24, 31, &C::SetRP188Source, &C::GetRP188Source),
    Both("Force64", kOne, 48, 48, 4, 4, &C::SetForce64, &C::GetForce64),
    GetOnly("64BitAutodetect", kOne, 48, 48, 5, 5, &C::Get64BitAutodetect),
    GetOnly("FirmwareRev", kOne, 48, 48, 8, 15, &C::GetFirmwareRev),
    Both("ColorCorrectionSaturation", kVideo, 68, 69, 0, 9, &C::SetColorCorrectionSaturation, &C::GetColorCorrectionSaturation),
    Both("ColorCorrectionOutputBank", kVideo, 68, 69, 16, 16, &C::SetColorCorrectionOutputBank, &C::GetColorCorrectionOutputBank),
    Both("ColorCorrectionMode", kVideo, 68, 69, 17, 18, &C::SetColorCorrectionMode, &C::GetColorCorrectionMode),
    Both("AnalogInputADCMode", kOne, 82, 82, 0, 4, &C::SetAnalogInputADCMode, &C::GetAnalogInputADCMode),
    Both("ProcAmpC1YAdjustment", kOne, 84, 84, 0, 11, &C::WriteProcAmpC1YAdjustment, &C::ReadProcAmpC1YAdjustment),
    Both("ProcAmpC1CBAdjustment", kOne, 84, 84, 16, 27, &C::WriteProcAmpC1CBAdjustment, &C::ReadProcAmpC1CBAdjustment),
    Both("ProcAmpC1CRAdjustment", kOne, 85, 85, 0, 11, &C::WriteProcAmpC1CRAdjustment, &C::ReadProcAmpC1CRAdjustment),
    Both("ProcAmpC2CBAdjustment", kOne, 85, 85, 16, 27, &C::WriteProcAmpC2CBAdjustment, &C::ReadProcAmpC2CBAdjustment),
    Both("ProcAmpC2CRAdjustment", kOne, 86, 86, 0, 11, &C::WriteProcAmpC2CRAdjustment, &C::ReadProcAmpC2CRAdjustment),
    Both("ProcAmpOffsetYAdjustment", kOne, 86, 86, 16, 27, &C::WriteProcAmpOffsetYAdjustment, &C::ReadProcAmpOffsetYAdjustment),
    Both("RZ1AudioDelay", kOne, 87, 87, 0, 12, &C::SetRZ1AudioDelay, &C::GetRZ1AudioDelay),
    Both("RZ1I2C1ControlWrite", kOne, 90, 90, 0, 0, &C::SetRZ1I2C1ControlWrite, &C::GetRZ1I2C1ControlWrite),
    Both("RZ1I2C1ControlRead", kOne, 90, 90, 1, 1, &C::SetRZ1I2C1ControlRead, &C::GetRZ1I2C1ControlRead),
    GetOnly("RZ1I2C1ControlBusy", kOne, 90, 90, 2, 2, &C::GetRZ1I2C1ControlBusy),
    GetOnly("RZ1I2C1ControlError", kOne, 90, 90, 3, 3, &C::GetRZ1I2C1ControlError),
    Both("RZ1I2C2ControlWrite", kOne, 90, 90, 4, 4, &C::SetRZ1I2C2ControlWrite, &C::GetRZ1I2C2ControlWrite),
    Both("RZ1I2C2ControlRead", kOne, 90, 90, 5, 5, &C::SetRZ1I2C2ControlRead, &C::GetRZ1I2C2ControlRead),
    GetOnly("RZ1I2C2ControlBusy", kOne, 90, 90, 6, 6, &C::GetRZ1I2C2ControlBusy),
    GetOnly("RZ1I2C2ControlError", kOne, 90, 90, 7, 7, &C::GetRZ1I2C2ControlError),
    Both("RZ1I2C1Address", kOne, 91, 91, 0, 7, &C::SetRZ1I2C1Address, &C::GetRZ1I2C1Address),
    Both("RZ1I2C1SubAddress", kOne, 91, 91, 8, 15, &C::SetRZ1I2C1SubAddress, &C::GetRZ1I2C1SubAddress),
    SetOnly("RZ1I2C1Data", kOne, 92, 92, 0, 7, &C::SetRZ1I2C1Data),
    GetOnly("RZ1I2C1Data", kOne, 92, 92, 8, 15, &C::GetRZ1I2C1Data),
    Both("RZ1I2C2Address", kOne, 93, 93, 0, 7, &C::SetRZ1I2C2Address, &C::GetRZ1I2C2Address),
    Both("RZ1I2C2SubAddress", kOne, 93, 93, 8, 15, &C::SetRZ1I2C2SubAddress, &C::GetRZ1I2C2SubAddress),
    SetOnly("RZ1I2C2Data", kOne, 94, 94, 0, 7, &C::SetRZ1I2C2Data),
    GetOnly("RZ1I2C2Data", kOne, 94, 94, 8, 15, &C::GetRZ1I2C2Data),
    Both("RZ1ReferenceSelect", kOne, 95, 95, 0, 3, &C::SetRZ1ReferenceSelect, &C::GetRZ1ReferenceSelect),
    Both("LTCInputEnable", kOne, 95, 95, 4, 4, &C::SetLTCInputEnable, &C::GetLTCInputEnable),
    Both("RZ1ColorFIDSubcarrierReset", kOne, 95, 95, 14, 14, &C::SetRZ1ColorFIDSubcarrierReset, &C::GetRZ1ColorFIDSubcarrierReset),
    Both("RZ1FreezeOutput", kOne, 95, 95, 15, 15, &C::SetRZ1FreezeOutput, &C::GetRZ1FreezeOutput),
    Both("RZ1XptProcAmpInputSelect", kOne, 95, 95, 16, 23, &C::SetRZ1XptProcAmpInputSelect, &C::GetRZ1XptProcAmpInputSelect),
    Both("RZ1XptSecondAnalogOutInputSelect", kOne, 95, 95, 24, 31, &C::SetRZ1XptSecondAnalogOutInputSelect, &C::GetRZ1XptSecondAnalogOutInputSelect),
    GetOnly("AverageAudioLevelChan1_2", kOne, 96, 96, 0, 31, &C::GetAverageAudioLevelChan1_2),
    Both("HDMIOutVideoStandard", kOne, 125, 125, 0, 2, &C::SetHDMIOutVideoStandard, &C::GetHDMIOutVideoStandard),
    Both("HDMIOutColorSpace", kOne, 125, 125, 4, 5, &C::SetHDMIOutColorSpace, &C::GetHDMIOutColorSpace),
    Both("LHIHDMIOutColorSpace", kOne, 125, 125, 8, 8, &C::SetLHIHDMIOutColorSpace, &C::GetLHIHDMIOutColorSpace),
    Both("HDMIOutVideoFPS", kOne, 125, 125, 9, 12, &C::SetHDMIOutVideoFPS, &C::GetHDMIOutVideoFPS),
    Both("HDMIOutBitDepth", kOne, 125, 125, 14, 14, &C::SetHDMIOutBitDepth, &C::GetHDMIOutBitDepth),
    Both("HDMIOutRange", kOne, 125, 125, 28, 28, &C::SetHDMIOutRange, &C::GetHDMIOutRange),
    Both("HDMIOutAudioChannels", kOne, 125, 125, 29, 29, &C::SetHDMIOutAudioChannels, &C::GetHDMIOutAudioChannels),
    Both("HDMIOutProtocol", kOne, 125, 125, 30, 30, &C::SetHDMIOutProtocol, &C::GetHDMIOutProtocol),
    GetOnly("HDMIInputStatusRegister", kOne, 126, 126, 0, 31, &C::GetHDMIInputStatusRegister),
    GetOnly("HDMIOutDownstreamColorSpace", kOne, 126, 126, 10, 10, &C::GetHDMIOutDownstreamColorSpace),
    GetOnly("HDMIOutDownstreamBitDepth", kOne, 126, 126, 11, 11, &C::GetHDMIOutDownstreamBitDepth),
    Both("HDMIInColorSpace", kOne, 127, 127, 4, 5, &C::SetHDMIInColorSpace, &C::GetHDMIInColorSpace),
    Both("HDMIInputRange", kOne, 127, 127, 28, 28, &C::SetHDMIInputRange, &C::GetHDMIInputRange),
    Both("T2VideoDACMode", kOne, 128, 128, 0, 4, &C::SetT2VideoDACMode, &C::GetT2VideoDACMode),
    Both("LHAnalogOutputSelect", kOne, 128, 128, 8, 9, &C::SetLHAnalogOutputSelect, &C::GetLHAnalogOutputSelect),
    Both("RZ1VideoDAC2Mode", kOne, 128, 128, 8, 12, &C::SetRZ1VideoDAC2Mode, &C::GetRZ1VideoDAC2Mode),
    Both("ZAZVideoDACStandard", kOne, 128, 128, 13, 15, &C::SetZAZVideoDACStandard, &C::GetZAZVideoDACStandard),
    GetOnly("LSVideoADCMode", kOne, 128, 128, 16, 20, &C::GetLSVideoADCMode),
    Both("ZAZVideoDACMode", kOne, 128, 128, 21, 24,
         static_cast<bool (C::*)(QMX2ZAZVideoDACMode)>(&C::SetZAZVideoDACMode),
         static_cast<bool (C::*)(QMX2ZAZVideoDACMode*)>(&C::GetZAZVideoDACMode)),
    Both("T2AnalogOutHTiming", kOne, 128, 128, 24, 31, &C::SetT2AnalogOutHTiming, &C::GetT2AnalogOutHTiming),
    Both("T2SDI1OutStandard", kOne, 129, 129, 0, 2, &C::SetT2SDI1OutStandard, &C::GetT2SDI1OutStandard),
    Both("LHSDIOutput1Select", kOne, 129, 129, 4, 5, &C::SetLHSDIOutput1Select, &C::GetLHSDIOutput1Select),
    Both("T2SDI1OutHTiming", kOne, 129, 129, 24, 31, &C::SetT2SDI1OutHTiming, &C::GetT2SDI1OutHTiming),
    Both("T2SDI1OutAudioSource", kOne, 129, 129, 30, 30, &C::SetT2SDI1OutAudioSource, &C::GetT2SDI1OutAudioSource),
    Both("T2SDI1OutDS2AudioSource", kOne, 129, 129, 31, 31, &C::SetT2SDI1OutDS2AudioSource, &C::GetT2SDI1OutDS2AudioSource),
    Both("T2SDI2OutStandard", kOne, 130, 130, 0, 2, &C::SetT2SDI2OutStandard, &C::GetT2SDI2OutStandard),
    Both("LHSDIOutput2Select", kOne, 130, 130, 4, 5, &C::SetLHSDIOutput2Select, &C::GetLHSDIOutput2Select),
    Both("T2SDI2OutHTiming", kOne, 130, 130, 24, 31, &C::SetT2SDI2OutHTiming, &C::GetT2SDI2OutHTiming),
    Both("T2SDI2OutAudioSource", kOne, 130, 130, 30, 30, &C::SetT2SDI2OutAudioSource, &C::GetT2SDI2OutAudioSource),
    Both("T2SDI2OutDS2AudioSource", kOne, 130, 130, 31, 31, &C::SetT2SDI2OutDS2AudioSource, &C::GetT2SDI2OutDS2AudioSource),
    Both("T2ConverterInStandard", kOne, 131, 131, 0, 2, &C::SetT2ConverterInStandard, &C::GetT2ConverterInStandard),
    Both("T2DownConvertMode", kOne, 131, 131, 4, 5, &C::SetT2DownConvertMode, &C::GetT2DownConvertMode),
    Both("T2ConverterPulldown", kOne, 131, 131, 6, 6, &C::SetT2ConverterPulldown, &C::GetT2ConverterPulldown),
    Both("T2UpConvertMode", kOne, 131, 131, 8, 10, &C::SetT2UpConvertMode, &C::GetT2UpConvertMode),
    Both("T2ConverterOutStandard", kOne, 131, 131, 12, 14, &C::SetT2ConverterOutStandard, &C::GetT2ConverterOutStandard),
    Both("T2UCPassLine21", kOne, 131, 131, 16, 17, &C::SetT2UCPassLine21, &C::GetT2UCPassLine21),
    Both("T2UCAutoLine21", kOne, 131, 131, 16, 17, &C::SetT2UCAutoLine21, &C::GetT2UCAutoLine21),
    Both("T2IsoConvertMode", kOne, 131, 131, 20, 22, &C::SetT2IsoConvertMode, &C::GetT2IsoConvertMode),
    Both("T2FrameSyncControlFrameFormat", kFrameSync, 132, 134, 0, 3, &C::SetT2FrameSyncControlFrameFormat, &C::GetT2FrameSyncControlFrameFormat),
    Both("T2FrameSyncControlGeometry", kFrameSync, 132, 134, 4, 7, &C::SetT2FrameSyncControlGeometry, &C::GetT2FrameSyncControlGeometry),
    Both("T2FrameSyncControlStandard", kFrameSync, 132, 134, 8, 10, &C::SetT2FrameSyncControlStandard, &C::GetT2FrameSyncControlStandard),
    Both("T2FrameSyncControlFrameDelay", kFrameSync, 132, 134, 24, 29, &C::SetT2FrameSyncControlFrameDelay, &C::GetT2FrameSyncControlFrameDelay),
    Both("T2Xpt1LUTInputSelect", kOne, 136, 136, 0, 7, &C::SetT2Xpt1LUTInputSelect, &C::GetT2Xpt1LUTInputSelect),
    Both("T2Xpt1ColorSpaceConverterInputSelect", kOne, 136, 136, 8, 15, &C::SetT2Xpt1ColorSpaceConverterInputSelect, &C::GetT2Xpt1ColorSpaceConverterInputSelect),
    Both("T2Xpt1ConversionModInputSelect", kOne, 136, 136, 16, 23, &C::SetT2Xpt1ConversionModInputSelect, &C::GetT2Xpt1ConversionModInputSelect),
    Both("T2Xpt1CompressionModInputSelect", kOne, 136, 136, 24, 31, &C::SetT2Xpt1CompressionModInputSelect, &C::GetT2Xpt1CompressionModInputSelect),
    Both("T2Xpt2FrameBuffer1InputSelect", kOne, 137, 137, 0, 7, &C::SetT2Xpt2FrameBuffer1InputSelect, &C::GetT2Xpt2FrameBuffer1InputSelect),
    Both("T2Xpt2FrameSync1InputSelect", kOne, 137, 137, 8, 15, &C::SetT2Xpt2FrameSync1InputSelect, &C::GetT2Xpt2FrameSync1InputSelect),
    Both("T2Xpt2FrameSync2InputSelect", kOne, 137, 137, 16, 23, &C::SetT2Xpt2FrameSync2InputSelect, &C::GetT2Xpt2FrameSync2InputSelect),
    Both("T2Xpt2DuallinkOutInputSelect", kOne, 137, 137, 24, 31, &C::SetT2Xpt2DuallinkOutInputSelect, &C::GetT2Xpt2DuallinkOutInputSelect),
    Both("T2Xpt3AnalogOutInputSelect", kOne, 138, 138, 0, 7, &C::SetT2Xpt3AnalogOutInputSelect, &C::GetT2Xpt3AnalogOutInputSelect),
    Both("T2Xpt3SDIOut1InputSelect", kOne, 138, 138, 8, 15, &C::SetT2Xpt3SDIOut1InputSelect, &C::GetT2Xpt3SDIOut1InputSelect),
    Both("T2Xpt3SDIOut2InputSelect", kOne, 138, 138, 16, 23, &C::SetT2Xpt3SDIOut2InputSelect, &C::GetT2Xpt3SDIOut2InputSelect),
    Both("T2Xpt3CSC1KeyInputSelect", kOne, 138, 138, 24, 31, &C::SetT2Xpt3CSC1KeyInputSelect, &C::GetT2Xpt3CSC1KeyInputSelect),
    Both("T2Xpt4MixerFGVidInputSelect", kOne, 139, 139, 0, 7, &C::SetT2Xpt4MixerFGVidInputSelect, &C::GetT2Xpt4MixerFGVidInputSelect),
    Both("T2Xpt4MixerFGKeyInputSelect", kOne, 139, 139, 8, 15, &C::SetT2Xpt4MixerFGKeyInputSelect, &C::GetT2Xpt4MixerFGKeyInputSelect),
    Both("T2Xpt4MixerBGVidInputSelect", kOne, 139, 139, 16, 23, &C::SetT2Xpt4MixerBGVidInputSelect, &C::GetT2Xpt4MixerBGVidInputSelect),
    Both("T2Xpt4MixerBGKeyInputSelect", kOne, 139, 139, 24, 31, &C::SetT2Xpt4MixerBGKeyInputSelect, &C::GetT2Xpt4MixerBGKeyInputSelect),
    Both("T2Xpt5FrameBuffer2InputSelect", kOne, 140, 140, 0, 7, &C::SetT2Xpt5FrameBuffer2InputSelect, &C::GetT2Xpt5FrameBuffer2InputSelect),
    Both("T2Xpt5XptLUT2InputSelect", kOne, 140, 140, 8, 15, &C::SetT2Xpt5XptLUT2InputSelect, &C::GetT2Xpt5XptLUT2InputSelect),
    Both("T2Xpt5CSC2VidInputSelect", kOne, 140, 140, 16, 23, &C::SetT2Xpt5CSC2VidInputSelect, &C::GetT2Xpt5CSC2VidInputSelect),
    Both("T2Xpt5CSC2KeyInputSelect", kOne, 140, 140, 24, 31, &C::SetT2Xpt5CSC2KeyInputSelect, &C::GetT2Xpt5CSC2KeyInputSelect),
    Both("T2Xpt6WaterMarkerInputSelect", kOne, 141, 141, 0, 7, &C::SetT2Xpt6WaterMarkerInputSelect, &C::GetT2Xpt6WaterMarkerInputSelect),
    Both("T2Xpt6IICTInputSelect", kOne, 141, 141, 8, 15, &C::SetT2Xpt6IICTInputSelect, &C::GetT2Xpt6IICTInputSelect),
    Both("T2Xpt6HDMIOutInputSelect", kOne, 141, 141, 16, 23, &C::SetT2Xpt6HDMIOutInputSelect, &C::GetT2Xpt6HDMIOutInputSelect),
    Both("T2Xpt6SecondConverterInputSelect", kOne, 141, 141, 24, 31, &C::SetT2Xpt6SecondConverterInputSelect, &C::GetT2Xpt6SecondConverterInputSelect),
    Both("T2ColorSpaceMakeAlphaFromKey", kConverter, 142, 147, 29, 29, &C::SetT2ColorSpaceMakeAlphaFromKey, &C::GetT2ColorSpaceMakeAlphaFromKey),
    Both("T2ColorSpaceMatrixSelect", kConverter, 142, 147, 30, 30, &C::SetT2ColorSpaceMatrixSelect, &C::GetT2ColorSpaceMatrixSelect),
    Both("T2ColorSpaceUseCustomCoefficient", kConverter, 142, 147, 31, 31, &C::SetT2ColorSpaceUseCustomCoefficient, &C::GetT2ColorSpaceUseCustomCoefficient),
    GetOnly("T2ColorSpaceVideoKeySyncFail", kConverter, 142, 147, 28, 28, &C::GetT2ColorSpaceVideoKeySyncFail),
    Both("T2ColorSpaceRGBBlackRange", kConverter, 143, 148, 31, 31, &C::SetT2ColorSpaceRGBBlackRange, &C::GetT2ColorSpaceRGBBlackRange),
    Both("T2Xpt7WaterMarker2InputSelect", kOne, 163, 163, 0, 7, &C::SetT2Xpt7WaterMarker2InputSelect, &C::GetT2Xpt7WaterMarker2InputSelect),
    Both("T2Xpt7IICT2InputSelect", kOne, 163, 163, 8, 15, &C::SetT2Xpt7IICT2InputSelect, &C::GetT2Xpt7IICT2InputSelect),
    Both("T2Xpt7DuallinkOut2InputSelect", kOne, 163, 163, 16, 23, &C::SetT2Xpt7DuallinkOut2InputSelect, &C::GetT2Xpt7DuallinkOut2InputSelect),
    Both("T2Xpt8SDIOut3InputSelect", kOne, 164, 164, 0, 7, &C::SetT2Xpt8SDIOut3InputSelect, &C::GetT2Xpt8SDIOut3InputSelect),
    Both("T2Xpt8SDIOut4InputSelect", kOne, 164, 164, 8, 15, &C::SetT2Xpt8SDIOut4InputSelect, &C::GetT2Xpt8SDIOut4InputSelect),
    GetOnly("AFDReceivedCode", kOne, 167, 167, 0, 3, &C::GetAFDReceivedCode),
    GetOnly("AFDReceivedAR", kOne, 167, 167, 4, 4, &C::GetAFDReceivedAR),
    GetOnly("AFDReceivedVANCPresent", kOne, 167, 167, 7, 7, &C::GetAFDReceivedVANCPresent),
    Both("RZ1DownConvertAFDAutoEnable", kOne, 167, 167, 24, 24, &C::SetRZ1DownConvertAFDAutoEnable, &C::GetRZ1DownConvertAFDAutoEnable),
    Both("RZ1DownConvertAFDDefaultHoldLast", kOne, 167, 167, 25, 25, &C::SetRZ1DownConvertAFDDefaultHoldLast, &C::GetRZ1DownConvertAFDDefaultHoldLast),
    Both("RZ1SecondDownConvertAFDAutoEnable", kOne, 167, 167, 28, 28, &C::SetRZ1SecondDownConvertAFDAutoEnable, &C::GetRZ1SecondDownConvertAFDAutoEnable),
    Both("RZ1SecondDownConvertAFDDefaultHoldLast", kOne, 167, 167, 29, 29, &C::SetRZ1SecondDownConvertAFDDefaultHoldLast, &C::GetRZ1SecondDownConvertAFDDefaultHoldLast),
    Both("T2SecondConverterInStandard", kOne, 168, 168, 0, 2, &C::SetT2SecondConverterInStandard, &C::GetT2SecondConverterInStandard),
    Both("T2SecondDownConvertMode", kOne, 168, 168, 4, 5, &C::SetT2SecondDownConvertMode, &C::GetT2SecondDownConvertMode),
    Both("T2SecondConverterPulldown", kOne, 168, 168, 6, 6, &C::SetT2SecondConverterPulldown, &C::GetT2SecondConverterPulldown),
    Both("T2SecondConverterOutStandard", kOne, 168, 168, 12, 14, &C::SetT2SecondConverterOutStandard, &C::GetT2SecondConverterOutStandard),
    Both("T2SecondIsoConvertMode", kOne, 168, 168, 20, 22, &C::SetT2SecondIsoConvertMode, &C::GetT2SecondIsoConvertMode),
    Both("AFDInsert_SDI1", kOne, 171, 171, 0, 3, &C::SetAFDInsert_SDI1, &C::GetAFDInsert_SDI1),
    Both("AFDInsertAR_SDI1", kOne, 171, 171, 4, 4, &C::SetAFDInsertAR_SDI1, &C::GetAFDInsertAR_SDI1),
    Both("AFDInsertMode_SDI1", kOne, 171, 171, 12, 13, &C::SetAFDInsertMode_SDI1, &C::GetAFDInsertMode_SDI1),
    Both("AFDInsertLineNumber_SDI1", kOne, 171, 171, 16, 26, &C::SetAFDInsertLineNumber_SDI1, &C::GetAFDInsertLineNumber_SDI1),
    Both("AFDInsert_SDI2", kOne, 172, 172, 0, 3, &C::SetAFDInsert_SDI2, &C::GetAFDInsert_SDI2),
    Both("AFDInsertAR_SDI2", kOne, 172, 172, 4, 4, &C::SetAFDInsertAR_SDI2, &C::GetAFDInsertAR_SDI2),
    Both("AFDInsertMode_SDI2", kOne, 172, 172, 12, 13, &C::SetAFDInsertMode_SDI2, &C::GetAFDInsertMode_SDI2),
    Both("AFDInsertLineNumber_SDI2", kOne, 172, 172, 16, 26, &C::SetAFDInsertLineNumber_SDI2, &C::GetAFDInsertLineNumber_SDI2),
    SetOnly("RZ1AudioGain_Ch1", kOne, 173, 173, 0, 9, &C::SetRZ1AudioGain_Ch1),
    SetOnly("RZ1AudioGain_Ch2", kOne, 174, 174, 0, 9, &C::SetRZ1AudioGain_Ch2),
    SetOnly("RZ1AudioGain_Ch3", kOne, 175, 175, 0, 9, &C::SetRZ1AudioGain_Ch3),
    SetOnly("RZ1AudioGain_Ch4", kOne, 176, 176, 0, 9, &C::SetRZ1AudioGain_Ch4),
    SetOnly("RZ1AudioGain_Ch5", kOne, 177, 177, 0, 9, &C::SetRZ1AudioGain_Ch5),
    SetOnly("RZ1AudioGain_Ch6", kOne, 178, 178, 0, 9, &C::SetRZ1AudioGain_Ch6),
    SetOnly("RZ1AudioGain_Ch7", kOne, 179, 179, 0, 9, &C::SetRZ1AudioGain_Ch7),
    SetOnly("RZ1AudioGain_Ch8", kOne, 180, 180, 0, 9, &C::SetRZ1AudioGain_Ch8),
    SetOnly("RZ1AudioPhase_Ch1", kOne, 173, 173, 15, 15, &C::SetRZ1AudioPhase_Ch1),
    SetOnly("RZ1AudioPhase_Ch2", kOne, 174, 174, 15, 15, &C::SetRZ1AudioPhase_Ch2),
    SetOnly("RZ1AudioPhase_Ch3", kOne, 175, 175, 15, 15, &C::SetRZ1AudioPhase_Ch3),
    SetOnly("RZ1AudioPhase_Ch4", kOne, 176, 176, 15, 15, &C::SetRZ1AudioPhase_Ch4),
    SetOnly("RZ1AudioPhase_Ch5", kOne, 177, 177, 15, 15, &C::SetRZ1AudioPhase_Ch5),
    SetOnly("RZ1AudioPhase_Ch6", kOne, 178, 178, 15, 15, &C::SetRZ1AudioPhase_Ch6),
    SetOnly("RZ1AudioPhase_Ch7", kOne, 179, 179, 15, 15, &C::SetRZ1AudioPhase_Ch7),
    SetOnly("RZ1AudioPhase_Ch8", kOne, 180, 180, 15, 15, &C::SetRZ1AudioPhase_Ch8),
    SetOnly("RZ1AudioSource_Ch1", kOne, 173, 173, 16, 21, &C::SetRZ1AudioSource_Ch1),
    SetOnly("RZ1AudioSource_Ch2", kOne, 174, 174, 16, 21, &C::SetRZ1AudioSource_Ch2),
    SetOnly("RZ1AudioSource_Ch3", kOne, 175, 175, 16, 21, &C::SetRZ1AudioSource_Ch3),
    SetOnly("RZ1AudioSource_Ch4", kOne, 176, 176, 16, 21, &C::SetRZ1AudioSource_Ch4),
    SetOnly("RZ1AudioSource_Ch5", kOne, 177, 177, 16, 21, &C::SetRZ1AudioSource_Ch5),
    SetOnly("RZ1AudioSource_Ch6", kOne, 178, 178, 16, 21, &C::SetRZ1AudioSource_Ch6),
    SetOnly("RZ1AudioSource_Ch7", kOne, 179, 179, 16, 21, &C::SetRZ1AudioSource_Ch7),
    SetOnly("RZ1AudioSource_Ch8", kOne, 180, 180, 16, 21, &C::SetRZ1AudioSource_Ch8),
    SetOnly("RZ1AudioMute_Ch1", kOne, 173, 173, 31, 31, &C::SetRZ1AudioMute_Ch1),
    SetOnly("RZ1AudioMute_Ch2", kOne, 174, 174, 31, 31, &C::SetRZ1AudioMute_Ch2),
    SetOnly("RZ1AudioMute_Ch3", kOne, 175, 175, 31, 31, &C::SetRZ1AudioMute_Ch3),
    SetOnly("RZ1AudioMute_Ch4", kOne, 176, 176, 31, 31, &C::SetRZ1AudioMute_Ch4),
    SetOnly("RZ1AudioMute_Ch5", kOne, 177, 177, 31, 31, &C::SetRZ1AudioMute_Ch5),
    SetOnly("RZ1AudioMute_Ch6", kOne, 178, 178, 31, 31, &C::SetRZ1AudioMute_Ch6),
    SetOnly("RZ1AudioMute_Ch7", kOne, 179, 179, 31, 31, &C::SetRZ1AudioMute_Ch7),
    SetOnly("RZ1AudioMute_Ch8", kOne, 180, 180, 31, 31, &C::SetRZ1AudioMute_Ch8),
    GetOnly("3GInputStatusRegister", kOne, 232, 232, 0, 31, &C::Read3GInputStatusRegister),
    Both("VideoProcessing2Control", kOne, 247, 247, 0, 31, &C::WriteVideoProcessing2Control, &C::ReadVideoProcessing2Control),
    Both("Mixer2Coefficient", kOne, 248, 248, 0, 31, &C::WriteMixer2Coefficient, &C::ReadMixer2Coefficient),
    Both("FlatMatte2Value", kOne, 249, 249, 0, 31, &C::WriteFlatMatte2Value, &C::ReadFlatMatte2Value),
    Both("T2Xpt9Mixer2FGVidInputSelect", kOne, 250, 250, 0, 7, &C::SetT2Xpt9Mixer2FGVidInputSelect, &C::GetT2Xpt9Mixer2FGVidInputSelect),
    Both("T2Xpt9Mixer2FGKeyInputSelect", kOne, 250, 250, 8, 15, &C::SetT2Xpt9Mixer2FGKeyInputSelect, &C::GetT2Xpt9Mixer2FGKeyInputSelect),
    Both("T2Xpt9Mixer2BGVidInputSelect", kOne, 250, 250, 16, 23, &C::SetT2Xpt9Mixer2BGVidInputSelect, &C::GetT2Xpt9Mixer2BGVidInputSelect),
    GetOnly("T2Xpt9Mixer2BGKeyInputSelect", kOne, 250, 250, 24, 31, &C::GetT2Xpt9Mixer2BGKeyInputSelect),
    Both("T2Xpt10SDIOut1DS2InputSelect", kOne, 251, 251, 0, 7, &C::SetT2Xpt10SDIOut1DS2InputSelect, &C::GetT2Xpt10SDIOut1DS2InputSelect),
    Both("T2Xpt10SDIOut2DS2InputSelect", kOne, 251, 251, 8, 15, &C::SetT2Xpt10SDIOut2DS2InputSelect, &C::GetT2Xpt10SDIOut2DS2InputSelect),
    GetOnly("T2InputVideoSelect", kOne, 10010, 10010, 0, 31, &C::GetT2InputVideoSelect),
    GetOnly("T2SecondaryVideoFormat", kOne, 10011, 10011, 0, 31, &C::GetT2SecondaryVideoFormat),
    Both("SDProcAmpControlsInitialized", kOne, 10044, 10044, 0, 31, &C::WriteSDProcAmpControlsInitialized, &C::ReadSDProcAmpControlsInitialized),
    Both("SDBrightnessAdjustment", kOne, 10045, 10045, 0, 31, &C::WriteSDBrightnessAdjustment, &C::ReadSDBrightnessAdjustment),
    Both("SDContrastAdjustment", kOne, 10046, 10046, 0, 31, &C::WriteSDContrastAdjustment, &C::ReadSDContrastAdjustment),
    Both("SDSaturationAdjustment", kOne, 10047, 10047, 0, 31, &C::WriteSDSaturationAdjustment, &C::ReadSDSaturationAdjustment),
    Both("SDHueAdjustment", kOne, 10048, 10048, 0, 31, &C::WriteSDHueAdjustment, &C::ReadSDHueAdjustment),
    Both("SDCbOffsetAdjustment", kOne, 10049, 10049, 0, 31, &C::WriteSDCbOffsetAdjustment, &C::ReadSDCbOffsetAdjustment),
    Both("SDCrOffsetAdjustment", kOne, 10050, 10050, 0, 31, &C::WriteSDCrOffsetAdjustment, &C::ReadSDCrOffsetAdjustment),
    Both("HDProcAmpControlsInitialized", kOne, 10064, 10064, 0, 31, &C::WriteHDProcAmpControlsInitialized, &C::ReadHDProcAmpControlsInitialized),
    Both("HDBrightnessAdjustment", kOne, 10065, 10065, 0, 31, &C::WriteHDBrightnessAdjustment, &C::ReadHDBrightnessAdjustment),
    Both("HDContrastAdjustment", kOne, 10066, 10066, 0, 31, &C::WriteHDContrastAdjustment, &C::ReadHDContrastAdjustment),
    Both("HDSaturationAdjustmentCb", kOne, 10067, 10067, 0, 31, &C::WriteHDSaturationAdjustmentCb, &C::ReadHDSaturationAdjustmentCb),
    Both("HDSaturationAdjustmentCr", kOne, 10068, 10068, 0, 31, &C::WriteHDSaturationAdjustmentCr, &C::ReadHDSaturationAdjustmentCr),
    Both("HDCbOffsetAdjustment", kOne, 10070, 10070, 0, 31, &C::WriteHDCbOffsetAdjustment, &C::ReadHDCbOffsetAdjustment),
    Both("HDCrOffsetAdjustment", kOne, 10071, 10071, 0, 31, &C::WriteHDCrOffsetAdjustment, &C::ReadHDCrOffsetAdjustment),
      // clang-format on

  };
}

// The selector values worth calling a field with, each with the register
// it must reach.
std::vector<std::pair<uint32_t, uint32_t>> Selectors(const Field& f) {
  // Each pair is a selector and the register it must reach. The values cover both named choices
  // plus one beyond them, because the rule for "anything else" is where the groups differ.
  switch (f.selection) {
    // A single call is enough, since the adapter ignores the selector; the 0 is only a
    // placeholder.
    case kOne: return {{0, f.first}};
    case kVideo:
    // Channel 3 falls to the second register: these fields ask only whether the channel is 1.
    case kConverter: return {{1, f.first}, {2, f.second}, {3, f.second}};
    // Here channel 3 falls back to the first register: these fields ask only whether the channel
    // is 2.
    case kAudio:
    case kTimecode: return {{1, f.first}, {2, f.second}, {3, f.first}};
    // The selector counts from 0, unlike the channels, so 0 is the first register, and both 1 and
    // 7 reach the second.
    case kFrameSync: return {{0, f.first}, {1, f.second}, {7, f.second}};
  }
  // Reached only for a value outside the enumeration. The failure test takes front() of this list,
  // so a new Selection needs a case above or that call has nothing to return.
  return {};
}

// The tests drive card_ through its accessors and look at the result through board_, the simulated
// board behind it. Raw and Put go straight to the simulator, so an accessor that is wrong in both
// directions cannot hide its mistake by agreeing with itself.
class RegisterMapTest : public OpenCardTest {
 protected:
  void SetUp() override {
    // The base class goes first, since board_ is used straight after it.
    OpenCardTest::SetUp();
    // The line counter holds still so that its register reads what is set.
    cardsim::SetLineCounterRunning(board_, false);
  }
  uint32_t Raw(uint32_t reg) { return cardsim::GetRegister(board_, reg); }
  void Put(uint32_t reg, uint32_t value) { cardsim::SetRegister(board_, reg, value); }
};

// Walks every row with every selector that Selectors() gives it. Each step sets the registers
// directly, makes one accessor call and then looks at the whole register, so that a write reaching
// too far shows as well as one that misses.
TEST_F(RegisterMapTest, EveryFieldWritesAndReadsOnlyItsOwnBits) {
  const std::vector<Field> map = RegisterMap();
  std::set<std::string> seen;
  for (const Field& f : map) {
    ASSERT_LE(f.lo, f.hi) << f.name;
    // The suffix keeps a SetOnly row and a GetOnly row of the same name apart, as for RZ1I2C1Data,
    // while a repeated row gives the same key and leaves the set smaller than the map.
    seen.insert(f.name + (f.set ? " set" : "") + (f.get ? " get" : ""));
    for (const auto& [selector, reg] : Selectors(f)) {
      SCOPED_TRACE(f.name + " selector " + std::to_string(selector));
      // The register of the pair that the call must leave alone. For fields with a single register
      // it is reg itself, which is why it is compared only when the two differ.
      const uint32_t other = reg == f.first ? f.second : f.first;
      if (f.set) {
        // All ones land exactly under the mask, in the selected register.
        Put(reg, 0);
        Put(other, 0);
        // For the standard field, bits 7 to 9, the value 7 must turn an empty register into
        // exactly 0x380.
        ASSERT_TRUE(f.set(card_, selector, f.Ones()));
        EXPECT_EQ(Raw(reg), f.Mask());
        if (other != reg) {
          EXPECT_EQ(Raw(other), 0u);
        }
        // Zero clears only the field.
        Put(reg, 0xFFFFFFFF);
        // Starting from all ones shows the other half of a masked write: for bits 7 to 9 the
        // register must end as 0xFFFFFC7F. A setter that wrote the whole register would leave
        // zero.
        ASSERT_TRUE(f.set(card_, selector, 0));
        EXPECT_EQ(Raw(reg), ~f.Mask());
        // Alternate bits keep their places; bits beyond the field drop.
        Put(reg, 0);
        // All ones cannot show bits that change places, but 0101 can. For a three-bit field the
        // pattern is 5.
        const uint32_t pattern = 0x55555555u & f.Ones();
        // Adds the bit just above the field, which must not leak into its neighbour: for bits 7 to
        // 9 the setter gets 13 and the register must hold 5 << 7 = 0x280. A 32-bit field has no
        // bit above it, and a one-bit field gets only its own bit.
        const uint32_t wide =
            f.Width() < 32 && f.Width() > 1 ? pattern | (1u << f.Width()) : pattern;
        ASSERT_TRUE(f.set(card_, selector, wide));
        EXPECT_EQ(Raw(reg), pattern << f.lo);
      }
      if (f.get) {
        // The two patterns are complements, so each bit of a field is read once as 1 and once as
        // 0. For bits 7 to 9 the first gives 0 and the second gives 7.
        for (uint32_t raw : {0xA5C3F00Fu, 0x5A3C0FF0u}) {
          // This must come before the write to reg: for fields with one register both names mean
          // the same one, and the later value has to win. With a pair, the complement in the other
          // register makes a read from the wrong place show.
          Put(other, ~raw);
          Put(reg, raw);
          uint32_t value = 0xDEADBEEF;
          ASSERT_TRUE(f.get(card_, selector, &value));
          EXPECT_EQ(value, (raw & f.Mask()) >> f.lo) << std::hex << raw;
        }
      }
      if (f.set && f.get) {
        Put(reg, 0);
        // At most two low bits, cut to the width, so a one-bit field gets 1. The round trip goes
        // through both accessors and shows that they agree on place and scale, after each was held
        // to the raw register alone.
        const uint32_t value = 0x3u & f.Ones();
        ASSERT_TRUE(f.set(card_, selector, value));
        uint32_t back = 0;
        ASSERT_TRUE(f.get(card_, selector, &back));
        EXPECT_EQ(back, value);
      }
    }
  }
  // The set drops repeated keys, so any duplicate makes it smaller than the number of rows.
  EXPECT_EQ(seen.size(), map.size()) << "a field is listed twice";
}

// Goes through the whole map again, this time making the driver call underneath fail, so that an
// accessor which swallows the error is found by name.
TEST_F(RegisterMapTest, AccessorsFailWhenTheDriverCallFails) {
  for (const Field& f : RegisterMap()) {
    SCOPED_TRACE(f.name);
    // One selector is enough here, since choosing the register is the business of the test above.
    const uint32_t selector = Selectors(f).front().first;
    if (f.set) {
      // The failure is armed right before the call that is to meet it, so each accessor has to
      // pass it on itself.
      cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
      // Printed returns what the call wrote as text, so the expectation on the result sits inside
      // the lambda and the message is checked afterwards.
      std::string printed = Printed([&] { EXPECT_FALSE(f.set(card_, selector, 1)); });
      EXPECT_NE(printed.find("WriteRegister error=e0000c01"), std::string::npos);
    }
    if (f.get) {
      cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL);
      // Starts at 7 so that the zero expected after the failed read cannot be a left-over.
      uint32_t value = 7;
      EXPECT_FALSE(f.get(card_, selector, &value));
      EXPECT_EQ(value, 0u);
    }
  }
  // Without a board the driver call fails the same way.
  CQMX2Card closed;
  // Called directly and not through an adapter, so the 9 can become 0 only if the accessor itself
  // clears the result when the driver call fails.
  unsigned value = 9;
  EXPECT_FALSE(closed.GetOutputFrame(QMX2_CHANNEL1, &value));
  EXPECT_EQ(value, 0u);
  // A null result pointer must come back as a plain failure and not be written through.
  EXPECT_FALSE(closed.GetOutputFrame(QMX2_CHANNEL1, nullptr));
}

TEST_F(RegisterMapTest, ChannelArgumentsSitWhereCallersPutThem) {
  // Video fields take the channel first, audio and converter fields last,
  // frame-synchroniser fields their selector first.
  EXPECT_TRUE(card_.SetFrameBufferMode(QMX2Channel(3), QMX2FrameBufferMode(1)));
  // Channel 3 counts as the second video channel, and bit 12 is 0x1000. With the arguments taken
  // the other way round, the value would be 3 and the register would be 1.
  EXPECT_EQ(Raw(5), 0x1000u);
  EXPECT_TRUE(card_.SetAudioRate(QMX2_AUDIO_96K, QMX2Channel(3)));
  // The same channel number reaches the first audio register, the opposite of the video rule. The
  // rate is bit 18, which is 0x40000.
  EXPECT_EQ(Raw(24), 0x40000u);
  EXPECT_TRUE(card_.SetAudioRate(QMX2_AUDIO_96K, QMX2_CHANNEL2));
  EXPECT_EQ(Raw(240), 0x40000u);
  EXPECT_TRUE(card_.WriteAudioLastOut(0x1234, QMX2_CHANNEL2));
  EXPECT_EQ(Raw(242), 0x1234u);
  // Register 26 is the first channel's counterpart of 242, so this shows that a write for channel
  // 2 does not land in both.
  EXPECT_EQ(Raw(26), 0u);
  // The two selectors get different standards, so swapped or merged registers would show: the
  // codes appear in bits 8 to 10 as 3 in register 132 and 1 in register 134.
  EXPECT_TRUE(card_.SetT2FrameSyncControlStandard(QMX2_FRAMESYNC1, QMX2_STANDARD_625));
  EXPECT_TRUE(card_.SetT2FrameSyncControlStandard(QMX2_FRAMESYNC2, QMX2_STANDARD_720));
  EXPECT_EQ(Raw(132), 0x300u);
  EXPECT_EQ(Raw(134), 0x100u);
  // Starts as the value that must not come back, so the check below cannot pass on an untouched
  // variable.
  QMX2T2ColorSpaceMatrixType matrix = QMX2_CSC_MATRIX_REC709;
  Put(147, 0x40000000);
  EXPECT_TRUE(card_.GetT2ColorSpaceMatrixSelect(&matrix, QMX2_CHANNEL2));
  EXPECT_EQ(matrix, QMX2_CSC_MATRIX_REC601);
  unsigned source = 0;
  // The source is the top byte of register 64, so 0xAB000000 must be read back as 0xAB. Channel 2
  // selects 64 and not 29.
  Put(64, 0xAB000000);
  EXPECT_TRUE(card_.GetRP188Source(QMX2_CHANNEL2, &source));
  EXPECT_EQ(source, 0xABu);
}

TEST_F(RegisterMapTest, OverlappingFieldsShareTheirBits) {
  // Each case writes through one accessor, compares the whole register with raw, then reads the
  // same bits through a different accessor and compares that with expected.
  struct Case {
    const char* what;
    std::function<bool()> write;
    uint32_t reg, raw;
    std::function<uint32_t()> read;
    uint32_t expected;
  };
  // Turns a getter that fills a reference and returns success into one that returns the value. The
  // getter is captured by value because the result is stored in the table and called later, when
  // the parameter is long gone.
  auto get = [this](auto getter) {
    return [this, getter]() -> uint32_t {
      // Starts at a value that no case expects, so a getter that writes nothing is noticed.
      uint32_t v = 0xFFFF;
      // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a lambda returning
      // uint32_t does not allow.
      EXPECT_TRUE(getter(v));
      return v;
    };
  };
  const Case cases[] = {
      {"reference source bit 2 is the reference voltage",
       [&] { return card_.SetReferenceSource(QMX2_REFERENCE_ANALOG, false); }, 0, 0x1000,
       get([&](uint32_t& v) {
         // The getter wants a pointer to its own enumeration, so the value passes through x before
         // it becomes a plain number. Raw 0x1000 is bit 12, the whole of the voltage field, hence
         // 1.
         QMX2RefVoltage x{};
         bool ok = card_.GetReferenceVoltage(&x);
         v = x;
         return ok;
       }),
       1},
      {"the two analog audio levels are one field",
       [&] { return card_.SetRZ1AudioAnalogLevel(QMX2RZ1AudioLevel(2)); }, 24, 0x40000000,
       get([&](uint32_t& v) {
         // Level 2 in bits 29 and 30 is 2 << 29 = 0x40000000. The getter without RZ1 in its name
         // must find the same 2.
         QMX2AudioLevel x{};
         bool ok = card_.GetAudioAnalogLevel(&x, QMX2_CHANNEL1);
         v = x;
         return ok;
       }),
       2},
      {"the DAC 2 mode covers the LH output select",
       [&] { return card_.SetRZ1VideoDAC2Mode(QMX2T2VideoDACMode(0x1F)); }, 128, 0x1F00,
       get([&](uint32_t& v) {
         // 0x1F fills bits 8 to 12. The output select is only bits 8 and 9 of these, so it reads
         // 3.
         QMX2LHOutputSelect x{};
         bool ok = card_.GetLHAnalogOutputSelect(&x);
         v = x;
         return ok;
       }),
       3},
      {"the analog output timing's low bit is the ZAz DAC mode's high bit",
       [&] { return card_.SetT2AnalogOutHTiming(1); }, 128, 0x1000000, get([&](uint32_t& v) {
         // The timing starts at bit 24, which is also the last of the mode's bits 21 to 24. Its 1
         // therefore counts as the fourth bit of the mode, which is 8.
         QMX2ZAZVideoDACMode x{};
         bool ok = card_.GetZAZVideoDACMode(&x);
         v = x;
         return ok;
       }),
       8},
      {"SDI 1 timing covers both audio-source bits",
       [&] { return card_.SetT2SDI1OutHTiming(0xC0); }, 129, 0xC0000000, get([&](uint32_t& v) {
         // 0xC0 in the top byte sets bits 30 and 31. Each audio source is one of these bits, and a
         // * 2 + b packs the two answers into one number: 1 * 2 + 1 = 3.
         unsigned a = 0, b = 0;
         bool ok = card_.GetT2SDI1OutAudioSource(&a) && card_.GetT2SDI1OutDS2AudioSource(&b);
         v = a * 2 + b;
         return ok;
       }),
       3},
      {"SDI 2 timing covers the DS2 audio-source bit",
       [&] { return card_.SetT2SDI2OutHTiming(0x80); }, 130, 0x80000000, get([&](uint32_t& v) {
         // 0x80 sets bit 31 alone, so the first source reads 0 and the DS2 source reads 1, which
         // gives 0 * 2 + 1 = 1.
         unsigned a = 0, b = 0;
         bool ok = card_.GetT2SDI2OutAudioSource(&a) && card_.GetT2SDI2OutDS2AudioSource(&b);
         v = a * 2 + b;
         return ok;
       }),
       1},
      // The two line-21 controls pass the same mask; the driver places and
      // takes the value at the mask's lowest bit, so they are one field.
      {"line 21 pass and auto are one field", [&] { return card_.SetT2UCPassLine21(2); }, 131,
       0x20000, get([&](uint32_t& v) { return card_.GetT2UCAutoLine21(&v); }), 2},
      {"line 21 auto writes where pass reads", [&] { return card_.SetT2UCAutoLine21(1); }, 131,
       0x10000, get([&](uint32_t& v) { return card_.GetT2UCPassLine21(&v); }), 1},
      {"channel 2's output frame is register 7",
       [&] { return card_.SetOutputFrame(QMX2Channel(3), 9); }, 7, 9,
       get([&](uint32_t& v) { return card_.ReadCh2OutputFrame(&v); }), 9},
      {"register 2 is channel 1's access frame", [&] { return card_.WriteCh1PCIAccessFrame(6); }, 2,
       6, get([&](uint32_t& v) { return card_.GetPCIAccessFrame(QMX2_CHANNEL1, &v); }), 6},
      {"the mode is bit 0 of the channel control",
       [&] { return card_.SetMode(QMX2_CHANNEL1, QMX2_MODE_CAPTURE, true); }, 1, 1,
       get([&](uint32_t& v) { return card_.ReadCh1Control(&v); }), 1},
      {"the downstream HDMI fields are inside the input status",
       [&] {
         // These fields have getters only, so the register is filled directly. Returning true
         // stands for a write that succeeded, which the loop below insists on.
         Put(126, 0xC00);
         return true;
       },
       126, 0xC00, get([&](uint32_t& v) {
         QMX2LHIHDMIColorSpace space{};
         QMX2HDMIBitDepth depth{};
         unsigned whole = 0;
         bool ok = card_.GetHDMIOutDownstreamColorSpace(&space) &&
                   card_.GetHDMIOutDownstreamBitDepth(&depth) &&
                   card_.GetHDMIInputStatusRegister(&whole);
         // Bits 10 and 11 are both set, so this gives 2 + 1, and the whole register read as 0xC00
         // adds 4. Any one of the three reads going wrong changes the 7.
         v = space * 2 + depth + (whole == 0xC00 ? 4 : 0);
         return ok;
       }),
       7},
      {"the I2C data byte goes out in bits 0-7 and comes back in bits 8-15",
       [&] { return card_.SetRZ1I2C1Data(0x5A); }, 92, 0x5A, get([&](uint32_t& v) {
         // Puts a reply in bits 8 to 15 while the byte sent stays in the low bits. Reading 0x3C
         // and not 0x5A shows that the getter does not just return what was written.
         Put(92, 0x3C5A);
         return card_.GetRZ1I2C1Data(&v);
       }),
       0x3C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears each register named in the table before every case, because raw is compared with the
    // whole register and several cases share one, such as 128. A new case on another register has
    // to add it here.
    for (uint32_t reg : {0u, 1u, 2u, 7u, 24u, 92u, 126u, 128u, 129u, 130u, 131u}) Put(reg, 0);
    ASSERT_TRUE(c.write());
    // Must come before the read: the I2C case changes the register from within its read function.
    EXPECT_EQ(Raw(c.reg), c.raw);
    EXPECT_EQ(c.read(), c.expected);
  }
}

TEST_F(RegisterMapTest, FrameRateCodesSplitAcrossBitsZeroToTwoAndBit22) {
  // A code has four bits: the low three go to bits 0 to 2 and the fourth to bit 22. Code 9, for
  // example, gives 1 in the low bits and sets bit 22.
  for (uint32_t code = 0; code < 16; ++code) {
    SCOPED_TRACE(code);
    // The register starts as the opposite of the code's fourth bit: codes 8 and up must set bit 22
    // in an empty register, lower ones must clear it in a full one.
    Put(0, code & 8 ? 0 : 0xFFFFFFFF);
    ASSERT_TRUE(card_.SetFrameRate(QMX2FrameRate(code)));
    const uint32_t raw = Raw(0);
    EXPECT_EQ(raw & 7, code & 7);
    EXPECT_EQ((raw >> 22) & 1, (code >> 3) & 1);
    // 0x400007 is bit 22 plus bits 0 to 2, the two parts of the code. Everything outside them must
    // be as it was: zero, or 0xFFBFFFF8 when the register started full.
    EXPECT_EQ(raw & ~0x400007u, code & 8 ? 0u : 0xFFBFFFF8u) << "other bits kept";
    QMX2FrameRate back = QMX2_FRAMERATE_UNKNOWN;
    ASSERT_TRUE(card_.GetFrameRate(&back));
    EXPECT_EQ(back, code);
  }
  // Both halves are written even when the first write fails.
  Put(0, 0);
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
  Printed([&] { EXPECT_FALSE(card_.SetFrameRate(QMX2_FRAMERATE_5000)); });
  // Bit 22 is set although the low bits are still zero: the write that failed was the low part,
  // and the setter went on to the high part before it returned false.
  EXPECT_EQ(Raw(0), 0x400000u);
  // A failed read must fail the whole call, since one part alone would give a wrong but plausible
  // rate code.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL, 1, 1);
  QMX2FrameRate rate{};
  EXPECT_FALSE(card_.GetFrameRate(&rate));
}

TEST_F(RegisterMapTest, FrameBufferFormatAndQualityAreReadFromTheirTwoParts) {
  struct Case {
    QMX2Channel channel;
    // raw is put in register reg, and format and quality are what the two getters must make of it.
    // Both are read in each case, so bits of one that leak into the other show up as a non-zero
    // value.
    uint32_t reg, raw, format, quality;
  };
  // The format is bits 1 to 4 plus 16 for bit 6. The quality is bit 17 as its lowest bit and bits
  // 25 and 26 above that: 0x06020000 gives 1 + 2 + 4 = 7, and 0x04000000 gives 4. Channel 9 reads
  // register 5, as any channel but 1 does.
  const Case cases[] = {
      {QMX2_CHANNEL1, 1, 0x0000001E, 15, 0}, {QMX2_CHANNEL1, 1, 0x00000040, 16, 0},
      {QMX2_CHANNEL2, 5, 0x00000054, 26, 0},  // bits 1-4 hold 10, bit 6 adds 16
      {QMX2Channel(9), 5, 0x06020000, 0, 7}, {QMX2_CHANNEL1, 1, 0x04000000, 0, 4},
      {QMX2_CHANNEL2, 5, 0x00020000, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    Put(c.reg, c.raw);
    QMX2FrameBufferFormat format{};
    QMX2T2FrameBufferQuality quality{};
    ASSERT_TRUE(card_.GetFrameBufferFormat(c.channel, &format));
    ASSERT_TRUE(card_.GetFrameBufferQuality(c.channel, &quality));
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(quality, c.quality);
  }
  // All eight qualities, since each combination of the two parts must be written whole.
  for (uint32_t quality = 0; quality < 8; ++quality) {
    Put(1, 0);
    ASSERT_TRUE(card_.SetFrameBufferQuality(QMX2_CHANNEL1, QMX2T2FrameBufferQuality(quality)));
    // Quality 5 splits into 1 and 2: 1 << 17 is 0x20000 and 2 << 25 is 0x4000000, so the register
    // must hold 0x04020000.
    EXPECT_EQ(Raw(1), ((quality & 1) << 17) | ((quality >> 1) << 25));
  }
  // The quality setter stops after a failed first write.
  Put(5, 0);
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
  Printed([&] {
    // Quality 7 has bits in both parts, so a second write after the failed one would leave a mark
    // in register 5. SetFrameRate behaves the other way and writes both of its halves.
    EXPECT_FALSE(card_.SetFrameBufferQuality(QMX2_CHANNEL2, QMX2T2FrameBufferQuality(7)));
  });
  EXPECT_EQ(Raw(5), 0u);
}

TEST_F(RegisterMapTest, RP188CallsAnswerForTheChannelOnly) {
  // Mode: bit 28 for channel 1, bit 29 for channel 2, nothing for others.
  Put(0, 0);
  EXPECT_TRUE(card_.SetRP188Mode(QMX2_CHANNEL2, QMX2_RP188Mode(1)));
  EXPECT_EQ(Raw(0), 0x20000000u);
  // Channel 1 comes second, so 0x30000000 also shows that setting its bit leaves channel 2's bit
  // in place.
  EXPECT_TRUE(card_.SetRP188Mode(QMX2_CHANNEL1, QMX2_RP188Mode(1)));
  EXPECT_EQ(Raw(0), 0x30000000u);
  // The log is emptied here so that, after the two calls that follow, an empty log means the
  // channel was turned down before any driver call was made.
  cardsim::ClearCallLog();
  EXPECT_FALSE(card_.SetRP188Mode(QMX2Channel(3), QMX2_RP188Mode(0)));
  QMX2_RP188Mode mode{};
  EXPECT_FALSE(card_.GetRP188Mode(QMX2Channel(3), &mode));
  EXPECT_TRUE(cardsim::CallLog().empty()) << "a third channel touches nothing";
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
  // The result says whether the channel is one of the two, not whether the register changed: the
  // write fails, the call still returns true, and both bits stay set. A caller that must know has
  // to read the mode back.
  Printed([&] { EXPECT_TRUE(card_.SetRP188Mode(QMX2_CHANNEL2, QMX2_RP188Mode(0))); });
  EXPECT_EQ(Raw(0), 0x30000000u);
  EXPECT_TRUE(card_.GetRP188Mode(QMX2_CHANNEL1, &mode));
  EXPECT_EQ(mode, 1u);

  // Data: three whole registers per channel.
  const RP188_STRUCT tc{0x02000000, 0x12345678, 0x9ABCDEF0};
  ASSERT_TRUE(card_.SetRP188Data(QMX2_CHANNEL1, 0, tc));
  // Small distinct numbers show the order in which the three members go to registers 64, 65 and
  // 66.
  ASSERT_TRUE(card_.SetRP188Data(QMX2_CHANNEL2, 0, RP188_STRUCT{1, 2, 3}));
  EXPECT_EQ(Raw(29), tc.DBB);
  EXPECT_EQ(Raw(30), tc.Bits0_31);
  EXPECT_EQ(Raw(31), tc.Bits32_63);
  EXPECT_EQ(Raw(64), 1u);
  EXPECT_EQ(Raw(65), 2u);
  EXPECT_EQ(Raw(66), 3u);
  RP188_STRUCT back{};
  // The second argument is 5 here but was 0 for the write, and the same data comes back, so it
  // does not choose the registers.
  ASSERT_TRUE(card_.GetRP188Data(QMX2_CHANNEL1, 5, &back));
  EXPECT_EQ(back.Bits32_63, tc.Bits32_63);
  // Unlike the field accessors, which send an unexpected channel to one of their two registers,
  // these calls refuse 0 and 3.
  EXPECT_FALSE(card_.SetRP188Data(QMX2Channel(0), 0, tc));
  EXPECT_FALSE(card_.GetRP188Data(QMX2Channel(3), 0, &back));
}

TEST_F(RegisterMapTest, AudioSystemsByChannel) {
  struct Case {
    QMX2Channel channel;
    // These must match the registers the map gives for the same fields, because callers can use
    // the numbers for direct register access.
    unsigned control, source, inLast, outLast;
  };
  for (const Case& c :
       {Case{QMX2_CHANNEL1, 24, 25, 27, 26}, Case{QMX2_CHANNEL2, 240, 241, 243, 242},
        Case{QMX2Channel(3), 24, 25, 27, 26}}) {
    EXPECT_EQ(card_.GetAudioControlRegisterNumber(c.channel), c.control);
    EXPECT_EQ(card_.GetAudioSourceRegisterNumber(c.channel), c.source);
    EXPECT_EQ(card_.GetAudioInputLastRegisterNumber(c.channel), c.inLast);
    EXPECT_EQ(card_.GetAudioOutputLastRegisterNumber(c.channel), c.outLast);
  }

  struct Count {
    // before is put in the register first and after is what the whole register must then hold.
    // accepted is the setter's result.
    unsigned count;
    uint32_t before, after;
    bool accepted;
  };
  // Two bits hold the count: bit 16 tells 8 from 6, and bit 20 means 16. Each accepted row starts
  // from another count's bits, so stale ones have to be cleared: 8 turns 0x00100000 into
  // 0x00010000. The counts 2 and 12 are refused and change nothing.
  const Count counts[] = {
      {6, 0x00110000, 0x00000000, true},   {8, 0x00100000, 0x00010000, true},
      {16, 0x00010000, 0x00110000, true},  {2, 0x00010000, 0x00010000, false},
      {12, 0x00000000, 0x00000000, false},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(c.count);
    Put(240, c.before);
    EXPECT_EQ(card_.SetNumberAudioChannels(c.count, QMX2_CHANNEL2), c.accepted);
    EXPECT_EQ(Raw(240), c.after);
    // A refused count is not read back, as the register still describes the earlier one.
    if (c.accepted) {
      unsigned back = 0;
      ASSERT_TRUE(card_.GetNumberAudioChannels(&back, QMX2_CHANNEL2));
      EXPECT_EQ(back, c.count);
    }
  }

  // The 16-channel bit that would not clear leaves the card at 16.
  Put(240, 0x00100000);
  // Going from 16 to 8 means clearing bit 20 and setting bit 16. A failure on the way must be
  // reported, or the caller would lay out its samples for 8 channels.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
  Printed([&] { EXPECT_FALSE(card_.SetNumberAudioChannels(8, QMX2_CHANNEL2)); });
  unsigned still = 0;
  ASSERT_TRUE(card_.GetNumberAudioChannels(&still, QMX2_CHANNEL2));
  EXPECT_EQ(still, 16u);

  unsigned offset = 0, wrap = 0;
  // Bit 31 is the buffer size. It is set for the first system only, so the two channels must
  // answer differently.
  Put(24, 0x80000000);
  EXPECT_TRUE(card_.GetAudioReadOffset(&offset, QMX2_CHANNEL1));
  EXPECT_TRUE(card_.GetAudioWrapAddress(&wrap, QMX2_CHANNEL1));
  // With the bit set the read offset is 0x400000, and the wrap address lies 0x4000 below it.
  EXPECT_EQ(offset, 0x400000u);
  EXPECT_EQ(wrap, 0x3FC000u);
  EXPECT_TRUE(card_.GetAudioReadOffset(&offset, QMX2_CHANNEL2));
  EXPECT_TRUE(card_.GetAudioWrapAddress(&wrap, QMX2_CHANNEL2));
  // Register 240 has bit 31 clear: the read offset is 0x100000 and the wrap address 0x1000 below
  // it. Each channel follows its own register.
  EXPECT_EQ(offset, 0x100000u);
  EXPECT_EQ(wrap, 0xFF000u);
}

TEST_F(RegisterMapTest, RoutingListsAreWrittenEntryByEntry) {
  // The ten crosspoint groups and five frame registers, one byte each.
  const uint32_t regs[] = {136, 137, 138, 139, 140, 141, 163, 164, 250, 251, 2, 3, 4, 6, 7};
  CPyra2Routing routing;
  // The shift goes through 0, 8, 16 and 24. Entry 5, for example, has shift 8, mask 0xFF00 and
  // value 6, so it must leave 0x0600 in its register.
  for (uint32_t i = 0; i < kPyra2RoutingMaxEntries; ++i) {
    ASSERT_TRUE(
        routing.addWithRegisterAndValue({}, regs[i], i + 1, 0xFFu << (8 * (i % 4)), 8 * (i % 4)));
  }
  // Starting from zero makes sure that a value found later comes from the list and not from
  // before.
  for (const auto& e : routing.entries) Put(e.registerNumber, 0);
  ASSERT_TRUE(card_.OutputRoutingTable(&routing));
  for (const auto& e : routing.entries) {
    // Undoes the entry's own mask and shift, so each entry is checked wherever its byte sits.
    EXPECT_EQ((Raw(e.registerNumber) & e.mask) >> e.shift, e.value) << e.registerNumber;
  }

  // A failed write fails the list; the rest is still written.
  Put(routing.entries[14].registerNumber, 0);
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
  Printed([&] { EXPECT_FALSE(card_.OutputRoutingTable(&routing)); });
  // Entry 14 has shift 16 and value 15. It comes well after the failed write, so its value shows
  // that the loop carried on while remembering the failure for its result.
  EXPECT_EQ(Raw(routing.entries[14].registerNumber) >> routing.entries[14].shift, 15u);

  // More entries than the list holds: nothing is written.
  cardsim::ClearCallLog();
  // Set directly, because add would refuse a sixteenth entry. The count has to be checked before
  // the loop, or it would read past the fifteen slots.
  routing.numEntries = 16;
  EXPECT_FALSE(card_.OutputRoutingTable(&routing));
  routing.numEntries = 0;
  // An empty list succeeds, while a null one fails. The log is checked once after all three calls,
  // so none of them may have reached the driver.
  EXPECT_TRUE(card_.OutputRoutingTable(&routing));
  EXPECT_FALSE(card_.OutputRoutingTable(nullptr));
  EXPECT_TRUE(cardsim::CallLog().empty());
}

using BoardIdentityTest = CardTest;

// Starts without an open card, so that counting and opening boards can be watched from nothing.
// Boards are numbered from 0 in this test, in the order they are added.
TEST_F(BoardIdentityTest, TheDefaultTypeReachesTheBoardsOfThisMachine) {
  EXPECT_EQ(CQMX2Card::GetNumQMX2Boards(), 0);
  AddBoard();
  AddBoard(BOARD_ID_TAVI2, "com_qor_iokit_tavi2");
  AddBoard(BOARD_ID_ZAZ, "com_qor_iokit_marlo");
  EXPECT_EQ(CQMX2Card::GetNumQMX2Boards(), 3);
  // Counting must not leave an entry behind in this static list, which outlives any single card
  // object.
  EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty()) << "the count leaves nothing open";

  CQMX2Card card;
  // Before a board is opened the identifier is 0, so callers can ask without opening one first.
  EXPECT_EQ(card.GetBoardID(), 0u);
  // Number 2 is the third board added, so the identifier read below must be that of the last
  // AddBoard call.
  ASSERT_TRUE(card.SetBoard(2));
  EXPECT_TRUE(card.BoardOpened());
  EXPECT_EQ(card.GetBoardNumber(), 2);
  EXPECT_EQ(card.GetBoardType(), BOARDTYPE_QORTAVI);
  EXPECT_EQ(card.GetBoardID(), BOARD_ID_ZAZ);
  EXPECT_EQ(card.GetBoardSubType(), 2);
  EXPECT_EQ(card.GetButtonState(0), 2);
  // With three boards, 3 is one past the end. The failed call also closes the board that was open
  // before, so a caller cannot go on using the old one.
  EXPECT_FALSE(card.SetBoard(3));
  EXPECT_FALSE(card.BoardOpened());

  // Seven more make ten boards in all, but the count stops at 8.
  for (int i = 0; i < 7; ++i) AddBoard();
  EXPECT_EQ(CQMX2Card::GetNumQMX2Boards(), 8);
}

}  // namespace
