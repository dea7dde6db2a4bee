// Process start-up of the core services. The library's start
// (bridge/library_entry.h) runs it before wiring the layers above.
#ifndef TESSARY_CORE_LIBRARY_INIT_H_
#define TESSARY_CORE_LIBRARY_INIT_H_

namespace tessary {

// Runs once per process; later calls return at once. Initialises the TLS
// library, ignores SIGPIPE, and registers the sixteen statistics counters
// (core/stats.h).
void initCoreServices();

}  // namespace tessary

#endif  // TESSARY_CORE_LIBRARY_INIT_H_
