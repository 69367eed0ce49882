// CQMX2Card: one opened card. It adds no data to its driver connection,
// only operations: identity, interrupt enables, subscriptions and waits,
// DMA between host memory and the card's frame buffers, and the Carousel
// frame ring. The register accessors build on ReadRegister and
// WriteRegister.
//
// Where things live: the field accessors are rows of
// qmx2_register_fields.inc (listed by name in qmx2_register_accessors.txt,
// which scripts/list-register-accessors writes); one qmx2_card_*.cpp per
// group of operations (format, routing, DMA, Carousel, interrupts, timing,
// LUTs, converters, input); enumerations and their texts in qmx2_enums.h
// and qmx2_enum_tables.cpp; what each board model can do in
// qmx2_board_caps; frame layouts per standard and frame-buffer format, and
// the line makers, in qmx2_signal_utils.h; the driver calls behind it all
// in qmx2_driver_interface.h.
//
// Adding a register field: one row in qmx2_register_fields.inc, then run
// scripts/list-register-accessors. A frame-buffer format or standard: its
// column in qmx2_signal_utils.cpp's layout table, its row in
// qmx2_board_caps.cpp.
#pragma once

#include <type_traits>

#include "device/crp188.h"
#include "device/qmx2_carousel_records.h"
#include "device/qmx2_mac_driver_interface.h"
#include "device/qmx2_register_types.h"
#include "device/qmx2_routing.h"

class CQMX2Card : public CQMX2MacDriverInterface {
 public:
  // Unopened.
  CQMX2Card() = default;
  // Opens the board with each type of the mask in turn (2, 4, 8, 0x40 and
  // 0x80; the other bits are ignored) until one opens; callers test
  // BoardOpened().
  CQMX2Card(unsigned short boardNumber, bool displayErrors, unsigned short boardTypeMask,
            const char* hostName);
  ~CQMX2Card() override;
  CQMX2Card(const CQMX2Card&) = default;
  CQMX2Card& operator=(const CQMX2Card&) = default;

  // ---- Identity -----------------------------------------------------------
  bool BoardOpened() const { return boardOpened_; }
  unsigned short GetBoardNumber() const { return boardNumber_; }
  QMX2BoardType GetBoardType() const { return boardType_; }

  // ==== Register model =======================================================
  // Every operation below works through ReadRegister and WriteRegister (and
  // the register window for LUTs); none takes a lock. Callers configure a
  // card from one thread.

  // ---- Virtual operations added here, in slot order ------------------------
  // Opens the board as the type this machine's driver serves.
  virtual bool SetBoard(unsigned short board);
  // The design to load so that `format` (0: the current format) can run, or
  // 0 when the loaded one will do; conversion designs only when allowed.
  virtual QMX2T2BitFileType BitfileSwitchNeeded(QMX2BoardID board, QMX2VideoFormat format,
                                                bool allowConversionDesigns);
  // Asks the driver for the design `format` needs; true when a switch was
  // needed and the driver took the request.
  virtual bool CheckBitfile(QMX2VideoFormat format);
  // -1, 0 or 1 as FormatSize(a) is smaller than, equal to or larger than
  // FormatSize(b).
  virtual int FormatCompare(QMX2VideoFormat a, QMX2VideoFormat b);
  // Lines of the format's raster (1080, 720, 525, 625, 1556); 0 for others.
  virtual int FormatSize(QMX2VideoFormat format);

  // ---- Board identity --------------------------------------------------------
  // Register 50; 0 on a card that is not open.
  QMX2BoardID GetBoardID();
  // 1 for the 22-series SD and HD boards opened as their own type, 0 for
  // the others of those types, 2 for every other type.
  int GetBoardSubType();
  // Boards 0, 1, ... up to 8 that open in a row.
  static int GetNumQMX2Boards();
  int GetButtonState(int button);

