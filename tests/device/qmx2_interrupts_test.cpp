// Interrupt enables, subscriptions, counts and waits of a card against the
// software card's clock.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "card_fixture.h"

namespace {

using InterruptTest = OpenCardTest;

// After 17 frames the kinds that fire once a frame stand at 17. The two audio wrap kinds fire
// every 16 frames and stand at 1. Stopping at 16 would not show that the frame after a wrap leaves
// the wrap count alone.
TEST_F(InterruptTest, CountsFollowTheBoardClock) {
  cardsim::StepFrames(board_, 17);
  struct Case {
    bool (CQMX2Card::*get)(unsigned*);
    unsigned expected;
  };
  const Case cases[] = {
      {&CQMX2Card::GetOutputVerticalInterruptCount, 17},
      {&CQMX2Card::GetInput1VerticalInterruptCount, 17},
      {&CQMX2Card::GetInput2VerticalInterruptCount, 17},
      {&CQMX2Card::GetAudioInterruptCount, 17},
      {&CQMX2Card::GetAuxVerticalInterruptCount, 17},
      {&CQMX2Card::GetAudioInWrapInterruptCount, 1},
      {&CQMX2Card::GetAudioOutWrapInterruptCount, 1},
  };
  for (const Case& c : cases) {
    unsigned count = 0;
    EXPECT_TRUE((card_.*c.get)(&count));
    EXPECT_EQ(count, c.expected);
  }
}

// A failed read must not leave the caller's old number standing, so the count becomes 0. Since 0
// is also a valid count, only the return value tells the two apart. The error is printed in
// hexadecimal: e0000c02 for a kind the driver refuses, 5 for a card that isn't open.
TEST_F(InterruptTest, AFailedCountStoresZeroAndSaysSo) {
  unsigned count = 9;
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(card_.GetInterruptCount(_INTERRUPT_ENUMS_(40), &count)); }),
            "GetInterruptCount error=e0000c02\n");
  EXPECT_EQ(count, 0u);
  CQMX2Card closed;
  // Set again, because the first failure has already stored 0 and the second check would prove
  // nothing.
  count = 9;
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(closed.GetOutputVerticalInterruptCount(&count)); }),
            "GetInterruptCount error=5\n");
  EXPECT_EQ(count, 0u);
}

// In this clock mode the wait itself moves the time forward, so the test needs no second thread
// and no real delay. Five waits for kinds that fire every frame cost five frames.
TEST_F(InterruptTest, AWaitOnASteppedClockTakesExactlyOneFrame) {
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  EXPECT_TRUE(card_.WaitForVerticalInterrupt());
  EXPECT_TRUE(card_.WaitForInput1Vertical());
  EXPECT_TRUE(card_.WaitForInput2Vertical());
  EXPECT_TRUE(card_.WaitForAudioInterrupt());
  EXPECT_TRUE(card_.WaitForAuxVerticalInterrupt());
  EXPECT_EQ(cardsim::FramesStepped(board_), 5u);
  // A wrap comes every 16 frames: the wait moves the clock up to it.
  EXPECT_TRUE(card_.WaitForAudioOutWrapInterrupt());
  // The clock stood at 5, so this single wait moved it 11 frames, up to the wrap at frame 16.
  EXPECT_EQ(cardsim::FramesStepped(board_), 16u);

  // The wait is the driver's: selector 20 with the kind and the time-out.
  const auto waits = cardsim::CallsOf(CARDSIM_METHOD_WAIT_INTERRUPT);
  // Asserted, because the lines below index into the list and would run past its end if a wait had
  // not reached the driver.
  ASSERT_EQ(waits.size(), 6u);
  EXPECT_EQ(waits[0].scalarsIn, (std::vector<uint64_t>{0, 50}));
  EXPECT_EQ(waits[3].scalarsIn, (std::vector<uint64_t>{4, 80}));
  // The wrap wait brings the longest time-out of the three looked at, 3000 against 50 and 80.
  EXPECT_EQ(waits[5].scalarsIn, (std::vector<uint64_t>{6, 3000}));
}

