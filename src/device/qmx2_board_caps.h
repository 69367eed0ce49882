// What the system knows about a card model without touching the card, keyed
// by the board identifier the card reports. Pure functions: no state, no
// locks, callable before any board is opened. An identifier that no table
// lists takes the values of the tables' default row.
#pragma once

#include <cstdint>

#include "device/qmx2_enums.h"

// Memory and resources. Sizes are bytes. An audio frame is the index of the
// frame-buffer frame that holds the audio buffer; a board without one answers
// -1 (or -2 for the second) as an unsigned value.
uint32_t QMX2BoardGetNumberFrameBuffers(QMX2BoardID board);
uint32_t QMX2BoardGetFrameBufferSize(QMX2BoardID board);
uint32_t QMX2BoardGetCh2Offset(QMX2BoardID board);
uint32_t QMX2BoardGetAudioFrameBuffer(QMX2BoardID board);
uint32_t QMX2BoardGetAudioFrameBuffer2(QMX2BoardID board);
uint32_t QMX2BoardGetNumberRegisters(QMX2BoardID board);
uint32_t QMX2GetNumDMAEngines(QMX2BoardID board);
uint32_t QMX2BoardGetMaxTransferCount(QMX2BoardID board);
uint32_t QMX2BoardGetPingLED(QMX2BoardID board);

// The frame layout for a picture size and pixel format: frames that do not fit
// the board's basic frame size take two basic frames each.
uint32_t QMX2BoardGetNumberFrameBuffers(QMX2BoardID board, QMX2FrameGeometry geometry,
                                        QMX2FrameBufferFormat format);
uint32_t QMX2BoardGetFrameBufferSize(QMX2BoardID board, QMX2FrameGeometry geometry,
                                     QMX2FrameBufferFormat format);
uint32_t QMX2BoardGetAudioFrameBuffer(QMX2BoardID board, QMX2FrameGeometry geometry,
                                      QMX2FrameBufferFormat format);
uint32_t QMX2BoardGetAudioFrameBuffer2(QMX2BoardID board, QMX2FrameGeometry geometry,
                                       QMX2FrameBufferFormat format);

// Video paths.
uint32_t QMX2BoardGetNumVideoInputs(QMX2BoardID board);
uint32_t QMX2BoardGetNumVideoOutputs(QMX2BoardID board);
uint32_t QMX2BoardGetNumAnlgVideoInputs(QMX2BoardID board);
uint32_t QMX2BoardGetNumAnlgVideoOutputs(QMX2BoardID board);
uint32_t QMX2BoardGetNumHDMIVideoInputs(QMX2BoardID board);
uint32_t QMX2BoardGetNumHDMIVideoOutputs(QMX2BoardID board);
uint32_t QMX2BoardGetNumReferenceVideoInputs(QMX2BoardID board);
uint32_t QMX2BoardGetNumFrameStores(QMX2BoardID board);
uint32_t QMX2BoardGetNumCSCs(QMX2BoardID board);
uint32_t QMX2BoardGetNumLUTs(QMX2BoardID board);
uint32_t QMX2BoardGetNumFrameSyncs(QMX2BoardID board);
uint32_t QMX2BoardGetNumInputConverters(QMX2BoardID board);
uint32_t QMX2BoardGetNumOutputConverters(QMX2BoardID board);
uint32_t QMX2BoardGetNumUpConverters(QMX2BoardID board);
uint32_t QMX2BoardGetNumCrossConverters(QMX2BoardID board);
uint32_t QMX2BoardGetNumDownConverters(QMX2BoardID board);
uint32_t QMX2BoardGetDownConverterDelay(QMX2BoardID board);

// Audio channels per interface.
uint32_t QMX2BoardGetNumAnalogAudioInputChannels(QMX2BoardID board);
uint32_t QMX2BoardGetNumAESAudioInputChannels(QMX2BoardID board);
uint32_t QMX2BoardGetNumEmbeddedAudioInputChannels(QMX2BoardID board);
uint32_t QMX2BoardGetNumHDMIAudioInputChannels(QMX2BoardID board);
uint32_t QMX2BoardGetNumAnalogAudioOutputChannels(QMX2BoardID board);
uint32_t QMX2BoardGetNumAESAudioOutputChannels(QMX2BoardID board);
uint32_t QMX2BoardGetNumEmbeddedAudioOutputChannels(QMX2BoardID board);
uint32_t QMX2BoardGetNumHDMIAudioOutputChannels(QMX2BoardID board);
uint32_t QMX2BoardGetMaxAudioChannels(QMX2BoardID board);

