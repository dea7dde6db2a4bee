// Name resolution: rooted and relative names walked by an in-memory
// provider, domain references opening or reusing providers, hand-over to a
// registered domain, and asset records fetched and cached.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "dir/asset.h"
#include "dir/asset_cache.h"
#include "dir/dir_clock.h"
#include "dir/directory.h"
#include "dir/directory_object.h"
#include "dir/endpoint.h"
#include "dir/future_result.h"
#include "dir/memory_provider.h"
#include "dir/network_provider.h"
#include "dir/provider_table.h"
#include "dir/resolve_context.h"
#include "dir_test_support.h"
#include "mesg/object_types.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"

namespace tessary::testing {
namespace {

// Parses `text` into an entry without checking for errors. The caller takes the pointer, and
// tree.add receives it here.
DirNameEntry* entry(const char* text) { return DirNameEntry::createFromString(text, nullptr); }

// Parses `text` into a name. A parse error is reported as a test failure that names the text.
std::unique_ptr<DirName> nameOf(const char* text) {
  int err = 0;
  std::unique_ptr<DirName> name(DirName::createFromString(text, &err));
  EXPECT_EQ(0, err) << text;
  return name;
}

// Stands for the network client: records what it was made for and what
// monitors ask of it.
class FakeRemote : public MemoryProvider, public NetworkProvider {
 public:
  // The provider name repeats the key it was made for, and the asset id is copied into a string of
  // its own, because the spec's record pointer is cleared below.
  explicit FakeRemote(const NetworkProviderSpec& made)
      : MemoryProvider("remote-" + made.key), spec(made) {
    if (made.asset != nullptr && made.asset->id()) asset = *made.asset->id();
    spec.asset = nullptr;  // the caller's record does not outlive the call
  }
  bool isNetworkSPI() override { return true; }
  // Always idle, so a sweep can delete the provider unless it is still in use.
  bool isIdle() override { return true; }
  NetworkProvider* network() override { return this; }

  std::string assetId() const override { return asset; }
  bool hasManagedListener() const override { return managed != nullptr; }
  void setManagedListener(ManagedConnectionListener* l) override { managed = l; }
  void addAlertListener(AlertListener* l, const Principal*) override { alerts.push_back(l); }
  // Gives kErrNotImplemented for every call, so nothing can be resolved asynchronously through
  // this provider.
  int asyncResolve(DelayedEvent*, const Endpoint*, const Principal*, DirectoryObject*,
                   const DirNameEntry*) override {
    return kErrNotImplemented;
  }
  // Both reset steps add to one counter, so a value of 2 shows that each of them was called once.
  void forceReset1() override { ++resets; }
  void forceReset2() override { ++resets; }

  NetworkProviderSpec spec;
  std::string asset;
  ManagedConnectionListener* managed = nullptr;
  std::vector<AlertListener*> alerts;
  int resets = 0;
};

// Every FakeRemote made, in the order it was made. SetUp clears the list, and the providers
// themselves are owned by whoever holds the returned unique_ptr.
std::vector<FakeRemote*> g_made;
std::unique_ptr<DirectorySPI> makeRemote(const NetworkProviderSpec& spec) {
  auto p = std::make_unique<FakeRemote>(spec);
  g_made.push_back(p.get());
  return p;
}

// Answers record fetches from a table the test fills.
std::vector<std::string> g_fetched;
std::unique_ptr<Asset> g_nextAsset;
// Records the operation and the first entry's id as one string, for example "getAsset a\"1". When
// no record is queued it returns kErrNoSuchAsset; otherwise it gives the caller its own copy of
// the queued record.
int fetchRecord(Directory*, const char* operation, const DirName& name,
                std::unique_ptr<Translatable>* out) {
  const char* id = name.get(0)->getStringAttributeValue("id");
  g_fetched.push_back(std::string(operation) + " " + (id ? id : "<none>"));
  if (!g_nextAsset) return kErrNoSuchAsset;
  out->reset(new Asset(*g_nextAsset));
  return 0;
}

// The clock the tests move by hand. SetUp points DirClock at it, so cache ages follow the test's
// steps.
std::atomic<int64_t> g_nowMs{1000000};
int64_t testNow() { return g_nowMs.load(); }

class ResolveTest : public DirTest {
 protected:
  // Installs the fake provider factory, record fetcher and clock, and clears the shared asset
  // cache so records from one test cannot serve the next. It then builds the hosts node with web1
  // below it, holding os "Linux".
  void SetUp() override {
    setNetworkProviderFactory(&makeRemote);
    Directory::setRecordFetcher(&fetchRecord);
    DirClock::setForTest(&testNow);
    AssetCache::shared().clear();
    g_made.clear();
    g_fetched.clear();
    g_nextAsset.reset();
    hosts = tree.add(MemoryProvider::kRoot, entry("ou:name=hosts"), nullptr, nullptr);
    auto* attrs = new Attributes();
    attrs->setAttribute("os", "Linux", 0);
    web = tree.add(hosts, entry("host:name=web1"), attrs, nullptr);
    int err = 0;
    session = Directory::startServerDirectoryService(&tree, nullptr, nullptr, nullptr, &err);
    ASSERT_NE(session, nullptr);
  }
  // Two sweeps are run because the first only marks idle providers and the second deletes them.
  // The hooks are then removed so later tests do not call into this file's fakes.
  void TearDown() override {
    Directory::dispose(session);
    ProviderTable::shared().sweep(nullptr);
    ProviderTable::shared().sweep(nullptr);
    DirClock::setForTest(nullptr);
    Directory::setRecordFetcher(nullptr);
    setNetworkProviderFactory(nullptr);
  }

