// Interrupt enables, event subscriptions, counts and waits of a card. Each
// is one call of the driver connection; nothing is retried.
#include "device/qmx2_card.h"

namespace {

// Slots of the event handles, one per interrupt that can be subscribed.
enum EventHandle {
  // The values index eventHandles_, so that array needs 14 slots. They are numbered separately
  // from the interrupt kinds and from the event counters; a slot must not be passed where one of
  // those is expected.
  kOutputVerticalHandle,
  kChangeHandle,
  kAudioHandle,
  kInput1VerticalHandle,
  kInput2VerticalHandle,
  kAudioInWrapHandle,
  kAudioOutWrapHandle,
  kUartTxHandle,
  kUartRxHandle,
  kAuxVerticalHandle,
  // Each DMA engine has its own slot, so the four can be subscribed independently.
  kDma1Handle,
  kDma2Handle,
  kDma3Handle,
  kDma4Handle,
};

// At 23.98 frames a second a frame lasts about 41.7 ms, so 50 ms leaves room for one vertical at
// that rate.
constexpr unsigned kVerticalTimeoutMs = 50;
constexpr unsigned kAudioTimeoutMs = 80;
// By far the longest fixed wait here: a thread in one of the two audio wrap waits can be held for
// up to three seconds.
constexpr unsigned kAudioWrapTimeoutMs = 3000;
constexpr unsigned kDmaTimeoutMs = 100;
constexpr unsigned kChangeTimeoutMs = 100;

// Status register bits that tell which field is on.
constexpr unsigned kOutputFieldBit = 23;
// Field bits are positions in the word from ReadStatusRegister, not masks; WaitForField shifts by
// them.
constexpr unsigned kInput1FieldBit = 21;
constexpr unsigned kInput2FieldBit = 19;

}  // namespace

// ---- Enables ---------------------------------------------------------------

bool CQMX2Card::EnableVerticalInterrupt(QMX2InterruptMask) {
  // The mask argument is unnamed and ignored. Whatever a caller passes, only the output vertical
  // interrupt is enabled.
  return ConfigureInterrupt(true, QMX2_INTERRUPT_OUTPUT_VERTICAL);
}
bool CQMX2Card::DisableVerticalInterrupt() {
  return ConfigureInterrupt(false, QMX2_INTERRUPT_OUTPUT_VERTICAL);
}
// Enabling and subscribing are separate steps: this only configures the interrupt, and
// SubscribeInput1VerticalEvent does not call it.
bool CQMX2Card::EnableInput1Interrupt() {
  return ConfigureInterrupt(true, QMX2_INTERRUPT_INPUT1_VERTICAL);
}
bool CQMX2Card::DisableInput1Interrupt() {
  return ConfigureInterrupt(false, QMX2_INTERRUPT_INPUT1_VERTICAL);
}
bool CQMX2Card::EnableInput2Interrupt() {
  return ConfigureInterrupt(true, QMX2_INTERRUPT_INPUT2_VERTICAL);
}
bool CQMX2Card::DisableInput2Interrupt() {
  return ConfigureInterrupt(false, QMX2_INTERRUPT_INPUT2_VERTICAL);
}
bool CQMX2Card::EnableAudioInterrupt() { return ConfigureInterrupt(true, QMX2_INTERRUPT_AUDIO); }
bool CQMX2Card::DisableAudioInterrupt() { return ConfigureInterrupt(false, QMX2_INTERRUPT_AUDIO); }
// The input and output wraps are separate interrupt kinds, each with its own enable, handle slot,
// counter and wait, so turning one on does nothing for the other.
bool CQMX2Card::EnableAudioInWrapInterrupt() {
  return ConfigureInterrupt(true, QMX2_INTERRUPT_AUDIO_IN_WRAP);
}
bool CQMX2Card::DisableAudioInWrapInterrupt() {
  return ConfigureInterrupt(false, QMX2_INTERRUPT_AUDIO_IN_WRAP);
}
bool CQMX2Card::EnableAudioOutWrapInterrupt() {
  return ConfigureInterrupt(true, QMX2_INTERRUPT_AUDIO_OUT_WRAP);
}
bool CQMX2Card::DisableAudioOutWrapInterrupt() {
  return ConfigureInterrupt(false, QMX2_INTERRUPT_AUDIO_OUT_WRAP);
}
// Transmit and receive are likewise switched one by one; a user of both directions needs both
// calls.
bool CQMX2Card::EnableUartTxInterrupt() { return ConfigureInterrupt(true, QMX2_INTERRUPT_UART_TX); }
bool CQMX2Card::DisableUartTxInterrupt() {
  return ConfigureInterrupt(false, QMX2_INTERRUPT_UART_TX);
}
bool CQMX2Card::EnableUartRxInterrupt() { return ConfigureInterrupt(true, QMX2_INTERRUPT_UART_RX); }
bool CQMX2Card::DisableUartRxInterrupt() {
  return ConfigureInterrupt(false, QMX2_INTERRUPT_UART_RX);
}
bool CQMX2Card::EnableAuxVerticalInterrupt() {
  return ConfigureInterrupt(true, QMX2_INTERRUPT_AUX_VERTICAL);
}
bool CQMX2Card::DisableAuxVerticalInterrupt() {
  return ConfigureInterrupt(false, QMX2_INTERRUPT_AUX_VERTICAL);
}

