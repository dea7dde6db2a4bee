// Searches and listings through a session.
#include <memory>

#include "dir/class_enumeration.h"
#include "dir/directory.h"
#include "dir/directory_enumeration.h"
#include "dir/directory_spi.h"
#include "dir/resolve_cache.h"
#include "dir/resolve_context.h"
#include "dir/search_helper.h"

namespace tessary {

namespace {

int setErr(int* err, int code) {
  if (err != nullptr) *err = code;
  return code;
}

}  // namespace

DirectoryEnumeration* Directory::search(const DirName& name, const char* attrs, int* err) {
  ResolveContext ctx(this, name, findPrincipal(), ResolveContext::NameUse::kBorrow);
  if (int code = resolveForSearch(&ctx)) {
    setErr(err, code);
    return nullptr;
  }
  // Without a filter (the domain step used the name up) every child is found.
  const DirNameEntry* filter = ctx.searchFilter();
  auto result = std::make_unique<DirectoryEnumeration>(&name, this);
  // A filter that does not compile leaves the helper accepting what it
  // could build; only the provider's answer decides the search.
  SearchHelper helper;
  helper.set(filter, attrs);
  int code = ctx.spi()->search(ctx.endpoint(), ctx.principal(), &helper, ctx.current(), filter,
                               attrs, result.get());
  if (code != 0) {
    if (ctx.current() != nullptr) ResolveCache::shared().notifyError(*ctx.current(), code);
    setErr(err, code);
    return nullptr;
  }
  setErr(err, 0);
  return result.release();
}

ClassEnumeration* Directory::list(const DirName& name, int* err) {
  ResolveContext ctx(this, name, findPrincipal(), ResolveContext::NameUse::kBorrow);
  int code = resolveToObject(&ctx);
  auto result = std::make_unique<ClassEnumeration>();
  if (code == 0) code = ctx.spi()->list(ctx.principal(), ctx.current(), result.get());
  setErr(err, code);
  return code == 0 ? result.release() : nullptr;
}

}  // namespace tessary
