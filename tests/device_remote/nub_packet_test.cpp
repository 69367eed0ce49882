// Every request of the nub protocol against packets written by hand from
// the wire format: the query must match byte for byte, and the fields of a
// well-formed reply must come back where the request puts them.
#include <gtest/gtest.h>

#include <functional>

#include "device/qmx2_nub_client.h"
#include "device/qmx2_nub_exchange.h"
#include "nub_peer.h"

namespace {

using nubtest::Bytes;
using nubtest::Packet;
using nubtest::ScriptedPeer;

// Nonzero, so a query that left out the handle word would differ from the expected bytes.
constexpr int kHandle = 77;

// One exchange: `run` makes the request on the client's end of a ScriptedPeer that answers with
// `reply`, and the test then compares what the peer read with `query`. Both packets are spelled
// out by hand, so an encoding mistake in the client cannot hide in its own decoding.
struct RequestCase {
  const char* name;
  Bytes query;  // what the client must send
  Bytes reply;  // what the peer answers
  // Makes the request on the socket and checks its result and outputs.
  std::function<void(int socket)> run;
};

// Lays text over a finished packet. `at` counts from the start of the packet, not of the payload,
// so callers add the 64 header bytes and the packet text with its NUL. The packet does not grow,
// so the text has to fit; its NUL is not copied, and the zeros already there end the string.
Bytes WithBytes(Bytes packet, size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), packet.begin() + at);
  return packet;
}

