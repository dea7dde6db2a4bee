// Marks what a host program in the same process may call: besides the JNI
// natives and the C entry points, these are the only symbols the shared
// library exports (see bridge/exports.map).
#ifndef TESSARY_CORE_HOST_API_H_
#define TESSARY_CORE_HOST_API_H_

#define TES_HOST_API __attribute__((visibility("default")))

#endif  // TESSARY_CORE_HOST_API_H_
