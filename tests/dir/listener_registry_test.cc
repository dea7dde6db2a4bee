// Directory listeners on a session: registration asks the provider that
// serves the name, confirmation binds, updates reach the listeners of their
// id, a lost provider is reported and asked again, and a session's end
// takes its listeners with it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "dir/directory.h"
#include "dir/directory_listener.h"
#include "dir/listener_registry.h"
#include "dir/memory_provider.h"
#include "dir_test_support.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"

namespace tessary::testing {
namespace {

// A parse error fails the test and names the text. The name is returned even then.
std::unique_ptr<DirName> nameOf(const char* text) {
  int err = 0;
  std::unique_ptr<DirName> name(DirName::createFromString(text, &err));
  EXPECT_EQ(0, err) << text;
  return name;
}

// Records the listen requests it receives.
class ListeningTree : public MemoryProvider {
 public:
  ListeningTree() : MemoryProvider("acme") {}
  // Only records the request and returns 0, so registration succeeds. The id it is given is the
  // one the tests later pass back through listenComplete and processDirectoryUpdate.
  int listen(const Principal*, DirectoryObject* obj, const DirNameEntry* filter,
             int id) override {
    requests.push_back({nodeOf(obj), filter ? filter->getClassName() : "<none>", id});
    return 0;
  }
  struct Request {
    NodeId node;
    std::string filterClass;
    int id;
  };
  std::vector<Request> requests;
};

struct RecordingListener : DirectoryListener {
  void onObjectAdded(const DirNameEntry* e, const Attributes*, const Acl*) override {
    events.push_back(std::string("added ") + e->getClassName());
  }
  void onObjectDeleted(const DirNameEntry* e, const Attributes*) override {
    events.push_back(std::string("deleted ") + e->getClassName());
  }
  void onObjectModified(const DirNameEntry* e, const Attributes*, const Acl*) override {
    events.push_back(std::string("modified ") + e->getClassName());
  }
  void onLostConnection() override { events.push_back("lost"); }
  void onConnected() override { events.push_back("connected"); }
  std::vector<std::string> events;
};

class ListenerRegistryTest : public DirTest {
 protected:
  void SetUp() override {
    // The node under the root that the listened names resolve to.
    hosts = tree.add(MemoryProvider::kRoot,
                     DirNameEntry::createFromString("ou:name=hosts", nullptr), nullptr, nullptr);
    int err = 0;
    // A server session over the tree itself, so each addListener on it reaches this provider's
    // listen.
    session = Directory::startServerDirectoryService(&tree, nullptr, nullptr, nullptr, &err);
    ASSERT_NE(nullptr, session);
    // The registry is shared by the whole program, so tests compare against this size rather than
    // zero.
    before = ListenerRegistry::shared().size();
  }
  void TearDown() override {
    Directory::dispose(session);
    EXPECT_EQ(before, ListenerRegistry::shared().size()) << "the session's listeners went with it";
  }

