/*
 * Runs the network side of the nub: one acceptor thread polls the listener and the discovery
 * sockets, and each connection taken on gets a thread of its own. That thread gathers bytes until
 * one whole packet is there, has nub::Session answer it and sends the reply before it reads the
 * next. The threads share the stopping flag and the counters, while a mutex guards the session
 * list. Stop joins the threads before it closes the sockets they poll.
 */
#include "cardsim_nub/nub_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "cardsim_nub/nub_session.h"

namespace cardsim {

namespace {

// How long any wait of the nub lasts before it looks whether it should
// stop.
constexpr int kPollMs = 20;
constexpr int kListenBacklog = 8;
constexpr int kMaxSessions = 32;
// On Linux a socket bound to a unicast address gets no broadcast datagrams, so broadcasts need a
// second socket bound to this address.
constexpr const char* kBroadcastAddress = "127.255.255.255";

// Returns an open, bound socket or -1, with nothing left open on failure. The address must be
// dotted IPv4 text, because inet_pton resolves no host names.
int Bound(int type, const std::string& address, uint16_t port, bool reuse) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) return -1;
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  // Lets a restarted nub bind its TCP port while connections of an earlier run linger in
  // TIME_WAIT.
  if (reuse) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Gives a client that does not read two seconds, and a stopping nub none.
bool SendAll(int fd, const std::vector<uint8_t>& bytes, const std::atomic<bool>& stopping) {
  // That makes 100 polls of 20 ms. The count is not reset when some bytes go out, so the limit
  // covers the whole reply.
  constexpr int kSendPolls = 2000 / kPollMs;
  size_t sent = 0;
  int polls = 0;
  while (sent < bytes.size()) {
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, kPollMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || stopping) return false;
    if (ready == 0) {
      if (++polls >= kSendPolls) return false;
      continue;
    }
    // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE,
    // which by default ends the process.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

}  // namespace

NubServer::NubServer(NubOptions options) : options_(std::move(options)) {}

NubServer::~NubServer() { Stop(); }

bool NubServer::Start() {
  if (listener_ >= 0) return true;
  stopping_ = false;
  listener_ = Bound(SOCK_STREAM, options_.address, options_.tcpPort, true);
  unicast_ = Bound(SOCK_DGRAM, options_.address, options_.discoveryPort, true);
  if (options_.answerBroadcasts) {
    broadcast_ = Bound(SOCK_DGRAM, kBroadcastAddress, options_.discoveryPort, true);
  }
  if (listener_ < 0 || unicast_ < 0 || (options_.answerBroadcasts && broadcast_ < 0) ||
      listen(listener_, kListenBacklog) != 0) {
    CloseFd(listener_);
    CloseFd(unicast_);
    CloseFd(broadcast_);
    return false;
  }
  acceptor_ = std::thread([this] { Serve(); });
  return true;
}

void NubServer::Stop() {
  stopping_ = true;
  // The acceptor goes first: it is the one thread that adds sessions, so after this join the list
  // can only shrink.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::unique_ptr<Session>> sessions;
  {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    sessions.swap(sessions_);
  }
  for (auto& s : sessions) s->thread.join();
  CloseFd(listener_);
  CloseFd(unicast_);
  CloseFd(broadcast_);
}

void NubServer::Serve() {
  while (!stopping_) {
    pollfd p[3] = {{listener_, POLLIN, 0}, {unicast_, POLLIN, 0}, {broadcast_, POLLIN, 0}};
    const int n = poll(p, broadcast_ >= 0 ? 3 : 2, kPollMs);
    if (n <= 0) continue;
    if (p[0].revents & POLLIN) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      std::lock_guard<std::mutex> lock(sessionsMutex_);
      // Pruning comes before the count is tested, so places of ended connections are free for this
      // client. At the limit the new connection is closed at once.
      PruneEndedSessions();
      if (fd >= 0 && sessions_.size() < size_t(kMaxSessions)) {
        auto session = std::make_unique<Session>();
        // The raw pointer stays good while the vector grows, since the vector holds unique_ptrs,
        // and a session is destroyed only after its thread is joined.
        Session* s = session.get();
        s->thread = std::thread([this, s, fd] {
          RunSession(fd);
          s->ended = true;
        });
        sessions_.push_back(std::move(session));
      } else if (fd >= 0) {
        close(fd);
      }
    }
    if (p[1].revents & POLLIN) AnswerDiscovery(unicast_);
    if (broadcast_ >= 0 && (p[2].revents & POLLIN)) AnswerDiscovery(broadcast_);
  }
}

