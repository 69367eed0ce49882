#include "device/qmx2_nub_packet.h"

#include <arpa/inet.h>

#include <cstring>
#include <new>

namespace {

// Texts of the four packets that every version shares.
constexpr const char* kDiscoverQuery = "QMX2DiscQ";
constexpr const char* kDiscoverResp = "QMX2DiscR";
constexpr const char* kOpenQuery = "QMX2OpenQ";
constexpr const char* kOpenResp = "QMX2OpenR";

// Version 1 names its packets differently and has no Carousel status pair:
// its Carousel control pair travels as types 8 and 9 with the texts kept
// here under 20 and 21.
// clang-format off
constexpr const char* kTextsVersion1[QMX2NubNumPktTypes] = {
    kDiscoverQuery, kDiscoverResp, kOpenQuery, kOpenResp,
    "RdRegQ",       "RdRegR",      "WrRegQ",   "WrRegR",
    nullptr,        nullptr,       "WtIntQ",   "WtIntR",
    "BFInfoQ",      "BFInfoR",     "TstPatQ",  "TstPatR",
    "RdMultQ",      "RdMultR",     "DrvVerQ",  "DrvVerR",
    "CarCtlQ",      "CarCtlR",     nullptr,    nullptr,
};
// clang-format on
// Versions 2 and 3 name their packets alike; version 2 stops before the
// build-information pair.
// clang-format off
constexpr const char* kTextsVersions2And3[QMX2NubNumPktTypes] = {
    kDiscoverQuery, kDiscoverResp, kOpenQuery, kOpenResp,
    "Read1Q",       "Read1R",      "Write1Q",  "Write1R",
    "GetACQ",       "GetACR",      "WaitIntQ", "WaitIntR",
    "GetBFIQ",      "GetBFIR",     "DLTPQ",    "DLTPR",
    "ReadMQ",       "ReadMR",      "GetDVQ",   "GetDVR",
    "ACCtrlQ",      "ACCtrlR",     "GetBIQ",   "GetBIR",
};
// clang-format on

bool KnownVersion(unsigned version) {
  return version >= kQMX2NubOldestVersion && version <= kQMX2NubNewestVersion;
}

// The type a packet of `type` carries on the wire in `version`, and back.
uint32_t WireType(unsigned version, uint32_t type) {
  if (version == 1 && type == QMX2NubCarouselControlQuery) return QMX2NubCarouselStatusQuery;
  if (version == 1 && type == QMX2NubCarouselControlResp) return QMX2NubCarouselStatusResp;
  return type;
}
uint32_t TypeOfWire(unsigned version, uint32_t wire) {
  if (version == 1 && wire == QMX2NubCarouselStatusQuery) return QMX2NubCarouselControlQuery;
  if (version == 1 && wire == QMX2NubCarouselStatusResp) return QMX2NubCarouselControlResp;
  return wire;
}

// The text a received packet names itself by, when its data holds that
// text with its NUL.
const char* OwnText(const QMX2NubPkt* packet) {
  if (!KnownVersion(packet->protocolVersion) || packet->pktType >= QMX2NubNumPktTypes) {
    return nullptr;
  }
  const char* text =
      nubQueryRespStr(packet->protocolVersion,
                      QMX2NubPktType(TypeOfWire(packet->protocolVersion, packet->pktType)));
  if (!text) return nullptr;
  const size_t bytes = std::strlen(text) + 1;
  if (packet->dataLength < bytes || packet->dataLength > kQMX2NubMaxData) return nullptr;
  return std::memcmp(packet->data, text, bytes) == 0 ? text : nullptr;
}

}  // namespace

const char* nubQueryRespStr(unsigned version, QMX2NubPktType type) {
  if (type >= QMX2NubNumPktTypes) return nullptr;
  switch (version) {
    case 1: return kTextsVersion1[type];
    case 2: return type < QMX2NubBuildInfoQuery ? kTextsVersions2And3[type] : nullptr;
    case 3: return kTextsVersions2And3[type];
    default: return nullptr;
  }
}

QMX2NubPkt* BuildNubBasePacket(unsigned version, QMX2NubPktType type, unsigned payloadSize,
                               char** payload) {
  const char* text = nubQueryRespStr(version, type);
  if (!text) return nullptr;
  const size_t textBytes = std::strlen(text) + 1;
  if (payloadSize > kQMX2NubMaxData - textBytes) return nullptr;
  auto* packet = new (std::nothrow) QMX2NubPkt();
  if (!packet) return nullptr;
  packet->protocolVersion = version;
  packet->pktType = WireType(version, type);
  packet->dataLength = static_cast<uint32_t>(textBytes + payloadSize);
  std::memcpy(packet->data, text, textBytes);
  if (payload) *payload = reinterpret_cast<char*>(packet->data + textBytes);
  return packet;
}

void NBOifyQMX2NubPkt(QMX2NubPkt* packet) {
  packet->protocolVersion = htonl(packet->protocolVersion);
  packet->pktType = htonl(packet->pktType);
  packet->dataLength = htonl(packet->dataLength);
}

bool deNBOifyQMX2NubPkt(QMX2NubPkt* packet, unsigned received) {
  if (received < kQMX2NubHeaderBytes) return false;
  packet->protocolVersion = ntohl(packet->protocolVersion);
  packet->pktType = ntohl(packet->pktType);
  packet->dataLength = ntohl(packet->dataLength);
  return true;
}

bool isQMX2NubPacketType(const QMX2NubPkt* packet, QMX2NubPktType expected) {
  const char* text = OwnText(packet);
  return text && TypeOfWire(packet->protocolVersion, packet->pktType) == expected;
}

char* GetNubPktPayloadPtr(QMX2NubPkt* packet) {
  const char* text = OwnText(packet);
  if (!text) return nullptr;
  return reinterpret_cast<char*>(packet->data + std::strlen(text) + 1);
}
