// tessary-dirserver's side of the directory protocol, driven by a library
// connection: the connection's completion, the domain attributes, each
// request's reply from the sample tree, searches in parts, and the errors.
#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "dir/asset.h"
#include "dir/class_enumeration.h"
#include "dir/endpoint.h"
#include "dir/future_result.h"
#include "dirserver_fixture.h"
#include "mesg/object_types.h"
#include "values/acl.h"
#include "values/any.h"
#include "values/attributes.h"

namespace tessary::dirserver::testing {
namespace {

// Each test starts with its own server, built with default behaviour, and a client connected as
// alice. Requests are matched to their replies by ids drawn from nextId.
class DirServerProtocolTest : public ::testing::Test {
 protected:
  // A test that needs other server behaviour calls connectWith again, which first drops the
  // connection made here.
  void SetUp() override { connectWith({}); }

  // Disconnects first so that a second call works, and assigning the new server destroys the
  // previous one. Waiting for "complete" keeps any request from going out before the connection
  // has finished its handshake.
  void connectWith(Behaviour b) {
    client.disconnect();
    server = startServer(std::move(b));
    ASSERT_NE(nullptr, server);
    client.connect(server->port(), &SharedPki::get().alice);
    ASSERT_TRUE(client.waitFor("complete"));
  }

  // Resolves the path of entries from the root; the last object.
  std::unique_ptr<DirectoryObject> resolvePath(const std::vector<const char*>& path) {
    // Starts at the root and resolves each entry against the object the previous step returned.
    // For example, {"ou:name=hosts", "host:name=web1"} sends two resolves, and the second is
    // relative to hosts.
    auto at = std::make_unique<DirectoryObject>(RequestWriter::root());
    for (const char* text : path) {
      const int64_t id = nextId++;
      client.send(
          DirProtocol::resolve(writer.at(id, at.get()), RequestWriter::entry(text).get(), nullptr));
      Received r = client.reply(id);
      // Any other reply kind, or a resolve reply without a value, ends the walk with nullptr,
      // which callers check with ASSERT_TRUE.
      if (r.id != M_RESOLVE_REPLY || !r.in->value) {
        ADD_FAILURE() << "resolving " << text << " got message " << r.id;
        return nullptr;
      }
      // Takes the decoded object out of the reply, so the result owns it and the previous step's
      // object is deleted.
      at.reset(static_cast<DirectoryObject*>(r.in->value.release()));
    }
    return at;
  }

  // Sends the request made for a fresh id and returns the reply.
  template <typename Build>
  Received ask(Build build) {
    // The id is taken before the request is built, so the request and the awaited reply share it;
    // build receives the id as its only argument.
    const int64_t id = nextId++;
    client.send(build(id));
    return client.reply(id);
  }

