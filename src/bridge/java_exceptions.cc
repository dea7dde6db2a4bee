/*
 * Turns native error codes into Java exception objects for the caller to throw, and turns a
 * pending Java exception back into a code. makeExtDirectoryException looks up a class and
 * constructor shape for the code in mappingFor and builds the object with byMapping. When that
 * class or constructor is missing, it falls back to the cached DirectoryException. For an
 * unexpected-Java-exception code with serialized bytes, it first tries to rebuild the peer's own
 * Throwable. The test functions take the pending throwable, clear it, report it, and read
 * getErrorCode only from DirectoryException instances.
 */
#include "bridge/java_exceptions.h"

#include <cstring>
#include <string>

#include "bridge/class_cache.h"
#include "bridge/java_strings.h"
#include "bridge/jni_refs.h"
#include "core/error_codes.h"
#include "core/log.h"

namespace tessary {

namespace {

// Message given when a peer's serialized exception cannot be turned back into a Throwable,
// whichever fallback class carries it.
constexpr const char kUndecodable[] =
    "Exception thrown while decoding the returned exception.  Either this class was not found "
    "or it is not public.";

// The constructor form a mapped class is built with; byMapping derives the signature and arguments
// from it.
enum class Shape {
  kCodeAndText,  // (ILjava/lang/String;)V with name-or-text
  kNoArgs,       // ()V
  kNameOrNone,   // (Ljava/lang/String;)V with a non-empty name, else ()V
  kFixedText,    // (Ljava/lang/String;)V with a fixed text
  kCodeOnly,     // (I)V
  kDirectory,    // the cached DirectoryException, (ILjava/lang/String;)V with the text
};

// fixedText is read only for kFixedText, and className is null for kDirectory, which uses the
// cached class instead of FindClass.
struct Mapping {
  const char* className;
  Shape shape;
  const char* fixedText = nullptr;
};

// Several codes share a class: kErrTimeout and kErrLoginTimeout both give a TimeoutException built
// with no arguments.
Mapping mappingFor(int code) {
  switch (code) {
    case kErrUnmatchedQuote: case kErrDelimiterNotFound: case kErrMissingColon:
    case kErrMissingEqualSign: case kErrMissingDomainName: case kErrMissingHostName:
    case kErrUnmatchedBracket: case kErrIllegalRegex: case kErrIllegalRootClassname:
      return {"com/vesk/tessary/NameFormatException", Shape::kCodeAndText};
    case kErrTimeout: case kErrLoginTimeout:
      return {"com/vesk/tessary/TimeoutException", Shape::kNoArgs};
    case kErrProtocolError: case kErrTypeMismatch: case kErrNoJavaMapping: case kErrMarshallError:
    case kErrWriteFailure: case kErrGenericIo:
      return {"com/vesk/tessary/DirectoryIOException", Shape::kCodeAndText};
    case kErrObjectNotFound:
      return {"com/vesk/tessary/NotFoundException", Shape::kNameOrNone};
    case kErrLoginFailure:
      return {"com/vesk/tessary/LoginException", Shape::kNoArgs};
    case kErrNotImplemented:
      return {"com/vesk/tessary/NotImplementedException", Shape::kNoArgs};
    case kErrPermissionDenied:
      return {"com/vesk/tessary/PermissionDeniedException", Shape::kNoArgs};
    case kErrUnexpectedJavaException:
      return {"com/vesk/tessary/UnexpectedJavaException", Shape::kNoArgs};
    case kErrNoSuchAsset:
      // Reuses NotFoundException but passes this fixed text instead of the caller's name.
      return {"com/vesk/tessary/NotFoundException", Shape::kFixedText, "No such asset"};
    case kErrAlreadyExists:
      return {"com/vesk/tessary/AlreadyExistsException", Shape::kNameOrNone};
    case kErrMustRestart:
      // Looks DirectoryException up by name and gives it only the code, unlike the cached form,
      // which also takes the text.
      return {"com/vesk/tessary/DirectoryException", Shape::kCodeOnly};
    case kErrNotManualTrigger:
      return {"com/vesk/tessary/NotManualTriggerException", Shape::kNoArgs};
    case kErrUnableToConfirm:
      return {"com/vesk/tessary/WorkflowConfirmationException", Shape::kNoArgs};
    case kErrBusy:
      return {"com/vesk/tessary/BusyException", Shape::kNoArgs};
    case kErrDataIntegrity:
      return {"com/vesk/tessary/IntegrityException", Shape::kNoArgs};
    case kErrLoggedOut:
      return {"com/vesk/tessary/NoLoginException", Shape::kNoArgs};
    case kErrWorkflow:
      return {"com/vesk/tessary/wf/WorkflowException", Shape::kNoArgs};
    case kErrEndpoint:
      return {"com/vesk/tessary/EndpointException", Shape::kNoArgs};
    case kErrGroup:
      return {"com/vesk/tessary/grouping/exceptions/GroupException", Shape::kNoArgs};
    // Leads byMapping straight to the cached DirectoryException built with code and text.
    default:  // kErrAssetLookup, kErrNotWindowsPath and every code not named above
      return {nullptr, Shape::kDirectory};
  }
}

// Constructs `cls` with the constructor `sig`; null (nothing pending) on failure.
jobject construct(JNIEnv* env, jclass cls, const char* sig, const jvalue* args) {
  // A missing constructor leaves NoSuchMethodError pending; it is cleared so the caller sees only
  // null.
  jmethodID init = env->GetMethodID(cls, "<init>", sig);
  if (init == nullptr) {
    env->ExceptionClear();
    return nullptr;
  }
  jobject made = env->NewObjectA(cls, init, args);
  // An exception thrown by the constructor itself is cleared the same way.
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return nullptr;
  }
  return made;
}

jobject withCodeAndText(JNIEnv* env, jclass cls, int code, const char* text) {
  LocalRef<jstring> jtext(env, newJavaString(env, text));
  jvalue args[2];
  args[0].i = code;
  args[1].l = jtext.get();
  return construct(env, cls, "(ILjava/lang/String;)V", args);
}

jobject cachedDirectoryException(JNIEnv* env, int code, const char* text) {
  // Null when the cache holds no DirectoryException class; then no exception object can be built
  // at all.
  jclass cls = javaCache(env).framework.directoryException;
  if (cls == nullptr) return nullptr;
  return withCodeAndText(env, cls, code, text);
}

jobject byMapping(JNIEnv* env, const Mapping& m, int code, const char* name, const char* text) {
  if (m.shape == Shape::kDirectory) return cachedDirectoryException(env, code, text);
  // A class the Java side lacks leaves NoClassDefFoundError pending; it is cleared and the null
  // return sends makeExtDirectoryException to its fallback.
  LocalRef<jclass> cls(env, env->FindClass(m.className));
  if (!cls) {
    env->ExceptionClear();
    return nullptr;
  }
  // A given name wins over the text: makeDirectoryException passes "error" as the name, so for a
  // NameFormatException code the message is "error", not its text.
  const char* nameOrText = name != nullptr ? name : text;
  switch (m.shape) {
    case Shape::kCodeAndText:
      return withCodeAndText(env, cls.get(), code, nameOrText);
    case Shape::kNoArgs:
      return construct(env, cls.get(), "()V", nullptr);
    case Shape::kNameOrNone:
    case Shape::kFixedText: {
      const char* arg = m.shape == Shape::kFixedText ? m.fixedText : name;
      // An empty or null argument picks the no-argument constructor instead of passing an empty
      // string.
      if (arg == nullptr || *arg == '\0') return construct(env, cls.get(), "()V", nullptr);
      LocalRef<jstring> jarg(env, newJavaString(env, arg));
      jvalue args[1];
      args[0].l = jarg.get();
      return construct(env, cls.get(), "(Ljava/lang/String;)V", args);
    }
    case Shape::kCodeOnly: {
      jvalue args[1];
      args[0].i = code;
      return construct(env, cls.get(), "(I)V", args);
    }
    // Already handled before FindClass; listed so the switch names every shape.
    case Shape::kDirectory:
      break;
  }
  return nullptr;
}

// Reads the Java-serialised exception a peer sent back; null when it cannot be
// decoded into a Throwable (nothing pending).
jobject decodeRemoteException(JNIEnv* env, int length, const char* data) {
  // The bytes go into a Java array, are wrapped in a ByteArrayInputStream and are read back
  // through SpecialObjectInputStream.readObject.
  LocalRef<jbyteArray> bytes(env, env->NewByteArray(length));
  if (!bytes) {
    env->ExceptionClear();
    return nullptr;
  }
  env->SetByteArrayRegion(bytes.get(), 0, length, reinterpret_cast<const jbyte*>(data));
  LocalRef<jclass> bais(env, env->FindClass("java/io/ByteArrayInputStream"));
  LocalRef<jclass> sois(env, env->FindClass("com/vesk/tessary/SpecialObjectInputStream"));
  if (!bais || !sois) {
    env->ExceptionClear();
    return nullptr;
  }
  jvalue arg[1];
  arg[0].l = bytes.get();
  LocalRef<jobject> input(env, construct(env, bais.get(), "([B)V", arg));
  // construct has already cleared any failure, so returning is enough.
  if (!input) return nullptr;
  arg[0].l = input.get();
  LocalRef<jobject> stream(env, construct(env, sois.get(), "(Ljava/io/ByteArrayInputStream;)V", arg));
  if (!stream) return nullptr;
  jmethodID readObject = env->GetMethodID(sois.get(), "readObject", "()Ljava/lang/Object;");
  if (readObject == nullptr) {
    env->ExceptionClear();
    return nullptr;
  }
  LocalRef<jobject> decoded(env, env->CallObjectMethod(stream.get(), readObject));
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return nullptr;
  }
  // Throwing anything but a Throwable would abort the VM.
  LocalRef<jclass> throwable(env, env->FindClass("java/lang/Throwable"));
  // The clear also covers a failed FindClass of Throwable; a decoded null is treated as
  // undecodable.
  if (!decoded || !throwable || !env->IsInstanceOf(decoded.get(), throwable.get())) {
    env->ExceptionClear();
    return nullptr;
  }
  // release hands the local reference to the caller instead of deleting it when decoded goes out
  // of scope.
  return decoded.release();
}