// Builds the table of exchanges. The number pairs are payload offsets and words; an offset that is
// not listed holds zero, and since whole packets are compared, a stray nonzero byte from the
// client fails the case too.
std::vector<RequestCase> Cases() {
  std::vector<RequestCase> cases;
  // The question goes out with version word 3 and the reply comes back with 2; the caller must be
  // given 2, the version to use in later requests. The handle is the word at offset 8.
  cases.push_back({"open asks in version 3 and takes the nub's version",
                   Packet(3, 2, "QMX2OpenQ", 12, {{0, 5}, {4, 8}}),
                   Packet(2, 3, "QMX2OpenR", 12, {{0, 5}, {4, 8}, {8, 41}}), [](int s) {
                     int handle = -1;
                     unsigned version = 0;
                     EXPECT_EQ(QMX2OpenRemoteCard(s, 5, 8, &handle, &version), 0);
                     EXPECT_EQ(handle, 41);
                     EXPECT_EQ(version, 2u);
                   }});
  // The mask and shift travel to the nub at offsets 12 and 16, and the value comes back as sent.
  // Applying them again in the client would turn 0x5A into (0x5A & 0xFF0) >> 4 = 5. The 1 at
  // offset 20 is the success word.
  cases.push_back({"read register",
                   Packet(3, 4, "Read1Q", 24, {{0, kHandle}, {4, 10}, {12, 0xFF0}, {16, 4}}),
                   Packet(3, 5, "Read1R", 24, {{0, kHandle}, {4, 10}, {8, 0x5A}, {20, 1}}), [](int s) {
                     unsigned value = 0;
                     EXPECT_EQ(QMX2ReadRegisterRemote(s, kHandle, 3, 10, &value, 0xFF0, 4), 0);
                     EXPECT_EQ(value, 0x5Au);
                   }});
  // Versions 2 and 3 share the text "Read1Q"; the version word in the header is what differs.
  cases.push_back({"read register in version 2",
                   Packet(2, 4, "Read1Q", 24, {{0, kHandle}, {4, 50}, {12, 0xFFFFFFFF}}),
                   Packet(2, 5, "Read1R", 24, {{0, kHandle}, {4, 50}, {8, 7}, {20, 1}}), [](int s) {
                     unsigned value = 0;
                     EXPECT_EQ(QMX2ReadRegisterRemote(s, kHandle, 2, 50, &value, 0xFFFFFFFF, 0), 0);
                     EXPECT_EQ(value, 7u);
                   }});
  // The type numbers stay 4 and 5, but version 1 has other texts, so the text must be looked up by
  // version as well as type.
  cases.push_back({"read register in version 1 by its own text",
                   Packet(1, 4, "RdRegQ", 24, {{0, kHandle}, {4, 50}, {12, 0xFFFFFFFF}}),
                   Packet(1, 5, "RdRegR", 24, {{0, kHandle}, {4, 50}, {8, 9}, {20, 1}}), [](int s) {
                     unsigned value = 0;
                     EXPECT_EQ(QMX2ReadRegisterRemote(s, kHandle, 1, 50, &value, 0xFFFFFFFF, 0), 0);
                     EXPECT_EQ(value, 9u);
                   }});
  // The value goes at offset 8, where a read's reply carries its result, and success is again the
  // word at offset 20.
  cases.push_back(
      {"write register",
       Packet(3, 6, "Write1Q", 24, {{0, kHandle}, {4, 12}, {8, 0xAB}, {12, 0xFF00}, {16, 8}}),
       Packet(3, 7, "Write1R", 24, {{0, kHandle}, {4, 12}, {20, 1}}),
       [](int s) { EXPECT_EQ(QMX2WriteRegisterRemote(s, kHandle, 3, 12, 0xAB, 0xFF00, 8), 0); }});
  // A 16-byte head with the count at offset 4 is followed by 16 bytes for each entry: register,
  // value, mask and shift. Two entries make 16 + 2 * 16 = 48 bytes, the second starting at offset
  // 32. In the reply, success is at offset 8 rather than 20.
  cases.push_back(
      {"read several registers",
       Packet(3, 16, "ReadMQ", 48,
              {{0, kHandle}, {4, 2}, {16, 50}, {24, 0xFFFFFFFF}, {32, 21}, {40, 0xF0}, {44, 4}}),
       Packet(3, 17, "ReadMR", 48,
              {{0, kHandle}, {8, 1}, {12, 2}, {16, 50}, {20, 0x10196500}, {32, 21}, {36, 3}}),
       [](int s) {
         QMX2ReadWriteRegisterSingle entries[2] = {{50, 0, 0xFFFFFFFF, 0}, {21, 0, 0xF0, 4}};
         // Starts at a value the reply does not hold, so the 2 checked below proves that the word
         // at offset 12 is handed over on success as well.
         unsigned failing = 99;
         EXPECT_EQ(QMX2ReadRegisterMultiRemote(s, kHandle, 3, 2, &failing, entries), 0);
         EXPECT_EQ(entries[0].registerValue, 0x10196500u);
         EXPECT_EQ(entries[1].registerValue, 3u);
         EXPECT_EQ(failing, 2u);
       }});
  // The interrupt kind is at offset 8 and the timeout at 12. The reply says at offset 4 whether
  // the interrupt came and repeats the kind at 8.
  cases.push_back(
      {"wait for an interrupt", Packet(3, 10, "WaitIntQ", 16, {{0, kHandle}, {8, 2}, {12, 50}}),
       Packet(3, 11, "WaitIntR", 16, {{0, kHandle}, {4, 1}, {8, 2}}), [](int s) {
         EXPECT_EQ(QMX2WaitForInterruptRemote(s, kHandle, 3, QMX2_INTERRUPT_INPUT1_VERTICAL, 50),
                   0);
       }});
  // The 72-byte query is answered by 8 bytes: the handle and a success word. The flag of a pause
  // travels at offset 40.
  cases.push_back({"Carousel pause carries its flag",
                   Packet(3, 20, "ACCtrlQ", 72, {{0, kHandle}, {8, 3}, {12, 1}, {40, 1}}),
                   Packet(3, 21, "ACCtrlR", 8, {{0, kHandle}, {4, 1}}), [](int s) {
                     CAROUSEL_DATA data{};
                     data.command = QMX2_CAROUSEL_PAUSE;
                     data.channel = 1;
                     data.flag[0] = 1;
                     EXPECT_EQ(QMX2CarouselRemote(s, kHandle, 3, data), 0);
                   }});
  // The flag and the value are filled in although the expected query has neither, so a client that
  // copied the caller's whole record would fail the comparison.
  cases.push_back({"Carousel start carries no flag",
                   Packet(3, 20, "ACCtrlQ", 72, {{0, kHandle}, {8, 1}}),
                   Packet(3, 21, "ACCtrlR", 8, {{0, kHandle}, {4, 1}}), [](int s) {
                     CAROUSEL_DATA data{};
                     data.command = QMX2_CAROUSEL_START;
                     data.flag[0] = 1;
                     data.value[0] = 9;
                     EXPECT_EQ(QMX2CarouselRemote(s, kHandle, 3, data), 0);
                   }});
  // In version 3, type 8 is the status query, so the same number means another packet depending on
  // the version.
  cases.push_back({"Carousel control in version 1 travels as type 8",
                   Packet(1, 8, "CarCtlQ", 72, {{0, kHandle}, {8, 9}, {12, 1}}),
                   Packet(1, 9, "CarCtlR", 8, {{0, kHandle}, {4, 1}}), [](int s) {
                     CAROUSEL_DATA data{};
                     data.command = QMX2_CAROUSEL_ABORT;
                     data.channel = 1;
                     EXPECT_EQ(QMX2CarouselRemote(s, kHandle, 1, data), 0);
                   }});
  {
    // Built apart from the table because 32 of its payload bytes are not big-endian words. They
    // start at 64 + 7 + 32: the header, "GetACR" with its NUL, then payload offset 32.
    Bytes reply = Packet(3, 9, "GetACR", 104,
                         {{0, kHandle},
                          {4, 1},
                          {12, 1},
                          {16, 5},
                          {20, 2},
                          {24, 9},
                          {28, 4},
                          {64, 100},
                          {68, 3},
                          {72, 6},
                          {76, 7},
                          {80, 0},
                          {84, 1},
                          {88, 2},
                          {92, 0},
                          {96, 1},
                          {100, 0xFFFFFFFF}});
    // The four 64-bit words travel in the sender's own order: bytes as sent.
    for (size_t i = 0; i < 32; ++i) reply[64 + 7 + 32 + i] = uint8_t(0xA0 + i);
    // The record's address must stay out of the query: beyond the handle, the command 4 and the
    // channel, the expected bytes are zero.
    cases.push_back({"Carousel status fills the record",
                     Packet(3, 8, "GetACQ", 104, {{0, kHandle}, {8, 4}, {12, 1}}), reply,
                     [](int s) {
                       CAROUSEL_STATUS_STRUCT status{};
                       status.channel = 1;
                       // A value the reply does not carry in that place, to show below that this
                       // flag is left alone.
                       status.flags[3] = 7;
                       CAROUSEL_DATA data{};
                       data.command = QMX2_CAROUSEL_GET_STATUS;
                       data.channel = 1;
                       // The caller passes the record to fill as an integer address inside the
                       // command data; the client writes the reply through it, so the record must
                       // outlive the call.
                       data.address[0] = reinterpret_cast<uintptr_t>(&status);
                       // Ends this case on failure, since the checks below would then look at a
                       // record that was never filled.
                       ASSERT_EQ(QMX2CarouselRemote(s, kHandle, 3, data), 0);
                       EXPECT_EQ(status.channel, 1u);
                       EXPECT_EQ(status.state, QMX2_CAROUSEL_STATE_RUNNING);
                       EXPECT_EQ(status.startFrame, 2);
                       EXPECT_EQ(status.endFrame, 9);
                       EXPECT_EQ(status.activeFrame, 4);
                       // Compared byte by byte, because reading these as 64-bit numbers would make
                       // the result depend on the host's byte order.
                       const auto* raw = reinterpret_cast<const uint8_t*>(status.reserved20);
                       for (int i = 0; i < 32; ++i) EXPECT_EQ(raw[i], 0xA0 + i);
                       EXPECT_EQ(status.framesProcessed, 100u);
                       EXPECT_EQ(status.framesDropped, 3u);
                       EXPECT_EQ(status.bufferLevel, 6u);
                       // Flags are reduced to 0 or 1: the 7 sent first and the 0xFFFFFFFF sent
                       // last both arrive as 1. The fourth word, sent as 2, does not reach the
                       // record, so flags[3] keeps the caller's 7.
                       const uint32_t flags[7] = {1, 0, 1, 7, 0, 1, 1};
                       for (int i = 0; i < 7; ++i) EXPECT_EQ(status.flags[i], flags[i]) << i;
                     }});
  }
  // Success is at offset 4 and the version at 8, so a 12-byte payload holds it all.
  cases.push_back({"driver version", Packet(3, 18, "GetDVQ", 12, {{0, kHandle}}),
                   Packet(3, 19, "GetDVR", 12, {{0, kHandle}, {4, 1}, {8, 0x0523}}), [](int s) {
                     unsigned version = 0;
                     EXPECT_EQ(QMX2GetDriverVersionRemote(s, kHandle, 3, &version), 0);
                     EXPECT_EQ(version, 0x0523u);
                   }});
  // The record starts at payload offset 12, after the handle, the success word and the type asked
  // for. The query already carries the caller's fpga at offset 96, the place where the reply
  // returns it. The date goes at 64 + 8 + 28: the header, "GetBFIR" with its NUL, then payload
  // offset 28.
  cases.push_back({"bit-file information",
                   Packet(3, 12, "GetBFIQ", 1036, {{0, kHandle}, {8, 9}, {96, 2}}),
                   WithBytes(Packet(3, 13, "GetBFIR", 1036,
                                    {{0, kHandle},
                                     {4, 1},
                                     {8, 9},
                                     {12, 0x11},
                                     {16, 4},
                                     {20, 1024},
                                     {24, 0x1234},
                                     {76, 9},
                                     {96, 2}}),
                             64 + 8 + 28, "2010/05/04"),
                   [](int s) {
                     BITFILE_INFO_STRUCT info{};
                     info.fpga = QMX2XilinxFPGA(2);
                     // Seeded so that a client that cleared the record or replaced it whole would
                     // be caught.
                     info.reserved88[0] = 0x55;
                     EXPECT_EQ(QMX2DriverGetBitFileInformationRemote(
                                   s, kHandle, 3, info, QMX2_BITFILE_TAVI3_DOWNCONVERT),
                               0);
                     EXPECT_EQ(info.word0, 0x11u);
                     EXPECT_EQ(info.recordVersion, 4u);
                     EXPECT_EQ(info.recordSize, 1024u);
                     EXPECT_EQ(info.byteCount, 0x1234u);
                     EXPECT_STREQ(info.date, "2010/05/04");
                     EXPECT_EQ(info.bitfileType, 9u);
                     EXPECT_EQ(info.fpga, 2u);
                     EXPECT_EQ(info.reserved88[0], 0x55) << "bytes the reply does not carry stay";
                   }});
  // The record follows the handle and success words, with its version at offset 8, its size at 12
  // and its text at 16. The size checked below is the number in the reply, not one worked out from
  // the payload length.
  cases.push_back(
      {"build information", Packet(3, 22, "GetBIQ", 2056, {{0, kHandle}}),
       WithBytes(Packet(3, 23, "GetBIR", 2056, {{0, kHandle}, {4, 1}, {8, 1}, {12, 1032}}),
                 64 + 7 + 16, "nub 1.0"),
       [](int s) {
         BUILD_INFO_STRUCT info{};
         EXPECT_EQ(QMX2DriverGetBuildInformationRemote(s, kHandle, 3, info), 0);
         EXPECT_EQ(info.recordVersion, 1u);
         EXPECT_EQ(info.recordSize, 1032u);
         EXPECT_STREQ(reinterpret_cast<const char*>(info.buildText), "nub 1.0");
       }});
  // The bool travels as a full word holding 1, at offset 20, ahead of the last argument at 24.
  cases.push_back(
      {"test pattern",
       Packet(3, 14, "DLTPQ", 28, {{0, kHandle}, {8, 2}, {12, 16}, {16, 5}, {20, 1}, {24, 12}}),
       Packet(3, 15, "DLTPR", 8, {{0, kHandle}, {4, 1}}), [](int s) {
         EXPECT_EQ(QMX2DownloadTestPatternRemote(s, kHandle, 3, 2, 16, 5, true, 12), 0);
       }});
  return cases;
}

