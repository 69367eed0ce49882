// The nub reply reader under arbitrary bytes: the body of a libFuzzer
// target (LLVMFuzzerTestOneInput can call it as it stands) and of the
// replay test that runs its seeds in every build.
//
// Input: byte 0 picks the request (modulo 11; 10 is a discovery reply),
// byte 1 the largest piece in which the reply arrives (0 means all at
// once), byte 2 the protocol version (its low two bits; bit 2 set: a nub
// known not to repeat questions in its replies); the rest is what the nub
// answers. The
// reply comes from memory, so nothing waits.
#pragma once

#include <cstddef>
#include <cstdint>

int QMX2NubReplyFuzzOne(const uint8_t* data, size_t size);