jobject remoteJavaException(JNIEnv* env, int length, const char* data) {
  // If decoding fails, a DirectoryIOException is built with kErrUnexpectedJavaException and the
  // fixed message; if that class is missing, the cached DirectoryException is built with the same
  // code and message.
  if (jobject decoded = decodeRemoteException(env, length, data)) return decoded;
  LocalRef<jclass> cls(env, env->FindClass("com/vesk/tessary/DirectoryIOException"));
  if (!cls) {
    env->ExceptionClear();
    return cachedDirectoryException(env, kErrUnexpectedJavaException, kUndecodable);
  }
  return withCodeAndText(env, cls.get(), kErrUnexpectedJavaException, kUndecodable);
}

// False whenever the cache lacks the class, so every throwable then counts as unexpected.
bool isDirectoryException(JNIEnv* env, jthrowable t) {
  jclass cls = javaCache(env).framework.directoryException;
  return cls != nullptr && env->IsInstanceOf(t, cls);
}

void reportThroughJavaLogger(JNIEnv* env, const char* message, jthrowable t) {
  const PlatformClasses& c = javaCache(env).platform;
  // Without the cached logger or its method, only the message reaches the native log and the
  // throwable is not described.
  if (c.javaLogger == nullptr || c.logError == nullptr) {
    log(_debug_java, kError, 0, 0, "%s", message);
    return;
  }
  LocalRef<jstring> jmessage(env, newJavaString(env, message));
  env->CallVoidMethod(c.javaLogger, c.logError, jmessage.get(), t);
  // An exception thrown by the logger is cleared so nothing is left pending for the caller.
  if (env->ExceptionCheck()) env->ExceptionClear();
}