  // Resolves `text`; the code, and the context for a look at the result.
  int resolve(const char* text, std::unique_ptr<ResolveContext>* out = nullptr) {
    // Parses `text` and resolves it through the overload below.
    return resolve(*nameOf(text), out);
  }
  // Resolves with the session's own principal. When `out` is given, the context is moved there so
  // the test can inspect where the walk ended.
  int resolve(const DirName& name, std::unique_ptr<ResolveContext>* out = nullptr) {
    auto ctx = std::make_unique<ResolveContext>(session, name, session->findPrincipal());
    const int err = session->resolveToObject(ctx.get());
    if (out != nullptr) *out = std::move(ctx);
    return err;
  }

  MemoryProvider tree{"acme"};
  MemoryProvider::NodeId hosts = 0, web = 0;
  Directory* session = nullptr;
};

// A leading slash makes no difference here. Both forms walk two entries in the tree provider and
// end at the web1 node.
TEST_F(ResolveTest, RootedAndRelativeNamesWalkTheTree) {
  for (const char* text : {"/ou:name=hosts/host:name=web1", "ou:name=hosts/host:name=web1"}) {
    std::unique_ptr<ResolveContext> ctx;
    ASSERT_EQ(0, resolve(text, &ctx)) << text;
    EXPECT_EQ(2, ctx->count());
    EXPECT_EQ(&tree, ctx->spi());
    EXPECT_EQ(web, tree.nodeOf(ctx->current()));
    Attributes* attrs = nullptr;
    ASSERT_EQ(0, ctx->spi()->getAttributes(ctx->principal(), ctx->current(), attrs));
    EXPECT_STREQ("Linux", attrs->getAttribute("os")->getText());
    delete attrs;
  }
}

// A node that has no ACL gives a null result and kErrObjectNotFound, the same as a node that does
// not exist.
TEST_F(ResolveTest, TheSessionReadsAttributesAndAclsByName) {
  int err = -1;
  std::unique_ptr<Attributes> attrs(session->getAttributes(*nameOf("/ou:name=hosts/host:name=web1"), &err));
  ASSERT_EQ(0, err);
  EXPECT_STREQ("Linux", attrs->getAttribute("os")->getText());
  EXPECT_EQ(nullptr, session->getAttributes(*nameOf("/ou:name=none"), &err));
  EXPECT_EQ(kErrObjectNotFound, err);
  EXPECT_EQ(nullptr, session->getAcl(*nameOf("/ou:name=hosts"), &err));
  EXPECT_EQ(kErrObjectNotFound, err) << "a node without an ACL";
}

// A domain reference missing the attribute its class needs gives kErrMissingDomainName or
// kErrMissingHostName. An asset with no record gives kErrNoSuchAsset.
TEST_F(ResolveTest, FailuresGiveTheirCodes) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"/ou:name=hosts/host:name=none", kErrObjectNotFound},
      {"/ou:name=nothere", kErrObjectNotFound},
      {"//unknown:name=x/a:b=c", kErrMissingDomainName},
      {"//domain:other=x", kErrMissingDomainName},
      {"//host:name=x", kErrMissingHostName},
      {"//temp:hostname=x", kErrMissingHostName},
      {"//asset:id=nosuch", kErrNoSuchAsset},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, resolve(c.name)) << c.name;
}

