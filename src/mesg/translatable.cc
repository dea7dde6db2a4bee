/*
 * Gives Translatable its default behaviour. Most operations clear the out pointer when one is
 * given and return an error code, setters release the value they were handed, and the text forms
 * answer "{}". Three process-wide hooks, stored atomically and installed by the setter functions,
 * let these defaults release values, find prototypes and name classes without depending on the
 * layers that provide them. Until a hook is set, its feature is skipped.
 */
#include "mesg/translatable.h"

#include <cstdlib>
#include <cstring>

#include "core/error_codes.h"
#include "core/log.h"

namespace tessary {

namespace {

// Directory error codes the defaults answer with.

std::atomic<ValueReleaser> g_releaser{nullptr};
std::atomic<PrototypeFinder> g_prototypes{nullptr};
std::atomic<ClassNamer> g_classNames{nullptr};

// Ownership of value passes to this call; when no releaser is installed, nothing is done with it.
void release(Any* value) {
  if (value == nullptr) return;
  ValueReleaser releaser = g_releaser.load();
  if (releaser != nullptr) releaser(value);
}

}  // namespace

void setValueReleaser(ValueReleaser releaser) { g_releaser.store(releaser); }
void setPrototypeFinder(PrototypeFinder finder) { g_prototypes.store(finder); }
void setClassNamer(ClassNamer namer) { g_classNames.store(namer); }

Translatable::~Translatable() = default;

int Translatable::callMemberFn(Parser*, Any** out, Translatable*, const char*, Any**) {
  if (out != nullptr) *out = nullptr;
  return kErrNoSuchFunction;
}

int Translatable::call(Parser*, const Location*, Any**, Any** out) {
  if (out != nullptr) *out = nullptr;
  return kErrFunctionCallFailed;
}

// Only the name "prototype" is served, and only when the subclass reports an object id other than
// -1 and a finder is installed; the finder's return code is passed back unchanged.
int Translatable::getField(Parser* parser, Any** out, const char* name) const {
  if (out == nullptr) return kErrNoSuchProperty;
  *out = nullptr;
  int id = getObjectID();
  PrototypeFinder finder = g_prototypes.load();
  if (id != -1 && finder != nullptr && name != nullptr && std::strcmp(name, "prototype") == 0)
    return finder(parser, id, out);
  return kErrNoSuchProperty;
}

int Translatable::setField(Parser*, const char*, Any* value) {
  release(value);
  return kErrNotImplemented;
}

int Translatable::getArrayElement(Parser*, Any** out, const Any*) const {
  if (out != nullptr) *out = nullptr;
  return kErrNotImplemented;
}

int Translatable::setArrayElement(Parser*, const Any*, Any* value) {
  release(value);
  return kErrNotImplemented;
}

int Translatable::findNext(Parser*, Any** out, const Any*) {
  if (out != nullptr) *out = nullptr;
  return kErrNotImplemented;
}

// Objects without a text form reach here through the text and JSON forms of
// events; "{}" keeps both forms well-formed.
char* Translatable::toString(Parser*) {
  log(0, "VIRTUAL tostring called");
  // strdup returns a heap copy, which matches the header's rule that the caller frees the result.
  return strdup("{}");
}

char* Translatable::toJSON(Parser* parser) { return toString(parser); }

bool Translatable::copyToJavaAsRef() const { return false; }
int Translatable::getObjectID() const { return -1; }
bool Translatable::isAssignable() const { return false; }
bool Translatable::isPrototype() const { return false; }

int Translatable::clone(const Principal*, Translatable** out) const {
  if (out != nullptr) *out = nullptr;
  return kErrNotImplemented;
}

int Translatable::isEqual(const Principal*, bool*, const Translatable*) const {
  return kErrNotImplemented;
}

int Translatable::compareTo(const Principal*, int*, const Translatable*) const {
  return kErrNotImplemented;
}

int Translatable::construct(Parser*, Any**, Translatable** out) const {
  if (out != nullptr) *out = nullptr;
  return kErrNotImplemented;
}

const char* Translatable::getTypeOf(Parser*) const {
  return isPrototype() ? "undefined" : "object";
}

// A prototype is named before any hook is consulted; otherwise a missing namer, or a null answer
// from it, both give "object".
const char* Translatable::getClassOf(Parser*) const {
  if (isPrototype()) return "prototype";
  ClassNamer namer = g_classNames.load();
  const char* name = namer != nullptr ? namer(getObjectID()) : nullptr;
  return name != nullptr ? name : "object";
}

}  // namespace tessary