  // ---- Field accessors (qmx2_register_fields.inc) -----------------------------
  // One register call each; the result is the call's.
#define QMX2_SET_ARGS_ONE(T) T value
#define QMX2_SET_ARGS_VID(T) QMX2Channel channel, T value
#define QMX2_SET_ARGS_RPS(T) QMX2Channel channel, T value
#define QMX2_SET_ARGS_CSC(T) T value, QMX2Channel channel
#define QMX2_SET_ARGS_AUD(T) T value, QMX2Channel channel
#define QMX2_SET_ARGS_FS(T) QMX2T2FrameSyncSelect select, T value
#define QMX2_GET_ARGS_ONE(T) T* value
#define QMX2_GET_ARGS_VID(T) QMX2Channel channel, T *value
#define QMX2_GET_ARGS_RPS(T) QMX2Channel channel, T *value
#define QMX2_GET_ARGS_CSC(T) T *value, QMX2Channel channel
#define QMX2_GET_ARGS_AUD(T) T *value, QMX2Channel channel
#define QMX2_GET_ARGS_FS(T) QMX2T2FrameSyncSelect select, T *value
#define QMX2_DECLARE_GS(SEL, NAME, T)     \
  bool Set##NAME(QMX2_SET_ARGS_##SEL(T)); \
  bool Get##NAME(QMX2_GET_ARGS_##SEL(T));
#define QMX2_DECLARE_G(SEL, NAME, T) bool Get##NAME(QMX2_GET_ARGS_##SEL(T));
#define QMX2_DECLARE_S(SEL, NAME, T) bool Set##NAME(QMX2_SET_ARGS_##SEL(T));
#define QMX2_DECLARE_RW(SEL, NAME, T)       \
  bool Write##NAME(QMX2_SET_ARGS_##SEL(T)); \
  bool Read##NAME(QMX2_GET_ARGS_##SEL(T));
#define QMX2_DECLARE_R(SEL, NAME, T) bool Read##NAME(QMX2_GET_ARGS_##SEL(T));
#define QMX2_DECLARE_W(SEL, NAME, T) bool Write##NAME(QMX2_SET_ARGS_##SEL(T));
#define QMX2_FIELD(ACCESS, SEL, NAME, T, FIRST, SECOND, MASK, SHIFT) \
  QMX2_DECLARE_##ACCESS(SEL, NAME, T)
#include "device/qmx2_register_fields.inc"
#undef QMX2_FIELD
#undef QMX2_DECLARE_GS
#undef QMX2_DECLARE_G
#undef QMX2_DECLARE_S
#undef QMX2_DECLARE_RW
#undef QMX2_DECLARE_R
#undef QMX2_DECLARE_W

  // ---- Fields written in two parts, and setters with more to do --------------
  // Rate code bits 0-2 in register 0 bits 0-2, bit 3 in bit 22. The setter
  // writes both parts even when the first fails.
  bool SetFrameRate(QMX2FrameRate rate);
  bool GetFrameRate(QMX2FrameRate* rate);
  // Format bits 0-3 in register 1 / 5 bits 1-4, bit 4 in bit 6.
  bool GetFrameBufferFormat(QMX2Channel channel, QMX2FrameBufferFormat* format);
  // Quality bit 0 in bit 17, bits 1-2 in bits 25-26; the setter stops after
  // a failed first write.
  bool SetFrameBufferQuality(QMX2Channel channel, QMX2T2FrameBufferQuality quality);
  bool GetFrameBufferQuality(QMX2Channel channel, QMX2T2FrameBufferQuality* quality);
  // Register 0 bit 28 (channel 1) or 29 (channel 2). True for channels 1 and
  // 2 whatever the driver answers; false, touching nothing, for others.
  bool SetRP188Mode(QMX2Channel channel, QMX2_RP188Mode mode);
  bool GetRP188Mode(QMX2Channel channel, QMX2_RP188Mode* mode);
  // The three words at registers 29-31 (channel 1) or 64-66 (channel 2);
  // the frame is not used. Channel rule and result as for the mode.
  bool SetRP188Data(QMX2Channel channel, unsigned frame, RP188_STRUCT data);
  bool GetRP188Data(QMX2Channel channel, unsigned frame, RP188_STRUCT* data);
  // Writes the mode bit, then checks the loaded design unless told to skip;
  // the result is the write's.
  bool SetMode(QMX2Channel channel, QMX2Mode mode, bool skipBitfileCheck);
  // Driver registers 10011 and 10010, then a design check; the result is
  // the write's.
  bool SetT2SecondaryVideoFormat(QMX2VideoFormat format);
  bool SetT2InputVideoSelect(QMX2T2InputVideoSelect select);