// openProvider is called directly with a first entry whose class does not name a provider kind.
TEST_F(ResolveTest, AnUnknownProviderClassIsAnIllegalRoot) {
  ResolveContext ctx(session, *nameOf("/x:y=z"), session->findPrincipal());
  std::unique_ptr<DirNameEntry> first(entry("printer:id=p1"));
  EXPECT_EQ(kErrIllegalRootClassname, session->openProvider(first.get(), &ctx));
}

// The first resolve builds the provider spec from the domain name and leaves the walk at an object
// whose domain is the same key. The second resolve finds the provider already in the table. Each
// temp resolve makes a new provider flagged as temporary, which accounts for the third instance.
TEST_F(ResolveTest, ADomainReferenceOpensItsProviderOnceAndTempNeverShares) {
  std::unique_ptr<ResolveContext> first, second;
  ASSERT_EQ(0, resolve("//domain:name=north", &first));
  ASSERT_EQ(1u, g_made.size());
  EXPECT_EQ("tes-north", g_made[0]->spec.host);
  EXPECT_EQ("14000", g_made[0]->spec.port);
  EXPECT_EQ("Dnorth", g_made[0]->spec.key);
  EXPECT_STREQ("Dnorth", first->current()->domainId());
  ASSERT_EQ(0, resolve("//domain:name=north", &second));
  EXPECT_EQ(1u, g_made.size()) << "the provider is reused";
  EXPECT_EQ(first->spi(), second->spi());

  ASSERT_EQ(0, resolve("//temp:hostname=box,port=2000"));
  ASSERT_EQ(0, resolve("//temp:hostname=box,port=2000"));
  ASSERT_EQ(3u, g_made.size()) << "temporary providers are never shared";
  EXPECT_EQ("2000", g_made[2]->spec.port);
  EXPECT_TRUE(g_made[2]->isTemporary());
}

// The provider reports success but hands back no object, and the walk has to turn that into
// kErrObjectNotFound.
TEST_F(ResolveTest, AProviderThatFindsNothingWithoutAnErrorIsObjectNotFound) {
  class Empty : public MemoryProvider {
   public:
    Empty() : MemoryProvider("empty") {}
    int resolve(const Endpoint*, const Principal*, DirectoryObject*, const DirNameEntry*,
                DirectoryObject*& out) override {
      out = nullptr;
      return 0;
    }
  } empty;
  int err = 0;
  Directory* d = Directory::startServerDirectoryService(&empty, nullptr, nullptr, nullptr, &err);
  ResolveContext ctx(d, *nameOf("/a:b=c"), d->findPrincipal());
  EXPECT_EQ(kErrObjectNotFound, d->resolveToObject(&ctx));
  Directory::dispose(d);
}

// Linking answers every entry with the root of "Dother", so the rest of the name is resolved by
// the provider constructed as "other".
TEST_F(ResolveTest, AnObjectOfARegisteredDomainMovesTheWalkThere) {
  MemoryProvider other("other");
  other.add(MemoryProvider::kRoot, entry("printer:name=p1"), nullptr, nullptr);
  // A link in acme whose handle belongs to the other domain's root.
  class Linking : public MemoryProvider {
   public:
    Linking() : MemoryProvider("linking") {}
    int resolve(const Endpoint*, const Principal*, DirectoryObject*, const DirNameEntry*,
                DirectoryObject*& out) override {
      out = new DirectoryObject("Dother", nullptr);
      return 0;
    }
  } linking;
  int err = 0;
  Directory* d = Directory::startServerDirectoryService(&linking, nullptr, nullptr, nullptr, &err);
  ResolveContext ctx(d, *nameOf("/link:to=other/printer:name=p1"), d->findPrincipal());
  ASSERT_EQ(0, d->resolveToObject(&ctx));
  EXPECT_EQ(&other, ctx.spi());
  Directory::dispose(d);
}

