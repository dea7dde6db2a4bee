// Traces into a device that refuses every write: the tracer must end the
// process with a failure status, not carry on with a trace that has holes.
#include "memtrace.h"

int main() {
  tes_init_mem_hooks("/dev/full", 0);
  return 0;
}