  // ---- Audio systems (channel 2: system 2, any other value: system 1) --------
  unsigned GetAudioControlRegisterNumber(QMX2Channel channel);
  unsigned GetAudioSourceRegisterNumber(QMX2Channel channel);
  unsigned GetAudioInputLastRegisterNumber(QMX2Channel channel);
  unsigned GetAudioOutputLastRegisterNumber(QMX2Channel channel);
  // 6, 8 or 16 channels; any other count is refused without a write.
  bool SetNumberAudioChannels(unsigned count, QMX2Channel channel);
  bool GetNumberAudioChannels(unsigned* count, QMX2Channel channel);
  // Where the audio buffer is read from and where it wraps, by its size.
  bool GetAudioReadOffset(unsigned* offset, QMX2Channel channel);
  bool GetAudioWrapAddress(unsigned* address, QMX2Channel channel);

  // ---- Video format and frame buffers ------------------------------------------
  // Programs standard, geometry, rate and dual-link bit of `format`, the
  // output timing (kept as offsets from the nominal timing, or reset), the
  // colour-space matrix and the output LUT, switching the FPGA design first
  // when needed. False without a write for a format that names no raster
  // or on a card that is not open; false after the fact when a step fails
  // (what was written stays written).
  bool SetVideoFormat(QMX2VideoFormat format, bool keepTiming);
  // The format register 0 names; false, through DisplayQMX2Error, when it
  // names none, and when a read fails.
  bool GetVideoFormat(QMX2VideoFormat* format);
  // Writes the geometry and keeps the object's frame size and count in step
  // with it (audio suspended around a size change when asked).
  bool SetFrameGeometry(QMX2FrameGeometry geometry, bool suspendAudio);
  // Channel 2 cannot take the 8-bit quarter-resolution format.
  bool SetFrameBufferFormat(QMX2Channel channel, QMX2FrameBufferFormat format,
                            bool skipBitfileCheck);
  bool GetFrameInfo(QMX2Channel channel, QMX2FrameGeometry* geometry,
                    QMX2FrameBufferFormat* format);
  // Of the two channels' formats, the one with the larger frames.
  bool GetLargestFrameBufferFormatInUse(QMX2FrameBufferFormat* format);
  // Whether the board resizes its frames between the two layouts.
  bool IsBufferSizeChangeRequired(QMX2Channel channel, QMX2FrameGeometry geometry,
                                  QMX2FrameBufferFormat formatA, QMX2FrameBufferFormat formatB);
  bool IsBufferSizeChangeRequired(QMX2Channel channel, QMX2FrameGeometry geometryA,
                                  QMX2FrameGeometry geometryB, QMX2FrameBufferFormat format);
  bool GetActiveFramebufferSize(SIZE* size);
  bool GetNumberActiveLines(unsigned* lines);
  bool IsSDStandard(bool* sd);
  bool IsProgressiveStandard(bool* progressive);
  // Vertical-ancillary geometries of the current standard.
  bool GetEnableVANCData(bool* enabled, bool* tall = nullptr);
  bool SetEnableVANCData(bool enable, bool tall);
  bool SetEnableVANCData(bool enable, bool tall, QMX2Standard standard, QMX2FrameGeometry geometry);
  // Writes the channel's access frame; waits for one output vertical when
  // asked. The result is the write's.
  bool SetPCIAccessFrame(QMX2Channel channel, unsigned frame, bool waitForVertical);
  // Swaps the channel's access and output frames.
  bool FlipFlopPage(QMX2Channel channel);
  // Frame memory, mapped on demand.
  bool GetBaseAddress(unsigned** base);
  // The channel's current access frame in frame memory; false when the
  // board shows that channel through no window.
  bool GetBaseAddress(QMX2Channel channel, unsigned** frame);
  bool GetRegisterBaseAddress(unsigned reg, unsigned** address);
  bool GetPyra2FlashBaseAddress(unsigned** address);
  bool IsXilinxProgrammed();
  // Refused on a board whose identifier reads 0.
  bool SetRegisterWritemode(QMX2RegWriteMode mode);

