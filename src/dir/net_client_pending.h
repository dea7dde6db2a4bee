// A request of the network client waiting for its reply: the connection it
// went out on (a reply from any other is dropped), the caller's event, and
// the rows partial search replies have brought so far. Guarded by the
// provider block.
#ifndef TESSARY_DIR_NET_CLIENT_PENDING_H_
#define TESSARY_DIR_NET_CLIENT_PENDING_H_

#include <memory>

#include "dir/directory_enumeration.h"
#include "dir/net_client_spi.h"

namespace tessary {

class DelayedEvent;

struct NetClientSPI::Pending {
  explicit Pending(DelayedEvent* e) : event(e) {}
  DelayedEvent* event;  // none for an asynchronous resolve (found by id)
  uint64_t link = 0;  // the connection it went out on
  std::unique_ptr<DirectoryEnumeration> rows;
  bool async = false;  // owned by the provider's table
  bool forwarded = false;  // a proxied request: its reply is rebuilt, not read
  int64_t origId = 0;
};

}  // namespace tessary

#endif  // TESSARY_DIR_NET_CLIENT_PENDING_H_
