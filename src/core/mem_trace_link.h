// The link to the optional memory tracer (libtessary-memtrace.so), which a
// host program links first or preloads. The library never defines the
// allocator itself; it only tells the tracer about forks, and only when the
// tracer is in the process.
#ifndef TESSARY_CORE_MEM_TRACE_LINK_H_
#define TESSARY_CORE_MEM_TRACE_LINK_H_

namespace tessary {

using MemTracePostForkHook = void (*)();

// The tracer's tes_post_fork_hooks, or null when no tracer is loaded.
MemTracePostForkHook findMemTracePostForkHook();

// Registers a fork handler that turns tracing off in every child, so that a
// child never writes into its parent's record stream. Nothing when no tracer
// is loaded; once per process.
void installMemTraceForkHandler();

}  // namespace tessary

#endif  // TESSARY_CORE_MEM_TRACE_LINK_H_