// Yes/no features.
bool QMX2BoardIsDirectAddressable(QMX2BoardID board);
bool QMX2BoardCanDoPIO(QMX2BoardID board);
bool QMX2BoardCanDoQREZ(QMX2BoardID board);
bool QMX2BoardCanDoDVCProHD(QMX2BoardID board);
bool QMX2BoardCanDoHDV(QMX2BoardID board);
bool QMX2BoardCanDoProRes(QMX2BoardID board);
bool QMX2BoardCanDoQuarterExpand(QMX2BoardID board);
bool QMX2BoardCanDoVideoProcessing(QMX2BoardID board);
bool QMX2BoardCanDoDualLink(QMX2BoardID board);
bool QMX2BoardCanDoColorCorrection(QMX2BoardID board);
bool QMX2BoardCanDoProgrammableCSC(QMX2BoardID board);
bool QMX2BoardCanDoRP188(QMX2BoardID board);
bool QMX2BoardCanDoRGBPlusAlphaOut(QMX2BoardID board);
bool QMX2BoardCanDoSDVideo(QMX2BoardID board);
bool QMX2BoardCanDoHDVideo(QMX2BoardID board);
bool QMX2BoardCanDo2KVideo(QMX2BoardID board);
bool QMX2BoardCanDoAudio(QMX2BoardID board);
bool QMX2BoardCanDoAESAudioIn(QMX2BoardID board);
bool QMX2BoardCanDoProAudio(QMX2BoardID board);
bool QMX2BoardCanDoAnalogAudio(QMX2BoardID board);
bool QMX2BoardCanDoAnalogVideoIn(QMX2BoardID board);
bool QMX2BoardCanDoAnalogVideoOut(QMX2BoardID board);
bool QMX2BoardCanDoAudio96K(QMX2BoardID board);
bool QMX2BoardCanDoAudio2Channels(QMX2BoardID board);
bool QMX2BoardCanDoAudio6Channels(QMX2BoardID board);
bool QMX2BoardCanDoAudio8Channels(QMX2BoardID board);
bool QMX2BoardCanDoBreakoutBox(QMX2BoardID board);
bool QMX2BoardCanDoIsoConvert(QMX2BoardID board);
bool QMX2BoardCanDo3G(QMX2BoardID board);
bool QMX2BoardCanDoLTCIn(QMX2BoardID board);
bool QMX2BoardCanDoLTCOut(QMX2BoardID board);
bool QMX2BoardCanDoLTCInOnRefPort(QMX2BoardID board);
bool QMX2BoardCanDoStereoOut(QMX2BoardID board);
bool QMX2BoardCanDoAudio2(QMX2BoardID board);
bool QMX2BoardCanDoMixer2(QMX2BoardID board);
bool QMX2BoardCanDoUART2(QMX2BoardID board);
bool QMX2BoardCanDoLTC2In(QMX2BoardID board);
bool QMX2BoardCanDoLTC2Out(QMX2BoardID board);
bool QMX2BoardHasColorSpaceConverterOnChannel2(QMX2BoardID board);
bool QMX2BoardCanDoProcAmp(QMX2BoardID board);
bool QMX2BoardCanDoDSKOpacity(QMX2BoardID board);
bool QMX2BoardNeedsRoutingSetup(QMX2BoardID board);
bool QMX2BoardCanChangeFrameBufferSize(QMX2BoardID board);
bool QMX2BoardCanDoFreezeOutput(QMX2BoardID board);
bool QMX2BoardCanChangeEmbeddedAudioClock(QMX2BoardID board);
bool QMX2BoardHasSPIFlash(QMX2BoardID board);
bool QMX2BoardCanDoLTC(QMX2BoardID board);

// Accepted values.
bool QMX2BoardCanDoVideoFormat(QMX2BoardID board, QMX2VideoFormat format);
bool QMX2BoardCanDoFrameBufferFormat(QMX2BoardID board, QMX2FrameBufferFormat format);
bool QMX2BoardCanDoConversionMode(QMX2BoardID board, QMX2T2ConversionMode mode);
bool QMX2BoardCanDoInputSource(QMX2BoardID board, QMX2InputSource source);
bool QMX2BoardCanDoWidget(QMX2BoardID board, QMX2WidgetID widget);

// Analog digitiser and downstream keyer modes.
bool QMX2BoardCanDoBrightnessAdjustment(QMX2BoardID board, QMX2LSVideoADCMode mode);
bool QMX2BoardCanDoContrastAdjustment(QMX2BoardID board, QMX2LSVideoADCMode mode);
bool QMX2BoardCanDoSaturationAdjustment(QMX2BoardID board, QMX2LSVideoADCMode mode);
bool QMX2BoardCanDoHueAdjustment(QMX2BoardID board, QMX2LSVideoADCMode mode);
bool QMX2BoardCanDoDSKMode(QMX2BoardID board, QMX2DSKMode mode);

// The video format that a register state (standard, rate, geometry and the
// SMPTE 372 dual-link flag) names. Writes QMX2_FORMAT_UNKNOWN first; false
// when the state names no format (or `format` is null).
bool QMX2BoardGetVideoFormatFromState(QMX2VideoFormat* format, QMX2FrameRate rate,
                                      QMX2FrameGeometry geometry, QMX2Standard standard,
                                      uint32_t smpte372);

// Whether a board can run a rate, geometry and standard together.
bool QMX2BoardCanDoFormat(QMX2BoardID board, QMX2FrameRate rate, QMX2FrameGeometry geometry,
                          QMX2Standard standard);
