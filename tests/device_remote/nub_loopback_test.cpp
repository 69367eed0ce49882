// A card driven through a nub on 127.0.0.1 against the same card driven on
// this machine: two identical software boards, board 0 served by the nub
// and board 1 opened locally, take the same calls and must give the same
// results and end in the same state.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "device/qmx2_nub_client.h"
#include "nub_fixture.h"
#include "device/qmx2_status.h"
#include "device/qmx2_test_pattern.h"

namespace {

// Passing this as the host makes a card remote; a null host opens the board on this machine.
constexpr const char* kHost = "127.0.0.1";

// A status object whose connection to the nub the test may use directly.
class RemoteStatus : public CQMX2Status {
 public:
  using CQMX2Status::CQMX2Status;
  // Socket and Handle expose what the nub request functions take, so a test can send a request
  // that has no card method in use here.
  int Socket() const { return nubSocket_; }
  int Handle() const { return remoteHandle_; }
};

// Holds the pair of boards and the card objects on them. Tests that need both call OpenBoth; the
// others start the nub and open cards themselves.
class NubLoopbackTest : public NubTest {
 protected:
  void SetUp() override {
    NubTest::SetUp();
    // The order matters: the first board added is number 0, which the nub serves to remote_, and
    // the second is number 1, which local_ opens.
    remoteBoard_ = AddBoard();
    localBoard_ = AddBoard();
    // Simulated time moves on waits or when a test calls StepFrames, so both boards can be brought
    // to the same frame.
    cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  }
  void TearDown() override {
    // Both cards are closed while the nub still runs; the base class stops it afterwards.
    remote_.reset();
    local_.reset();
    NubTest::TearDown();
  }

  // The nub's board and this machine's twin of it.
  void OpenBoth(cardsim::NubOptions options = {}) {
    // The nub has to be listening first, because the remote card connects in its constructor.
    StartNub(std::move(options));
    remote_ = std::make_unique<RemoteStatus>(0, false, 0xCE, kHost);
    local_ = std::make_unique<RemoteStatus>(1, false, 0xCE, nullptr);
    ASSERT_TRUE(remote_->BoardOpened());
    ASSERT_TRUE(remote_->IsRemote());
    ASSERT_TRUE(local_->BoardOpened());
    ASSERT_FALSE(local_->IsRemote());
  }

  // Runs `call` on both cards; both must give the same result.
  template <typename F>
  void Same(const char* what, F&& call) {
    // Only agreement is checked, so two equal failures pass. The language does not fix which card
    // is called first, and `call` runs twice, so it must not carry state from one run to the next.
    SCOPED_TRACE(what);
    EXPECT_EQ(call(*remote_), call(*local_));
  }

  // Reads the simulator directly instead of going through the cards, so a faulty remote read
  // cannot hide a difference. Covers registers 0 to 255.
  void ExpectSameRegisters() {
    for (uint32_t reg = 0; reg < 256; ++reg) {
      EXPECT_EQ(cardsim::GetRegister(remoteBoard_, reg), cardsim::GetRegister(localBoard_, reg))
          << "register " << reg;
    }
  }

  int remoteBoard_ = -1, localBoard_ = -1;
  std::unique_ptr<RemoteStatus> remote_, local_;
};

TEST_F(NubLoopbackTest, OpensOnlyTheBoardsAndTypesTheNubServes) {
  StartNub();
  RemoteStatus card(0, false, 0xCE, kHost);
  ASSERT_TRUE(card.BoardOpened());
  EXPECT_EQ(card.GetBoardType(), BOARDTYPE_QORTAVI) << "types 2 and 4 were refused by the nub";
  EXPECT_EQ(card.GetNubProtocolVersion(), 3u);
  EXPECT_EQ(card.GetBoardID(), BOARD_ID_TAVI3);
  EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty()) << "a remote board is not this host's";

  // Only boards 0 and 1 exist, so number 2 is refused, and the failed open must not leave the
  // object marked remote.
  RemoteStatus missing(2, false, 0xCE, kHost);
  EXPECT_FALSE(missing.BoardOpened());
  EXPECT_FALSE(missing.IsRemote());
  // Board 0 exists, but not as this type.
  RemoteStatus wrongType(0, false, BOARDTYPE_TSD, kHost);
  EXPECT_FALSE(wrongType.BoardOpened());
  EXPECT_TRUE(card.Close());
  EXPECT_FALSE(card.IsRemote());
}

