// libtessary-memtrace: a memory tracer a host program links first (or
// preloads), so that its malloc, calloc, realloc and free are the process's.
// With tracing off they only forward to the C library's allocator; with it on
// every allocation and release is also written, with the call stack that made
// it, as a binary record for a separate analysis program.
//
// The record stream. Fields follow each other without padding, in the byte
// order of the process (little-endian on x86_64). Addresses, sizes and frames
// are 8 bytes on 64-bit systems (the width of a pointer); counts and lengths
// are int32.
//
//   frames := int32 count, then `count` 8-byte return addresses: the call
//             stack at the event, innermost first, without the hook's own
//             frame (count is at most 29)
//
//   tag 1, allocation:  u8 1, frames, u64 size, u64 address returned
//   tag 2, release:     u8 2, frames, u64 address released
//   tag 3, mapping:     u8 3, u64 start, u64 end, int32 length, path bytes
//   tag 4, message:     u8 4, frames, int32 length, text bytes (no terminator;
//                       at most kTesMemMessageMax)
//
// Tag 1 is written for malloc (size), calloc (count × size) and the
// allocating half of realloc (new size); tag 2 for free of a non-null pointer
// and the releasing half of realloc with a non-null pointer, which writes its
// tag 2 and then its tag 1 with the same frames. Tag 3 records, one per line
// of the process's memory map, come first. Each record is written whole with
// one write(2), and records of different threads never interleave. When a
// write fails the process prints "ERROR write to memory analyzer failed" and
// exits with status 1: a trace with a hole would be misread.
#ifndef TESSARY_TOOLS_MEMTRACE_MEMTRACE_H_
#define TESSARY_TOOLS_MEMTRACE_MEMTRACE_H_

#define TES_MEMTRACE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

enum { kTesMemMessageMax = 4096 };

// Opens the destination (a file created with mode 0600 and truncated, or,
// with `socket`, a local stream socket at `path`, retried every 2 seconds
// until it connects), writes the memory map and turns tracing on. Tracing
// stays on for the life of the process; a second call does nothing.
TES_MEMTRACE_API void tes_init_mem_hooks(const char* path, int socket);

// A tag-4 record with `text`, when tracing is on.
TES_MEMTRACE_API void _tes_mem_mesg(const char* text);

// Turns tracing off in a child of fork. Also run by the tracer's own fork
// handler, so a child never writes into its parent's stream.
TES_MEMTRACE_API void tes_post_fork_hooks(void);

#ifdef __cplusplus
}
#endif

#endif  // TESSARY_TOOLS_MEMTRACE_MEMTRACE_H_