// //asset:id=<id>, built as a value: the id may hold any character.
DirName assetName(const char* id) {
  DirName name;
  name.setDomainReference(true);
  name.append(new DirNameEntry("asset", "id", id));
  return name;
}

// The record's hostname and port fill the provider spec, the port as text, and the key is "H"
// followed by the id. The record is fetched once.
TEST_F(ResolveTest, AssetRecordsAreFetchedCachedAndExpire) {
  g_nextAsset = std::make_unique<Asset>();
  g_nextAsset->setText(Asset::kId, "a\"1");
  g_nextAsset->setText(Asset::kName, "box");
  g_nextAsset->setText(Asset::kHostname, "box.example");
  g_nextAsset->setPort(3000);
  // An id holding a quote stays one attribute value.
  ASSERT_EQ(0, resolve(assetName("a\"1")));
  ASSERT_EQ(1u, g_fetched.size());
  EXPECT_EQ("getAsset a\"1", g_fetched[0]);
  ASSERT_EQ(1u, g_made.size());
  EXPECT_EQ("box.example", g_made[0]->spec.host);
  EXPECT_EQ("3000", g_made[0]->spec.port);
  EXPECT_EQ("Ha\"1", g_made[0]->spec.key);

  // The provider is shared now; a swept one is opened again from the cache.
  ASSERT_EQ(0, resolve(assetName("a\"1")));
  EXPECT_EQ(1u, g_fetched.size());
  // Two sweeps delete the idle provider, so the next resolve has to open it again and needs the
  // record once more.
  ProviderTable::shared().sweep(nullptr);
  ProviderTable::shared().sweep(nullptr);
  g_nowMs += 29000;
  ASSERT_EQ(0, resolve(assetName("a\"1")));
  EXPECT_EQ(1u, g_fetched.size()) << "a fresh record comes from the cache";
  ProviderTable::shared().sweep(nullptr);
  ProviderTable::shared().sweep(nullptr);
  // At 29 s the cached record is still used. At 31 s it is stale, so it is fetched again, and with
  // nothing queued the fetch fails with kErrNoSuchAsset.
  g_nowMs += 2000;  // 31 s after it was cached
  g_nextAsset.reset();
  EXPECT_EQ(kErrNoSuchAsset, resolve(assetName("a\"1")));
  EXPECT_EQ(2u, g_fetched.size()) << "a stale record is fetched again";
}

// The record gives "internal-name" and port 1, but the provider is opened at the host and port the
// client session was started with.
TEST_F(ResolveTest, TheDirectoryServersOwnAssetIsReachedWhereTheSessionReachedIt) {
  int err = 0;
  Directory* client =
      Directory::startClientDirectoryService("acme", "dir.example", "14001", nullptr, nullptr, &err);
  ASSERT_NE(client, nullptr);
  g_nextAsset = std::make_unique<Asset>();
  g_nextAsset->setText(Asset::kId, "VeskServer");
  g_nextAsset->setText(Asset::kHostname, "internal-name");
  g_nextAsset->setPort(1);
  ResolveContext ctx(client, *nameOf("//host:id=VeskServer"), client->findPrincipal());
  ASSERT_EQ(0, client->resolveToObject(&ctx));
  FakeRemote* made = g_made.back();
  EXPECT_EQ("dir.example", made->spec.host);
  EXPECT_EQ("14001", made->spec.port);
  Directory::dispose(client);
}

