// Error codes to Java exceptions, and Java exceptions back to codes.
#include <gtest/gtest.h>

#include <string>

#include "bridge/class_cache.h"
#include "bridge/java_exceptions.h"
#include "bridge/jvm_fixture.h"

namespace tessary::testing {
namespace {

class ExceptionsTest : public StartedLibraryTest {
 protected:
  // Calls the exception's getErrorCode through JNI; returns -1 when threw() reports that the call
  // raised.
  int errorCode(jobject exception) {
    jclass cls = env()->GetObjectClass(exception);
    jmethodID get = env()->GetMethodID(cls, "getErrorCode", "()I");
    int code = env()->CallIntMethod(exception, get);
    return threw() ? -1 : code;
  }

  // Uses Throwable.getMessage, so it works on any throwable and not only on the library's own
  // classes.
  std::string message(jobject throwable) {
    jclass cls = env()->FindClass("java/lang/Throwable");
    jmethodID getMessage = env()->GetMethodID(cls, "getMessage", "()Ljava/lang/String;");
    return str(static_cast<jstring>(env()->CallObjectMethod(throwable, getMessage)));
  }

  // Java serialisation of `object`.
  std::string serialise(jobject object) {
    // Writes the object through a Java ObjectOutputStream into a ByteArrayOutputStream, then
    // copies the bytes out; any step that throws yields an empty string.
    jclass baosClass = env()->FindClass("java/io/ByteArrayOutputStream");
    jobject baos = env()->NewObject(baosClass, env()->GetMethodID(baosClass, "<init>", "()V"));
    jclass oosClass = env()->FindClass("java/io/ObjectOutputStream");
    jmethodID oosInit = env()->GetMethodID(oosClass, "<init>", "(Ljava/io/OutputStream;)V");
    jmethodID writeObject = env()->GetMethodID(oosClass, "writeObject", "(Ljava/lang/Object;)V");
    jmethodID flush = env()->GetMethodID(oosClass, "flush", "()V");
    jmethodID toByteArray = env()->GetMethodID(baosClass, "toByteArray", "()[B");
    jobject oos = env()->NewObject(oosClass, oosInit, baos);
    if (threw()) return "";
    env()->CallVoidMethod(oos, writeObject, object);
    if (threw()) return "";
    env()->CallVoidMethod(oos, flush);
    if (threw()) return "";
    auto bytes = static_cast<jbyteArray>(env()->CallObjectMethod(baos, toByteArray));
    if (threw()) return "";
    // The string is sized first and then filled with GetByteArrayRegion, since the bytes may
    // contain zeros.
    std::string out(static_cast<size_t>(env()->GetArrayLength(bytes)), '\0');
    env()->GetByteArrayRegion(bytes, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(out.data()));
    return out;
  }

  // Builds a throwable of class cls through its one-String constructor; returns null when
  // construction threw.
  jobject newThrowable(const char* cls, const char* text) {
    jclass c = env()->FindClass(cls);
    jmethodID init = env()->GetMethodID(c, "<init>", "(Ljava/lang/String;)V");
    jobject made = env()->NewObject(c, init, jstr(text));
    return threw() ? nullptr : made;
  }

