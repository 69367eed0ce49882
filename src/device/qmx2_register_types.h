// The card's register numbers and the value types of its register fields.
//
// Most field types are the hardware's own codes: the accessors pass them
// to and from the register unchanged, so each is a 32-bit enumeration that
// may hold any value, with names only for the codes this layer reasons
// about. The fields themselves (register, mask, shift) are listed in
// qmx2_register_fields.inc.
#pragma once

#include <cstdint>

#include "device/qmx2_enums.h"

// Register numbers under their hardware names. Numbers from 10000 up are
// kept by the driver, never by the card.
enum QMX2RegisterNum : uint32_t {
  RegGlobalControl = 0,
  RegCh1Control = 1,
  RegCh1PCIAccessFrame = 2,
  RegCh1OutputFrame = 3,
  RegCh1InputFrame = 4,
  RegCh2Control = 5,
  RegCh2PCIAccessFrame = 6,
  RegCh2OutputFrame = 7,
  RegCh2InputFrame = 8,
  RegVidProcControl = 9,
  RegVidProcXptControl = 10,
  RegMixerCoefficient = 11,
  RegSplitControl = 12,
  RegFlatMattleValue = 13,
  RegOutputTimingControl = 14,
  RegPanControl = 15,
  RegFlashProgramReg = 17,
  RegLineCount = 18,
  RegVideoFinePhase = 19,
  RegStatus = 21,
  RegInputStatus = 22,
  RegAudControl = 24,
  RegAudSourceSelect = 25,
  RegAudOutputLastAddr = 26,
  RegAudInputLastAddr = 27,
  RegRP188InOut1DBB = 29,
  RegRP188InOut1Bits0_31 = 30,
  RegRP188InOut1Bits32_63 = 31,
  RegDMAControl = 48,
  RegBoardID = 50,
  RegRP188InOut2DBB = 64,
  RegRP188InOut2Bits0_31 = 65,
  RegRP188InOut2Bits32_63 = 66,
  RegCh1ColorCorrectioncontrol = 68,
  RegCh2ColorCorrectioncontrol = 69,
  RegRZ1AnalogInputStatus = 81,
  RegAnalogInputFormatSelection = 82,
  RegRZ1ProcAmpC1Y_C1CB = 84,
  RegRZ1ProcAmpC1CR_C2CB = 85,
  RegRZ1ProcAmpC2CROffsetY = 86,
  RegRZ1AudioDelay = 87,
  RegRZ1I2CControl = 90,
  RegRZ1I2C1Address = 91,
  RegRZ1I2C1Data = 92,
  RegRZ1I2C2Address = 93,
  RegRZ1I2C2Data = 94,
  RegRZ1ReferenceSelect = 95,
  RegAverageAudioLevelChan1_2 = 96,
  RegLTCTimecodeLow = 112,
  RegLTCTimecodeHigh = 113,
  RegHDMIOutControl = 125,
  RegHDMIInputStatus = 126,
  RegHDMIInputControl = 127,
  RegT2AnalogOutControl = 128,
  RegT2SDIOut1Control = 129,
  RegT2SDIOut2Control = 130,
  RegT2ConversionControl = 131,
  RegT2FrameSync1Control = 132,
  RegT2FrameSync2Control = 134,
  kT2RegXptSelectGroup1 = 136,
  kT2RegXptSelectGroup2 = 137,
  kT2RegXptSelectGroup3 = 138,
  kT2RegXptSelectGroup4 = 139,
  kT2RegXptSelectGroup5 = 140,
  kT2RegXptSelectGroup6 = 141,
  RegT2CSCoefficients1_2 = 142,
  RegT2CSCoefficients3_4 = 143,
  RegT2CS2Coefficients1_2 = 147,
  RegT2CS2Coefficients3_4 = 148,
  kT2RegXptSelectGroup7 = 163,
  kT2RegXptSelectGroup8 = 164,
  RegAFDVANCGrabber = 167,
  RegRZ1DownConverter2Control = 168,
  RegAFDVANCInserterSDI1 = 171,
  RegAFDVANCInserterSDI2 = 172,
  RegAudioChannelMappingCh1 = 173,  // channel n: 172 + n, up to 180
  RegSDIInput3GStatus = 232,
  kRegAud2Control = 240,
  kRegAud2SourceSelect = 241,
  kRegAud2OutputLastAddr = 242,
  kRegAud2InputLastAddr = 243,
  kRegVidProc2Control = 247,
  kRegMixer2Coefficient = 248,
  kRegFlatMattle2Value = 249,
  kT2RegXptSelectGroup9 = 250,
  kT2RegXptSelectGroup10 = 251,

