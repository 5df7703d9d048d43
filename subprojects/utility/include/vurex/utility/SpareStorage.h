#pragma once
// Vurex::Utility::SpareStorage<T>: the storage of a thread's objects that
// ended, a few at most, for the next fresh object to take, so that a fresh
// stream or model allocates nothing on its first use. What is kept is
// capacity, never an answer: take() hands it over emptied by the caller's
// `empty`, which leaves it as a fresh T holds it (vectors empty, their
// capacity kept), so nothing of the object it served reaches the next.
// Where no spare is kept, take() makes a fresh T.
//
// One store per type and thread, without a lock; an object that ends in
// the thread's exit, after the store is gone, keeps nothing.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Vurex::Utility {

template <class T, std::size_t capacity = 4>
class SpareStorage {
  static_assert(capacity > 0);

 public:
  SpareStorage() = delete;

  template <class Empty>
  static std::unique_ptr<T> take(Empty&& empty) {
    if (gone() || store().kept.empty()) return std::make_unique<T>();
    std::vector<std::unique_ptr<T>>& kept = store().kept;
    std::unique_ptr<T> storage = std::move(kept.back());
    kept.pop_back();
    std::forward<Empty>(empty)(*storage);
    return storage;
  }

  // Keeps `storage` for a later take, where there is room.
  static void keep(std::unique_ptr<T> storage) {
    if (!storage || gone()) return;
    std::vector<std::unique_ptr<T>>& kept = store().kept;
    if (kept.size() < capacity) kept.push_back(std::move(storage));
  }

 private:
  struct Store {
    std::vector<std::unique_ptr<T>> kept;
    Store() { kept.reserve(capacity); }
    ~Store() { gone() = true; }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
  };
  // Set once the thread's store is gone (trivially destroyed, so it can be
  // read after the store's end).
  static bool& gone() {
    thread_local bool flag = false;
    return flag;
  }
  static Store& store() {
    thread_local Store kept;
    return kept;
  }
};

} // namespace Vurex::Utility