TEST_F(InterruptTest, AWaitReturnsWhenAnotherThreadRaisesTheInterrupt) {
  // A raise before the wait begins is missed, and nothing tells when it
  // begins: the raiser keeps on until the wait has returned, or for as
  // long as the wait itself may last.
  constexpr unsigned kWaitMs = 60000;
  // Written by this thread and read by the raiser, so it has to be atomic.
  std::atomic<bool> done{false};
  std::thread raiser([&] {
    // The end time keeps the raiser from running for ever should the wait never return by itself.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done && std::chrono::steady_clock::now() < end) {
      cardsim::RaiseInterrupt(board_, QMX2_INTERRUPT_UART_RX);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const bool came = card_.WaitForUartRxInterruptEvent(kWaitMs);
  // Must come before the join; otherwise the join would wait until the raiser's own end time, up
  // to a minute.
  done = true;
  raiser.join();
  // Checked only after the join. A fatal assertion placed before it could leave the function with
  // the thread still joinable, which ends the whole program.
  EXPECT_TRUE(came);
}

// A time-out is reported as false and leaves the clock where it was. The same false comes from a
// card that isn't open, so the return value doesn't tell the two apart.
TEST_F(InterruptTest, WaitsWithoutTheInterruptTimeOutAndChangeNothing) {
  // Nothing steps the manual clock and nothing raises these kinds.
  EXPECT_FALSE(card_.WaitForUartTxInterruptEvent(0));
  EXPECT_FALSE(card_.WaitForTemp1HighInterrupt(1));
  EXPECT_FALSE(card_.WaitForVerticalInterrupt());
  EXPECT_EQ(cardsim::FramesStepped(board_), 0u);

  // The change event has a selector of its own.
  cardsim::ClearCallLog();
  EXPECT_FALSE(card_.WaitForChangeEvent(0));
  cardsim::RaiseInterrupt(board_, QMX2_INTERRUPT_CHANGE_EVENT);  // before the wait: missed
  EXPECT_FALSE(card_.WaitForChangeEvent(0));
  // Both waits reached the driver, so the second one failed there: a raise isn't stored for a wait
  // that starts later.
  EXPECT_EQ(cardsim::CallsOf(CARDSIM_METHOD_WAIT_CHANGE_EVENT).size(), 2u);

  CQMX2Card closed;
  cardsim::ClearCallLog();
  EXPECT_FALSE(closed.WaitForChangeEvent());
  EXPECT_FALSE(closed.WaitForVerticalInterrupt());
  // A closed card answers by itself. Nothing may be sent to the driver, not even for the wait that
  // uses its default time-out.
  EXPECT_TRUE(cardsim::CallLog().empty());
}

// After one frame the wait looks at the field bit in register 21. If that is the wanted field it
// is done, otherwise it waits for one more frame. With status field 0, asking for field 0 takes
// one wait and asking for field 1 takes two.
TEST_F(InterruptTest, AFieldWaitTakesASecondFrameOnlyForTheOtherField) {
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  struct Case {
    bool (CQMX2Card::*wait)(QMX2FieldID);
    // Each source has its own bit in the same register. A wait that looked at another source's bit
    // would find 0 there and give the wrong number of waits when the status field is 1.
    unsigned bit;
    uint32_t kind;
  };
  const Case cases[] = {
      {&CQMX2Card::WaitForFieldID, 23, QMX2_INTERRUPT_OUTPUT_VERTICAL},
      {&CQMX2Card::WaitForInput1FieldID, 21, QMX2_INTERRUPT_INPUT1_VERTICAL},
      {&CQMX2Card::WaitForInput2FieldID, 19, QMX2_INTERRUPT_INPUT2_VERTICAL},
  };
  for (const Case& c : cases) {
    for (unsigned statusField : {0u, 1u}) {
      for (QMX2FieldID wanted : {QMX2_FIELD0, QMX2_FIELD1}) {
        cardsim::SetRegister(board_, 21, statusField << c.bit);
        // The log must hold the waits of this combination only, since they are counted below.
        cardsim::ClearCallLog();
        EXPECT_TRUE((card_.*c.wait)(wanted));
        size_t waits = 0;
        for (const auto& call : cardsim::CallsOf(CARDSIM_METHOD_WAIT_INTERRUPT)) {
          // The second frame has to come from the same source as the first; a mix of kinds would
          // still give the right count.
          EXPECT_EQ(call.scalarsIn[0], c.kind);
          ++waits;
        }
        EXPECT_EQ(waits, statusField == wanted ? 1u : 2u)
            << "bit " << c.bit << " field " << statusField << " wanted " << wanted;
      }
    }
  }
}

// Subscribing sets a counter back to 0, except for the auxiliary vertical event, where the old
// count goes on. Code that counts auxiliary events from the moment of subscription has to reset
// the counter itself.
TEST_F(InterruptTest, SubscribingResetsTheEventCountersExceptTheAuxiliaryOne) {
  struct Case {
    bool (CQMX2Card::*set)(unsigned);
    bool (CQMX2Card::*get)(unsigned*);
    bool (CQMX2Card::*subscribe)();
    unsigned after;
  };
  const Case cases[] = {
      {&CQMX2Card::SetOutputVerticalEventCount, &CQMX2Card::GetOutputVerticalEventCount,
       &CQMX2Card::SubscribeOutputVerticalEvent, 0},
      {&CQMX2Card::SetInput1VerticalEventCount, &CQMX2Card::GetInput1VerticalEventCount,
       &CQMX2Card::SubscribeInput1VerticalEvent, 0},
      {&CQMX2Card::SetInput2VerticalEventCount, &CQMX2Card::GetInput2VerticalEventCount,
       &CQMX2Card::SubscribeInput2VerticalEvent, 0},
      {&CQMX2Card::SetAudioInterruptEventCount, &CQMX2Card::GetAudioInterruptEventCount,
       &CQMX2Card::SubscribeAudioInterruptEvent, 0},
      {&CQMX2Card::SetAudioInWrapInterruptEventCount, &CQMX2Card::GetAudioInWrapInterruptEventCount,
       &CQMX2Card::SubscribeAudioInWrapInterruptEvent, 0},
      {&CQMX2Card::SetAudioOutWrapInterruptEventCount,
       &CQMX2Card::GetAudioOutWrapInterruptEventCount,
       &CQMX2Card::SubscribeAudioOutWrapInterruptEvent, 0},
      {&CQMX2Card::SetAuxVerticalEventCount, &CQMX2Card::GetAuxVerticalEventCount,
       &CQMX2Card::SubscribeAuxVerticalInterruptEvent, 5},
  };
  for (const Case& c : cases) {
    // A number other than 0, read back before subscribing, so that a later 0 can only come from
    // the subscription.
    EXPECT_TRUE((card_.*c.set)(5));
    unsigned count = 0;
    EXPECT_TRUE((card_.*c.get)(&count));
    EXPECT_EQ(count, 5u);
    EXPECT_TRUE((card_.*c.subscribe)());
    EXPECT_TRUE((card_.*c.get)(&count));
    EXPECT_EQ(count, c.after);
  }
}

// Records what reaches the driver interface's enable and subscribe calls.
class RecordingCard : public CQMX2Card {
 public:
  // Records first and then calls the base class, so a call is listed even if it fails, and the
  // result is still that of the real code.
  bool ConfigureInterrupt(bool enable, _INTERRUPT_ENUMS_ kind) override {
    calls.emplace_back(enable, kind);
    return CQMX2Card::ConfigureInterrupt(enable, kind);
  }
  // The event pointer is handed on by reference, so whatever the base class stores in it reaches
  // the caller.
  bool ConfigureSubscription(bool subscribe, _INTERRUPT_ENUMS_ kind, unsigned*& event) override {
    calls.emplace_back(subscribe, kind);
    return CQMX2Card::ConfigureSubscription(subscribe, kind, event);
  }
  // In call order, with enables and subscriptions in one list. The flag is true for switching on
  // and false for switching off.
  std::vector<std::pair<bool, uint32_t>> calls;
};

// The named methods differ only in the kind and the direction they pass on, which makes a mixed-up
// pair easy to write and hard to see. Each row calls one method and compares what arrives at the
// common entry point. A new interrupt kind needs a row for each of its methods.
TEST(InterruptSwitches, EachEnableAndSubscribeNamesItsKindAndDirection) {
  using Op = std::function<bool(RecordingCard&)>;
  struct Case {
    Op op;
    bool on;
    // The plain number, not the enumerator, so a renumbered kind fails here. Kinds used by both an
    // enable and a subscription, such as 14, must show the same number in both.
    uint32_t kind;
  };
  const Case cases[] = {
      {[](RecordingCard& c) { return c.EnableVerticalInterrupt(QMX2InterruptMask(0)); }, true, 0},
      {[](RecordingCard& c) { return c.DisableVerticalInterrupt(); }, false, 0},
      {[](RecordingCard& c) { return c.EnableInput1Interrupt(); }, true, 2},
      {[](RecordingCard& c) { return c.DisableInput1Interrupt(); }, false, 2},
      {[](RecordingCard& c) { return c.EnableInput2Interrupt(); }, true, 3},
      {[](RecordingCard& c) { return c.DisableInput2Interrupt(); }, false, 3},
      {[](RecordingCard& c) { return c.EnableAudioInterrupt(); }, true, 4},
      {[](RecordingCard& c) { return c.DisableAudioInterrupt(); }, false, 4},
      {[](RecordingCard& c) { return c.EnableAudioInWrapInterrupt(); }, true, 5},
      {[](RecordingCard& c) { return c.DisableAudioInWrapInterrupt(); }, false, 5},
      {[](RecordingCard& c) { return c.EnableAudioOutWrapInterrupt(); }, true, 6},
      {[](RecordingCard& c) { return c.DisableAudioOutWrapInterrupt(); }, false, 6},
      {[](RecordingCard& c) { return c.EnableUartTxInterrupt(); }, true, 14},
      {[](RecordingCard& c) { return c.DisableUartTxInterrupt(); }, false, 14},
      {[](RecordingCard& c) { return c.EnableUartRxInterrupt(); }, true, 15},
      {[](RecordingCard& c) { return c.DisableUartRxInterrupt(); }, false, 15},
      {[](RecordingCard& c) { return c.EnableAuxVerticalInterrupt(); }, true, 16},
      {[](RecordingCard& c) { return c.DisableAuxVerticalInterrupt(); }, false, 16},
      {[](RecordingCard& c) { return c.SubscribeChangeEvent(); }, true, 11},
      {[](RecordingCard& c) { return c.UnsubscribeChangeEvent(); }, false, 11},
      {[](RecordingCard& c) { return c.SubscribeOutputVerticalEvent(); }, true, 0},
      {[](RecordingCard& c) { return c.UnsubscribeOutputVerticalEvent(); }, false, 0},
      {[](RecordingCard& c) { return c.SubscribeInput1VerticalEvent(); }, true, 2},
      {[](RecordingCard& c) { return c.UnsubscribeInput1VerticalEvent(); }, false, 2},
      {[](RecordingCard& c) { return c.SubscribeInput2VerticalEvent(); }, true, 3},
      {[](RecordingCard& c) { return c.UnsubscribeInput2VerticalEvent(); }, false, 3},
      {[](RecordingCard& c) { return c.SubscribeAudioInterruptEvent(); }, true, 4},
      {[](RecordingCard& c) { return c.UnsubscribeAudioInterruptEvent(); }, false, 4},
      {[](RecordingCard& c) { return c.SubscribeAudioInWrapInterruptEvent(); }, true, 5},
      {[](RecordingCard& c) { return c.UnsubscribeAudioInWrapInterruptEvent(); }, false, 5},
      {[](RecordingCard& c) { return c.SubscribeAudioOutWrapInterruptEvent(); }, true, 6},
      {[](RecordingCard& c) { return c.UnsubscribeAudioOutWrapInterruptEvent(); }, false, 6},
      {[](RecordingCard& c) { return c.SubscribeUartTxInterruptEvent(); }, true, 14},
      {[](RecordingCard& c) { return c.UnsubscribeUartTxInterruptEvent(); }, false, 14},
      {[](RecordingCard& c) { return c.SubscribeUartRxInterruptEvent(); }, true, 15},
      {[](RecordingCard& c) { return c.UnsubscribeUartRxInterruptEvent(); }, false, 15},
      {[](RecordingCard& c) { return c.SubscribeAuxVerticalInterruptEvent(); }, true, 16},
      {[](RecordingCard& c) { return c.UnsubscribeAuxVerticalInterruptEvent(); }, false, 16},
      {[](RecordingCard& c) { return c.SubscribeDMA1InterruptEvent(); }, true, 7},
      {[](RecordingCard& c) { return c.UnsubscribeDMA1InterruptEvent(); }, false, 7},
      {[](RecordingCard& c) { return c.SubscribeDMA2InterruptEvent(); }, true, 8},
      {[](RecordingCard& c) { return c.UnsubscribeDMA2InterruptEvent(); }, false, 8},
      {[](RecordingCard& c) { return c.SubscribeDMA3InterruptEvent(); }, true, 9},
      {[](RecordingCard& c) { return c.UnsubscribeDMA3InterruptEvent(); }, false, 9},
      {[](RecordingCard& c) { return c.SubscribeDMA4InterruptEvent(); }, true, 10},
      {[](RecordingCard& c) { return c.UnsubscribeDMA4InterruptEvent(); }, false, 10},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A fresh card for each row, so the list holds the calls of this row alone. It is never opened
    // here, and the calls are still expected to succeed.
    RecordingCard card;
    EXPECT_TRUE(cases[i].op(card)) << "case " << i;
    // Exactly one call: a method that switched a second kind along with its own would fail here.
    // It also guards the access to the first element below.
    ASSERT_EQ(card.calls.size(), 1u) << "case " << i;
    EXPECT_EQ(card.calls[0], std::make_pair(cases[i].on, cases[i].kind)) << "case " << i;
  }
}

}  // namespace
