// Process start-up of the library, shared by the Java start call and by host
// programs that use the library directly.
#ifndef TESSARY_CORE_LIBRARY_INIT_H_
#define TESSARY_CORE_LIBRARY_INIT_H_

extern "C" {
// Runs once per process; later calls return at once. Initialises the TLS
// library, ignores SIGPIPE, registers the sixteen statistics counters
// (core/stats.h), then runs the registered start-up steps.
__attribute__((visibility("default"))) void tessary_init();

// The stop call a host may make: runs the registered stop steps,
// in the order added (the communications thread's before the directory
// client's), once per process; later calls return at once.
__attribute__((visibility("default"))) void tessary_close();
}

namespace tessary {

using InitStep = void (*)();

// Adds a step that tessary_init runs after its own work, in the order added.
// Subsystems above the core register theirs (translators, counters) so that
// the core does not depend on them.
void s_addInitStep(InitStep step);

// Registers a step from a static initialiser.
struct InitStepRegistrar {
  explicit InitStepRegistrar(InitStep step) { s_addInitStep(step); }
};

using CloseStep = void (*)();

// Adds a step that tessary_close runs, in the order added. The subsystems
// that own threads to be cancelled and joined at stop register theirs.
void s_addCloseStep(CloseStep step);

// Registers a stop step from a static initialiser.
struct CloseStepRegistrar {
  explicit CloseStepRegistrar(CloseStep step) { s_addCloseStep(step); }
};

}  // namespace tessary

#endif  // TESSARY_CORE_LIBRARY_INIT_H_