// A board of this host that is open already must not be handed out for a
// board of the same number on another host.
TEST_F(NubLoopbackTest, ARemoteOpenDoesNotShareALocalBoardOfTheSameNumber) {
  StartNub();
  // The local card has to be opened first: its entry for board 0 is what a remote open of the same
  // number could wrongly pick up.
  CQMX2Card local(0, false, 0xCE, nullptr);
  ASSERT_TRUE(local.BoardOpened());
  RemoteStatus remote(0, false, 0xCE, kHost);
  ASSERT_TRUE(remote.BoardOpened());
  EXPECT_TRUE(remote.IsRemote());
  // The count stays at 1 for the local card alone; a shared entry would show 2.
  EXPECT_EQ(CQMX2MacDriverInterface::sOpenBoards.at(0).referenceCount, 1);
}

TEST_F(NubLoopbackTest, NoNubNoRemoteCard) {
  // No nub was started in this test, so the connection itself fails and the socket stays at -1.
  RemoteStatus card(0, false, 0xCE, kHost);
  EXPECT_FALSE(card.BoardOpened());
  EXPECT_EQ(card.Socket(), -1);
  // Starts at 0 so that the -1 expected below shows that the failed call wrote it.
  int socket = 0;
  EXPECT_EQ(QMX2ConnectToNub("", &socket), -1);
  EXPECT_EQ(socket, -1);
}

TEST_F(NubLoopbackTest, RegisterCallsLeaveBothBoardsAlike) {
  OpenBoth();
  // Set through the simulator on both boards, so that the calls below start from equal contents.
  cardsim::SetRegister(remoteBoard_, 54, 0x31424241);
  cardsim::SetRegister(localBoard_, 54, 0x31424241);
  cardsim::SetRegister(remoteBoard_, 55, 0x35342D32);
  cardsim::SetRegister(localBoard_, 55, 0x35342D32);
  // Register work only: designs, audio and the register window are this
  // host's business and do not travel to a nub.
  Same("standard", [](RemoteStatus& c) { return c.SetStandard(QMX2_STANDARD_720); });
  Same("rate", [](RemoteStatus& c) { return c.SetFrameRate(QMX2_FRAMERATE_5994); });
  Same("timing", [](RemoteStatus& c) { return c.SetVideoHOffset(3); });
  Same("frame-buffer format", [](RemoteStatus& c) {
    return c.SetFrameBufferFormat(QMX2_CHANNEL1, QMX2_FBF_8BIT_YCBCR, true);
  });
  Same("read the format back", [](RemoteStatus& c) {
    QMX2VideoFormat f = QMX2_FORMAT_UNKNOWN;
    // Folds success and value into one result, with -1 for a failed read, so Same compares both at
    // once.
    return c.GetVideoFormat(&f) ? int(f) : -1;
  });
  Same("a field", [](RemoteStatus& c) {
    QMX2Standard s = QMX2_STANDARD_UNKNOWN;
    return c.GetStandard(&s) ? int(s) : -1;
  });
  // The value is shifted into the mask: 5 << 8 is 0x500, within 0xF00. The masked read that
  // follows undoes the shift and gives 5.
  Same("a masked write", [](RemoteStatus& c) { return c.WriteRegister(13, 0x5, 0xF00, 8); });
  Same("a masked read", [](RemoteStatus& c) {
    unsigned v = 0;
    return c.ReadRegister(13, &v, 0xF00, 8) ? int(v) : -1;
  });
  // `v` is not part of the result; only the refusal is compared.
  Same("a register out of range", [](RemoteStatus& c) {
    unsigned v = 7;
    return c.ReadRegister(5000, &v);
  });
  Same("serial number", [](RemoteStatus& c) {
    std::string s;
    // make_pair takes `s` by reference and copies it after the call has filled it, so the pair
    // holds the new text.
    return std::make_pair(c.GetSerialNumberString(s), s);
  });
  Same("board text", [](RemoteStatus& c) {
    std::string s;
    c.GetBoardVersionString(s);
    return s;
  });
  Same("page flip", [](RemoteStatus& c) { return c.FlipFlopPage(QMX2_CHANNEL2); });
  // Catches a register left different by a call whose return value was the same on both cards.
  ExpectSameRegisters();
}

