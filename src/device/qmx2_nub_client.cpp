// Until the nub protocol client is written, every request finds no
// connection: remote opens fail and the card objects stay local.
#include "device/qmx2_nub_client.h"

namespace {
constexpr int kNoConnection = -1;
}

int QMX2ConnectToNub(const char* /*host*/, int* socketOut) {
  if (socketOut) *socketOut = -1;
  return kNoConnection;
}

int QMX2OpenRemoteCard(int, unsigned short, unsigned short, int*, unsigned*) {
  return kNoConnection;
}

int QMX2ReadRegisterRemote(int, int, unsigned, unsigned, unsigned*, unsigned, unsigned) {
  return kNoConnection;
}

int QMX2WriteRegisterRemote(int, int, unsigned, unsigned, unsigned, unsigned, unsigned) {
  return kNoConnection;
}

int QMX2ReadRegisterMultiRemote(int, int, unsigned, unsigned, unsigned*,
                                QMX2ReadWriteRegisterSingle*) {
  return kNoConnection;
}

int QMX2WaitForInterruptRemote(int, int, unsigned, _INTERRUPT_ENUMS_, unsigned) {
  return kNoConnection;
}

int QMX2CarouselRemote(int, int, unsigned, CAROUSEL_DATA&) { return kNoConnection; }

int QMX2GetDriverVersionRemote(int, int, unsigned, unsigned*) { return kNoConnection; }

int QMX2DriverGetBitFileInformationRemote(int, int, unsigned, BITFILE_INFO_STRUCT&,
                                          QMX2T2BitFileType) {
  return kNoConnection;
}

int QMX2DriverGetBuildInformationRemote(int, int, unsigned, BUILD_INFO_STRUCT&) {
  return kNoConnection;
}
