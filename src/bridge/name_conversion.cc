/*
 * Converts directory names and their entries between the native DirName and DirNameEntry and their
 * Java classes, through the members cached in javaCache(env).names; while that cache is
 * incomplete, nothing converts. Each direction opens a 16-slot local frame so the strings and
 * values made per attribute or component are freed when it closes. makeDirName builds each
 * component with makeDirNameEntry and pops only the finished object out of its frame.
 * unmakeDirNameEntry reads a Java entry attribute by attribute, while unmakeDirName instead
 * reparses the text that the Java name's toString() gives.
 */
#include "bridge/name_conversion.h"

#include <memory>
#include <string>

#include "bridge/class_cache.h"
#include "bridge/java_exceptions.h"
#include "bridge/java_strings.h"
#include "bridge/jni_refs.h"
#include "bridge/local_frame.h"
#include "bridge/value_conversion.h"
#include "core/error_codes.h"
#include "values/any.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"

namespace tessary {

namespace {

// The text of an expression's value, or none.
const char* expressionText(const Any* v) {
  // Only a plain, non-encoded string counts; any other value yields null, which is then what
  // newJavaString receives.
  return v != nullptr && !v->isEncoded() && v->getType() == kAnyString ? v->getText() : nullptr;
}

}  // namespace

jobject makeDirNameEntry(JNIEnv* env, const DirNameEntry* entry) {
  if (entry == nullptr) return nullptr;
  const NameMembers& k = javaCache(env).names;
  if (!k.complete) return nullptr;
  LocalFrame frame(env, 16);
  if (!frame.ok()) return nullptr;
  jobject jentry = env->NewObject(javaCache(env).framework.dirNameEntry, k.entryInit);
  // A failed constructor shows as a nonzero exception code; returning lets the frame's destructor
  // drop everything made so far.
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  {
    LocalRef<jstring> cls(env, newJavaString(env, entry->getClassName()));
    env->CallVoidMethod(jentry,
                        entry->classIsExpression() ? k.entrySetClassnameExpression
                                                   : k.entrySetClassname,
                        cls.get());
    if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  }
  // Attributes are added one call each, in list order.
  for (const DirNameEntry::AttrList* a = entry->head(); a != nullptr; a = a->next()) {
    LocalRef<jstring> name(env, newJavaString(env, a->name()));
    if (a->isExpression()) {
      // An expression attribute passes its source text, not a converted value.
      LocalRef<jstring> text(env, newJavaString(env, expressionText(a->value())));
      env->CallVoidMethod(jentry, k.entrySetAttributeExpression, name.get(), text.get());
    } else {
      LocalRef<jobject> value(env, makeObjectFromAny(env, a->value()));
      if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
      env->CallVoidMethod(jentry, k.entrySetAttribute, name.get(), value.get());
    }
    if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  }
  // Only jentry outlives the frame; the per-attribute strings and values were already deleted by
  // their LocalRefs.
  return frame.pop(jentry);
}

jobject makeDirName(JNIEnv* env, const DirName* name) {
  if (name == nullptr) return nullptr;
  const NameMembers& k = javaCache(env).names;
  if (!k.complete) return nullptr;
  LocalFrame frame(env, 16);
  if (!frame.ok()) return nullptr;
  jobject jname = env->NewObject(javaCache(env).framework.dirName, k.nameInit);
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  env->CallVoidMethod(jname, k.nameSetLeadingSlash, name->isRooted() ? JNI_TRUE : JNI_FALSE);
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  env->CallVoidMethod(jname, k.nameSetDomainLeadingSlash,
                      name->isDomainReference() ? JNI_TRUE : JNI_FALSE);
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  for (const DirName::NameList* n = name->head(); n != nullptr; n = n->next()) {
    LocalRef<jobject> jentry(env, makeDirNameEntry(env, n->entry()));
    // One failed component abandons the whole name; the partly built Java object goes with the
    // frame.
    if (!jentry) return nullptr;
    env->CallVoidMethod(jname, k.nameAppend, jentry.get());
    if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  }
  return frame.pop(jname);
}

DirNameEntry* unmakeDirNameEntry(JNIEnv* env, jobject jentry) {
  if (jentry == nullptr) return nullptr;
  const NameMembers& k = javaCache(env).names;
  if (!k.complete) return nullptr;
  LocalFrame frame(env, 16);
  if (!frame.ok()) return nullptr;
  auto cls = static_cast<jstring>(env->CallObjectMethod(jentry, k.entryGetClassname));
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  jboolean classIsExpression = env->CallBooleanMethod(jentry, k.entryIsClassExpression);
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  std::string text;
  // False for a null class name, which then becomes setClassName(nullptr).
  bool hasClass = javaStringToUtf8(env, cls, &text);
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  // Held by unique_ptr so every early return frees the partly filled entry.
  std::unique_ptr<DirNameEntry> entry(new DirNameEntry());
  entry->setClassName(hasClass ? text.c_str() : nullptr, classIsExpression == JNI_TRUE);

  auto names = static_cast<jobjectArray>(env->CallObjectMethod(jentry, k.entryGetAttributeNames));
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  // A null array of names means an entry with no attributes.
  jsize n = names != nullptr ? env->GetArrayLength(names) : 0;
  for (jsize i = 0; i < n; ++i) {
    LocalRef<jstring> name(env, static_cast<jstring>(env->GetObjectArrayElement(names, i)));
    if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
    std::string attrName;
    if (!javaStringToUtf8(env, name.get(), &attrName)) {
      if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
      continue;  // a Java entry keeps no attribute without a name
    }
    jboolean isExpression =
        env->CallBooleanMethod(jentry, k.entryIsAttributeExpression, name.get());
    if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
    if (isExpression == JNI_TRUE) {
      LocalRef<jstring> jtext(
          env, static_cast<jstring>(env->CallObjectMethod(jentry, k.entryGetStringAttribute,
                                                          name.get())));
      if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
      std::string expression;
      bool has = javaStringToUtf8(env, jtext.get(), &expression);
      if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
      entry->setAttributeExpression(attrName.c_str(), has ? expression.c_str() : nullptr);
    } else {
      LocalRef<jobject> value(env,
                              env->CallObjectMethod(jentry, k.entryGetAttribute, name.get()));
      if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
      // The value is deleted on an exception because the entry has not taken it yet.
      Any* v = unmakeObjectFromAny(env, value.get());
      if (TES_EXCEPTION_CODE(env) != 0) {
        delete v;
        return nullptr;
      }
      entry->addAttribute(attrName.c_str(), v, false);
    }
  }
  // The frame's destructor then drops the Java locals read here.
  return entry.release();
}

DirName* unmakeDirName(JNIEnv* env, jobject jname, int* err) {
  // Stays kErrIllegalArgument for Java null and for an incomplete cache, where no call is made and
  // text stays null.
  int code = kErrIllegalArgument;
  DirName* name = nullptr;
  if (jname != nullptr) {
    const NameMembers& k = javaCache(env).names;
    LocalRef<jstring> text(env, k.complete ? static_cast<jstring>(env->CallObjectMethod(
                                                 jname, k.nameToString))
                                           : nullptr);
    std::string utf8;
    // An exception from toString() takes precedence: its code is reported and nothing is parsed.
    int thrown = TES_EXCEPTION_CODE(env);
    if (thrown != 0) {
      code = thrown;
    } else if (k.complete) {
      if (javaStringToUtf8(env, text.get(), &utf8)) {
        // code is handed to createFromString for its parse error.
        name = DirName::createFromString(std::string_view(utf8), &code);
      } else {
        thrown = TES_EXCEPTION_CODE(env);
        code = thrown != 0 ? thrown : kErrIllegalArgument;  // toString() gave null
      }
    }
  }
  // *err is 0 only with a name; for example, a null jname returns null with *err =
  // kErrIllegalArgument.
  if (err != nullptr) *err = name != nullptr ? 0 : code;
  return name;
}

}  // namespace tessary