// Returns the whole of register 20 as a mask. A null pointer gives false, though the register is
// read all the same. When the read fails the output is still written, so the value counts only if
// the result is true.
bool CQMX2Card::GetCurrentInterruptMask(QMX2InterruptMask* mask) {
  unsigned value = 0;
  const bool ok = ReadRegister(20, &value);
  if (mask) *mask = QMX2InterruptMask(value);
  return ok && mask;
}

// ---- Subscriptions ---------------------------------------------------------

bool CQMX2Card::Subscribe(bool subscribe, _INTERRUPT_ENUMS_ kind, int handleIndex) {
  // Subscribing and unsubscribing must name the same kind and slot, since the slot holds the
  // handle that ties the two calls together. The index is not range-checked, so pass only
  // EventHandle values.
  return ConfigureSubscription(subscribe, kind, eventHandles_[handleIndex]);
}

// Change events have no reset here, unlike the vertical and audio subscriptions that start a
// counter again.
bool CQMX2Card::SubscribeChangeEvent() {
  return Subscribe(true, QMX2_INTERRUPT_CHANGE_EVENT, kChangeHandle);
}
bool CQMX2Card::UnsubscribeChangeEvent() {
  return Subscribe(false, QMX2_INTERRUPT_CHANGE_EVENT, kChangeHandle);
}
bool CQMX2Card::SubscribeOutputVerticalEvent() {
  // Cleared before subscribing, so events that arrive as soon as the subscription is live are not
  // wiped. The old count is lost even if the subscription then fails, and a second subscribe
  // starts the count over.
  eventCounters_[kOutputVerticalCounter] = 0;
  return Subscribe(true, QMX2_INTERRUPT_OUTPUT_VERTICAL, kOutputVerticalHandle);
}
// The counter is left alone, so the total can still be read after unsubscribing.
bool CQMX2Card::UnsubscribeOutputVerticalEvent() {
  return Subscribe(false, QMX2_INTERRUPT_OUTPUT_VERTICAL, kOutputVerticalHandle);
}
bool CQMX2Card::SubscribeInput1VerticalEvent() {
  // Each input has its own counter, so subscribing to input 1 does not disturb a count running for
  // input 2.
  eventCounters_[kInput1VerticalCounter] = 0;
  return Subscribe(true, QMX2_INTERRUPT_INPUT1_VERTICAL, kInput1VerticalHandle);
}
bool CQMX2Card::UnsubscribeInput1VerticalEvent() {
  return Subscribe(false, QMX2_INTERRUPT_INPUT1_VERTICAL, kInput1VerticalHandle);
}
bool CQMX2Card::SubscribeInput2VerticalEvent() {
  eventCounters_[kInput2VerticalCounter] = 0;
  return Subscribe(true, QMX2_INTERRUPT_INPUT2_VERTICAL, kInput2VerticalHandle);
}
bool CQMX2Card::UnsubscribeInput2VerticalEvent() {
  return Subscribe(false, QMX2_INTERRUPT_INPUT2_VERTICAL, kInput2VerticalHandle);
}
bool CQMX2Card::SubscribeAudioInterruptEvent() {
  eventCounters_[kAudioCounter] = 0;
  return Subscribe(true, QMX2_INTERRUPT_AUDIO, kAudioHandle);
}
bool CQMX2Card::UnsubscribeAudioInterruptEvent() {
  return Subscribe(false, QMX2_INTERRUPT_AUDIO, kAudioHandle);
}
bool CQMX2Card::SubscribeAudioInWrapInterruptEvent() {
  // Only the input wrap count restarts; those for output wraps and for the plain audio interrupt
  // keep their values.
  eventCounters_[kAudioInWrapCounter] = 0;
  return Subscribe(true, QMX2_INTERRUPT_AUDIO_IN_WRAP, kAudioInWrapHandle);
}
bool CQMX2Card::UnsubscribeAudioInWrapInterruptEvent() {
  return Subscribe(false, QMX2_INTERRUPT_AUDIO_IN_WRAP, kAudioInWrapHandle);
}
bool CQMX2Card::SubscribeAudioOutWrapInterruptEvent() {
  eventCounters_[kAudioOutWrapCounter] = 0;
  return Subscribe(true, QMX2_INTERRUPT_AUDIO_OUT_WRAP, kAudioOutWrapHandle);
}
bool CQMX2Card::UnsubscribeAudioOutWrapInterruptEvent() {
  return Subscribe(false, QMX2_INTERRUPT_AUDIO_OUT_WRAP, kAudioOutWrapHandle);
}
// The UART subscriptions touch no event counter; the waits with a caller's timeout are the
// counterpart for this kind.
bool CQMX2Card::SubscribeUartTxInterruptEvent() {
  return Subscribe(true, QMX2_INTERRUPT_UART_TX, kUartTxHandle);
}
bool CQMX2Card::UnsubscribeUartTxInterruptEvent() {
  return Subscribe(false, QMX2_INTERRUPT_UART_TX, kUartTxHandle);
}
bool CQMX2Card::SubscribeUartRxInterruptEvent() {
  return Subscribe(true, QMX2_INTERRUPT_UART_RX, kUartRxHandle);
}
bool CQMX2Card::UnsubscribeUartRxInterruptEvent() {
  return Subscribe(false, QMX2_INTERRUPT_UART_RX, kUartRxHandle);
}
bool CQMX2Card::SubscribeAuxVerticalInterruptEvent() {
  return Subscribe(true, QMX2_INTERRUPT_AUX_VERTICAL, kAuxVerticalHandle);
}
bool CQMX2Card::UnsubscribeAuxVerticalInterruptEvent() {
  return Subscribe(false, QMX2_INTERRUPT_AUX_VERTICAL, kAuxVerticalHandle);
}
// The DMA subscriptions pair kind and slot by engine number. A mismatch between the two would
// still compile, so check both when adding or copying one.
bool CQMX2Card::SubscribeDMA1InterruptEvent() {
  return Subscribe(true, QMX2_INTERRUPT_DMA1, kDma1Handle);
}
bool CQMX2Card::UnsubscribeDMA1InterruptEvent() {
  return Subscribe(false, QMX2_INTERRUPT_DMA1, kDma1Handle);
}
bool CQMX2Card::SubscribeDMA2InterruptEvent() {
  return Subscribe(true, QMX2_INTERRUPT_DMA2, kDma2Handle);
}
bool CQMX2Card::UnsubscribeDMA2InterruptEvent() {
  return Subscribe(false, QMX2_INTERRUPT_DMA2, kDma2Handle);
}
bool CQMX2Card::SubscribeDMA3InterruptEvent() {
  return Subscribe(true, QMX2_INTERRUPT_DMA3, kDma3Handle);
}
bool CQMX2Card::UnsubscribeDMA3InterruptEvent() {
  return Subscribe(false, QMX2_INTERRUPT_DMA3, kDma3Handle);
}
bool CQMX2Card::SubscribeDMA4InterruptEvent() {
  return Subscribe(true, QMX2_INTERRUPT_DMA4, kDma4Handle);
}
bool CQMX2Card::UnsubscribeDMA4InterruptEvent() {
  return Subscribe(false, QMX2_INTERRUPT_DMA4, kDma4Handle);
}