TEST_F(NubLoopbackTest, SeveralRegistersInOneRequest) {
  OpenBoth();
  cardsim::SetRegister(remoteBoard_, 21, 0xABCD);
  cardsim::SetRegister(localBoard_, 21, 0xABCD);
  Same("all readable", [](RemoteStatus& c) {
    // Each entry has its own mask and shift: register 21 holds 0xABCD, so mask 0xF0 and shift 4
    // give 0xC.
    QMX2ReadWriteRegisterSingle e[3] = {{50, 0, ~0u, 0}, {21, 0, 0xF0, 4}, {0, 0, 0x380, 7}};
    unsigned failing = 0;
    const bool ok = c.ReadRegisterMulti(3, &failing, e);
    return std::make_tuple(ok, e[0].registerValue, e[1].registerValue, e[2].registerValue);
  });
  Same("one out of range", [](RemoteStatus& c) {
    QMX2ReadWriteRegisterSingle e[3] = {{50, 0, ~0u, 0}, {5000, 0, ~0u, 0}, {21, 0, ~0u, 0}};
    unsigned failing = 0;
    const bool ok = c.ReadRegisterMulti(3, &failing, e);
    // Register 50 comes before the bad entry, so its value is compared along with what each side
    // stored in `failing`. The entry after the bad one is left out.
    return std::make_tuple(ok, failing, e[0].registerValue);
  });
}

TEST_F(NubLoopbackTest, WaitsComeOrTimeOutAlike) {
  OpenBoth();
  Same("output vertical", [](RemoteStatus& c) { return c.WaitForVerticalInterrupt(); });
  Same("input vertical", [](RemoteStatus& c) { return c.WaitForInput1Vertical(); });
  // Nothing raises the serial port's interrupt: both time out.
  Same("serial receive", [](RemoteStatus& c) { return c.WaitForUartRxInterruptEvent(5); });
  Same("change event",
       [](RemoteStatus& c) { return c.WaitForInterrupt(QMX2_INTERRUPT_CHANGE_EVENT, 5); });
}

TEST_F(NubLoopbackTest, CarouselControlAndStatusThroughTheNub) {
  OpenBoth();
  // The nub does not take the ring's set-up: each ring is set up on its
  // own host.
  EXPECT_FALSE(remote_->InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 5));
  // The nub runs in this process, so its board can also be opened here with a null host. The ring
  // has to stay set up after `here` closes at the end of each pass.
  for (int board : {remoteBoard_, localBoard_}) {
    CQMX2Card here(board == remoteBoard_ ? 0 : 1, false, 0xCE, nullptr);
    ASSERT_TRUE(here.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 5));
  }
  auto status = [](RemoteStatus& c) {
    CAROUSEL_STATUS_STRUCT s{};
    const bool ok = c.GetCarousel(QMX2CROSSPOINT_CHANNEL1, &s);
    // The whole struct is compared as raw bytes. It is zeroed first, so bytes that a call leaves
    // alone are equal on both sides.
    return std::make_pair(ok, std::string(reinterpret_cast<const char*>(&s), sizeof(s)));
  };
  Same("idle status", status);
  Same("start", [](RemoteStatus& c) { return c.StartCarousel(QMX2CROSSPOINT_CHANNEL1); });
  // Both boards must advance by the same number of frames, or the running status would differ.
  cardsim::StepFrames(remoteBoard_, 3);
  cardsim::StepFrames(localBoard_, 3);
  Same("running status", status);
  Same("pause", [](RemoteStatus& c) { return c.PauseCarousel(QMX2CROSSPOINT_CHANNEL1, true); });
  Same("paused status", status);
  Same("resume", [](RemoteStatus& c) { return c.PauseCarousel(QMX2CROSSPOINT_CHANNEL1, false); });
  Same("flush", [](RemoteStatus& c) { return c.FlushCarousel(QMX2CROSSPOINT_CHANNEL1); });
  Same("stop", [](RemoteStatus& c) { return c.StopCarousel(QMX2CROSSPOINT_CHANNEL1); });
  Same("stopped status", status);
  // Channel 2 was never set up in this test, so this compares how an abort without a ring is
  // answered.
  Same("abort", [](RemoteStatus& c) { return c.AbortCarousel(QMX2CROSSPOINT_CHANNEL2); });
  EXPECT_FALSE(remote_->PrerollCarousel(QMX2CROSSPOINT_CHANNEL1, 2)) << "not a nub command";
}

