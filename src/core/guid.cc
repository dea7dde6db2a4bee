/*
 * Produces GUID texts and reads a hardware address. makeGuid takes the lock of a GuidState that is
 * never freed. It gets a lower-case version-1 UUID text from OSSP, whose object is made on first
 * use and then reused, or a random version-4 text when OSSP fails. It then turns hex digits into
 * letters from 'g' upward according to the bits of a counter that all callers share and that
 * advances once per GUID. getFirstMac stands apart: it formats the hardware address of the first
 * usable IPv4 interface.
 */
#include "core/guid.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <ossp/uuid.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/critical_block.h"
#include "core/text_utils.h"

namespace tessary {

namespace {

// The GUID state, guarded by _gcb. Lives for the process.
struct GuidState {
  CriticalBlock _gcb;
  uuid_t* uuid = nullptr;  // created on first use
  uint32_t cntr = 0;
};

GuidState& guidState() {
  // Allocated once and never deleted, so the lock and counter stay valid while statics are
  // destroyed.
  static auto* state = new GuidState();
  return *state;
}

// Returns -1 for anything but a hex digit, which lets markWithCounter skip the hyphens.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A version-4 style text from the system's random source: only when the
// OSSP library fails (out of memory), since a GUID has no failure result.
void randomUuidText(char* out) {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      // Any failure other than an interrupt, or a zero-length read, fills the remaining bytes from
      // rand(), so a text is always produced.
      for (; got < sizeof bytes; ++got) bytes[got] = static_cast<unsigned char>(rand());
      break;
    }
    got += static_cast<size_t>(n);
  }
  // These set version nibble 4 in byte 6 and variant bits 10 in byte 8, as a random UUID carries
  // them.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  snprintf(out, kGuidLength + 1,
           "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
           bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
           bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
}

// Makes the UUID text; called under _gcb.
void makeUuidText(GuidState& state, char* out) {
  // A failed create leaves uuid null, so the next call tries to create it again.
  if (state.uuid == nullptr && uuid_create(&state.uuid) != UUID_RC_OK) state.uuid = nullptr;
  if (state.uuid != nullptr && uuid_make(state.uuid, UUID_MAKE_V1) == UUID_RC_OK) {
    char buf[UUID_LEN_STR + 1];
    char* ptr = buf;
    size_t len = sizeof buf;
    // OSSP takes the address of the output pointer through its void* argument.
    if (uuid_export(state.uuid, UUID_FMT_STR, &ptr, &len) == UUID_RC_OK &&
        strnlen(buf, sizeof buf) == kGuidLength) {
      for (int i = 0; i < kGuidLength; ++i)
        out[i] = asciiLower(buf[i]);
      out[kGuidLength] = '\0';
      return;
    }
  }
  log(0, "makeGuid: the uuid library failed; using a random GUID");
  randomUuidText(out);
}

}  // namespace

namespace guid_detail {

void markWithCounter(char* text, uint32_t counter) {
  int digit = 0;
  for (int i = 0; i < kGuidLength && digit < 32; ++i) {
    int v = hexValue(text[i]);
    if (v < 0) continue;  // a hyphen
    // 103 is 'g', so a digit of value v becomes a letter outside the hex alphabet. For example,
    // counter 5 (binary 101) marks hex digits 0 and 2, and a '3' at digit 2 becomes 'j'.
    if ((counter >> digit) & 1u) text[i] = static_cast<char>(103 + v);
    ++digit;
  }
}

}  // namespace guid_detail

char* makeGuid() {
  auto* text = static_cast<char*>(malloc(kGuidLength + 1));
  if (text == nullptr) return nullptr;
  GuidState& state = guidState();
  // Held across the UUID, the marking and the increment, so two callers never get the same counter
  // value.
  CriticalSection hold(state._gcb);
  makeUuidText(state, text);
  guid_detail::markWithCounter(text, state.cntr);
  state.cntr += 1u;  // wraps at 2^32
  return text;
}

void freeGuid(char* guid) { free(guid); }

int getFirstMac(char* out) {
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    log(errno, "Unable to obtain list of interfaces (getifaddrs)");
    return -1;
  }
  int rc = -1;
  for (struct ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
    if (ifa->ifa_addr == nullptr || ifa->ifa_addr->sa_family != AF_INET) continue;
    struct sockaddr_in addr;
    memcpy(&addr, ifa->ifa_addr, sizeof addr);
    uint32_t a = ntohl(addr.sin_addr.s_addr);
    unsigned first = a >> 24;
    if (a == 0 || a == 0xffffffffu || a == 0x7f000001u || (first >= 224 && first <= 239)) continue;
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct ifreq req;
    memset(&req, 0, sizeof req);
    strncpy(req.ifr_name, ifa->ifa_name, IFNAMSIZ - 1);
    if (sock < 0 || ioctl(sock, SIOCGIFHWADDR, &req) != 0) {
      log(errno, "Unable to call SIOCGIFHWADDR to get hardware address of interface");
    } else {
      const auto* hw = reinterpret_cast<const unsigned char*>(req.ifr_hwaddr.sa_data);
      snprintf(out, 18, "%.2x:%.2x:%.2x:%.2x:%.2x:%.2x", hw[0], hw[1], hw[2], hw[3], hw[4], hw[5]);
      rc = 0;
    }
    if (sock >= 0) close(sock);
    // Only the first qualifying interface is tried: if its ioctl fails, the result is -1 even when
    // a later interface would answer.
    break;
  }
  freeifaddrs(list);
  return rc;
}

}  // namespace tessary
