// Finding nubs: one UDP query broadcast (or sent) to port 7777, and the
// boards each nub that answers reports.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

#include "device/qmx2_nub_packet.h"

constexpr int kQMX2NubMaxBoards = 16;

#pragma pack(push, 1)
struct QMX2DiscoverBoard {
  uint32_t boardNumber;
  uint32_t boardType;
  uint32_t boardID;
  char description[32];  // UTF-8, NUL-terminated within the field
};
// What a discovery reply carries, in host order once received.
struct QMX2DiscoverRespPayload {
  uint32_t numBoards;  // at most 16 once received
  QMX2DiscoverBoard boards[kQMX2NubMaxBoards];
};
#pragma pack(pop)
static_assert(sizeof(QMX2DiscoverBoard) == 44);
static_assert(offsetof(QMX2DiscoverBoard, boardType) == 4);
static_assert(offsetof(QMX2DiscoverBoard, boardID) == 8);
static_assert(offsetof(QMX2DiscoverBoard, description) == 12);
static_assert(sizeof(QMX2DiscoverRespPayload) == 708);
static_assert(offsetof(QMX2DiscoverRespPayload, boards) == 4);

// Sends the discovery query (version 2, carrying `query` as a 32-bit word)
// `sendCount` times to port 7777 of `broadcastHost`, then collects replies
// until `timeoutSeconds` have passed since the query went out or
// `maxNubs` nubs have answered. Each nub's address and boards go into the
// entries of `nubs` and `payloads` at `nubCount` (which ends as the number
// of nubs found); a second reply from an address already found is skipped.
// Each board's description becomes "<nub address>: <description>", cut to
// 32 bytes without splitting a UTF-8 character. Before any reply, nubs[0]
// holds the address the query went to.
//
// Returns 0 when at least one nub answered and the wait ended, -2 when
// `maxNubs` answered (at once, without sending, for maxNubs of 0 or less),
// -1 on a socket or receive error, -3 when nothing answered or the host
// could not be resolved.
int qmx2DiscoverNubs(char* broadcastHost, unsigned short query, int maxNubs, sockaddr_in* nubs,
                     QMX2DiscoverRespPayload* payloads, int& nubCount, int timeoutSeconds,
                     int sendCount);

// Checks one received datagram: when it is a whole discovery reply, fills
// `out` as the search does (host order, at most 16 boards, descriptions
// prefixed by the sender's address) and answers true.
bool QMX2TakeDiscoveryReply(const uint8_t* datagram, size_t received, const sockaddr_in& from,
                            QMX2DiscoverRespPayload* out);

// Print a payload's boards, or a whole packet (header in host order), on
// standard output.
void dumpBoardInventory(QMX2DiscoverRespPayload* payload);
void dumpDiscoveryPacket(QMX2NubPkt* packet, QMX2DiscoverRespPayload* payload);
