/*
 * Keeps the two expression-language hooks in atomics, so they can be installed on one thread and
 * read on another without a lock; both start as null.
 */
#include "values/script_hooks.h"

#include <atomic>

namespace tessary {

namespace {
std::atomic<AssignableResolver> g_resolver{nullptr};
std::atomic<FunctionCaster> g_caster{nullptr};
}  // namespace

void setAssignableResolver(AssignableResolver resolver) { g_resolver.store(resolver); }
void setFunctionCaster(FunctionCaster caster) { g_caster.store(caster); }
AssignableResolver assignableResolver() { return g_resolver.load(); }
FunctionCaster functionCaster() { return g_caster.load(); }

}  // namespace tessary
