// Assertions, stack dumps and shutdown handlers.
//
// Invariant checks throughout the library report through _tessary_assert and
// then carry on; a host may make them fatal. Once the shutdown handlers have
// run, assertions are silent.
#ifndef TESSARY_CORE_ASSERT_H_
#define TESSARY_CORE_ASSERT_H_

namespace tessary {

// Reports a failed invariant: logs the expression and the stack, then ends the
// process when assertions are fatal, or asks a loaded Java VM for a thread
// dump. Returns to the caller otherwise.
void _tessary_assert(const char* expr, const char* file, int line);

// Switches the host program may set; the library never sets them itself.
void s_setAssertionsFatal(bool fatal);
void s_setJavaVmLoaded(bool loaded);

// Logs the heading, then one entry per frame of the calling thread's stack.
void s_dump_stack(const char* heading);

// Something a host wants done when the process is told to stop.
class ShutdownHandler {
 public:
  virtual void onShutdown() = 0;
  virtual ~ShutdownHandler() = default;
};

// Registers a handler (not owned); the newest runs first.
void s_addShutdownHandler(ShutdownHandler* handler);
// Sets the shutdown flag, then runs every registered handler once.
void s_fireShutdownHandlers();
bool s_isShuttingDown();

}  // namespace tessary

#define TES_ASSERT(expr) \
  ((expr) ? static_cast<void>(0) : ::tessary::_tessary_assert(#expr, __FILE__, __LINE__))

#endif  // TESSARY_CORE_ASSERT_H_
