// Replies a nub should never send: each must make the request fail with
// its code, without reading outside what came and, where the reply is not
// the request's, without touching the caller's outputs.
#include <gtest/gtest.h>

#include <functional>

#include "device/qmx2_card.h"
#include "device/qmx2_nub_client.h"
#include "device/qmx2_nub_exchange.h"
#include "nub_peer.h"

namespace {

using nubtest::Bytes;
using nubtest::Packet;
using nubtest::PutBE;
using nubtest::ScriptedPeer;
using nubtest::Step;

// Nonzero, so it differs from the zero left in replies that name no handle.
constexpr int kHandle = 5;
// Put into outputs before a request. No reply here carries this value, so finding it afterwards
// means that the output was not written.
constexpr unsigned kUntouched = 0xDEADBEEF;

// A successful reply to a read of register 1. The register word matters: a reply that names
// another register is passed over, so tests using this must ask for register 1.
Bytes GoodRead(uint32_t value) {
  return Packet(3, 5, "Read1R", 24, {{0, kHandle}, {4, 1}, {8, value}, {20, 1}});
}

// Shortens a packet but leaves its data length word as it was, so the header promises more bytes
// than follow.
Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// Replaces one header or payload word. `at` counts from the start of the packet: 0 is the version,
// 4 the type and 8 the data length.
Bytes WithWord(Bytes b, size_t at, uint32_t word) {
  PutBE(b, at, word);
  return b;
}

// One reply to a read of register 1, with the code the read must return. The code alone does not
// settle the output: a reply with the invalid handle fails the request and still delivers its
// value.
struct FaultCase {
  const char* name;
  Step step;
  int expected;
  bool outputTouched;  // the reply was the request's, so its value is used
};

// Each step closes the connection after its reply, so a client waiting for bytes that never come
// sees the end of the stream at once instead of running into its timeout.
TEST(NubReplyFaults, MalformedShortAndOversizedRepliesFailTheRequest) {
  const Bytes good = GoodRead(0x42);
  // A packet with no payload whose text ends without a NUL. The data length is lowered to 6 to
  // match, since otherwise the reply would count as cut short and the text would not be what fails
  // it.
  Bytes noNul = Packet(3, 5, "Read1R", 0);
  noNul.pop_back();  // the text's NUL
  PutBE(noNul, 8, 6);
  // The numbers sit at the edges: 63 is one byte less than a header, and 8193 one more than the
  // data may hold. A length of 0xFFFFFFFF would wrap to 63 if the header's 64 were added in 32
  // bits. Type 0x1000005 has 5 in its low bytes, so a client that narrowed it would take it for a
  // read reply.
  const FaultCase cases[] = {
      {"63 bytes", {Cut(good, 63), 0, true}, kQMX2NubShortReply, false},
      {"a header whose data never comes", {Cut(good, 64), 0, true}, kQMX2NubShortReply, false},
      {"data cut short", {Cut(good, good.size() - 1), 0, true}, kQMX2NubShortReply, false},
      {"nothing before the nub closes", {{}, 0, true}, kQMX2NubClosed, false},
      {"data length over 8192", {WithWord(good, 8, 8193), 0, true}, kQMX2NubOversizedReply, false},
      {"data length of 4 GiB",
       {WithWord(good, 8, 0xFFFFFFFF), 0, true},
       kQMX2NubOversizedReply,
       false},
      {"version 0", {WithWord(good, 0, 0), 0, true}, kQMX2NubReadWrongType, false},
      {"version 4", {WithWord(good, 0, 4), 0, true}, kQMX2NubReadWrongType, false},
      {"type beyond the table",
       {WithWord(good, 4, 0x1000005), 0, true},
       kQMX2NubReadWrongType,
       false},
      {"a write reply",
       {Packet(3, 7, "Write1R", 24, {{20, 1}}), 0, true},
       kQMX2NubReadWrongType,
       false},
      {"the right type with another text",
       {Packet(3, 5, "Read1X", 24, {{8, 1}, {20, 1}}), 0, true},
       kQMX2NubReadWrongType,
       false},
      {"a text without its NUL", {noNul, 0, true}, kQMX2NubReadWrongType, false},
      {"a version-2 text of a version-1 packet",
       {WithWord(good, 0, 1), 0, true},
       kQMX2NubReadWrongType,
       false},
      {"a payload too short for its fields",
       {Packet(3, 5, "Read1R", 20, {{4, 1}, {8, 1}}), 0, true},
       kQMX2NubShortReply,
       false},
      {"the nub reports failure",
       {Packet(3, 5, "Read1R", 24, {{4, 1}, {8, 1}}), 0, true},
       kQMX2NubReadFailed,
       false},
      {"the invalid handle",
       {Packet(3, 5, "Read1R", 24, {{0, 0xFFFFFFFF}, {4, 1}, {8, 0x42}, {20, 1}}), 0, true},
       kQMX2NubGotInvalidHandle,
       true},
      {"a reply in two pieces", {good, 30, true}, kQMX2NubSuccess, true},
      {"a reply split inside its header", {good, 7, true}, kQMX2NubSuccess, true},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The count is not reset between requests, so the checks compare it with its value before the
    // request.
    const unsigned ignoredBefore = QMX2NubIgnoredReplies(QMX2NubReadRegisterResp);
    ScriptedPeer peer({c.step});
    unsigned value = kUntouched;
    EXPECT_EQ(QMX2ReadRegisterRemote(peer.ClientSocket(), kHandle, 3, 1, &value, ~0u, 0),
              c.expected);
    // The replies whose value is used carry 0x42. The one that reports failure carries 1 at the
    // same offset, which must not reach the caller.
    EXPECT_EQ(value, c.outputTouched ? 0x42u : kUntouched);
    // Replies that are short, oversized or report failure are errors of the request itself and
    // leave the count of ignored replies alone.
    const bool wrongType = c.expected == kQMX2NubReadWrongType;
    EXPECT_EQ(QMX2NubIgnoredReplies(QMX2NubReadRegisterResp), ignoredBefore + (wrongType ? 1 : 0));
  }
}

// Bytes after a reply, and a reply that comes after its request gave up,
// are not taken for the answer to the next request.
TEST(NubReplyFaults, LeftoverAndLateRepliesAreNotTakenForTheNextAnswer) {
  // Two whole replies in one send. The second has the same type and register as the request that
  // follows, so its contents cannot give it away; it has to be dropped as pending before that
  // request goes out.
  Bytes doubled = GoodRead(1);
  const Bytes second = GoodRead(2);
  doubled.insert(doubled.end(), second.begin(), second.end());
  Step late{GoodRead(3)};
  // Holds the reply back until Go(), so the second request is certain to time out first.
  late.waitForGo = true;
  ScriptedPeer peer({{doubled}, late, {GoodRead(4)}});
  const int s = peer.ClientSocket();
  unsigned value = 0;
  // Takes one reply's worth of bytes; the second reply stays behind on the socket.
  EXPECT_EQ(QMX2ReadRegisterRemote(s, kHandle, 3, 1, &value, ~0u, 0), 0);
  EXPECT_EQ(value, 1u);
  value = kUntouched;
  // Timing out proves that the leftover 2 was dropped: had it been taken, this read would have
  // succeeded.
  EXPECT_EQ(QMX2ReadRegisterRemote(s, kHandle, 3, 1, &value, ~0u, 0), kQMX2NubTimedOut);
  EXPECT_EQ(value, kUntouched);
  // Go() returns once the reply has been sent, so the 3 is already waiting when the next request
  // starts. Without that wait it could arrive after the request, where dropping pending bytes
  // would miss it.
  peer.Go();  // the late reply arrives now
  EXPECT_EQ(QMX2ReadRegisterRemote(s, kHandle, 3, 1, &value, ~0u, 0), 0);
  EXPECT_EQ(value, 4u);
}

// The protocol carries no request number: a reply that comes after its
// request gave up can arrive after the next request went out, where
// dropping what is pending cannot catch it. Where a reply says what it
// answers (the register, the interrupt kind, the bit-file type), one that
// answers another question is passed over, and the request takes the reply
// that answers it, or none.
TEST(NubReplyFaults, ALateReplyToAnotherQuestionIsPassedOver) {
  // Declared outside the cases because the lambdas fill them by reference. Each `call` that has an
  // output resets it first, since it runs twice.
  unsigned value = 0;
  QMX2ReadWriteRegisterSingle entries[2] = {};
  BITFILE_INFO_STRUCT info{};
  struct Case {
    const char* name;
    QMX2NubPktType replyType;
    Bytes stale;   // answers an earlier request of the same kind
    Bytes answer;  // answers this one
    std::function<int(int)> call;
    int expected;
    std::function<uint32_t()> output;
    uint32_t fromAnswer;
  };
  // The two replies of a case differ in something the caller can see. Where there is no value, the
  // result differs: the stale write and wait report success and the answers report failure, so
  // taking the wrong one returns the wrong code. For several registers, the numbers inside the
  // entries are what tell the replies apart.
  const Case cases[] = {
      {"read register 20", QMX2NubReadRegisterResp,
       Packet(3, 5, "Read1R", 24, {{0, kHandle}, {4, 10}, {8, 0x1010}, {20, 1}}),
       Packet(3, 5, "Read1R", 24, {{0, kHandle}, {4, 20}, {8, 0x2020}, {20, 1}}),
       [&](int s) {
         value = kUntouched;
         return QMX2ReadRegisterRemote(s, kHandle, 3, 20, &value, ~0u, 0);
       },
       kQMX2NubSuccess, [&] { return value; }, 0x2020},
      {"write register 20, which fails", QMX2NubWriteRegisterResp,
       Packet(3, 7, "Write1R", 24, {{0, kHandle}, {4, 10}, {8, 1}, {20, 1}}),
       Packet(3, 7, "Write1R", 24, {{0, kHandle}, {4, 20}, {8, 1}, {20, 0}}),
       [](int s) { return QMX2WriteRegisterRemote(s, kHandle, 3, 20, 1, ~0u, 0); },
       kQMX2NubWriteFailed, [] { return 0u; }, 0},
      {"wait for input 1, which times out", QMX2NubWaitForInterruptResp,
       Packet(3, 11, "WaitIntR", 16,
              {{0, kHandle}, {4, 1}, {8, QMX2_INTERRUPT_INPUT2_VERTICAL}, {12, 100}}),
       Packet(3, 11, "WaitIntR", 16,
              {{0, kHandle}, {4, 0}, {8, QMX2_INTERRUPT_INPUT1_VERTICAL}, {12, 100}}),
       [](int s) {
         return QMX2WaitForInterruptRemote(s, kHandle, 3, QMX2_INTERRUPT_INPUT1_VERTICAL, 100);
       },
       kQMX2NubWaitFailed, [] { return 0u; }, 0},
      {"bit-file information of another type", QMX2NubBitFileInfoResp,
       Packet(3, 13, "GetBFIR", 1036,
              {{0, kHandle}, {4, 1}, {8, QMX2_BITFILE_TAVIHS_SD}, {24, 111}}),
       Packet(3, 13, "GetBFIR", 1036,
              {{0, kHandle}, {4, 1}, {8, QMX2_BITFILE_TAVIHS_HD}, {24, 222}}),
       [&](int s) {
         info.byteCount = kUntouched;
         return QMX2DriverGetBitFileInformationRemote(s, kHandle, 3, info,
                                                      QMX2_BITFILE_TAVIHS_HD);
       },
       kQMX2NubSuccess, [&] { return info.byteCount; }, 222},
      {"several other registers", QMX2NubReadRegisterMultiResp,
       Packet(3, 17, "ReadMR", 48,
              {{0, kHandle}, {8, 1}, {12, 2}, {16, 50}, {20, 0x50}, {32, 21}, {36, 0x21}}),
       Packet(3, 17, "ReadMR", 48,
              {{0, kHandle}, {8, 1}, {12, 2}, {16, 22}, {20, 0x22}, {32, 23}, {36, 0x23}}),
       [&](int s) {
         entries[0] = {22, kUntouched, ~0u, 0};
         entries[1] = {23, kUntouched, ~0u, 0};
         unsigned failing = 0;
         return QMX2ReadRegisterMultiRemote(s, kHandle, 3, 2, &failing, entries);
       },
       kQMX2NubSuccess, [&] { return entries[1].registerValue; }, 0x23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned ignoredBefore = QMX2NubIgnoredReplies(c.replyType);
    {
      // Both come after the request: the stale one first.
      Bytes both = c.stale;
      // Joined in one step, so neither reply is on the socket when the request goes out and
      // dropping pending bytes cannot help; the client has to look at what each reply answers.
      both.insert(both.end(), c.answer.begin(), c.answer.end());
      ScriptedPeer peer({{both}});
      EXPECT_EQ(c.call(peer.ClientSocket()), c.expected);
      EXPECT_EQ(c.output(), c.fromAnswer);
    }
    {
      // Nothing but the stale one before the nub closes: no answer at all.
      ScriptedPeer peer({{c.stale, 0, true}});
      // A reply of the right type to another question is skipped rather than reported as a wrong
      // type, so the request ends with the closing of the connection.
      EXPECT_EQ(c.call(peer.ClientSocket()), kQMX2NubClosed);
      // Zero marks the cases that have no output to look at.
      if (c.fromAnswer != 0) {
        EXPECT_EQ(c.output(), kUntouched);
      }
    }
    // One stale reply was passed over in each of the two exchanges above.
    EXPECT_EQ(QMX2NubIgnoredReplies(c.replyType), ignoredBefore + 2);
  }
}

// Whether a nub repeats the question is told by its answer to the open,
// never by a zero in a later reply: register 0 and the output vertical are
// the commonest questions. A late reply comes first in each case, naming
// zero or another value, or being another request's reply altogether; the
// request takes its own answer, and the next request finds the replies in
// step.
TEST(NubReplyFaults, StaleRepliesNamingZeroOrAnotherRequestArePassedOver) {
  // The open asks for card 0 and BOARDTYPE_QORTAVI. The card word is zero whether or not it is
  // repeated, so the board type at offset 4 is what shows that this nub repeats its questions.
  const Bytes repeatingOpen =
      Packet(3, 3, "QMX2OpenR", 12, {{0, 0}, {4, BOARDTYPE_QORTAVI}, {8, kHandle}});
  // Leaves the board type zero although one was asked for, which marks a nub that does not repeat.
  const Bytes silentOpen = Packet(3, 3, "QMX2OpenR", 12, {{8, kHandle}});
  // These helpers build replies that name what they answer: the register at offset 4 for reads and
  // writes, the kind at 8 for waits and the type at 8 for bit files.
  auto read = [](uint32_t reg, uint32_t value) {
    return Packet(3, 5, "Read1R", 24, {{0, kHandle}, {4, reg}, {8, value}, {20, 1}});
  };
  auto wait = [](uint32_t kind, uint32_t came) {
    return Packet(3, 11, "WaitIntR", 16, {{0, kHandle}, {4, came}, {8, kind}});
  };
  auto bitFile = [](uint32_t type, uint32_t bytes) {
    return Packet(3, 13, "GetBFIR", 1036, {{0, kHandle}, {4, 1}, {8, type}, {24, bytes}});
  };
  auto write = [](uint32_t reg, uint32_t ok) {
    return Packet(3, 7, "Write1R", 24, {{0, kHandle}, {4, reg}, {20, ok}});
  };
  unsigned value = 0;
  BITFILE_INFO_STRUCT info{};
  // Returns a request for one register. `reg` is captured by copy because the returned lambda
  // outlives this call, while `value` is shared with `readValue` and is reset before each read so
  // an earlier case cannot satisfy a later check.
  auto readOf = [&](uint32_t reg) {
    return [&value, reg](int s) {
      value = kUntouched;
      return QMX2ReadRegisterRemote(s, kHandle, 3, reg, &value, ~0u, 0);
    };
  };
  auto waitFor = [](_INTERRUPT_ENUMS_ kind) {
    return [kind](int s) { return QMX2WaitForInterruptRemote(s, kHandle, 3, kind, 100); };
  };
  // Works like `readOf`, with the record's byte count as the output that is reset and checked.
  auto bitFileOf = [&](QMX2T2BitFileType type) {
    return [&info, type](int s) {
      info.byteCount = kUntouched;
      return QMX2DriverGetBitFileInformationRemote(s, kHandle, 3, info, type);
    };
  };
  auto readValue = [&] { return value; };
  auto byteCount = [&] { return info.byteCount; };
  auto nothing = [] { return 0u; };
  constexpr uint32_t kOutputVertical = QMX2_INTERRUPT_OUTPUT_VERTICAL;
  constexpr uint32_t kInput1Vertical = QMX2_INTERRUPT_INPUT1_VERTICAL;
  // `open` refers to one of the two packets above and so decides how the client judges the replies
  // that follow; the other fields describe the request made after it.
  struct Case {
    const char* name;
    const Bytes& open;
    QMX2NubPktType replyType;
    Bytes late;
    Bytes answer;
    std::function<int(int)> call;
    int expected;
    std::function<uint32_t()> output;
    uint32_t fromAnswer;
  };
  // Each pair uses zero for one side, so a client that took zero to mean "not repeated" would
  // accept the late reply. The last two cases use the silent nub: there the read of register 50
  // accepts an answer naming register 0, but a reply of another type is still passed over.
  const Case cases[] = {
      {"read of register 50, a late read of register 0", repeatingOpen, QMX2NubReadRegisterResp,
       read(0, 0xBAD00000), read(50, BOARD_ID_ZAZ), readOf(50), kQMX2NubSuccess, readValue,
       BOARD_ID_ZAZ},
      {"read of register 0, a late read of register 50", repeatingOpen, QMX2NubReadRegisterResp,
       read(50, 0xBAD00000), read(0, 0x1234), readOf(0), kQMX2NubSuccess, readValue, 0x1234},
      {"write of register 0, a late failed write of register 50", repeatingOpen,
       QMX2NubWriteRegisterResp, write(50, 0), write(0, 1),
       [](int s) { return QMX2WriteRegisterRemote(s, kHandle, 3, 0, 1, ~0u, 0); }, kQMX2NubSuccess,
       nothing, 0},
      {"wait for input 1 that does not come, a late output vertical", repeatingOpen,
       QMX2NubWaitForInterruptResp, wait(kOutputVertical, 1), wait(kInput1Vertical, 0),
       waitFor(QMX2_INTERRUPT_INPUT1_VERTICAL), kQMX2NubWaitFailed, nothing, 0},
      {"wait for the output vertical, a late failed wait for input 1", repeatingOpen,
       QMX2NubWaitForInterruptResp, wait(kInput1Vertical, 0), wait(kOutputVertical, 1),
       waitFor(QMX2_INTERRUPT_OUTPUT_VERTICAL), kQMX2NubSuccess, nothing, 0},
      {"bit file of type 2, a late type 0", repeatingOpen, QMX2NubBitFileInfoResp,
       bitFile(QMX2_BITFILE_NONE, 0xBAD), bitFile(QMX2_BITFILE_TAVIHS_HD, 222),
       bitFileOf(QMX2_BITFILE_TAVIHS_HD), kQMX2NubSuccess, byteCount, 222},
      {"bit file of type 0, a late type 2", repeatingOpen, QMX2NubBitFileInfoResp,
       bitFile(QMX2_BITFILE_TAVIHS_HD, 0xBAD), bitFile(QMX2_BITFILE_NONE, 222),
       bitFileOf(QMX2_BITFILE_NONE), kQMX2NubSuccess, byteCount, 222},
      {"read, a late write's reply first", repeatingOpen, QMX2NubReadRegisterResp, write(50, 1),
       read(50, BOARD_ID_ZAZ), readOf(50), kQMX2NubSuccess, readValue, BOARD_ID_ZAZ},
      {"wait, a late read's reply first", repeatingOpen, QMX2NubWaitForInterruptResp,
       read(0, 0xBAD00000), wait(kOutputVertical, 1), waitFor(QMX2_INTERRUPT_OUTPUT_VERTICAL),
       kQMX2NubSuccess, nothing, 0},
      {"a nub that does not repeat: a read, a late write's reply first", silentOpen,
       QMX2NubReadRegisterResp, write(0, 1), read(0, 0x2020), readOf(50), kQMX2NubSuccess,
       readValue, 0x2020},
      {"a nub that does not repeat: a wait, a late bit-file reply first", silentOpen,
       QMX2NubWaitForInterruptResp, bitFile(0, 0xBAD), wait(0, 1),
       waitFor(QMX2_INTERRUPT_INPUT1_VERTICAL), kQMX2NubSuccess, nothing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned ignoredBefore = QMX2NubIgnoredReplies(c.replyType);
    Bytes both = c.late;
    both.insert(both.end(), c.answer.begin(), c.answer.end());
    // The steps are the open, the late reply joined to the answer, and one plain read that shows
    // whether the connection is still in step.
    ScriptedPeer peer({{c.open}, {both}, {read(1, 0x77)}});
    const int s = peer.ClientSocket();
    int handle = 0;
    unsigned version = 0;
    // Must come first on the socket: the client learns from this reply whether later ones repeat
    // their question. If it fails, the rest of the case would prove nothing.
    ASSERT_EQ(QMX2OpenRemoteCard(s, 0, BOARDTYPE_QORTAVI, &handle, &version), kQMX2NubSuccess);
    EXPECT_EQ(c.call(s), c.expected);
    EXPECT_EQ(c.output(), c.fromAnswer);
    // Counted under the type the request waits for, not the type that came: a write's reply that
    // reaches a read raises the count for reads.
    EXPECT_EQ(QMX2NubIgnoredReplies(c.replyType), ignoredBefore + 1);
    // The next request gets its own reply, not the one left over.
    EXPECT_EQ(readOf(1)(s), kQMX2NubSuccess);
    EXPECT_EQ(value, 0x77u);
    // What the client learned is kept by socket number, and the system can give the same number to
    // the next peer's socket, which must not inherit it.
    QMX2NubForgetConnection(s);
  }
}

// A nub whose open reply does not repeat the question leaves the word
// zero in every reply: its answers are taken as they come.
TEST(NubReplyFaults, ANubThatDoesNotRepeatTheQuestionIsAnswered) {
  // The open below asks for BOARDTYPE_QORTAVI and this reply leaves that word zero, so the client
  // must stop comparing questions on this connection.
  ScriptedPeer peer({{Packet(3, 3, "QMX2OpenR", 12, {{8, kHandle}})},
                     {Packet(3, 5, "Read1R", 24, {{0, kHandle}, {8, 0x2020}, {20, 1}})},
                     {Packet(3, 11, "WaitIntR", 16, {{0, kHandle}, {4, 1}})}});
  const int s = peer.ClientSocket();
  int handle = 0;
  unsigned version = 0;
  ASSERT_EQ(QMX2OpenRemoteCard(s, 0, BOARDTYPE_QORTAVI, &handle, &version), kQMX2NubSuccess);
  unsigned value = 0;
  // The reply names register 0 although 20 was asked for. On a repeating nub it would be passed
  // over as stale.
  EXPECT_EQ(QMX2ReadRegisterRemote(s, kHandle, 3, 20, &value, ~0u, 0), kQMX2NubSuccess);
  EXPECT_EQ(value, 0x2020u);
  // Here too the kind in the reply is zero rather than input 1, and the answer counts.
  EXPECT_EQ(QMX2WaitForInterruptRemote(s, kHandle, 3, QMX2_INTERRUPT_INPUT1_VERTICAL, 100),
            kQMX2NubSuccess);
  QMX2NubForgetConnection(s);
}

// The reply claims success, but its 48 bytes hold 16 of head and two entries; three would need 16
// + 3 * 16 = 64. The request has to fail as a whole.
TEST(NubReplyFaults, SeveralRegistersNeedEveryEntryTheyClaim) {
  QMX2ReadWriteRegisterSingle entries[3] = {
      {50, kUntouched, ~0u, 0}, {21, kUntouched, ~0u, 0}, {22, kUntouched, ~0u, 0}};
  unsigned failing = kUntouched;
  // Success with only two of the three entries.
  ScriptedPeer shortPeer(
      {{Packet(3, 17, "ReadMR", 48, {{8, 1}, {12, 3}, {16, 50}, {32, 21}}), 0, true}});
  EXPECT_EQ(QMX2ReadRegisterMultiRemote(shortPeer.ClientSocket(), kHandle, 3, 3, &failing, entries),
            kQMX2NubShortReply);
  // Nothing is handed over, not even the two entries that did arrive, so a caller never sees a
  // half-filled list after a short reply.
  for (const auto& e : entries) EXPECT_EQ(e.registerValue, kUntouched);
  // The reply does carry a word for this, the 3 at offset 12, but a reply that is too short must
  // not deliver it.
  EXPECT_EQ(failing, kUntouched);
}

// A failure on the third register: the first two keep what the nub read,
// the third and any after it are never read.
TEST(NubReplyFaults, SeveralRegistersFailingOnOneKeepTheValuesBeforeIt) {
  // The last two entries start with the untouched mark because they must keep it; the first two
  // start at zero because they are to be filled.
  QMX2ReadWriteRegisterSingle entries[4] = {
      {50, 0, ~0u, 0}, {21, 0, ~0u, 0}, {5000, kUntouched, ~0u, 0}, {22, kUntouched, ~0u, 0}};
  unsigned failing = 0;
  // The success word at offset 8 is zero and the failing register, 5000, is at 12. All four
  // entries are present, and 13 and 14 are sent for the last two so that copying them would show.
  ScriptedPeer peer({{Packet(3, 17, "ReadMR", 80,
                             {{8, 0},
                              {12, 5000},
                              {16, 50},
                              {20, 11},
                              {32, 21},
                              {36, 12},
                              {48, 5000},
                              {52, 13},
                              {64, 22},
                              {68, 14}}),
                      0, true}});
  EXPECT_EQ(QMX2ReadRegisterMultiRemote(peer.ClientSocket(), kHandle, 3, 4, &failing, entries),
            kQMX2NubReadMultiFailed);
  // The register's number, not its index in the list; the client uses it to find where the usable
  // values end.
  EXPECT_EQ(failing, 5000u);
  EXPECT_EQ(entries[0].registerValue, 11u);
  EXPECT_EQ(entries[1].registerValue, 12u);
  EXPECT_EQ(entries[2].registerValue, kUntouched);
  EXPECT_EQ(entries[3].registerValue, kUntouched);
}

// Each request kind: the nub's failure word gives that kind's failure code.
TEST(NubReplyFaults, EveryRequestReportsTheNubsFailure) {
  // A reply, the request it is given to and the code expected back. Outputs are not checked here,
  // just the result.
  struct Case {
    const char* name;
    Bytes reply;
    std::function<int(int)> call;
    int expected;
  };
  // Static so that the lambdas below can use it without capturing it.
  static CAROUSEL_STATUS_STRUCT status;
  // Most replies leave the success word zero. The others claim success but are too short or of the
  // wrong type, so the error must come from those checks: 1039 bytes of build information is one
  // less than the two leading words and a record of 1032. The refused open carries the handle
  // 0xFFFFFFFF, which is -1 as an int.
  const Case cases[] = {
      {"write", Packet(3, 7, "Write1R", 24, {{4, 1}}),
       [](int s) { return QMX2WriteRegisterRemote(s, kHandle, 3, 1, 1, ~0u, 0); },
       kQMX2NubWriteFailed},
      {"wait", Packet(3, 11, "WaitIntR", 16),
       [](int s) {
         return QMX2WaitForInterruptRemote(s, kHandle, 3, QMX2_INTERRUPT_OUTPUT_VERTICAL, 0);
       },
       kQMX2NubWaitFailed},
      {"Carousel control", Packet(3, 21, "ACCtrlR", 8),
       [](int s) {
         CAROUSEL_DATA d{};
         d.command = QMX2_CAROUSEL_STOP;
         return QMX2CarouselRemote(s, kHandle, 3, d);
       },
       kQMX2NubCarouselControlFailed},
      {"Carousel status", Packet(3, 9, "GetACR", 104),
       [](int s) {
         CAROUSEL_DATA d{};
         d.command = QMX2_CAROUSEL_GET_STATUS;
         d.address[0] = reinterpret_cast<uintptr_t>(&status);
         return QMX2CarouselRemote(s, kHandle, 3, d);
       },
       kQMX2NubCarouselStatusFailed},
      {"Carousel status too short", Packet(3, 9, "GetACR", 100, {{4, 1}}),
       [](int s) {
         CAROUSEL_DATA d{};
         d.command = QMX2_CAROUSEL_GET_STATUS;
         d.address[0] = reinterpret_cast<uintptr_t>(&status);
         return QMX2CarouselRemote(s, kHandle, 3, d);
       },
       kQMX2NubShortReply},
      {"Carousel control answered as status", Packet(3, 9, "GetACR", 104, {{4, 1}}),
       [](int s) {
         CAROUSEL_DATA d{};
         d.command = QMX2_CAROUSEL_START;
         return QMX2CarouselRemote(s, kHandle, 3, d);
       },
       kQMX2NubCarouselWrongType},
      {"driver version", Packet(3, 19, "GetDVR", 12),
       [](int s) {
         unsigned v = 0;
         return QMX2GetDriverVersionRemote(s, kHandle, 3, &v);
       },
       kQMX2NubDriverVersionFailed},
      {"bit-file information", Packet(3, 13, "GetBFIR", 1036),
       [](int s) {
         BITFILE_INFO_STRUCT i{};
         return QMX2DriverGetBitFileInformationRemote(s, kHandle, 3, i, QMX2_BITFILE_NONE);
       },
       kQMX2NubBitFileFailed},
      {"bit-file information too short", Packet(3, 13, "GetBFIR", 99, {{4, 1}}),
       [](int s) {
         BITFILE_INFO_STRUCT i{};
         return QMX2DriverGetBitFileInformationRemote(s, kHandle, 3, i, QMX2_BITFILE_NONE);
       },
       kQMX2NubShortReply},
      {"build information", Packet(3, 23, "GetBIR", 2056),
       [](int s) {
         BUILD_INFO_STRUCT i{};
         return QMX2DriverGetBuildInformationRemote(s, kHandle, 3, i);
       },
       kQMX2NubBuildInfoFailed},
      {"build information too short", Packet(3, 23, "GetBIR", 1039, {{4, 1}}),
       [](int s) {
         BUILD_INFO_STRUCT i{};
         return QMX2DriverGetBuildInformationRemote(s, kHandle, 3, i);
       },
       kQMX2NubShortReply},
      {"test pattern", Packet(3, 15, "DLTPR", 8),
       [](int s) { return QMX2DownloadTestPatternRemote(s, kHandle, 3, 1, 0, 7, true, 0); },
       kQMX2NubTestPatternFailed},
      {"open answered as a read", Packet(3, 5, "Read1R", 24, {{20, 1}}),
       [](int s) {
         int h = 0;
         unsigned v = 0;
         return QMX2OpenRemoteCard(s, 0, 8, &h, &v);
       },
       kQMX2NubOpenWrongType},
      {"open refused", Packet(3, 3, "QMX2OpenR", 12, {{8, 0xFFFFFFFF}}),
       [](int s) {
         int h = 0;
         unsigned v = 0;
         return QMX2OpenRemoteCard(s, 0, 2, &h, &v);
       },
       kQMX2NubGotInvalidHandle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Closing after the reply keeps a client that goes on waiting for a better one from running
    // into its timeout.
    ScriptedPeer peer({{c.reply, 0, true}});
    EXPECT_EQ(c.call(peer.ClientSocket()), c.expected);
  }
}

// The card object on a nub that misbehaves: every failed request is a
// false result, never a success.
TEST(NubReplyFaults, ACardOnAFailingNubReportsFalse) {
  // Derives from the card to reach its connection fields and put it in the opened state directly,
  // with no open exchange that the peer would have to script.
  class PeerCard : public CQMX2Card {
   public:
    void Attach(int socket) {
      nubSocket_ = socket;
      remoteHandle_ = kHandle;
      // Must match the version in the scripted replies, since texts and types are looked up by it.
      nubProtocolVersion_ = 3;
      boardOpened_ = true;
    }
    // Takes the socket away from the card before both objects are destroyed.
    void Detach() {
      nubSocket_ = -1;
      remoteHandle_ = -1;
      boardOpened_ = false;
    }
  };
  // The replies are played in order, so the calls below must keep the order read, write, wait,
  // Carousel. Each has the right type and text but a zero success word.
  ScriptedPeer peer({{Packet(3, 5, "Read1R", 24, {{4, 1}, {8, 7}})},
                     {Packet(3, 7, "Write1R", 24, {{4, 1}})},
                     {Packet(3, 11, "WaitIntR", 16)},
                     {Packet(3, 21, "ACCtrlR", 8)}});
  PeerCard card;
  card.Attach(peer.ClientSocket());
  unsigned value = kUntouched;
  EXPECT_FALSE(card.ReadRegister(1, &value));
  // The failed reply carried a 7, which must not show up here.
  EXPECT_EQ(value, kUntouched);
  EXPECT_FALSE(card.WriteRegister(1, 2));
  EXPECT_FALSE(card.WaitForVerticalInterrupt());
  EXPECT_FALSE(card.StartCarousel(QMX2CROSSPOINT_CHANNEL1));
  card.Detach();  // the socket is the peer's to close
}

}  // namespace