TEST_F(ResolveTest, MonitorsAndResetsReachTheNetworkProviderOfADomain) {
  auto* listener = reinterpret_cast<ManagedConnectionListener*>(0x10);
  auto* alerts = reinterpret_cast<AlertListener*>(0x20);
  g_nextAsset = std::make_unique<Asset>();
  g_nextAsset->setText(Asset::kId, "agent7");
  g_nextAsset->setText(Asset::kHostname, "agent7.example");
  std::unique_ptr<ResolveContext> held;  // keeps the provider from the sweep
  ASSERT_EQ(0, resolve("//host:id=agent7", &held));
  FakeRemote* remote = g_made.back();
  EXPECT_EQ("agent7", remote->asset);

  // findManagedSPI finds a provider by asset id only while it has a managed listener. After
  // startAssetMonitor it returns the remote, and after stopAssetMonitor it returns null again.
  EXPECT_EQ(nullptr, Directory::findManagedSPI("agent7")) << "no managed listener yet";
  ASSERT_EQ(0, session->startAssetMonitor(*nameOf("//host:id=agent7"), listener));
  EXPECT_EQ(remote, Directory::findManagedSPI("agent7"));
  EXPECT_EQ(nullptr, Directory::findManagedSPI("agent8"));
  ASSERT_EQ(0, session->addAlertListener(*nameOf("//host:id=agent7"), alerts));
  EXPECT_EQ(std::vector<AlertListener*>{alerts}, remote->alerts);
  ASSERT_EQ(0, session->stopAssetMonitor(*nameOf("//host:id=agent7")));
  EXPECT_EQ(nullptr, Directory::findManagedSPI("agent7"));

  ResolveContext reset(session, *nameOf("//host:id=agent7"), session->findPrincipal());
  // Resetting the domain calls both reset steps on the network provider. A temp reference has no
  // shared domain provider to reset and gives kErrIllegalRootClassname.
  ASSERT_EQ(0, session->resetDomain(&reset));
  EXPECT_EQ(2, remote->resets);
  ResolveContext temp(session, *nameOf("//temp:hostname=x,port=1"), session->findPrincipal());
  EXPECT_EQ(kErrIllegalRootClassname, session->resetDomain(&temp));
}

// Records every listener that the local alert hook receives, in order.
std::vector<AlertListener*> g_localAlerts;
void localAlert(AlertListener* l) { g_localAlerts.push_back(l); }

// Adding an alert listener to a tree node succeeds even with no hook installed. Once the hook is
// set, it is called once with the listener, and it is removed again before the check.
TEST_F(ResolveTest, AlertsOfALocalProviderGoToTheHostsHook) {
  auto* alerts = reinterpret_cast<AlertListener*>(0x30);
  EXPECT_EQ(0, session->addAlertListener(*nameOf("/ou:name=hosts"), alerts));
  EXPECT_TRUE(g_localAlerts.empty()) << "no hook installed: nothing";
  Directory::setLocalAlertHook(&localAlert);
  EXPECT_EQ(0, session->addAlertListener(*nameOf("/ou:name=hosts"), alerts));
  Directory::setLocalAlertHook(nullptr);
  EXPECT_EQ(std::vector<AlertListener*>{alerts}, g_localAlerts);
}

}  // namespace
}  // namespace tessary::testing