// ---- Counts ----------------------------------------------------------------

bool CQMX2Card::GetOutputVerticalInterruptCount(unsigned* count) {
  // Interrupt counts come from the driver connection by kind. They are separate from the event
  // counters below, which are held in this object and which callers can set; resetting one does
  // not change the other.
  return GetInterruptCount(QMX2_INTERRUPT_OUTPUT_VERTICAL, count);
}
bool CQMX2Card::GetInput1VerticalInterruptCount(unsigned* count) {
  return GetInterruptCount(QMX2_INTERRUPT_INPUT1_VERTICAL, count);
}
bool CQMX2Card::GetInput2VerticalInterruptCount(unsigned* count) {
  return GetInterruptCount(QMX2_INTERRUPT_INPUT2_VERTICAL, count);
}
bool CQMX2Card::GetAudioInterruptCount(unsigned* count) {
  return GetInterruptCount(QMX2_INTERRUPT_AUDIO, count);
}
bool CQMX2Card::GetAudioInWrapInterruptCount(unsigned* count) {
  return GetInterruptCount(QMX2_INTERRUPT_AUDIO_IN_WRAP, count);
}
bool CQMX2Card::GetAudioOutWrapInterruptCount(unsigned* count) {
  return GetInterruptCount(QMX2_INTERRUPT_AUDIO_OUT_WRAP, count);
}
// The count is asked for by interrupt kind alone, so neither a handle slot nor an earlier
// subscribe call is involved at this level.
bool CQMX2Card::GetAuxVerticalInterruptCount(unsigned* count) {
  return GetInterruptCount(QMX2_INTERRUPT_AUX_VERTICAL, count);
}

