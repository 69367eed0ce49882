// CQMX2Card: one opened card. It adds no data to its driver connection,
// only operations: identity, interrupt enables, subscriptions and waits,
// DMA between host memory and the card's frame buffers, and the Carousel
// frame ring. The register accessors build on ReadRegister and
// WriteRegister.
#pragma once

#include "device/qmx2_carousel_records.h"
#include "device/qmx2_mac_driver_interface.h"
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
  // Register 21, whole.
  bool ReadStatusRegister(unsigned* value) { return ReadRegister(21, value); }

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
  bool WaitForVerticalInterrupt();          // 50 ms
  bool WaitForInput1Vertical();             // 50 ms
  bool WaitForInput2Vertical();             // 50 ms
  bool WaitForAudioInterrupt();             // 80 ms
  bool WaitForAudioInWrapInterrupt();       // 3000 ms
  bool WaitForAudioOutWrapInterrupt();      // 3000 ms
  bool WaitForAuxVerticalInterrupt();       // 50 ms
  bool WaitForDMA1Interrupt();              // 100 ms each
  bool WaitForDMA2Interrupt();
  bool WaitForDMA3Interrupt();
  bool WaitForDMA4Interrupt();
  bool WaitForChangeEvent();                // 100 ms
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
  // Each is false at once on a card that is not open. The nine option flags
  // go to flags 1-8 and value 3; an end frame below 0 means 10.
  bool InitCarousel(QMX2Crosspoint channel, int startFrame, int endFrame, bool option1,
                    bool option2, bool option3, bool option4, bool option5, bool option6,
                    bool option7, bool option8, bool option9);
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
                               CAROUSEL_TRANSFER_STATUS_STRUCT* status,
                               Pyra2RoutingTable* routing, CAROUSEL_TASK_STRUCT* task);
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