  // ---- Input formats and reference -------------------------------------------------
  // A format from rate and standard (0 when none matches), with the 3 Gb/s
  // level-B and 2048-wide refinements, from a scan-geometry code, or from
  // one input's status byte.
  static QMX2VideoFormat GetQMX2VideoFormat(QMX2FrameRate rate, QMX2Standard standard);
  static QMX2VideoFormat GetQMX2VideoFormat(QMX2FrameRate rate, QMX2Standard standard, bool threeGb,
                                            unsigned char scanGeometry);
  static QMX2VideoFormat GetQMX2VideoFormat(QMX2FrameRate rate, unsigned char scanGeometry,
                                            bool progressive, bool threeGb);
  static QMX2VideoFormat GetQMX2VideoFormat(QMX2FrameRate rate, unsigned char scanGeometry,
                                            bool progressive);
  static QMX2VideoFormat GetQMX2VideoFormat(unsigned char status, unsigned char rateHigh);
  // What the inputs carry; 0 when nothing usable is seen or a read fails.
  QMX2VideoFormat GetInput1VideoFormat();
  QMX2VideoFormat GetInput2VideoFormat();
  QMX2VideoFormat GetReferenceVideoFormat();
  QMX2VideoFormat GetAnalogInputVideoFormat();
  QMX2VideoFormat GetHDMIInputVideoFormat();
  QMX2VideoFormat GetAnalogCompositeInputVideoFormat();
  QMX2VideoFormat GetRZ1AnalogCompositeInputVideoFormat();
  // Input 0 SDI 1, then the board's further inputs in its own order.
  QMX2VideoFormat GetInputVideoFormat(int input);
  bool GetReferenceSource(QMX2ReferenceSource* source, bool driverManaged);
  bool SetReferenceSource(QMX2ReferenceSource source, bool driverManaged);

  // ---- Output LUT and colour-space converter ----------------------------------------
  // 1024 levels of the LUT type's curve (direction 0 or not), 0-1023 scale.
  static bool GenerateGammaTable(QMX2LutType type, int direction, double* table);
  // Loads 1024 levels into every colour of the channel's bank through the
  // register window.
  bool DownloadLUTToHW(const double* table, QMX2Channel channel, int bank);
  // Loads the LUT the driver's gamma settings ask for `format` (0: the
  // current one) unless it is loaded already; the loaded type is recorded
  // only when every load went through.
  bool UpdateT2LUTSelect(QMX2VideoFormat format, bool apply);
  // Sets channel 1's matrix and black range from the driver's settings.
  bool UpdateT2ColorSpaceMatrixSelect(QMX2VideoFormat format, bool apply);
  bool SetT2ColorSpaceCustomCoefficients(ColorSpaceConverterCustomCoefficients coefficients,
                                         QMX2Channel channel);
  bool GetT2ColorSpaceCustomCoefficients(ColorSpaceConverterCustomCoefficients* coefficients,
                                         QMX2Channel channel);
  bool SetT2ColorSpaceCustomCoefficients12Bit(ColorSpaceConverterCustomCoefficients coefficients,
                                              QMX2Channel channel);
  bool GetT2ColorSpaceCustomCoefficients12Bit(ColorSpaceConverterCustomCoefficients* coefficients,
                                              QMX2Channel channel);