// ---- Event counters --------------------------------------------------------

bool CQMX2Card::GetEventCount(EventCounter counter, unsigned* count) {
  // A null pointer is accepted and skipped, and the result is still true, so true does not prove
  // that a value was delivered. The counter index is not checked.
  if (count) *count = eventCounters_[counter];
  return true;
}

// Overwrites the count instead of adding to it. Setting 0 starts a new measurement without
// unsubscribing, while the subscription and the driver's own interrupt count stay as they are.
bool CQMX2Card::SetEventCount(EventCounter counter, unsigned count) {
  eventCounters_[counter] = count;
  return true;
}

bool CQMX2Card::GetOutputVerticalEventCount(unsigned* c) {
  return GetEventCount(kOutputVerticalCounter, c);
}
// Also lets a caller carry on from a saved total: set 100 after subscribing, since subscribing
// would put it back to 0.
bool CQMX2Card::SetOutputVerticalEventCount(unsigned c) {
  return SetEventCount(kOutputVerticalCounter, c);
}
bool CQMX2Card::GetInput1VerticalEventCount(unsigned* c) {
  return GetEventCount(kInput1VerticalCounter, c);
}
bool CQMX2Card::SetInput1VerticalEventCount(unsigned c) {
  return SetEventCount(kInput1VerticalCounter, c);
}
bool CQMX2Card::GetInput2VerticalEventCount(unsigned* c) {
  return GetEventCount(kInput2VerticalCounter, c);
}
bool CQMX2Card::SetInput2VerticalEventCount(unsigned c) {
  return SetEventCount(kInput2VerticalCounter, c);
}
bool CQMX2Card::GetAudioInterruptEventCount(unsigned* c) { return GetEventCount(kAudioCounter, c); }
bool CQMX2Card::SetAudioInterruptEventCount(unsigned c) { return SetEventCount(kAudioCounter, c); }
bool CQMX2Card::GetAudioInWrapInterruptEventCount(unsigned* c) {
  return GetEventCount(kAudioInWrapCounter, c);
}
bool CQMX2Card::SetAudioInWrapInterruptEventCount(unsigned c) {
  return SetEventCount(kAudioInWrapCounter, c);
}
bool CQMX2Card::GetAudioOutWrapInterruptEventCount(unsigned* c) {
  return GetEventCount(kAudioOutWrapCounter, c);
}
bool CQMX2Card::SetAudioOutWrapInterruptEventCount(unsigned c) {
  return SetEventCount(kAudioOutWrapCounter, c);
}
bool CQMX2Card::GetAuxVerticalEventCount(unsigned* c) {
  return GetEventCount(kAuxVerticalCounter, c);
}
bool CQMX2Card::SetAuxVerticalEventCount(unsigned c) {
  return SetEventCount(kAuxVerticalCounter, c);
}

