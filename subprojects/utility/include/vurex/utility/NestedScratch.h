#pragma once
// Vurex::Utility::NestedScratch<T>: a thread's working storage for a
// computation that may run inside another of its kind (a stream calculated
// within a stream's calculation, a mixing sum formed within another): one T
// per depth of nesting, kept from call to call so that each use takes over
// the storage the last use at its depth left. What is kept is capacity,
// never an answer: each user sets its T up for its own use.

#include <cstddef>
#include <memory>
#include <vector>

namespace Vurex::Utility {

template <class T>
class NestedScratch {
 public:
  // `make` builds the T of a depth no use reached before in this thread.
  template <class Make>
  explicit NestedScratch(Make&& make) {
    std::vector<std::unique_ptr<T>>& all = store();
    const std::size_t depth = level();
    madeNow_ = depth == all.size();
    if (madeNow_) all.push_back(make());
    taken_ = all[depth].get();
    ++level();
  }
  ~NestedScratch() { --level(); }
  NestedScratch(const NestedScratch&) = delete;
  NestedScratch& operator=(const NestedScratch&) = delete;

  T& operator*() const { return *taken_; }
  T* operator->() const { return taken_; }
  // Whether this use made its T rather than taking over a kept one.
  bool madeNow() const { return madeNow_; }

 private:
  static std::vector<std::unique_ptr<T>>& store() {
    thread_local std::vector<std::unique_ptr<T>> kept;
    return kept;
  }
  static std::size_t& level() {
    thread_local std::size_t depth = 0;
    return depth;
  }

  T* taken_ = nullptr;
  bool madeNow_ = false;
};

} // namespace Vurex::Utility