TEST_F(NubLoopbackTest, DriverVersionBitFileAndBuildInformation) {
  OpenBoth();
  NumVersion local{};
  ASSERT_TRUE(local_->GetDriverVersion(&local));
  unsigned remote = 0;
  // Called with the raw socket and handle and protocol version 3. These remote functions return 0
  // for success, unlike the card methods, which return true.
  EXPECT_EQ(QMX2GetDriverVersionRemote(remote_->Socket(), remote_->Handle(), 3, &remote), 0);
  EXPECT_EQ(remote, local.value);

  BITFILE_INFO_STRUCT written{};
  written.recordVersion = 4;
  written.recordSize = 1024;
  written.byteCount = 0x12345;
  std::strcpy(written.date, "2011/02/03");
  std::strcpy(written.time, "04:05:06");
  std::strcpy(written.designName, "tavi3_dc");
  written.bitfileType = QMX2_BITFILE_TAVI3_DOWNCONVERT;
  written.fpga = QMX2XilinxFPGA(1);
  // The same record is stored on both boards through local cards; only the reading back goes
  // through the nub.
  for (int board : {0, 1}) {
    CQMX2Card here(board, false, 0xCE, nullptr);
    ASSERT_TRUE(here.DriverSetBitFileInformation(written));
  }
  BITFILE_INFO_STRUCT fromNub{}, fromHere{};
  EXPECT_EQ(QMX2DriverGetBitFileInformationRemote(remote_->Socket(), remote_->Handle(), 3, fromNub,
                                                  QMX2_BITFILE_TAVI3_DOWNCONVERT),
            0);
  ASSERT_TRUE(local_->DriverGetBitFileInformation(fromHere, QMX2_BITFILE_TAVI3_DOWNCONVERT));
  // Bytes past the first 88 are not compared.
  EXPECT_EQ(std::memcmp(&fromNub, &fromHere, 88), 0) << "every field the reply carries";

  BUILD_INFO_STRUCT build{};
  EXPECT_TRUE(remote_->DriverGetBuildInformation(build));
  EXPECT_EQ(build.recordSize, 1032u);
  EXPECT_STREQ(reinterpret_cast<const char*>(build.buildText), "cardsim nub, protocol 3");
  EXPECT_FALSE(local_->DriverGetBuildInformation(build)) << "only nubs answer it";
}

// The nub draws a pattern asked of a card on its host as the card SDK there
// would: the same picture lands in its board as in a board of this host.
TEST_F(NubLoopbackTest, TestPatternsAreDrawnByTheNub) {
  cardsim::NubOptions options;
  std::vector<cardsim::NubTestPattern> asked;
  // The callback keeps a reference to `asked`, so no pattern request may reach the nub after the
  // test body ends.
  options.renderTestPattern = [&asked](const cardsim::NubTestPattern& request) {
    asked.push_back(request);
    // The null host opens the board directly; naming the nub's host here would send the request
    // back to the nub.
    CQMX2TestPattern there(uint16_t(request.boardNumber), false, uint16_t(request.boardType), false,
                           nullptr, QMX2Channel(request.channel));
    there.SetTestPatternFrameBufferFormat(QMX2FrameBufferFormat(request.frameBufferFormat));
    there.SetSignalMask(uint16_t(request.signalMask));
    there.SetDMAEnable(request.dma);
    // The result travels back to the client, which is how a pattern that cannot be drawn becomes a
    // failed download there.
    return there.DownloadTestPattern(uint16_t(request.pattern));
  };
  StartNub(options);
  CQMX2TestPattern remote(0, false, 0xCE, false, kHost, QMX2_CHANNEL1);
  CQMX2TestPattern local(1, false, 0xCE, false, nullptr, QMX2_CHANNEL1);
  ASSERT_TRUE(remote.IsRemote());
  // Both objects get the same settings. The remote one has to pass them on in its request, which
  // the checks on asked[0] confirm.
  for (CQMX2TestPattern* p : {&remote, &local}) {
    p->SetTestPatternFrameBufferFormat(QMX2_FBF_RGBA);
    p->SetSignalMask(5);
    p->SetDMAEnable(false);
    ASSERT_TRUE(p->DownloadTestPattern("Zone Plate"));
  }
  // One request for two downloads: the local object never goes through the nub. The name "Zone
  // Plate" arrives as pattern number 12.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].boardNumber, 0u);
  EXPECT_EQ(asked[0].pattern, 12u);
  EXPECT_EQ(asked[0].frameBufferFormat, uint32_t(QMX2_FBF_RGBA));
  EXPECT_EQ(asked[0].signalMask, 5u);
  EXPECT_FALSE(asked[0].dma);
  // RGBA takes 4 bytes a pixel, 8294400 in all, which is also the size of the 1920 * 1080 word
  // buffer used below.
  const size_t bytes = 1920 * 1080 * 4;
  EXPECT_EQ(
      std::memcmp(cardsim::FrameMemory(remoteBoard_), cardsim::FrameMemory(localBoard_), bytes), 0);
  EXPECT_EQ(cardsim::GetRegister(remoteBoard_, 1), cardsim::GetRegister(localBoard_, 1))
      << "both channels programmed alike";

  // A pattern the nub cannot draw is a failure here too.
  EXPECT_FALSE(remote.DownloadTestPattern(uint16_t(13)));
  // Drawn into this host's memory, the pattern is rendered here.
  std::vector<uint32_t> buffer(1920 * 1080);
  // Drops the earlier requests, so an empty list afterwards shows that rendering to a buffer asked
  // nothing of the nub.
  asked.clear();
  EXPECT_TRUE(remote.RenderTestPatternToBuffer(12, buffer.data()));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(std::memcmp(buffer.data(), cardsim::FrameMemory(localBoard_), bytes), 0);
}

