// Values shaped as the value model carries them in messages, for the
// benchmark: a map is a list of named entries, each owning its name and a
// value object; a list of maps is an array of value objects. The wire form
// is the one the value types use (codes 1000, 1001, 1002, 1003, 1030).
#ifndef TESSARY_BENCH_MESG_BENCH_VALUES_H_
#define TESSARY_BENCH_MESG_BENCH_VALUES_H_

#include <cstdint>
#include <vector>

#include "mesg/translatable.h"

namespace tessary::bench {

struct BenchMap;

// A tagged value: boolean (2), int32 (3), double (6), string (7) or map (1001).
struct BenchValue : Translatable {
  BenchValue() = default;
  BenchValue(const BenchValue&) = delete;
  BenchValue& operator=(const BenchValue&) = delete;
  ~BenchValue() override;
  int getObjectID() const override { return 1000; }

  uint16_t type = 1;
  uint16_t subtype = 0;
  union {
    bool b;
    int i;
    double d;
    char* s;
    BenchMap* map;
  } v{};
};

struct BenchEntry : Translatable {
  BenchEntry() = default;
  BenchEntry(const BenchEntry&) = delete;
  BenchEntry& operator=(const BenchEntry&) = delete;
  ~BenchEntry() override;
  char* name = nullptr;
  int hint = 0;
  BenchValue* value = nullptr;
  BenchEntry* next = nullptr;
};

// Entries in list order.
struct BenchMap : Translatable {
  BenchMap() = default;
  BenchMap(const BenchMap&) = delete;
  BenchMap& operator=(const BenchMap&) = delete;
  ~BenchMap() override;
  int getObjectID() const override { return 1001; }
  void append(BenchEntry* e);
  BenchEntry* head = nullptr;
  BenchEntry* tail = nullptr;
  int size = 0;
};

struct BenchArray : Translatable {
  BenchArray() = default;
  BenchArray(const BenchArray&) = delete;
  BenchArray& operator=(const BenchArray&) = delete;
  ~BenchArray() override;
  int getObjectID() const override { return 1030; }
  std::vector<BenchValue*> items;
};

void registerBenchXlators();

}  // namespace tessary::bench

#endif  // TESSARY_BENCH_MESG_BENCH_VALUES_H_
