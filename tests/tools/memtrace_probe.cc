// A process of its own for the tracer's destinations: traces into argv[1]
// (a socket when argv[2] is "socket"), allocates once, sends a message and
// exits 0. Into a device that refuses writes the tracer must end the process
// with a failure status instead.
#include <stdlib.h>
#include <string.h>

#include "memtrace.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  tes_init_mem_hooks(argv[1], argc > 2 && strcmp(argv[2], "socket") == 0);
  void* volatile p = malloc(4321);
  free(p);
  _tes_mem_mesg("probe done");
  return 0;
}