TEST_F(NubLoopbackTest, ANubThatCannotDrawPatternsSaysSo) {
  // With default options there is no renderTestPattern callback. The card still opens; only the
  // pattern request fails.
  StartNub();
  CQMX2TestPattern remote(0, false, 0xCE, false, kHost, QMX2_CHANNEL1);
  ASSERT_TRUE(remote.IsRemote());
  EXPECT_FALSE(remote.DownloadTestPattern(uint16_t(0)));
}

// An older nub: the card object speaks the nub's version after the open.
TEST_F(NubLoopbackTest, OlderNubsAnswerInTheirOwnVersion) {
  for (uint32_t version : {1u, 2u}) {
    SCOPED_TRACE(version);
    cardsim::NubOptions options;
    options.protocolVersion = version;
    OpenBoth(options);
    EXPECT_EQ(remote_->GetNubProtocolVersion(), version);
    EXPECT_EQ(remote_->GetBoardID(), BOARD_ID_TAVI3);
    {
      // As the nub does not take the set-up, a local card makes the ring, and the inner scope
      // closes it before the remote start.
      CQMX2Card here(0, false, 0xCE, nullptr);
      ASSERT_TRUE(here.InitCarousel(QMX2CROSSPOINT_CHANNEL1, 0, 5));
    }
    EXPECT_TRUE(remote_->StartCarousel(QMX2CROSSPOINT_CHANNEL1));
    CAROUSEL_STATUS_STRUCT s{};
    // Status needs version 2: false is expected from a version 1 nub and true from version 2.
    // Build information, below, is refused by both.
    EXPECT_EQ(remote_->GetCarousel(QMX2CROSSPOINT_CHANNEL1, &s), version >= 2);
    BUILD_INFO_STRUCT build{};
    EXPECT_FALSE(remote_->DriverGetBuildInformation(build));
    // The next pass starts a new nub on the same ports, so the cards are closed and this one is
    // stopped first.
    remote_.reset();
    local_.reset();
    nub_->Stop();
  }
}

TEST_F(NubLoopbackTest, ANubThatGoesAwayFailsEveryLaterRequest) {
  OpenBoth();
  unsigned value = 0;
  // Shows that the connection worked, so the failures below come from the stop.
  ASSERT_TRUE(remote_->ReadRegister(50, &value));
  // TearDown stops the nub again, so Stop has to accept a second call.
  nub_->Stop();
  // A value the register read did not produce: if it is still 7 afterwards, the failed read left
  // the caller's variable alone.
  value = 7;
  EXPECT_FALSE(remote_->ReadRegister(50, &value));
  EXPECT_EQ(value, 7u);
  EXPECT_FALSE(remote_->WriteRegister(13, 1));
  EXPECT_FALSE(remote_->WaitForVerticalInterrupt());
}

}  // namespace
