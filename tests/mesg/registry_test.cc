// The translator registry, the registry of named objects and the count of
// live messages.
#include "mesg/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "mesg/message.h"
#include "mesg/object_types.h"

namespace tessary {
namespace {

// These translators do nothing and return 0. Only their distinct addresses matter, so a lookup can
// be checked against the function registered.
int xlatorA(MessageBase*, Translatable**, int) { return 0; }
int xlatorB(MessageBase*, Translatable**, int) { return 0; }
int principalXlator(MessageBase*, Translatable**, int) { return 0; }

// Code 8100 starts with no translator. Registering again under it replaces the first function, and
// the neighbouring code 8101 stays unset.
TEST(XlatorRegistryTest, NewestRegistrationWins) {
  EXPECT_EQ(MessageBase::findXlatorFn(8100), nullptr);
  MessageBase::registerObjectXlator(8100, xlatorA);
  EXPECT_EQ(MessageBase::findXlatorFn(8100), xlatorA);
  MessageBase::registerObjectXlator(8100, xlatorB);
  EXPECT_EQ(MessageBase::findXlatorFn(8100), xlatorB);
  EXPECT_EQ(MessageBase::findXlatorFn(8101), nullptr);
}

// The principal record resolves through its own slot, whatever is
// registered under its code.
TEST(XlatorRegistryTest, PrincipalCodeResolvesToItsSlot) {
  MessageBase::registerObjectXlator(OBJ_PRINCIPAL_ID, xlatorA);
  // Registering under the principal code does not make it resolve: until the principal slot is
  // set, the lookup still gives null.
  EXPECT_EQ(MessageBase::findXlatorFn(OBJ_PRINCIPAL_ID), nullptr);
  MessageBase::setPrincipalXlator(principalXlator);
  MessageBase::registerObjectXlator(OBJ_PRINCIPAL_ID, xlatorB);
  EXPECT_EQ(MessageBase::findXlatorFn(OBJ_PRINCIPAL_ID), principalXlator);
  EXPECT_EQ(MessageBase::findXlatorFn(OBJ_PRINCIPAL_ALT_ID), principalXlator);  // same record
  // Clearing the slot keeps later tests from seeing a principal translator.
  MessageBase::setPrincipalXlator(nullptr);
}

// Lookups run on every thread while a late registration publishes a new
// table: each sees either no translator or the right one.
TEST(XlatorRegistryTest, LookupsDuringRegistrationSeeWholeTables) {
  // Two reader threads scan codes 20000 to 20599 while the main thread registers them one by one.
  // Any lookup that returns a function other than the one for its code's parity counts as wrong.
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 2; ++t)
    readers.emplace_back([&] {
      while (!done.load()) {
        for (int code = 20000; code < 20600; ++code) {
          XlatorFn fn = MessageBase::findXlatorFn(code);
          if (fn != nullptr && fn != (code % 2 == 0 ? xlatorA : xlatorB)) ++wrong;
        }
      }
    });
  for (int code = 20000; code < 20600; ++code)
    MessageBase::registerObjectXlator(code, code % 2 == 0 ? xlatorA : xlatorB);
  done = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // Once the readers stop, every one of the 600 codes must resolve to its function.
  for (int code = 20000; code < 20600; ++code)
    ASSERT_EQ(MessageBase::findXlatorFn(code), code % 2 == 0 ? xlatorA : xlatorB);
}

TEST(XlatorRegistryTest, ObjectTypeTableAnswersByCode) {
  // The table answers by code: code 1015 has no entry, and the last defined code maps to the
  // table's last element, so lookups reach the whole table.
  const ObjectTypeInfo* list = findObjectType(OBJ_ATTRIBUTE_LIST_ID);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, ObjectKind::kContainer);
  ASSERT_NE(findObjectType(OBJ_ANYARRAY_ID), nullptr);
  EXPECT_EQ(findObjectType(OBJ_ANYARRAY_ID)->kind, ObjectKind::kObject);
  EXPECT_EQ(findObjectType(1015), nullptr);
  EXPECT_EQ(findObjectType(OBJ_EMBDEVICECHALLENGE_ID), &objectTypes().back());
}

// Names match exactly, including case, and a null name finds nothing. Unregistering the newest
// entry lets the older one for the same name answer again.
TEST(NamedRegistryTest, NewestEntryOfANameAnswers) {
  int first = 1, second = 2;
  Registry::registerObject("provider", &first);
  Registry::registerObject("provider", &second);
  EXPECT_EQ(Registry::getObject("provider"), &second);
  EXPECT_EQ(Registry::getObject("Provider"), nullptr);  // exact names
  EXPECT_EQ(Registry::getObject(nullptr), nullptr);
  Registry::unregisterObject(&second);
  EXPECT_EQ(Registry::getObject("provider"), &first);
  Registry::unregisterObject(&first);
  EXPECT_EQ(Registry::getObject("provider"), nullptr);
}

// One unregister removes every entry for the object, including the duplicate under "a" and the one
// under "c", while other objects keep theirs.
TEST(NamedRegistryTest, UnregisteringRemovesEveryEntryOfTheObject) {
  int shared = 0, other = 0;
  Registry::registerObject("a", &shared);
  Registry::registerObject("b", &other);
  Registry::registerObject("a", &shared);
  Registry::registerObject("c", &shared);
  Registry::unregisterObject(&shared);
  EXPECT_EQ(Registry::getObject("a"), nullptr);
  EXPECT_EQ(Registry::getObject("c"), nullptr);
  EXPECT_EQ(Registry::getObject("b"), &other);
  Registry::unregisterObject(&other);
}

TEST(LiveMessagesTest, CountsEveryMessageOnEveryThread) {
  int before = MessageBase::liveMessages();
  {
    // Messages made by type, by default and from bytes are each counted, and all three leave the
    // count when the scope ends.
    Message a(1), b;
    Message c("\x02\x00\x00\x00\x01", 5);
    EXPECT_EQ(MessageBase::liveMessages(), before + 3);
  }
  EXPECT_EQ(MessageBase::liveMessages(), before);
  std::vector<std::thread> threads;
  // Four threads create and destroy 20000 messages each. The count must return exactly to its
  // start, so no increment or decrement may be lost.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 20000; ++i) {
        Message m(i);
        m.writeInt32(i);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(MessageBase::liveMessages(), before);
}

// Last: nothing may use the registry afterwards, but a lookup is still safe.
TEST(XlatorRegistryTest, UnregisterAllEmptiesTheRegistry) {
  MessageBase::registerObjectXlator(8200, xlatorA);
  MessageBase::setPrincipalXlator(principalXlator);
  // unregisterAll clears both the code table and the principal slot.
  MessageBase::unregisterAll();
  EXPECT_EQ(MessageBase::findXlatorFn(8200), nullptr);
  EXPECT_EQ(MessageBase::findXlatorFn(OBJ_PRINCIPAL_ID), nullptr);
}

}  // namespace
}  // namespace tessary
