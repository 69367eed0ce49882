// A fixture for tests against the software card's nub on 127.0.0.1: the
// nub is started by the test and stopped, with every card closed, at the
// end. The nub may do slow work (drawing patterns, stepping clocks) in the
// sanitizer build on a busy machine, so its answers are given a minute,
// which only bounds a nub that never answers.
#pragma once

#include <memory>
#include <utility>

#include "cardsim_nub/nub_server.h"
#include "device/card_fixture.h"
#include "device/qmx2_nub_exchange.h"

class NubTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    QMX2NubSetReplyTimeoutForTests(60000);
  }
  void TearDown() override {
    if (nub_) nub_->Stop();
    QMX2NubSetReplyTimeoutForTests(0);
    CardTest::TearDown();
  }
  void StartNub(cardsim::NubOptions options = {}) {
    nub_ = std::make_unique<cardsim::NubServer>(std::move(options));
    ASSERT_TRUE(nub_->Start()) << "cannot bind 127.0.0.1:7474 and :7777";
  }
  std::unique_ptr<cardsim::NubServer> nub_;
};
