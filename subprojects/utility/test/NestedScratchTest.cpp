// NestedScratch: one storage per depth of nesting, taken over by the next
// use at that depth, never shared by two uses in progress.

#include "vurex/utility/NestedScratch.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using Vurex::Utility::NestedScratch;

namespace {
// Each test its own type, so that each starts from a thread with none kept.
template <int test>
struct Buffer {
  std::vector<int> numbers;
};
template <int test>
std::unique_ptr<Buffer<test>> makeBuffer() {
  return std::make_unique<Buffer<test>>();
}
} // namespace

TEST(NestedScratchTest, EachDepthHasItsOwnStorageAndTheNextUseTakesItOver) {
  Buffer<1>* outer = nullptr;
  Buffer<1>* inner = nullptr;
  {
    const NestedScratch<Buffer<1>> first(makeBuffer<1>);
    EXPECT_TRUE(first.madeNow());
    outer = &*first;
    {
      const NestedScratch<Buffer<1>> nested(makeBuffer<1>);
      EXPECT_TRUE(nested.madeNow());
      inner = &*nested;
      EXPECT_NE(inner, outer);
    }
    const NestedScratch<Buffer<1>> again(makeBuffer<1>);
    EXPECT_FALSE(again.madeNow());
    EXPECT_EQ(&*again, inner);
  }
  const NestedScratch<Buffer<1>> later(makeBuffer<1>);
  EXPECT_FALSE(later.madeNow());
  EXPECT_EQ(&*later, outer);
}

TEST(NestedScratchTest, AThreadHasItsOwnStorage) {
  const NestedScratch<Buffer<2>> here(makeBuffer<2>);
  Buffer<2>* there = nullptr;
  bool madeThere = false;
  std::thread other([&] {
    const NestedScratch<Buffer<2>> use(makeBuffer<2>);
    there = &*use;
    madeThere = use.madeNow();
  });
  other.join();
  EXPECT_TRUE(madeThere);
  EXPECT_NE(there, &*here);
}

TEST(NestedScratchTest, AMakeThatThrowsLeavesTheDepthAsItWas) {
  EXPECT_THROW(NestedScratch<Buffer<3>>([]() -> std::unique_ptr<Buffer<3>> { throw 1; }), int);
  const NestedScratch<Buffer<3>> next(makeBuffer<3>);
  EXPECT_TRUE(next.madeNow());
}
