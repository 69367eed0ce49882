// The wire format of the nub, the small server that drives a card on
// another host: one packet type for every query and reply, its header, the
// type texts that name each packet, and the result codes of the request
// functions (qmx2_nub_client.h).
//
// A packet is a 64-byte header (protocol version, packet type, data length,
// 52 zero bytes) followed by `data length` bytes: the type text of the
// packet's version and type with its NUL, then the payload. Header words
// and payload words travel in network byte order; 64-bit words travel in
// the sender's own order (ntohll and htonll leave them alone).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t kQMX2NubTcpPort = 7474;
constexpr uint16_t kQMX2NubDiscoveryPort = 7777;

constexpr size_t kQMX2NubHeaderBytes = 64;
constexpr size_t kQMX2NubMaxData = 8192;
constexpr size_t kQMX2NubMaxPacket = kQMX2NubHeaderBytes + kQMX2NubMaxData;

// Packet types. Replies are the query plus one. Version 1 carries the
// Carousel control pair as 8 and 9 and has neither the status pair nor
// 22 and 23; version 2 has no 22 and 23.
enum QMX2NubPktType : uint32_t {
  QMX2NubDiscoverQuery = 0,  // UDP
  QMX2NubDiscoverResp = 1,
  QMX2NubOpenQuery = 2,
  QMX2NubOpenResp = 3,
  QMX2NubReadRegisterQuery = 4,
  QMX2NubReadRegisterResp = 5,
  QMX2NubWriteRegisterQuery = 6,
  QMX2NubWriteRegisterResp = 7,
  QMX2NubCarouselStatusQuery = 8,
  QMX2NubCarouselStatusResp = 9,
  QMX2NubWaitForInterruptQuery = 10,
  QMX2NubWaitForInterruptResp = 11,
  QMX2NubBitFileInfoQuery = 12,
  QMX2NubBitFileInfoResp = 13,
  QMX2NubTestPatternQuery = 14,
  QMX2NubTestPatternResp = 15,
  QMX2NubReadRegisterMultiQuery = 16,
  QMX2NubReadRegisterMultiResp = 17,
  QMX2NubDriverVersionQuery = 18,
  QMX2NubDriverVersionResp = 19,
  QMX2NubCarouselControlQuery = 20,
  QMX2NubCarouselControlResp = 21,
  QMX2NubBuildInfoQuery = 22,
  QMX2NubBuildInfoResp = 23,
  QMX2NubNumPktTypes = 24,
};

constexpr unsigned kQMX2NubOldestVersion = 1;
constexpr unsigned kQMX2NubNewestVersion = 3;
// The word a nub puts where a handle goes when it has none to give.
constexpr uint32_t kQMX2NubInvalidHandle = 0xFFFFFFFF;

// Result codes of the request functions.
enum : int {
  kQMX2NubSuccess = 0,
  kQMX2NubNoConnection = -1,
  kQMX2NubCannotBuild = -2,  // too much data, no text for the type in that
                             // version, or a Carousel command the nub does not take
  kQMX2NubSendFailed = -3,
  kQMX2NubClosed = -4,
  kQMX2NubReceiveError = -5,
  kQMX2NubTimedOut = -6,
  kQMX2NubGotInvalidHandle = -7,
  kQMX2NubOpenWrongType = -8,
  // Shorter than a header, than its own data length, or than the fields
  // the request reads from it.
  kQMX2NubShortReply = -9,
  kQMX2NubReadWrongType = -10,
  kQMX2NubWriteWrongType = -11,
  kQMX2NubCarouselWrongType = -12,
  kQMX2NubWaitWrongType = -13,
  kQMX2NubWaitFailed = -14,
  kQMX2NubCarouselControlFailed = -15,
  kQMX2NubBitFileFailed = -16,
  kQMX2NubBitFileWrongType = -17,
  kQMX2NubTestPatternWrongType = -18,
  kQMX2NubTestPatternFailed = -19,
  kQMX2NubReadMultiFailed = -20,
  kQMX2NubReadMultiWrongType = -21,
  kQMX2NubDriverVersionFailed = -22,
  kQMX2NubDriverVersionWrongType = -23,
  kQMX2NubReadFailed = -24,
  kQMX2NubBuildInfoFailed = -25,
  kQMX2NubBuildInfoWrongType = -26,
  // A header that claims more data than a packet can hold.
  kQMX2NubOversizedReply = -27,
  kQMX2NubWriteFailed = -28,
  kQMX2NubCarouselStatusFailed = -29,
};

#pragma pack(push, 1)
struct QMX2NubPkt {
  uint32_t protocolVersion;
  uint32_t pktType;     // QMX2NubPktType
  uint32_t dataLength;  // bytes from offset 64 on
  uint8_t reserved[52];
  uint8_t data[kQMX2NubMaxData];
};
#pragma pack(pop)
static_assert(sizeof(QMX2NubPkt) == kQMX2NubMaxPacket);
static_assert(offsetof(QMX2NubPkt, pktType) == 4);
static_assert(offsetof(QMX2NubPkt, dataLength) == 8);
static_assert(offsetof(QMX2NubPkt, reserved) == 12);
static_assert(offsetof(QMX2NubPkt, data) == kQMX2NubHeaderBytes);

// The type text of a version and type, or null when that version has no
// such packet (also for any version outside 1-3 or type outside 0-23).
const char* nubQueryRespStr(unsigned version, QMX2NubPktType type);

// A new zeroed packet (free with delete) carrying version, type, data length
// (text, NUL and `payloadSize`) and the text, with *payload pointing just
// behind the text. The header stays in host order. Null when the data would
// exceed 8192 bytes or the type has no text in that version. Version 1's
// Carousel control pair goes out as types 8 and 9.
QMX2NubPkt* BuildNubBasePacket(unsigned version, QMX2NubPktType type, unsigned payloadSize,
                               char** payload);

// The three header words to network order and back; the way back fails
// when fewer than 64 bytes were received.
void NBOifyQMX2NubPkt(QMX2NubPkt* packet);
bool deNBOifyQMX2NubPkt(QMX2NubPkt* packet, unsigned received);

// Whether a packet (header in host order, data length already checked
// against what came) is of the expected type: version 1-3, type 0-23, the
// type equal to the expected one (version 1 compares the Carousel control
// pair as 8 and 9) and the packet's text equal to that version's text.
bool isQMX2NubPacketType(const QMX2NubPkt* packet, QMX2NubPktType expected);

// Where the payload of a received packet starts, by the text of its own
// version and type; null when the packet names no known text.
char* GetNubPktPayloadPtr(QMX2NubPkt* packet);

// 64-bit words travel in the sender's own byte order.
inline uint64_t ntohll(uint64_t value) { return value; }
inline uint64_t htonll(uint64_t value) { return value; }