// ---- Waits -----------------------------------------------------------------

bool CQMX2Card::WaitForVerticalInterrupt() {
  // The result is passed on from WaitForInterrupt. A caller that needs to wait longer than the
  // fixed 50 ms has to call again.
  return WaitForInterrupt(QMX2_INTERRUPT_OUTPUT_VERTICAL, kVerticalTimeoutMs);
}
bool CQMX2Card::WaitForInput1Vertical() {
  return WaitForInterrupt(QMX2_INTERRUPT_INPUT1_VERTICAL, kVerticalTimeoutMs);
}
bool CQMX2Card::WaitForInput2Vertical() {
  return WaitForInterrupt(QMX2_INTERRUPT_INPUT2_VERTICAL, kVerticalTimeoutMs);
}
bool CQMX2Card::WaitForAudioInterrupt() {
  return WaitForInterrupt(QMX2_INTERRUPT_AUDIO, kAudioTimeoutMs);
}
// Uses the three-second limit, not the 80 ms of the plain audio interrupt, so it does not suit a
// thread that must respond quickly.
bool CQMX2Card::WaitForAudioInWrapInterrupt() {
  return WaitForInterrupt(QMX2_INTERRUPT_AUDIO_IN_WRAP, kAudioWrapTimeoutMs);
}
bool CQMX2Card::WaitForAudioOutWrapInterrupt() {
  return WaitForInterrupt(QMX2_INTERRUPT_AUDIO_OUT_WRAP, kAudioWrapTimeoutMs);
}
bool CQMX2Card::WaitForAuxVerticalInterrupt() {
  return WaitForInterrupt(QMX2_INTERRUPT_AUX_VERTICAL, kVerticalTimeoutMs);
}
// clang-format off
bool CQMX2Card::WaitForDMA1Interrupt() { return WaitForInterrupt(QMX2_INTERRUPT_DMA1, kDmaTimeoutMs); }
// Each engine is waited for by its own kind, so a transfer finishing on another engine does not
// satisfy this wait.
bool CQMX2Card::WaitForDMA2Interrupt() { return WaitForInterrupt(QMX2_INTERRUPT_DMA2, kDmaTimeoutMs); }
bool CQMX2Card::WaitForDMA3Interrupt() { return WaitForInterrupt(QMX2_INTERRUPT_DMA3, kDmaTimeoutMs); }
bool CQMX2Card::WaitForDMA4Interrupt() { return WaitForInterrupt(QMX2_INTERRUPT_DMA4, kDmaTimeoutMs); }
// clang-format on
bool CQMX2Card::WaitForChangeEvent() {
  return WaitForInterrupt(QMX2_INTERRUPT_CHANGE_EVENT, kChangeTimeoutMs);
}
// From here the caller chooses the timeout, which goes to WaitForInterrupt unchanged with no
// default or upper limit applied.
bool CQMX2Card::WaitForUartTxInterruptEvent(unsigned t) {
  return WaitForInterrupt(QMX2_INTERRUPT_UART_TX, t);
}
bool CQMX2Card::WaitForUartRxInterruptEvent(unsigned t) {
  return WaitForInterrupt(QMX2_INTERRUPT_UART_RX, t);
}
// This kind and the low power, display FIFO, SATA, temperature and power button kinds below have a
// wait but no slot in EventHandle, so Subscribe has nothing to offer them.
bool CQMX2Card::WaitForPushButtonChangeInterrupt(unsigned t) {
  return WaitForInterrupt(QMX2_INTERRUPT_PUSHBUTTON_CHANGE, t);
}
bool CQMX2Card::WaitForLowPowerInterrupt(unsigned t) {
  return WaitForInterrupt(QMX2_INTERRUPT_LOW_POWER, t);
}
bool CQMX2Card::WaitForDisplayFIFOInterrupt(unsigned t) {
  return WaitForInterrupt(QMX2_INTERRUPT_DISPLAY_FIFO, t);
}
bool CQMX2Card::WaitForSATAChangeInterrupt(unsigned t) {
  return WaitForInterrupt(QMX2_INTERRUPT_SATA_CHANGE, t);
}
// The two temperature interrupts are separate kinds; watching both takes two waits.
bool CQMX2Card::WaitForTemp1HighInterrupt(unsigned t) {
  return WaitForInterrupt(QMX2_INTERRUPT_TEMP1_HIGH, t);
}
bool CQMX2Card::WaitForTemp2HighInterrupt(unsigned t) {
  return WaitForInterrupt(QMX2_INTERRUPT_TEMP2_HIGH, t);
}
bool CQMX2Card::WaitForPowerButtonChangeInterrupt(unsigned t) {
  return WaitForInterrupt(QMX2_INTERRUPT_POWER_BUTTON_CHANGE, t);
}

