/*
 * Turns request packets into user-client calls and their results into reply packets. Parse checks
 * a packet and leaves a view into the caller's bytes; Session::Answer looks up the board by
 * handle, makes the driver call and fills a Reply, which stores its words in network order. A
 * client must open a board before other requests on it can succeed, and its handle counts on that
 * connection only. The session keeps its boards open until it is destroyed, while DiscoveryReply
 * opens each board just long enough to read its id.
 */
#include "cardsim_nub/nub_session.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cardsim/user_client.h"

namespace cardsim::nub {

namespace {

// Stands in replies for a failed open or an unknown handle. Valid handles run from 1 to 16, so the
// two cannot meet.
constexpr uint32_t kInvalidHandle = 0xFFFFFFFF;
constexpr uint32_t kServedBoardType = 0x08;  // the one family this driver serves
constexpr uint32_t kBoardIdRegister = 50;
constexpr uint32_t kChangeEvent = 11;
constexpr size_t kMaxBoards = 16;
// The boards one connection may hold open: as many as discovery reports.
constexpr size_t kMaxHandles = kMaxBoards;
// A wait is made of waits this long at most, so that a stopping nub is
// never held by one.
constexpr uint32_t kWaitSliceMs = 20;

// clang-format off
constexpr const char* kShared[4] = {"QMX2DiscQ", "QMX2DiscR", "QMX2OpenQ", "QMX2OpenR"};
// clang-format on
// clang-format off
constexpr const char* kVersion1[kTypes] = {
    nullptr,   nullptr,   nullptr,   nullptr,   "RdRegQ",  "RdRegR",  "WrRegQ",  "WrRegR",
    nullptr,   nullptr,   "WtIntQ",  "WtIntR",  "BFInfoQ", "BFInfoR", "TstPatQ", "TstPatR",
    "RdMultQ", "RdMultR", "DrvVerQ", "DrvVerR", "CarCtlQ", "CarCtlR", nullptr,   nullptr};
// clang-format on
// clang-format off
constexpr const char* kVersion2And3[kTypes] = {
    nullptr,  nullptr,  nullptr,   nullptr,   "Read1Q",  "Read1R",  "Write1Q", "Write1R",
    "GetACQ", "GetACR", "WaitIntQ", "WaitIntR", "GetBFIQ", "GetBFIR", "DLTPQ",   "DLTPR",
    "ReadMQ", "ReadMR", "GetDVQ",  "GetDVR",  "ACCtrlQ", "ACCtrlR", "GetBIQ",  "GetBIR"};
// clang-format on

uint32_t Get32(const uint8_t* p) {
  // Copied bytewise because payload words may be unaligned: the text before them varies in length,
  // for instance 7 bytes for "Read1Q" with its terminator.
  uint32_t v;
  std::memcpy(&v, p, 4);
  return ntohl(v);
}

void Put32(uint8_t* p, uint32_t value) {
  const uint32_t v = htonl(value);
  std::memcpy(p, &v, 4);
}

// Version 1's wire types for the Carousel control pair, and back.
uint32_t ToWire(uint32_t version, uint32_t type) {
  // Type 20 travels as 8 and 21 as 9. Version 1 has no text for types 8 and 9, so the numbers are
  // free, and FromWire can map them back without doubt.
  return version == 1 && (type == 20 || type == 21) ? type - 12 : type;
}
uint32_t FromWire(uint32_t version, uint32_t wire) {
  return version == 1 && (wire == 8 || wire == 9) ? wire + 12 : wire;
}

// Board numbers run on across the classes, in class order. With two boards in the first class and
// one in the second, number 2 passes over two services and selects the third. On success the
// caller owns all three handles and gives them back through CloseService; on failure nothing stays
// held.
bool OpenService(uint32_t number, uint32_t* port, uint32_t* service, uint32_t* connection) {
  if (cardsim_get_master_port(port) != CARDSIM_SUCCESS) return false;
  uint32_t countdown = number, selected = 0;
  for (uint32_t i = 0; i < CARDSIM_CLASS_COUNT && !selected; ++i) {
    uint32_t iterator = 0;
    if (cardsim_find_services(*port, cardsim_class_name(i), &iterator) != CARDSIM_SUCCESS) continue;
    while (uint32_t s = cardsim_next_service(iterator)) {
      if (countdown == 0) {
        // The chosen service is not released here, since opening the connection still needs it.
        // The iterator is released either way.
        selected = s;
        break;
      }
      --countdown;
      cardsim_release_object(s);
    }
    cardsim_release_object(iterator);
  }
  if (selected && cardsim_open_service(selected, 0, connection) == CARDSIM_SUCCESS) {
    *service = selected;
    return true;
  }
  if (selected) cardsim_release_object(selected);
  cardsim_release_port(*port);
  return false;
}

void CloseService(uint32_t port, uint32_t service, uint32_t connection) {
  cardsim_close_connection(connection);
  cardsim_release_object(service);
  cardsim_release_port(port);
}

// A word of a record the driver wrote in this host's order.
uint32_t Native32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// One user-client call with one scalar in and a record out.
bool CallForRecord(uint32_t connection, uint32_t selector, uint64_t scalar, uint8_t* record,
                   size_t size) {
  // The size goes by address because the call reads the capacity from it and may write the size
  // back; that result is dropped.
  return cardsim_call_method(connection, selector, &scalar, 1, nullptr, 0, nullptr, nullptr, record,
                             &size) == CARDSIM_SUCCESS;
}

// One user-client call with scalars only.
uint32_t Call(uint32_t connection, uint32_t selector, std::initializer_list<uint64_t> in,
              uint64_t* out = nullptr, uint32_t outCount = 0) {
  uint32_t count = outCount;
  return cardsim_call_method(connection, selector, in.begin(), uint32_t(in.size()), nullptr, 0, out,
                             out ? &count : nullptr, nullptr, nullptr);
}

}  // namespace

// Null means that the version has no such type, which makes Parse refuse the packet. Types 0 to 3
// share one text in every version, and 22 and 23 exist in version 3 alone.
const char* TypeText(uint32_t version, uint32_t type) {
  if (version < 1 || version > 3 || type >= kTypes) return nullptr;
  if (type < 4) return kShared[type];
  return version == 1 ? kVersion1[type]
                      : (type >= 22 && version == 2 ? nullptr : kVersion2And3[type]);
}

// A word that does not fit wholly in the payload reads as 0: offset 12 of a 15-byte payload would
// need 16 bytes. Answer relies on this and reads its fields without checking the length of each
// query.
uint32_t Packet::Word(size_t offset) const {
  return offset + 4 <= payloadSize ? Get32(payload + offset) : 0;
}

bool Parse(const uint8_t* bytes, size_t length, Packet* packet) {
  if (length < kHeader) return false;
  const uint32_t version = Get32(bytes), wire = Get32(bytes + 4), data = Get32(bytes + 8);
  // The announced length must match the bytes given exactly, so neither a cut-off packet nor one
  // with trailing bytes passes.
  if (data > kMaxData || length != kHeader + data) return false;
  const uint32_t type = FromWire(version, wire);
  const char* text = TypeText(version, type);
  if (!text) return false;
  // The terminator is part of the comparison, so a longer text with the same beginning does not
  // match. Testing the length first keeps memcmp inside the packet.
  const size_t textBytes = std::strlen(text) + 1;
  if (data < textBytes || std::memcmp(bytes + kHeader, text, textBytes) != 0) return false;
  packet->version = version;
  packet->type = type;
  // Points into the caller's buffer, so the packet can be used only as long as those bytes stay in
  // place.
  packet->payload = bytes + kHeader + textBytes;
  packet->payloadSize = data - textBytes;
  return true;
}

Reply::Reply(uint32_t version, uint32_t type, size_t payloadSize) {
  const char* text = TypeText(version, type);
  const size_t textBytes = text ? std::strlen(text) + 1 : 0;
  // Filled with zeros, so any payload field that is not put reads as 0 for the client. A version 3
  // read reply has 7 bytes of text and 24 of payload, giving a data length of 31.
  bytes_.assign(kHeader + textBytes + payloadSize, 0);
  Put32(bytes_.data(), version);
  Put32(bytes_.data() + 4, ToWire(version, type));
  Put32(bytes_.data() + 8, uint32_t(textBytes + payloadSize));
  if (text) std::memcpy(bytes_.data() + kHeader, text, textBytes);
  payloadAt_ = kHeader + textBytes;
}

// The offset counts from the end of the text, and offset + 4 must stay within the payloadSize
// given to the constructor; nothing is checked here. The same holds for PutBytes.
void Reply::Put(size_t offset, uint32_t word) { Put32(bytes_.data() + payloadAt_ + offset, word); }

void Reply::PutBytes(size_t offset, const void* bytes, size_t count) {
  std::memcpy(bytes_.data() + payloadAt_ + offset, bytes, count);
}

// ---- Session -----------------------------------------------------------------

Session::~Session() {
  for (const Board& b : boards_) CloseService(b.port, b.service, b.connection);
}

uint32_t Session::Open(uint32_t number, uint32_t type) {
  if (type != kServedBoardType) return kInvalidHandle;
  // A board opened again on the same connection keeps its handle: a client
  // that opens again and again holds no more than it uses.
  for (size_t i = 0; i < boards_.size(); ++i) {
    if (boards_[i].number == number && boards_[i].type == type) return uint32_t(i + 1);
  }
  if (boards_.size() >= kMaxHandles) return kInvalidHandle;
  // The board joins the list only after its service has opened, so the destructor finds three live
  // handles in each entry. Entries are not removed before that, which keeps a handle, the index
  // plus one, fixed for the whole session.
  Board board;
  if (!OpenService(number, &board.port, &board.service, &board.connection)) return kInvalidHandle;
  board.number = number;
  board.type = type;
  boards_.push_back(board);
  return uint32_t(boards_.size());
}

bool Session::Wait(uint32_t connection, uint32_t kind, uint32_t timeoutMs) {
  // Counted from before the first slice: an interrupt between two slices
  // still ends the wait.
  uint64_t before = 0;
  if (Call(connection, CARDSIM_METHOD_INTERRUPT_COUNT, {kind}, &before, 1) != CARDSIM_SUCCESS) {
    return false;
  }
  // Raised only after the early return above; from here each way out passes the matching
  // decrement.
  ++waiting_;
  uint32_t left = std::min(timeoutMs, options_.longestWaitMs);
  bool came = false;
  do {
    // A wait of 50 ms runs in slices of 20, 20 and 10. A time-out of 0 still asks once, because
    // the loop tests its condition at the end.
    const uint32_t slice = std::min(left, kWaitSliceMs);
    uint64_t result = 0;
    const cardsim_return_t r =
        kind == kChangeEvent
            ? Call(connection, CARDSIM_METHOD_WAIT_CHANGE_EVENT, {slice}, &result, 1)
            : Call(connection, CARDSIM_METHOD_WAIT_INTERRUPT, {kind, slice}, &result, 1);
    // A driver error ends the wait and is reported like a time-out, as false.
    if (r != CARDSIM_SUCCESS) break;
    uint64_t now = before;
    // The count is compared with the one from before the wait, which catches an interrupt that
    // came while no slice was waiting.
    came = result != 0 ||
           (Call(connection, CARDSIM_METHOD_INTERRUPT_COUNT, {kind}, &now, 1) == CARDSIM_SUCCESS &&
            now != before);
    left -= slice;
  } while (!came && left > 0 && !stopping_ && !(clientGone_ && clientGone_()));
  --waiting_;
  return came;
}

const Session::Board* Session::Find(uint32_t handle) const {
  // Both 0 and kInvalidHandle fall outside the range and give null.
  return handle >= 1 && handle <= boards_.size() ? &boards_[handle - 1] : nullptr;
}

std::vector<uint8_t> Session::Answer(const Packet& q) {
  const uint32_t v = options_.protocolVersion;
  // Handled before the handle lookup, because the first word of an open query is a board number
  // and not a handle.
  if (q.type == kOpenQuery) {
    Reply r(v, kOpenReply, 12);
    r.Put(0, q.Word(0));
    r.Put(4, q.Word(4));
    r.Put(8, Open(q.Word(0), q.Word(4)));
    return r.Bytes();
  }
  const uint32_t handle = q.Word(0);
  const Board* board = Find(handle);
  // An unknown handle still gets a reply of the usual shape, with the invalid handle and a failure
  // flag. The connection 0 chosen below is not used then, as every call is guarded by the board
  // test.
  const uint32_t echo = board ? handle : kInvalidHandle;
  const uint32_t c = board ? board->connection : 0;

  switch (q.type) {
    case kReadQuery: {
      uint64_t value = 0;
      const bool ok = board && Call(c, CARDSIM_METHOD_READ_REGISTER, {q.Word(4), q.Word(12)},
                                    &value, 1) == CARDSIM_SUCCESS;
      Reply r(v, kReadQuery + 1, 24);
      r.Put(0, echo);
      r.Put(4, q.Word(4));
      r.Put(8, uint32_t(value));
      r.Put(12, q.Word(12));
      r.Put(16, q.Word(16));
      r.Put(20, ok);
      return r.Bytes();
    }
    case kWriteQuery: {
      const bool ok = board && Call(c, CARDSIM_METHOD_WRITE_REGISTER,
                                    {q.Word(4), q.Word(8), q.Word(12)}) == CARDSIM_SUCCESS;
      Reply r(v, kWriteQuery + 1, 24);
      r.Put(0, echo);
      r.Put(4, q.Word(4));
      r.Put(8, q.Word(8));
      r.Put(12, q.Word(12));
      r.Put(16, q.Word(16));
      r.Put(20, ok);
      return r.Bytes();
    }
    case kReadMultiQuery: {
      uint32_t count = q.Word(4);
      // The query holds 16 bytes ahead of its records and 16 for each, so 3 records need 64 bytes.
      // A count that the payload cannot hold is taken as 0, before it can set the size of the
      // reply.
      if (16 * (size_t(count) + 1) > q.payloadSize) count = 0;
      Reply r(v, kReadMultiQuery + 1, 16 + 16 * size_t(count));
      r.Put(0, echo);
      bool ok = board != nullptr;
      uint32_t failing = 0;
      for (uint32_t i = 0; i < count && ok; ++i) {
        const size_t at = 16 + 16 * size_t(i);
        uint64_t value = 0;
        ok = Call(c, CARDSIM_METHOD_READ_REGISTER, {q.Word(at), q.Word(at + 8)}, &value, 1) ==
             CARDSIM_SUCCESS;
        // The loop ends at the first failing read, and the records after it stay zero. Word 12 of
        // the reply then holds the failing register in place of the count.
        if (!ok) failing = q.Word(at);
        r.Put(at, q.Word(at));
        r.Put(at + 4, uint32_t(value));
        r.Put(at + 8, q.Word(at + 8));
        r.Put(at + 12, q.Word(at + 12));
      }
      r.Put(8, ok);
      r.Put(12, ok ? count : failing);
      return r.Bytes();
    }
    case kWaitQuery: {
      const uint32_t kind = q.Word(8), timeout = q.Word(12);
      // False covers a time-out, a driver error and an unknown handle alike. The reply repeats the
      // time-out as asked for, even where Wait cut it.
      const bool ok = board && Wait(c, kind, timeout);
      Reply r(v, kWaitQuery + 1, 16);
      r.Put(0, echo);
      r.Put(4, ok);
      r.Put(8, kind);
      r.Put(12, timeout);
      return r.Bytes();
    }
    case kCarouselControlQuery: {
      // The driver takes this block in host order, so the words already converted by Word are
      // copied in as they are. Their places in the query are those in the block plus 8: the flag
      // at 32 comes from 40.
      uint8_t block[96] = {};
      const uint32_t command = q.Word(8), channel = q.Word(12), flag = q.Word(40);
      std::memcpy(block, &command, 4);
      std::memcpy(block + 4, &channel, 4);
      std::memcpy(block + 32, &flag, 4);
      const bool ok = board && cardsim_call_method(c, CARDSIM_METHOD_CAROUSEL_CONTROL, nullptr, 0,
                                                   block, sizeof(block), nullptr, nullptr, nullptr,
                                                   nullptr) == CARDSIM_SUCCESS;
      Reply r(v, kCarouselControlQuery + 1, 8);
      r.Put(0, echo);
      r.Put(4, ok);
      return r.Bytes();
    }
    case kCarouselStatusQuery: {
      uint8_t status[92] = {};
      const bool ok = board && CallForRecord(c, CARDSIM_METHOD_CAROUSEL_STATUS, q.Word(12), status,
                                             sizeof(status));
      auto word = [&status](size_t at) { return Native32(status + at); };
      Reply r(v, kCarouselStatusQuery + 1, 104);
      r.Put(0, echo);
      r.Put(4, ok);
      // The 92-byte status lies 12 bytes further on in the reply. Its words are converted from
      // host to network order, but the 32 bytes at 20 are copied untouched.
      for (size_t i = 0; i < 20; i += 4) r.Put(12 + i, word(i));
      r.PutBytes(32, status + 20, 32);
      for (size_t i = 52; i < 64; i += 4) r.Put(12 + i, word(i));
      // The seven flags: the client takes the third from 88 and has no
      // place for the fourth, which goes at 84.
      r.Put(76, word(64));
      r.Put(80, word(68));
      r.Put(84, word(76));
      r.Put(88, word(72));
      r.Put(92, word(80));
      r.Put(96, word(84));
      r.Put(100, word(88));
      return r.Bytes();
    }
    case kDriverVersionQuery: {
      uint64_t versions[2] = {};
      uint32_t count = 2;
      const bool ok =
          board && cardsim_call_method(c, CARDSIM_METHOD_GET_VERSION, nullptr, 0, nullptr, 0,
                                       versions, &count, nullptr, nullptr) == CARDSIM_SUCCESS;
      Reply r(v, kDriverVersionQuery + 1, 12);
      r.Put(0, echo);
      r.Put(4, ok);
      // The call gives the interface version first and the driver version second; just the second
      // is sent.
      r.Put(8, uint32_t(versions[1]));
      return r.Bytes();
    }
    case kBitFileQuery: {
      uint8_t record[1024] = {};
      const uint32_t type = q.Word(8);
      const bool ok =
          board && CallForRecord(c, CARDSIM_METHOD_GET_BITFILE_INFO, type, record, sizeof(record));
      auto word = [&record](size_t at) { return Native32(record + at); };
      Reply r(v, kBitFileQuery + 1, 12 + sizeof(record));
      r.Put(0, echo);
      r.Put(4, ok);
      r.Put(8, type);
      // The record starts at 12 in the reply. Words are converted, the 48 bytes at 16 are copied
      // as they are, and parts of the record not put here reach the client as zeros.
      for (size_t i = 0; i < 16; i += 4) r.Put(12 + i, word(i));
      r.PutBytes(28, record + 16, 48);
      r.Put(76, word(64));
      r.Put(96, word(84));
      return r.Bytes();
    }
    case kBuildInfoQuery: {
      Reply r(v, kBuildInfoQuery + 1, 2056);
      const std::string text = "cardsim nub, protocol " + std::to_string(v);
      r.Put(0, echo);
      // Success here means only that the handle is known, since the text is built without a driver
      // call. The zeros behind it in the payload end the string.
      r.Put(4, board != nullptr);
      r.Put(8, 1);
      r.Put(12, 1032);
      r.PutBytes(16, text.data(), text.size());
      return r.Bytes();
    }
    case kTestPatternQuery: {
      bool ok = false;
      // The renderer gets the number and type the board was opened with, because the handle means
      // nothing outside this session.
      if (board && options_.renderTestPattern) {
        ok = options_.renderTestPattern({board->number, board->type, q.Word(8), q.Word(12),
                                         q.Word(16), q.Word(20) != 0, q.Word(24)});
      }
      Reply r(v, kTestPatternQuery + 1, 8);
      r.Put(0, echo);
      r.Put(4, ok);
      return r.Bytes();
    }
    // An empty reply makes the server send nothing and keep the connection open. A discovery query
    // sent over TCP ends up here.
    default: return {};
  }
}

// ---- Discovery ---------------------------------------------------------------

std::vector<uint8_t> DiscoveryReply(const NubOptions& options) {
  // Discovery replies carry version 2 whatever the options say. The payload has room for 16
  // boards, 4 + 44 * 16 = 708 bytes, however many are found.
  Reply r(2, kDiscoverReply, 4 + 44 * kMaxBoards);
  uint32_t boards = 0;
  for (; boards < kMaxBoards; ++boards) {
    uint32_t port = 0, service = 0, connection = 0;
    // Board numbers have no gaps, so the first one that does not open ends the list.
    if (!OpenService(boards, &port, &service, &connection)) break;
    uint64_t id = 0;
    // If the read fails, id stays 0 and the board is still listed.
    Call(connection, CARDSIM_METHOD_READ_REGISTER, {kBoardIdRegister, 0xFFFFFFFF}, &id, 1);
    CloseService(port, service, connection);
    const size_t at = 4 + 44 * size_t(boards);
    r.Put(at, boards);
    r.Put(at + 4, kServedBoardType);
    r.Put(at + 8, uint32_t(id));
    char description[32] = {};
    // Holds at most 31 characters and the terminator; a longer text is cut.
    std::snprintf(description, sizeof(description), "%s %u", options.description.c_str(), boards);
    r.PutBytes(at + 12, description, sizeof(description));
  }
  // Written last, because the number of boards is known only after the loop.
  r.Put(0, boards);
  return r.Bytes();
}

}  // namespace cardsim::nub