// The code carried by a pending throwable, which is taken and cleared.
int takeAndReport(JNIEnv* env, const char* message) {
  // Returns 0 when nothing is pending. The throwable is cleared before further JNI calls, which
  // are not allowed while an exception is pending.
  LocalRef<jthrowable> t(env, env->ExceptionOccurred());
  if (!t) return 0;
  env->ExceptionClear();
  reportThroughJavaLogger(env, message, t.get());
  if (!isDirectoryException(env, t.get())) return kErrUnexpectedJavaException;
  jmethodID getErrorCode =
      env->GetMethodID(javaCache(env).framework.directoryException, "getErrorCode", "()I");
  if (getErrorCode == nullptr) {
    env->ExceptionClear();
    return kErrUnexpectedJavaException;
  }
  // The Java value is returned as it stands, so a DirectoryException carrying 0 makes
  // testException report no error.
  int code = env->CallIntMethod(t.get(), getErrorCode);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return kErrUnexpectedJavaException;
  }
  return code;
}

}  // namespace

jobject makeExtDirectoryException(JNIEnv* env, int code, const char* name, const char* text,
                                  int length, const char* data) {
  log(_debug_java, kInfo, 0, 0, "Java: makeDirectoryException: Error code: %d\n", code);
  // Decoding is tried only for this code with non-empty data; every other case maps by code.
  if (code == kErrUnexpectedJavaException && data != nullptr && length > 0)
    return remoteJavaException(env, length, data);
  jobject made = byMapping(env, mappingFor(code), code, name, text);
  // A class the Java side lacks still yields an exception the caller can throw.
  return made != nullptr ? made : cachedDirectoryException(env, code, text);
}

jobject makeDirectoryException(JNIEnv* env, int code, const char* text) {
  return makeExtDirectoryException(env, code, "error", text, 0, nullptr);
}

