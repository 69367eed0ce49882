// A nub serving this process's software card over the network, as the
// nub program on a card's host serves its card: TCP port 7474 for the
// requests of an opened card object, UDP port 7777 for discovery. It reaches
// the card only through the user client (cardsim/user_client.h), like any
// program on that host.
//
// It listens on one address only (a loopback address in tests) and, when
// asked, for discovery queries broadcast to 127.255.255.255. It serves up
// to 32 connections at a time, for as long as it runs; a connection whose
// client closed ends at once, even in a wait, and one that stays silent
// ends after a time-out. Every socket wait and every wait for an interrupt
// is short, and every loop ends when the server stops; stopping closes
// every connection and releases every board the nub opened.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cardsim {

// A test-pattern request as the nub received it.
struct NubTestPattern {
  uint32_t boardNumber;  // as the handle was opened
  uint32_t boardType;
  uint32_t channel;
  uint32_t frameBufferFormat;
  uint32_t signalMask;
  bool dma;
  uint32_t pattern;
};

struct NubOptions {
  std::string address = "127.0.0.1";
  uint16_t tcpPort = 7474;
  uint16_t discoveryPort = 7777;
  // Also answer discovery queries sent to the loopback broadcast address.
  bool answerBroadcasts = true;
  // The protocol version of every reply (1 to 3).
  uint32_t protocolVersion = 3;
  // What discovery reports for each board, before the board number.
  std::string description = "Software card";
  // Renders a pattern on the card the way the card SDK on this host would;
  // without one, test-pattern requests report failure.
  std::function<bool(const NubTestPattern&)> renderTestPattern;
  // The longest wait for an interrupt a client may ask for; a longer one
  // is cut to this. A client listens for the answer to a wait for at most
  // a minute (and the time any answer may take): a longer wait would
  // answer no one.
  uint32_t longestWaitMs = 60000;
  // A connection that sends nothing for this long is closed, so that
  // silent clients cannot hold every place; a client in a wait is not
  // silent. A card object in use asks something far more often.
  uint32_t idleTimeoutMs = 300000;
};

class NubServer {
 public:
  explicit NubServer(NubOptions options = NubOptions());
  ~NubServer();
  NubServer(const NubServer&) = delete;
  NubServer& operator=(const NubServer&) = delete;

  // Binds the ports and starts serving; false (nothing left open) when a
  // port cannot be bound.
  bool Start();
  // Ends every connection and releases what the nub opened; waits for its
  // threads. Safe to call twice.
  void Stop();

  // Requests answered so far, discovery included.
  uint32_t RequestsServed() const { return served_.load(); }
  // Waits for an interrupt the nub is in now, on behalf of its clients.
  uint32_t ClientsWaiting() const { return waiting_.load(); }

 private:
  // A connection being served: its thread, and whether it has ended.
  struct Session {
    std::thread thread;
    std::atomic<bool> ended{false};
  };
  void Serve();
  // Joins the threads of connections that have ended; with the lock held.
  void PruneEndedSessions();
  void AnswerDiscovery(int socket);
  void RunSession(int socket);

  const NubOptions options_;
  std::atomic<bool> stopping_{false};
  std::atomic<uint32_t> served_{0};
  std::atomic<uint32_t> waiting_{0};
  int listener_ = -1;
  int unicast_ = -1;
  int broadcast_ = -1;
  std::thread acceptor_;
  std::mutex sessionsMutex_;
  std::vector<std::unique_ptr<Session>> sessions_;
};

}  // namespace cardsim
