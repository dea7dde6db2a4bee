// Identity strings arrive from peers and certificates, ACL texts from the
// directory. The input is split at NUL bytes into an identity string, an
// ACL text and a permission; every query of the principal and the ACL check
// must stay within the texts, and the queries must agree with each other and
// with what survives the wire.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/library_entry.h"
#include "core/log.h"
#include "mesg/message.h"
#include "principal/principal.h"
#include "principal/principal_xlator.h"
#include "values/acl.h"

namespace {

using tessary::Principal;

void check(bool ok) {
  if (!ok) abort();
}

// The next NUL-separated part of the input.
std::string nextPart(const uint8_t*& data, size_t& size) {
  const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t n = end != nullptr ? static_cast<size_t>(end - data) : size;
  std::string part(reinterpret_cast<const char*>(data), n);
  size_t used = end != nullptr ? n + 1 : n;
  data += used;
  size -= used;
  return part;
}

void checkLists(const Principal& p) {
  char** users = p.getNativeUsers();
  for (char** u = users; u != nullptr && *u != nullptr; ++u) {
    check(p.containsPrincipalName(*u));
    Principal::freeList(p.getNativeGroups(*u));
  }
  Principal::freeList(users);
  char** groups = p.getTessaryGroups();
  for (char** g = groups; g != nullptr && *g != nullptr; ++g) check(p.containsTessaryGroup(*g));
  Principal::freeList(groups);
  groups = p.getLoginGroups();
  for (char** g = groups; g != nullptr && *g != nullptr; ++g) check(p.containsPrincipalName(*g));
  Principal::freeList(groups);
}

void checkUsers(const Principal& p) {
  char small[4];
  char big[512];
  if (p.getLoginUser(big, sizeof big) == 0) {
    check(p.containsPrincipalName(big));
    check((p.getLoginUser(small, sizeof small) == 0) == (std::strlen(big) < sizeof small));
  }
  if (p.getTessaryUser(big, sizeof big) == 0) check(p.containsPrincipalName(big));
}

void checkNativeLogin(const Principal& p, const std::string& service) {
  char* services[] = {const_cast<char*>(service.c_str()), const_cast<char*>("svc"), nullptr};
  char login[8], token[8], svc[8], part[8];
  if (p.getBestNativeLogin(services, nullptr, login, sizeof login, token, sizeof token, svc,
                           sizeof svc, part, sizeof part) == 0) {
    check(std::strlen(token) < sizeof token);
  }
}

void checkWire(const Principal& p) {
  tessary::Message out(1);
  out.writeObject(97, &p);
  out.finishFrame();
  std::string bytes;
  for (const tessary::MessageBuffer* b = out.firstBuffer(); b != nullptr; b = b->next)
    bytes.append(reinterpret_cast<const char*>(b->data()), b->used);
  bytes.erase(0, 9);
  tessary::Message in(bytes.data(), static_cast<unsigned>(bytes.size()));
  tessary::Translatable* obj = nullptr;
  check(in.readObject(97, &obj) == 0 && obj != nullptr);
  auto* back = static_cast<Principal*>(obj);
  check(std::strcmp(back->getEncodedString(), p.getEncodedString()) == 0);
  check(std::strcmp(back->getSig(), p.getSig()) == 0);
  delete back;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessary::setLog("/dev/null");
  tessary::composeLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string identity = nextPart(data, size);
  std::string aclText = nextPart(data, size);
  std::string permission = nextPart(data, size);

  Principal p(identity.c_str(), "dom", "sig", 1);
  Principal copy(p);
  checkUsers(copy);
  checkLists(copy);
  checkNativeLogin(copy, permission);
  copy.isFlagSet(1);
  Principal* trial = p.createTrialRunToken();
  check(trial->isFlagSet(1));
  if (trial != &p) delete trial;
  std::free(p.asAuthString());
  std::free(p.toString(nullptr));
  checkWire(p);

  tessary::Acl acl(aclText.c_str());
  char* groups[] = {const_cast<char*>(permission.c_str()), nullptr};
  bool allowed = tessary::Acl::hasPermission(&p, &acl, permission.c_str(), nullptr);
  // A listed group the principal belongs to only ever widens what it may do.
  if (allowed) check(tessary::Acl::hasPermission(&p, &acl, permission.c_str(), groups));
  return 0;
}