namespace tessary::testing {
namespace {

// Operations on the tree's nodes, run at once through the session.
class MemoryExecuteTest : public ResolveTest {
 protected:
  // Runs `op` on `name`; the code, and the future's outcome.
  int execute(const char* name, const char* op, std::unique_ptr<FutureResult, void (*)(FutureResult*)>* out) {
    // The future is handed to the caller with FutureResult::destroy as its deleter. The argument
    // array ends with a null pointer, so this one holds no arguments.
    FutureResult* fr = new FutureResult();
    Any* noArgs[] = {nullptr};
    const int code = session->executeNow(*nameOf(name), op, noArgs, fr);
    *out = {fr, &FutureResult::destroy};
    return code;
  }
  using Future = std::unique_ptr<FutureResult, void (*)(FutureResult*)>;
};

// getAsset on an asset node builds an Asset from the node's attributes, with the id taken from its
// naming attribute. getEndpointData builds an Endpoint whose attributes leave out the fields it
// stores itself. Any other operation gives kErrNotImplemented, and a missing node gives
// kErrObjectNotFound.
TEST_F(MemoryExecuteTest, RecordNodesAnswerTheirRecords) {
  auto* attrs = new Attributes();
  attrs->setAttribute("hostname", "box.example", 0);
  attrs->setAttribute("port", 3000, 0);
  attrs->setAttribute("key", "PEM", 0);
  tree.add(MemoryProvider::kRoot, entry("asset:id=a1"), attrs, nullptr);
  auto* epAttrs = new Attributes();
  epAttrs->setAttribute("asset", "a1", 0);
  epAttrs->setAttribute("type", "2", 0);
  epAttrs->setAttribute("url", "https://box", 0);
  tree.add(MemoryProvider::kRoot, entry("endpoint:id=e1"), epAttrs, nullptr);

  // Reused for each call: each assignment in execute destroys the previous future through its
  // deleter.
  Future fr{nullptr, &FutureResult::destroy};
  ASSERT_EQ(0, execute("/asset:id=a1", "getAsset", &fr));
  ASSERT_TRUE(fr->isComplete());
  auto* asset = static_cast<Asset*>(fr->result()->getObjectOf(OBJ_ASSET_ID));
  ASSERT_NE(nullptr, asset);
  EXPECT_EQ("a1", asset->id().value_or("<none>")) << "the id comes from the naming attribute";
  EXPECT_EQ("box.example", asset->hostname().value_or("<none>"));
  EXPECT_EQ(3000, asset->port());
  EXPECT_EQ("PEM", asset->key().value_or("<none>"));

  ASSERT_EQ(0, execute("/endpoint:id=e1", "getEndpointData", &fr));
  auto* endpoint = static_cast<Endpoint*>(fr->result()->getObjectOf(OBJ_ENDPOINT_ID));
  ASSERT_NE(nullptr, endpoint);
  EXPECT_EQ("a1", endpoint->asset().value_or("<none>"));
  EXPECT_EQ(2, endpoint->type());
  ASSERT_NE(nullptr, endpoint->attributes());
  EXPECT_STREQ("https://box", endpoint->attributes()->getStringAttribute("url"));
  EXPECT_FALSE(endpoint->attributes()->hasAttribute("asset")) << "record fields are not repeated";

  EXPECT_EQ(kErrNotImplemented, execute("/asset:id=a1", "getEndpointData", &fr));
  EXPECT_EQ(kErrNotImplemented, execute("/ou:name=hosts", "reboot", &fr));
  EXPECT_EQ(kErrObjectNotFound, execute("/asset:id=none", "getAsset", &fr));
}

// The handler reads the first argument, which is null when none is given, and calls back into the
// tree to change the node while the operation is running. The setAttributes code it returns,
// expected to be 0, completes the future as an int.
TEST_F(MemoryExecuteTest, HostOperationsRunWithoutTheTreesLock) {
  tree.setOperation("rename", [this](const Principal*, MemoryProvider::NodeId node, Any** args,
                                     FutureResult* fr) {
    if (args[0] == nullptr) return kErrIllegalArgument;
    auto* attrs = new Attributes();
    attrs->setAttribute("label", args[0]->getText(), 0);
    fr->completeWith(new Any(tree.setAttributes(node, attrs)));  // may change the tree
    return 0;
  });
  FutureResult* fr = new FutureResult();
  Any label("renamed");
  Any* args[] = {&label, nullptr};
  ASSERT_EQ(0, session->executeNow(*nameOf("/ou:name=hosts/host:name=web1"), "rename", args, fr));
  EXPECT_EQ(0, fr->result()->getInt32());
  FutureResult::destroy(fr);
  int err = -1;
  std::unique_ptr<Attributes> attrs(session->getAttributes(*nameOf("/ou:name=hosts/host:name=web1"), &err));
  EXPECT_STREQ("renamed", attrs->getStringAttribute("label"));
}

// With no fetcher installed, asset records are read from "asset" nodes in the session's tree. An
// id with no node gives kErrNoSuchAsset.
TEST_F(MemoryExecuteTest, ResolutionFetchesAssetRecordsFromTheTreeByDefault) {
  Directory::setRecordFetcher(nullptr);
  auto* attrs = new Attributes();
  attrs->setAttribute("hostname", "agent.example", 0);
  attrs->setAttribute("port", 4100, 0);
  tree.add(MemoryProvider::kRoot, entry("asset:id=a7"), attrs, nullptr);
  ASSERT_EQ(0, resolve("//asset:id=a7"));
  ASSERT_EQ(1u, g_made.size());
  EXPECT_EQ("agent.example", g_made[0]->spec.host);
  EXPECT_EQ("4100", g_made[0]->spec.port);
  EXPECT_EQ(kErrNoSuchAsset, resolve("//asset:id=a8"));
}

}  // namespace
}  // namespace tessary::testing
