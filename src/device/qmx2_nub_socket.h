// Socket calls of the nub protocol: the TCP connection to a nub, sending a
// whole buffer, and receives that give up after a time-out. Every call
// here returns within its time-out; none raises SIGPIPE.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

// Resolves `host`, creates a TCP socket into *socketOut and connects it to
// port 7474 of the host's first IPv4 address within two seconds. 0 on
// success, -1 otherwise; the socket stays in *socketOut even when the
// connect fails, for the caller to close (-1 when none was created).
int QMX2ConnectToNub(const char* host, int* socketOut);

// Sends until *length bytes are out, each send waiting at most two seconds.
// 0 when all went; -1 on a failure (or a length of 0 or less, which becomes
// 0), with *length set to the bytes that went.
int sendall(int socket, char* buffer, int* length);

// Wait until the socket is readable, then one receive of up to `length`
// bytes: the byte count (0 when the peer closed), -1 on an error, -2 on a
// time-out. The first two give the time-out in seconds and microseconds;
// recvfromtimeout (seconds) also gives the sender's address.
int recvtimeout_sec(int socket, char* buffer, int length, int timeoutSeconds);
int recvtimeout_usec(int socket, char* buffer, int length, int timeoutMicroseconds);
int recvfromtimeout(int socket, char* buffer, int length, int timeoutSeconds, sockaddr* from,
                    unsigned* fromLength);

// recvfromtimeout with the time-out in milliseconds.
int QMX2ReceiveFromWithin(int socket, char* buffer, int length, long timeoutMs, sockaddr* from,
                          unsigned* fromLength);