void NubServer::PruneEndedSessions() {
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if ((*it)->ended) {
      (*it)->thread.join();
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
}

void NubServer::AnswerDiscovery(int socket) {
  uint8_t bytes[nub::kHeader + nub::kMaxData];
  sockaddr_in from{};
  socklen_t size = sizeof(from);
  // A datagram that poll reported can still be dropped before it is read; MSG_DONTWAIT keeps the
  // acceptor from blocking then.
  const ssize_t n = recvfrom(socket, bytes, sizeof(bytes), MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&from), &size);
  nub::Packet query;
  if (n <= 0 || !nub::Parse(bytes, size_t(n), &query) || query.type != nub::kDiscoverQuery) return;
  const std::vector<uint8_t> reply = nub::DiscoveryReply(options_);
  // Answer from this nub's own address, wherever the query was sent.
  sendto(unicast_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), size);
  ++served_;
}

void NubServer::RunSession(int socket) {
  // A client that closed its end is gone whatever it asked: its wait ends
  // at once and its place is free for the next.
  auto clientGone = [socket] {
    // A client that shuts down just its sending side also counts as gone. The zero time-out makes
    // this a quick look that can be repeated between wait slices.
    pollfd p{socket, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  };
  nub::Session session(options_, stopping_, waiting_, clientGone);
  std::vector<uint8_t> bytes(nub::kHeader + nub::kMaxData);
  size_t received = 0;
  auto dataLength = [&bytes] {
    uint32_t data;
    std::memcpy(&data, bytes.data() + 8, 4);
    return size_t(ntohl(data));
  };
  // Idle is the time since the client last sent a byte or had its answer;
  // time spent answering (a long wait) is not idle.
  using Clock = std::chrono::steady_clock;
  const auto idleLimit = std::chrono::milliseconds(options_.idleTimeoutMs);
  auto lastActive = Clock::now();
  while (!stopping_) {
    pollfd p{socket, POLLIN, 0};
    const int ready = poll(&p, 1, kPollMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) {
      if (Clock::now() - lastActive >= idleLimit) break;
      continue;
    }
    // The header, then exactly the data it announces.
    const size_t needed = received < nub::kHeader ? nub::kHeader : nub::kHeader + dataLength();
    // Asking for no more than the current packet needs leaves the start of a following request in
    // the socket.
    const ssize_t n = recv(socket, bytes.data() + received, needed - received, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lastActive = Clock::now();
    received += size_t(n);
    if (received < nub::kHeader) continue;
    // Must come before the next recv, whose size follows from the announced length, while the
    // buffer has room for kMaxData bytes of data.
    if (dataLength() > nub::kMaxData) break;
    if (received < nub::kHeader + dataLength()) continue;
    nub::Packet query;
    if (!nub::Parse(bytes.data(), received, &query)) break;
    // Only the count is reset: query.payload still points into the buffer, which must stay
    // unchanged until Answer returns.
    received = 0;
    const std::vector<uint8_t> reply = session.Answer(query);
    lastActive = Clock::now();
    if (reply.empty()) continue;
    if (!SendAll(socket, reply, stopping_)) break;
    ++served_;
  }
  close(socket);
}

}  // namespace cardsim
