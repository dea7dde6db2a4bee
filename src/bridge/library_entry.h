// The composition root of the library: the start and stop a host or the Java
// side calls, and the one place where the layers are wired together.
#ifndef TESSARY_BRIDGE_LIBRARY_ENTRY_H_
#define TESSARY_BRIDGE_LIBRARY_ENTRY_H_

#include "bridge/jni_env.h"

extern "C" {
// Runs once per process; later calls return at once. Starts the core services
// (TLS, SIGPIPE, statistics counters), then composes the layers.
TESSARY_EXPORT void tessary_init();

// The stop call a host may make, once per process; later calls return at
// once. Stops the communications thread and then the network client's, each
// with a bounded wait; links and providers do not work afterwards.
TESSARY_EXPORT void tessary_close();
}

namespace tessary {

// Wires the layers: the settings each reads from the properties file, every
// object translator, the hooks by which a lower layer calls a higher one at
// run time, and the Java classes that decoded objects become. Runs once per
// process; tessary_init calls it, and so do tests that need the wiring
// without the rest of the start.
void composeLibrary();

}  // namespace tessary

#endif  // TESSARY_BRIDGE_LIBRARY_ENTRY_H_
