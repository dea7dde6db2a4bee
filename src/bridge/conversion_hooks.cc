#include "bridge/conversion_hooks.h"

namespace tessary {

namespace {
ConversionHooks g_hooks;

template <class T>
void take(T& slot, T value) {
  if (value != nullptr) slot = value;
}
}  // namespace

void setConversionHooks(const ConversionHooks& hooks) {
  take(g_hooks.complexToC, hooks.complexToC);
  take(g_hooks.complexToJava, hooks.complexToJava);
  take(g_hooks.makeScriptDate, hooks.makeScriptDate);
  take(g_hooks.readScriptDate, hooks.readScriptDate);
  take(g_hooks.makeJavaReference, hooks.makeJavaReference);
  take(g_hooks.javaOfReference, hooks.javaOfReference);
  take(g_hooks.deleteGlobalRef, hooks.deleteGlobalRef);
}

const ConversionHooks& conversionHooks() { return g_hooks; }

}  // namespace tessary