  // Kept by the driver.
  kRegDriverInputVideoSelect = 10010,
  kRegDriverSecondaryVideoFormat = 10011,
  kRegDriverEveryFrameTaskMode = 10022,
  kRegDriverColorMatrixMode = 10026,
  kRegDriverGammaMode = 10027,
  kRegDriverLoadedLutType = 10028,
  kRegDriverRGBRange = 10029,
  kRegDriverReferenceSource = 10032,
};

// ---- Field codes this layer reasons about ----------------------------------

// Channel direction (register 1 / 5 bit 0).
enum QMX2Mode : uint32_t {
  QMX2_MODE_DISPLAY = 0,
  QMX2_MODE_CAPTURE = 1,
};

// Which of the two frame synchronisers a field belongs to.
enum QMX2T2FrameSyncSelect : uint32_t {
  QMX2_FRAMESYNC1 = 0,
  QMX2_FRAMESYNC2 = 1,
};

// The SDI input the driver treats as the card's input.
enum QMX2T2InputVideoSelect : uint32_t {
  QMX2_INPUTVIDEO_SDI1 = 0,
  QMX2_INPUTVIDEO_SDI2 = 1,
};

// Output LUT contents; every value other than 3-6 is linear.
enum QMX2LutType : uint32_t {
  QMX2_LUT_LINEAR = 2,
  QMX2_LUT_GAMMA22 = 3,        // gamma 1.8 to 2.2, full range
  QMX2_LUT_REC709 = 4,         // gamma 1.8 to the Rec. 709 curve, full range
  QMX2_LUT_GAMMA22_VIDEO = 5,  // as 3 over levels 64-940
  QMX2_LUT_REC709_VIDEO = 6,   // as 4 over levels 64-940
};

// The colour-space converter's matrix.
enum QMX2T2ColorSpaceMatrixType : uint32_t {
  QMX2_CSC_MATRIX_REC709 = 0,
  QMX2_CSC_MATRIX_REC601 = 1,
};

// The colour-space converter's RGB black level.
enum QMX2T2RGBBlackRange : uint32_t {
  QMX2_RGB_BLACK_FULL = 0,
  QMX2_RGB_BLACK_SMPTE = 1,
};

// Which LUT bank the register window shows: two per channel.
enum QMX2ColorCorrectionHostAccessBank : uint32_t {
  QMX2_CCHOSTACCESS_CH1BANK0 = 0,
  QMX2_CCHOSTACCESS_CH1BANK1 = 1,
  QMX2_CCHOSTACCESS_CH2BANK0 = 2,
  QMX2_CCHOSTACCESS_CH2BANK1 = 3,
};

// ---- Hardware codes with names ----------------------------------------------

// What the output locks to (register 0 bits 10-12).
enum QMX2ReferenceSource : uint32_t {
  QMX2_REFERENCE_EXTERNAL = 0,
  QMX2_REFERENCE_INPUT1 = 1,
  QMX2_REFERENCE_INPUT2 = 2,
  QMX2_REFERENCE_FREERUN = 3,
  QMX2_REFERENCE_ANALOG = 4,
  QMX2_REFERENCE_HDMI = 5,
};

// Which way the lines of a frame lie in memory.
enum QMX2VideoFrameBufferOrientation : uint32_t {
  QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN = 0,
  QMX2_FRAMEBUFFER_ORIENTATION_BOTTOMUP = 1,
};

enum QMX2ColorCorrectionMode : uint32_t {
  QMX2_CCMODE_OFF = 0,
  QMX2_CCMODE_ON = 1,
};

enum QMX2AudioLoopBack : uint32_t {
  QMX2_AUDIO_LOOPBACK_OFF = 0,
  QMX2_AUDIO_LOOPBACK_ON = 1,
};

