#pragma once
// Vurex::Utility::KeptByKey: what is kept between calls, found again only by
// a key equal to the one it was kept with. The key lists everything the value
// depends on (for anything derived from the components, the component list's
// revision, not their count), so a value is never read where it would not
// be worked out the same. A store holds a few values: where all its places
// are taken, the oldest kept makes room. One place (the default) is a memo
// of the last value.
//
// Users keep one store per thread (thread_local) or per object; the store
// itself takes no lock.

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace Vurex::Utility {

template <class Key, class Value, std::size_t capacity = 1>
class KeptByKey {
  static_assert(capacity > 0);

 public:
  // ---- finding ----------------------------------------------------------------------------
  // The value kept with a key equal to `key`, or null. A key may be looked
  // up by another type that compares equal to it (Key == Probe), such as a
  // view of what a key would copy.
  template <class Probe = Key>
  Value* find(const Probe& key) {
    for (Entry& entry : entries_)
      if (entry.key && *entry.key == key) return &entry.value;
    return nullptr;
  }
  template <class Probe = Key>
  const Value* find(const Probe& key) const {
    return const_cast<KeptByKey*>(this)->find(key);
  }

  // ---- keeping ----------------------------------------------------------------------------
  // The value kept with `key`; where there is none, keep(key, fill) makes it.
  template <class Probe = Key, class Fill>
  Value& findOrFill(const Probe& key, Fill&& fill) {
    if (Value* value = find(key)) return *value;
    return keep(key, std::forward<Fill>(fill));
  }

  // fill(value) makes the value of `key` in the place of the oldest, whose
  // storage it may reuse (fill sets all of the value); the key is then made
  // from `key`. For a key just looked up in vain: an equal key kept already
  // would be kept twice. Where fill throws, nothing is kept in that place.
  template <class Probe = Key, class Fill>
  Value& keep(const Probe& key, Fill&& fill) {
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % capacity;
    entry.key.reset();
    std::forward<Fill>(fill)(entry.value);
    entry.key.emplace(key);
    return entry.value;
  }

  // Nothing is found until kept again; the values' storage stays.
  void clear() {
    for (Entry& entry : entries_)
      entry.key.reset();
    next_ = 0;
  }

 private:
  struct Entry {
    std::optional<Key> key; // none: the place holds nothing
    Value value{};
  };
  std::array<Entry, capacity> entries_{};
  std::size_t next_ = 0; // the place the next value takes
};

} // namespace Vurex::Utility
