// The requests a card object opened on another host sends to that host's
// nub over its TCP connection: one query and one reply each (the packets
// are in qmx2_nub_packet.h). Each returns 0 on success or a negative result
// code; the card object turns any non-zero result into false. A request
// whose reply is missing, malformed, of another kind, or reports failure
// never returns 0, and leaves the caller's outputs as they were unless said
// otherwise. A reply of another request's type, and (from a nub whose
// answer to the open repeated the question) a reply that names another
// register, interrupt kind or bit-file type than its request asked for,
// answer an earlier request that gave up: they are passed over and the
// request's own reply is waited for.
#pragma once

#include <cstdint>

#include "device/qmx2_carousel_records.h"
#include "device/qmx2_driver_types.h"
#include "device/qmx2_nub_packet.h"
#include "device/qmx2_nub_socket.h"

// Opens a board on the nub (always asked in version 3): the remote handle
// and the nub's protocol version (that of its reply) come back. The reply
// also tells whether this nub repeats each question in its replies (board
// number and type here), which the later requests on the socket rely on.
int QMX2OpenRemoteCard(int socket, unsigned short boardNumber, unsigned short boardType,
                       int* remoteHandle, unsigned* protocolVersion);

// Forgets what was learnt of the nub on `socket`; called when the socket is
// closed.
void QMX2NubForgetConnection(int socket);

// The nub applies mask and shift as the local driver does.
int QMX2ReadRegisterRemote(int socket, int remoteHandle, unsigned protocolVersion,
                           unsigned registerNumber, unsigned* value, unsigned mask, unsigned shift);
int QMX2WriteRegisterRemote(int socket, int remoteHandle, unsigned protocolVersion,
                            unsigned registerNumber, unsigned value, unsigned mask, unsigned shift);
// Reads every entry in one request. When the nub fails on one register,
// *failingRegister gets its number and the entries before it get their
// values (-20).
int QMX2ReadRegisterMultiRemote(int socket, int remoteHandle, unsigned protocolVersion,
                                unsigned count, unsigned* failingRegister,
                                QMX2ReadWriteRegisterSingle* entries);
// The reply may take the wait's own time-out longer than other replies.
int QMX2WaitForInterruptRemote(int socket, int remoteHandle, unsigned protocolVersion,
                               _INTERRUPT_ENUMS_ kind, unsigned timeoutMs);
// Commands 1, 2, 3, 6 and 9 (control) and 4 (status, into the record at
// address 1); any other command gives -2 without a request, and so does
// the status command in version 1, which has no status packet.
int QMX2CarouselRemote(int socket, int remoteHandle, unsigned protocolVersion, CAROUSEL_DATA& data);
int QMX2GetDriverVersionRemote(int socket, int remoteHandle, unsigned protocolVersion,
                               unsigned* driverVersion);
// Fills the words and texts the nub sends (record words 0-3, bytes 16-63,
// the words at 64 and 84); the other bytes are left as they were.
int QMX2DriverGetBitFileInformationRemote(int socket, int remoteHandle, unsigned protocolVersion,
                                          BITFILE_INFO_STRUCT& info, QMX2T2BitFileType type);
// Version 3 only: earlier versions give -2 without a request.
int QMX2DriverGetBuildInformationRemote(int socket, int remoteHandle, unsigned protocolVersion,
                                        BUILD_INFO_STRUCT& info);
// Renders a test pattern on the nub's side with the caller's settings.
int QMX2DownloadTestPatternRemote(int socket, int remoteHandle, unsigned protocolVersion,
                                  uint32_t channel, uint32_t frameBufferFormat, uint16_t signalMask,
                                  bool dma, uint32_t pattern);
