// The directory protocol's messages: names, the child form, every request
// read back by the server half, every reply and push read back by the client
// half, the items in the order peers write them, and unreadable bodies.
#include "dir/dir_protocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/error_codes.h"
#include "dir/class_enumeration.h"
#include "dir/directory_object.h"
#include "dir/endpoint.h"
#include "dir/execute_update.h"
#include "dir/future_result.h"
#include "dir_test_support.h"
#include "mesg/object_types.h"
#include "principal/principal.h"
#include "values/acl.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/dir_name_entry.h"

namespace tessary::testing {
namespace {

// What a peer receives for `sent`: the same type over a copy of its payload.
std::unique_ptr<Message> received(std::unique_ptr<Message> sent) {
  const int type = sent->getType();
  // The frame is finished before its buffers are walked, so the bytes copied are those the message
  // would carry when sent.
  sent->finishFrame();
  std::string bytes;
  // Each buffer in the chain adds only its used bytes, not its whole capacity, so the copy holds
  // exactly what was written.
  for (const MessageBuffer* b = sent->firstBuffer(); b != nullptr; b = b->next)
    bytes.append(reinterpret_cast<const char*>(b->data()), b->used);
  // The nine leading bytes are cut so that what remains is the payload alone. That is what the
  // Message constructor below takes, together with the original type.
  bytes.erase(0, 9);
  return std::make_unique<Message>(type, bytes.data(), static_cast<unsigned>(bytes.size()));
}

// Same copy as received(), but returned as Bytes so a test can compare it byte for byte with what
// written() builds by hand.
Bytes payload(std::unique_ptr<Message> m) {
  m->finishFrame();
  Bytes out;
  for (const MessageBuffer* b = m->firstBuffer(); b != nullptr; b = b->next)
    out.insert(out.end(), b->data(), b->data() + b->used);
  out.erase(out.begin(), out.begin() + 9);
  return out;
}

// Reads a message the way the client does. The body is read only when the request id was read, so
// code holds the first failure, or 0 if both reads succeed. Whatever was filled in before a
// failure is still returned.
DirIncoming readBack(std::unique_ptr<Message> sent, int* code) {
  auto m = received(std::move(sent));
  DirIncoming in;
  *code = DirProtocol::readRequestId(m.get(), &in);
  // Skipping the body read after a failed id read keeps the id's error code from being overwritten
  // by a later one.
  if (*code == 0) *code = DirProtocol::readBody(m.get(), &in);
  return in;
}

// The principal and object are members, so every request built from target() points at them. Such
// a target must not outlive the test.
class ProtocolTest : public DirTest {
 protected:
  Principal principal{"S1:bob", "acme", "sig", 7};
  DirectoryObject object{"Dacme", new Any("web1")};
  // With child left null the plain form is written. A non-null child switches the message to the
  // child form, which writes the asset id first.
  DirRequestTarget target(int64_t id, const char* child = nullptr) {
    DirRequestTarget t;
    t.requestId = id;
    t.principal = &principal;
    t.object = &object;
    t.childAssetId = child;
    return t;
  }
};

TEST_F(ProtocolTest, IdsHaveTheirNames) {
  // Ids are looked up by number. 1 and 225 are requests or pushes and 83 is a reply; 57 has no
  // name and gets the fallback string.
  EXPECT_STREQ("M_RESOLVE", DirProtocol::name(1));
  EXPECT_STREQ("M_LISTENER_UPDATE2", DirProtocol::name(225));
  EXPECT_STREQ("M_VERIFY_CERT_REPLY", DirProtocol::name(83));
  EXPECT_STREQ("BAD-MESSAGE-ID", DirProtocol::name(57));
}

TEST_F(ProtocolTest, RequestsCarryTheHeadThenTheirItems) {
  // The entry is written as the third item of the request body, after the principal and the
  // object.
  DirNameEntry e("host", "name", "web1");
  // Hand-made: what a peer writes for a resolve.
  const Bytes expected = written([&](MessageBase& m) {
    m.writeInt64(42);
    m.writeObject(OBJ_PRINCIPAL_ID, &principal);
    m.writeObject(OBJ_DIRECTORYOBJECT_ID, &object);
    m.writeObject(OBJ_DIRNAMEENTRY_ID, &e);
  });
  EXPECT_EQ(expected, payload(DirProtocol::resolve(target(42), &e, nullptr)));
  // A child writes the asset id first, under the offset id.
  auto child = DirProtocol::resolve(target(42, "asset-7"), &e, nullptr);
  // The child form adds 10000 to the message id: M_RESOLVE is 1, so a child resolve travels as
  // 10001.
  EXPECT_EQ(10001, child->getType());
  const Bytes childExpected = written([&](MessageBase& m) {
    m.writeString("asset-7");
    m.writeInt64(42);
    m.writeObject(OBJ_PRINCIPAL_ID, &principal);
    m.writeObject(OBJ_DIRECTORYOBJECT_ID, &object);
    m.writeObject(OBJ_DIRNAMEENTRY_ID, &e);
  });
  EXPECT_EQ(childExpected, payload(std::move(child)));
}

// Each request is built, passed through received(), and parsed by the server's readRequest. The
// loop checks only the head shared by all requests; execute arguments and child fields are checked
// after it.
TEST_F(ProtocolTest, TheServerReadsEveryRequest) {
  DirNameEntry e("host", "name", "web1");
  Endpoint ep;
  ep.setId("e1");
  Any arg(5);
  Any* args[] = {&arg, nullptr};
  struct Case {
    const char* what;
    std::unique_ptr<Message> m;
    int id;
  };
  std::vector<Case> cases;
  cases.push_back({"resolve", DirProtocol::resolve(target(1), &e, nullptr), M_RESOLVE});
  // Passing an endpoint selects the endpoint variant of the request, which readRequest reports
  // under its own id.
  cases.push_back({"resolve by endpoint", DirProtocol::resolve(target(1), &e, &ep), M_RESOLVE_ENDPOINT});
  cases.push_back({"search", DirProtocol::search(target(1), &e, "os", nullptr), M_SEARCH});
  // A child search is reported under M_SEARCH_NO_PARTIAL rather than under the offset child type.
  cases.push_back({"child search", DirProtocol::search(target(1, "a1"), &e, "os", nullptr), M_SEARCH_NO_PARTIAL});
  cases.push_back({"search by endpoint", DirProtocol::search(target(1), &e, "os", &ep), M_SEARCH_ENDPOINT});
  cases.push_back({"attributes", DirProtocol::getAttributes(target(1)), M_GET_ATTRIBUTES});
  cases.push_back({"acl", DirProtocol::getAcl(target(1)), M_GET_ACL});
  cases.push_back({"list", DirProtocol::list(target(1)), M_LIST});
  cases.push_back({"write", DirProtocol::openForWrite(target(1)), M_WRITE_REMOTE_FILE});
  cases.push_back({"execute", DirProtocol::execute(target(1), "getAsset", args), M_EXECUTE});
  cases.push_back({"listen", DirProtocol::listen(target(1), 9, &e, true), M_OPEN_LISTENER2});
  for (Case& c : cases) {
    auto m = received(std::move(c.m));
    DirRequest r;
    ASSERT_EQ(0, DirProtocol::readRequest(m.get(), &r)) << c.what;
    EXPECT_EQ(c.id, r.id) << c.what;
    EXPECT_EQ(1, r.requestId) << c.what;
    ASSERT_NE(nullptr, r.principal) << c.what;
    EXPECT_STREQ("acme", r.principal->getDomain()) << c.what;
    ASSERT_NE(nullptr, r.object) << c.what;
    EXPECT_EQ(object, *r.object) << c.what;
  }
  // Fresh messages are built here because the ones in cases were moved into received() by the
  // loop.
  auto exec = received(DirProtocol::execute(target(3), "getAsset", args));
  DirRequest r;
  ASSERT_EQ(0, DirProtocol::readRequest(exec.get(), &r));
  EXPECT_EQ("getAsset", r.operation);
  ASSERT_EQ(1u, r.args.size());
  EXPECT_EQ(5, r.args[0]->getInt32());
  auto child = received(DirProtocol::search(target(4, "a1"), &e, "os", nullptr));
  DirRequest cr;
  ASSERT_EQ(0, DirProtocol::readRequest(child.get(), &cr));
  // value_or gives a string the real value can't equal, so an absent field fails the check instead
  // of passing silently.
  EXPECT_EQ("a1", cr.childAssetId.value_or("<none>"));
  EXPECT_EQ("os", cr.filter.value_or("<none>"));
}

// Each reply or push is read back through readBack. hasId states whether the message carries a
// request id; check looks at the decoded content.
TEST_F(ProtocolTest, TheClientReadsEveryReplyAndPush) {
  Attributes attrs;
  attrs.setAttribute("os", "Linux", 0);
  Acl acl("read:`user`bob");
  ClassEnumeration classes;
  classes.append("host");
  DirectoryEnumeration rows;
  rows.append(new DirNameEntry("host", "name", "a"), nullptr, nullptr);
  rows.append(new DirNameEntry("host", "name", "b"), nullptr, nullptr);
  FutureResult* fr = new FutureResult();
  fr->completeWith(new Any(1));
  ExecuteUpdate update(1, 0.5, "half");
  struct Case {
    const char* what;
    std::unique_ptr<Message> m;
    bool hasId;
    std::function<void(const DirIncoming&)> check;
  };
  std::vector<Case> cases;
  cases.push_back({"resolve", DirProtocol::resolveReply(5, &object), true,
                   [&](const DirIncoming& in) { EXPECT_EQ(object, *static_cast<DirectoryObject*>(in.value.get())); }});
  cases.push_back({"search", DirProtocol::searchReply(5, rows), true,
                   [](const DirIncoming& in) { EXPECT_EQ(2, in.rows->count()); }});
  // Taking rows from 1 up to 2 sends only the second row, "b", and true marks the part as the last
  // one.
  cases.push_back({"partial", DirProtocol::searchPartialReply(5, rows, 1, 2, true), true,
                   [](const DirIncoming& in) {
                     EXPECT_TRUE(in.lastPart);
                     ASSERT_EQ(1, in.rows->count());
                     EXPECT_STREQ("b", in.rows->row(0).name->getStringAttributeValue("name"));
                   }});
  // A range whose start equals its end still gives a valid reply with zero rows.
  cases.push_back({"empty partial", DirProtocol::searchPartialReply(5, rows, 2, 2, true), true,
                   [](const DirIncoming& in) { EXPECT_EQ(0, in.rows->count()); }});
  cases.push_back({"attributes", DirProtocol::attributesReply(5, &attrs), true,
                   [](const DirIncoming& in) { EXPECT_STREQ("Linux", static_cast<Attributes*>(in.value.get())->getStringAttribute("os")); }});
  cases.push_back({"acl", DirProtocol::aclReply(5, &acl), true,
                   [](const DirIncoming& in) { EXPECT_STREQ("read:`user`bob", static_cast<Acl*>(in.value.get())->getText()); }});
  cases.push_back({"list", DirProtocol::listReply(5, &classes), true,
                   [](const DirIncoming& in) { EXPECT_EQ(1, static_cast<ClassEnumeration*>(in.value.get())->count()); }});
  cases.push_back({"error", DirProtocol::errorReply(5, 23), true,
                   [](const DirIncoming& in) { EXPECT_EQ(23, in.error); }});
  cases.push_back({"execute", DirProtocol::executeReply(5, fr), true,
                   [](const DirIncoming& in) { EXPECT_TRUE(static_cast<FutureResult*>(in.value.get())->isComplete()); }});
  cases.push_back({"exec error", DirProtocol::executeErrorReply(5, 43), true,
                   [](const DirIncoming& in) { EXPECT_EQ(43, in.error); }});
  cases.push_back({"update", DirProtocol::executeUpdate(5, &update), true,
                   [](const DirIncoming& in) { EXPECT_STREQ("half", static_cast<ExecuteUpdate*>(in.value.get())->text()); }});
  // Listener pushes carry the listener id, here 9, in place of the request id 5, which is why the
  // loop below skips the request id check for them.
  cases.push_back({"listener update", DirProtocol::listenerUpdate(9, 1, rows.row(0).name.get(), &attrs, nullptr), true,
                   [](const DirIncoming& in) {
                     EXPECT_EQ(9, in.listenerId);
                     EXPECT_EQ(1, in.changeKind);
                     EXPECT_EQ(1, in.rows->count());
                   }});
  cases.push_back({"listener batch", DirProtocol::listenerUpdate2(9, 2, rows), true,
                   [](const DirIncoming& in) { EXPECT_EQ(2, in.rows->count()); }});
  cases.push_back({"listener open", DirProtocol::openListenerReply(5), true, [](const DirIncoming&) {}});
  // Pushes that are not tied to a request are read with hasRequestId false.
  cases.push_back({"domain attributes", DirProtocol::domainAttributes(&attrs), false,
                   [](const DirIncoming& in) { EXPECT_NE(nullptr, in.value); }});
  cases.push_back({"sync start", DirProtocol::push(M_MARK_START_ALERT_SYNC), false, [](const DirIncoming&) {}});
  cases.push_back({"alert clear", DirProtocol::alertClear("al-1"), false,
                   [](const DirIncoming& in) { EXPECT_EQ("al-1", in.text1); }});
  for (Case& c : cases) {
    int code = -1;
    DirIncoming in = readBack(std::move(c.m), &code);
    ASSERT_EQ(0, code) << c.what;
    EXPECT_EQ(c.hasId, in.hasRequestId) << c.what;
    // Listener updates are left out here because their ids are listener ids, not request ids.
    if (c.hasId && in.id != M_LISTENER_UPDATE && in.id != M_LISTENER_UPDATE2) {
      EXPECT_EQ(5, in.requestId) << c.what;
    }
    c.check(in);
  }
  // fr was made with new and is released here through FutureResult::destroy, after the execute
  // reply case built from it has been read.
  FutureResult::destroy(fr);
}

// An event pushed under M_EVENT_DISPATCH is tagged OBJ_TESEVENT_ID by the reader whatever object
// type was written, and its bytes are kept raw.
TEST_F(ProtocolTest, PushesCarryTheirObjectsUndecoded) {
  // An event stands in the message as an object; its layer decodes it.
  Attributes stand;
  stand.setAttribute("k", "v", 0);
  auto m = std::make_unique<Message>(M_EVENT_DISPATCH);
  m->writeObject(OBJ_ATTRIBUTES_ID, &stand);
  int code = -1;
  DirIncoming in = readBack(std::move(m), &code);
  ASSERT_EQ(0, code);
  EXPECT_EQ(OBJ_TESEVENT_ID, in.object.type);
  EXPECT_FALSE(in.object.bytes.empty());

  auto stats = std::make_unique<Message>(M_STATS_UPLOAD);
  stats->writeString("host");
  stats->writeString("cpu");
  // A null stats file is still written as an item, and it reads back with empty object bytes.
  stats->writeObject(OBJ_STATSFILE_ID, nullptr);
  in = readBack(std::move(stats), &code);
  ASSERT_EQ(0, code);
  EXPECT_EQ("cpu", in.text2);
  EXPECT_TRUE(in.object.bytes.empty());
}

// Every body here is cut short or inconsistent, and each must come back as kErrProtocolError
// rather than as a partial success.
TEST_F(ProtocolTest, UnreadableBodiesAreProtocolErrors) {
  struct Case {
    const char* what;
    std::function<void(Message&)> write;
    int id;
  };
  const Case cases[] = {
      {"error without code", [](Message& m) { m.writeInt64(1); }, M_ERROR_REPLY},
      {"no request id", [](Message& m) { m.writeInt32(1); }, M_GET_ATTRIBUTES_REPLY},
      {"rows cut short", [](Message& m) { m.writeInt64(1); m.writeBool(true); }, M_SEARCH_REPLY},
      {"a false row count", [](Message& m) {
         // The row count claims a million rows that the body doesn't hold, so the reader must fail
         // instead of trusting the count.
         m.writeInt64(0); m.writeInt32(1); m.writeInt32(0); m.writeInt32(1000000); }, M_LISTENER_UPDATE2},
      {"an id the client does not take", [](Message& m) { m.writeInt64(1); }, M_RESOLVE},
  };
  for (const Case& c : cases) {
    auto m = std::make_unique<Message>(c.id);
    c.write(*m);
    int code = 0;
    readBack(std::move(m), &code);
    EXPECT_EQ(kErrProtocolError, code) << c.what;
  }
  // On the server side, a request holding only its id and no principal or object is also a
  // protocol error.
  auto bad = std::make_unique<Message>(M_GET_ATTRIBUTES);
  bad->writeInt64(1);
  auto m = received(std::move(bad));
  DirRequest r;
  EXPECT_EQ(kErrProtocolError, DirProtocol::readRequest(m.get(), &r)) << "a request cut short";
}

// A reply that arrived with id 77 is rebuilt with the forwarder's id 12. The result must match,
// byte for byte, a reply built fresh with 12.
TEST_F(ProtocolTest, AForwardedReplyIsRebuiltWithTheForwardersId) {
  Attributes attrs;
  attrs.setAttribute("os", "Linux", 0);
  auto arriving = received(DirProtocol::attributesReply(77, &attrs));
  DirIncoming in;
  // The id is read from the arriving reply before the rebuild, which is the order this test relies
  // on.
  ASSERT_EQ(0, DirProtocol::readRequestId(arriving.get(), &in));
  auto rebuilt = DirProtocol::rebuildForwardedReply(arriving.get(), 12);
  EXPECT_EQ(payload(DirProtocol::attributesReply(12, &attrs)), payload(std::move(rebuilt)));
}

}  // namespace
}  // namespace tessary::testing
