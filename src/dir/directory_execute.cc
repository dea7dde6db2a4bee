// Operations on objects of providers of this process.
#include "core/error_codes.h"
#include "dir/directory.h"
#include "dir/directory_spi.h"
#include "dir/resolve_context.h"

namespace tessary {

// Resolves every component of the name, then runs op on the provider holding the object. Network
// providers are refused with kErrNotImplemented, so only in-process providers execute.
int Directory::executeNow(const DirName& name, const char* op, Any** args, FutureResult* fr) {
  ResolveContext ctx(this, name, findPrincipal(), ResolveContext::NameUse::kBorrow);
  if (int code = resolveToObject(&ctx)) return code;
  if (ctx.spi()->isNetworkSPI()) return kErrNotImplemented;
  return ctx.spi()->execute(ctx.principal(), ctx.current(), op, args, fr);
}

}  // namespace tessary