// Returns null, with nothing pending, when the class, the string or the constructor fails.
jobject makeIOException(JNIEnv* env, const char* text) {
  LocalRef<jclass> cls(env, env->FindClass("java/io/IOException"));
  if (!cls) {
    env->ExceptionClear();
    return nullptr;
  }
  LocalRef<jstring> jtext(env, newJavaString(env, text));
  jvalue args[1];
  args[0].l = jtext.get();
  return construct(env, cls.get(), "(Ljava/lang/String;)V", args);
}

int testException(JNIEnv* env, const char* message) { return takeAndReport(env, message); }

// Same clearing and reporting as testException, with the code dropped.
void testAndLogException(JNIEnv* env, const char* message) { takeAndReport(env, message); }

// Unlike takeAndReport, this logs file, line, code and stack trace to the native log instead of
// the Java logger, and returns 0 for any throwable that is not a DirectoryException.
int tesTestException(JNIEnv* env, const char* file, int line) {
  LocalRef<jthrowable> t(env, env->ExceptionOccurred());
  if (!t) return 0;
  env->ExceptionClear();
  log(_debug_java, kError, 0, 0, "Unexpected Java exception at %s, line %d", file, line);
  int code = 0;
  if (isDirectoryException(env, t.get())) {
    jmethodID getErrorCode =
        env->GetMethodID(javaCache(env).framework.directoryException, "getErrorCode", "()I");
    // A failed method lookup leaves an exception pending; it is cleared before logging continues.
    if (getErrorCode == nullptr || env->ExceptionCheck()) {
      env->ExceptionClear();
      log(_debug_java, kError, 0, 0, "Exception occurred trying to get error code. Will continue");
      code = kErrUnexpectedJavaException;
    } else {
      code = env->CallIntMethod(t.get(), getErrorCode);
      if (env->ExceptionCheck()) {
        env->ExceptionClear();
        code = kErrUnexpectedJavaException;
      }
    }
  }
  log(_debug_java, kError, 0, 0, "    Error is: %d", code);
  logStackTrace(env, "Stack trace is:", t.get());
  return code;
}

int tesExceptionCode(JNIEnv* env, const char* file, int line) {
  if (!env->ExceptionCheck()) return 0;
  int code = tesTestException(env, file, line);
  // A 0 from tesTestException (not a DirectoryException, or code 0) becomes
  // kErrUnexpectedJavaException, so a pending exception never reads as success.
  return code != 0 ? code : kErrUnexpectedJavaException;
}

void logStackTrace(JNIEnv* env, const char* heading, jthrowable throwable) {
  // Any pending exception is discarded first because the JNI calls below need none pending; the
  // throwable to print must already be held by the caller.
  env->ExceptionClear();
  if (throwable == nullptr) return;
  LocalRef<jclass> stringWriterClass(env, env->FindClass("java/io/StringWriter"));
  LocalRef<jclass> printWriterClass(env, env->FindClass("java/io/PrintWriter"));
  if (!stringWriterClass || !printWriterClass) {
    env->ExceptionClear();
    return;
  }
  jmethodID toString = env->GetMethodID(stringWriterClass.get(), "toString", "()Ljava/lang/String;");
  if (toString == nullptr) {
    env->ExceptionClear();
    return;
  }
  // The trace is collected by wrapping a StringWriter in a PrintWriter, passing that to
  // printStackTrace, then reading StringWriter.toString.
  LocalRef<jobject> writer(env, construct(env, stringWriterClass.get(), "()V", nullptr));
  if (!writer) return;
  jvalue arg[1];
  arg[0].l = writer.get();
  LocalRef<jobject> printer(env, construct(env, printWriterClass.get(), "(Ljava/io/Writer;)V", arg));
  if (!printer) return;
  LocalRef<jclass> throwableClass(env, env->GetObjectClass(throwable));
  jmethodID print =
      env->GetMethodID(throwableClass.get(), "printStackTrace", "(Ljava/io/PrintWriter;)V");
  if (print == nullptr) {
    env->ExceptionClear();
    return;
  }
  env->CallVoidMethod(throwable, print, printer.get());
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return;
  }
  LocalRef<jstring> trace(env, static_cast<jstring>(env->CallObjectMethod(writer.get(), toString)));
  if (env->ExceptionCheck() || !trace) {
    env->ExceptionClear();
    return;
  }
  std::string text;
  // A failed conversion is cleared, and the heading is still logged with whatever text holds.
  if (!javaStringToUtf8(env, trace.get(), &text, NulForm::kReplaced)) env->ExceptionClear();
  log(0, "%s\n%s", heading, text.c_str());
}

}  // namespace tessary