  // ---- Output timing (register 14: horizontal bits 0-15, vertical 16-31) -------
  // Nominal, minimum and maximum timing of the current format on this board.
  bool GetNominalMinMaxHV(int* nominalH, int* minH, int* maxH, int* nominalV, int* minV, int* maxV);
  // Offsets from the nominal timing, clamped to the board's range.
  bool SetVideoHOffset(int offset);
  bool SetVideoVOffset(int offset);
  bool GetVideoHOffset(int* offset);
  bool GetVideoVOffset(int* offset);

  // ---- Routing ------------------------------------------------------------------
  // Writes each entry of the list in order; a list longer than its 15
  // slots is refused without a write. False when any write failed (the
  // others are written all the same).
  bool OutputRoutingTable(Pyra2RoutingTable* table);
  // Zeroes every crosspoint group (registers 136-141, 163, 164, 250, 251);
  // false when a write failed (the others are written all the same).
  bool ClearRouting();
  // Gives SDI output 1 (channel 1) or 2 (any other channel) the standard of
  // the signal routed to it, following the crosspoints back to a frame
  // buffer, an SDI input or the converter. False without a write when the
  // path leads nowhere known, loops, is longer than six sources, or its
  // source carries no standard.
  bool SetPyra2VideoOutputStandard(QMX2Channel channel);

  // ---- Up/down/cross converter and analog converters ----------------------------
  // Programs the converter (register 131) for the mode and asks the driver
  // for the design that runs it, on the boards that switch designs. Modes
  // above 24 are refused without a write; a mode the Tavi 2's designs
  // cannot run is written and then refused.
  bool SetT2ConversionMode(QMX2T2ConversionMode mode);
  // The mode register 131's standards name (QMX2_CONVERSIONMODE_UNKNOWN
  // when none); false for an input standard above 625.
  bool GetT2ConversionMode(QMX2T2ConversionMode* mode);
  // The LH model's analog output: DAC mode and standard (register 128)
  // from one mode number (0-14). The converter has no XVGA and no 2K
  // modes: ZAZVideoDACHasMode says which modes it takes.
  static bool ZAZVideoDACHasMode(QMX2T2VideoDACMode mode);
  bool SetZAZVideoDACMode(QMX2T2VideoDACMode mode);
  bool GetZAZVideoDACMode(QMX2T2VideoDACMode* mode);
  // The analog input digitiser's mode (register 128 bits 16-20); on boards
  // with a processing amplifier its settings are restored four output
  // verticals later, when the digitiser has settled.
  bool SetLSVideoADCMode(QMX2LSVideoADCMode mode);
  static bool IsSDVideoADCMode(QMX2LSVideoADCMode mode) { return mode < 12; }
  static bool IsHDVideoADCMode(QMX2LSVideoADCMode mode) { return mode > 11; }

 protected:
  // The status register an input's detected format comes from.
  enum class InputStatus { kSDI1, kSDI2, kReference, kAnalog, kHDMI, kNone };
  // The format the input shows (0 when nothing usable); false when its
  // status register could not be read.
  bool DetectVideoFormat(InputStatus source, QMX2VideoFormat* format);
  QMX2VideoFormat DetectedVideoFormat(InputStatus source);
  // The status behind GetInputVideoFormat(input) on this board (kNone for
  // an input it does not have); false when the board identifier could not
  // be read.
  bool InputStatusOf(int input, InputStatus* source);
  // GetVideoFormat without its message: the format register 0 names (0
  // when none) and its standard; false when a read failed.
  bool ReadVideoFormat(QMX2VideoFormat* format, QMX2Standard* standard);