  std::unique_ptr<DirServer> server;
  DirClient client;
  RequestWriter writer;
  int64_t nextId = 1000;
};

TEST_F(DirServerProtocolTest, CompletesWithVersionTwoAndAnswersTheDomainAttributes) {
  EXPECT_EQ(2, client.connection()->serverVersion());
  client.send(DirProtocol::askDomainAttributes(nullptr));
  // This request carries no id, so the reply is awaited under id 0 with its message kind named.
  Received r = client.reply(0, M_DOMAIN_ATTRIBUTES);
  ASSERT_EQ(M_DOMAIN_ATTRIBUTES, r.id);
  ASSERT_EQ(0, r.readCode);
  auto* attrs = static_cast<Attributes*>(r.in->value.get());
  ASSERT_NE(nullptr, attrs);
  EXPECT_STREQ("14001", attrs->getStringAttribute("ftPort"));
}

TEST_F(DirServerProtocolTest, ResolvesNamesAndReadsAttributesAclsAndClasses) {
  std::unique_ptr<DirectoryObject> hosts = resolvePath({"ou:name=hosts"});
  std::unique_ptr<DirectoryObject> web1 = resolvePath({"ou:name=hosts", "host:name=web1"});
  ASSERT_TRUE(hosts && web1);
  EXPECT_STREQ("Dtessary", web1->domainId());

  Received attrs =
      ask([&](int64_t id) { return DirProtocol::getAttributes(writer.at(id, web1.get())); });
  ASSERT_EQ(M_GET_ATTRIBUTES_REPLY, attrs.id);
  EXPECT_STREQ("Linux", static_cast<Attributes*>(attrs.in->value.get())->getStringAttribute("os"));

  // The ACL is asked of hosts; the failure test below expects web1 to have none.
  Received acl = ask([&](int64_t id) { return DirProtocol::getAcl(writer.at(id, hosts.get())); });
  ASSERT_EQ(M_GET_ACL, acl.id);
  EXPECT_STREQ("admin`Administrators```A,everyone@builtin/,read,list",
               static_cast<Acl*>(acl.in->value.get())->getText());

  Received list = ask([&](int64_t id) { return DirProtocol::list(writer.at(id, hosts.get())); });
  ASSERT_EQ(M_LIST_REPLY, list.id);
  auto* classes = static_cast<ClassEnumeration*>(list.in->value.get());
  std::vector<std::string> seen;
  // reset() comes before the first next(), and next() is false once the classes run out, here
  // after "host" and "printer".
  for (classes->reset(); classes->next();) seen.emplace_back(classes->getClass());
  EXPECT_EQ((std::vector<std::string>{"host", "printer"}), seen);
}

// Each case sends one request and expects an error reply whose code names the failure; the case
// text goes into every failure message.
TEST_F(DirServerProtocolTest, FailuresAreErrorRepliesWithTheDirectoryCode) {
  std::unique_ptr<DirectoryObject> web1 = resolvePath({"ou:name=hosts", "host:name=web1"});
  ASSERT_TRUE(web1);
  // Built locally instead of resolved, with an id the sample tree must not hold, so asking for its
  // attributes finds nothing.
  DirectoryObject gone("Dtessary", new Any(9999LL));
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Message>(int64_t)> request;
    int code;
  };
  const Case cases[] = {
      {"resolve of a missing name",
       [&](int64_t id) {
         return DirProtocol::resolve(writer.at(id, web1.get()),
                                     RequestWriter::entry("disk:name=sda").get(), nullptr);
       },
       kErrObjectNotFound},
      {"attributes of a missing object",
       [&](int64_t id) { return DirProtocol::getAttributes(writer.at(id, &gone)); },
       kErrObjectNotFound},
      {"ACL of a node without one",
       [&](int64_t id) { return DirProtocol::getAcl(writer.at(id, web1.get())); },
       kErrObjectNotFound},
      {"a file write",
       [&](int64_t id) { return DirProtocol::openForWrite(writer.at(id, web1.get())); },
       kErrNotImplemented},
      {"a request this server does not know",
       [&](int64_t id) {
         // Written by hand as the type and the request id only; the server answers it as not
         // implemented rather than as a broken body.
         auto m = std::make_unique<Message>(M_READ_REMOTE_FILE);
         m->writeInt64(id);
         return m;
       },
       kErrNotImplemented},
      {"a known request with a broken body",
       [&](int64_t id) {
         // The id is followed by a plain string, so the body does not decode as a resolve request
         // and the code must be a protocol error, not object-not-found.
         auto m = std::make_unique<Message>(M_RESOLVE);
         m->writeInt64(id);
         m->writeString("not a principal");
         return m;
       },
       kErrProtocolError},
      {"a request for an asset behind the server",
       [&](int64_t id) {
         // The same web1 target with a child asset id set, which the server answers with
         // kErrNoSuchAsset.
         DirRequestTarget t = writer.at(id, web1.get());
         t.childAssetId = "a1";
         return DirProtocol::getAttributes(t);
       },
       kErrNoSuchAsset},
  };
  for (const Case& c : cases) {
    Received r = ask(c.request);
    EXPECT_EQ(M_ERROR_REPLY, r.id) << c.what;
    // A reply without a decoded body compares -1 with the code, so the case fails instead of
    // dereferencing null.
    EXPECT_EQ(c.code, r.in ? r.in->error : -1) << c.what;
  }
}

TEST_F(DirServerProtocolTest, SearchesWithFilterAndAttributeList) {
  std::unique_ptr<DirectoryObject> hosts = resolvePath({"ou:name=hosts"});
  ASSERT_TRUE(hosts);
  Received r = ask([&](int64_t id) {
    return DirProtocol::search(writer.at(id, hosts.get()),
                               RequestWriter::entry("host:os=Linux").get(), "cpu", nullptr);
  });
  ASSERT_EQ(M_SEARCH_REPLY, r.id);
  ASSERT_EQ(0, r.readCode);
  std::vector<std::string> rows;
  for (r.in->rows->reset(); r.in->rows->next();) {
    const Attributes* a = r.in->rows->getAttributes();
    // Each row becomes its name, its cpu and its attribute count, e.g. "web1 x86_64 1"; the count
    // of 1 shows that only the listed attribute came back.
    rows.push_back(std::string(r.in->rows->getName()->getAttributeValue("name")->getText()) + " " +
                   a->getStringAttribute("cpu") + " " + std::to_string(a->size()));
  }
  EXPECT_EQ((std::vector<std::string>{"web1 x86_64 1", "web2 aarch64 1"}), rows);
}

// Four hosts and a printer in parts of two: each part after the client's
// acknowledgement, the rows in order, the last part marked.
TEST(DirServerPartsTest, LongSearchesGoInPartsEachAfterAnAcknowledgement) {
  // Built without the fixture, since the part size must be set before the server starts.
  Behaviour b;
  // With two rows per part, the four names below arrive as two parts.
  b.rowsPerPart = 2;
  std::unique_ptr<DirServer> server = startServer(b);
  ASSERT_NE(nullptr, server);
  DirClient client;
  client.connect(server->port(), &SharedPki::get().alice);
  ASSERT_TRUE(client.waitFor("complete"));
  RequestWriter writer;
  DirectoryObject root = RequestWriter::root();
  client.send(DirProtocol::resolve(writer.at(1, &root), RequestWriter::entry("ou:name=hosts").get(),
                                   nullptr));
  Received hostsReply = client.reply(1);
  ASSERT_EQ(M_RESOLVE_REPLY, hostsReply.id);
  // Points into hostsReply, which keeps owning the object for the rest of the test.
  auto* hosts = static_cast<DirectoryObject*>(hostsReply.in->value.get());

  constexpr int64_t kSearch = 77;
  // No filter and no attribute list, so lp1 comes back along with the hosts.
  client.send(DirProtocol::search(writer.at(kSearch, hosts), nullptr, nullptr, nullptr));
  std::vector<std::string> names;
  std::vector<bool> lasts;
  size_t next = 1;  // message 0 answered the resolve
  // At most three parts are read; the loop leaves at the part marked last, here the second.
  for (int part = 0; part < 3; ++part) {
    Received r = client.message(next++);
    ASSERT_EQ(M_SEARCH_PARTIAL_REPLY, r.id) << "part " << part;
    ASSERT_EQ(kSearch, r.in->requestId);
    for (r.in->rows->reset(); r.in->rows->next();)
      names.emplace_back(r.in->rows->getName()->getAttributeValue("name")->getText());
    lasts.push_back(r.in->lastPart);
    if (r.in->lastPart) break;
    // A request sent before the acknowledgement is answered before the next
    // part: the server waits for the acknowledgement.
    client.send(DirProtocol::getAttributes(writer.at(500 + part, hosts)));
    EXPECT_EQ(M_GET_ATTRIBUTES_REPLY, client.message(next++).id);
    // Only this acknowledgement lets the server send the next part of search 77.
    client.send(DirProtocol::searchPartialOk(nullptr, kSearch));
  }
  EXPECT_EQ((std::vector<std::string>{"web1", "web2", "db1", "lp1"}), names);
  EXPECT_EQ((std::vector<bool>{false, true}), lasts);
}

// A client that never acknowledges cannot make the server hold rows without
// bound: past the limit of waiting searches, and for an id already waiting,
// the answer is "Busy".
TEST(DirServerPartsTest, WaitingSearchesAreBounded) {
  // One row per part keeps each search waiting after its first part, so searches 1 to 3 fill the
  // three places.
  Behaviour b;
  b.rowsPerPart = 1;
  b.maxPendingSearches = 3;
  std::unique_ptr<DirServer> server = startServer(b);
  ASSERT_NE(nullptr, server);
  DirClient client;
  client.connect(server->port(), &SharedPki::get().alice);
  ASSERT_TRUE(client.waitFor("complete"));
  RequestWriter writer;
  DirectoryObject root = RequestWriter::root();
  // Id 3 is sent twice: the second is refused because 3 is already waiting, and 4 is refused
  // because three searches already wait.
  for (int64_t id : {1, 2, 3, 3, 4}) {
    client.send(DirProtocol::search(writer.at(id, &root), nullptr, nullptr, nullptr));
  }
  std::vector<int> ids;
  // message(i) is the i-th message received, so the replies come in the order the five searches
  // were sent.
  for (size_t i = 0; i < 5; ++i) ids.push_back(client.message(i).id);
  EXPECT_EQ((std::vector<int>{M_SEARCH_PARTIAL_REPLY, M_SEARCH_PARTIAL_REPLY,
                              M_SEARCH_PARTIAL_REPLY, M_ERROR_REPLY, M_ERROR_REPLY}),
            ids);
  EXPECT_EQ(kErrBusy, client.message(4).in->error);
  // An acknowledged search that ends frees its place.
  for (int part = 0; part < 3; ++part) client.send(DirProtocol::searchPartialOk(nullptr, 1));
  client.send(DirProtocol::search(writer.at(5, &root), nullptr, nullptr, nullptr));
  // Search 5 is accepted only once search 1 no longer holds a place; reply(5) picks its answer by
  // id among the other messages.
  EXPECT_EQ(M_SEARCH_PARTIAL_REPLY, client.reply(5).id);
}

// getAsset on asset a1 and getEndpointData on endpoint e1 each answer with a completed
// FutureResult that holds the record; the endpoint's record names asset a1.
TEST_F(DirServerProtocolTest, ExecutesTheRecordOperationsOfAssetsAndEndpoints) {
  std::unique_ptr<DirectoryObject> asset = resolvePath({"asset:id=a1"});
  std::unique_ptr<DirectoryObject> endpoint = resolvePath({"endpoint:id=e1"});
  ASSERT_TRUE(asset && endpoint);

  Received a = ask([&](int64_t id) {
    return DirProtocol::execute(writer.at(id, asset.get()), "getAsset", nullptr);
  });
  ASSERT_EQ(M_EXECUTE_REPLY, a.id);
  auto* fr = static_cast<FutureResult*>(a.in->value.get());
  ASSERT_TRUE(fr->isComplete());
  auto* record = static_cast<Asset*>(fr->result()->getObjectOf(OBJ_ASSET_ID));
  ASSERT_NE(nullptr, record);
  EXPECT_EQ("127.0.0.1", record->hostname().value_or(""));
  EXPECT_EQ(14000, record->port());

  Received e = ask([&](int64_t id) {
    return DirProtocol::execute(writer.at(id, endpoint.get()), "getEndpointData", nullptr);
  });
  ASSERT_EQ(M_EXECUTE_REPLY, e.id);
  auto* endpointRecord = static_cast<Endpoint*>(
      static_cast<FutureResult*>(e.in->value.get())->result()->getObjectOf(OBJ_ENDPOINT_ID));
  ASSERT_NE(nullptr, endpointRecord);
  EXPECT_EQ("a1", endpointRecord->asset().value_or(""));

  // An operation meant for the other record kind is refused with an execution error reply, a
  // different kind from M_ERROR_REPLY, that carries not implemented.
  Received wrong = ask([&](int64_t id) {
    return DirProtocol::execute(writer.at(id, endpoint.get()), "getAsset", nullptr);
  });
  EXPECT_EQ(M_EXEC_ERROR_REPLY, wrong.id);
  EXPECT_EQ(kErrNotImplemented, wrong.in->error);
}

}  // namespace
}  // namespace tessary::dirserver::testing
