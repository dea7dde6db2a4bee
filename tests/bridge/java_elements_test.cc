// o[k] = v on Java objects that scripts hold: maps, lists and object arrays,
// with the index rules and what becomes of Java's exceptions.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bridge/sel_bridge_fixture.h"
#include "bridge/sel_conversion.h"
#include "core/error_codes.h"
#include "sel/value_ptr.h"
#include "sel/var_set.h"
#include "values/any.h"
#include "values/obj_ref.h"

namespace tessary::testing {
namespace {

// Fixture whose helpers build small Java containers and read them back, so each test can pass them
// through a wrapper's setArrayElement and check what Java now holds.
class JavaElementsTest : public SelBridgeTest {
 protected:
  // Three elements, so indexes 0 to 2 are in range and 3 is the first one past the end in the
  // index table.
  jobject list3() {
    jobject list = make("java/util/ArrayList", "()V");
    for (const char* s : {"a", "b", "c"}) z(list, "add", "(Ljava/lang/Object;)Z", jstr(s));
    return list;
  }
  // All three elements start as null; the local class reference can go once the array exists.
  jobject array3() {
    jclass object = env()->FindClass("java/lang/Object");
    jobject array = env()->NewObjectArray(3, object, nullptr);
    env()->DeleteLocalRef(object);
    return array;
  }
  // Reads back from either kind of container: an Object[] through GetObjectArrayElement, anything
  // else as a List through get(int).
  jobject element(jobject container, int i) {
    if (env()->IsInstanceOf(container, env()->FindClass("[Ljava/lang/Object;")))
      return env()->GetObjectArrayElement(static_cast<jobjectArray>(container), i);
    return obj(container, "get", "(I)Ljava/lang/Object;", i);
  }
  jobject mapGet(jobject map, jobject key) {
    return obj(map, "get", "(Ljava/lang/Object;)Ljava/lang/Object;", key);
  }

  // setArrayElement on a wrapper of target.
  int assign(jobject target, Any* index, Any* value) {
    // The index Any is released when assign returns, so every case needs a fresh one; the value is
    // handed on unguarded.
    ValuePtr keepIndex(index);
    ObjRef wrapper(makeTranslatable(env(), target));
    // Returns the library's error code, 0 on success.
    return wrapper->setArrayElement(nullptr, index, value);
  }

