/*
 * Builds each control command as a ControlBytes value. start() writes the command byte and sets
 * size to 1. put() then appends 32-bit words through wire::put32, and putFlag() appends a single 0
 * or 1 byte; each advances size. Every builder returns the finished command by value, so a caller
 * writes data() for size bytes.
 */
#include "coms/control_encoder.h"

#include <cstring>

#include "mesg/wire.h"

namespace tessary {

namespace {

// Starts a command; the payload is appended with put().
ControlBytes start(uint8_t command) {
  ControlBytes c{};
  c.bytes[0] = command;
  c.size = 1;
  return c;
}

// Writes at the current end, so the order of put calls is the field order on the wire; the longest
// command, latencyReply, fills 1 + 8 + 4 + 4 = 17 bytes.
void put(ControlBytes* c, uint32_t value) {
  wire::put32(c->bytes + c->size, value);
  c->size += 4;
}

void putFlag(ControlBytes* c, bool flag) { c->bytes[c->size++] = flag ? 1 : 0; }

}  // namespace

ControlBytes ControlEncoder::bare(uint8_t command) { return start(command); }

ControlBytes ControlEncoder::type(int32_t type, bool announce) {
  ControlBytes c = start(C_TYPE);
  // A negative int32 travels as its two's-complement bit pattern through this cast.
  put(&c, static_cast<uint32_t>(type));
  putFlag(&c, announce);
  return c;
}

ControlBytes ControlEncoder::type2(int32_t type, bool announce, int32_t typeVersion) {
  ControlBytes c = start(C_TYPE2);
  put(&c, static_cast<uint32_t>(type));
  putFlag(&c, announce);
  put(&c, static_cast<uint32_t>(typeVersion));
  return c;
}

ControlBytes ControlEncoder::setTiming(int32_t tLostMs, int32_t tHeartbeatMs) {
  ControlBytes c = start(C_SETTIMING);
  put(&c, static_cast<uint32_t>(tLostMs));
  put(&c, static_cast<uint32_t>(tHeartbeatMs));
  return c;
}

ControlBytes ControlEncoder::complete2(int32_t serverVersion) {
  ControlBytes c = start(C_COMPLETE2);
  put(&c, static_cast<uint32_t>(serverVersion));
  return c;
}

ControlBytes ControlEncoder::getLatency(uint32_t seconds, uint32_t microseconds) {
  ControlBytes c = start(C_GET_LD);
  put(&c, seconds);
  put(&c, microseconds);
  return c;
}

ControlBytes ControlEncoder::latencyReply(const uint8_t request[8], uint32_t seconds,
                                          uint32_t microseconds) {
  ControlBytes c = start(C_LD_REPLY);
  // The request's 8 bytes are copied unchanged, ahead of the replier's own seconds and
  // microseconds.
  std::memcpy(c.bytes + c.size, request, 8);
  c.size += 8;
  put(&c, seconds);
  put(&c, microseconds);
  return c;
}

ControlBytes ControlEncoder::frameHeader(uint32_t length, uint32_t type) {
  ControlBytes c = start(C_MESG);
  put(&c, length);
  put(&c, type);
  return c;
}

}  // namespace tessary