// Waits for one vertical, then looks at the status bit to see which field has begun. If it is the
// wrong one, it waits for the next vertical, because fields alternate. With both waits a call can
// take up to 100 ms.
bool CQMX2Card::WaitForField(_INTERRUPT_ENUMS_ kind, unsigned statusBit, QMX2FieldID field) {
  const bool came = WaitForInterrupt(kind, kVerticalTimeoutMs);
  unsigned status = 0;
  ReadStatusRegister(&status);
  // For the output, status 0x00800000 shifted right by 23 gives 1, which matches a field of value
  // 1, and the first wait's result is returned. A field value other than 0 or 1 can never match
  // and always leads to the second wait.
  if (((status >> statusBit) & 1) == static_cast<unsigned>(field)) return came;
  // Here only the second wait decides the result: a timeout in the first is forgotten, and the
  // field bit is not read again to confirm the match.
  return WaitForInterrupt(kind, kVerticalTimeoutMs);
}

// The interrupt kind and the status bit have to belong to the same signal; the output's vertical
// with an input's bit would test an unrelated field.
bool CQMX2Card::WaitForFieldID(QMX2FieldID field) {
  return WaitForField(QMX2_INTERRUPT_OUTPUT_VERTICAL, kOutputFieldBit, field);
}
bool CQMX2Card::WaitForInput1FieldID(QMX2FieldID field) {
  return WaitForField(QMX2_INTERRUPT_INPUT1_VERTICAL, kInput1FieldBit, field);
}
// Input 2 runs on its own timing, so its field says nothing about that of input 1 or the output.
bool CQMX2Card::WaitForInput2FieldID(QMX2FieldID field) {
  return WaitForField(QMX2_INTERRUPT_INPUT2_VERTICAL, kInput2FieldBit, field);
}
