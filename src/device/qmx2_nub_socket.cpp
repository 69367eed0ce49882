/*
 * Opens the TCP connection to a nub and moves bytes over it, using poll to wait on the socket. The
 * public receive functions only convert their time-out to milliseconds and hand over to
 * ReceiveWithin, which waits for data and then takes one receive's worth. Connecting and sending
 * wait through the same WaitFor. No state is kept between calls: the socket belongs to the caller,
 * who passes it in each time.
 */
#include "device/qmx2_nub_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "device/qmx2_nub_packet.h"

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr int kSendTimeoutMs = 2000;

// Waits for `events` on the socket: 1 ready, 0 time-out, -1 error. A signal
// does not end the wait early nor count as an error.
int WaitFor(int socket, short events, long timeoutMs) {
  pollfd p{socket, events, 0};
  for (;;) {
    // The clamp keeps a large time-out from turning negative in the cast, which poll would take as
    // "wait forever": 3000000000 ms would become -1294967296.
    const int r = poll(&p, 1, timeoutMs > INT_MAX ? INT_MAX : static_cast<int>(timeoutMs));
    if (r < 0 && errno == EINTR) continue;
    // An error or hang-up on the socket also counts as ready; the call that follows the wait then
    // reports it.
    return r < 0 ? -1 : (r == 0 ? 0 : 1);
  }
}

// One receive may bring only part of a TCP packet, so the caller has to collect the rest. With
// `from` set but no `fromLength`, the address size is 0 and no address is stored.
int ReceiveWithin(int socket, char* buffer, int length, long timeoutMs, sockaddr* from,
                  unsigned* fromLength) {
  if (socket < 0 || !buffer || length <= 0) return -1;
  const int ready = WaitFor(socket, POLLIN, timeoutMs);
  if (ready <= 0) return ready == 0 ? -2 : -1;
  socklen_t size = fromLength ? *fromLength : 0;
  ssize_t r;
  do {
    r = from ? recvfrom(socket, buffer, size_t(length), 0, from, &size)
             : recv(socket, buffer, size_t(length), 0);
  } while (r < 0 && errno == EINTR);
  if (r >= 0 && fromLength) *fromLength = size;
  return r < 0 ? -1 : static_cast<int>(r);
}

// Connects within the time-out, leaving the socket blocking as it was.
bool ConnectWithin(int socket, const sockaddr_in& address, int timeoutMs) {
  const int flags = fcntl(socket, F_GETFL, 0);
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return false;
  bool connected =
      connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  if (!connected && errno == EINPROGRESS && WaitFor(socket, POLLOUT, timeoutMs) == 1) {
    int error = 0;
    socklen_t size = sizeof(error);
    // A failed connect makes the socket writable too, so only SO_ERROR tells success from refusal.
    // Its value goes into errno for the caller's perror.
    connected = getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    if (!connected) errno = error ? error : ETIMEDOUT;
  } else if (!connected && errno == EINPROGRESS) {
    errno = ETIMEDOUT;
  }
  fcntl(socket, F_SETFL, flags);
  return connected;
}

}  // namespace

int QMX2ConnectToNub(const char* host, int* socketOut) {
  if (!socketOut) return -1;
  *socketOut = -1;
  if (!host || !*host) return -1;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host, nullptr, &hints, &found);
  if (rc != 0 || !found) {
    fprintf(stderr, "gethostbyname: %s\n", gai_strerror(rc));
    if (found) freeaddrinfo(found);
    return -1;
  }
  sockaddr_in address{};
  // The address is copied out before the list that holds it is freed. AF_INET in the hints is what
  // makes a sockaddr_in the right size here.
  std::memcpy(&address, found->ai_addr, sizeof(address));
  freeaddrinfo(found);
  address.sin_port = htons(kQMX2NubTcpPort);

  *socketOut = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (*socketOut < 0) {
    perror("socket");
    *socketOut = -1;
    return -1;
  }
  if (!ConnectWithin(*socketOut, address, kConnectTimeoutMs)) {
    perror("connect");
    return -1;
  }
  return 0;
}

int sendall(int socket, char* buffer, int* length) {
  if (!length) return -1;
  if (*length <= 0 || !buffer || socket < 0) {
    *length = 0;
    return -1;
  }
  const int total = *length;
  int sent = 0;
  // A send may take less than it was offered. If 5000 of 8256 bytes go, the next round offers 3256
  // from buffer + 5000; if that one fails, *length ends as 5000.
  while (sent < total) {
    if (WaitFor(socket, POLLOUT, kSendTimeoutMs) != 1) break;
    // A nub that has gone away must not take the whole process with it.
    const ssize_t n = send(socket, buffer + sent, size_t(total - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<int>(n);
  }
  *length = sent;
  return sent == total ? 0 : -1;
}

int recvtimeout_sec(int socket, char* buffer, int length, int timeoutSeconds) {
  return ReceiveWithin(socket, buffer, length, timeoutSeconds < 0 ? 0 : timeoutSeconds * 1000L,
                       nullptr, nullptr);
}

int recvtimeout_usec(int socket, char* buffer, int length, int timeoutMicroseconds) {
  // Rounds up, so that a short wait does not become none: 1 gives 1 ms, 1500 gives 2 ms and 0
  // stays 0.
  const long ms = timeoutMicroseconds < 0 ? 0 : (timeoutMicroseconds + 999L) / 1000L;
  return ReceiveWithin(socket, buffer, length, ms, nullptr, nullptr);
}

int recvfromtimeout(int socket, char* buffer, int length, int timeoutSeconds, sockaddr* from,
                    unsigned* fromLength) {
  return ReceiveWithin(socket, buffer, length, timeoutSeconds < 0 ? 0 : timeoutSeconds * 1000L,
                       from, fromLength);
}

int QMX2ReceiveFromWithin(int socket, char* buffer, int length, long timeoutMs, sockaddr* from,
                          unsigned* fromLength) {
  return ReceiveWithin(socket, buffer, length, timeoutMs < 0 ? 0 : timeoutMs, from, fromLength);
}