  // A scope holding each Java object under its name, as scripts receive them.
  AbstractVarSet* scopeWith(std::initializer_list<std::pair<const char*, jobject>> objects) {
    // The scope starts with one reference from holdRef, and the caller must releaseRef it; each
    // object goes in as an Any holding an ObjRef.
    auto* scope = new VarSet(AbstractVarSet::kFunction);
    holdRef(scope);
    for (const auto& [name, object] : objects)
      scope->define(name, new Any(new ObjRef(makeTranslatable(env(), object))));
    return scope;
  }
};

struct IndexCase {
  const char* what;
  // A factory rather than a value, because assign releases the index it is given.
  std::function<Any*()> index;
  int code;
  int stored;  // the element that then holds the value (when code is 0)
};

// Only integer indexes in 0..2 are accepted. A long index uses its low 32 bits: (1LL << 32) + 1
// truncates to 1, so element 1 gets the value. A string "1" is not parsed as a number, and doubles
// and null are refused outright.
const IndexCase kIndexCases[] = {
    {"first", [] { return new Any(0); }, 0, 0},
    {"last", [] { return new Any(2); }, 0, 2},
    {"one past the end", [] { return new Any(3); }, kErrIndexOutOfRange, 0},
    {"far past the end", [] { return new Any(5); }, kErrIndexOutOfRange, 0},
    {"negative", [] { return new Any(-1); }, kErrIndexOutOfRange, 0},
    {"long", [] { return new Any(1LL); }, 0, 1},
    {"long past 32 bits (low bits used)", [] { return new Any((1LL << 32) + 1); }, 0, 1},
    {"string", [] { return new Any("1"); }, kErrUnsupportedArrayOperation, 0},
    {"double", [] { return new Any(1.0); }, kErrUnsupportedArrayOperation, 0},
    {"null", [] { return new Any(); }, kErrUnsupportedArrayOperation, 0},
};

TEST_F(JavaElementsTest, ListsAndObjectArraysTakeIntegerIndexesInRange) {
  // Every case runs on a new list and a new array, so a store from one case never shows in the
  // next.
  for (bool isList : {true, false}) {
    for (const IndexCase& c : kIndexCases) {
      SCOPED_TRACE(std::string(isList ? "list, " : "array, ") + c.what);
      jobject container = isList ? list3() : array3();
      EXPECT_EQ(c.code, assign(container, c.index(), new Any(7)));
      // Even the failing cases leave nothing pending: an index out of range comes back only as an
      // error code, never as a Java exception.
      ASSERT_EQ("", thrownClass()) << "no exception may be left pending";
      if (c.code == 0) {
        EXPECT_EQ(7, intOf(element(container, c.stored)));
      }
      env()->DeleteLocalRef(container);
    }
  }
}

// Both key and value are converted to Java. The int key 2 is found with boxed(2), and a second put
// under "k" replaces 1 with 3.
TEST_F(JavaElementsTest, MapsPutBothConvertedToJava) {
  jobject map = make("java/util/HashMap", "()V");
  EXPECT_EQ(0, assign(map, new Any("k"), new Any(1)));
  EXPECT_EQ(1, intOf(mapGet(map, jstr("k"))));
  EXPECT_EQ(0, assign(map, new Any(2), new Any("two")));
  EXPECT_EQ("two", str(static_cast<jstring>(mapGet(map, boxed(2)))));
  EXPECT_EQ(0, assign(map, new Any("k"), new Any(3)));
  EXPECT_EQ(3, intOf(mapGet(map, jstr("k"))));
}

// A plain object and a primitive int[] are both refused, because only Object[] and List take
// integer indexes.
TEST_F(JavaElementsTest, ObjectsThatAreNoContainerRefuseElements) {
  jobject plain = make("java/lang/StringBuilder", "()V");
  jobject ints = env()->NewIntArray(3);
  for (jobject target : {plain, ints}) {
    SCOPED_TRACE(className(target));
    EXPECT_EQ(kErrUnsupportedArrayOperation, assign(target, new Any(0), new Any(1)));
    EXPECT_EQ("", thrownClass());
  }
}

// Java's other complaints are the Java caller's to see when the native
// returns; the assignment itself reports success.
TEST_F(JavaElementsTest, OtherJavaExceptionsStayPending) {
  // A String[] rejects a boxed number with ArrayStoreException; the call still returns 0 and
  // leaves the exception pending.
  jclass string = env()->FindClass("java/lang/String");
  jobject strings = env()->NewObjectArray(2, string, nullptr);
  EXPECT_EQ(0, assign(strings, new Any(0), new Any(1)));
  EXPECT_EQ("java.lang.ArrayStoreException", thrownClass());

  jclass collections = env()->FindClass("java/util/Collections");
  jobject empty = env()->CallStaticObjectMethod(
      collections, env()->GetStaticMethodID(collections, "emptyList", "()Ljava/util/List;"));
  env()->ExceptionCheck();
  // The immutable list throws UnsupportedOperationException from set; the code is again 0 and the
  // exception stays pending.
  EXPECT_EQ(0, assign(empty, new Any(0), new Any(1)));
  EXPECT_EQ("java.lang.UnsupportedOperationException", thrownClass());
}

TEST_F(JavaElementsTest, ScriptsAssignElementsOfJavaObjects) {
  jobject map = make("java/util/HashMap", "()V");
  jobject list = list3();
  jobject array = array3();
  AbstractVarSet* scope = scopeWith({{"m", map}, {"l", list}, {"a", array}});
  EXPECT_EQ("", runScript("m[\"k\"] = 1; l[1] = 'x'; a[2] = 2.5;", scope));
  EXPECT_EQ(1, intOf(mapGet(map, jstr("k"))));
  EXPECT_EQ("x", str(static_cast<jstring>(element(list, 1))));
  jobject d = element(array, 2);
  // The script's 2.5 reaches the array as a boxed java.lang.Double; the null check keeps a failed
  // store from crashing className.
  EXPECT_EQ("java.lang.Double", d != nullptr ? className(d) : "<null>");

  // In scripts, index errors come back as message text, and no Java exception is left behind.
  std::string error = runScript("l[5] = 1;", scope);
  EXPECT_NE(std::string::npos, error.find("Array index out of bounds")) << error;
  EXPECT_EQ("", thrownClass());
  error = runScript("l['1'] = 1;", scope);
  EXPECT_NE(std::string::npos, error.find("Unsupported array operation")) << error;
  releaseRef(scope);
}

}  // namespace
}  // namespace tessary::testing