 private:
  template <typename T>
  bool WriteField(unsigned reg, unsigned mask, unsigned shift, T value) {
    unsigned bits;
    if constexpr (std::is_same_v<T, bool>) {
      bits = value ? 1u : 0u;
    } else {
      bits = static_cast<unsigned>(value);
    }
    return WriteRegister(reg, bits, mask, shift);
  }
  template <typename T>
  bool ReadField(unsigned reg, unsigned mask, unsigned shift, T* value) {
    if (!value) return false;
    unsigned bits = 0;
    const bool ok = ReadRegister(reg, &bits, mask, shift);
    if constexpr (std::is_same_v<T, bool>) {
      *value = bits != 0;
    } else {
      *value = static_cast<T>(bits);
    }
    return ok;
  }
  // The design request behind CheckBitfile: none needed, requested, or
  // refused by the driver.
  enum class BitfileRequest { kNone, kSwitched, kFailed };
  BitfileRequest RequestBitfile(QMX2VideoFormat format);
  // Waits until the line counter comes round to where it was; false when it
  // has not within a few frames' time, or a read fails.
  bool WaitOneFrame();

 protected:
  // The clock that bounds that wait, in milliseconds: the system's tick
  // count. A card whose line counter moves with its reads rather than with
  // time may be given one that moves with the reads too.
  virtual unsigned FrameWaitClockMs();

 public:
  // ---- Interrupt enables (the driver delivers every kind; these keep the
  // calls of the interface) ---------------------------------------------------
  bool EnableVerticalInterrupt(QMX2InterruptMask mask);
  bool DisableVerticalInterrupt();
  bool EnableInput1Interrupt();
  bool DisableInput1Interrupt();
  bool EnableInput2Interrupt();
  bool DisableInput2Interrupt();
  bool EnableAudioInterrupt();
  bool DisableAudioInterrupt();
  bool EnableAudioInWrapInterrupt();
  bool DisableAudioInWrapInterrupt();
  bool EnableAudioOutWrapInterrupt();
  bool DisableAudioOutWrapInterrupt();
  bool EnableUartTxInterrupt();
  bool DisableUartTxInterrupt();
  bool EnableUartRxInterrupt();
  bool DisableUartRxInterrupt();
  bool EnableAuxVerticalInterrupt();
  bool DisableAuxVerticalInterrupt();
  // Register 20, whole.
  bool GetCurrentInterruptMask(QMX2InterruptMask* mask);

  // ---- Event subscriptions; subscribing to a vertical or audio kind resets
  // its event counter (the auxiliary vertical counter keeps its value) ------
  bool SubscribeChangeEvent();
  bool UnsubscribeChangeEvent();
  bool SubscribeOutputVerticalEvent();
  bool UnsubscribeOutputVerticalEvent();
  bool SubscribeInput1VerticalEvent();
  bool UnsubscribeInput1VerticalEvent();
  bool SubscribeInput2VerticalEvent();
  bool UnsubscribeInput2VerticalEvent();
  bool SubscribeAudioInterruptEvent();
  bool UnsubscribeAudioInterruptEvent();
  bool SubscribeAudioInWrapInterruptEvent();
  bool UnsubscribeAudioInWrapInterruptEvent();
  bool SubscribeAudioOutWrapInterruptEvent();
  bool UnsubscribeAudioOutWrapInterruptEvent();
  bool SubscribeUartTxInterruptEvent();
  bool UnsubscribeUartTxInterruptEvent();
  bool SubscribeUartRxInterruptEvent();
  bool UnsubscribeUartRxInterruptEvent();
  bool SubscribeAuxVerticalInterruptEvent();
  bool UnsubscribeAuxVerticalInterruptEvent();
  bool SubscribeDMA1InterruptEvent();
  bool UnsubscribeDMA1InterruptEvent();
  bool SubscribeDMA2InterruptEvent();
  bool UnsubscribeDMA2InterruptEvent();
  bool SubscribeDMA3InterruptEvent();
  bool UnsubscribeDMA3InterruptEvent();
  bool SubscribeDMA4InterruptEvent();
  bool UnsubscribeDMA4InterruptEvent();

  // ---- Running interrupt counts from the driver -----------------------------
  bool GetOutputVerticalInterruptCount(unsigned* count);
  bool GetInput1VerticalInterruptCount(unsigned* count);
  bool GetInput2VerticalInterruptCount(unsigned* count);
  bool GetAudioInterruptCount(unsigned* count);
  bool GetAudioInWrapInterruptCount(unsigned* count);
  bool GetAudioOutWrapInterruptCount(unsigned* count);
  bool GetAuxVerticalInterruptCount(unsigned* count);