// Runs each case against a peer of its own, so nothing left on one connection can reach the next.
// The name goes into the trace because the checks inside `run` do not say which case they belong
// to.
TEST(NubRequestPackets, EachQueryIsByteExactAndItsReplyIsRead) {
  for (const RequestCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer({{c.reply}});
    c.run(peer.ClientSocket());
    // The peer records a request before it sends the reply, so once `run` has its answer the query
    // is already in the list.
    const std::vector<Bytes> sent = peer.Requests();
    // Must stop here on a wrong count, since the next line indexes the first request.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], c.query);
  }
}

// The length worked out by hand: 64 header bytes, 7 for "Read1Q" and its NUL, and 24 of payload
// make 95. The data length word at offset 8 leaves out the header, so it is 7 + 24 = 31.
TEST(NubRequestPackets, ReadRegisterOfTheWorkedExampleIs95Bytes) {
  ScriptedPeer peer({{Packet(3, 5, "Read1R", 24, {{4, 10}, {20, 1}})}});
  unsigned value = 0;
  QMX2ReadRegisterRemote(peer.ClientSocket(), 3, 3, 10, &value, 0xFF0, 4);
  const std::vector<Bytes> sent = peer.Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].size(), 95u);
  EXPECT_EQ(nubtest::GetBE(sent[0], 8), 31u);
}

