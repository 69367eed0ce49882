// DMA between host memory and one of the card's frame buffers. The driver
// completes every transfer before it returns.
#include "device/qmx2_card.h"

// Reduces the frame, field and free-offset transfers to one DmaTransfer call that takes a
// direction and a byte offset. Whole frames start at 0, and the second field starts halfway into
// the buffer: 4194304 for a buffer of 8388608 bytes. That half comes from frameBufferSize_, which
// SetFrameGeometry updates, so a geometry change has to come before the field transfers that rely
// on it.
unsigned CQMX2Card::FieldOffset(QMX2FieldID field) const {
  // The two fields of an interlaced frame buffer lie one after the other.
  return field == QMX2_FIELD0 ? 0 : frameBufferSize_ / 2;
}

// The true passed on selects card to host; the offset counts from the start of the frame and is
// handed over unchanged.
bool CQMX2Card::DmaRead(QMX2DMAEngine engine, unsigned frame, unsigned* buffer, unsigned offset,
                        unsigned bytes, bool synchronous) {
  return DmaTransfer(engine, true, frame, buffer, offset, bytes, synchronous);
}

// The false passed on selects host to card.
bool CQMX2Card::DmaWrite(QMX2DMAEngine engine, unsigned frame, unsigned* buffer, unsigned offset,
                         unsigned bytes, bool synchronous) {
  return DmaTransfer(engine, false, frame, buffer, offset, bytes, synchronous);
}

bool CQMX2Card::DmaReadFrame(QMX2DMAEngine engine, unsigned frame, unsigned* buffer, unsigned bytes,
                             bool synchronous) {
  return DmaTransfer(engine, true, frame, buffer, 0, bytes, synchronous);
}

bool CQMX2Card::DmaWriteFrame(QMX2DMAEngine engine, unsigned frame, unsigned* buffer,
                              unsigned bytes, bool synchronous) {
  return DmaTransfer(engine, false, frame, buffer, 0, bytes, synchronous);
}

// The caller's byte count is not halved here, so it must be the size of one field.
bool CQMX2Card::DmaReadField(QMX2DMAEngine engine, unsigned frame, QMX2FieldID field,
                             unsigned* buffer, unsigned bytes, bool synchronous) {
  return DmaTransfer(engine, true, frame, buffer, FieldOffset(field), bytes, synchronous);
}

bool CQMX2Card::DmaWriteField(QMX2DMAEngine engine, unsigned frame, QMX2FieldID field,
                              unsigned* buffer, unsigned bytes, bool synchronous) {
  return DmaTransfer(engine, false, frame, buffer, FieldOffset(field), bytes, synchronous);
}

bool CQMX2Card::DmaReadSegment(QMX2DMAEngine, unsigned, unsigned*, unsigned, unsigned, unsigned,
                               unsigned, unsigned, bool) {
  return false;
}

bool CQMX2Card::DmaWriteSegment(QMX2DMAEngine, unsigned, unsigned*, unsigned, unsigned, unsigned,
                                unsigned, unsigned, bool) {
  return false;
}