  // ---- Event counters kept in the object; each always succeeds ------------
  bool GetOutputVerticalEventCount(unsigned* count);
  bool SetOutputVerticalEventCount(unsigned count);
  bool GetInput1VerticalEventCount(unsigned* count);
  bool SetInput1VerticalEventCount(unsigned count);
  bool GetInput2VerticalEventCount(unsigned* count);
  bool SetInput2VerticalEventCount(unsigned count);
  bool GetAudioInterruptEventCount(unsigned* count);
  bool SetAudioInterruptEventCount(unsigned count);
  bool GetAudioInWrapInterruptEventCount(unsigned* count);
  bool SetAudioInWrapInterruptEventCount(unsigned count);
  bool GetAudioOutWrapInterruptEventCount(unsigned* count);
  bool SetAudioOutWrapInterruptEventCount(unsigned count);
  bool GetAuxVerticalEventCount(unsigned* count);
  bool SetAuxVerticalEventCount(unsigned count);

  // ---- Waits: true when the interrupt came within the time-out -------------
  bool WaitForVerticalInterrupt();      // 50 ms
  bool WaitForInput1Vertical();         // 50 ms
  bool WaitForInput2Vertical();         // 50 ms
  bool WaitForAudioInterrupt();         // 80 ms
  bool WaitForAudioInWrapInterrupt();   // 3000 ms
  bool WaitForAudioOutWrapInterrupt();  // 3000 ms
  bool WaitForAuxVerticalInterrupt();   // 50 ms
  bool WaitForDMA1Interrupt();          // 100 ms each
  bool WaitForDMA2Interrupt();
  bool WaitForDMA3Interrupt();
  bool WaitForDMA4Interrupt();
  bool WaitForChangeEvent();  // 100 ms
  using CQMX2MacDriverInterface::WaitForChangeEvent;
  bool WaitForUartTxInterruptEvent(unsigned timeoutMs);
  bool WaitForUartRxInterruptEvent(unsigned timeoutMs);
  bool WaitForPushButtonChangeInterrupt(unsigned timeoutMs);
  bool WaitForLowPowerInterrupt(unsigned timeoutMs);
  bool WaitForDisplayFIFOInterrupt(unsigned timeoutMs);
  bool WaitForSATAChangeInterrupt(unsigned timeoutMs);
  bool WaitForTemp1HighInterrupt(unsigned timeoutMs);
  bool WaitForTemp2HighInterrupt(unsigned timeoutMs);
  bool WaitForPowerButtonChangeInterrupt(unsigned timeoutMs);
  // Waits for a vertical and, when the status register shows the other
  // field, for one more.
  bool WaitForFieldID(QMX2FieldID field);
  bool WaitForInput1FieldID(QMX2FieldID field);
  bool WaitForInput2FieldID(QMX2FieldID field);

  // ---- DMA between host memory and one frame buffer -------------------------
  bool DmaRead(QMX2DMAEngine engine, unsigned frame, unsigned* buffer, unsigned offset,
               unsigned bytes, bool synchronous);
  bool DmaWrite(QMX2DMAEngine engine, unsigned frame, unsigned* buffer, unsigned offset,
                unsigned bytes, bool synchronous);
  bool DmaReadFrame(QMX2DMAEngine engine, unsigned frame, unsigned* buffer, unsigned bytes,
                    bool synchronous);
  bool DmaWriteFrame(QMX2DMAEngine engine, unsigned frame, unsigned* buffer, unsigned bytes,
                     bool synchronous);
  // Field 0 starts the frame buffer, any other field half-way into it.
  bool DmaReadField(QMX2DMAEngine engine, unsigned frame, QMX2FieldID field, unsigned* buffer,
                    unsigned bytes, bool synchronous);
  bool DmaWriteField(QMX2DMAEngine engine, unsigned frame, QMX2FieldID field, unsigned* buffer,
                     unsigned bytes, bool synchronous);
  // Not offered: false without a driver call.
  bool DmaReadSegment(QMX2DMAEngine engine, unsigned frame, unsigned* buffer, unsigned offset,
                      unsigned bytes, unsigned segments, unsigned hostPitch, unsigned cardPitch,
                      bool synchronous);
  bool DmaWriteSegment(QMX2DMAEngine engine, unsigned frame, unsigned* buffer, unsigned offset,
                       unsigned bytes, unsigned segments, unsigned hostPitch, unsigned cardPitch,
                       bool synchronous);

