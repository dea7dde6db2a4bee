// The ACL check on the path of every directory operation, and making the
// principal it asks: a principal of 50 system groups and 10 native
// identities against a 10-entry list.
#include <benchmark/benchmark.h>

#include <string>

#include "principal/principal.h"
#include "values/acl.h"

namespace {

using tessary::Acl;
using tessary::Principal;

// Builds the identity string once: a fixed head, then 50 comma-separated names group0@qual to
// group49@qual, then 10 backtick-led segments, the last being
// "`acct9@svc9,token9-0123456789abcdef,ng9a,ng9b".
std::string identity() {
  std::string s = "f,x`user@corp,x,lg1@corp,lg2@corp`user,y";
  for (int i = 0; i < 50; ++i) s += ",group" + std::to_string(i) + "@qual";
  for (int i = 0; i < 10; ++i) {
    std::string n = std::to_string(i);
    s += "`acct" + n + "@svc" + n + ",token" + n + "-0123456789abcdef,ng" + n + "a,ng" + n + "b";
  }
  return s;
}

// Nine entries naming others, then `last`.
std::string acl(const std::string& last, const std::string& owners = "owner@corp/u") {
  // The header holds the owner field and a group field; nine entries each start with a backtick,
  // so acl("A,nobody@corp/u,read") ends "...`A,other8@corp/u,read,write`A,nobody@corp/u,read".
  std::string text = "x`" + owners + "`group@corp/g``";
  for (int i = 0; i < 9; ++i) text += "`A,other" + std::to_string(i) + "@corp/u,read,write";
  return text + "`" + last;
}

// Built at static initialisation, so no benchmark times the string building.
const std::string kIdentity = identity();

void BM_AclMatchLast(benchmark::State& state) {
  // Constructed outside the loop, so only hasPermission is timed.
  Principal p(kIdentity.c_str(), "dom", nullptr, 1);
  Acl list(acl("A,acct9@svc9/u,read").c_str());
  for (auto _ : state) benchmark::DoNotOptimize(Acl::hasPermission(&p, &list, "read", nullptr));
}
BENCHMARK(BM_AclMatchLast);

void BM_AclNoMatch(benchmark::State& state) {
  Principal p(kIdentity.c_str(), "dom", nullptr, 1);
  Acl list(acl("A,nobody@corp/u,read").c_str());
  for (auto _ : state) benchmark::DoNotOptimize(Acl::hasPermission(&p, &list, "read", nullptr));
}
BENCHMARK(BM_AclNoMatch);

void BM_AclOwnerLast(benchmark::State& state) {
  Principal p(kIdentity.c_str(), "dom", nullptr, 1);
  // The owner field lists two names, the second being the account in the principal's last segment,
  // and the final entry names owner@BUILTIN instead of a principal name.
  Acl list(acl("A,owner@BUILTIN/u,read", "nobody@x/u,acct9@svc9/u").c_str());
  for (auto _ : state) benchmark::DoNotOptimize(Acl::hasPermission(&p, &list, "read", nullptr));
}
BENCHMARK(BM_AclOwnerLast);

void BM_AclMatchFirst(benchmark::State& state) {
  Principal p(kIdentity.c_str(), "dom", nullptr, 1);
  // Written out with no other entries, so the matching entry is the first one checked.
  Acl list("x`owner@corp/u`group@corp/g```A,acct9@svc9/u,read");
  for (auto _ : state) benchmark::DoNotOptimize(Acl::hasPermission(&p, &list, "read", nullptr));
}
BENCHMARK(BM_AclMatchFirst);

void BM_PrincipalConstruct(benchmark::State& state) {
  for (auto _ : state) {
    Principal p(kIdentity.c_str(), "dom", nullptr, 1);
    benchmark::DoNotOptimize(p.getEncodedString());
  }
  // Throughput is counted in identity-string bytes, e.g. 1000 iterations of a 1000-byte identity
  // report 1,000,000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kIdentity.size()));
}
BENCHMARK(BM_PrincipalConstruct);

}  // namespace
