// What the benchmarks' bare TLS peers (OpenSSL on blocking sockets, the
// yardstick the library's links are measured against) share.
#ifndef TESSARY_BENCH_BARE_TLS_H_
#define TESSARY_BENCH_BARE_TLS_H_

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tessary::bench {

inline void noDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

inline bool readFully(SSL* ssl, uint8_t* buf, size_t len) {
  size_t have = 0;
  while (have < len) {
    const int n = SSL_read(ssl, buf + have, static_cast<int>(std::min<size_t>(len - have, 16384)));
    if (n <= 0) return false;
    have += static_cast<size_t>(n);
  }
  return true;
}

// One SSL_write: with partial writes off (the default) it returns once
// every byte is taken.
inline bool writeFully(SSL* ssl, const uint8_t* buf, size_t len) {
  return SSL_write(ssl, buf, static_cast<int>(len)) == static_cast<int>(len);
}

}  // namespace tessary::bench

#endif  // TESSARY_BENCH_BARE_TLS_H_
