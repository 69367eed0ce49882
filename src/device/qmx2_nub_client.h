// The requests a card object opened on another host sends to that host's
// nub over its TCP connection. Each returns 0 on success or a negative
// result code; the card object turns any non-zero result into false.
#pragma once

#include "device/qmx2_carousel_records.h"
#include "device/qmx2_driver_types.h"

// Connects a TCP socket to the nub on `host`; the socket is left in
// `socketOut` even when the connect fails, for the caller to close.
int QMX2ConnectToNub(const char* host, int* socketOut);

// Opens a board on the nub: the remote handle and the nub's protocol
// version come back.
int QMX2OpenRemoteCard(int socket, unsigned short boardNumber, unsigned short boardType,
                       int* remoteHandle, unsigned* protocolVersion);

int QMX2ReadRegisterRemote(int socket, int remoteHandle, unsigned protocolVersion,
                           unsigned registerNumber, unsigned* value, unsigned mask,
                           unsigned shift);
int QMX2WriteRegisterRemote(int socket, int remoteHandle, unsigned protocolVersion,
                            unsigned registerNumber, unsigned value, unsigned mask,
                            unsigned shift);
int QMX2ReadRegisterMultiRemote(int socket, int remoteHandle, unsigned protocolVersion,
                                unsigned count, unsigned* failingRegister,
                                QMX2ReadWriteRegisterSingle* entries);
int QMX2WaitForInterruptRemote(int socket, int remoteHandle, unsigned protocolVersion,
                               _INTERRUPT_ENUMS_ kind, unsigned timeoutMs);
int QMX2CarouselRemote(int socket, int remoteHandle, unsigned protocolVersion,
                       CAROUSEL_DATA& data);
int QMX2GetDriverVersionRemote(int socket, int remoteHandle, unsigned protocolVersion,
                               unsigned* driverVersion);
int QMX2DriverGetBitFileInformationRemote(int socket, int remoteHandle, unsigned protocolVersion,
                                          BITFILE_INFO_STRUCT& info, QMX2T2BitFileType type);
int QMX2DriverGetBuildInformationRemote(int socket, int remoteHandle, unsigned protocolVersion,
                                        BUILD_INFO_STRUCT& info);
