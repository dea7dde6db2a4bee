/*
 * Keeps shared providers in one list, newest at the front, with two indexes of list iterators: per
 * key (oldest first) and per provider. std::list iterators stay valid when other entries are added
 * or erased, so an index entry holds until unindexLocked drops it. Public methods take _lock and
 * work through the Locked helpers. findOrAdd builds providers, and sweep destroys them, only after
 * the lock is released.
 */
#include "dir/provider_table.h"

#include <algorithm>

#include "dir/directory_spi.h"

namespace tessary {

ProviderTable& ProviderTable::shared() {
  // Heap object never freed, so the table stays usable while the process exits.
  static ProviderTable* table = new ProviderTable;
  return *table;
}

ProviderTable::ProviderTable() = default;

ProviderTable::~ProviderTable() = default;

bool ProviderTable::shareable(const DirectorySPI* provider) {
  // Marked or temporary providers are never returned by find, findOrAdd or withShared.
  return !provider->getMarkedForDeletion() && !provider->isTemporary();
}

DirectorySPI* ProviderTable::findLocked(const std::string& key, int use) {
  auto found = _byKey.find(key);
  if (found == _byKey.end()) return nullptr;
  const std::vector<Entries::iterator>& entries = found->second;
  // The key's vector is oldest first, so walking it backwards picks the newest shareable entry.
  // For example, with [A, B(marked)] it skips B and returns A.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    Entry& e = **it;
    if (!shareable(e.provider.get())) continue;
    // Only the returned entry's count rises; a use of 0 is a plain look-up.
    e.useCount += use;
    return e.provider.get();
  }
  return nullptr;
}

void ProviderTable::addLocked(std::unique_ptr<DirectorySPI> provider, const std::string& key,
                              int use) {
  DirectorySPI* raw = provider.get();
  // Front insertion keeps the list newest first, which is also the order findIf walks.
  _entries.push_front(Entry{std::move(provider), key, use});
  _byKey[key].push_back(_entries.begin());
  _byProvider[raw] = _entries.begin();
}

void ProviderTable::unindexLocked(Entries::iterator it) {
  auto found = _byKey.find(it->key);
  if (found != _byKey.end()) {
    // Drops this entry from the key's vector, and the key itself once its vector is empty.
    std::erase(found->second, it);
    if (found->second.empty()) _byKey.erase(found);
  }
  _byProvider.erase(it->provider.get());
}

ProviderTable::Entries::iterator ProviderTable::entryOfLocked(const DirectorySPI* provider) {
  auto found = _byProvider.find(provider);
  return found == _byProvider.end() ? _entries.end() : found->second;
}

ProviderTable::Entries::const_iterator ProviderTable::entryOfLocked(
    const DirectorySPI* provider) const {
  auto found = _byProvider.find(provider);
  return found == _byProvider.end() ? _entries.cend() : Entries::const_iterator(found->second);
}

DirectorySPI* ProviderTable::find(const std::string& key, int use) {
  CriticalSection hold(_lock);
  return findLocked(key, use);
}

DirectorySPI* ProviderTable::findOrAdd(const std::string& key, int use, const Factory& make) {
  // This first look-up holds the lock only for itself, so make() runs unlocked.
  if (DirectorySPI* found = find(key, use)) return found;
  // Made without the lock: a provider's constructor may reach the directory.
  std::unique_ptr<DirectorySPI> made = make();
  if (!made) return nullptr;
  std::unique_ptr<DirectorySPI> loser;  // deleted on return, outside the lock
  DirectorySPI* result;
  {
    CriticalSection hold(_lock);
    // Checked again because another caller may have added a provider for the key while make ran.
    // Ours then goes to loser, which is declared outside the locked block and so is destroyed
    // after the lock is released.
    result = findLocked(key, use);
    if (result != nullptr) {
      loser = std::move(made);
    } else {
      result = made.get();
      addLocked(std::move(made), key, use);
    }
  }
  return result;
}

void ProviderTable::add(std::unique_ptr<DirectorySPI> provider, const std::string& key,
                        int use) {
  CriticalSection hold(_lock);
  addLocked(std::move(provider), key, use);
}

void ProviderTable::release(DirectorySPI* provider) {
  CriticalSection hold(_lock);
  auto it = entryOfLocked(provider);
  // The count never goes below zero; a provider not in the table is ignored.
  if (it != _entries.end() && it->useCount > 0) --it->useCount;
}

DirectorySPI* ProviderTable::withShared(const std::string& key,
                                        const std::function<void(DirectorySPI*)>& fn) {
  CriticalSection hold(_lock);
  DirectorySPI* found = findLocked(key, 0);
  // fn runs under the table's lock, so it must follow the lock order.
  if (found != nullptr) fn(found);
  return found;
}

DirectorySPI* ProviderTable::findIf(const Predicate& match) {
  CriticalSection hold(_lock);
  for (Entry& e : _entries)
    if (match(e.provider.get())) return e.provider.get();
  return nullptr;
}

int ProviderTable::sweep(const Predicate& hasListener) {
  std::vector<std::unique_ptr<DirectorySPI>> doomed;
  {
    CriticalSection hold(_lock);
    for (auto it = _entries.begin(); it != _entries.end();) {
      DirectorySPI* provider = it->provider.get();
      // Entries in use are neither marked nor deleted, so a marked provider with a use count
      // simply stays marked.
      if (it->useCount > 0 || provider->locks() > 0) {
        ++it;
        continue;
      }
      // An empty predicate counts as no listener.
      const bool bound = hasListener && hasListener(provider);
      if (provider->getMarkedForDeletion()) {
        if (bound) {
          provider->setMarkedForDeletion(false);  // it found a use after all
          ++it;
          continue;
        }
        // Must come before the move: unindexLocked reads the entry's provider pointer to erase it
        // from _byProvider.
        unindexLocked(it);
        doomed.push_back(std::move(it->provider));
        it = _entries.erase(it);
        continue;
      }
      // This only marks the provider; deletion waits for a later sweep. For example, idle at sweep
      // 1 means marked, and still unused and unbound at sweep 2 means deleted.
      if (!bound && provider->isIdle()) provider->setMarkedForDeletion(true);
      ++it;
    }
  }
  // Deleted outside the lock: a provider's destructor may reach the table.
  const int deleted = static_cast<int>(doomed.size());
  // The providers' destructors run here, with the lock already released.
  doomed.clear();
  return deleted;
}

size_t ProviderTable::size() const {
  CriticalSection hold(_lock);
  return _entries.size();
}

int ProviderTable::useCount(const DirectorySPI* provider) const {
  CriticalSection hold(_lock);
  auto it = entryOfLocked(provider);
  // -1 tells a provider not in the table apart from one with zero uses.
  return it == _entries.cend() ? -1 : it->useCount;
}

bool ProviderTable::contains(const DirectorySPI* provider) const {
  CriticalSection hold(_lock);
  return _byProvider.count(provider) != 0;
}

}  // namespace tessary