// Requests that cannot be made go nowhere.
TEST(NubRequestPackets, RequestsThatCannotBeBuiltSendNothing) {
  ScriptedPeer peer({});
  const int s = peer.ClientSocket();
  BUILD_INFO_STRUCT build{};
  // Versions 1 and 2 have no text for this packet, so there is nothing to build a query from.
  EXPECT_EQ(QMX2DriverGetBuildInformationRemote(s, kHandle, 2, build), kQMX2NubCannotBuild);
  EXPECT_EQ(QMX2DriverGetBuildInformationRemote(s, kHandle, 1, build), kQMX2NubCannotBuild);
  // Command numbers that have no packet. Those missing from the list include 1, 3 and 9, which the
  // table above sends as control queries, and 4, which goes out as a status query.
  for (uint32_t command : {0u, 5u, 7u, 8u, 10u, 11u, 14u, 99u}) {
    CAROUSEL_DATA data{};
    data.command = command;
    EXPECT_EQ(QMX2CarouselRemote(s, kHandle, 3, data), kQMX2NubCannotBuild) << command;
  }
  CAROUSEL_STATUS_STRUCT status{};
  CAROUSEL_DATA get{};
  get.command = QMX2_CAROUSEL_GET_STATUS;
  get.address[0] = reinterpret_cast<uintptr_t>(&status);
  EXPECT_EQ(QMX2CarouselRemote(s, kHandle, 1, get), kQMX2NubCannotBuild)
      << "version 1 has no status packet";
  // Without a record address there is nowhere to put the status, so the request is refused even in
  // version 3.
  get.address[0] = 0;
  EXPECT_EQ(QMX2CarouselRemote(s, kHandle, 3, get), kQMX2NubCannotBuild);
  unsigned value = 0;
  // 4 and 0 lie just outside the known versions 1 to 3.
  EXPECT_EQ(QMX2ReadRegisterRemote(s, kHandle, 4, 1, &value, ~0u, 0), kQMX2NubCannotBuild);
  EXPECT_EQ(QMX2ReadRegisterRemote(s, kHandle, 0, 1, &value, ~0u, 0), kQMX2NubCannotBuild);
  // 600 entries need 16 + 600 * 16 = 9616 payload bytes, more than the 8192 that a packet's data
  // can hold.
  std::vector<QMX2ReadWriteRegisterSingle> many(600);
  unsigned failing = 0;
  EXPECT_EQ(QMX2ReadRegisterMultiRemote(s, kHandle, 3, 600, &failing, many.data()),
            kQMX2NubCannotBuild);
  // A count of 2 with no entries must be refused before anything is read through the pointer.
  EXPECT_EQ(QMX2ReadRegisterMultiRemote(s, kHandle, 3, 2, &failing, nullptr), kQMX2NubCannotBuild);
  EXPECT_TRUE(peer.Requests().empty());
}