// The HDMI output's format (register 125) and what the sink asks for
// (register 126).
enum QMX2HDMIProtocol : uint32_t {
  QMX2_HDMI_PROTOCOL_HDMI = 0,
  QMX2_HDMI_PROTOCOL_DVI = 1,
};
enum QMX2LHIHDMIColorSpace : uint32_t {
  QMX2_LHIHDMI_COLORSPACE_YCBCR = 0,
  QMX2_LHIHDMI_COLORSPACE_RGB = 1,
};
enum QMX2HDMIBitDepth : uint32_t {
  QMX2_HDMI_8BIT = 0,
  QMX2_HDMI_10BIT = 1,
};
enum QMX2HDMIAudioChannels : uint32_t {
  QMX2_HDMI_AUDIO_8CHANNELS = 0,
  QMX2_HDMI_AUDIO_2CHANNELS = 1,
};

// ---- Plain hardware codes ---------------------------------------------------

enum QMX2RefVoltage : uint32_t {};
enum QMX2HDMIRange : uint32_t {};
enum QMX2RegWriteMode : uint32_t {};
enum QMX2_RP188Mode : uint32_t {};
enum QMX2T2QuarterSizeExpandMode : uint32_t {};
enum QMX2FrameBufferMode : uint32_t {};
enum QMX2T2EncodeAsPSF : uint32_t {};
enum QMX2T2Framesize : uint32_t {};
enum QMX2T2FrameBufferQuality : uint32_t {};
enum QMX2VANCDataShiftMode : uint32_t {};
enum QMX2VideoLimiting : uint32_t {};
enum QMX2RZ1OutputTone : uint32_t {};
enum QMX2RZ1AudioTone : uint32_t {};
enum QMX2EncodedAudioMode : uint32_t {};
enum QMX2RZ1AudioLevel : uint32_t {};
enum QMX2AudioLevel : uint32_t {};
enum QMX2AudioBufferSize : uint32_t {};
enum QMX2EmbeddedAudioInput : uint32_t {};
enum QMX2EmbeddedAudioClock : uint32_t {};
enum QMX2RZ1ReferenceSelect : uint32_t {};
enum QMX2RZ1FreezeOutput : uint32_t {};
enum QMX2HDMIColorSpace : uint32_t {};
enum QMX2LHOutputSelect : uint32_t {};
enum QMX2T2DownConvertMode : uint32_t {};
enum QMX2T2UpConvertMode : uint32_t {};
enum QMX2T2IsoConvertMode : uint32_t {};
enum QMX2AFDInsertCode : uint32_t {};
enum QMX2AFDInsertAspectRatio : uint32_t {};
enum QMX2AFDInsertMode : uint32_t {};
enum QMX2AudioChannelMapping : uint32_t {};

// ---- Video processor (registers 9 and 12) -------------------------------------

// Channel 1's processing mode; register 9 bits 0-5 hold its code (0: 5,
// 1: 9, 2: 1).
enum QMX2Ch1VidProcMode : uint32_t {
  QMX2_CH1VIDPROC_MODE0 = 0,
  QMX2_CH1VIDPROC_MODE1 = 1,
  QMX2_CH1VIDPROC_MODE2 = 2,
};
// Channel 2's output (register 9 bits 8-9).
enum QMX2Ch2OutputMode : uint32_t {};
// The wipe (register 12 bits 30-31): a split or a slit, its edge along the
// picture's width or its height.
enum QMX2SplitMode : uint32_t {
  QMX2_SPLITMODE_HORIZONTAL_SPLIT = 0,
  QMX2_SPLITMODE_VERTICAL_SPLIT = 1,
  QMX2_SPLITMODE_HORIZONTAL_SLIT = 2,
  QMX2_SPLITMODE_VERTICAL_SLIT = 3,
};

// The colour-space converter's ten custom coefficients; 2n-1 and 2n share
// one register.
struct ColorSpaceConverterCustomCoefficients {
  uint32_t Coefficient1;
  uint32_t Coefficient2;
  uint32_t Coefficient3;
  uint32_t Coefficient4;
  uint32_t Coefficient5;
  uint32_t Coefficient6;
  uint32_t Coefficient7;
  uint32_t Coefficient8;
  uint32_t Coefficient9;
  uint32_t Coefficient10;
};
static_assert(sizeof(ColorSpaceConverterCustomCoefficients) == 40);
