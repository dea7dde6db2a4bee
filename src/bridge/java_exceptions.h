// Error codes to Java exceptions and back.
#ifndef TESSARY_BRIDGE_JAVA_EXCEPTIONS_H_
#define TESSARY_BRIDGE_JAVA_EXCEPTIONS_H_

#include <jni.h>


namespace tessary {

// A new exception object (not thrown) for a directory error code. `name`, when
// not null, is the name the error is about; `data` (of `length` bytes) is a
// Java-serialised exception carried back from a peer, for code 25.
jobject makeExtDirectoryException(JNIEnv* env, int code, const char* name,
                                                 const char* text, int length, const char* data);
// The same with the name "error" and no data.
jobject makeDirectoryException(JNIEnv* env, int code, const char* text);
// A new java.io.IOException(text).
jobject makeIOException(JNIEnv* env, const char* text);

// After a call into Java code: 0 when nothing was thrown; otherwise the
// exception is cleared, reported through the Java logger with `message`, and
// its error code returned (25 for anything but a DirectoryException).
int testException(JNIEnv* env, const char* message);
// The same reporting, for callers that need no code.
void testAndLogException(JNIEnv* env, const char* message);
// After one of the library's own JNI steps: 0 when nothing was thrown;
// otherwise clears and logs the exception with its stack, and returns the
// DirectoryException's code (0 for other throwables).
int tesTestException(JNIEnv* env, const char* file, int line);
// The same for steps whose failure must give a code: 0 when nothing was
// thrown, else the DirectoryException's code, or 25 for other throwables.
int tesExceptionCode(JNIEnv* env, const char* file, int line);
// Logs the heading and the throwable's stack trace as one entry.
void logStackTrace(JNIEnv* env, const char* heading, jthrowable throwable);

}  // namespace tessary

// Checks for a pending exception after a JNI step, naming the caller's line.
#define TES_TEST_EXCEPTION(env) ::tessary::tesTestException((env), __FILE__, __LINE__)
#define TES_EXCEPTION_CODE(env) ::tessary::tesExceptionCode((env), __FILE__, __LINE__)

#endif  // TESSARY_BRIDGE_JAVA_EXCEPTIONS_H_