// A negative socket gives its own code, which lets a caller tell a missing connection from a
// request that cannot be built.
TEST(NubRequestPackets, NoSocketIsNoConnection) {
  unsigned value = 0;
  EXPECT_EQ(QMX2ReadRegisterRemote(-1, kHandle, 3, 1, &value, ~0u, 0), kQMX2NubNoConnection);
  BUILD_INFO_STRUCT build{};
  // Version 2 cannot build this request either, so the result shows that the socket is checked
  // first.
  EXPECT_EQ(QMX2DriverGetBuildInformationRemote(-1, kHandle, 2, build), kQMX2NubNoConnection);
  int handle = 0;
  EXPECT_EQ(QMX2OpenRemoteCard(-1, 0, 8, &handle, nullptr), kQMX2NubNoConnection);
}

// A null text is how a version says that it lacks a packet; building relies on it to refuse the
// request.
TEST(NubPacketTexts, EachVersionNamesItsOwnPackets) {
  EXPECT_STREQ(nubQueryRespStr(3, QMX2NubBuildInfoResp), "GetBIR");
  EXPECT_EQ(nubQueryRespStr(2, QMX2NubBuildInfoQuery), nullptr);
  EXPECT_EQ(nubQueryRespStr(1, QMX2NubCarouselStatusQuery), nullptr);
  EXPECT_EQ(nubQueryRespStr(4, QMX2NubReadRegisterQuery), nullptr);
  // One past type 23, the build information reply, which is the last in the table.
  EXPECT_EQ(nubQueryRespStr(3, QMX2NubPktType(24)), nullptr);
  // The four shared packets name themselves alike in every version, and
  // apart from one another.
  for (unsigned v = 1; v <= 3; ++v) {
    // Types 2 and 3, the open query and its reply, are among the four. Their common texts let a
    // question in version 3 be answered by a nub that speaks version 2.
    for (int t = 0; t < 4; ++t) {
      EXPECT_STREQ(nubQueryRespStr(v, QMX2NubPktType(t)), nubQueryRespStr(1, QMX2NubPktType(t)));
      for (int u = 0; u < t; ++u) {
        EXPECT_STRNE(nubQueryRespStr(v, QMX2NubPktType(t)), nubQueryRespStr(v, QMX2NubPktType(u)));
      }
    }
  }
}

// Checks both sides of the limit: 7 + 8185 is exactly 8192 and fits, while 8186 makes 8193 and
// gives null. The caller owns the packet it gets, hence the unique_ptr, and `payload` points into
// that packet, just past the text's NUL.
TEST(NubPacketTexts, PacketsLargerThanTheDataAreRefused) {
  char* payload = nullptr;
  // "Read1Q" and its NUL take 7 of the 8192 bytes.
  std::unique_ptr<QMX2NubPkt> fits(BuildNubBasePacket(3, QMX2NubReadRegisterQuery, 8185, &payload));
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(fits->dataLength, 8192u);
  EXPECT_EQ(payload, reinterpret_cast<char*>(fits->data) + 7);
  std::unique_ptr<QMX2NubPkt> over(BuildNubBasePacket(3, QMX2NubReadRegisterQuery, 8186, &payload));
  EXPECT_EQ(over, nullptr);
}

}  // namespace