  // ---- Carousel ring --------------------------------------------------------
  // Each is false at once on a card that is not open. An end frame below 0
  // means 10.
  bool InitCarousel(QMX2Crosspoint channel, int startFrame, int endFrame,
                    const QMX2CarouselOptions& options = {});
  bool StartCarousel(QMX2Crosspoint channel);
  // Not offered by this driver: false.
  bool StartCarouselAtTime(QMX2Crosspoint channel, unsigned long long time);
  // Stops the ring; when it is not idle two verticals later it is aborted,
  // and the abort's result is the result.
  bool StopCarousel(QMX2Crosspoint channel);
  bool PauseCarousel(QMX2Crosspoint channel, bool pause);
  bool AbortCarousel(QMX2Crosspoint channel);
  bool FlushCarousel(QMX2Crosspoint channel);
  bool PrerollCarousel(QMX2Crosspoint channel, unsigned frames);
  // Sets the record's channel, then lets the driver fill it.
  bool GetCarousel(QMX2Crosspoint channel, CAROUSEL_STATUS_STRUCT* status);
  // Set the stamp's channel and frame, then let the driver fill it.
  bool GetFrameStamp(QMX2Crosspoint channel, unsigned frame, FRAME_STAMP_STRUCT* stamp);
  bool GetFrameStampEx2(QMX2Crosspoint channel, unsigned frame, FRAME_STAMP_STRUCT* stamp,
                        CAROUSEL_TASK_STRUCT* task);
  // One frame with its audio (and LUT) into or out of the ring; the
  // routing form applies the routing with the frame.
  bool TransferWithCarousel(CAROUSEL_TRANSFER_STRUCT* transfer,
                            CAROUSEL_TRANSFER_STATUS_STRUCT* status);
  bool TransferWithCarouselEx(CAROUSEL_TRANSFER_STRUCT* transfer,
                              CAROUSEL_TRANSFER_STATUS_STRUCT* status, Pyra2RoutingTable* routing);
  bool TransferWithCarouselEx2(CAROUSEL_TRANSFER_STRUCT* transfer,
                               CAROUSEL_TRANSFER_STATUS_STRUCT* status, Pyra2RoutingTable* routing,
                               CAROUSEL_TASK_STRUCT* task);
  // Not offered by this driver: false.
  bool SetCarouselCaptureTask(QMX2Crosspoint channel, CAROUSEL_TASK_STRUCT* task);

 private:
  bool SendCarousel(CAROUSEL_DATA data);
  bool FrameStampCommand(QMX2CarouselCommand command, QMX2Crosspoint channel, unsigned frame,
                         FRAME_STAMP_STRUCT* stamp, CAROUSEL_TASK_STRUCT* task);
  enum EventCounter {
    kOutputVerticalCounter,
    kInput1VerticalCounter,
    kInput2VerticalCounter,
    kAudioCounter,
    kAudioInWrapCounter,
    kAudioOutWrapCounter,
    kAuxVerticalCounter,
  };
  bool Subscribe(bool subscribe, _INTERRUPT_ENUMS_ kind, int handleIndex);
  bool GetEventCount(EventCounter counter, unsigned* count);
  bool SetEventCount(EventCounter counter, unsigned count);
  bool WaitForField(_INTERRUPT_ENUMS_ kind, unsigned statusBit, QMX2FieldID field);
  unsigned FieldOffset(QMX2FieldID field) const;
};