  ListeningTree tree;
  MemoryProvider::NodeId hosts = 0;
  Directory* session = nullptr;
  int before = 0;
};

TEST_F(ListenerRegistryTest, RegistrationAsksTheProviderForTheFilteredChildren) {
  RecordingListener l;
  // The last entry of the name, host:, carries no value. It becomes the filter, and the listen
  // goes to its parent node, hosts, with class host.
  ASSERT_EQ(0, session->addListener(*nameOf("/ou:name=hosts/host:"), &l, nullptr));
  ASSERT_EQ(1u, tree.requests.size());
  EXPECT_EQ(hosts, tree.requests[0].node);
  EXPECT_EQ("host", tree.requests[0].filterClass);
  EXPECT_TRUE(l.events.empty()) << "connected only once the provider confirms";

  // Confirmation binds the listener to the tree and sends it onConnected. No event arrives before
  // it.
  Directory::listenComplete(tree.requests[0].id, &tree);
  EXPECT_TRUE(ListenerRegistry::shared().isBound(&tree));
  DirNameEntry child("host", "name", "web1");
  Directory::processDirectoryUpdate(tree.requests[0].id, kObjectAdded, &child, nullptr, nullptr);
  Directory::processDirectoryUpdate(tree.requests[0].id, kObjectModified, &child, nullptr, nullptr);
  Directory::processDirectoryUpdate(tree.requests[0].id, kObjectDeleted, &child, nullptr, nullptr);
  // Kind 7 is none of the three known kinds, so it produces no event.
  Directory::processDirectoryUpdate(tree.requests[0].id, 7, &child, nullptr, nullptr);
  EXPECT_EQ((std::vector<std::string>{"connected", "added host", "modified host", "deleted host"}),
            l.events);
  // Removing the only listener leaves the tree unbound.
  EXPECT_EQ(0, session->removeListener(&l));
  EXPECT_FALSE(ListenerRegistry::shared().isBound(&tree));
}

TEST_F(ListenerRegistryTest, ANameThatDoesNotResolveRegistersNothing) {
  RecordingListener l;
  int err = 0;
  // The error is both returned and written to err. Nothing is registered, so removing the listener
  // fails with the same code.
  EXPECT_EQ(kErrObjectNotFound, session->addListener(*nameOf("/ou:name=none/host:"), &l, &err));
  EXPECT_EQ(kErrObjectNotFound, err);
  EXPECT_EQ(before, ListenerRegistry::shared().size());
  EXPECT_EQ(kErrObjectNotFound, session->removeListener(&l));
}

TEST_F(ListenerRegistryTest, RemovingOneListenerLeavesTheOthers) {
  RecordingListener first, second;
  ASSERT_EQ(0, session->addListener(*nameOf("/ou:name=hosts/host:"), &first, nullptr));
  ASSERT_EQ(0, session->addListener(*nameOf("/ou:name=hosts/host:"), &second, nullptr));
  ASSERT_EQ(2u, tree.requests.size());
  ASSERT_EQ(0, session->removeListener(&first));
  DirNameEntry child("host", "name", "web1");
  // Both ids get an update, but the removed listener's id reaches no one.
  for (const auto& r : tree.requests)
    Directory::processDirectoryUpdate(r.id, kObjectAdded, &child, nullptr, nullptr);
  EXPECT_TRUE(first.events.empty());
  EXPECT_EQ((std::vector<std::string>{"added host"}), second.events);
}

TEST_F(ListenerRegistryTest, ALostProviderIsReportedAndAskedAgain) {
  RecordingListener l;
  ASSERT_EQ(0, session->addListener(*nameOf("/ou:name=hosts/host:"), &l, nullptr));
  const int id = tree.requests[0].id;
  Directory::listenComplete(id, &tree);
  // A disconnect from the tree sends onLostConnection to the listeners bound to it and leaves them
  // unconnected.
  Directory::processDisconnect(&tree);
  EXPECT_EQ((std::vector<std::string>{"connected", "lost"}), l.events);

  // Only unconnected listeners are asked again. They keep their id, so the tree's next
  // confirmation matches the same listener.
  Directory::retryListeners();
  ASSERT_EQ(2u, tree.requests.size()) << "the unconnected listener asks again";
  EXPECT_EQ(id, tree.requests[1].id) << "under the same id";
  Directory::listenComplete(id, &tree);
  Directory::retryListeners();
  EXPECT_EQ(2u, tree.requests.size()) << "connected listeners are not asked again";
}

TEST_F(ListenerRegistryTest, ReconnectionGoesToTheInstalledHandler) {
  // Static, so the lambda can use it without a capture.
  static std::vector<std::string> connected;
  Directory::spiConnected("Dacme");  // no handler: nothing happens
  Directory::setConnectedHandler([](const char* domainId) { connected.push_back(domainId); });
  Directory::spiConnected("Dacme");
  // The handler is removed again, so it cannot reach later tests.
  Directory::setConnectedHandler(nullptr);
  EXPECT_EQ((std::vector<std::string>{"Dacme"}), connected);
}

TEST_F(ListenerRegistryTest, DisposeRemovesTheSessionsListeners) {
  RecordingListener l;
  int err = 0;
  // A second session on the same tree. Its listener must go when it is disposed, while the
  // fixture's session stays.
  Directory* other = Directory::startServerDirectoryService(&tree, nullptr, nullptr, nullptr, &err);
  ASSERT_EQ(0, other->addListener(*nameOf("/ou:name=hosts/host:"), &l, nullptr));
  EXPECT_EQ(before + 1, ListenerRegistry::shared().size());
  Directory::dispose(other);
  EXPECT_EQ(before, ListenerRegistry::shared().size());
  // An update under the old id after disposal reaches no listener.
  Directory::processDirectoryUpdate(tree.requests[0].id, kObjectAdded, nullptr, nullptr, nullptr);
  EXPECT_TRUE(l.events.empty());
}

}  // namespace
}  // namespace tessary::testing