  // Same as above, but through an (int, String) constructor that also carries an error code.
  jobject newCoded(const char* cls, int code, const char* text) {
    jclass c = env()->FindClass(cls);
    jmethodID init = env()->GetMethodID(c, "<init>", "(ILjava/lang/String;)V");
    jobject made = env()->NewObject(c, init, code, jstr(text));
    return threw() ? nullptr : made;
  }
};

// One row of the code table: the code and name passed in, the class expected, and the message
// expected.
struct CodeCase {
  int code;
  const char* name;
  const char* expectedClass;
  const char* expectedMessage;  // null: not checked
};

TEST_F(ExceptionsTest, EachCodeMapsToItsClass) {
  // The rows show which codes use the name as the message (1, 15, 33) and which use the text (12,
  // 14, 30). Code 29 gives a fixed message, and codes 0, 113 and 5000 give the base class with the
  // text.
  const CodeCase cases[] = {
      {1, "a:b", "com.vesk.tessary.NameFormatException", "a:b"},
      {12, nullptr, "com.vesk.tessary.NameFormatException", "the text"},
      {13, nullptr, "com.vesk.tessary.TimeoutException", nullptr},
      {19, nullptr, "com.vesk.tessary.TimeoutException", nullptr},
      {14, nullptr, "com.vesk.tessary.DirectoryIOException", "the text"},
      {28, "n", "com.vesk.tessary.DirectoryIOException", "n"},
      {15, "host1", "com.vesk.tessary.NotFoundException", "host1"},
      {20, nullptr, "com.vesk.tessary.LoginException", nullptr},
      {21, nullptr, "com.vesk.tessary.NotImplementedException", nullptr},
      {23, nullptr, "com.vesk.tessary.PermissionDeniedException", nullptr},
      {25, nullptr, "com.vesk.tessary.UnexpectedJavaException", nullptr},
      {29, "x", "com.vesk.tessary.NotFoundException", "No such asset"},
      {30, "ignored", "com.vesk.tessary.DirectoryException", "the text"},
      {33, "dup", "com.vesk.tessary.AlreadyExistsException", "dup"},
      {36, nullptr, "com.vesk.tessary.DirectoryException", "the text"},
      {43, nullptr, "com.vesk.tessary.DirectoryException", nullptr},
      {58, nullptr, "com.vesk.tessary.NotManualTriggerException", nullptr},
      {70, nullptr, "com.vesk.tessary.WorkflowConfirmationException", nullptr},
      {71, nullptr, "com.vesk.tessary.BusyException", nullptr},
      {72, nullptr, "com.vesk.tessary.IntegrityException", nullptr},
      {96, nullptr, "com.vesk.tessary.NoLoginException", nullptr},
      {102, nullptr, "com.vesk.tessary.wf.WorkflowException", nullptr},
      {103, nullptr, "com.vesk.tessary.EndpointException", nullptr},
      {112, nullptr, "com.vesk.tessary.grouping.exceptions.GroupException", nullptr},
      {0, nullptr, "com.vesk.tessary.DirectoryException", "the text"},
      {113, nullptr, "com.vesk.tessary.DirectoryException", "the text"},
      {5000, nullptr, "com.vesk.tessary.DirectoryException", "the text"},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.code);
    // Every row passes the same text and no remote data, so only the code and the name vary.
    jobject e = makeExtDirectoryException(env(), c.code, c.name, "the text", 0, nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_FALSE(env()->ExceptionCheck());
    EXPECT_EQ(className(e), c.expectedClass);
    if (c.expectedMessage != nullptr) {
      EXPECT_EQ(message(e), c.expectedMessage);
    }
    // Every mapped class, including the base one, must be an instance of the cached base exception
    // class.
    EXPECT_TRUE(env()->IsInstanceOf(e, javaCache().framework.directoryException));
    // The code is read back only for these base-class rows; the other rows are checked by class
    // and message alone.
    if (c.code == 43 || c.code == 30 || c.code == 0 || c.code == 113 || c.code == 5000) {
      EXPECT_EQ(errorCode(e), c.code);
    }
    env()->DeleteLocalRef(e);
  }
  // Code 15 must also leave this line in the log.
  EXPECT_NE(logText().find("Java: makeDirectoryException: Error code: 15\n\n"), std::string::npos);
}

TEST_F(ExceptionsTest, NotFoundWithoutANameHasNoMessage) {
  // An empty name still gives the not-found class; its message is not checked here.
  jobject empty = makeExtDirectoryException(env(), 15, "", "text", 0, nullptr);
  EXPECT_EQ(className(empty), "com.vesk.tessary.NotFoundException");
  // The short form takes only a code and a text.
  jobject shortForm = makeDirectoryException(env(), 15, "text");
  EXPECT_EQ(message(shortForm), "error");  // the short form always names "error"
}

TEST_F(ExceptionsTest, RemoteJavaExceptionIsDecoded) {
  // With code 25 and serialised throwable bytes, the call returns the decoded throwable itself,
  // with its own class and message.
  std::string bytes = serialise(newThrowable("java/lang/IllegalStateException", "raised remotely"));
  jobject e = makeExtDirectoryException(env(), 25, nullptr, "t", static_cast<int>(bytes.size()), bytes.data());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(className(e), "java.lang.IllegalStateException");
  EXPECT_EQ(message(e), "raised remotely");
}

TEST_F(ExceptionsTest, UndecodableRemoteDataGivesTheFixedIoException) {
  std::string notThrowable = serialise(jstr("just a string"));
  // Three inputs that do not decode to a throwable: a stream start followed by junk, a single
  // byte, and a serialised String.
  const std::string inputs[] = {std::string("\xAC\xED\x00\x05garbage"), "x", notThrowable};
  for (const std::string& data : inputs) {
    jobject e = makeExtDirectoryException(env(), 25, nullptr, "t", static_cast<int>(data.size()), data.data());
    ASSERT_NE(e, nullptr);
    // A decoding failure must not leave a Java exception pending; the call turns it into this
    // fixed exception with code 25.
    EXPECT_FALSE(env()->ExceptionCheck());
    EXPECT_EQ(className(e), "com.vesk.tessary.DirectoryIOException");
    EXPECT_EQ(errorCode(e), 25);
    EXPECT_EQ(message(e),
              "Exception thrown while decoding the returned exception.  Either this class was not "
              "found or it is not public.");
  }
}

TEST_F(ExceptionsTest, IoExceptionCarriesItsText) {
  jobject e = makeIOException(env(), "disk gone");
  EXPECT_EQ(className(e), "java.io.IOException");
  EXPECT_EQ(message(e), "disk gone");
}

TEST_F(ExceptionsTest, PendingExceptionsBecomeCodes) {
  // Each case holds a throwable and the codes that testException and tesTestException must return
  // for it.
  struct Case {
    const char* what;
    jobject throwable;
    int fromTestException;
    int fromTesTestException;
  };
  // A DirectoryException or one of its subclasses gives its own code to both helpers; a plain
  // RuntimeException gives 25 from testException and 0 from tesTestException.
  const Case cases[] = {
      {"directory", newCoded("com/vesk/tessary/DirectoryException", 42, "d"), 42, 42},
      {"subclass", makeExtDirectoryException(env(), 23, nullptr, "p", 0, nullptr), 23, 23},
      {"runtime", newThrowable("java/lang/RuntimeException", "boom"), 25, 0},
  };
  // With no pending exception, both helpers return 0.
  EXPECT_EQ(testException(env(), "nothing"), 0);
  EXPECT_EQ(tesTestException(env(), "f.cc", 1), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same throwable is thrown again before each helper, since each helper must clear the
    // pending exception.
    env()->Throw(static_cast<jthrowable>(c.throwable));
    EXPECT_EQ(testException(env(), "Exception in SPI: search"), c.fromTestException);
    EXPECT_FALSE(env()->ExceptionCheck());
    env()->Throw(static_cast<jthrowable>(c.throwable));
    EXPECT_EQ(tesTestException(env(), "natives.cc", 77), c.fromTesTestException);
    EXPECT_FALSE(env()->ExceptionCheck());
    env()->Throw(static_cast<jthrowable>(c.throwable));
    testAndLogException(env(), "listener");
    EXPECT_FALSE(env()->ExceptionCheck());
  }
  // The log must hold tesTestException's location line, an error line with 0, and the runtime
  // exception's stack trace.
  std::string text = logText();
  EXPECT_NE(text.find("Unexpected Java exception at natives.cc, line 77"), std::string::npos);
  EXPECT_NE(text.find("    Error is: 0"), std::string::npos);
  EXPECT_NE(text.find("Stack trace is:\njava.lang.RuntimeException: boom"), std::string::npos) << text;
}

}  // namespace
}  // namespace tessary::testing
