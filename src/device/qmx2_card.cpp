/*
 * Ties the driver connection to the card's lifetime: a successful Open here is undone by the
 * destructor.
 */
#include "device/qmx2_card.h"

CQMX2Card::CQMX2Card(unsigned short boardNumber, bool displayErrors, unsigned short boardTypeMask,
                     const char* hostName) {
  static constexpr QMX2BoardType kTypes[] = {BOARDTYPE_TSD, BOARDTYPE_THD, BOARDTYPE_QORTAVI,
                                             BOARDTYPE_RZ1, BOARDTYPE_TESK};
  for (QMX2BoardType type : kTypes) {
    // A mask with none of these type bits never reaches Open, leaving the card unopened.
    if ((boardTypeMask & type) && Open(boardNumber, displayErrors, type, hostName)) break;
  }
}

CQMX2Card::~CQMX2Card() {
  if (boardOpened_) Close();
}
